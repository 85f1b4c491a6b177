#pragma once

#include "quiet_dispatch_outward.h"
#include "quiet_roster_parts.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/agent_usage.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/session_environment.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/ports/workflow_steps.h"
#include "coordination/room_open_questions.h"
#include "discussion/reply_arc_registry.h"
#include "realtime/local_host_presence.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"

namespace TestSupport {

// The registries of the run a delivery service reads and reports to, real, empty and over the
// test's one clock and sleeper: pauses, seats, the room index, Steps, reply arcs, card events,
// dispatch scopes, open questions, providers, the dispatch lifecycles (whose results go nowhere),
// stalls, working turns, the quit's interrupted work, claims, the roster, this host's presence,
// the agents' session scopes and usage. `registries()` hands them out, the test's own in place of
// those it names. Outlives the service.
struct DeliveryWorld
{
    // What a test gives of its own instead of the world's.
    struct Own
    {
        const SeatReading *recipes = nullptr;
        const RoomBoardIndex *boardIndex = nullptr;
        DispatchTelemetry *lifecycles = nullptr;
        const AgentWorkingState *working = nullptr;
        AgentSessionScope *sessionScope = nullptr;
    };

    DeliveryWorld(const TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper)
        : arcs(clock)
        , telemetry(std::nullopt, clock, outward.outward())
        , working(claims, clock)
        , rosterParts(sleeper)
        , roster(sleeper, clock, rosterParts.collaborators())
    { }

    AgentDeliveryService::Registries registries() { return registries(Own {}); }
    AgentDeliveryService::Registries registries(const Own &own)
    {
        return {.pauses = pauses,
                .recipes = own.recipes ? *own.recipes : seats,
                .boardIndex = own.boardIndex ? *own.boardIndex : boardIndex,
                .steps = steps,
                .replyArcs = arcs,
                .taskEvents = taskEvents,
                .dispatchScopes = dispatchScopes,
                .roomQuestions = roomQuestions,
                .providers = providers,
                .lifecycles = own.lifecycles ? *own.lifecycles : telemetry,
                .stallRegistry = stalls,
                .working = own.working ? *own.working : working,
                .interrupted = interrupted,
                .claims = claims,
                .roster = roster,
                .localPresence = localPresence,
                .sessionScope = own.sessionScope ? *own.sessionScope : sessionScope,
                .usage = usage};
    }

    AgentPauseRegistry pauses;
    SeatReading seats;
    RoomBoardIndex boardIndex;
    WorkflowSteps steps;
    ReplyArcRegistry arcs;
    TaskEventNotifier taskEvents;
    DispatchScopeIndex dispatchScopes;
    RoomOpenQuestions roomQuestions;
    ProviderRegistry providers;
    QuietDispatchOutward outward;
    DispatchTelemetry telemetry;
    DispatchStallRegistry stalls;
    BugReportRecording claims;
    AgentWorkingRegistry working;
    InterruptedWorkReading interrupted;
    QuietRosterParts rosterParts;
    WorkspaceRosterStore roster;
    LocalHostPresence localPresence;
    AgentSessionScope sessionScope;
    AgentUsageSnapshots usage;
};

} // namespace TestSupport
