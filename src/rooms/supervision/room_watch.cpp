/*
 * Checks, minute by minute, the boards of recently visited rooms and prompts a room's coordinator
 * when cards wait for pickup, a review is blocked or the board stalls. update notes the visit and
 * starts the single loop; each round loads the candidate rooms, turns each into an Input and hands
 * it to tick. tick puts the same board to three judgements in a fixed order and acts on the first
 * that answers with an Ask. What was asked is kept per memory key and goes into the next
 * snapshots, which is how one pass knows of the last. Coroutines here test their QPointers again
 * after a wait, since the watch or the context may be gone by then.
 */
#include "rooms/supervision/room_watch.h"

#include "agents/agent_working_state.h"
#include "agents/ports/agent_usage.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/board/work_package_summary.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/board_hold_registry.h"
#include "foundation/agent_id.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/ports/room_watch_context.h"
#include "rooms/ports/room_watch_delivery.h"
#include "rooms/room_cast.h"
#include "rooms/supervision/room_hot_potato_texts.h"
#include "rooms/supervision/room_resume.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

#include <cmath>

namespace {

// Notes for pickup, blocked review, stall, an unreachable coordinator and exhausted asks all carry
// this one kind.
const QString boardIdleKind = QStringLiteral("board_idle");

// Order and repeats drop out, so two asks about the same cards compare equal.
QSet<QString> setOf(const QStringList &ids)
{
    return {ids.cbegin(), ids.cend()};
}

// The share of the agent's context in use, in whole percent; none without a reading of it.
std::optional<int> contextPercent(const AgentUsageSnapshots &usage, const QString &agentId)
{
    const std::optional<AgentUsageSnapshots::Snapshot> snapshot = usage.snapshot(agentId);
    if (!snapshot || !snapshot->reading.context)
        return std::nullopt;
    const ContextFill &fill = *snapshot->reading.context;
    // A window of zero or less reads as 0 percent, which also keeps the division below from a zero
    // divisor.
    if (fill.window < 1)
        return 0;
    // Use beyond the window counts as full. For example, 2 of 3 gives 66.67 and rounds to 67,
    // while 5 of 3 is clamped to 100.
    const double share = std::clamp(double(fill.used) / double(fill.window), 0.0, 1.0);
    return int(std::round(share * 100.0));
}

// `final` is false for the note that goes with a queued nudge, and true for the notes posted
// without one (coordinator not running, asks exhausted).
QJsonObject notePayload(const QString &coordinatorId, const QStringList &cardIDs, bool final)
{
    return HostNotePublisher::makePayload(boardIdleKind, coordinatorId,
                                          cardIDs.join(QLatin1Char(',')), final);
}

} // namespace

RoomWatch::RoomWatch(QObject *parent)
    : QObject(parent)
{ }

RoomWatch::~RoomWatch()
{
    // Wakes the loop from its sleep. runLoop holds its own copy of the token, so it can still read
    // it after the watch is gone.
    m_stop->cancel();
}

// Visits, ask memory and the open room belong to one workspace, so a change drops them together.
// The loop keeps running, and the same workspace again changes nothing.
void RoomWatch::setWorkspace(const std::optional<QString> &workspaceId)
{
    if (workspaceId == m_workspaceId)
        return;
    m_workspaceId = workspaceId;
    m_visited.clear();
    m_memory.clear();
    m_openRoomID.reset();
}

void RoomWatch::update(const QString &roomID, const QString &label, RoomWatchContext &context)
{
    // Comes before the visit is added; the other way round, a workspace change would wipe the
    // visit just made.
    setWorkspace(context.selectedWorkspaceId());
    // Removing before appending keeps one entry per room with the latest visit last: visiting A,
    // B, A leaves B, A. visitedCandidates relies on that order.
    m_visited.removeIf([&](const Visit &visit) { return visit.roomID == roomID; });
    m_visited.append({roomID, label});
    m_openRoomID = roomID;
    // There is one loop per watch, and it stays with the context of the call that started it.
    if (m_loopStarted)
        return;
    m_loopStarted = true;
    runLoop(QPointer<RoomWatch>(this), QPointer<RoomWatchContext>(&context), m_stop);
}

QCoro::Task<> RoomWatch::runLoop(QPointer<RoomWatch> watch, QPointer<RoomWatchContext> context,
                                 TallowinKit::CancellationToken stop)
{
    while (watch && context) {
        // Each check starts a minute after the previous one ended.
        QCoro::Task<bool> pause = context->sleeper().sleep(
            std::chrono::duration_cast<TallowinKit::Milliseconds>(loopInterval), stop);
        co_await std::move(pause);
        // Cancelled in the watch's destructor, while its QPointer still holds it.
        if (stop->isCancelled() || !watch || !context)
            co_return;
        QCoro::Task<> check = watch->checkVisitedRooms(context);
        co_await std::move(check);
    }
}

QCoro::Task<> RoomWatch::checkVisitedRooms(QPointer<RoomWatchContext> context)
{
    if (!context)
        co_return;
    QPointer<RoomWatch> self(this);
    const std::optional<QString> workspaceId = context->selectedWorkspaceId();
    // The selected workspace may have changed since the last update, so stale visits are dropped
    // before any room is loaded.
    setWorkspace(workspaceId);
    if (!workspaceId)
        co_return;
    // Ids and names are copied out first, because update may reorder or clear m_visited while a
    // room loads.
    QHash<QString, QString> names;
    QStringList roomIDs;
    for (const Visit &visit : std::as_const(m_visited)) {
        names.insert(visit.roomID, visit.name);
        roomIDs.append(visit.roomID);
    }
    const QStringList candidates = visitedCandidates(roomIDs, m_openRoomID, visitedLimit);
    for (const QString &roomID : candidates) {
        QCoro::Task<std::optional<WorkPackageDetailDTO>> loading
            = context->roomDetail(*workspaceId, roomID);
        const std::optional<WorkPackageDetailDTO> detail = co_await std::move(loading);
        if (!self || !context)
            co_return;
        // The workspace changed while the room loaded: its rooms belong to another board index
        // and another memory, so the check ends here.
        if (context->selectedWorkspaceId() != workspaceId)
            co_return;
        // A room that gave no detail is passed over for this round; the remaining ones are still
        // checked.
        if (!detail)
            continue;
        // Done before the open-room test, so a room that was opened while it loaded still has its
        // cards recorded, though it gets no tick here.
        context->boardIndex().recordTasks(
            RoomBoardIndex::taskBoardMap(detail->links, roomID).keys(), roomID);
        // The open room's passes are the room interior's.
        if (m_openRoomID == roomID)
            continue;
        tick(visitedInput(roomID, names.value(roomID), *detail, *context), context->passServices());
    }
}

RoomWatch::Input RoomWatch::visitedInput(const QString &roomID, const QString &name,
                                         const WorkPackageDetailDTO &detail,
                                         const RoomWatchContext &context)
{
    Input input;
    input.roomID = roomID;
    // Room "r1" gets the key "r1|". tick compares against this form to recognise a room's own
    // board and refresh the label of its visit.
    input.memoryKey = roomID + QLatin1Char('|');
    input.scope = roomID;
    input.boardLabel = name.isEmpty() ? QStringLiteral("Untitled") : name;
    input.columns = roomBoardTasks(detail);
    input.coordinatorID = firstNonBlank(context.coordinatorOverrides().coordinator(roomID),
                                        context.workspaceCoordinator());
    const SeatReading &seats = context.seats();
    QSet<QString> seated = seats.currentTeamAgentIds(roomID).value_or(QSet<QString>());
    // An unknown team and an empty one both fall back to the seats of the cast.
    if (seated.isEmpty())
        seated = seats.castAgentIds(roomID);
    QStringList ids = seated.values();
    // A QSet has no dependable order, so sorting keeps the cast in the same order from check to
    // check. Agents named on the cards follow after the seated ones.
    ids.sort();
    ids += WPTaskRollup::fromTasks(detail.links).agentIDs;
    const QList<DiscussionAgent> roster = context.rosterAgents();
    input.cast = roomCastMembers(ids, input.coordinatorID, roster);
    // The wider participant list steps in when there is neither a deployed team nor a cast. A
    // deployed team whose cast came out empty stays empty.
    if (!seats.deployedTeam(roomID) && input.cast.isEmpty())
        input.cast = context.rosterParticipants();
    input.boardLoaded = true;
    input.rosterKnown = !roster.isEmpty();
    return input;
}

// Walks from the latest visit backwards, and the excluded room does not use up the limit: A, B, C,
// D without D and with limit 2 gives C, B.
QStringList RoomWatch::visitedCandidates(const QStringList &roomIDs,
                                         const std::optional<QString> &excluding, int limit)
{
    QStringList candidates;
    for (auto id = roomIDs.crbegin(); id != roomIDs.crend() && candidates.size() < limit; ++id) {
        if (*id != excluding)
            candidates.append(*id);
    }
    return candidates;
}

RoomWatchVerdicts::Outcome RoomWatch::tick(const Input &input, const RoomWatchServices &services)
{
    using RoomWatchVerdicts::Kind;
    using namespace RoomHotPotato;
    // This is a working copy. Each way out of tick must store it, or the next pass would not know
    // what was asked in this one.
    RoomWatchMemory memory = m_memory.value(input.memoryKey);

    // Visited rooms keep the label their own board was last seen under.
    if (input.memoryKey == input.roomID + QLatin1Char('|')) {
        for (Visit &visit : m_visited) {
            if (visit.roomID == input.roomID) {
                visit.name = input.boardLabel;
                break;
            }
        }
    }

    const QDateTime now = services.clock.now();
    // observablyWorking is a part of working: a member whose work is unobserved is in the larger
    // set alone. resting is judged separately, so a working member can be in it too.
    QSet<QString> working;
    QSet<QString> observablyWorking;
    QSet<QString> resting;
    for (const DiscussionAgent &member : input.cast) {
        const QString id = canonicalAgentID(member.agentId);
        if (id.isEmpty())
            continue;
        if (services.working.isWorking(id, now)) {
            working.insert(id);
            if (!services.working.isUnobserved(id, now))
                observablyWorking.insert(id);
        }
        if (const std::optional<int> percent = contextPercent(services.usage, id);
            percent && *percent >= restingContextPercent)
            resting.insert(id);
    }

    // An answer can count only after a stall nudge was queued and its sequence number kept.
    // Anything the coordinator published since then under the room or the scope is one.
    const bool answered = memory.idleAskSeq && input.coordinatorID && services.delivery
        && services.delivery->hasPublishedSince(*input.coordinatorID, *memory.idleAskSeq,
                                                {input.roomID, input.scope});

    const QString resumeKey = services.resumes.key(input.roomID);
    // The three judgements see the same board and differ in the last ask they are given. The stall
    // count and answer go into each snapshot.
    const auto snapshotFor = [&](const std::optional<QDateTime> &lastAskedAt,
                                 const QSet<QString> &lastAskedCardIDs) {
        Snapshot snapshot;
        snapshot.columns = input.columns;
        snapshot.cast = input.cast;
        snapshot.coordinatorID = input.coordinatorID;
        snapshot.workingAgentIDs = working;
        snapshot.observablyWorkingAgentIDs = observablyWorking;
        snapshot.restingAgentIDs = resting;
        snapshot.boardLoaded = input.boardLoaded;
        snapshot.rosterKnown = input.rosterKnown;
        snapshot.boardHeld = !input.scope.isEmpty() && services.boardHolds.isHeld(input.scope);
        snapshot.lastAskedAt = lastAskedAt;
        snapshot.lastAskedCardIDs = lastAskedCardIDs;
        snapshot.idleAsksOnSameCards = memory.idleAskCount;
        snapshot.coordinatorAnsweredLastAsk = answered;
        snapshot.launchedAt = services.resumes.launchedAt();
        snapshot.resume = services.resumes.answerState(resumeKey);
        snapshot.boardLabel = input.boardLabel;
        snapshot.now = services.clock.now();
        return snapshot;
    };
    const auto store = [&] { m_memory.insert(input.memoryKey, memory); };

    // Pickup and blocked review remember their ask the same way.
    const auto asked = [&](const QString &name, const Ask &ask, std::optional<QDateTime> &at,
                           QSet<QString> &cards) {
        // `at` and `cards` refer into `memory`, so they are set before store(). They are kept even
        // if the nudge was not queued; a queued one also clears the unreachable record, so a later
        // failure can be noted again.
        const bool queued = send(name, ask, input, services);
        at = services.clock.now();
        cards = setOf(ask.cardIDs);
        if (queued)
            memory.unreachableNotedCardIDs.reset();
        noteUnreachable(queued, ask, input, services, memory);
        store();
    };

    const Outcome pickupOutcome
        = pickup(snapshotFor(memory.lastPickupAskAt, memory.lastPickupCardIDs));
    if (const Ask *ask = std::get_if<Ask>(&pickupOutcome)) {
        asked(QStringLiteral("[hot-potato] "), *ask, memory.lastPickupAskAt,
              memory.lastPickupCardIDs);
        return {Kind::AskedPickup, int(ask->cardIDs.size())};
    }
    const Outcome reviewOutcome
        = blockedReview(snapshotFor(memory.lastBlockedAskAt, memory.lastBlockedCardIDs));
    if (const Ask *ask = std::get_if<Ask>(&reviewOutcome)) {
        asked(QStringLiteral("[blocked-review] "), *ask, memory.lastBlockedAskAt,
              memory.lastBlockedCardIDs);
        return {Kind::FlaggedBlocked, int(ask->cardIDs.size())};
    }
    const Outcome stallOutcome
        = boardStall(snapshotFor(memory.lastIdleAskAt, memory.lastIdleCardIDs));
    if (const Ask *ask = std::get_if<Ask>(&stallOutcome)) {
        // Read before the nudge is typed, so an answer to it counts.
        const std::optional<qint64> seq = services.delivery
            ? services.delivery->latestPublishSeq(ask->coordinatorID)
            : std::nullopt;
        const bool queued = send(QStringLiteral("[board-stall] "), *ask, input, services);
        const QSet<QString> cards = setOf(ask->cardIDs);
        // A different set of cards starts a new count, and this has to happen before
        // lastIdleCardIDs is overwritten. After two queued nudges for cards a and b, a queued
        // nudge for a alone leaves the count at 1, not 3.
        if (cards != memory.lastIdleCardIDs) {
            memory.idleAskCount = 0;
            memory.idleExhaustedNoted = false;
        }
        // A nudge that was not queued does not count as an ask, and idleAskSeq stays with the last
        // one that was.
        if (queued) {
            ++memory.idleAskCount;
            memory.idleAskSeq = seq;
            memory.unreachableNotedCardIDs.reset();
        }
        memory.lastIdleAskAt = services.clock.now();
        memory.lastIdleCardIDs = cards;
        noteUnreachable(queued, *ask, input, services, memory);
        store();
        return {Kind::NudgedStall, int(ask->cardIDs.size())};
    }

    // std::get throws on an Ask; the returns above make sure that none of the three outcomes is
    // one here.
    const auto holds
        = [](const Outcome &outcome, Hold hold) { return std::get<Hold>(outcome) == hold; };
    if (input.coordinatorID
        && (holds(pickupOutcome, Hold::AwaitingResume) || holds(reviewOutcome, Hold::AwaitingResume)
            || holds(stallOutcome, Hold::AwaitingResume)))
        askResume(*input.coordinatorID, input, services);
    // Noted once per run of asks: the latch opens again when a stall ask names other cards.
    // Without a seat for the coordinator it stays open, and the next tick tries again.
    if (holds(stallOutcome, Hold::IdleExhausted) && input.coordinatorID
        && !memory.idleExhaustedNoted) {
        if (const auto seat = coordinatorSeat(input.coordinatorID, input.cast)) {
            memory.idleExhaustedNoted = true;
            const QList<Card> open = openCards(input.columns);
            QStringList ids;
            for (const Card &card : open)
                ids.append(card.id);
            if (services.delivery)
                services.delivery->postNote(exhaustedNote(input.boardLabel, open, seat->second),
                                            input.scope, notePayload(seat->first, ids, true));
        }
    }
    store();
    return {Kind::Quiet, 0};
}

// The nudge goes first and the note follows only if it was queued, so the room never reads of an
// ask that was not handed over. The result tells the caller whether to count the ask or consider
// an unreachable note.
bool RoomWatch::send(const QString &name, const RoomHotPotato::Ask &ask, const Input &input,
                     const RoomWatchServices &services)
{
    if (!services.delivery)
        return false;
    const QString coordinator = canonicalAgentID(ask.coordinatorID);
    if (!services.delivery->queueTerminalNudge(coordinator, input.scope, ask.nudge)) {
        services.telemetry.diag(name + coordinator
                                + QStringLiteral(" could not be reached \u2014 no note published"));
        return false;
    }
    services.delivery->postNote(ask.note, input.scope,
                                notePayload(coordinator, ask.cardIDs, false));
    return true;
}

void RoomWatch::noteUnreachable(bool queued, const RoomHotPotato::Ask &ask, const Input &input,
                                const RoomWatchServices &services, RoomWatchMemory &memory)
{
    if (queued || ask.cardIDs.isEmpty())
        return;
    const auto member
        = std::find_if(input.cast.cbegin(), input.cast.cend(), [&](const DiscussionAgent &agent) {
              return canonicalAgentID(agent.agentId) == ask.coordinatorID;
          });
    // For a member shown as online, a nudge that failed is not reported as "not running".
    if (member != input.cast.cend() && member->effectiveStatus == QLatin1String("online"))
        return;
    const QSet<QString> noted = memory.unreachableNotedCardIDs.value_or(QSet<QString>());
    // Silent only if all the cards were noted before. With a and b noted, an ask for b adds
    // nothing, while one for b and c posts a note and leaves a, b and c noted.
    if (noted.contains(setOf(ask.cardIDs)))
        return;
    const auto seat = RoomHotPotato::coordinatorSeat(ask.coordinatorID, input.cast);
    if (!seat)
        return;
    memory.unreachableNotedCardIDs = noted + setOf(ask.cardIDs);
    if (services.delivery)
        services.delivery->postNote(
            RoomHotPotato::notRunningNote(input.boardLabel, ask.cardIDs.size(), seat->second),
            input.scope, notePayload(seat->first, ask.cardIDs, true));
}

void RoomWatch::askResume(const QString &coordinatorId, const Input &input,
                          const RoomWatchServices &services)
{
    const QString key = services.resumes.key(input.roomID);
    if (services.resumes.answerState(key) != RoomResume::State::Unasked)
        return;
    // Marked before the question is sent, so a tick that comes while it is under way finds the
    // state changed and does not ask twice.
    services.resumes.markAsked(key);
    doAskResume(coordinatorId, input.scope, input.roomID, input.boardLabel, key, services.delivery,
                &services.resumes, &services.telemetry);
}

// The strings are taken by value so that they outlive the caller's Input during the wait. The
// registry and telemetry pointers are not used after the wait if the watch is gone.
QCoro::Task<> RoomWatch::doAskResume(QString coordinatorId, QString scope, QString roomId,
                                     QString label, QString key, RoomWatchDelivery *delivery,
                                     RoomResumeRegistry *resumes, DispatchTelemetrySink *telemetry)
{
    QPointer<RoomWatch> self = this;
    bool landed = false;
    if (delivery) {
        landed = co_await delivery->askResume(coordinatorId, scope, roomId, label);
        if (!self)
            co_return;
    }
    if (landed) {
        telemetry->diag(QStringLiteral("[resume] asked room ") + roomId
                        + QStringLiteral(" whether interrupted work continues"));
        co_return;
    }
    // Reached also when there is no delivery at all. Taking the mark back lets a later tick put
    // the question again.
    resumes->unmarkAsked(key);
    telemetry->diag(QStringLiteral("[resume] question for room ") + roomId
                    + QStringLiteral(" did not land \u2014 will ask again"));
}
