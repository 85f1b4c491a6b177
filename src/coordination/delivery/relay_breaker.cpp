/*
 * Stops agents from answering each other without end: it counts consecutive agent turns per scope
 * and, past the limit, drops further ones until a person or the coordinator resets the count.
 * `shouldDrop` is the entry and keeps the counts in `m_streaks`. The first drop of a pause goes
 * through `beginWedge` to `handleWedge`, which reloads the rooms, has `classifyWedge` judge the
 * board, and then either wakes the coordinator or publishes a note. `m_wedges.handled` marks
 * scopes whose pause was already dealt with, so later drops are only logged. The functions in
 * `RelayWedge` hold no state and take all they need as arguments.
 */
#include "relay_breaker.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "foundation/agent_id.h"
#include "host_note_publisher.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

// A blank subject counts as none, so all events without a scope share one key, and with it one
// streak if it is used as the scope key.
QString feedScopeKey(const TallowinKit::CoordinationEvent &event)
{
    const QString subject = event.subject_object_id.value_or(QString()).trimmed();
    return subject.isEmpty() ? QStringLiteral("__general__") : subject;
}

namespace RelayWedge {

namespace {

bool isOpenRoom(const WorkPackageSummaryDTO &room)
{
    return !room.archivedAt && !room.isClosed();
}

// A room without a rollup adds nothing, so its cards are simply missing from the totals. Cancelled
// cards have no field of their own here and are read from the per-status counts, 0 when that
// status is absent.
void add(BoardCounts &counts, const std::optional<WPTaskRollup> &tasks)
{
    if (!tasks)
        return;
    counts.total += tasks->total;
    counts.done += tasks->done;
    counts.active += tasks->active;
    counts.blocked += tasks->blocked;
    counts.cancelled += tasks->byStatus.value(QStringLiteral("cancelled"));
}

QString cards(int n)
{
    return n == 1 ? QStringLiteral("1 card") : QString::number(n) + QStringLiteral(" cards");
}

// Starts with a space because it is appended straight after a full stop.
const QString replyTail = QStringLiteral(
    " Your turn resumes the relay. Reply with tallowin_publish_event on topic \"agent.message\".");

} // namespace

// None for a blank id, an unknown room or one that is closed or archived. Otherwise the room's
// cards plus those of its open direct children: a room with 4 cards, an open child with 3 and a
// closed child with 5 gives a total of 7. Children of children are not counted.
std::optional<BoardCounts> boardCounts(const QString &roomId,
                                       const QList<WorkPackageSummaryDTO> &rooms)
{
    const QString id = roomId.trimmed();
    if (id.isEmpty())
        return std::nullopt;
    const auto room = std::find_if(rooms.cbegin(), rooms.cend(),
                                   [&](const WorkPackageSummaryDTO &r) { return r.id == id; });
    if (room == rooms.cend() || !isOpenRoom(*room))
        return std::nullopt;
    BoardCounts counts;
    add(counts, room->tasks);
    for (const WorkPackageSummaryDTO &child : rooms) {
        if (child.parentId == id && isOpenRoom(child))
            add(counts, child.tasks);
    }
    return counts;
}

// False also means not known: a blank id, a failed fetch and a room missing from the list all
// answer false. `boardCounts` gives none for a closed room as well as for an unknown one, so this
// is what tells them apart.
bool isRoomClosed(const std::optional<QString> &roomId,
                  const std::optional<QList<WorkPackageSummaryDTO>> &rooms)
{
    const QString id = roomId.value_or(QString()).trimmed();
    if (id.isEmpty() || !rooms)
        return false;
    for (const WorkPackageSummaryDTO &room : *rooms) {
        if (room.id == id)
            return room.archivedAt || room.isClosed();
    }
    return false;
}

// Without cards to judge, the coordinator is still worth waking if there is one and the room is
// not known to be closed. With cards, 10 in total, 6 done and 2 cancelled leave 2 open, which
// wakes the coordinator; 8 done and 2 cancelled leave 0, which is finished.
Response classifyWedge(const std::optional<BoardCounts> &counts, bool roomClosed,
                       bool coordinatorPresent)
{
    if (!counts || counts->total <= 0)
        return {Response::Kind::NoBoard, {}, !(coordinatorPresent && !roomClosed)};
    // Open cards but no coordinator is answered as no board, with empty counts, so the result is
    // the plain pause note. Nothing here looks at `roomClosed`, as `boardCounts` already gives
    // none for a closed room.
    if (counts->total - counts->done - counts->cancelled > 0)
        return coordinatorPresent ? Response {Response::Kind::WakeForOpenCards, *counts, false}
                                  : Response {Response::Kind::NoBoard, {}, true};
    return {Response::Kind::BoardFinished, *counts, false};
}

// Cancelled cards count as settled, as in `classifyWedge`. The floor of 0 keeps overlapping counts
// from putting a negative number in a message.
int openCards(const BoardCounts &counts)
{
    return std::max(0, counts.total - counts.done - counts.cancelled);
}

// What is neither active nor blocked is shown as to do: 5 open with 2 active and 1 blocked reads
// "2 in progress, 1 blocked, 2 to do". Parts that are zero are left out.
QString boardSummary(const BoardCounts &counts)
{
    const int open = openCards(counts);
    const int rest = open - counts.active - counts.blocked;
    QStringList parts;
    if (counts.active >= 1)
        parts.append(QString::number(counts.active) + QStringLiteral(" in progress"));
    if (counts.blocked > 0)
        parts.append(QString::number(counts.blocked) + QStringLiteral(" blocked"));
    if (rest > 0)
        parts.append(QString::number(rest) + QStringLiteral(" to do"));
    if (parts.isEmpty())
        return QString::number(open) + QStringLiteral(" unfinished");
    return parts.join(QStringLiteral(", "));
}

QString boardDoneNote(int streak, int total)
{
    return QStringLiteral("✅ All ") + cards(total)
        + QStringLiteral(" on this board are finished. Agent-to-agent relay paused after ")
        + QString::number(streak)
        + QStringLiteral(" consecutive agent turns — say anything here to start something new.");
}

// With no coordinator in the directory, `isCoordinatorEvent` is true only for a person, so the
// note then asks for a person's word alone.
QString pauseNote(int streak, bool hasCoordinator)
{
    return QStringLiteral("⏸️ Paused agent-to-agent relay after ") + QString::number(streak)
        + QStringLiteral(" consecutive agent turns. ")
        + (hasCoordinator
               ? QStringLiteral("The coordinator's next turn — or anything you say here — resumes "
                                "it.")
               : QStringLiteral("Say anything here to resume."));
}

QString openBoardWakeText(int streak, const BoardCounts &counts)
{
    return QStringLiteral("As COORDINATOR: agent-to-agent relay is paused in this room after ")
        + QString::number(streak)
        + QStringLiteral(" consecutive agent turns with no human, but the board is NOT finished — ")
        + cards(openCards(counts)) + QStringLiteral(" still open (") + boardSummary(counts)
        + QStringLiteral("). Check the board, then decide: reassign, unblock, or tell the human "
                         "what is left.")
        + replyTail;
}

// Used when there are no counts to quote, so it asks the coordinator to look at the board without
// naming any number of cards.
QString unreadableBoardWakeText(int streak)
{
    return QStringLiteral("As COORDINATOR: agent-to-agent relay is paused in this room after ")
        + QString::number(streak)
        + QStringLiteral(" consecutive agent turns with no human, and the board could not be read "
                         "just now. Check the board, then decide: reassign, unblock, or tell the "
                         "human what is left.")
        + replyTail;
}

} // namespace RelayWedge

// All collaborators are kept by reference and must outlive the breaker.
RelayBreaker::RelayBreaker(CoordinatorActions &coordinatorActions, CoordinatorDirectory &directory,
                           HostNotePublisher &notePublisher, DispatchTelemetrySink &telemetry,
                           const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_coordinatorActions(coordinatorActions)
    , m_directory(directory)
    , m_notePublisher(notePublisher)
    , m_telemetry(telemetry)
    , m_clock(clock)
{ }

// A person counts as coordinator without a lookup. For an agent, both ids are made canonical
// first, since two spellings of the same agent would otherwise differ; a scope with no coordinator
// answers false.
bool RelayBreaker::isCoordinatorEvent(const TallowinKit::CoordinationEvent &event, bool human) const
{
    if (human)
        return true;
    const std::optional<CoordinatorInfo> coordinator
        = m_directory.coordinator(m_directory.coordinatorKey(event));
    return coordinator && canonicalAgentID(event.source) == canonicalAgentID(coordinator->agentID);
}

// The order of the cases matters, because a person's event may be flagged as `coordinator` too. A
// person clears the streak and the coordinator's used resets; the coordinator clears only the
// streak, and only a limited number of times between two human events. After that its events still
// pass but leave the streak as it is. For other agents a limit of 3, say, lets three turns through
// and drops the fourth.
bool RelayBreaker::shouldDrop(const TallowinKit::CoordinationEvent &event, const QString &scopeKey,
                              bool human, bool coordinator)
{
    // A copy, all defaults for a scope not seen before; it has to be inserted back below for the
    // change to last.
    RelayState state = m_streaks.value(scopeKey);
    bool drop = false;
    if (human) {
        state = {};
    } else if (coordinator) {
        if (state.coordinatorResets < maxCoordinatorRelayResets) {
            state.streak = 0;
            ++state.coordinatorResets;
        }
    } else if (state.streak >= maxConsecutiveAgentRelays) {
        drop = true;
    } else {
        ++state.streak;
    }
    m_streaks.insert(scopeKey, state);
    // A reset streak ends the pause, so the next one is announced afresh. A coordinator event that
    // had no resets left does not get here with 0 and leaves the mark in place.
    if (state.streak == 0)
        m_wedges.handled.remove(scopeKey);
    if (!drop)
        return false;
    if (m_wedges.handled.contains(scopeKey)) {
        diag(QStringLiteral("[loop-breaker] dropped evt=%1 from %2 in %3 (streak=%4) — waiting on "
                            "the coordinator or a human")
                 .arg(event.id, canonicalAgentID(event.source), scopeKey,
                      QString::number(state.streak)));
        return true;
    }
    // Marked before the work starts, since `handleWedge` suspends on the room reload and another
    // drop arriving then would begin a second wake or note for the same pause.
    m_wedges.handled.insert(scopeKey);
    beginWedge(event, state.streak, scopeKey);
    return true;
}

// Only the event that opens the pause is recorded as Suppressed; later drops in the scope leave
// just a log line from `shouldDrop`.
void RelayBreaker::beginWedge(const TallowinKit::CoordinationEvent &event, int streak,
                              const QString &scopeKey)
{
    const QString agent = canonicalAgentID(event.source);
    const QString detail = QStringLiteral("loop-breaker streak=") + QString::number(streak);
    m_telemetry.logTransition(event.id, DispatchPhase::Suppressed, DispatchTransport::Terminal,
                              agent, event.subject_object_id, detail, 0);
    m_telemetry.transition(event.id, DispatchPhase::Suppressed, DispatchTransport::Terminal, agent,
                           event.subject_object_id, detail, 0, m_clock.now());
    // The id is copied out before the coroutine starts, so the wake goes to whoever was
    // coordinator when the pause began, even if that changes during the reload.
    std::optional<QString> coordinatorId;
    if (const auto info = m_directory.coordinator(m_directory.coordinatorKey(event)))
        coordinatorId = info->agentID;
    handleWedge(event, coordinatorId, streak, scopeKey);
}

// Takes its arguments by value because nobody awaits the task, and the caller's event and strings
// may be gone when it resumes.
QCoro::Task<> RelayBreaker::handleWedge(TallowinKit::CoordinationEvent event,
                                        std::optional<QString> coordinatorId, int streak,
                                        QString scopeKey)
{
    using Kind = RelayWedge::Response::Kind;
    // The breaker can be destroyed during the reload; the check after it keeps the rest from
    // touching a dead object.
    QPointer<RelayBreaker> self(this);
    const std::optional<QList<WorkPackageSummaryDTO>> rooms
        = co_await m_directory.reloadRoomIndex();
    if (!self)
        co_return;
    const std::optional<QString> roomId = event.subject_object_id;
    // No room list and a room without usable counts both end as none; `rooms` is looked at again
    // below to log which of the two it was.
    const std::optional<RelayWedge::BoardCounts> counts
        = rooms ? RelayWedge::boardCounts(roomId.value_or(QString()), *rooms) : std::nullopt;
    const bool closed = RelayWedge::isRoomClosed(roomId, rooms);
    const RelayWedge::Response response
        = RelayWedge::classifyWedge(counts, closed, coordinatorId.has_value());
    const QString wedge = QStringLiteral("[loop-breaker] wedge in ") + scopeKey;
    switch (response.kind) {
    case Kind::BoardFinished:
        diag(wedge + QStringLiteral(": board finished — noting done"));
        postNote(event, coordinatorId, RelayWedge::boardDoneNote(streak, response.counts.total),
                 QStringLiteral("board_done"));
        break;
    case Kind::WakeForOpenCards:
        // `coordinatorId` has a value here, as `classifyWedge` picks this case only when a
        // coordinator is present.
        wakeOrNote(event, *coordinatorId, streak,
                   RelayWedge::openBoardWakeText(streak, response.counts),
                   wedge
                       + QStringLiteral(" has %1 open card(s) — woke coordinator")
                             .arg(RelayWedge::openCards(response.counts)),
                   wedge + QStringLiteral(": coordinator wake FAILED — noting instead"));
        break;
    case Kind::NoBoard:
        // True for a closed room, even with a coordinator, and whenever there is no coordinator to
        // turn to. False means a coordinator exists, which the dereference in the other branch
        // relies on.
        if (response.nobodyToWake) {
            diag(wedge + QStringLiteral(": ")
                 + (closed ? QStringLiteral("room is closed")
                           : QStringLiteral("no coordinator to wake"))
                 + QStringLiteral(" — noting pause"));
            postNote(event, coordinatorId, RelayWedge::pauseNote(streak, coordinatorId.has_value()),
                     QStringLiteral("streak=") + QString::number(streak));
        } else {
            wakeOrNote(event, *coordinatorId, streak, RelayWedge::unreadableBoardWakeText(streak),
                       wedge + QStringLiteral(": board unreadable (fetch ")
                           + (rooms ? QStringLiteral("ok, no cards") : QStringLiteral("failed"))
                           + QStringLiteral(") — woke coordinator"),
                       wedge
                           + QStringLiteral(": board unreadable, coordinator wake FAILED — noting "
                                            "instead"));
        }
        break;
    }
}

// Exactly one of the two happens: the nudge is queued, or the pause is noted in the room. Without
// the fallback a refused nudge would leave the scope paused with only a log line, as it is already
// marked as handled.
void RelayBreaker::wakeOrNote(const TallowinKit::CoordinationEvent &event,
                              const QString &coordinatorId, int streak, const QString &text,
                              const QString &wokeLine, const QString &failedLine)
{
    if (m_coordinatorActions.queueTerminalNudge(
            coordinatorId, event.subject_object_id.value_or(QString()), text)) {
        diag(wokeLine);
        return;
    }
    diag(failedLine);
    postNote(event, coordinatorId, RelayWedge::pauseNote(streak, true),
             QStringLiteral("wake_failed"));
}

// The note goes out in the coordinator's name, or in that of the dropped event's sender when there
// is none; the sender is its target either way. `detail` tells which path led here: `board_done`,
// `wake_failed` or the streak.
void RelayBreaker::postNote(const TallowinKit::CoordinationEvent &event,
                            const std::optional<QString> &coordinatorId, const QString &text,
                            const QString &detail)
{
    const QString source = canonicalAgentID(event.source);
    Supervision::CoordinatorNote note;
    note.kind = Supervision::CoordinatorNoteKind::RelayPaused;
    note.onBehalfOf = coordinatorId.value_or(source);
    note.scope = event.subject_object_id.value_or(QString());
    note.text = text;
    note.targetAgentId = source;
    note.coordinatorAgentId = coordinatorId.value_or(QString());
    note.detail = detail;
    note.sourceEventId = event.id;
    m_notePublisher.publish(note);
}

void RelayBreaker::diag(const QString &line) const
{
    m_telemetry.diag(line);
}
