/*
 * Builds the set of callbacks a context hand-off uses to read the rest of the program, plus a
 * roster lookup and the notification payload for a recycle. Room, fact and track-record callbacks
 * start coroutines that wait on the API client; the others answer at once from the stores they
 * point at. The callbacks keep plain pointers to the objects named in the readers struct, so those
 * objects must outlive the returned sources. The struct itself is not kept and may be a temporary.
 */
#include "context_recycle_wiring.h"

#include "api/api_client.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_briefing_texts.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "diagnostics/defect_corpus.h"
#include "discussion/discussion_agent.h"
#include "foundation/agent_id.h"
#include "realtime/fact_value_reader.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "rooms/work_package_content.h"
#include "rooms/work_packages_service.h"
#include "teams/persona_reading.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Coroutines take their collaborators as parameters: a capturing lambda would be gone while
// they wait.
QCoro::Task<std::optional<HandoffRoomDetail>> readHandoffRoom(APIClient *api, QString workspaceId,
                                                              QString roomId)
{
    // The service is a local of the coroutine, so it lives in the coroutine frame and is still
    // there when the awaited read resumes.
    APIWorkPackagesService rooms(*api, workspaceId);
    const auto result = co_await rooms.detail(roomId);
    if (!result)
        co_return std::nullopt;
    const WorkPackageDetailDTO &detail = result.value();
    HandoffRoomDetail room;
    const WorkPackageContent content = WorkPackageContent::fromObject(detail.workPackage);
    room.objective = content.objective;
    room.name = content.name;
    for (const WorkPackageLinkDTO &link : detail.links) {
        // A link whose target is not a task is kept with its title and no task, so the room's
        // links match the detail's in number and order.
        HandoffRoomDetail::Link item {link.target.title, std::nullopt};
        if (link.target.task)
            item.task
                = HandoffRoomDetail::Task {link.target.task->status, link.target.task->agentID};
        room.links.append(item);
    }
    co_return room;
}

// The workspace's record over every cell of the corpus, once it is fresh.
QCoro::Task<std::optional<QString>> readTrackRecord(APIClient *api, DefectCorpus *defects,
                                                    QString workspaceId)
{
    // No outcome of the load is checked here: the line is made from whatever cells the corpus
    // holds once the wait ends.
    co_await defects->load(*api, workspaceId, false);
    co_return DefectFitness::trackRecordLine(defects->allCells());
}

QCoro::Task<std::optional<QString>> readHandoffFact(APIClient *api, QString workspaceId,
                                                    QString key)
{
    const auto result = co_await FactValueReader::read(*api, workspaceId, key);
    if (!result)
        co_return std::nullopt;
    co_return result.value();
}

} // namespace

ContextHandoffSources contextHandoffSources(const ContextHandoffReaders &readers)
{
    // The lambdas below capture copies of these pointers rather than `readers`, which may be gone
    // by the time they run.
    APIClient *api = &readers.api;
    DefectCorpus *defects = &readers.defects;
    ContextHandoffSources sources {.trackRecordLine = [api, defects](QString workspaceId) {
        return readTrackRecord(api, defects, std::move(workspaceId));
    }};
    const PersonaReading *recipes = &readers.recipes;
    sources.seats = [recipes] { return recipes->seatByPersonaRoom(); };
    const RoomCoordinatorOverrides *overrides = &readers.roomOverrides;
    sources.roomCoordinator = [overrides](const QString &roomId) -> std::optional<QString> {
        // The table is held in a local because both iterators point into it; calling overrides()
        // once for each could compare iterators of two different tables.
        const QHash<QString, QString> table = overrides->overrides();
        const auto found = table.constFind(roomId);
        return found == table.cend() ? std::nullopt : std::optional(*found);
    };
    sources.workspaceCoordinator = readers.workspaceCoordinator;
    sources.roomDetail = [api](QString workspaceId, QString roomId) {
        return readHandoffRoom(api, std::move(workspaceId), std::move(roomId));
    };
    sources.fact = [api](QString workspaceId, QString key) {
        return readHandoffFact(api, std::move(workspaceId), std::move(key));
    };
    const DispatchStateReading *dispatchState = &readers.dispatchState;
    sources.dispatchState
        = [dispatchState](const QString &value,
                          const QDateTime &now) -> std::optional<HandoffDispatchState> {
        // A value that does not decode gives no state at all, while a decoded fact without steps
        // gives a state whose steps are unset, so the caller can tell the two apart.
        const auto fact = dispatchState->decode(value);
        if (!fact)
            return std::nullopt;
        HandoffDispatchState state;
        // Lines are worded against the `now` the caller passes, so all the asks of one hand-off
        // are measured from the same moment.
        for (const DispatchStateFact::Outstanding &ask : fact->outstanding)
            state.outstandingLines.append(ask.line(now));
        if (fact->steps) {
            state.steps
                = HandoffDispatchState::Steps {singleLine(fact->steps->name), fact->steps->run,
                                               fact->steps->step, fact->steps->count};
        }
        return state;
    };
    sources.handoffNote
        = [](const QString &value) { return CoordinatorBriefing::noteSummary(value); };
    const InterruptedWorkReading *interrupted = &readers.interrupted;
    const BoardHoldRegistry *holds = &readers.boardHolds;
    sources.commitmentsWithheld
        = [interrupted, dispatchState, holds](const std::optional<QString> &scope) {
              // These two tests also apply when there is no scope. The registry below is asked
              // only about a named scope, and the check of `scope` before `*scope` is what keeps
              // an empty optional from being read.
              if (interrupted->declinedThisLaunch() || dispatchState->isBoardHeld(scope))
                  return true;
              return scope && holds->held().contains(*scope);
          };
    return sources;
}

std::optional<ContextRecycler::RosterRow> recycleRosterRow(const QList<DiscussionAgent> &agents,
                                                           const QString &agentId)
{
    // Both sides are made canonical before comparing, so two spellings of one id still match. The
    // row returned carries the roster's spelling, not the caller's.
    const QString wanted = canonicalAgentID(agentId);
    for (const DiscussionAgent &agent : agents) {
        if (canonicalAgentID(agent.agentId) == wanted)
            return ContextRecycler::RosterRow {agent.agentId, agent.kind, agent.displayName};
    }
    return std::nullopt;
}

QVariantMap contextRecyclePayload(const ContextRecycler::RosterRow &row, const QString &cause)
{
    QVariantMap payload {{QStringLiteral("agentID"), row.agentId},
                         {QStringLiteral("displayName"), row.displayName},
                         {QStringLiteral("cause"), cause}};
    // An unknown kind leaves the key out instead of sending an empty text, so a receiver can test
    // for the key's presence.
    if (row.kind)
        payload.insert(QStringLiteral("kind"), *row.kind);
    return payload;
}
