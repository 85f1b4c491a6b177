#pragma once

#include "foundation/hook.h"
#include "foundation/last_run_end.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DispatchTelemetrySink;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// What was held when the application quit with agents working, and the texts about it.
namespace InterruptedWorkPolicy {

struct HeldCard
{
    QString taskID;
    QString ownerID;
    QString title;
    std::optional<QString> roomID;
    bool operator==(const HeldCard &) const = default;
};

struct Summary
{
    QList<HeldCard> cards;
    int stashedMessages = 0;
    // How the run that left the work ended.
    LastRunEnd lastEnd = LastRunEnd::Quit;
    bool operator==(const Summary &) const = default;
};

enum class DeclineReason { Chose, TimedOut, Unattended };
// The case name ("chose", "timedOut", "unattended").
QString reasonName(DeclineReason reason);

// The cards of the snapshot's agents (compared in canonical form); none when no card and no
// message is held.
std::optional<Summary> summary(const QList<HeldCard> &cards, const QSet<QString> &agentIds,
                               int stashedMessages);
// "Dizuri was quit while …", or what else ended the last run ("Dizuri crashed while …").
QString promptText(int cards, int messages, const QStringList &roomNames,
                   LastRunEnd end = LastRunEnd::Quit);
QString releaseNote(int count, DeclineReason reason);
// The line in a room whose messages from before the restart are not typed again: each reads as
// not answered before the quit, and the person may send it again.
QString droppedMessagesNote(int count, DeclineReason reason);
// The distinct room ids, in order of first appearance.
QStringList rooms(const QList<HeldCard> &cards);

} // namespace InterruptedWorkPolicy

// Whether the person declined to resume the interrupted work in this run: after a decline, the
// context recycler leaves out the asks recorded before the restart.
class InterruptedWorkReading
{
public:
    virtual ~InterruptedWorkReading() = default;
    virtual bool declinedThisLaunch() const { return false; }
};

// The work a quit interrupted: at each workspace's start everything held waits until the
// snapshot is read; then only the interrupted work (what was held at the preparation, with what
// the last run carried for the agents the person left running, `Functions::carry`) waits for
// the person's answer to the resume prompt, raised as soon as a window can ask it, and every
// other held delivery goes as its agent is ready. Resuming lifts the hold; declining puts the
// held cards back to To Do, drops what was held at the preparation (never a message sent since)
// and notes each room, for its cards and for its messages. The prompt unanswered for 300 s
// ends it the same way, but is no decline of the person's: nothing after it leaves out what was
// asked before the restart. One per run, owned by the composition root. Main thread.
class InterruptedWork final
    : public QObject
    , public InterruptedWorkReading
{
    Q_OBJECT
public:
    static constexpr int timeoutSeconds = 300;
    // The timeout waits in slices and reads the suspend-aware clock after each, so a wake from
    // a long suspend ends it within one slice.
    static constexpr int timeoutSliceSeconds = 5;

    enum class Phase { Unknown, Pending, Settled };
    struct State
    {
        Phase phase = Phase::Unknown;
        std::optional<InterruptedWorkPolicy::Summary> summary; // pending only
        bool operator==(const State &) const = default;
        static State pending(InterruptedWorkPolicy::Summary summary)
        {
            return {Phase::Pending, std::move(summary)};
        }
    };

    // Installed by the composition root at each workspace start; each does nothing by default
    // (a release releases nothing).
    struct Functions
    {
        // Holds every held delivery (true), or none (false).
        Hook<void(bool hold)> setHold;
        // Holds only these held deliveries, the interrupted work, for the answer; every other
        // one goes as its agent is ready.
        Hook<void(QSet<QString> eventIds)> holdOnly;
        Hook<QCoro::Task<bool>(QString taskId, QString ownerId)> release {
            [](QString, QString) -> QCoro::Task<bool> { co_return false; }};
        Hook<void(std::optional<QString> roomId, QString text)> note;
        // Drops those held deliveries, each then read as not answered before the quit; how many
        // it dropped per room (an empty key: outside any room).
        Hook<QHash<QString, int>(QSet<QString> eventIds)> dropStashEvents {
            [](QSet<QString>) { return QHash<QString, int>(); }};
        // Adds what the last run carried for the agents it left running (the snapshot's) to
        // the stash, before the stash is counted.
        Hook<void(QSet<QString> agentIds)> carry;
    };

    InterruptedWork(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                    DispatchTelemetrySink &telemetry, QObject *parent = nullptr);
    ~InterruptedWork() override;

    const State &state() const { return m_state; }
    bool promptRaised() const { return m_promptRaised; }
    bool declinedThisLaunch() const override { return m_declinedThisLaunch; }
    const QSet<QString> &stashedEventIDs() const { return m_stashedEventIDs; }
    void setFunctions(Functions functions) { m_functions = std::move(functions); }
    const Functions &functions() const { return m_functions; }

    // How the last run ended, as the start found it; said in the summary (a quit by default).
    void setLastRunEnd(LastRunEnd end) { m_lastRunEnd = end; }
    // A workspace starts: unknown, everything held. The prompt may be raised again.
    void beginPreparation();
    // The snapshot is read: pending with a summary, else settled and released.
    void finishPreparation(std::optional<InterruptedWorkPolicy::Summary> summary,
                           QSet<QString> stashedEventIDs);

    bool isHeld(const QString &taskId) const;
    // The summary to ask about, once per preparation; arms the timeout. Whoever shows a window
    // asks as soon as it can: no agent needs to start first.
    std::optional<InterruptedWorkPolicy::Summary> prompt();
    void resume();
    QCoro::Task<> decline(InterruptedWorkPolicy::DeclineReason reason);

Q_SIGNALS:
    void stateChanged();

private:
    void setState(State state);
    void cancelTimeout();
    static QCoro::Task<> runTimeout(QPointer<InterruptedWork> self,
                                    TallowinKit::CancellationToken token);

    const TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    DispatchTelemetrySink &m_telemetry;
    State m_state;
    bool m_promptRaised = false;
    bool m_declinedThisLaunch = false;
    LastRunEnd m_lastRunEnd = LastRunEnd::Quit;
    Functions m_functions;
    QSet<QString> m_stashedEventIDs;
    TallowinKit::CancellationToken m_timeout;
};

class CoordinationServicing;
class RoomBoardIndex;

// At a workspace's start: reads and deletes the workspace's interrupted-work snapshot, holds the
// stash, and makes the state pending with the claimed, then running, cards its agents held (each
// status read in pages of 250, at most 40) and the deliveries stashed for offline agents, or
// settles it.
namespace InterruptedWorkPreparation {

inline constexpr int cardPageSize = 250;
inline constexpr int maxCardPages = 40;

// `rooms` names the room a held card lies in, when it knows the card.
QCoro::Task<> prepare(QPointer<InterruptedWork> work, QString workspaceId,
                      CoordinationServicing &board, const RoomBoardIndex &rooms, QDateTime now);

} // namespace InterruptedWorkPreparation
