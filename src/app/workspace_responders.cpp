/*
 * Builds one workspace's agent services in dependency order and joins them with closures. The
 * controls come first, the tools run on the controls and the consults, the responder runs on the
 * tools, and the decision reads both the responder and the tools. Calls towards the delivery
 * service go through a getter that gives null until that service exists; until then a closure does
 * nothing or answers with an empty value. The closures run long after the constructor has
 * returned, so whatever they capture must not depend on its parameters or locals.
 */
#include "workspace_responders.h"

#include "agents/agent_attention_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/coordinator_directives.h"
#include "coordination/delivery/dispatch_recovery.h"
#include "coordination/delivery/dispatch_text.h"
#include "coordination/pipeline/coordinator_system_prompt.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/responders/expert_consult_service.h"
#include "coordination/responders/workspace_agent_responder.h"
#include "coordination/responders/workspace_coordinator_wake.h"
#include "coordination/responders/workspace_tool_executor.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/in_app_decision.h"
#include "coordinator_tool_bindings.h"
#include "delivery_bindings.h"
#include "foundation/agent_id.h"
#include "memory/decision_profile/user_profile_store.h"
#include "tallowin_kit/clock.h"
#include "teams/persona_reading.h"
#include "teams/steps/workflow_recipe.h"

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

WorkspaceResponders::WorkspaceResponders(Workspace workspace, WorkspaceResponderShared shared)
{
    const ProviderRegistry &providers = shared.providers;
    const PersonaReading &recipes = shared.recipes;
    // Copied into each closure that needs it. The getter is called at each use and its result is
    // not kept, so a closure made now finds a service that appears later.
    std::function<AgentDeliveryService *()> delivery = workspace.delivery;

    // Wake and restart start agents through the lifecycle's launch; stop shuts them down there.
    DebugMirrorRecording *mirror = &shared.mirror;
    // Cycle: the delivery service's directives stop agents through these actions, and a stop
    // tells the service's presence; the service is built after the responders.
    AgentControlActions::Collaborators controls {
        .syncPresence =
            [delivery] {
                // Only asks for a sync and does not wait for it, unlike the wake's syncPresence
                // below, which awaits the run.
                if (AgentDeliveryService *service = delivery())
                    service->hostSessionSync().requestPresenceSync();
            },
        // Stopped on purpose: the host's presence reports it as stopped, not lost.
        .markIntentionalOffline =
            [delivery](const QString &agentId) {
                // The mark is stored under the canonical id, so two spellings of one agent make
                // one entry. A lookup has to canonicalise its id the same way to find it.
                if (AgentDeliveryService *service = delivery())
                    service->presence().intentionalOffline.insert(canonicalAgentID(agentId));
            },
        .recordTerminal =
            [mirror](const QString &agentId, const QString &text, const QString &detail) {
                // Asked at every step rather than once here, so recording switched on or off later
                // takes effect from the next terminal step.
                if (mirror->isRecording())
                    mirror->recordTerminal(agentId, text, detail);
            }};
    // Must be built before the tools and the directives, which both dereference it.
    m_controls = std::make_unique<AgentControlActions>(
        workspace.directory, workspace.terminals, workspace.monitor, providers, workspace.telemetry,
        workspace.clock, workspace.sleeper, shared.commands, controls);

    // Filled by position, so the order has to match the struct. The diagnostic above catches a
    // field left out, but not two fields of one type exchanged.
    ExpertConsultService::Services consults {
        workspace.subscriptions, workspace.workspaceId, workspace.directory, recipes,
        shared.invoke,           workspace.telemetry,   shared.catalog,      shared.localModel,
        shared.defaultModel};
    // The tools keep a bare pointer to this. Members are destroyed in reverse order of
    // declaration, and the header declares the consults ahead of the tools, so the tools go first.
    m_consults = std::make_unique<ExpertConsultService>(consults);

    APIClient *client = &workspace.api;
    WorkspaceToolExecutor::Services tools {
        workspace.subscriptions, workspace.workspaceId, workspace.directory, *m_controls,
        workspace.telemetry, recipes, providers, m_consults.get(),
        DeliveryBindings::toolClosures(client, workspace.workspaceId),
        // A coordinator's own card move leaves the board it read for the room's next brief.
        // Cycle: the delivery service runs the tools through the responders, and the briefs are
        // the service's; the service is built after the responders.
        [delivery]() -> RoomBriefSessions * {
            // Null until the service exists, so whoever calls this has to check the result before
            // using the briefs.
            AgentDeliveryService *service = delivery();
            return service ? &service->briefs() : nullptr;
        }};
    m_tools = std::make_unique<WorkspaceToolExecutor>(tools);

    // A local, so the closures below capture it by value. It is given the objects behind
    // m_controls and m_tools, not the owning pointers: replacing either later would leave the
    // copies referring to a destroyed object.
    CoordinatorDirectiveServices directives {
        workspace.workspaceId, workspace.directory, workspace.subscriptions, *m_controls, *m_tools,
        workspace.telemetry};
    // Pointers to the objects that the parameters' reference members name. Capturing the
    // parameters themselves by reference would leave the closures dangling once the constructor
    // returns.
    CoordinatorDirectory *directory = &workspace.directory;
    const ProviderRegistry *providerRows = &providers;
    const TallowinKit::Clock *clock = &workspace.clock;
    const WorkflowSteps *steps = &shared.steps;
    // Cycle: the delivery service dispatches to the responder, and a turn reads the service's
    // teammates and recovery; the service is built after the responders.
    WorkspaceAgentResponder::Services::Turn turn {
        .fetchThread =
            [client](QString workspaceId, QString root) {
                return DeliveryBindings::threadEvents(client, std::move(workspaceId),
                                                      std::move(root));
            },
        .executeDirectives =
            [directives](QString answer, std::optional<QString> scope, std::optional<QString> room,
                         QStringList confirmations, bool didExecute) {
                return executeDirectives(directives, answer, scope, room, confirmations,
                                         didExecute);
            },
        .mentions =
            [delivery](const QString &text, const QString &author,
                       const std::optional<QString> &room) {
                AgentDeliveryService *service = delivery();
                // An empty list also stands for "no service yet", so the caller cannot tell that
                // from a text without teammates.
                return service ? service->teammates(text, author, room) : QStringList();
            },
        .coordinatorSystemText =
            [directory, providerRows, clock](const std::optional<QString> &subject, bool callLines,
                                             const std::optional<QString> &room) {
                // The clock is read when the prompt is asked for, so a responder kept for hours
                // still gives each turn the current time. A missing subject is passed as an empty
                // string.
                return coordinatorSystemPrompt(*directory, *providerRows,
                                               subject.value_or(QString()), callLines, room,
                                               clock->now());
            },
        .stepsText = [steps](const QString &scope) -> std::optional<QString> {
            const auto active = steps->activeWithProgress(scope);
            // No active list gives no value rather than an empty text, so the caller can leave the
            // section out.
            if (!active)
                return std::nullopt;
            // Both texts are made from the one read above, so the reminder and the board text
            // describe the same progress.
            return workflowStepsBrief(active->first, active->second)
                + workflowStepsBoardText(active->first, active->second);
        },
        // A turn's event is kept for the recovery's one re-dispatch of a failed in-app answer.
        .remember =
            [delivery](const TallowinKit::CoordinationEvent &event) {
                if (AgentDeliveryService *service = delivery())
                    service->recovery().rememberDispatchEvent(event);
            },
        .decisionProfile = shared.decisionProfile.instructions()};
    // Moves the turn closures in, so turn must not be used below this. workspaceId and subscriber
    // are both strings filled by position: exchanging them would still compile.
    m_responder = std::make_unique<WorkspaceAgentResponder>(WorkspaceAgentResponder::Services {
        workspace.subscriptions, workspace.workspaceId, workspace.subscriber, workspace.directory,
        providers, workspace.telemetry, workspace.clock, shared.apiModels, shared.localModel,
        shared.receipts, shared.interactionLog, shared.replies, *m_tools, std::move(turn),
        shared.defaultModel});

    // The decision's closures keep this bare pointer and the one to the tools. The header declares
    // m_decision last, so it is destroyed before either of them.
    const WorkspaceAgentResponder *hosted = m_responder.get();
    // Shared by the API and on-device look-ups below, which differ only in the table they search.
    // It captures nothing, so they can copy it freely.
    const auto modelOf
        = [](const QHash<QString, WorkspaceAgentResponder::HostedAgent> &agents,
             const QString &agent) -> std::optional<InAppCoordinatorDecision::Model> {
        const auto found = agents.constFind(agent);
        // An agent that is not in the table gives no value, which keeps it apart from a hosted
        // agent whose model name is empty.
        if (found == agents.cend())
            return std::nullopt;
        return InAppCoordinatorDecision::Model {found->kind, found->model};
    };
    WorkspaceToolExecutor *toolExecutor = m_tools.get();
    // Cycle: the delivery service hands stalled replies to the decision, and a decision's post
    // reads the service's teammates; the service is built after the responders.
    InAppCoordinatorDecision::Services::TurnParts decisionTurn {
        .apiAgent = [hosted, modelOf](
                        const QString &agent) { return modelOf(hosted->hostedApiAgents(), agent); },
        .localAgent
        = [hosted,
           modelOf](const QString &agent) { return modelOf(hosted->hostedLocalAgents(), agent); },
        .systemText =
            [directory, providerRows, clock](const QString &scope, bool callLines) {
                // A decision is tied to a scope and not to a room, so the room is left out where a
                // turn would pass its own.
                return coordinatorSystemPrompt(*directory, *providerRows, scope, callLines,
                                               std::nullopt, clock->now());
            },
        .tools =
            [toolExecutor](const QString &scope) {
                // Each runner gets a new log, so what one decision's tools did is not mixed into
                // the next one's record.
                return toolExecutor->toolRunner(
                    scope, std::nullopt, std::make_shared<CoordinatorToolExecutor::ExecutionLog>());
            },
        .executeDirectives =
            [directives](QString reply, QString scope) {
                // No room, no confirmations and false for didExecute: the decision has none of the
                // turn state that the responder's closure forwards here.
                return executeDirectives(directives, reply, scope, std::nullopt, {}, false);
            },
        .mentions =
            [delivery](const QString &text, const QString &author, const QString &scope) {
                AgentDeliveryService *service = delivery();
                return service ? service->teammates(text, author, scope) : QStringList();
            }};
    // Needs the responder and the tools to exist already, since its closures hold their addresses.
    m_decision = std::make_unique<InAppCoordinatorDecision>(InAppCoordinatorDecision::Services {
        workspace.directory, workspace.subscriptions, workspace.clock, workspace.workspaceId,
        workspace.subscriber, shared.interactionLog, shared.apiModels, shared.localModel,
        std::move(decisionTurn), shared.defaultModel});

    TerminalRegistry *terminals = &workspace.terminals;
    // Takes nothing from the services built above, only workspace objects and the delivery getter,
    // so its place in the order is free.
    WorkspaceCoordinatorWake::Services wake {
        .subscriptions = workspace.subscriptions,
        .workspaceId = workspace.workspaceId,
        .directory = workspace.directory,
        .localPresence = workspace.localPresence,
        .telemetry = workspace.telemetry,
        .clock = workspace.clock,
        .noteWaking =
            [delivery](const QString &agentId, const std::optional<QString> &subject,
                       bool asCoordinator) {
                if (AgentDeliveryService *service = delivery())
                    service->announceWaking(agentId, subject, asCoordinator);
            },
        .runsHere =
            [terminals](const QString &agentId) {
                // Held in a local so that begin and end belong to the same set; calling
                // liveAgentIDs() for each could pair iterators of two different sets.
                const QSet<QString> live = terminals->liveAgentIDs();
                // Only the live ids are canonicalised. The agentId passed in must already be
                // canonical, or an agent running here is reported as absent.
                return std::any_of(live.cbegin(), live.cend(), [&agentId](const QString &id) {
                    return canonicalAgentID(id) == agentId;
                });
            },
        .paused = [pauses = &workspace.pauses](
                      const QString &agentId) { return pauses->isPaused(agentId); },
        .syncPresence = [delivery]() -> QCoro::Task<> {
            // The service is looked up before the coroutine first suspends, and the captured
            // getter is not touched after that. Without a service the task completes at once, so
            // the awaiting wake is not held up.
            if (AgentDeliveryService *service = delivery())
                co_await service->hostSessionSync().runPresenceSync();
        },
        .processCommands = [delivery]() -> QCoro::Task<> {
            // Awaited in the same way, so the wake continues only after the commands have been
            // processed.
            if (AgentDeliveryService *service = delivery())
                co_await service->hostSessionSync().processCommands();
        }};
    m_wake = std::make_unique<WorkspaceCoordinatorWake>(wake);
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them. The body runs before any member is destroyed, so the consults are
// cancelled while the other services still exist.
WorkspaceResponders::~WorkspaceResponders()
{
    // Consults asked in this workspace post nothing once it is left.
    m_consults->cancelAll();
}
