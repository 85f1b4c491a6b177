#include "app_context.h"

#include "agent_control_services.h"
#include "agents/admin/agent_admin_service.h"
#include "agents/live_state/live_state_services.h"
#include "agents/providers/provider_registry.h"
#include "agents/providers/system_model_one_shot.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "agents/terminal_leaves.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/settings/live_settings_api.h"
#include "app/sources_models.h"
#include "app_use_cases.h"
#include "context_recycle_wiring.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/pending_delivery.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/supervision/coordinator_observation.h"
#include "debug_injector_wiring.h"
#include "debug_mirror_wiring.h"
#include "debug_state_readers.h"
#include "diagnostics/diagnostics_services.h"
#include "diagnostics/loopback/debug_crud.h"
#include "discussion/conversation_services.h"
#include "foundation/app_paths.h"
#include "hosting/hosting_services.h"
#include "installers/client_discovery.h"
#include "installers/installer_services.h"
#include "installers/sources/live_sources_service.h"
#include "loopback_writes_wiring.h"
#include "memory/memory_services.h"
#include "program_room_watch_context.h"
#include "realtime/subscriber_name.h"
#include "realtime/workspace_roster_store.h"
#include "remote_agent_action.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "shell_notifications.h"
#include "shell_services.h"
#include "status/cloudflare_status_store.h"
#include "tallowin_kit/network_reply.h"
#include "teams/team_services.h"
#include "usage/usage_services.h"
#include "workspace_graph.h"
#include "workspace_realtime.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

const QString contextManagedWorkspaceDirKey = QStringLiteral("tallowin.state.managedWorkspaceDir");

// The CLIs' log folders, where the CLIs themselves keep them (CLAUDE_CONFIG_DIR, CODEX_HOME).
UsageLogRoots usageLogRoots()
{
    const AgentHistoryFolders folders
        = AgentHistoryFolders::fromEnvironment(workspacesFolderPath());
    return {folders.claudeProjects(), folders.codexSessions()};
}

// The roster's online agents, as the usage meter reads them.
QList<OnlineAgent> onlineUsageAgents(const QList<DiscussionAgent> &roster)
{
    QList<OnlineAgent> online;
    for (const DiscussionAgent &agent : roster) {
        if (agent.isOnline())
            online.append({agent.agentId, agent.kind});
    }
    return online;
}

std::unique_ptr<UserDefaults> makeUserDefaults(const QString &path)
{
    auto defaults
        = path.isEmpty() ? std::make_unique<UserDefaults>() : std::make_unique<UserDefaults>(path);
    // Registration never overrides a value the user stored.
    defaults->registerDefaults({{AppPreferences::appManagedDeliveryKey, true}});
    return defaults;
}

DebugHTTPServer::Options
loopbackOptions(const std::optional<AppContext::Environment::LoopbackPorts> &ports)
{
    DebugHTTPServer::Options options;
    if (ports) {
        options.firstPort = ports->first;
        options.portCount = ports->count;
    }
    return options;
}

} // namespace

AppContext::AppContext(Environment environment)
    : m_info(std::move(environment.info))
    , m_clock(environment.clock ? *environment.clock : m_systemClock)
    , m_sleeper(environment.sleeper ? *environment.sleeper : m_systemClock)
    , m_defaults(makeUserDefaults(environment.userDefaultsPath))
    , m_preferences(*m_defaults)
    , m_signIn(std::make_unique<SignInServices>(
          m_info, *m_defaults, m_clock, m_sleeper, environment.keyringSchema,
          [](const QUrl &page) { return QDesktopServices::openUrl(page); },
          // Cycle: every area reads the sign-in, and the session's sign-out runs the identity
          // purge over every area and waits for the shell's client-state flush; both are read
          // when the session awaits them.
          [weak = QPointer<AppContext>(this)]() -> QCoro::Task<> {
              if (weak)
                  co_await weak->m_useCases->purge.run();
          },
          [weak = QPointer<AppContext>(this)]() -> QCoro::Task<> {
              if (weak)
                  co_await weak->m_shell->clientState.flushPush(ClientStateSync::signOutFlushLimit);
          }))
    , m_settings(std::make_unique<LiveSettingsAPI>(m_signIn->api))
    , m_installers(std::make_unique<InstallerServices>(m_info, m_signIn->workspace,
                                                       SignInServices::keychainGroup(m_info)))
    // Cycle: every area reports its faults to the bug reports and the debug mirror, and the
    // mirror's loopback server reads and writes those areas.
    , m_diagnostics(std::make_unique<DiagnosticsServices>(
          m_info, m_clock, m_sleeper, m_signIn->session, diagnosticsReaches(*this),
          loopbackOptions(environment.loopbackPorts)))
    , m_developerTools(m_preferences, m_diagnostics->debugMirror, m_diagnostics->debugMirror)
    , m_liveState(
          std::make_unique<LiveStateServices>(m_diagnostics->bugReports, m_clock, m_sleeper))
    , m_terminalLeaves(std::make_unique<TerminalLeaves>(
          m_sleeper, AppPaths::applicationSupportFile(QStringLiteral("paused-agents.json"))))
    , m_usage(std::make_unique<UsageServices>(UsageServices::Around {
          m_clock, m_sleeper, *m_defaults, usageLogRoots(), m_terminalLeaves->registry,
          m_terminalLeaves->cliInvoke,
          // Upward: the meter reads the roster, an area above it (the roster reads the panes'
          // wake and busy marks, never the meter).
          [this] { return onlineUsageAgents(m_realtime->roster().agents()); }}))
    , m_platformStatus(std::make_unique<CloudflareStatusStore>(
          CloudflareStatusAdapter::statusPageURL(m_info), m_usage->activity, m_sleeper))
    , m_memory(std::make_unique<MemoryServices>(
          m_signIn->api, [this] { return selectedWorkspaceId(); },
          AppPaths::applicationSupportPath() + QStringLiteral("/profile"), m_clock))
    , m_systemModel(std::make_unique<SystemModelOneShot>())
    , m_rooms(std::make_unique<RoomServices>(m_clock, m_sleeper, *m_systemModel,
                                             RoomRulesStore::defaultPath(), *m_defaults))
    , m_teams(std::make_unique<TeamServices>(TeamServices::Around {
          URLSessionAPIClient::defaultBaseURL(m_info), m_signIn->network,
          m_terminalLeaves->cliInvoke, m_clock,
          AppPaths::applicationSupportPath() + QStringLiteral("/recipes"), m_rooms->boardIndex,
          m_rooms->coordinatorOverrides, *m_defaults,
          // Cycle: the shell reads the library, and the library's applied retirement plans go to
          // the shell's hook, which the bootstrap points at the selected workspace.
          [this](const TeamRetirement::Plan &plan, const QString &reason) {
              m_shell->hooks.onAgentsRemoved(plan.retirees, plan.unexplainedAgentIds, reason);
          },
          // Cycle as above: the Steps gate's runs publish the lists of the latest workspace
          // asked for through the shell's client state.
          [this](QString workspaceId) { return syncStepsObjects(workspaceId); },
          // Cycle: the roster reads the library's managed coordinator name, and casting reads
          // the roster. It starts the room team's agents through the lifecycle's remote action,
          // as a start from anywhere else in the application.
          [this] { return m_realtime->roster().agents(); },
          [hub = &m_hub](const DiscussionAgent &row) {
              hub->post(ShellNotification::remoteAgentAction,
                        RemoteAgentAction {row, RemoteAgentAction::Action::Start, std::nullopt}
                            .toPayload());
          }}))
    , m_deliveryHooks(std::make_unique<DeliveryHooks>())
    , m_hostingLeaves(std::make_unique<HostingLeaves>())
    , m_conversations(std::make_unique<ConversationServices>(ConversationServices::Around {
          m_signIn->api, m_clock, m_sleeper, m_preferences, m_diagnostics->bugReports,
          m_diagnostics->cacheCounters, m_liveState->sessionScope, m_liveState->thinking,
          m_liveState->working, m_hostingLeaves->stamps, m_hostingLeaves->sendLedger,
          // The posted and permission hooks forward to the delivery service's slots, read at
          // each call: the selected workspace's delivery service fills them while it runs.
          [hooks = m_deliveryHooks.get()](const TallowinKit::CoordinationEvent &event) {
              hooks->eventPosted(event);
          },
          [hooks = m_deliveryHooks.get()](const QString &requestId) {
              hooks->permissionSettled(requestId);
          },
          // A room's send waits until its coordinator overrides are known.
          [overrides = &m_rooms->coordinatorOverrides] { return overrides->isResolved(); },
          [recipes = &m_teams->recipes](const std::optional<QString> &roomId) {
              return recipes->orderedActiveAgentIds(roomId);
          },
          [recipes = &m_teams->recipes] { return recipes->retiredNamesByAgentKey(); },
          &namesInferenceProvider,
          // Cycle: the shell reads the panes and the roster, which report to the conversations,
          // and each load of a conversation's events may hold the first agent reply of the run,
          // the shell's milestone.
          [this](const QList<TallowinKit::CoordinationEvent> &events,
                 const QList<DiscussionAgent> &agents,
                 const std::optional<QString> &currentUserId) {
              m_shell->agentReplyMilestone.observe(events, agents, currentUserId);
          }}))
    , m_coordination(std::make_unique<CoordinationServices>(CoordinationServices::Around {
          m_signIn->api, m_clock, m_sleeper,
          DispatchTelemetry::Outward {m_conversations->receipts, m_diagnostics->bugReports,
                                      m_diagnostics->bugReports, m_diagnostics->debugMirror},
          m_liveState->working,
          // Held boards are read from the rooms' board index.
          m_rooms->boardIndex}))
    , m_realtime(std::make_unique<WorkspaceRealtime>(
          URLSessionAPIClient::defaultBaseURL(m_info), m_signIn->api, m_signIn->session,
          [defaults = m_defaults.get()] {
              return defaults->boolValue(AppPreferences::appManagedDeliveryKey);
          },
          m_sleeper, m_clock, m_terminalLeaves->wake, m_terminalLeaves->busy,
          [presence = &m_coordination->localPresence] { return *presence; },
          m_teams->managedCoordinatorName, &namesInferenceProvider, m_rooms->coordinatorOverrides))
    , m_terminals(std::make_unique<TerminalServices>(TerminalServices::Around {
          m_clock,
          m_sleeper,
          *m_terminalLeaves,
          m_coordination->telemetry,
          m_teams->catalog,
          [discovery = m_installers->engine.discovery] {
              const QStringList kinds = discovery.kindsWithToolFiles(QDir::homePath());
              return QSet<QString>(kinds.cbegin(), kinds.cend());
          },
          AgentHistoryFolders::fromEnvironment(workspacesFolderPath()),
          [preferences = &m_preferences] { return preferences->storedAgentHistoryKeepOut(); },
          [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; },
          // Cycle: the shell reads the panes, and every console's workspace model takes the
          // shell's pane events and console windows.
          [this] { return workspaceServices(); },
          m_liveState->sessionScope,
          m_signIn->api,
          m_usage->registry,
          m_usage->windows,
          m_liveState->working,
          [roster = &m_realtime->roster()](const QString &agentId) {
              return recycleRosterRow(roster->agents(), agentId);
          },
          [this] { return selectedWorkspaceId(); },
          contextHandoffSources(
              {m_signIn->api, m_teams->recipes, m_rooms->coordinatorOverrides,
               [roster = &m_realtime->roster()] { return roster->coordinator().agentIdIfAny(); },
               m_coordination->dispatchState, m_coordination->interruptedWork,
               m_coordination->boardHolds, m_diagnostics->defectCorpus}),
          // The context recycler's restarts go to the shell; its refresh and cap reach the
          // selected workspace's observation, when there is one.
          {[hub = &m_hub](const ContextRecycler::RosterRow &row, const QString &cause) {
               hub->post(ShellNotification::contextRecycle, contextRecyclePayload(row, cause));
           },
           [this](const QString &agentId) {
               if (AgentDeliveryService *service = deliveryService())
                   service->observation().forgetRepeatState(agentId);
           },
           [this](const QString &agentId) {
               if (AgentDeliveryService *service = deliveryService())
                   service->observation().noteRecycleCap(agentId);
           }}}))
    , m_hosting(std::make_unique<HostingServices>(HostingServices::Around {
          m_clock,
          m_sleeper,
          m_hostingLeaves->sendLedger,
          [registry = &m_terminalLeaves->registry](
              const QString &agentId) -> std::optional<HostedPublishCenter::AgentPane> {
              TerminalRuntime *pane = registry->runtime(agentId);
              if (!pane)
                  return std::nullopt;
              return HostedPublishCenter::AgentPane {pane->cwd()};
          },
          m_conversations->discussions,
          [] { return workspacesFolderPath(); },
          {LoginItemService::standardAutostartFolder(), m_info.bundleIdentifier(),
           QCoreApplication::applicationFilePath()},
          // The dispatch telemetry's log, read at each failure.
          [telemetry = &m_coordination->telemetry](const QString &line) {
              telemetry->diag(line);
          }}))
    , m_shell(std::make_unique<ShellServices>(ShellServices::Around {
          m_info, *m_defaults, m_clock, m_sleeper, m_hub, *m_signIn, *m_installers, *m_teams,
          *m_liveState, *m_terminals, *m_realtime, m_memory->userProfile,
          environment.notificationService,
          // The profile gate's passes publish the profile to the latest
          // workspace asked for; one that would start after the context
          // is gone does nothing.
          [self = QPointer<AppContext>(this)](QString workspaceId) {
              return self ? self->publishDecisionProfile(std::move(workspaceId))
                          : []() -> QCoro::Task<> { co_return; }();
          }}))
    , m_sources(makeSources())
    , m_sourcesModels(std::make_unique<SourcesModels>(
          *m_sources, *m_defaults, [this] { return m_clock.now(); }, m_shell->credentialPresence))
    , m_agentControl(makeAgentControl())
    , m_useCases(std::make_unique<AppUseCases>(AppUseCases::Around {
          m_info, *m_defaults, *m_signIn, *m_diagnostics, *m_usage, *m_memory, *m_teams, *m_rooms,
          *m_liveState, *m_conversations, *m_coordination, *m_terminals, *m_realtime,
          *m_agentControl, *m_shell, [this] { return deliveryService(); },
          [this] { tearDownLiveGraph(); }, [this] { setHydratedUserId(std::nullopt); },
          [this] { return refresh(); }}))
    , m_loopbackWrites(std::make_unique<DebugCrud>(m_signIn->api, m_teams->recipes, *m_defaults,
                                                   loopbackWriteReads(*this)))
    , m_debugInjection(std::make_unique<DebugInjection>(*this))
    , m_debugState(std::make_unique<DebugStateSnapshots>(debugStateInputs(*this), m_clock))
    , m_consoleVisibility(&TerminalConsoleVisibility::none())
    // The selected workspace's refresh runs its bootstrap; the helper deploys off the main thread.
    , m_workspaceRefresh(
          [weak = QPointer<AppContext>(this)](WorkspaceDTO workspace) -> QCoro::Task<> {
              if (weak)
                  co_await weak->bootstrapWorkspace(std::move(workspace));
          })
    , m_helperDeploy(
          [helper = &m_installers->helperDeployment] { return helper->deployInBackground(); })
{
    // The setup wizard connects the tools through the selected workspace's sources model.
    m_shell->setSetupSources(m_sourcesModels.get());
}

AppContext::~AppContext()
{
    // Requests still waiting end now, while every service that asked is alive to take the
    // answer; once the members go, a resumed caller would run on a half-destroyed context.
    TallowinKit::endWaitingReplies(m_signIn->network);
}

std::unique_ptr<AppContext> AppContext::makeDefault(Environment environment)
{
    std::unique_ptr<AppContext> context(new AppContext(std::move(environment)));
    context->wireAreas();
    return context;
}

std::unique_ptr<AppContext> AppContext::makeDefault()
{
    return makeDefault(Environment {});
}

void AppContext::wireAreas()
{
    // A realtime wake, a wake from sleep and the network's return ask for a delivery pass now.
    m_realtime->wakeCenter().subscribe([this] {
        if (AgentDeliveryService *service = deliveryService())
            service->poke();
    });
    bindAttentionSummary(m_shell->needsYou, m_terminals->attentionCenter, m_shell->attentionBadge,
                         [this](int total) {
                             if (total == m_badgeTotal)
                                 return;
                             m_badgeTotal = total;
                             Q_EMIT badgeTotalChanged();
                         });

    // Resumed, an agent the person stopped is no longer read as stopped: the row after a Resume
    // reads alike for every CLI, whatever its screen drew after the stop.
    AgentWorkingRegistry *working = &m_liveState->working;
    QObject::connect(&m_terminals->pauses, &AgentPauseRegistry::resumed, this,
                     [working](const QString &agentId) { working->clearStop(agentId); });

    // The roster's reads go on all along: each one that finishes is a sync the Data pane tells of,
    // not only the start-up's.
    QObject::connect(&m_realtime->roster(), &WorkspaceRosterStore::synced, this,
                     [this] { setLastSyncedAt(m_clock.now()); });
    // A pause is the workspace's it was made in: every road that drops the workspace's models
    // lets go of the pauses held, and the workspace bound next holds its own (`bindWorkspace`).
    AgentPauseRegistry *pauses = &m_terminals->pauses;
    QObject::connect(&m_shell->screenRelease, &ScreenRelease::lettingGo, this,
                     [pauses](ModelRoad road) {
                         if (modelRoad(road).reach == ModelRoadReach::Workspace)
                             pauses->letGo();
                     });

    // The memory area cannot reach the hub: each change and reload of the decision profile is
    // announced here, for its publishing and the client-state push.
    QObject::connect(&m_memory->userProfile, &UserProfileStore::changed, &m_hub,
                     [hub = &m_hub] { hub->post(ShellNotification::decisionProfileChanged); });

    // A new plan-limit refresh interval reaches the usage meter's plan loop.
    UsageStore *usageStore = &m_usage->store;
    m_hub.observe(ShellNotification::planLimitRefreshIntervalChanged, this,
                  [usageStore](const QVariant &) { usageStore->refreshIntervalChanged(); });

    // The rooms shown reach the room watch, whose loop then watches the others visited.
    m_roomWatchContext = std::make_unique<ProgramRoomWatchContext>(*this);
    followSignInAndSelection();
}

std::unique_ptr<SourcesService> AppContext::makeSources()
{
    CredentialPresence *presence = &m_shell->credentialPresence;
    WorkspaceSession *workspace = &m_signIn->workspace;
    return std::make_unique<LiveSourcesService>(LiveSourcesService::Reach {
        m_installers->engine, m_installers->helperDeployment, m_signIn->credentials,
        m_signIn->setupTokens, m_signIn->api, m_signIn->network, m_sleeper, m_clock,
        [workspace]() -> std::optional<QString> {
            const std::optional<WorkspaceDTO> &selected = workspace->selected();
            return selected ? std::optional(selected->id) : std::nullopt;
        },
        QDir::homePath(),
        [presence](const QString &workspaceId, ClientID client) {
            return presence->has(workspaceId, client);
        },
        [presence](const QString &workspaceId) { presence->refresh(workspaceId); },
        // The same deployment the bootstrap awaits.
        [this] { return m_helperDeploy(); },
        // Connections reads the same answer as the setup page.
        [readiness = &m_terminals->cliReadiness](ClientID client) {
            return readiness->readiness().value(clientIDText(client), CLIReadiness::Missing)
                != CLIReadiness::Missing;
        }});
}

void AppContext::setCredentialProvisionError(std::optional<QString> text)
{
    if (text == m_credentialProvisionError)
        return;
    m_credentialProvisionError = std::move(text);
    Q_EMIT credentialProvisionErrorChanged();
}

std::unique_ptr<AgentControlServices> AppContext::makeAgentControl()
{
    AgentLifecycleController::Services services {
        .sleeper = m_sleeper,
        .busy = m_terminals->busy,
        .pauses = m_terminals->pauses,
        .wake = m_terminals->wake,
        .thinking = m_liveState->thinking,
        .terminals = m_terminals->registry,
        .sessions = m_terminals->sessions,
        .recycler = m_terminals->recycler,
        .recipes = m_teams->recipes,
        .telemetry = m_coordination->telemetry,
        .launchEnvironment = m_terminals->launchEnvironment,
        .sessionScope = m_liveState->sessionScope,
        .interruptedWork = m_coordination->interruptedWork,
        .serviceStatus = *m_platformStatus,
        .decisionProfile = m_memory->userProfile.instructions(),
        .codexVersionFile = QDir::homePath() + QStringLiteral("/.codex/version.json"),
        // Cycle: the use cases' stops run the lifecycle's shutdown plan, and the lifecycle stops
        // an agent through them.
        .stopAgent = [this](const QString &agentId, const QString &reason) {
            m_useCases->stops.stopAgent(agentId, reason);
        }};
    WorkspaceRosterStore *roster = &m_realtime->roster();
    services.roster = [roster] { return roster->agents(); };
    services.delivery = [this]() -> std::optional<AgentLifecycleController::DeliveryReach> {
        AgentDeliveryService *delivery = deliveryService();
        if (!delivery)
            return std::nullopt;
        return AgentLifecycleController::DeliveryReach {delivery->hostSessionSync(),
                                                        delivery->notePublisher(),
                                                        delivery->presence().intentionalOffline};
    };
    services.workspaceId = [this] { return selectedWorkspaceId(); };
    // Both keys go through the sources service, which keeps one provisioning per tool in flight
    // and tells the credential presence.
    SourcesService *sources = m_sources.get();
    services.provisionWorkspaceKey
        = [sources](ClientID client) -> QCoro::Task<std::optional<QString>> {
        const std::optional<SourcesError> failed = co_await sources->provisionCredential(client);
        co_return failed ? std::optional(sourcesErrorDescription(*failed)) : std::nullopt;
    };
    services.provisionAgentKey
        = [sources](ClientID client, QString agentId) -> QCoro::Task<std::optional<QString>> {
        const std::optional<SourcesError> failed
            = co_await sources->provisionAgentCredential(client, std::move(agentId));
        co_return failed ? std::optional(sourcesErrorDescription(*failed)) : std::nullopt;
    };
    services.writeScopeFile = [this](std::optional<QString> agentId, std::optional<QString> room,
                                     std::optional<QString> tool) {
        return writeAgentScopeFile(std::move(agentId), std::move(room), std::move(tool));
    };
    services.updateRow = [this](QString workspaceId, QString agentId, QString field,
                                QString value) -> QCoro::Task<std::optional<QString>> {
        AgentAdminService admin(m_signIn->api, workspaceId);
        QJsonObject fields {{field, value}};
        const APIResult<DiscussionAgent> updated = co_await admin.patch(agentId, fields);
        co_return updated ? std::nullopt : std::optional(updated.error().errorDescription());
    };
    CLIReadinessStore *readiness = &m_terminals->cliReadiness;
    services.listedModels
        = [readiness](const QString &kind) { return readiness->models().value(kind); };
    return std::make_unique<AgentControlServices>(
        SignInServices::keychainGroup(m_info), m_signIn->keyring, *m_defaults, m_clock, m_sleeper,
        HubClient::hubURL(m_info), std::move(services), m_hub,
        [roster] { return roster->agents(); });
}

QCoro::Task<> AppContext::hydrateClientStateIfNeeded()
{
    const AuthState &state = m_signIn->session.state();
    if (state.kind != AuthState::Kind::SignedIn || !state.user
        || m_hydratedUserId == state.user->id)
        co_return;
    setHydratedUserId(state.user->id);
    co_await m_shell->clientState.hydrate();
}

ConversationContext AppContext::conversationContext()
{
    return {m_clock,
            m_sleeper,
            m_realtime->roster(),
            m_realtime->wakeCenter(),
            m_conversations->transcripts,
            m_conversations->firstMessage,
            m_conversations->neighbours};
}

void AppContext::followSignInAndSelection()
{
    // The realtime layer and the workspace's graph follow the selected workspace while signed
    // in, and stop signed out.
    const auto rebind = [this] {
        bindWorkspace(m_signIn->session.isSignedIn() ? selectedWorkspaceId() : std::nullopt);
    };
    connect(&m_signIn->session, &SessionController::stateChanged, this, rebind);
    connect(&m_signIn->workspace, &WorkspaceSession::selectedChanged, this, rebind);
}

void AppContext::bindWorkspace(std::optional<QString> workspaceId)
{
    if (!workspaceId) {
        // Signed out, or nothing selected: the live graph, its socket and its stores stop, and
        // no request of the workspace left waits for the next person.
        tearDownLiveGraph();
        m_realtime->followWorkspace(std::nullopt);
        m_conversations->approvals.unbind();
        bindRooms(std::nullopt);
        m_terminals->pauses.bindWorkspace(std::nullopt);
        m_conversations->namings.configure(nullptr, std::nullopt);
        m_terminals->recycler.reset();
        return;
    }
    // A workspace the list selects again while a reset runs starts nothing.
    if (m_workspaceWorkHeld)
        return;
    if (m_workspaceGraph && m_workspaceGraph->workspaceId() == *workspaceId) {
        m_terminals->pauses.bindWorkspace(workspaceId);
        return;
    }
    bindRooms(workspaceId);
    // After the switch's let-go, before anything of the workspace may start an agent.
    m_terminals->pauses.bindWorkspace(workspaceId);
    // The workspace's bootstrap builds its graph; the lobby shows at once when first opened, and
    // the agents with it.
    m_conversations->warmUp.warm(m_conversations->discussions, *workspaceId, std::nullopt, {});
    m_realtime->followWorkspace(workspaceId);
    refresh();
}

void AppContext::bindRooms(const std::optional<QString> &workspaceId)
{
    WorkPackagesViewModel *current = m_rooms->workPackages();
    if (current && workspaceId == current->workspaceId())
        return;
    // The screens over the rooms model go before it does (another workspace, or none).
    if (current)
        m_shell->screenRelease.letGo(ModelRoad::WorkspaceSwitch);
    if (!workspaceId) {
        m_rooms->setWorkPackages(nullptr);
        m_rooms->nav.setRooms({});
        return;
    }
    // One rooms model per selected workspace: a switch drops the old one, its refresh with it.
    m_rooms->nav.setRooms({});
    m_rooms->setWorkPackages(makeWorkPackagesViewModel(
        m_signIn->api, *workspaceId,
        {m_rooms->boardIndex, m_rooms->nav, m_conversations->transcripts, m_diagnostics->bugReports,
         m_coordination->taskEvents, m_rooms->purgeConfirmation, m_clock, m_sleeper}));
    m_rooms->workPackages()->load();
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
    QPointer<AppContext> weak = this;
    const auto service
        = [weak]() -> AgentDeliveryService * { return weak ? weak->deliveryService() : nullptr; };
    InterruptedWork::Functions functions;
    functions.setHold = [service](bool hold) {
        AgentDeliveryService *delivery = service();
        if (!delivery)
            return;
        delivery->pending().hold = hold;
        if (hold)
            return;
        delivery->pending().awaitingAnswer.clear();
        delivery->resumeHeldDeliveries();
    };
    functions.holdOnly = [service](QSet<QString> eventIds) {
        AgentDeliveryService *delivery = service();
        if (!delivery)
            return;
        delivery->pending().awaitingAnswer = std::move(eventIds);
        delivery->pending().hold = false;
        delivery->resumeHeldDeliveries();
    };
    functions.dropStashEvents = [service](QSet<QString> eventIds) {
        AgentDeliveryService *delivery = service();
        return delivery ? delivery->dropInterruptedDeliveries(eventIds) : QHash<QString, int>();
    };
    functions.carry = [service](QSet<QString> agentIds) {
        if (AgentDeliveryService *delivery = service())
            delivery->carryAfterRestart(agentIds);
    };
    CoordinationService *board = &m_coordination->board;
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
    InterruptedWork &interrupted = m_coordination->interruptedWork;
    interrupted.setFunctions(std::move(functions));
    InterruptedWorkPreparation::prepare(&interrupted, workspaceId, m_coordination->board,
                                        m_rooms->boardIndex, m_clock.now());
}

WorkspaceDeliveryShared AppContext::deliveryShared()
{
    CoordinationServices &coordination = *m_coordination;
    AgentControlServices &control = *m_agentControl;
    UserDefaults *defaults = m_defaults.get();
    QPointer<ContextRecycler> recycler = &m_terminals->recycler;
    WorkspaceDeliveryShared shared {
        .terminals = m_terminals->registry,
        .telemetry = coordination.telemetry,
        .subscriber = consoleNativeSubscriber(m_signIn->deviceID.value()),
        .responders = {.commands = control.lifecycle.localCommands(),
                       .invoke = m_terminals->cliInvoke,
                       .providers = control.providers,
                       .recipes = m_teams->recipes,
                       .catalog = m_teams->catalog,
                       .apiModels = control.apiModels,
                       .localModel = control.localModel,
                       .receipts = m_conversations->receipts,
                       .interactionLog = coordination.interactionLog,
                       .mirror = m_diagnostics->debugMirror,
                       .replies = m_diagnostics->debugMirror,
                       .decisionProfile = m_memory->userProfile,
                       .steps = m_teams->steps,
                       .defaultModel = AgentControlServices::defaultLocalModel(*m_defaults)},
        .hooks = *m_deliveryHooks,
        .loopHealth = coordination.loopHealth,
        .boardHolds = coordination.boardHolds,
        .sleeper = m_sleeper,
        .receipts = m_conversations->receipts,
        .registries = {.pauses = m_terminals->pauses,
                       .recipes = m_teams->recipes,
                       .boardIndex = m_rooms->boardIndex,
                       .steps = m_teams->steps,
                       .replyArcs = m_conversations->replyArcs,
                       .taskEvents = coordination.taskEvents,
                       .dispatchScopes = m_liveState->dispatchScopes,
                       .roomQuestions = coordination.roomQuestions,
                       .providers = control.providers,
                       .lifecycles = coordination.telemetry,
                       .stallRegistry = coordination.stallRegistry,
                       .working = m_liveState->working,
                       .interrupted = coordination.interruptedWork,
                       .claims = m_diagnostics->bugReports,
                       .roster = m_realtime->roster(),
                       .localPresence = coordination.localPresence,
                       .sessionScope = m_liveState->sessionScope,
                       .usage = m_usage->registry},
        .resumes = m_rooms->resumes,
        .serviceStatus = *m_platformStatus,
        .networkHealth = m_shell->networkHealth,
        .mirror = m_diagnostics->debugMirror,
        .cardDispatches = m_rooms->cardDispatches,
        .deliveryEnabled
        = [defaults] { return defaults->boolValue(AppPreferences::appManagedDeliveryKey); },
        .observation = {.horizons = m_liveState->horizons,
                        .bugReports = m_diagnostics->bugReports,
                        .mirror = m_diagnostics->debugMirror,
                        .approvals = m_conversations->approvals,
                        .activity = m_liveState->activity,
                        .working = m_liveState->working,
                        .leases = coordination.leaseRenewal,
                        .credentials = m_signIn->credentials,
                        // The observation's three hooks into the context recycler.
                        .repeatLoop =
                            [recycler](const QString &agentId) {
                                if (recycler)
                                    recycler->forceArm(agentId, QStringLiteral("repeat loop"));
                            },
                        .streakBroken =
                            [recycler](const QString &agentId) {
                                if (recycler)
                                    recycler->clearForceArm(agentId);
                            },
                        .posted =
                            [recycler](const QString &agentId) {
                                if (recycler)
                                    recycler->evaluateNow(agentId);
                            }}};
    return shared;
}

AgentDeliveryService *AppContext::deliveryService() const
{
    return m_workspaceGraph ? m_workspaceGraph->deliveryService() : nullptr;
}

RoomWatchContext &AppContext::roomWatchContext()
{
    return *m_roomWatchContext;
}

RoomWatchServices AppContext::roomWatchServices()
{
    return {m_clock,
            m_liveState->working,
            m_usage->registry,
            m_coordination->boardHolds,
            m_rooms->resumes,
            m_coordination->telemetry,
            m_workspaceGraph ? m_workspaceGraph->roomWatchDelivery() : nullptr};
}

TerminalRuntimeServices AppContext::runtimeServices()
{
    // A pane's ready signal, dispatches, and a local model's reply blocks and file requests go
    // to the delivery service's slots, read at each call.
    DeliveryHooks *hooks = m_deliveryHooks.get();
    // Ready, the agent is no longer being woken.
    AgentWakeRegistry *wake = &m_terminals->wake;
    return {
        .clock = m_clock,
        .sleeper = m_sleeper,
        .telemetry = m_coordination->telemetry,
        .receipts = m_conversations->receipts,
        .bugReports = m_diagnostics->bugReports,
        .mirror = m_diagnostics->debugMirror,
        .usage = m_usage->registry,
        .onReady =
            [hooks, wake](const QString &agentId) {
                wake->clear(agentId);
                hooks->agentReady(agentId);
            },
        .onDispatch
        = [hooks](const QString &agentId,
                  const QString &dispatchId) { hooks->sessionScope(agentId, dispatchId); },
        // Read at each call: the console windows come with the shell, after this context.
        .revealConsoleToReattach = [this](const QString &agentId) { m_revealConsole(agentId); },
        .onEgress = [hooks](const QString &agentId,
                            const OllamaEnvelope &reply) { hooks->localReply(agentId, reply); },
        .onFileRequest
        = [hooks](const QString &agentId,
                  const QString &fileName) { hooks->localFileRequest(agentId, fileName); },
        .paused = [pauses = &m_terminalLeaves->pauses](
                      const QString &agentId) { return pauses->isPaused(agentId); },
        .messageEnded =
            [arcs = &m_conversations->replyArcs](const QString &messageId) {
                const std::optional<ReplyArcState> arc = arcs->arc(messageId);
                return arc && arc->stage.endsTheWork();
            },
    };
}

TerminalWorkspaceServices AppContext::workspaceServices()
{
    const CLIReadinessStore *readiness = &m_terminals->cliReadiness;
    TerminalWorkspaceServices services {.registry = m_terminals->registry,
                                        .runtime = runtimeServices(),
                                        .preferences = m_preferences,
                                        .adapters = m_terminals->adapters,
                                        .catalog = m_teams->catalog,
                                        .attention = m_terminals->attentionCenter,
                                        .events = m_shell->paneEvents,
                                        .consoles = *m_consoleVisibility,
                                        .looks = m_rooms->workSummaries,
                                        // The readiness probes' word on each tool's sign-in,
                                        // read at every tick of its panes.
                                        .toolSignedOut = [readiness](const QString &kind) {
                                            return readiness->readiness().value(kind,
                                                                                CLIReadiness::Ready)
                                                == CLIReadiness::SignedOut;
                                        }};
    CLIReadinessStore *probing = &m_terminals->cliReadiness;
    services.recheckToolSignIn = [probing](const QString &kind) {
        QCoro::connect(probing->reprobe(kind), probing, [] {});
    };
    return services;
}

void AppContext::setConsoleWindows(std::function<void(const QString &)> revealToReattach,
                                   TerminalConsoleVisibility *visibility)
{
    m_revealConsole = std::move(revealToReattach);
    m_consoleVisibility = visibility ? visibility : &TerminalConsoleVisibility::none();
}

PaneSpawnSettings AppContext::paneSpawnSettings() const
{
    return currentPaneSpawnSettings(m_preferences, m_terminals->launchEnvironment.resolvedPATH(),
                                    SignInServices::keychainGroup(m_info));
}

std::optional<QString> AppContext::managedWorkspaceDir() const
{
    const QString folder = m_defaults->stringValue(contextManagedWorkspaceDirKey);
    return folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
}

std::optional<QString> AppContext::selectedWorkspaceId() const
{
    const std::optional<WorkspaceDTO> &selected = m_signIn->workspace.selected();
    return selected ? std::optional<QString>(selected->id) : std::nullopt;
}

QCoro::Task<> AppContext::refresh()
{
    const std::optional<WorkspaceDTO> selected = m_signIn->workspace.selected();
    if (!selected || m_workspaceWorkHeld)
        co_return;
    QPointer<AppContext> self = this;
    const WorkspaceDTO workspace = *selected;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such temporaries twice.
    SingleFlight::Body body = [self, workspace]() -> QCoro::Task<> {
        if (self)
            co_await self->m_workspaceRefresh(workspace);
    };
    const QString key = workspace.id;
    co_await m_refreshes.run(key, std::move(body));
}

QCoro::Task<> AppContext::holdWorkspaceWork()
{
    m_workspaceWorkHeld = true;
    co_await m_refreshes.settled();
}

QCoro::Task<> AppContext::endWorkInFlight(TallowinKit::CancellationToken limit)
{
    QPointer<AppContext> self = this;
    m_workspaceWorkHeld = true;
    // Kept for the whole quit: the termination hook's report is cut off at the limit too. From
    // the event loop, never inside cancel(): the resumed readers may cancel more.
    limit->onCancel([self] {
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self] {
            if (self)
                self->m_signIn->api.endRequests();
        });
    });
    co_await m_bootstrap.settled();
    if (self)
        co_await self->m_refreshes.settled();
}

void AppContext::setLastSyncedAt(const QDateTime &at)
{
    if (m_lastSyncedAt == at)
        return;
    m_lastSyncedAt = at;
    Q_EMIT lastSyncedAtChanged();
}

void AppContext::setHydratedUserId(std::optional<QString> userId)
{
    if (m_hydratedUserId == userId)
        return;
    m_hydratedUserId = std::move(userId);
    Q_EMIT hydratedUserIdChanged();
}
