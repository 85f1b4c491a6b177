/*
 * Builds the coordination objects of one workspace and ties their lifetimes together. The
 * constructor makes the directory and dispatch monitor in every case, then stops there or goes on
 * to a chain that ends in a started delivery service. Each link borrows references to links built
 * before it, so the order of the statements follows the dependencies. The egress bridge and the
 * responders also need the service that comes after them, and reach it through lambdas that look
 * at m_delivery when they are called. The destructor stops the service before any member is
 * destroyed.
 */
#include "workspace_graph.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "api/api_client.h"
#include "app/room_watch_reach.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/responders/workspace_agent_responder.h"
#include "coordination/responders/workspace_coordinator_wake.h"
#include "coordination/supervision/in_app_decision.h"
#include "delivery_bindings.h"
#include "realtime/subscription_client.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_kickoff.h"
#include "rooms/supervision/room_resume.h"
#include "shell_logging.h"
#include "status/network_health_store.h"
#include "teams/recipe_store.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The monitor's ladder lines go to the dispatch telemetry when the graph delivers.
CoordinatorDispatchMonitor::LadderLog
ladderLogOf(const std::optional<WorkspaceDeliveryShared> &delivery)
{
    if (!delivery)
        return &CoordinatorDispatchMonitor::writeLadderLine;
    // The lambda keeps a pointer to the sink itself and nothing of `delivery`, which is the
    // constructor's parameter and ends with it. The sink therefore has to outlive the monitor.
    DispatchTelemetrySink *telemetry = &delivery->telemetry;
    return [telemetry](const std::optional<QString> &scope, const std::optional<QString> &agentId,
                       const QString &text) { telemetry->logLadder(scope, agentId, text); };
}

} // namespace

// Members are initialised in the order the header declares them, and this list relies on it:
// m_bindings reads m_workspaceId, and m_directory reads both. The parameter has been moved from by
// then, so everything after the first line uses the member. Reordering the declarations would hand
// out an unset id or unset bindings.
WorkspaceGraph::WorkspaceGraph(QString workspaceId, APIClient &api, WorkspaceRosterStore &roster,
                               const TallowinKit::Clock &clock,
                               CoordinatorDirectoryCollaborators collaborators,
                               std::optional<WorkspaceDeliveryShared> delivery)
    : m_workspaceId(std::move(workspaceId))
    , m_bindings(api, m_workspaceId, &roster)
    , m_directory(std::make_unique<CoordinatorDirectory>(m_workspaceId, m_bindings.directory, clock,
                                                         collaborators))
    , m_dispatchMonitor(std::make_unique<CoordinatorDispatchMonitor>(ladderLogOf(delivery)))
{
    qCInfo(lcShell) << "[coordinator] directory and dispatch monitor built for workspace"
                    << m_workspaceId;
    // Leaving here keeps the remaining pointers null, so deliveryService(), roomWatchDelivery()
    // and responders() return null and the destructor has nothing to stop.
    if (!delivery)
        return;
    const WorkspaceDeliveryShared &shared = *delivery;
    // One client serves the bridge, the responders, the note publisher and the delivery service,
    // so it comes first here and is declared before them, which also destroys it after them.
    m_subscriptions = std::make_unique<SubscriptionClient>(api);
    DebugMirrorDispatch *mirror = &shared.mirror;
    // Cycle: the delivery service hands the local models' replies to the bridge, and the bridge
    // reads the service's pipeline and enricher; the service is built just below.
    LocalAgentEgressBridge::Collaborators bridge {
        .lastScope = [this](const QString &agentId) -> std::optional<QString> {
            // Until m_delivery is assigned near the end of this constructor the answer is "no
            // scope", not a null dereference; the two lookups below keep the same guard.
            return m_delivery ? m_delivery->pipeline().lastScope(agentId) : std::nullopt;
        },
        .threadScope = [this](const QString &root) -> std::optional<QString> {
            return m_delivery ? m_delivery->enricher().threadScope(root) : std::nullopt;
        },
        .recentAttachment = [this](const QString &name) -> std::optional<ArtifactRef> {
            return m_delivery ? m_delivery->enricher().recentAttachment(name) : std::nullopt;
        },
        .uploadArtifact = m_bindings.uploadArtifact,
        .fetchArtifactText = m_bindings.fetchArtifactText,
        .recordResponse =
            [mirror](const QString &agentId, const QString &text) {
                // The reply is recorded under the Ollama transport name whichever agent gave it,
                // and dropped while the mirror isn't capturing.
                if (mirror->isCapturing())
                    mirror->recordResponse(agentId,
                                           dispatchTransportName(DispatchTransport::Ollama), text);
            }};
    m_egressBridge = std::make_unique<LocalAgentEgressBridge>(m_workspaceId, shared.subscriber,
                                                              *m_subscriptions, shared.terminals,
                                                              shared.telemetry, clock, bridge);

    const AgentDeliveryService::Registries &registries = shared.registries;
    // The last workspace entry is a getter because m_delivery is still null at this point; passing
    // m_delivery.get() itself would fix that null for good. The entries are positional, so their
    // order must match the struct's.
    m_responders = std::make_unique<WorkspaceResponders>(
        WorkspaceResponders::Workspace {
            m_workspaceId, shared.subscriber, *m_subscriptions, *m_directory,
            registries.localPresence, registries.pauses, *m_dispatchMonitor, shared.terminals,
            shared.telemetry, clock, shared.sleeper, api, [this] { return m_delivery.get(); }},
        shared.responders);
    m_notePublisher = std::make_unique<WorkspaceNotePublisher>(
        *m_subscriptions, m_workspaceId, shared.subscriber, &shared.serviceStatus);
    // `collaborators` was passed to the directory without a move, so its boardIndex can still be
    // read here.
    m_scopeReconciler = std::make_unique<WorkspaceScopeReconciler>(
        WorkspaceScopeReconciler::Collaborators {.directory = *m_directory,
                                                 .notePublisher = *m_notePublisher,
                                                 .telemetry = shared.telemetry,
                                                 .clock = clock,
                                                 .sessionScope = registries.sessionScope,
                                                 .dispatchScopes = registries.dispatchScopes,
                                                 .boardIndex = collaborators.boardIndex,
                                                 .cardDispatches = shared.cardDispatches});
    // The callbacks below outlive `shared`, so they capture these plain pointers instead. The
    // health store and the resume registry belong to the caller and must outlive the service; the
    // decision belongs to m_responders, which is declared before m_delivery and so is destroyed
    // after it.
    NetworkHealthStore *health = &shared.networkHealth;
    const RoomResumeRegistry *resumes = &shared.resumes;
    InAppCoordinatorDecision *decision = &m_responders->decision();
    // In-app agents are answered, and offline addressees woken, by the workspace's responders.
    AgentDeliveryService::Dependencies dependencies {
        m_workspaceId, shared.subscriber, *m_subscriptions, *m_directory, *m_dispatchMonitor,
        shared.terminals, shared.telemetry, clock, shared.sleeper, shared.loopHealth, shared.hooks,
        shared.boardHolds, m_responders->responder(), m_responders->wake(), *m_notePublisher,
        *m_scopeReconciler, shared.receipts, shared.responders.commands, registries,
        shared.observation, shared.deliveryEnabled, *m_egressBridge, shared.cardDispatches,
        m_bindings.fetchThread, m_bindings.fetchArtifactText,
        [health](bool reached) { health->recordPoll(reached); },
        // The question goes out under the key this run's resume answers are recorded by.
        [resumes](const QString &roomId, const QString &title, const QString &coordinator) {
            // Key and last run end are looked up when the question is asked, not when the graph is
            // built.
            return RoomResume::questionPayload(resumes->key(roomId), title, coordinator,
                                               resumes->lastRunEnd());
        },
        // The kickoff question goes out as the room's "kickoff:" decision request.
        [](const QString &roomId, const QString &text, const QString &coordinator) {
            return std::optional<QJsonObject>(kickoffReadiness(roomId, text, coordinator));
        },
        // A nudge to an in-app coordinator becomes one turn of its model.
        [decision](const QString &coordinator, const QString &scope, const QString &text) {
            return decision->decide(coordinator, scope, text);
        },
        m_bindings.briefReads};
    m_delivery = std::make_unique<AgentDeliveryService>(std::move(dependencies));
    m_roomWatchReach = std::make_unique<DeliveryRoomWatchReach>(*m_delivery);
    // Starting comes last, once m_delivery and the reach are set, so a callback that runs during
    // the start already finds the service through the bridge's and responders' lambdas.
    m_delivery->start();
    qCInfo(lcShell) << "[poll] delivery service started for workspace" << m_workspaceId;
}

// The service is stopped while everything it refers to still exists. After the body, members go in
// reverse declaration order: the room watch reach, then the service, then what the service
// borrowed.
WorkspaceGraph::~WorkspaceGraph()
{
    if (m_delivery)
        m_delivery->stop();
    qCInfo(lcShell) << "[coordinator] directory and dispatch monitor dropped for workspace"
                    << m_workspaceId;
}

// Defined here because turning the reach into its base pointer needs the full type, which the
// header only forward-declares.
RoomWatchDelivery *WorkspaceGraph::roomWatchDelivery() const
{
    return m_roomWatchReach.get();
}
