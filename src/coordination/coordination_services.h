#pragma once

#include "coordination/board/coordination_service.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "realtime/local_host_presence.h"

class APIClient;
class AgentWorkingState;
class RoomBoardIndex;

// The coordination records every workspace's delivery service shares, one of each for the run,
// built in this order: the dispatch telemetry the panes report to, the monitor's stalls, the
// delivery loop's health, the boards the person stopped, the in-app agents' turns, the card-event
// notice, the rooms' open questions, what this computer last told the cloud about its live
// agents, the lease keeper, the work a quit interrupted, the dispatch-state reading the context
// recycler takes, and the board client. The delivery service's six hook slots are the
// composition root's own, built before the conversations that forward to them. Main thread.
struct CoordinationServices
{
    // What the records report to and read below them.
    struct Around
    {
        APIClient &api;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // Where dispatches landing, claims and the debug mirror's dispatch events go.
        DispatchTelemetry::Outward outward;
        // Whose work counts as observed by the lease keeper.
        const AgentWorkingState &working;
        // The rooms' board index.
        const RoomBoardIndex &boardIndex;
    };

    explicit CoordinationServices(Around around);
    CoordinationServices(const CoordinationServices &) = delete;
    CoordinationServices &operator=(const CoordinationServices &) = delete;

    // Every dispatch of the run, its log and trace file.
    DispatchTelemetry telemetry;
    // The dispatch monitor's stalls per scope.
    DispatchStallRegistry stallRegistry;
    DeliveryLoopHealth loopHealth;
    BoardHoldRegistry boardHolds;
    // The in-app agents' last model turns: their responders record, the sidebar copies.
    CoordinatorInteractionLog interactionLog;
    TaskEventNotifier taskEvents;
    RoomOpenQuestions roomQuestions;
    // The roster reads it, the presence sync of the delivery service writes it.
    LocalHostPresence localPresence;
    // The one lease keeper: the selected workspace's graph starts it and stops it.
    LeaseRenewal leaseRenewal;
    // The work a quit interrupted, held until the person answers the resume prompt.
    InterruptedWork interruptedWork;
    SupervisionDispatchStateReading dispatchState;
    CoordinationService board;
};
