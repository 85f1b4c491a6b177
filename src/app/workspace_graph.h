#pragma once

#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/ports/card_dispatch_recording.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/coordinator_observation.h"
#include "delivery_bindings.h"
#include "foundation/hook.h"
#include "workspace_responders.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIClient;
class AgentWorkingState;
class DispatchStallRegistry;
class DispatchTelemetry;
class AgentSessionScope;
class BugReportRecording;
class ServiceStatusReading;
class NetworkHealthStore;
struct LocalHostPresence;
class AgentDeliveryService;
class AgentPauseRegistry;
class BoardHoldRegistry;
class InterruptedWorkReading;
class ReplyArcRegistry;
class DeliveryLoopHealth;
class DispatchScopeIndex;
class DispatchTelemetrySink;
class AgentUsageSnapshots;
class MessageDeliveryRegistry;
class PersonaReading;
class WorkflowSteps;
class RoomOpenQuestions;
class RoomResumeRegistry;
class TaskEventNotifier;
struct DeliveryHooks;
class LocalAgentEgressBridge;
class DeliveryRoomWatchReach;
class RoomWatchDelivery;
class SubscriptionClient;
class TerminalRegistry;
class WorkspaceNotePublisher;
class WorkspaceScopeReconciler;
class WorkspaceRosterStore;

// The application-wide pieces the graph's delivery reads and reports to: the panes and dispatch
// telemetry of the local agents' egress bridge, the in-app responders' reaches, the run's
// registries and the stores told of each poll, note and hand-off. The program always gives
// them; a graph made without them (its directory alone) has no egress bridge, responders or
// delivery service.
struct WorkspaceDeliveryShared
{
    TerminalRegistry &terminals;
    DispatchTelemetrySink &telemetry;
    QString subscriber; // this host's subscriber, also its host session id
    // The in-app agents' and coordinators' reaches into the application.
    WorkspaceResponderShared responders;
    DeliveryHooks &hooks;
    DeliveryLoopHealth &loopHealth;
    BoardHoldRegistry &boardHolds;
    TallowinKit::Sleeper &sleeper;
    MessageDeliveryRegistry &receipts;
    // The registries of the run the delivery service reads and reports to.
    AgentDeliveryService::Registries registries;
    const RoomResumeRegistry &resumes; // the keys of the rooms' resume questions
    ServiceStatusReading &serviceStatus;
    // Told whether each delivery poll reached the server.
    NetworkHealthStore &networkHealth;
    // Where local models' published replies are recorded while the debug mirror captures.
    DebugMirrorDispatch &mirror;
    // Where each card handed to an agent is recorded.
    CardDispatchRecording &cardDispatches;
    Required<bool()> deliveryEnabled; // "tallowin.prefs.appManagedDelivery", read each time
    // What the coordinator observation writes to and records in.
    CoordinatorObservationShared observation;
};

// The live graph of one workspace: built by the workspace bootstrap, dropped whole when a
// bootstrap of another workspace replaces it or live services stop. It holds the coordinator
// directory and dispatch monitor, the local agents' egress bridge, the delivery service (started
// here, stopped when the graph goes) and the collaborators it takes built. Main thread.
class WorkspaceGraph final
{
public:
    WorkspaceGraph(QString workspaceId, APIClient &api, WorkspaceRosterStore &roster,
                   const TallowinKit::Clock &clock, CoordinatorDirectoryCollaborators collaborators,
                   std::optional<WorkspaceDeliveryShared> delivery = std::nullopt);
    ~WorkspaceGraph();

    const QString &workspaceId() const { return m_workspaceId; }
    CoordinatorDirectory &directory() { return *m_directory; }
    // Built with the workspace's constants; its ladder lines go to the dispatch log.
    CoordinatorDispatchMonitor &dispatchMonitor() { return *m_dispatchMonitor; }
    // The workspace's delivery hub, started with the graph and stopped when it is dropped;
    // none without the shared delivery pieces.
    AgentDeliveryService *deliveryService() const { return m_delivery.get(); }
    // What the room watch types, posts and asks through; none without the delivery service.
    RoomWatchDelivery *roomWatchDelivery() const;
    // The in-app coordinators' tools, consults and agents; none without the delivery service.
    WorkspaceResponders *responders() const { return m_responders.get(); }

private:
    const QString m_workspaceId;
    const DeliveryGraphBindings m_bindings;
    std::unique_ptr<CoordinatorDirectory> m_directory;
    std::unique_ptr<CoordinatorDispatchMonitor> m_dispatchMonitor;
    std::unique_ptr<SubscriptionClient> m_subscriptions;
    std::unique_ptr<LocalAgentEgressBridge> m_egressBridge;
    std::unique_ptr<WorkspaceResponders> m_responders;
    std::unique_ptr<WorkspaceNotePublisher> m_notePublisher;
    std::unique_ptr<WorkspaceScopeReconciler> m_scopeReconciler;
    std::unique_ptr<AgentDeliveryService> m_delivery;
    std::unique_ptr<DeliveryRoomWatchReach> m_roomWatchReach;
};
