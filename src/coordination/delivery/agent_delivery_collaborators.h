#pragma once

#include "agent_delivery_service.h"
#include "dispatch_recovery.h"
#include "dispatch_resolution.h"
#include "relay_breaker.h"

#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/pipeline/workspace_host_session_sync.h"
#include "coordination/supervision/coordinator_dispatch_state_writer.h"
#include "coordination/supervision/supervision_actions.h"
#include "coordination/supervision/workspace_coordinator_observation.h"

// The collaborators the delivery service composes, by value in build order: each is built from
// the service's dependencies and the ones above it, and those that call back reach the service
// through the ports it implements. The reverse order is their teardown. Main thread.
struct AgentDeliveryService::Collaborators
{
    explicit Collaborators(AgentDeliveryService &service);

    DispatchResolution resolution;
    WorkspaceHostSessionSync hostSessionSync;
    SupervisionActions coordinatorActions;
    DispatchRecovery recovery;
    WorkspaceCoordinatorObservation observation;
    RoomBriefSessions briefs;
    DispatchEnricher enricher;
    RelayBreaker relayBreaker;
    DeliveryPipeline pipeline;
    CoordinatorDispatchStateWriter dispatchStateWriter;
};
