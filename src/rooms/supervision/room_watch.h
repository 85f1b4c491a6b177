#pragma once

#include "rooms/board/room_board_lanes.h"
#include "rooms/supervision/room_hot_potato_decisions.h"
#include "rooms/supervision/room_watch_verdicts.h"
#include "tallowin_kit/cancellation.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <optional>

namespace TallowinKit {
class Clock;
}
class AgentUsageSnapshots;
class AgentWorkingState;
class BoardHoldRegistry;
class DispatchTelemetrySink;
class RoomResumeRegistry;
class RoomWatchContext;
class RoomWatchDelivery;
struct WorkPackageDetailDTO;

// What the watch last asked about one board.
struct RoomWatchMemory
{
    std::optional<QDateTime> lastPickupAskAt;
    QSet<QString> lastPickupCardIDs;
    std::optional<QDateTime> lastBlockedAskAt;
    QSet<QString> lastBlockedCardIDs;
    std::optional<QDateTime> lastIdleAskAt;
    QSet<QString> lastIdleCardIDs;
    int idleAskCount = 0; // delivered stall asks about the same open cards
    bool idleExhaustedNoted = false;
    // Set at each delivered stall ask: the coordinator's latest publish then, if it had one.
    std::optional<std::optional<qint64>> idleAskSeq;
    // Cards named in a not-running note since the coordinator was last reached.
    std::optional<QSet<QString>> unreachableNotedCardIDs;

    bool operator==(const RoomWatchMemory &) const = default;
};

// What a room watch pass reads and reaches, filled for each pass by the composition root.
struct RoomWatchServices
{
    const TallowinKit::Clock &clock;
    const AgentWorkingState &working;
    const AgentUsageSnapshots &usage;
    const BoardHoldRegistry &boardHolds;
    RoomResumeRegistry &resumes;
    DispatchTelemetrySink &telemetry;
    // The selected workspace's live delivery; none while its graph is down, and then nobody
    // is asked (the memory still moves).
    RoomWatchDelivery *delivery = nullptr;
};

// Watches the boards of the rooms the person visited and asks each room's coordinator to move a
// board that stopped: hand out To Do cards, review long-blocked ones, restart a stalled board.
// Nudges go into the coordinator's terminal, notes into the room; the memory keeps the same ask
// from repeating too soon. One for the run. Main thread.
class RoomWatch final : public QObject
{
    Q_OBJECT
public:
    // One board as its caller sees it.
    struct Input
    {
        QString roomID;
        QString memoryKey; // room id + "|" + the sub-board shown (empty for the room's own)
        QString scope; // where notes and nudges belong: the sub-board, else the room
        QString boardLabel;
        QList<RoomBoardColumn> columns;
        QList<DiscussionAgent> cast;
        std::optional<QString> coordinatorID; // as configured
        bool boardLoaded = false;
        bool rosterKnown = false;
    };

    // A context this full sets an agent aside as resting.
    static constexpr int restingContextPercent = 55;
    // The loop's pause between one check of the visited rooms and the next.
    static constexpr std::chrono::seconds loopInterval {60};
    // The most visited rooms one check loads.
    static constexpr int visitedLimit = 8;

    explicit RoomWatch(QObject *parent = nullptr);
    // Ends the loop's sleep: a clock keeps a sleep nobody cancelled, with the loop's frame.
    ~RoomWatch() override;

    // One pass over the board: at most one ask (pickup, else blocked review, else stall), or,
    // when all three hold, the resume question and the exhausted note they call for. Sends in
    // tasks of their own and does not wait for them. Answers which ask it made, about how many
    // cards, or quiet.
    RoomWatchVerdicts::Outcome tick(const Input &input, const RoomWatchServices &services);

    // The room interior shows a room of the context's selected workspace: it becomes the open
    // room and the latest visit, under its label. The first call of the run starts the loop that
    // checks the other visited rooms every minute, holding the watch and the context weakly.
    void update(const QString &roomID, const QString &label, RoomWatchContext &context);
    // One check of the loop: loads up to eight visited rooms other than the open one, newest
    // first and one at a time, records their cards in the board index and runs a pass over
    // each. A failed room is skipped; a change of workspace ends the check.
    QCoro::Task<> checkVisitedRooms(QPointer<RoomWatchContext> context);
    // The input of a visited room the loop loaded: its own board, its override (else the
    // workspace coordinator), and the cast its seats and card holders give.
    static Input visitedInput(const QString &roomID, const QString &name,
                              const WorkPackageDetailDTO &detail, const RoomWatchContext &context);
    // The room the interior shows now; none once it went.
    const std::optional<QString> &openRoomID() const { return m_openRoomID; }
    void setOpenRoomID(const std::optional<QString> &roomID) { m_openRoomID = roomID; }
    // Forgets the visited rooms, the memory and the open room when the workspace changes.
    void setWorkspace(const std::optional<QString> &workspaceId);
    // The room ids newest first, without `excluding`, at most `limit` of them.
    static QStringList visitedCandidates(const QStringList &roomIDs,
                                         const std::optional<QString> &excluding, int limit);

private:
    struct Visit
    {
        QString roomID;
        QString name;
    };

    // Types the nudge and, when it was queued, posts the ask's note; whether it was queued.
    bool send(const QString &name, const RoomHotPotato::Ask &ask, const Input &input,
              const RoomWatchServices &services);
    void noteUnreachable(bool queued, const RoomHotPotato::Ask &ask, const Input &input,
                         const RoomWatchServices &services, RoomWatchMemory &memory);
    void askResume(const QString &coordinatorId, const Input &input,
                   const RoomWatchServices &services);
    QCoro::Task<> doAskResume(QString coordinatorId, QString scope, QString roomId, QString label,
                              QString key, RoomWatchDelivery *delivery, RoomResumeRegistry *resumes,
                              DispatchTelemetrySink *telemetry);

    static QCoro::Task<> runLoop(QPointer<RoomWatch> watch, QPointer<RoomWatchContext> context,
                                 TallowinKit::CancellationToken stop);

    QHash<QString, RoomWatchMemory> m_memory;
    bool m_loopStarted = false;
    const TallowinKit::CancellationToken m_stop = TallowinKit::Cancellation::create();
    QList<Visit> m_visited; // oldest first, each room once
    std::optional<QString> m_openRoomID;
    std::optional<QString> m_workspaceId;
};
