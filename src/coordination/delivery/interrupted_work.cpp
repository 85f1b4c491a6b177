/*
 * Decides what becomes of the cards and messages that were in hand when the last run ended. The
 * preparation reads the snapshot, the stash and the board and hands over a summary, which either
 * settles the matter at once or makes it pending. While it is pending, the first resume, decline
 * or timeout settles it, and later ones find it settled and return. Code that runs on after a wait
 * reaches the object through a QPointer or works on copies, since the object may be gone by then.
 */
#include "interrupted_work.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/board/coordination_service.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/interrupted_work_store.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/supervision_texts.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

#include <QHash>

#include <chrono>

namespace InterruptedWorkPolicy {

QString reasonName(DeclineReason reason)
{
    switch (reason) {
    case DeclineReason::Chose:
        return QStringLiteral("chose");
    case DeclineReason::TimedOut:
        return QStringLiteral("timedOut");
    case DeclineReason::Unattended:
        return QStringLiteral("unattended");
    }
    return {};
}

std::optional<Summary> summary(const QList<HeldCard> &cards, const QSet<QString> &agentIds,
                               int stashedMessages)
{
    // Both sides go through canonicalAgentID, so an id spelled differently in the snapshot and on
    // the card can still match.
    QSet<QString> canonical;
    for (const QString &id : agentIds)
        canonical.insert(canonicalAgentID(id));
    Summary held;
    for (const HeldCard &card : cards) {
        if (canonical.contains(canonicalAgentID(card.ownerID)))
            held.cards << card;
    }
    // Messages alone are enough for a summary: no matching card and 2 messages give one with an
    // empty card list, while no card and 0 messages give none.
    if (held.cards.isEmpty() && stashedMessages <= 0)
        return std::nullopt;
    held.stashedMessages = std::max(stashedMessages, 0);
    return held;
}

// At least one count has to be 1 or more, as summary() ensures, or the sentence has nothing
// between its opening and its end. With 2 cards, 1 message and no rooms the middle reads "2 cards
// were in progress and 1 message was waiting".
QString promptText(int cards, int messages, const QStringList &roomNames, LastRunEnd end)
{
    QStringList parts;
    if (cards >= 1)
        parts << (cards == 1 ? QStringLiteral("1 card was in progress")
                             : QStringLiteral("%1 cards were in progress").arg(cards));
    if (messages >= 1)
        parts << (messages == 1 ? QStringLiteral("1 message was waiting")
                                : QStringLiteral("%1 messages were waiting").arg(messages));
    QStringList named;
    for (const QString &name : roomNames) {
        if (!name.isEmpty())
            named << name;
    }
    const QString roomPart
        = named.isEmpty() ? QString() : QStringLiteral(", in ") + naturalList(named);
    QString ended;
    switch (end) {
    case LastRunEnd::Quit:
        ended = QStringLiteral("Dizuri was quit while ");
        break;
    case LastRunEnd::Crashed:
        ended = QStringLiteral("Dizuri crashed while ");
        break;
    case LastRunEnd::EndedUnquit:
        ended = QStringLiteral("Dizuri ended without being quit while ");
        break;
    }
    return ended + parts.join(QStringLiteral(" and ")) + roomPart
        + QStringLiteral(". Nothing has been started yet.");
}

namespace {

// Why the work left at the restart was not resumed, as the room's notes say it.
QString declineReasonText(DeclineReason reason)
{
    // The phrases start in lower case and carry no full stop, because both notes place them after
    // a dash in the middle of a sentence.
    switch (reason) {
    case DeclineReason::Chose:
        return QStringLiteral("you chose not to resume");
    case DeclineReason::TimedOut:
        return QStringLiteral("the resume prompt went unanswered");
    case DeclineReason::Unattended:
        return QStringLiteral(
            "Dizuri was running with no window open, so there was nowhere to ask");
    }
    return {};
}

} // namespace

QString releaseNote(int count, DeclineReason reason)
{
    const QString why = declineReasonText(reason);
    const QString countText
        = count == 1 ? QStringLiteral("1 card") : QStringLiteral("%1 cards").arg(count);
    // U+FE0E after the arrow asks for its plain text shape instead of the emoji one.
    return QStringLiteral("\u21A9\uFE0E Moved ") + countText
        + QStringLiteral(" back to To Do after the restart — ") + why
        + QStringLiteral(". Drag a card to In Progress to pick it up again.");
}

QString droppedMessagesNote(int count, DeclineReason reason)
{
    const QString why = declineReasonText(reason);
    const bool one = count == 1;
    return QStringLiteral("\u21A9\uFE0E ")
        + (one ? QStringLiteral("1 message sent before the restart was")
               : QStringLiteral("%1 messages sent before the restart were").arg(count))
        + QStringLiteral(" not typed again \u2014 ") + why
        + (one ? QStringLiteral(". Resend it to ask again.")
               : QStringLiteral(". Resend them to ask again."));
}

// Cards without a room are passed over: rooms a, none, b, a give a, b.
QStringList rooms(const QList<HeldCard> &cards)
{
    QStringList ids;
    for (const HeldCard &card : cards) {
        if (card.roomID && !ids.contains(*card.roomID))
            ids << *card.roomID;
    }
    return ids;
}

} // namespace InterruptedWorkPolicy

using namespace InterruptedWorkPolicy;

// The clock, sleeper and telemetry sink are kept by reference, so they have to outlive this
// object.
InterruptedWork::InterruptedWork(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                 DispatchTelemetrySink &telemetry, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_telemetry(telemetry)
{ }

InterruptedWork::~InterruptedWork()
{
    // The cancelled token stops a waiting runTimeout even if it goes on before QObject's
    // destructor has cleared its QPointer.
    cancelTimeout();
}

void InterruptedWork::setState(State state)
{
    // An equal state raises no signal, so the first beginPreparation, which goes from Unknown to
    // Unknown, is silent.
    if (state == m_state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void InterruptedWork::cancelTimeout()
{
    if (m_timeout)
        m_timeout->cancel();
    m_timeout.reset();
}

void InterruptedWork::beginPreparation()
{
    cancelTimeout();
    // m_declinedThisLaunch is not reset along with the rest: a decline holds for the whole run,
    // even when another workspace starts.
    m_promptRaised = false;
    m_stashedEventIDs.clear();
    setState({});
    m_functions.setHold(true);
}

void InterruptedWork::finishPreparation(std::optional<Summary> summary,
                                        QSet<QString> stashedEventIDs)
{
    if (!summary) {
        setState({Phase::Settled, std::nullopt});
        m_functions.setHold(false);
        return;
    }
    // Stored before the state changes, because a listener may answer stateChanged with a prompt or
    // a decline, and decline reads these ids.
    m_stashedEventIDs = std::move(stashedEventIDs);
    summary->lastEnd = m_lastRunEnd;
    m_telemetry.diag(QStringLiteral("[resume] pending: %1 card(s), %2 stashed message(s)")
                         .arg(summary->cards.size())
                         .arg(summary->stashedMessages));
    setState(State::pending(*summary));
    // Only the interrupted work waits for the answer: a message sent since goes to its agent as
    // soon as it is ready, whether or not the person has seen the question.
    m_functions.holdOnly(m_stashedEventIDs);
}

bool InterruptedWork::isHeld(const QString &taskId) const
{
    // Once decline has settled the state this is false for every card, even one whose release is
    // still under way.
    if (m_state.phase != Phase::Pending || !m_state.summary)
        return false;
    const auto &cards = m_state.summary->cards;
    return std::any_of(cards.cbegin(), cards.cend(),
                       [&taskId](const HeldCard &card) { return card.taskID == taskId; });
}

std::optional<Summary> InterruptedWork::prompt()
{
    if (m_promptRaised || m_state.phase != Phase::Pending)
        return std::nullopt;
    m_promptRaised = true;
    cancelTimeout();
    m_timeout = TallowinKit::Cancellation::create();
    // The returned task can be dropped: a QCoro coroutine starts at once and goes on without its
    // handle. The token is what stops it.
    runTimeout(this, m_timeout);
    return m_state.summary;
}

QCoro::Task<> InterruptedWork::runTimeout(QPointer<InterruptedWork> self,
                                          TallowinKit::CancellationToken token)
{
    if (!self)
        co_return;
    using TallowinKit::Milliseconds;
    const TallowinKit::Clock &clock = self->m_clock;
    TallowinKit::Sleeper &sleeper = self->m_sleeper;
    // With 300 s in slices of 5 s the loop sleeps about 60 times, and with 3 s left it sleeps only
    // those 3 s. After an hour's suspend the next reading lies past the deadline, so the loop ends
    // there.
    const Milliseconds deadline
        = clock.suspendAwareNow() + Milliseconds(qint64(timeoutSeconds) * 1000);
    const Milliseconds slice(qint64(timeoutSliceSeconds) * 1000);
    // Sleepers stand still while the computer is suspended; the suspend-aware reading does not.
    while (true) {
        const Milliseconds left = deadline - clock.suspendAwareNow();
        if (left <= Milliseconds(0))
            break;
        co_await sleeper.sleep(std::min(left, slice), token);
        // Either can change during the sleep: the object may be deleted, or an answer or a new
        // preparation may have cancelled this timeout.
        if (!self || token->isCancelled())
            co_return;
    }
    if (self && !token->isCancelled())
        co_await self->decline(DeclineReason::TimedOut);
}

void InterruptedWork::resume()
{
    if (m_state.phase != Phase::Pending)
        return;
    cancelTimeout();
    m_telemetry.diag(QStringLiteral("[resume] resumed by the reader"));
    setState({Phase::Settled, std::nullopt});
    m_functions.setHold(false);
}

QCoro::Task<> InterruptedWork::decline(DeclineReason reason)
{
    if (m_state.phase != Phase::Pending || !m_state.summary)
        co_return;
    // Copied because settling the state below clears the summary.
    const Summary held = *m_state.summary;
    cancelTimeout();
    // A prompt left unanswered is no choice of the person's.
    if (reason != DeclineReason::TimedOut)
        m_declinedThisLaunch = true;
    // Settled before the first release, so a resume or a second decline meanwhile does nothing.
    setState({Phase::Settled, std::nullopt});
    QPointer<InterruptedWork> self = this;
    // The hooks are copied so that the releases, the notes and the final setHold use the same set,
    // even if the object is deleted or given new hooks during a wait.
    const Functions functions = m_functions;
    const QSet<QString> stashed = m_stashedEventIDs;
    QHash<QString, int> released;
    QStringList roomOrder;
    for (const HeldCard &card : held.cards) {
        const bool ok = co_await functions.release(card.taskID, card.ownerID);
        // A card whose release answers false is left out of the counts, so no note tells of a move
        // that did not happen. Two cards in room a and one outside any room, with the second
        // release failing, give one note of "1 card" for a, another for no room, and a total of 2.
        if (!ok)
            continue;
        const QString room = card.roomID.value_or(QString());
        // Tested before the increment below creates the key, or the room would never enter
        // roomOrder.
        if (!released.contains(room))
            roomOrder << room;
        released[room] += 1;
    }
    // Only what was held when the work was prepared: a message sent since to an agent still
    // starting (the launch that raised the prompt, say) is the person's new word, not the
    // interrupted work's. Nothing goes without a line in its room.
    const QHash<QString, int> dropped
        = stashed.isEmpty() ? QHash<QString, int>() : functions.dropStashEvents(stashed);
    const auto roomOf = [](const QString &key) {
        return key.isEmpty() ? std::nullopt : std::optional<QString>(key);
    };
    int total = 0;
    for (const QString &room : std::as_const(roomOrder)) {
        const int count = released.value(room);
        total += count;
        functions.note(roomOf(room), releaseNote(count, reason));
    }
    // QHash yields its keys in no fixed order; sorting gives the notes a stable one.
    QStringList droppedRooms = dropped.keys();
    droppedRooms.sort();
    for (const QString &room : std::as_const(droppedRooms)) {
        if (dropped.value(room) > 0)
            functions.note(roomOf(room), droppedMessagesNote(dropped.value(room), reason));
    }
    if (self)
        self->m_telemetry.diag(QStringLiteral("[resume] declined (%1): released %2 card(s)")
                                   .arg(reasonName(reason))
                                   .arg(total));
    // Comes last because lifting the hold earlier could let out the very deliveries that are to be
    // dropped. Called on the copy, it also runs when the object is gone.
    functions.setHold(false);
}

namespace InterruptedWorkPreparation {

// The board and the room index are references used after waits, so the caller has to keep them
// alive until the task ends.
QCoro::Task<> prepare(QPointer<InterruptedWork> work, QString workspaceId,
                      CoordinationServicing &board, const RoomBoardIndex &rooms, QDateTime now)
{
    if (!work)
        co_return;
    const std::optional<InterruptedWorkStore::Snapshot> snapshot
        = InterruptedWorkStore::load(workspaceId);
    // Deleted as soon as it is read, so the next start does not ask about the same interruption
    // again, even if this preparation stops halfway.
    InterruptedWorkStore::remove(workspaceId);
    work->beginPreparation();
    const QSet<QString> leftRunning = snapshot
        ? QSet<QString>(snapshot->agentIds.cbegin(), snapshot->agentIds.cend())
        : QSet<QString>();
    work->functions().carry(leftRunning);
    // With no agent left running no card could match, so the stash and the board are not read, and
    // finishing without a summary lifts the hold.
    if (leftRunning.isEmpty()) {
        work->finishPreparation(std::nullopt, {});
        co_return;
    }
    QSet<QString> stashedEventIds;
    int stashedCount = 0;
    const HeldDeliveries stashed = PendingDeliveryStore::load(workspaceId, now);
    for (const QList<TallowinKit::CoordinationEvent> &events : stashed) {
        // An event that appears in two lists counts as two messages but leaves one id in the set.
        stashedCount += events.size();
        for (const TallowinKit::CoordinationEvent &event : events)
            stashedEventIds.insert(event.id);
    }
    // Cards claimed, then running, each status read in pages until its cursor ends; a failed
    // page ends that status and keeps what was found. A card counts however old its lease is.
    QList<HeldCard> cards;
    for (const TaskStatus status : {TaskStatus::Claimed, TaskStatus::Running}) {
        std::optional<QString> cursor;
        // The cap allows 40 pages of 250, so 10,000 cards per status, and ends the loop even if
        // the cursor never does.
        for (int page = 0; page < maxCardPages; ++page) {
            const APIResult<TaskPage> listed
                = co_await board.listTaskPage(workspaceId, status, cursor, cardPageSize);
            if (!work)
                co_return;
            if (!listed)
                break;
            for (const CoordinationTask &task : listed.value().tasks) {
                const auto claim = TaskClaim::fromMetadata(task.metadata);
                if (!claim || !claim->agentId || claim->agentId->isEmpty())
                    continue;
                cards << HeldCard {task.id, canonicalAgentID(*claim->agentId), task.title,
                                   rooms.roomForTask(task.id)};
            }
            cursor = listed.value().nextCursor;
            if (!cursor)
                break;
        }
    }
    // The list holds claimed cards of any agent up to here; summary() keeps those of the agents
    // left running.
    work->finishPreparation(summary(cards, leftRunning, stashedCount), stashedEventIds);
}

} // namespace InterruptedWorkPreparation
