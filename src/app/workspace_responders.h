#pragma once

#include "coordination/pipeline/host_session_sync.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class APIClient;
class AgentControlActions;
class AgentDeliveryService;
class AgentPauseRegistry;
class ApiAgentSupport;
class CLICatalogSource;
class CLIInvoke;
class CoordinatorDirectory;
class CoordinatorInteractionLog;
class DebugMirrorDispatch;
class DebugMirrorRecording;
class CoordinatorDispatchMonitor;
class DeliveryReceipts;
class DispatchTelemetrySink;
class ExpertConsultService;
class InAppCoordinatorDecision;
class LocalAgentSupport;
class ProviderRegistry;
class PersonaReading;
class SubscriptionServicing;
class TerminalRegistry;
class UserProfileStore;
class WorkflowSteps;
class WorkspaceAgentResponder;
class WorkspaceCoordinatorWake;
class WorkspaceToolExecutor;
struct LocalHostPresence;

namespace TallowinKit {
class Clock;
class Sleeper;
} // namespace TallowinKit

// What the in-app agents and coordinators of a workspace take from the application.
struct WorkspaceResponderShared
{
    // How agents are started and stopped here (the agent lifecycle's).
    LocalAgentCommands &commands;
    // What the expert consults run their one-shot questions through.
    CLIInvoke &invoke;
    const ProviderRegistry &providers;
    const PersonaReading &recipes;
    const CLICatalogSource &catalog;
    ApiAgentSupport &apiModels;
    LocalAgentSupport &localModel;
    DeliveryReceipts &receipts;
    // Where in-app coordinators' turns are recorded.
    CoordinatorInteractionLog &interactionLog;
    // Where the agent controls' terminal steps and the in-app agents' replies are recorded while
    // the debug mirror records.
    DebugMirrorRecording &mirror;
    DebugMirrorDispatch &replies;
    // The person's decision profile, closing the in-app agents' identity texts.
    const UserProfileStore &decisionProfile;
    // The Steps lists whose reminder and board text an in-app coordinator is told.
    const WorkflowSteps &steps;
    // The on-device model used when a roster row names none.
    QString defaultModel;
};

// One workspace's in-app coordinators and agents: the agent control actions (starting and
// stopping through the lifecycle controller), the expert consults, the coordinator tools and the
// responder of API and on-device agents, and the wake of offline addressees. Built with the
// workspace graph, dropped with it; the delivery service reads them once it exists. Main thread.
class WorkspaceResponders final
{
public:
    struct Workspace
    {
        QString workspaceId;
        QString subscriber;
        SubscriptionServicing &subscriptions;
        CoordinatorDirectory &directory;
        // What this computer's panes run, as its last presence sync saw them.
        const LocalHostPresence &localPresence;
        // Who the person paused: not woken.
        const AgentPauseRegistry &pauses;
        CoordinatorDispatchMonitor &monitor;
        TerminalRegistry &terminals;
        DispatchTelemetrySink &telemetry;
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        // The cloud client the thread and board reads go through.
        APIClient &api;
        // The delivery service, once built (mentions and the room briefs).
        std::function<AgentDeliveryService *()> delivery;
    };

    WorkspaceResponders(Workspace workspace, WorkspaceResponderShared shared);
    ~WorkspaceResponders();

    AgentControlActions &controlActions() { return *m_controls; }
    ExpertConsultService &consults() { return *m_consults; }
    WorkspaceToolExecutor &tools() { return *m_tools; }
    WorkspaceAgentResponder &responder() { return *m_responder; }
    WorkspaceCoordinatorWake &wake() { return *m_wake; }
    // An in-app coordinator's answer to a stalled reply.
    InAppCoordinatorDecision &decision() { return *m_decision; }

private:
    std::unique_ptr<AgentControlActions> m_controls;
    std::unique_ptr<ExpertConsultService> m_consults;
    std::unique_ptr<WorkspaceToolExecutor> m_tools;
    std::unique_ptr<WorkspaceAgentResponder> m_responder;
    std::unique_ptr<WorkspaceCoordinatorWake> m_wake;
    std::unique_ptr<InAppCoordinatorDecision> m_decision;
};
