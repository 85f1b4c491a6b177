#include "app_context.h"
#include "foundation/agent_id.h"
#include "project_mcp_setup.h"

#include "agents/adapters/agent_history_cleanup.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_pane_events.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/auth/frontend_api_auth_client.h"
#include "api/clerk_sdk_auth_provider.h"
#include "api/credentials/credential_broker.h"
#include "api/dev_auth_provider.h"
#include "api/session_controller.h"
#include "api/setup_token_client.h"
#include "api/stable_device_id.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/device_telemetry_reporter.h"
#include "client_state_sync.h"
#include "connection_recovery.h"
#include "context_recycle_wiring.h"
#include "coordination/board/coordination_service.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/pipeline/task_event_notifier.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "coordination/supervision/dispatch_state_fact.h"
#include "credential_presence.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "diagnostics/bug_reports/moment_marking.h"
#include "diagnostics/dispatch_recorders.h"
#include "diagnostics/loopback/debug_cache_counters.h"
#include "diagnostics/terminal_recorders.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/composer/artifact_milestone.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_context.h"
#include "discussion/direct_message.h"
#include "discussion/direct_message_service.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "discussion/feed_probe.h"
#include "discussion/first_message_milestone.h"
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/object_links.h"
#include "discussion/object_naming_store.h"
#include "discussion/orchestration_service.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/transcript_cache.h"
#include "discussion/transcript_warm_up.h"
#include "foundation/app_paths.h"
#include "foundation/settings/app_preferences.h"
#include "hosting/hosted_project_stamps.h"
#include "hosting/human_send_ledger.h"
#include "installers/agent_gate_probe.h"
#include "installers/client_discovery.h"
#include "installers/helper_deployment.h"
#include "installers/installer_engine.h"
#include "launcher_entry_badge.h"
#include "loading_counts_cache.h"
#include "memory/decision_profile/user_profile_store.h"
#include "needs_you_store.h"
#include "onboarding/script_console.h"
#include "realtime/subscriber_name.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/board/room_board_index.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_pulse.h"
#include "rooms/supervision/room_resume.h"
#include "shell_logging.h"
#include "shell_toast_center.h"
#include "status/agent_reply_milestone.h"
#include "status/network_health_reading.h"
#include "teams/managed_coordinator_name.h"
#include "teams/recipe_store.h"
#include "teams/steps/steps_sync_gate.h"
#include "teams/team_casting.h"
#include "terminal_pane_events.h"
#include "update_controller.h"
#include "usage/agent_usage_recording.h"
#include "workspace_graph.h"
#include "workspace_realtime.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>

namespace {

const QString appManagedDeliveryKey = QStringLiteral("tallowin.prefs.appManagedDelivery");
const QString contextManagedWorkspaceDirKey = QStringLiteral("tallowin.state.managedWorkspaceDir");

} // namespace

// The selected workspace's id where worker threads read it: installer plans run off the main
// thread and must not touch the workspace session.
struct SelectedWorkspaceMirror
{
    std::optional<QString> id() const
    {
        const QMutexLocker locker(&lock);
        return value;
    }
    void set(std::optional<QString> id)
    {
        const QMutexLocker locker(&lock);
        value = std::move(id);
    }

    mutable QMutex lock;
    std::optional<QString> value;
};

AppContext::AppContext(Environment environment)
    : m_info(std::move(environment.info))
    , m_defaultsPath(std::move(environment.userDefaultsPath))
    , m_keyring(environment.keyringSchema.isEmpty() ? Keyring()
                                                    : Keyring(environment.keyringSchema))
    , m_recipes(environment.recipes ? environment.recipes() : nullptr)
{ }

AppContext::~AppContext() = default;

std::unique_ptr<AppContext> AppContext::makeDefault(Environment environment)
{
    std::unique_ptr<AppContext> context(new AppContext(std::move(environment)));
    AppContext &c = *context;

    // Shared plumbing every service below may take.
    c.m_clock = std::make_unique<TallowinKit::SystemClock>();
    c.built(QStringLiteral("SystemClock"));
    c.m_defaults = c.m_defaultsPath.isEmpty() ? std::make_unique<UserDefaults>()
                                              : std::make_unique<UserDefaults>(c.m_defaultsPath);
    // Registration never overrides a value the user stored.
    c.m_defaults->registerDefaults({{appManagedDeliveryKey, true}});
    c.built(QStringLiteral("UserDefaults"));
    c.m_deviceID = std::make_unique<StableDeviceID>(*c.m_defaults);
    c.built(QStringLiteral("StableDeviceID"));
    c.m_hub = std::make_unique<ShellNotificationHub>();
    c.built(QStringLiteral("ShellNotificationHub"));
    c.m_toasts = std::make_unique<ShellToastCenter>(*c.m_clock);
    c.built(QStringLiteral("ShellToastCenter"));
    c.built(QStringLiteral("RoomOpenQuestions"));

    // Sign-in, then the cloud client that takes its tokens from it.
    c.buildSignIn();
    c.buildCloudClient();

    // The shared keyring scope when a team is configured, else development: the broker writes
    // credentials there and the entries written for the tools send the helper to look there.
    const std::optional<QString> group
        = KeychainStore::sharedAccessGroup(c.m_info.value(ApplicationInfo::teamIDKey));
    c.buildInstallers(group);

    c.m_credentials
        = std::make_unique<CredentialBroker>(KeychainStore::forAccessGroup(group), c.m_keyring);
    c.built(QStringLiteral("CredentialBroker"));
    c.followCredentialPresence();

    // Which panes need the person; the tray icon reads it. No banner hook yet: that needs the
    // notification service.
    c.m_attention = std::make_unique<TerminalAttentionCenter>(
        [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; });
    c.built(QStringLiteral("TerminalAttentionCenter"));
    c.m_preferences = std::make_unique<AppPreferences>(*c.m_defaults);
    c.built(QStringLiteral("AppPreferences"));

    c.buildTerminals();
    c.buildRealtime();
    c.m_recovery = std::make_unique<ConnectionRecoveryController>(*c.m_clock);
    c.built(QStringLiteral("ConnectionRecoveryController"));
    c.buildConversations();
    c.buildRecycler();
    c.buildAgentLifecycle();

    c.m_updates
        = std::make_unique<UpdateController>(c.m_info, *c.m_network, *c.m_clock, *c.m_clock);
    c.built(QStringLiteral("UpdateController"));
    c.m_telemetryReporter = std::make_unique<DeviceTelemetryReporter>(
        *c.m_api, *c.m_cliReadiness, [id = c.m_deviceID.get()] { return id->value(); },
        c.m_info.value(ApplicationInfo::shortVersionKey).value_or(QString()));
    c.built(QStringLiteral("DeviceTelemetryReporter"));
    c.buildClientState();
    c.built(QStringLiteral("ClientStateSync"));

    // The identity purge; the sign-out flush waits for the client-state sync.
    QPointer<AppContext> weak = context.get();
    c.m_session->setOnPurgeIdentity([weak]() -> QCoro::Task<> {
        if (weak)
            co_await weak->purgeIdentity();
    });
    c.m_session->setOnSignOutFlush([weak]() -> QCoro::Task<> {
        if (weak)
            co_await weak->m_clientState->flushPush(ClientStateSync::signOutFlushLimit);
    });
    // The selected workspace's refresh runs its bootstrap; the helper deploys off the main thread.
    c.setWorkspaceRefresh([weak](WorkspaceDTO workspace) -> QCoro::Task<> {
        if (weak)
            co_await weak->bootstrapWorkspace(std::move(workspace));
    });
    const HelperDeployment *helper = c.m_helperDeployment.get();
    c.m_helperDeploy = [helper]() -> QCoro::Task<std::optional<QString>> {
        const HelperDeployResult result = co_await helper->deployInBackground();
        co_return result.ok() ? std::nullopt : std::optional<QString>(result.failureDescription());
    };
    c.followSignInAndSelection();
    return context;
}

void AppContext::buildClientState()
{
    RecipeStore *recipes = m_recipes.get();
    StableDeviceID *deviceId = m_deviceID.get();
    // Last among the application-wide services: it reads the library they keep.
    m_clientState = std::make_unique<ClientStateSync>(ClientStateSync::Services {
        *m_api, *m_defaults, *m_hub, *m_clock, *m_clock, [deviceId] { return deviceId->value(); },
        AppPaths::applicationSupportPath(), [recipes] { recipes->reload(); }});
}

QCoro::Task<> AppContext::hydrateClientStateIfNeeded()
{
    const AuthState &state = m_session->state();
    if (state.kind != AuthState::Kind::SignedIn || !state.user
        || m_hydratedUserId == state.user->id)
        co_return;
    setHydratedUserId(state.user->id);
    co_await m_clientState->hydrate();
}

void AppContext::buildTerminals()
{
    // Subsystems not built yet leave their sinks recording nothing.
    m_replyArcs = std::make_unique<ReplyArcRegistry>(*m_clock);
    built(QStringLiteral("ReplyArcRegistry"));
    m_receipts = std::make_unique<MessageDeliveryRegistry>(*m_replyArcs, *m_clock);
    built(QStringLiteral("MessageDeliveryRegistry"));
    m_bugReports = std::make_unique<BugReportRecording>();
    m_bugLifecycles = std::make_unique<BugReportLifecycles>();
    m_mirrorDispatch = std::make_unique<DebugMirrorDispatch>();
    m_telemetry = std::make_unique<DispatchTelemetry>(
        DispatchTelemetry::defaultTracePath(), *m_clock,
        DispatchTelemetry::Outward {m_receipts.get(), m_bugReports.get(), m_bugLifecycles.get(),
                                    m_mirrorDispatch.get()});
    built(QStringLiteral("DispatchTelemetry"));
    m_stallRegistry = std::make_unique<DispatchStallRegistry>();
    built(QStringLiteral("DispatchStallRegistry"));
    m_working = std::make_unique<AgentWorkingRegistry>(*m_bugReports, *m_clock);
    built(QStringLiteral("AgentWorkingRegistry"));
    m_thinking = std::make_unique<AgentThinkingRegistry>(*m_clock);
    built(QStringLiteral("AgentThinkingRegistry"));
    m_dispatchScopes = std::make_unique<DispatchScopeIndex>();
    built(QStringLiteral("DispatchScopeIndex"));
    m_activity = std::make_unique<AgentActivityRegistry>();
    built(QStringLiteral("AgentActivityRegistry"));
    m_horizons = std::make_unique<AgentHorizonRegistry>();
    built(QStringLiteral("AgentHorizonRegistry"));
    m_liveStateEvents = std::make_unique<LiveStatePaneEvents>(*m_working, *m_activity,
                                                              *m_dispatchScopes, *m_clock);
    m_debugMirror = std::make_unique<DebugMirrorRecording>();
    m_usageRecording = std::make_unique<AgentUsageRecording>();
    m_adapterDependencies = std::make_unique<AdapterDependencies>(AdapterDependencies::defaults());
    m_childLedger = std::make_unique<TerminalChildLedger>();
    m_terminals = std::make_unique<TerminalRegistry>();
    built(QStringLiteral("TerminalRegistry"));
    m_launchEnvironment = std::make_unique<LaunchEnvironment>(*m_clock, *m_clock, *m_telemetry);
    built(QStringLiteral("LaunchEnvironment"));
    // The persona library's catalog is not built yet: every kind launches with its built-in
    // settings.
    m_catalog = std::make_unique<CLICatalogSource>();

    m_wakeRegistry = std::make_unique<AgentWakeRegistry>(*m_clock);
    built(QStringLiteral("AgentWakeRegistry"));
    m_busyRegistry = std::make_unique<AgentBusyRegistry>(*m_clock);
    built(QStringLiteral("AgentBusyRegistry"));
    m_attentionRegistry = std::make_unique<AgentAttentionRegistry>();
    built(QStringLiteral("AgentAttentionRegistry"));
    m_pauseRegistry = std::make_unique<AgentPauseRegistry>();
    built(QStringLiteral("AgentPauseRegistry"));
    m_paneEvents
        = std::make_unique<ShellTerminalPaneEvents>(*m_hub, *m_wakeRegistry, *m_attentionRegistry);
    m_agentSessions = std::make_unique<AgentTerminalSessions>(
        [this] { return workspaceServices(); }, *m_telemetry);
    m_paneEvents->setSessions(m_agentSessions.get());
    m_paneEvents->liveState = m_liveStateEvents.get();
    built(QStringLiteral("AgentTerminalSessions"));
    m_cliInvoke = std::make_unique<CLIInvoke>(*m_clock);
    m_cliProbes = std::make_unique<LoginShellCLIProbes>(*m_cliInvoke);
    m_cliReadiness = std::make_unique<CLIReadinessStore>(*m_cliProbes, *m_catalog, *m_clock);
    built(QStringLiteral("CLIReadinessStore"));
    const AppPreferences *preferences = m_preferences.get();
    m_agentHistory = std::make_unique<AgentHistoryCleanup>(
        AgentHistoryFolders::fromEnvironment(workspacesFolderPath()),
        [preferences] { return preferences->storedBool(AppPreferences::agentHistoryKeepOutKey); },
        *m_cliInvoke, *m_clock);
    built(QStringLiteral("AgentHistoryCleanup"));
    // A pane's end reaches the clean-up (the pane events name the folder, the kind and whether
    // another agent pane still runs there).
    AgentHistoryCleanup *history = m_agentHistory.get();
    m_paneEvents->sessionEnded
        = [history](const std::optional<QString> &folder, const QString &kind, bool stillLive) {
              history->sessionEnded(folder, kind, stillLive);
          };
    if (!m_recipes)
        m_recipes = std::make_unique<RecipeStore>();
    m_userProfile = std::make_unique<UserProfileStore>();
    m_agentReplyMilestone = std::make_unique<AgentReplyMilestone>();
    m_noScriptConsole = std::make_unique<ScriptConsole>();
    m_scriptConsole = m_noScriptConsole.get();
}

void AppContext::buildRecycler()
{
    // The usage meter and the interrupted-work answer are not built yet: nothing arms by
    // reading, nothing was declined. Held boards are read from the board-hold registry and the
    // selected workspace's board index.
    m_usageSnapshots = std::make_unique<AgentUsageSnapshots>();
    m_dispatchStateReading = std::make_unique<SupervisionDispatchStateReading>(
        *m_boardHolds, [this]() -> const RoomBoardIndex * {
            const AgentDeliveryService *service = deliveryService();
            return service ? service->dependencies().boardIndex : nullptr;
        });
    m_interruptedWork = std::make_unique<InterruptedWork>(*m_clock, *m_clock, *m_telemetry);
    built(QStringLiteral("InterruptedWork"));
    WorkspaceRosterStore *roster = &m_realtime->roster();
    ContextRecycler::Services services {*m_clock,     *m_terminals, *m_sessionScope,
                                        *m_telemetry, *m_api,       *m_usageSnapshots};
    services.rosterAgent
        = [roster](const QString &agentId) { return recycleRosterRow(roster->agents(), agentId); };
    services.workspaceId = [this] { return selectedWorkspaceId(); };
    services.working = m_working.get();
    services.sources = contextHandoffSources(
        {*m_api, *m_recipes, [roster] { return roster->collaborators().roomOverrides; },
         [roster] { return roster->coordinator().agentIdIfAny(); }, *m_dispatchStateReading,
         *m_interruptedWork, m_boardHolds.get()});
    m_recycler = std::make_unique<ContextRecycler>(std::move(services));
    built(QStringLiteral("ContextRecycler"));
    ShellNotificationHub *hub = m_hub.get();
    m_recycler->onRecycle = [hub](const ContextRecycler::RosterRow &row, const QString &cause) {
        hub->post(ShellNotification::contextRecycle, contextRecyclePayload(row, cause));
    };
    ContextRecycler *recycler = m_recycler.get();
    m_paneEvents->workEnded = [recycler](const QString &agentId, WorkEndReason reason,
                                         std::optional<Milliseconds> queuedAt) {
        recycler->workEnded(agentId, reason, queuedAt);
    };
    // The recycler's two calls reach the selected workspace's observation, when there is one.
    m_recycler->onRecycleStarted = [this](const QString &agentId) {
        if (AgentDeliveryService *service = deliveryService())
            service->observation().forgetRepeatState(agentId);
    };
    m_recycler->onCapReached = [this](const QString &agentId) {
        if (AgentDeliveryService *service = deliveryService())
            service->observation().noteRecycleCap(agentId);
    };
}

void AppContext::setScriptConsole(ScriptConsole *console)
{
    m_scriptConsole = console ? console : m_noScriptConsole.get();
}

void AppContext::buildRealtime()
{
    UserDefaults *defaults = m_defaults.get();
    m_managedCoordinatorName = std::make_unique<ManagedCoordinatorName>();
    m_stepsSync = std::make_unique<StepsSyncGate>();
    m_roomResumes = std::make_unique<RoomResumeRegistry>();
    m_realtime = std::make_unique<WorkspaceRealtime>(
        URLSessionAPIClient::defaultBaseURL(m_info), *m_api, *m_session,
        [defaults] { return defaults->boolValue(appManagedDeliveryKey); }, *m_clock, *m_clock,
        *m_wakeRegistry, *m_busyRegistry, [this] { return m_localPresence; },
        m_managedCoordinatorName.get());
    built(QStringLiteral("WorkspaceRealtime"));
    m_leaseRenewal = std::make_unique<LeaseRenewal>(*m_clock, *m_clock, *m_telemetry);
    m_leaseRenewal->setWorkingState(m_working.get());
    built(QStringLiteral("LeaseRenewal"));
    m_loopHealth = std::make_unique<DeliveryLoopHealth>();
    built(QStringLiteral("DeliveryLoopHealth"));
    m_boardHolds = std::make_unique<BoardHoldRegistry>();
    m_interactionLog = std::make_unique<CoordinatorInteractionLog>();
    m_taskEvents = std::make_unique<TaskEventNotifier>();
    // A realtime wake, a wake from sleep and the network's return ask for a delivery pass now.
    const auto poke = [this] {
        if (AgentDeliveryService *service = deliveryService())
            service->poke();
    };
    m_realtime->wakeCenter().subscribe(poke);
    WorkspaceRosterStore *roster = &m_realtime->roster();
    m_needsYou = std::make_unique<NeedsYouStore>(
        m_realtime->wakeCenter(), *m_clock, [roster]() -> std::optional<QSet<QString>> {
            if (!roster->hasLoaded())
                return std::nullopt;
            QSet<QString> known;
            for (const DiscussionAgent &agent : roster->agents())
                known.insert(canonicalAgentID(agent.agentId));
            return known;
        });
    m_roomsNav = std::make_unique<RoomsNav>();
    m_roomPulses = std::make_unique<RoomPulseRegistry>();
    m_loadingCounts = std::make_unique<LoadingCountsCache>(*m_defaults);
    m_roomBoardIndex = std::make_unique<RoomBoardIndex>();
    m_networkHealth = std::make_unique<NetworkHealthReading>();
    m_momentMarking = std::make_unique<MomentMarking>();
    m_teamCasting = std::make_unique<TeamCasting>();
    m_attentionBadge = std::make_unique<LauncherEntryBadge>();
    bindAttentionSummary(*m_needsYou, *m_attention, *m_attentionBadge, [this](int total) {
        if (total == m_badgeTotal)
            return;
        m_badgeTotal = total;
        Q_EMIT badgeTotalChanged();
    });
}

void AppContext::buildConversations()
{
    m_discussionService = std::make_unique<DiscussionService>(*m_api);
    built(QStringLiteral("DiscussionService"));
    m_discussionThreads = std::make_unique<DiscussionThreadService>(*m_api);
    built(QStringLiteral("DiscussionThreadService"));
    m_directMessages = std::make_unique<DirectMessageService>(*m_api);
    built(QStringLiteral("DirectMessageService"));
    m_transcripts = std::make_unique<DiscussionTranscriptCache>();
    built(QStringLiteral("DiscussionTranscriptCache"));
    m_firstMessageMilestone = std::make_unique<FirstMessageMilestone>();
    built(QStringLiteral("FirstMessageMilestone"));
    m_composerDrafts = std::make_unique<ComposerDraftStore>();
    built(QStringLiteral("ComposerDraftStore"));
    m_composerPrefill = std::make_unique<ComposerPrefill>();
    built(QStringLiteral("ComposerPrefill"));
    m_artifactMilestone = std::make_unique<ArtifactMilestone>();
    built(QStringLiteral("ArtifactMilestone"));
    m_directMessageOpener = std::make_unique<DirectMessageOpener>();
    built(QStringLiteral("DirectMessageOpener"));
    m_transcriptWarmUp = std::make_unique<TranscriptWarmUp>(*m_transcripts);
    built(QStringLiteral("TranscriptWarmUp"));
    m_feedProbe = std::make_unique<DiscussionFeedProbe>(*m_clock);
    built(QStringLiteral("DiscussionFeedProbe"));
    // The loopback server's debug state will count the caches; until then nothing is kept.
    m_cacheCounters = std::make_unique<DebugCacheCounters>();
    m_markdown = std::make_unique<MarkdownContentCache>(*m_cacheCounters);
    built(QStringLiteral("MarkdownContentCache"));
    m_objectLinks = std::make_unique<DiscussionObjectLinks::LinkCaches>(*m_cacheCounters);
    built(QStringLiteral("DiscussionObjectLinks"));
    m_sessionScope = std::make_unique<AgentSessionScope>();
    AgentSessionScope *sessions = m_sessionScope.get();
    // An agent launched here works in the workspace selected at its launch.
    m_paneEvents->onAgentLaunched = [this, sessions](const QString &agentId) {
        if (const std::optional<QString> workspace = selectedWorkspaceId())
            sessions->setWorkspace(agentId, *workspace);
    };
    // A failed launch names the room it was launched from, when the launch recorded one.
    m_paneEvents->launchRoom
        = [sessions](const QString &agentId) { return sessions->launchRoom(agentId); };
    m_approvals = std::make_unique<PermissionApprovalCenter>(PermissionApprovalCenter::Services {
        *m_discussionService, *m_preferences, *m_bugReports, *m_sessionScope, *m_clock, *m_clock});
    built(QStringLiteral("PermissionApprovalCenter"));
    m_namings = std::make_unique<ObjectNamingStore>(*m_clock);
    built(QStringLiteral("ObjectNamingStore"));
    m_orchestration = std::make_unique<OrchestrationService>(*m_api);
    built(QStringLiteral("OrchestrationService"));

    // Subsystems not built yet: their defaults follow, mark and record nothing.
    m_hostedStamps = std::make_unique<HostedProjectStampReading>();
    m_sendLedger = std::make_unique<HumanSendLedger>();
    m_conversationNeighbours = std::make_unique<ConversationNeighbours>();
    ConversationNeighbours &neighbours = *m_conversationNeighbours;
    neighbours.replyArcs = m_replyArcs.get();
    neighbours.thinking = m_thinking.get();
    neighbours.working = m_working.get();
    neighbours.claims = m_bugReports.get();
    neighbours.hostedStamps = m_hostedStamps.get();
    neighbours.sendLedger = m_sendLedger.get();
    neighbours.observeArtifacts
        = [milestone = m_artifactMilestone.get()](
              const QList<TallowinKit::CoordinationEvent> &events) { milestone->observe(events); };
    // Read at each call: the selected workspace's delivery service fills the slots while it runs.
    DeliveryHooks *hooks = &m_deliveryHooks;
    neighbours.humanMessagePostedHook = [hooks](const TallowinKit::CoordinationEvent &event) {
        if (hooks->eventPosted)
            hooks->eventPosted(event);
    };
    neighbours.permissionDecidedHook = [hooks](const QString &requestId) {
        if (hooks->permissionSettled)
            hooks->permissionSettled(requestId);
    };
}

ConversationContext AppContext::conversationContext()
{
    return {*m_clock,
            *m_clock,
            m_realtime->roster(),
            m_realtime->wakeCenter(),
            *m_transcripts,
            *m_firstMessageMilestone,
            *m_conversationNeighbours};
}

void AppContext::followSignInAndSelection()
{
    // The realtime layer and the workspace's graph follow the selected workspace while signed
    // in, and stop signed out.
    const auto rebind
        = [this] { bindWorkspace(m_session->isSignedIn() ? selectedWorkspaceId() : std::nullopt); };
    connect(m_session.get(), &SessionController::stateChanged, this, rebind);
    connect(m_workspace.get(), &WorkspaceSession::selectedChanged, this, rebind);
}

void AppContext::bindWorkspace(std::optional<QString> workspaceId)
{
    if (!workspaceId) {
        // Signed out, or nothing selected: the live graph, its socket and its stores stop.
        tearDownLiveGraph();
        m_namings->configure(nullptr, std::nullopt);
        m_recycler->reset();
        return;
    }
    if (m_workspaceGraph && m_workspaceGraph->workspaceId() == *workspaceId)
        return;
    // The workspace's bootstrap builds its graph; the lobby shows at once when first opened.
    m_transcriptWarmUp->warm(*m_discussionService, *workspaceId, std::nullopt, {});
    refresh();
}

namespace {

// Puts a held card back to To Do for its owner; true when the server answered with the card.
QCoro::Task<bool> releaseHeldCard(CoordinationService *board, QString workspaceId, QString taskId,
                                  QString ownerId)
{
    const TaskResult released = co_await board->releaseTask(workspaceId, taskId, ownerId);
    co_return released.ok();
}

} // namespace

void AppContext::prepareResume(const QString &workspaceId)
{
    if (!m_boardClient)
        m_boardClient = std::make_unique<CoordinationService>(*m_api);
    QPointer<AppContext> weak = this;
    const auto service
        = [weak]() -> AgentDeliveryService * { return weak ? weak->deliveryService() : nullptr; };
    InterruptedWork::Functions functions;
    functions.setHold = [service](bool hold) {
        AgentDeliveryService *delivery = service();
        if (!delivery)
            return;
        delivery->pending().hold = hold;
        if (!hold)
            delivery->resumeHeldDeliveries();
    };
    functions.dropStash = [service] {
        if (AgentDeliveryService *delivery = service()) {
            delivery->pending().byAgent.clear();
            PendingDeliveryStore::save(delivery->workspaceId(), delivery->pending().byAgent);
        }
    };
    functions.dropStashEvents = [service](QSet<QString> eventIds) {
        if (AgentDeliveryService *delivery = service())
            delivery->forgetHeld(eventIds);
    };
    CoordinationService *board = m_boardClient.get();
    functions.release = [board, workspaceId](QString taskId, QString ownerId) {
        return releaseHeldCard(board, workspaceId, std::move(taskId), std::move(ownerId));
    };
    functions.note = [service](std::optional<QString> roomId, QString text) {
        AgentDeliveryService *delivery = service();
        if (!delivery)
            return;
        delivery->notePublisher().post(
            text, roomId,
            HostNotePublisher::makePayload(QStringLiteral("session_restore"), QString(), QString(),
                                           false));
    };
    m_interruptedWork->setFunctions(std::move(functions));
    InterruptedWorkPreparation::prepare(m_interruptedWork.get(), workspaceId, *m_boardClient, {},
                                        m_clock->now());
}

WorkspaceDeliveryShared AppContext::deliveryShared()
{
    WorkspaceDeliveryShared shared;
    shared.responders.lifecycle = m_lifecycle.get();
    shared.responders.invoke = m_cliInvoke.get();
    shared.responders.providers = m_providers.get();
    shared.responders.recipes = m_recipes.get();
    shared.responders.catalog = m_catalog.get();
    shared.responders.apiModels = m_apiModels.get();
    shared.responders.localModel = m_localModel.get();
    shared.responders.receipts = m_receipts.get();
    shared.responders.defaultModel = defaultLocalModel();
    shared.hooks = &m_deliveryHooks;
    shared.loopHealth = m_loopHealth.get();
    shared.boardHolds = m_boardHolds.get();
    shared.sleeper = m_clock.get();
    UserDefaults *defaults = m_defaults.get();
    shared.deliveryEnabled = [defaults] { return defaults->boolValue(appManagedDeliveryKey); };
    shared.pauses = m_pauseRegistry.get();
    shared.recipes = m_recipes.get();
    shared.receipts = m_receipts.get();
    shared.replyArcs = m_replyArcs.get();
    shared.interrupted = m_interruptedWork.get();
    shared.taskEvents = m_taskEvents.get();
    shared.dispatchScopes = m_dispatchScopes.get();
    shared.roomQuestions = &m_roomOpenQuestions;
    shared.claims = m_bugReports.get();
    shared.lifecycles = m_telemetry.get();
    shared.stallRegistry = m_stallRegistry.get();
    shared.working = m_working.get();
    shared.roster = &m_realtime->roster();
    shared.localPresence = &m_localPresence;
    shared.sessionScope = m_sessionScope.get();
    shared.observation.horizons = m_horizons.get();
    shared.observation.bugReports = m_bugLifecycles.get();
    shared.observation.mirror = m_mirrorDispatch.get();
    shared.observation.approvals = m_approvals.get();
    shared.observation.activity = m_activity.get();
    shared.observation.working = m_working.get();
    shared.observation.leases = m_leaseRenewal.get();
    shared.observation.credentials = m_credentials.get();
    // The observation's three hooks into the context recycler.
    QPointer<ContextRecycler> recycler = m_recycler.get();
    shared.observation.repeatLoop = [recycler](const QString &agentId) {
        if (recycler)
            recycler->forceArm(agentId, QStringLiteral("repeat loop"));
    };
    shared.observation.streakBroken = [recycler](const QString &agentId) {
        if (recycler)
            recycler->clearForceArm(agentId);
    };
    shared.observation.posted = [recycler](const QString &agentId) {
        if (recycler)
            recycler->evaluateNow(agentId);
    };
    shared.responders.interactionLog = m_interactionLog.get();
    return shared;
}

AgentDeliveryService *AppContext::deliveryService() const
{
    return m_workspaceGraph ? m_workspaceGraph->deliveryService() : nullptr;
}

TerminalRuntimeServices AppContext::runtimeServices()
{
    TerminalRuntimeServices services {
        *m_clock,       *m_clock,          *m_telemetry, *m_receipts, *m_bugReports,
        *m_debugMirror, *m_usageRecording, {},           {}};
    // A pane's ready signal, dispatches, and a local model's reply blocks and file requests go
    // to the delivery service's slots, read at each call.
    DeliveryHooks *hooks = &m_deliveryHooks;
    services.onReady = [hooks](const QString &agentId) {
        if (hooks->agentReady)
            hooks->agentReady(agentId);
    };
    services.onDispatch = [hooks](const QString &agentId, const QString &dispatchId) {
        if (hooks->sessionScope)
            hooks->sessionScope(agentId, dispatchId);
    };
    services.onEgress = [hooks](const QString &agentId, const OllamaEnvelope &reply) {
        if (hooks->localReply)
            hooks->localReply(agentId, reply);
    };
    services.onFileRequest = [hooks](const QString &agentId, const QString &fileName) {
        if (hooks->localFileRequest)
            hooks->localFileRequest(agentId, fileName);
    };
    // Read at each call: the console windows come with the shell, after this context.
    services.revealConsoleToReattach = [this](const QString &agentId) {
        if (m_revealConsole)
            m_revealConsole(agentId);
    };
    return services;
}

TerminalWorkspaceServices AppContext::workspaceServices()
{
    TerminalWorkspaceServices services {*m_terminals, runtimeServices()};
    services.preferences = m_preferences.get();
    services.adapters = *m_adapterDependencies;
    services.catalog = m_catalog.get();
    services.attention = m_attention.get();
    services.events = m_paneEvents.get();
    services.consoles = m_consoleVisibility;
    return services;
}

void AppContext::setConsoleWindows(std::function<void(const QString &)> revealToReattach,
                                   TerminalConsoleVisibility *visibility)
{
    m_revealConsole = std::move(revealToReattach);
    m_consoleVisibility = visibility;
}

PaneSpawnSettings AppContext::paneSpawnSettings() const
{
    const std::optional<QString> group
        = KeychainStore::sharedAccessGroup(m_info.value(ApplicationInfo::teamIDKey));
    return currentPaneSpawnSettings(*m_preferences, m_launchEnvironment->resolvedPATH(), group);
}

std::optional<QString> AppContext::managedWorkspaceDir() const
{
    const QString folder = m_defaults->stringValue(contextManagedWorkspaceDirKey);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

void AppContext::buildSignIn()
{
    m_network = std::make_unique<QNetworkAccessManager>();
    if (const std::optional<QString> key = authPublishableKey()) {
        // The client token lives under the application id; browser steps come back to it.
        const QString applicationId = m_info.bundleIdentifier();
        FrontendApiAuthClient::Configuration configuration {
            *key, applicationId, QUrl(applicationId + QStringLiteral("://callback"))};
        m_hostedAuth = std::make_unique<FrontendApiAuthClient>(
            std::move(configuration), *m_network, m_keyring, *m_clock, *m_clock,
            [](const QUrl &page) { return QDesktopServices::openUrl(page); });
        built(QStringLiteral("FrontendApiAuthClient"));
        m_authProvider = std::make_unique<ClerkSDKAuthProvider>(*m_hostedAuth);
        built(QStringLiteral("ClerkSDKAuthProvider"));
    } else {
        m_authProvider = DevAuthProvider::fromApplicationInfo(m_info);
        built(QStringLiteral("DevAuthProvider"));
    }
    // Session items always live in the development service, whatever the configuration.
    m_tokenStore = std::make_unique<KeychainTokenStore>(KeychainTokenStore::developmentServiceId);
    built(QStringLiteral("KeychainTokenStore"));
    m_session = std::make_unique<SessionController>(*m_authProvider, *m_tokenStore, *m_defaults,
                                                    m_keyring, *m_clock);
    built(QStringLiteral("SessionController"));
}

void AppContext::buildCloudClient()
{
    m_api = std::make_unique<URLSessionAPIClient>(URLSessionAPIClient::defaultBaseURL(m_info),
                                                  *m_network, *m_session, *m_clock);
    built(QStringLiteral("URLSessionAPIClient"));
    // Nothing is loaded here; the start-up bootstrap loads the list once signed in.
    m_workspace = std::make_unique<WorkspaceSession>(*m_api, *m_defaults);
    built(QStringLiteral("WorkspaceSession"));
}

void AppContext::buildInstallers(const std::optional<QString> &keychainGroup)
{
    m_selectedMirror = std::make_shared<SelectedWorkspaceMirror>();
    m_selectedMirror->set(selectedWorkspaceId());
    connect(m_workspace.get(), &WorkspaceSession::selectedChanged, this,
            [this] { m_selectedMirror->set(selectedWorkspaceId()); });
    m_helperDeployment = std::make_unique<HelperDeployment>(
        HelperLocations::forRunningProgram(m_info), keychainGroup);
    m_installerEngine = std::make_unique<OnboardingLiveInstallerEngine>(
        OnboardingLiveInstallerEngine::makeDefault(
            *m_helperDeployment, [mirror = m_selectedMirror] { return mirror->id(); },
            &QDateTime::currentDateTimeUtc));
    built(QStringLiteral("OnboardingLiveInstallerEngine"));
    m_projectMCP = std::make_unique<ProjectMCPSetup>(*m_installerEngine, *m_helperDeployment,
                                                     &ProjectMCPSetup::enableCursorMCPServer);
    m_gateProbe = std::make_unique<AgentGateProbe>();
}

std::unique_ptr<AppContext> AppContext::makeDefault()
{
    return makeDefault(Environment {});
}

HostedAuthClient *AppContext::hostedAuth()
{
    return m_hostedAuth.get();
}

void AppContext::loadHostedAuth()
{
    if (m_hostedAuth)
        m_hostedAuth->load();
}

APIClient &AppContext::api()
{
    return *m_api;
}

std::optional<QString> AppContext::authPublishableKey() const
{
    return m_info.trimmedValue(ApplicationInfo::clerkPublishableKeyKey);
}

std::optional<QString> AppContext::selectedWorkspaceId() const
{
    const std::optional<WorkspaceDTO> &selected = m_workspace->selected();
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

QCoro::Task<> AppContext::refresh()
{
    const std::optional<WorkspaceDTO> selected = m_workspace->selected();
    if (!selected)
        co_return;
    QPointer<AppContext> self = this;
    const WorkspaceDTO workspace = *selected;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [self, workspace]() -> QCoro::Task<> {
        if (self && self->m_workspaceRefresh)
            co_await self->m_workspaceRefresh(workspace);
    };
    const QString key = workspace.id;
    co_await m_refreshes.run(key, std::move(body));
}

void AppContext::setLastSyncedAt(const QDateTime &at)
{
    if (m_lastSyncedAt == at)
        return;
    m_lastSyncedAt = at;
    Q_EMIT lastSyncedAtChanged();
}

void AppContext::requestSearchFocus()
{
    ++m_focusSearchToken;
    Q_EMIT focusSearchTokenChanged();
}

void AppContext::setGraphRoot(std::optional<GraphRootSelection> root)
{
    if (m_graphRoot == root)
        return;
    m_graphRoot = std::move(root);
    Q_EMIT graphRootChanged();
}

void AppContext::setCredentialProvisionError(std::optional<QString> text)
{
    if (m_credentialProvisionError == text)
        return;
    m_credentialProvisionError = std::move(text);
    Q_EMIT credentialProvisionErrorChanged();
}

void AppContext::setHelperDeployError(std::optional<QString> text)
{
    if (m_helperDeployError == text)
        return;
    m_helperDeployError = std::move(text);
    Q_EMIT helperDeployErrorChanged();
}

void AppContext::setRepairSkips(QMap<ClientID, QString> skips)
{
    if (m_repairSkips == skips)
        return;
    m_repairSkips = std::move(skips);
    Q_EMIT repairSkipsChanged();
}

void AppContext::setHydratedUserId(std::optional<QString> userId)
{
    if (m_hydratedUserId == userId)
        return;
    m_hydratedUserId = std::move(userId);
    Q_EMIT hydratedUserIdChanged();
}
