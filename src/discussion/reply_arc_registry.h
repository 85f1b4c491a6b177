#pragma once

#include "agents/live_state/agent_live_state.h"
#include "tallowin_kit/clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// How far the answer to a person's message got. `answered` and `needsYou` are settled; every
// other stage is open.
struct ReplyArcStage
{
    enum class Kind {
        Waking,
        Held,
        Chasing,
        Fallback,
        Answered,
        NeedsYou,
        Sent,
        Delivering,
        Delivered,
        // The person stopped the agent it went to: in its turn (`reached`), or before it was
        // typed in, when the stop dropped it.
        Stopped,
        // It waits in the agent's pane for the turn the agent works on to end; nothing of it
        // reached the agent, so no quiet limit runs. Supervision settles it if the turn never
        // ends; typed, it is delivered.
        WaitingForTurn,
        // The program quit before it was answered, and the restart did not carry it (a stop
        // caught it, its agent was paused or not left running, it was carried once already, or
        // the person chose not to resume): the person may send it again.
        NotAnsweredBeforeQuit,
        // The agent's (`value`) turn for it ended in its coding tool's error (`detail`, as the
        // tool said it): the person may send it again.
        TurnFailed
    };

    Kind kind = Kind::Sent;
    // The agent being woken or held for, the coordinator asked to answer, the agent that
    // answered, or the reason the person is needed; empty for the other stages.
    QString value;
    int attempt = 0; // chasing: attempt `attempt` of `of`
    int of = 0;
    bool reached = false; // stopped: the message had reached the agent
    QString detail; // turnFailed: what the coding tool said

    static ReplyArcStage waking(const QString &agent) { return {Kind::Waking, agent}; }
    static ReplyArcStage held(const QString &agent) { return {Kind::Held, agent}; }
    static ReplyArcStage chasing(int attempt, int of) { return {Kind::Chasing, {}, attempt, of}; }
    static ReplyArcStage fallback(const QString &coordinator)
    {
        return {Kind::Fallback, coordinator};
    }
    static ReplyArcStage answered(const QString &by) { return {Kind::Answered, by}; }
    static ReplyArcStage needsYou(const QString &reason) { return {Kind::NeedsYou, reason}; }
    static ReplyArcStage sent() { return {Kind::Sent}; }
    static ReplyArcStage delivering() { return {Kind::Delivering}; }
    static ReplyArcStage delivered() { return {Kind::Delivered}; }
    static ReplyArcStage stopped(const QString &agent, bool reached)
    {
        return {Kind::Stopped, agent, 0, 0, reached};
    }
    static ReplyArcStage waitingForTurn(const QString &agent)
    {
        return {Kind::WaitingForTurn, agent};
    }
    static ReplyArcStage notAnsweredBeforeQuit() { return {Kind::NotAnsweredBeforeQuit}; }
    static ReplyArcStage turnFailed(const QString &agent, const QString &error)
    {
        return {Kind::TurnFailed, agent, 0, 0, false, error};
    }

    bool isSettled() const
    {
        return kind == Kind::Answered || kind == Kind::NeedsYou || kind == Kind::Stopped
            || kind == Kind::NotAnsweredBeforeQuit || kind == Kind::TurnFailed;
    }
    // Settled where nothing more is done for it (stopped, failed, or left by a restart): no
    // nudge types for it any longer. A message that needs the person is still followed up.
    bool endsTheWork() const
    {
        return kind == Kind::Stopped || kind == Kind::TurnFailed
            || kind == Kind::NotAnsweredBeforeQuit;
    }
    // The case name ("waking", "needsYou", ...), as the debug mirror lists it.
    QString name() const;
    bool operator==(const ReplyArcStage &) const = default;
};

// One person's message on its way to an answer.
struct ReplyArcState
{
    QString eventId;
    QString scope; // the message's subject; empty when it had none
    qint64 seq = 0;
    ReplyArcStage stage;
    QSet<QString> responders; // canonical ids expected to answer; empty: any agent
    QDateTime startedAt;
    QDateTime lastMovedAt;

    bool operator==(const ReplyArcState &) const = default;
};

// The reply arcs of the selected workspace, keyed by the message's event id: the send path and
// the feed begin them, receipts promote them, supervision follows up and hands over, agent
// replies answer them and sweeps settle those that stopped moving. Holds at most 200, settled
// ones evicted first. What a settled arc says that its history cannot tell again (stopped, its
// turn failed, not answered before a quit, needs the person) is kept in the workspace's file,
// so a restart reads each message's receipt as it was. Passive: it starts no timer. `changed`
// follows each changed arc. The composition root owns the one instance. Main thread.
class ReplyArcRegistry : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 200;
    // Seconds after which any open arc is settled, however it moved.
    static constexpr double ageCap = 3600;
    static inline const QString noReply = QStringLiteral("no reply");

    explicit ReplyArcRegistry(const TallowinKit::Clock &clock, QObject *parent = nullptr);

    // Starts the arc of a person's message at sent; a known or empty id changes nothing.
    virtual void begin(const QString &eventId, const QString &scope, qint64 seq,
                       const QSet<QString> &responders);
    // Moves an open arc forward along the delivery road, never back; an arc not begun yet
    // begins there.
    virtual void promote(const QString &eventId, const ReplyArcStage &stage);
    // Supervision handed the message to the coordinator (as the caller names it).
    void advance(const QString &eventId, const QString &coordinator);
    void markNeedsYou(const QString &eventId);
    // The person stopped `agent` with the message in its turn (`reached`) or still on its way
    // to it: the arc settles there, whatever the agent does next; only an answer moves it on.
    // The arc of a message no conversation has read yet takes it when it begins.
    void markStopped(const QString &eventId, const QString &agent, bool reached);
    // The program quit before the message was answered and the restart did not carry it: its
    // arc settles there (or begins there, when no conversation has read it yet); only an answer
    // moves it on.
    void markNotAnsweredBeforeQuit(const QString &eventId);
    // The agent's turn for the message ended in its coding tool's error: the arc settles there
    // (or begins there); only an answer moves it on.
    void markTurnFailed(const QString &eventId, const QString &agent, const QString &error);
    void markChasing(const QString &eventId, int attempt, int cap);
    void markOffline(const QString &eventId, const QString &agent, bool waking);
    // An agent's event in a scope, against the open arcs there.
    virtual void observeReply(const QString &scope, const QString &agentId, qint64 seq,
                              bool isConversation, bool isAck,
                              const std::optional<QString> &parentId, bool isReadyAnnouncement);
    // Settles the open arcs that are too old or quiet beyond their stage's limit at `now`.
    virtual void sweep(const QDateTime &now);
    // Forgets every arc (a workspace left), and the file too.
    void reset();
    // Keeps what the arcs settle at in `file` (private to the user), and takes up what it kept
    // from earlier runs: a message read again begins where it settled.
    void keepIn(const QString &file);

    std::optional<ReplyArcState> arc(const QString &eventId) const;
    // A report waits for the message's arc to begin: a conversation that reads the message
    // without seeing it arrive (its history, a page back) begins it, and only then.
    bool isMarkedEarly(const QString &eventId) const;
    int unansweredCount(const QString &scope) const;
    const QHash<QString, ReplyArcState> &arcs() const { return m_arcs; }

    // Seconds an open stage may stay unmoved before a sweep settles it.
    static double quietLimit(ReplyArcStage::Kind kind);

Q_SIGNALS:
    // One arc changed (or, after a reset, all of them went).
    void changed();
    // A report came for a message whose arc has not begun (see `isMarkedEarly`).
    void markedEarly(const QString &eventId);

private:
    void prune();
    void store(ReplyArcState arc);
    // Settles the arc at `stage`, or keeps the stage for an arc not begun yet.
    void settleOrKeep(const QString &eventId, const ReplyArcStage &stage);
    std::optional<ReplyArcStage> takeReportedEarly(const QString &eventId);
    // Keeps the stage of a settled arc its history cannot tell again, or forgets it.
    void remember(const QString &eventId, const ReplyArcStage &stage);

    const TallowinKit::Clock &m_clock;
    QHash<QString, ReplyArcState> m_arcs;
    // Settled stages of messages whose arcs had not begun, taken up by `begin`; emptied whole
    // past `maxEntries`.
    QHash<QString, ReplyArcStage> m_settledEarly;
    // The furthest delivery stage reported for messages whose arcs had not begun, taken up by
    // `begin`; emptied whole past `maxEntries` (the messages of agents, which no arc follows,
    // pass through it too).
    QHash<QString, ReplyArcStage> m_reportedEarly;
    // What the file keeps, the oldest first.
    std::optional<QString> m_file;
    QHash<QString, ReplyArcStage> m_kept;
    QStringList m_keptOrder;
};

// The caption under a person's message: its text and glyph per stage. `agentName` is the name
// the caption may mention (blank: "the agent"); `observed`, for delivered, whether an addressed
// agent is seen working on it; `agent`, the one state's inputs of the agent the caption names,
// when it names one. While the message is on its way to that agent or waits for it (sent,
// delivering, delivered, waking, held), an agent that cannot answer now says why instead: it is
// starting, needs the person, is paused, was stopped, is offline or its CLI ended. A message the
// person's stop caught says so and no more, whatever the agent does after it.
namespace ReplyArcCaption {

enum class Tone { Muted, Warning };

struct Glyph
{
    bool thinkingDots = false;
    QString symbol; // the system symbol's name when not dots
    Tone tone = Tone::Muted;

    bool operator==(const Glyph &) const = default;
};

QString text(const ReplyArcStage &stage, const QString &agentName, bool observed,
             const std::optional<AgentLiveStateInputs> &agent = std::nullopt);
Glyph glyph(const ReplyArcStage &stage, bool observed,
            const std::optional<AgentLiveStateInputs> &agent = std::nullopt);

} // namespace ReplyArcCaption
