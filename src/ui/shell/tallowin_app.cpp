/*
 * Puts the desktop application together over one AppContext and owns its windows. The constructor
 * composes in a fixed order: UI context, router, screens and chrome, then delegate, tray,
 * commands, bootstrap and terminals. launch() starts the delegate, shows the tray and opens the
 * dashboard, or leaves that to a delayed check. Windows are made on first use and brought back
 * afterwards. Quit requests from the menu, the tray, signals and the session's end meet in the
 * delegate's quit sequence, whose terminate step leaves the event loop. The destructor takes the
 * parts down in the order their references demand.
 */
#include "tallowin_app.h"
#include "memory/memory_services.h"

#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal_services.h"
#include "agents_pane_screens.h"
#include "api/auth/hosted_auth_client.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/app_use_cases.h"
#include "app/debug_injector_wiring.h"
#include "app/launch_utilities.h"
#include "app/reset/live_factory_reset.h"
#include "app/shell_logging.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "app/single_instance.h"
#include "app/sources_models.h"
#include "app/startup_bootstrap.h"
#include "app/status/cloudflare_status_store.h"
#include "app/status/network_health_reading.h"
#include "app/status/user_notification_scheduler.h"
#include "app/termination_signals.h"
#include "app/update_controller.h"
#include "app/workspace_realtime.h"
#include "connection_fix_dialog.h"
#include "conversation_screens.h"
#include "coordination/board/coordination_service.h"
#include "coordination/coordination_services.h"
#include "coordination_window.h"
#include "dashboard_shell.h"
#include "dashboard_status.h"
#include "dashboard_window.h"
#include "diagnostics/bug_reports/moment_marking.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "files_screens.h"
#include "foundation/app_paths.h"
#include "foundation/settings/app_preferences.h"
#include "hosting/hosting_services.h"
#include "hosting_screens.h"
#include "installers/installer_services.h"
#include "installers/sources/sources_service.h"
#include "lobby_window.h"
#include "memory_screens.h"
#include "models/workspace_list_model.h"
#include "navigation_screens.h"
#include "participants_sidebars.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms_screens.h"
#include "settings_screens.h"
#include "shell_commands.h"
#include "shell_setup_wizard.h"
#include "signed_in_permission_approvals.h"
#include "tallowin_kit/connection_end.h"
#include "team_screens.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "tray_icon.h"
#include "ui/agents/agent_avatar.h"
#include "ui/agents/embedded_model_cleanup_dialog.h"
#include "ui/auth/tallowin_auth_sheet.h"
#include "ui/chrome/dashboard_chrome.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/menu_bar_content.h"
#include "ui/chrome/navigation_chrome.h"
#include "ui/coordination/coordination_view.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/diagnostics/debug_observer_indicator.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_scope.h"
#include "ui/help/help_window.h"
#include "ui/hosting/hosted_feed_cards.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/escape_closes.h"
#include "ui/kit/saved_window_frame.h"
#include "ui/kit/window_return.h"
#include "ui/memory/memory_names.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/onboarding/connect_cli_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/script_console_window.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/rooms/lobby/child_board_purge_dialog.h"
#include "ui/settings/settings_panes.h"
#include "ui/terminal/agent_terminal_windows.h"
#include "ui/terminal/standalone_terminal_view.h"
#include "ui/terminal/terminal_pane_host.h"
#include "usage_screens.h"
#include "window_prompts.h"
#include "workspace_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroSignal>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

// With hosted sign-in the person signs in on the sheet: the session's own sign-in only waits
// for one. Ends when the sheet closes, signed in or not, or when it goes unanswered.
class SheetSignIn final : public InteractiveSignIn
{
public:
    explicit SheetSignIn(TallowinApp &app)
        : m_app(app)
    { }

    QCoro::Task<> signIn() override
    {
        // A sheet that is already open is returned again, so two sign-ins that overlap wait on the
        // same sheet. Without a hosted client or a dashboard there is none, and the sign-in ends
        // at once.
        QPointer<TallowinAuthSheet> sheet = m_app.presentSignIn();
        if (!sheet)
            co_return;
        // The sheet deletes itself on close, which drops a `finished` still queued for it; its
        // destruction ends the wait too, so the waiter is never left suspended.
        const auto end = std::make_shared<TallowinKit::ConnectionEnd>();
        QObject::connect(sheet.data(), &QDialog::finished, end.get(),
                         &TallowinKit::ConnectionEnd::fire);
        QObject::connect(sheet.data(), &QObject::destroyed, end.get(),
                         &TallowinKit::ConnectionEnd::fire);
        // The wait tells nothing about the outcome: a closed sheet and a completed sign-in resume
        // here alike. The shared pointer in this frame keeps the object that is waited on alive
        // until then.
        co_await qCoro(end.get(), &TallowinKit::ConnectionEnd::ended);
    }

private:
    TallowinApp &m_app;
};

namespace {

// The avatar pictures the loopback pages load, in pixels a side.
constexpr int castAvatarSide = 256;
// "Mark This Moment", from the Help menu or the tray: a marker in the debug mirror, and a toast.
void markMoment(AppContext &context)
{
    // Whether marking is possible is not asked here. The Help item stays disabled without it, and
    // the tray's snapshot carries the same answer, so a new caller should ask canMark() first.
    context.diagnostics().momentMarking.mark(QStringLiteral("Marked by you"),
                                             QStringLiteral("menu"));
    context.shell().toasts.show(QStringLiteral("Marked. A debugger link will show this moment."));
}

// What the windows' shared instances are made over.
UIContext::Services uiServices(AppContext &context)
{
    AppContext *app = &context;
    // The services are bound for the life of the UI context, while the workspace id and the
    // purpose suggestion are closures. Those two go back to the application context at each call
    // and so follow a change of workspace or settings.
    return {.defaults = context.defaults(),
            .clock = context.clock(),
            .sleeper = context.sleeper(),
            .recipes = context.teams().recipes,
            .helpCorpus = context.diagnostics().helpCorpus,
            .bugReports = context.diagnostics().bugReports,
            .notifications = context.notificationHub(),
            .api = context.signIn().api,
            .selectedWorkspaceId = [app] { return app->selectedWorkspaceId(); },
            .taskEvents = context.coordination().taskEvents,
            .defectPublisher = context.diagnostics().defectPublisher,
            .purposeSuggestion =
                [app] {
                    return PersonaSuggestService::Around {
                        app->terminals().cliReadiness,
                        app->teams().catalog,
                        app->teams().recipes,
                        app->terminals().cliInvoke,
                        app->coordination().telemetry,
                        [app](QString model, QList<InferenceChatMessage> messages) {
                            return app->agentControl().localModel.reply(
                                std::move(model), std::move(messages), std::nullopt, {});
                        },
                        AgentControlServices::defaultLocalModel(app->defaults())};
                }};
}

} // namespace

// The order of the steps below matters. Screens are composed first and may only store closures
// that lead to the delegate, the consoles or the Lobby, since none of these exists yet. The tray,
// the bootstrap and the terminals come after the delegate because they connect to it or use its
// quit sequence.
TallowinApp::TallowinApp(std::unique_ptr<AppContext> context, SingleInstance *instance,
                         QStringList arguments, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_instance(instance)
    , m_arguments(std::move(arguments))
{
    // Qt needs this explicit call when resources come from a static library, and it has to run
    // before anything loads from them. The UI context after it dereferences the application
    // instance as a QApplication, so one must exist before this object is made.
    Q_INIT_RESOURCE(shell);
    // The windows' shared kit instances, over the services they take.
    // "Report this as a bug" brings the dashboard to the front before it asks.
    m_ui = std::make_unique<UIContext>(*qobject_cast<QApplication *>(QCoreApplication::instance()),
                                       uiServices(*m_context), *this, [this] { activate(); });
    // Made before the screens and the hooks, which pass it on by reference or pointer. Its first
    // destination is Journal.
    m_router = std::make_unique<DashboardRouter>(AppDestination::Journal);
    // What a conversation mentions is named as the memory screens name it.
    MemoryNames {m_context->conversations().namings, m_context->realtime().roster()}
        .installTitling();
    m_publishSheets = makePublishSheets(*m_context);
    composeMainWindowDialogs();
    // Conversations outside the Lobby window share its feed services.
    const auto lobbyShared
        = [this]() -> ConversationFeedShared & { return lobbyWindows().shared(); };
    // The first call of lobbyShared makes the Lobby's windows, and these are built over the
    // delegate. The screen makers may therefore store the closure, but must not call it before
    // composeDelegate() has run.
    m_files = makeFileScreens(*m_context, *m_ui, *m_publishSheets, lobbyShared);
    DestinationScreens screens = makeMemoryScreens(*m_context, *m_ui);
    addConversationScreens(screens, *m_context, *m_ui, lobbyShared);
    addRoomsScreens(screens, *m_context, *m_ui, lobbyShared);
    addTeamScreens(screens, *m_context, *m_ui, [this](const QString &agentId) {
        // The null test covers the time before composeTerminals() and the time after the
        // destructor has let the agent windows go; both count as having no window.
        return m_agentWindows && m_agentWindows->hasWindow(agentId);
    });
    addFileScreens(screens, *m_context, m_files);
    addUsageScreens(screens, *m_context, *m_ui);
    addHostingScreens(screens, *m_context, *m_ui);
    addSettingsScreens(screens, *m_context, *m_ui, settingsHooks());
    // The screens are moved in here, so a new add...Screens() call belongs above this line.
    m_chrome = makeNavigationChrome(*m_context, *m_ui, std::move(screens), *m_files.objectPages);
    composeDelegate();
    composeTray();
    composeCommands();
    composeBootstrap();
    composeTerminals();
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &TallowinApp::lastWindowClosed);
}

// The dialogs get a closure for their parent and not a pointer, because the dashboard is made by
// the first openDashboard(), well after this runs.
void TallowinApp::composeMainWindowDialogs()
{
    // A room's child boards are deleted only once the person says so in the main window.
    m_context->rooms().purgeConfirmation.install(std::make_unique<ChildBoardPurgeDialog>(
        m_ui->dialogs(), [this]() -> QWidget * { return m_dashboard; }));
    m_modelCleanup = std::make_unique<EmbeddedModelCleanupDialog>(
        m_ui->dialogs(), m_context->agentControl().models,
        [this]() -> QWidget * { return m_dashboard; });
}

SettingsScreenHooks TallowinApp::settingsHooks()
{
    return {
        // The Agents pane of the selected workspace, its team routes through the program's
        // router; its consoles are made after the screens.
        .agentsPane =
            [this](const QString &workspaceId, QWidget *parent) {
                return makeAgentsPane(*m_context, *m_ui, router(), agentWindows(),
                                      embeddedModelCleanup(), workspaceId, parent);
            },
        .resetRunner = [this]() -> FactoryResetRunner & { return factoryResetRunner(); },
    };
}

// The closures hold references into the context, which outlives the delegate they are handed to:
// the destructor deletes the delegate while the context is still a live member.
QuitCollaborators TallowinApp::quitCollaborators()
{
    TerminalRegistry &terminals = m_context->terminals().registry;
    AgentWorkingRegistry &working = m_context->liveState().working;
    TallowinKit::Clock &clock = m_context->clock();
    // The crash sentinel: the previous run's evidence once, for the first reconciliation to
    // announce, then this run's watch; an orderly quit ends it.
    CrashSentinel &sentinel = m_context->diagnostics().crashSentinel;
    DiagnosticsServices &diagnostics = m_context->diagnostics();
    return QuitCollaborators {
        // Quitting asks first only while an agent with a pane here is in a turn.
        .workingAgentIds =
            [&terminals, &working, &clock, &pauses = m_context->terminals().pauses] {
                return workingAgentIds(
                    terminals, working, clock.now(), [&terminals, &pauses](const QString &agentId) {
                        // A pause counts only while the pane is not in fact working. A paused
                        // agent with no pane or an idle one counts as paused; a paused agent whose
                        // pane still works does not, and neither does one that was not paused.
                        const TerminalRuntime *pane = terminals.runtime(agentId);
                        return pauses.isPaused(agentId) && !(pane && pane->isWorking());
                    });
            },
        .confirm = [this](const QuitConfirmationText &text) { return confirmQuit(text); },
        .terminateAllPanes
        = [&terminals](const QString &reason) { terminals.terminateAll(reason); },
        .markCleanExit = [&sentinel] { sentinel.stop(); },
        // The debug mirror's routes and relay first; the server they ride on, the intake's, last.
        .stopLocalServers =
            [&diagnostics] {
                diagnostics.debugMirror.stop();
                diagnostics.debugMirror.stopRelay();
                diagnostics.debugMirror.reset();
                diagnostics.localIntake.stop();
            },
        .endWorkInFlight =
            [context = m_context.get()](TallowinKit::CancellationToken limit) {
                return context->endWorkInFlight(std::move(limit));
            },
        // Not QCoreApplication::quit(), which asks every window to close first and stops at the
        // first that refuses (an agent's console only hides).
        .terminate =
            [this] {
                // Queued, so the loop is left after the quit sequence's own call has returned and
                // not in the middle of it. If this object is destroyed first, Qt drops the call.
                // The flag is set by exec() around the loop; delivered outside of it, the call
                // does nothing.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (m_eventLoopRunning)
                            QCoreApplication::exit(0);
                    },
                    Qt::QueuedConnection);
            },
    };
}

// Gathers what the delegate needs as closures and creates it. The start entries wrap calls that
// the delegate makes later, so composing does not start the updater, the intake or the mirror. The
// quit sequence exists from here on, and the steps after this one rely on it.
void TallowinApp::composeDelegate()
{
    TerminalRegistry &terminals = m_context->terminals().registry;
    AgentWorkingRegistry &working = m_context->liveState().working;
    CrashSentinel &sentinel = m_context->diagnostics().crashSentinel;
    DiagnosticsServices &diagnostics = m_context->diagnostics();
    // The intake listens from launch on, mirror or not; its publisher follows at once.
    WorkspaceDebugInjector &injector = m_context->debugInjection().injector;
    // A published page's room comes to the front with the window.
    injector.bringToFront = [this] { activate(); };
    // A notification's Open brings its window back whatever its state, as every road that
    // means "show me" does.
    if (auto *scheduler = dynamic_cast<UserNotificationScheduler *>(
            m_context->shell().notifications.scheduler.get()))
        scheduler->activate = [](QWindow *window) {
            // The scheduler hands over a QWindow, while bringWindowBack() takes the widget that
            // owns it, hence the walk. A widget with no native window yet has a null handle and
            // does not match.
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->windowHandle() == window) {
                    bringWindowBack(top);
                    return;
                }
            }
            // Reached when no top-level widget owns the window; it is then raised and activated
            // directly.
            window->raise();
            window->requestActivate();
        };
    // The rings fill from here on; each stored switch is read on its own.
    // The same injector answers the mirror's write and listing routes; the mirror hands them to
    // the server at each start.
    diagnostics.debugMirror.setInjector(&injector);
    WorkspaceRealtime &realtime = m_context->realtime();
    NetworkHealthStore &networkHealth = m_context->shell().networkHealth;
    // The loopback pages' avatar pictures are the program's own.
    diagnostics.castPages->avatarPicture
        = [](int index) { return agentAvatarPicture(index, castAvatarSide); };
    UpdateController &updates = m_context->shell().updates;
    CloudflareStatusStore &platformStatus = m_context->platformStatus();
    // Without a publishable key there is no hosted client, and links are dropped.
    std::function<void(const QUrl &)> handleAuthRedirect = [](const QUrl &) {};
    if (HostedAuthClient *hosted = m_context->signIn().hostedAuth.get()) {
        // Owned here and lent to the shell as a plain pointer, which the destructor takes back
        // with setInteractiveSignIn(nullptr) before this member goes.
        m_sheetSignIn = std::make_unique<SheetSignIn>(*this);
        m_context->shell().setInteractiveSignIn(m_sheetSignIn.get());
        // This replaces the handler that ignores links. The guarded pointer lets the delegate keep
        // the closure: a redirect that arrives after the client is gone is dropped.
        handleAuthRedirect = [client = QPointer<HostedAuthClient>(hosted)](const QUrl &url) {
            if (client)
                client->handleRedirect(url);
        };
    }
    DelegateServices services {
        .startCrashSentinel =
            [context = m_context.get(), &sentinel] {
                context->setPendingCrashEvidence(sentinel.previousRunEvidence());
                sentinel.start();
            },
        .startPlatformStatus = [&platformStatus] { platformStatus.start(); },
        .startUpdater = [&updates] { updates.start(); },
        .startLocalIntake =
            [&diagnostics, &injector] {
                diagnostics.localIntake.start();
                diagnostics.localIntake.setInjector(&injector);
            },
        .startDebugMirror =
            [&diagnostics, &preferences = m_context->preferences()] {
                // The watchdog and activate() run whatever the preferences say. The mirror's start
                // and the relay's are tested apart: with the mirror off and the remote debugger
                // on, startRelay() is called without start().
                DebugMirror &mirror = diagnostics.debugMirror;
                mirror.startStallWatchdog();
                mirror.activate();
                if (preferences.debugMirrorEnabled())
                    mirror.start();
                if (preferences.remoteDebuggerEnabled())
                    mirror.startRelay();
            },
        // The time asleep counts neither as a quiet turn nor in elapsed times.
        .shiftWorkingForSleep
        = [&working](TallowinKit::Milliseconds gap,
                     const QDateTime &now) { working.shiftForSleep(gap, now); },
        .relayoutAgentTerminals = [&terminals] { terminals.relayoutAgentViews(); },
        .refreshRoster = [&realtime] { realtime.refreshRoster(); },
        .refreshPlatformStatus = [&platformStatus] { platformStatus.refresh(); },
        .recordPathVerdict
        = [&networkHealth](
              NetworkPathDebouncer::Verdict verdict) { networkHealth.applyPathVerdict(verdict); },
        .handleAuthRedirect = std::move(handleAuthRedirect),
    };
    // The delegate gets its quit collaborators in the constructor, so quitCollaborators() runs
    // right here and must not need anything that later compose steps make. Its closure for the
    // confirmation and the one for leaving the loop reach back into this object when they are
    // called.
    m_delegate = new AppShellDelegate(
        std::move(services), m_context->shell().hooks, m_context->notificationHub(),
        m_context->defaults(), m_context->clock(), m_context->sleeper(), quitCollaborators(), this);
    connect(m_delegate, &AppShellDelegate::activateRequested, this, &TallowinApp::activate);
    // Watch for termination signals before this copy becomes reachable.
    m_signals = new TerminationSignals(this);
    // Termination signals and a quit asked for through the single instance take the unattended
    // path. The menus, the tray, the main window and the session manager go through requestQuit()
    // instead.
    connect(m_signals, &TerminationSignals::quitRequested, &m_delegate->quitSequence(),
            &QuitSequence::requestUnattendedQuit);
    // The shell holds this as a plain pointer. It is set during construction because
    // openDashboard() and openConnectTools() both take the shell's console when they build their
    // views.
    m_scriptConsole = std::make_unique<WindowScriptConsole>(m_context->terminals().descriptorWatch);
    m_context->shell().setScriptConsole(m_scriptConsole.get());
}

void TallowinApp::composeCommands()
{
    AppContext *context = m_context.get();
    UpdateController &updates = context->shell().updates;
    ShellCommands::Actions actions {.openDashboard = [this] { openDashboard(); },
                                    .openHelp = [this] { openHelp(); },
                                    .newConsole = [this] { openConsole(); },
                                    .openLobby = [this] { openLobby(); },
                                    .openConnectTools = [this] { openConnectTools(); },
                                    .quit = [this] { m_delegate->quitSequence().requestQuit(); },
                                    .updatesConfigured
                                    = [&updates] { return updates.configured(); },
                                    .checkForUpdates = [&updates] { updates.checkForUpdates(); },
                                    .markMoment = std::nullopt};
    // Asked once, so the Help item keeps this answer for the whole run, while the tray asks again
    // for each snapshot of its menu.
    if (context->diagnostics().momentMarking.canMark())
        actions.markMoment = [context] { markMoment(*context); };
    // Made without a parent, ahead of the main window, so that the commands and their shortcuts
    // exist even when no dashboard has been opened. openDashboard() hands the bar to the window
    // later; until then it is this object's to delete.
    m_menuBar = new QMenuBar;
    m_commands = new ShellCommands(m_menuBar, context->notificationHub(), std::move(actions));
    m_ui->shareWithWindows(m_commands->commands());
}

void TallowinApp::composeTray()
{
    m_tray = new TrayIcon(this);
    connect(m_tray, &TrayIcon::openConnectToolsRequested, this, [this] { openConnectTools(); });
    connect(m_tray, &TrayIcon::openDashboardRequested, this, &TallowinApp::openDashboard);
    connect(m_tray, &TrayIcon::newConsoleRequested, this, [this] { openConsole(); });
    connect(m_tray, &TrayIcon::openCoordinationRequested, this, [this] { openCoordination(); });
    connect(m_tray, &TrayIcon::quitRequested, m_delegate,
            [this] { m_delegate->quitSequence().requestQuit(); });
    connect(m_tray, &TrayIcon::activated, this, &TallowinApp::reopen);
    connect(&m_context->terminals().attentionCenter, &TerminalAttentionCenter::pendingCountChanged,
            m_tray, &TrayIcon::setPendingCount);
    // The signal reports changes, so the count that already stands is fetched once by hand. The
    // badge total below is seeded in the same way.
    m_tray->setPendingCount(m_context->terminals().attentionCenter.pendingCount());
    bindTrayMenu();
    // The tooltip carries the launcher badge's total; only the panes turn the icon.
    connect(m_context.get(), &AppContext::badgeTotalChanged, m_tray,
            [this] { m_tray->setAttentionTotal(m_context->badgeTotal()); });
    m_tray->setAttentionTotal(m_context->badgeTotal());
}

void TallowinApp::composeBootstrap()
{
    m_bootstrap = new StartupBootstrap(*m_context, this);
    // The load state, the session and the workspace list all lead to one slot that rebuilds the
    // whole status from what is current, so it does not matter in which order their signals
    // arrive.
    connect(m_bootstrap, &StartupBootstrap::loadStateChanged, this,
            &TallowinApp::showDashboardStatus);
    connect(m_bootstrap, &StartupBootstrap::finished, this, &TallowinApp::bootstrapFinished);
    m_workspaceList = new WorkspaceListModel(m_context->signIn().workspace, this);
    connect(&m_context->signIn().session, &SessionController::stateChanged, this,
            &TallowinApp::showDashboardStatus);
    connect(&m_context->signIn().workspace, &WorkspaceSession::workspacesChanged, this,
            &TallowinApp::showDashboardStatus);

    m_context->notificationHub().observe(ShellNotification::openDashboard, this,
                                         [this](const QVariant &) { openDashboard(); });
    // "Finish setup" and the replay: the setup wizard's sheet over the dashboard.
    m_context->notificationHub().observe(ShellNotification::openSetup, this,
                                         [this](const QVariant &) { openSetup(); });
}

FactoryResetRunner &TallowinApp::factoryResetRunner()
{
    // The maker reads the delegate's quit sequence, since the relaunch after a reset goes through
    // it. This must therefore not be called before composeDelegate(); the settings hook keeps to
    // that by asking when the Reset pane is built.
    return m_factoryResets.runner([this] {
        AppContext &context = *m_context;
        FactoryResetRelaunch relaunch {&m_delegate->quitSequence()};
        FactoryResetDependencies deps = FactoryResetDependencies::live(
            context.sourcesModels(), &context.signIn().workspace, context,
            &context.signIn().session, std::move(relaunch));
        return std::make_unique<FactoryResetRunner>(std::move(deps),
                                                    context.coordination().telemetry);
    });
}

void TallowinApp::composeTerminals()
{
    AppContext &context = *m_context;
    QuitSequence &quit = m_delegate->quitSequence();
    // Held by the application because the view factory below captures it by reference: it has to
    // outlive each terminal view made through that factory. Its quit test refers to the delegate's
    // quit sequence, which must be there just as long.
    m_surfaceServices.reset(new TerminalSurfaceServices {
        context.terminals().descriptorWatch, context.terminals().childLedger,
        context.diagnostics().debugMirror, [&quit] { return quit.isQuitting(); }});
    TerminalSurfaceServices &surfaces = *m_surfaceServices;
    const auto viewFactory = [this, &context, &surfaces](const TerminalLaunchRequest &request,
                                                         QWidget *parent) -> QWidget * {
        // Built anew for each view, while the surfaces inside are shared. The spawn settings and
        // the managed folder are closures, so a change made after the view was built is seen the
        // next time it asks.
        StandaloneTerminalServices services {
            .workspace = context.workspaceServices(),
            .surfaces = surfaces,
            .spawnSettings = [&context] { return context.paneSpawnSettings(); },
            .managedWorkspaceDir = [&context] { return context.managedWorkspaceDir(); },
            .sessions = context.terminals().sessions,
            .dialogs = m_ui->dialogs(),
            .openDashboard = [this] { openDashboard(); }};
        return new StandaloneTerminalView(request, std::move(services), parent);
    };
    // One factory serves both kinds of window: plain consoles get it through this member, the
    // agents' windows through their services below. A change to it reaches both.
    m_consoleFactory = viewFactory;
    m_agentWindows = std::make_unique<AgentTerminalWindows>(AgentTerminalWindows::Services {
        context.terminals().sessions, context.terminals().registry, context.defaults(),
        context.clock(), context.diagnostics().debugMirror, viewFactory,
        [this](QWidget *window) { m_ui->attachWindow(window); }});
    // The context keeps this plain pointer, in the closure and beside it. The destructor therefore
    // calls setConsoleWindows({}, nullptr) before it resets m_agentWindows; otherwise the context
    // would be left with a window table that is gone.
    AgentTerminalWindows *windows = m_agentWindows.get();
    context.setConsoleWindows(
        [windows](const QString &agentId) {
            windows->reveal(agentId, TerminalConsoleVisibility::RevealReason::Reattach);
        },
        windows);
    composeAgentLifecycle();
}

void TallowinApp::composeAgentLifecycle()
{
    AgentLifecycleController &lifecycle = m_context->agentControl().lifecycle;
    // An adapter over the agents' windows, which the lifecycle controller holds as a plain
    // pointer. What this method installs on the controller is removed in the destructor, and a
    // further hook added here needs its reset there.
    m_lifecycleConsoles = std::make_unique<LifecycleConsoleWindows>(*m_agentWindows);
    lifecycle.setConsoleWindows(m_lifecycleConsoles.get());
    ShellToastCenter *toasts = &m_context->shell().toasts;
    lifecycle.showToast = [toasts](const QString &text) { toasts->show(text); };
    // The starting cue shows only once the dashboard has installed its panel.
    UIContext *ui = m_ui.get();
    RecipeStore *recipes = &m_context->teams().recipes;
    lifecycle.showStartingCue = [ui, recipes](const DiscussionAgent &agent) {
        if (!ui->motionCuePanel().isInstalled())
            return;
        // No cue for this agent is an ordinary answer, and then nothing shows.
        if (const std::optional<TWMotionCue> cue
            = TWMotionCue::starting(agent, *recipes, ui->videos()))
            ui->motionCues().show(*cue);
    };
}

void TallowinApp::lastWindowClosed()
{
    // Without a tray nothing would be left to bring a window back: closing the last window quits.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        m_delegate->quitSequence().requestQuit();
}

TallowinApp::~TallowinApp()
{
    // Cancelled before anything is deleted. It ends the launch check's sleep, and a check that
    // resumes from here on sees the cancelled token and leaves without touching the windows.
    m_closing->cancel();
    // The windows and the delegate refer to the context's services: end them first. A console's
    // panes ask the delegate's quit sequence whether the application quits, so consoles go first.
    const auto consoles = m_consoles.values();
    for (const auto &console : consoles)
        delete console; // each removes itself from the map as it goes
    // The context outlives the windows, so the pointers and closures lent to its services are
    // withdrawn before the objects behind them go. A new hook into a context service that refers
    // to this object should be undone in this stretch.
    m_context->setConsoleWindows({}, nullptr);
    m_context->rooms().purgeConfirmation.install(nullptr);
    m_context->hosting().center.setPanelMaker({});
    AgentLifecycleController &lifecycle = m_context->agentControl().lifecycle;
    lifecycle.setConsoleWindows(nullptr);
    lifecycle.showStartingCue.reset();
    lifecycle.showToast.reset();
    // The adapter refers to the agents' windows, so it goes before them.
    m_lifecycleConsoles.reset();
    m_agentWindows.reset();
    // A copy: each window leaves the table as it goes.
    for (const QPointer<HelpWindow> &help : m_helpWindows.values())
        delete help;
    // Goes before the dashboard on purpose: its destroyed handler calls followSheets(), which
    // still talks to the dashboard's shell and to the sign-in offer.
    delete m_connectTools;
    delete m_dashboard;
    delete m_menuBar; // a main window never made leaves it to this
    m_context->shell().setInteractiveSignIn(nullptr);
    // After the dashboard: its discussion list draws with the Lobby's feed services.
    m_lobby.reset();
    // The consoles and the Lobby's windows were built over the delegate and are gone by now. The
    // four objects here are deleted by hand because child objects left to QObject's destructor
    // would outlive the members, and they use the context.
    delete m_delegate;
    delete m_tray;
    delete m_workspaceList;
    delete m_bootstrap;
}

void TallowinApp::launch()
{
    m_ui->followDesktop();
    m_context->shell().readNotificationPermission();
    m_delegate->applicationDidFinishLaunching(m_arguments, m_instance);
    QuitSequence &quit = m_delegate->quitSequence();
    if (m_instance) {
        // Without a single-instance guard there is no other copy to listen to, and both
        // connections are left out.
        connect(m_instance, &SingleInstance::quitRequested, &quit,
                &QuitSequence::requestUnattendedQuit);
        connect(m_instance, &SingleInstance::urlsReceived, m_delegate, &AppShellDelegate::openURLs);
    }
    // The end of the desktop session is treated like the menu's Quit; the session manager itself
    // is not answered here.
    connect(qApp, &QGuiApplication::commitDataRequest, &quit,
            [&quit](QSessionManager &) { quit.requestQuit(); });
    connect(qApp, &QGuiApplication::focusWindowChanged, m_delegate,
            [this](QWindow *window) { m_delegate->windowDidBecomeMain(window); });

    // Shown whether a tray is there or not: the icon docks in a tray that starts later.
    m_tray->show();
    // An ordinary start shows its dashboard at once, as the desktop opens an application's first
    // window; the check then finds it. A hosting start opens none, and a launch that carries links
    // lets them open what they open first.
    if (!m_delegate->isHostingStart()
        && SingleInstance::urlsFromArguments(m_arguments, m_context->info().bundleIdentifier())
               .isEmpty())
        openDashboard();
    // The returned task is dropped. A QCoro task starts at once and runs on without its Task
    // object, which is why runLaunchCheck() has to guard itself against this object's end.
    runLaunchCheck();
}

int TallowinApp::exec()
{
    // Read by the quit sequence's terminate step, which leaves the loop only while this is set. It
    // spans exactly the call of QApplication::exec().
    m_eventLoopRunning = true;
    const int code = QApplication::exec();
    m_eventLoopRunning = false;
    return code;
}

QCoro::Task<> TallowinApp::runLaunchCheck()
{
    // One check for the life of the application: a second call returns at once, even while the
    // first still sleeps.
    if (m_launchChecked)
        co_return;
    m_launchChecked = true;
    QPointer<TallowinApp> self = this;
    // A local copy, because after the wait the member may be gone with the object. The frame's own
    // token can still be asked.
    const TallowinKit::CancellationToken closing = m_closing;
    const bool waited = co_await m_context->sleeper().sleep(launchCheckDelay, closing);
    // The clock may end the wait while this is being destroyed, when `self` still points here.
    if (!waited || closing->isCancelled() || !self)
        co_return;
    const bool hosted = self->m_delegate->isHostingStart();
    const bool hasWindow = hasMainCapableWindow(QGuiApplication::topLevelWindows());
    // Four outcomes follow. OpenDashboard shows the window; RunBootstrap with a tray runs the
    // bootstrap with no window; RunBootstrap without a tray shows the window as well; any other
    // action does nothing. The bootstrap is not called beside openDashboard(), since the window
    // starts it once its content has appeared.
    const LaunchCheckAction action = launchCheckAction(hosted, hasWindow);
    // Without a tray a windowless host would be invisible: it shows the dashboard instead.
    if (action == LaunchCheckAction::OpenDashboard
        || (action == LaunchCheckAction::RunBootstrap && !QSystemTrayIcon::isSystemTrayAvailable()))
        self->openDashboard();
    else if (action == LaunchCheckAction::RunBootstrap)
        co_await self->bootstrap();
}

void TallowinApp::openDashboard()
{
    // The first call builds the window and all that hangs on it; later calls skip to the last
    // line. The parts inside are made in dependency order, and the signals connected here are
    // connected once, so code that should run at each opening belongs after this block.
    if (!m_dashboard) {
        m_dashboard = new DashboardWindow();
        // It comes back where the person left it, as large, maximised or not.
        new SavedWindowFrame(m_dashboard, m_context->defaults(), QStringLiteral("tw.dashboard"));
        m_ui->attachWindow(m_dashboard);
        addDebugObserverIndicator(*m_dashboard->titleBar(), m_context->diagnostics().debugMirror);
        // The cue panel is installed ahead of the bootstrap, because a starting cue asked for
        // while no panel is installed is dropped and not kept for later.
        connect(m_dashboard, &DashboardWindow::contentAppeared, this, [this] {
            m_ui->motionCuePanel().install(m_dashboard);
            bootstrap();
        });
        connect(m_dashboard, &DashboardWindow::firstFrameDrawn, this,
                [this] { m_ui->startupMarks().drawn(StartupMarks::Part::FirstWindow); });
        connect(m_dashboard, &DashboardWindow::quitRequested, m_delegate,
                [this] { m_delegate->quitSequence().requestQuit(); });
        connect(m_dashboard, &DashboardWindow::openConsoleRequested, this,
                [this] { openConsole(); });
        connect(m_dashboard, &DashboardWindow::openHelpRequested, this, [this] { openHelp(); });
        AppContext *context = m_context.get();
        DashboardWindow *dashboard = m_dashboard;
        // The sign-in closure relies on m_dashboard, which is set by now. The fix presenter is
        // made further down, so its closure tests for it: a reason that arrives before then is
        // ignored.
        m_shell = new DashboardShell({*context, *m_ui, *m_router, *m_chrome,
                                      [this] { presentSignIn(); }, [this] { openDashboard(); },
                                      participantsRoutes(),
                                      [this](ConnectionFixReason reason) {
                                          if (m_fixPresenter)
                                              m_fixPresenter->present(reason);
                                      }},
                                     dashboard);
        // Must come before the workspace menu, which is built on dashboard->menuBar(), so that it
        // joins the bar holding the shell's commands.
        dashboard->setMenuBar(m_menuBar);
        UpdateController &updates = context->shell().updates;
        // An update the person asked about: a notice whose button opens its release page.
        auto *updateNotice = new TWDialogRequester(m_ui->dialogs(), dashboard);
        connect(&updates, &UpdateController::updateAnnounced, updateNotice,
                [updateNotice, &updates](const UpdateFeedChecker::Item &item) {
                    // The item is a reference that need not outlast the signal, while the button
                    // is pressed later; so the link is copied into the button's closure, and the
                    // title is read now.
                    TWDialogSpec spec;
                    spec.kind = TWDialogSpec::Kind::Notice;
                    spec.key = QStringLiteral("updateAvailable");
                    spec.symbol = QStringLiteral("square.and.arrow.down");
                    spec.title = updates.lastResultText();
                    spec.body = QStringLiteral("Your package manager installs it; the release "
                                               "page says how.");
                    spec.primary = {
                        QStringLiteral("Open Release Page"),
                        [link = item.link](const QString &) { QDesktopServices::openUrl(link); }};
                    spec.cancelTitle = QStringLiteral("Later");
                    updateNotice->setSpec(spec);
                });
        m_workspaceMenu = new WorkspaceMenu(
            dashboard->menuBar(), *m_workspaceList, [this, context](const QString &id) {
                QCoro::connect(context->useCases().workspaceSwitch.switchTo(id), this, [] {});
            });
        m_signInOffer = new CLISignInOffer(
            dashboard, [context] { return context->teams().recipes.seatedPersonas(); },
            {context->terminals().cliReadiness, context->shell().scriptConsole(), m_ui->helpLinks(),
             context->teams().recipes, context->sleeper(), loginShellPath()},
            dashboard);
        // The signal's own argument is not used: followSheets() asks the wizard itself whether it
        // is presented. The two arguments passed carry the state of the other two sheets.
        connect(&m_shell->setupWizard(), &ShellSetupWizard::presentedChanged, this,
                [this] { followSheets(bool(m_authSheet), bool(m_connectTools)); });
        // Catches up with what happened before the window existed. Agent Tools can be opened from
        // the tray first, and followSheets() had no shell or offer to tell then.
        followSheets(bool(m_authSheet), bool(m_connectTools));
        // The readiness probes fork login shells: they start once the window is on screen.
        connect(m_dashboard, &DashboardWindow::firstFrameDrawn, m_signInOffer,
                [offer = m_signInOffer] { offer->start(); });
        // An agent whose pane waits for a sign-in offers its tool's sheet.
        context->notificationHub().observe(
            ShellNotification::agentNeedsSignIn, m_signInOffer,
            [offer = m_signInOffer](const QVariant &payload) {
                // A payload that is no map, or has no "kind", yields an empty string, and
                // offerFor() is still called with it.
                offer->offerFor(payload.toMap().value(QStringLiteral("kind")).toString());
            });
        // A workspace list that keeps failing to load offers its fix here.
        DashboardRouter *router = m_router.get();
        m_fixPresenter = new ConnectionFixPresenter(
            m_context->shell().recovery, m_ui->helpLinks(), m_dashboard,
            [router] { router->openSettings(std::nullopt); });
        // Status changes that came before the workspace menu was made were ignored, so the current
        // state is shown once here.
        showDashboardStatus();
    }
    // Whatever its state: closed to the tray, minimised (it comes back as it was), elsewhere.
    bringWindowBack(m_dashboard);
}

void TallowinApp::activate()
{
    // Unlike openDashboard(), this neither makes the window nor shows one that was closed to the
    // tray. It is meant for events that should bring forward a dashboard the person already has
    // up.
    if (!m_dashboard || !m_dashboard->isVisible())
        return;
    bringWindowBack(m_dashboard);
}

void TallowinApp::reopen()
{
    // The main window comes back whenever it is not up, whatever other window is (Agent Tools,
    // a console): the tray is the one way back to it.
    const bool shown = m_dashboard && m_dashboard->isVisible() && !m_dashboard->isMinimized();
    // The delegate hears of the request first, with the state from before anything moves. Then a
    // dashboard that is up comes forward; one that is missing, hidden or minimised is opened under
    // the Regular policy. Under another policy activate() runs, which does nothing for a missing
    // or hidden window but still brings back a minimised one, as Qt counts that as visible.
    m_delegate->handleReopen(shown);
    // A background host is answered by the delegate's notification instead.
    if (!shown && m_delegate->activationPolicy() == AppShellDelegate::ActivationPolicy::Regular)
        openDashboard();
    else
        activate();
}

ConsoleWindow *TallowinApp::openConsole(std::optional<TerminalLaunchRequest> request)
{
    const TerminalLaunchRequest value = request.value_or(TerminalLaunchRequest::fresh());
    // A request that names an agent belongs to the agents' windows, not to the table of plain
    // consoles. The null returned here means the window is kept elsewhere, not that opening
    // failed.
    if (value.namesAgent()) {
        m_agentWindows->reveal(*value.agentID, TerminalConsoleVisibility::RevealReason::Reattach);
        return nullptr;
    }
    // Plain consoles are keyed by the request's id, so opening the same request twice brings back
    // the first window. The entry is removed when the window is destroyed, not when it is hidden.
    if (ConsoleWindow *open = m_consoles.value(value.id)) {
        bringWindowBack(open);
        return open;
    }
    auto *window = new ConsoleWindow(value, m_consoleFactory);
    m_ui->attachWindow(window);
    m_consoles.insert(value.id, window);
    connect(window, &QObject::destroyed, this, [this, id = value.id] { m_consoles.remove(id); });
    window->show();
    return window;
}

HelpWindow *TallowinApp::openHelp(std::optional<QString> slug)
{
    // Help windows are kept one to a link, and a call without a slug is a link too. Two plain
    // calls give the same window, and a call with a slug opens another beside it. The slug has
    // been moved into the link, so the code below reads link.slug.
    const HelpDeepLink link {std::move(slug)};
    if (HelpWindow *open = m_helpWindows.value(link)) {
        bringWindowBack(open);
        return open;
    }
    auto *window = new HelpWindow({m_context->diagnostics().helpCorpus.get(),
                                   m_context->conversations().markdown, m_context->info(),
                                   m_context->terminals().cliReadiness, m_context->sleeper()},
                                  link.slug);
    m_ui->attachWindow(window);
    m_helpWindows.insert(link, window);
    connect(window, &QObject::destroyed, this, [this, link] { m_helpWindows.remove(link); });
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void TallowinApp::bindTrayMenu()
{
    AppContext *context = m_context.get();
    m_tray->setMenuSource([context] {
        // A new snapshot is built at each call of the source, so the menu needs no signals to stay
        // current. With no workspace selected the name keeps its default.
        MenuBarSnapshot snapshot;
        if (const std::optional<WorkspaceDTO> &selected = context->signIn().workspace.selected())
            snapshot.workspaceName = selected->name;
        const AuthState::Kind session = context->signIn().session.state().kind;
        snapshot.health = connectionHealth(*context);
        // Read once and used for both the hosting line and the count, so the two cannot disagree
        // within one menu.
        const int waiting = context->terminals().attentionCenter.pendingCount();
        snapshot.hostingLine
            = hostingStatusLine(context->defaults().boolValue(AppPreferences::hostingModeKey),
                                int(context->terminals().registry.liveAgentIDs().size()), waiting);
        snapshot.waitingPanes = waiting;
        snapshot.hasMainCapableWindow = hasMainCapableWindow(QGuiApplication::topLevelWindows());
        snapshot.signedIn = session == AuthState::Kind::SignedIn;
        snapshot.canMarkMoment = context->diagnostics().momentMarking.canMark();
        return menuItems(snapshot);
    });
    connect(m_tray, &TrayIcon::connectionRequested, this, [context] {
        repairConnection(context->signIn().session, context->shell().interactiveSignIn(),
                         context->shell().recovery);
    });
    connect(m_tray, &TrayIcon::signOutRequested, this,
            [context] { context->signIn().session.signOut(); });
    connect(m_tray, &TrayIcon::markMomentRequested, this, [context] { markMoment(*context); });
}

void TallowinApp::openCoordination()
{
    // The console is one of the main window's destinations; the window opens first, so its
    // router hears the request.
    openDashboard();
    m_context->notificationHub().post(
        ShellNotification::selectDestination,
        ShellNotification::destinationPayload(rawValue(AppDestination::Coordination)));
}

CoordinationWindow *TallowinApp::openLobby()
{
    return lobbyWindows().open();
}

ParticipantsSidebarRoutes TallowinApp::participantsRoutes()
{
    DashboardRouter *router = m_router.get();
    // The routes may be called before the consoles or the dashboard's shell exist, and after they
    // are gone, so those that use them test first and otherwise do nothing or answer false. A
    // hidden console still counts for hasConsoleWindow but not for consoleVisible.
    return {.revealConsole =
                [this](const QString &agentId) {
                    if (m_agentWindows)
                        m_agentWindows->reveal(agentId,
                                               TerminalConsoleVisibility::RevealReason::Caution);
                },
            .toggleConsole =
                [this](const QString &agentId) {
                    if (m_agentWindows)
                        m_agentWindows->toggle(agentId);
                },
            .bulk =
                [this](const QList<DiscussionAgent> &agents, ParticipantBulkKind kind) {
                    if (m_shell)
                        m_shell->prompts().bulkPower(agents, kind);
                },
            .manageTeams =
                [this, router](const std::optional<QString> &teamId) {
                    // The router is called directly here and not through a notification, so the
                    // window can be opened afterwards; openCoordination() posts and must open it
                    // first. No team id leads to the Team destination as a whole.
                    if (teamId)
                        router->manageTeam(*teamId);
                    else
                        router->select(AppDestination::Team);
                    openDashboard();
                },
            .hasConsoleWindow =
                [this](const QString &agentId) {
                    return m_agentWindows && m_agentWindows->hasWindow(agentId);
                },
            .consoleVisible =
                [this](const QString &agentId) {
                    return m_agentWindows && m_agentWindows->isVisible(agentId);
                }};
}

LobbyWindows &TallowinApp::lobbyWindows()
{
    // Made on the first request, from the Lobby itself or from a screen that wants its feed
    // services. The delegate is dereferenced here, so the call must not come before
    // composeDelegate().
    if (!m_lobby) {
        DashboardRouter *router = m_router.get();
        LobbyWindows::Routes routes {
            .agentSettings =
                [this, router] {
                    router->openSettings(QStringLiteral("agents"));
                    openDashboard();
                },
            .revealConsole =
                [this](const QString &agentId) {
                    if (m_agentWindows)
                        m_agentWindows->reveal(agentId,
                                               TerminalConsoleVisibility::RevealReason::Caution);
                },
            .participants = [this](const QString &workspaceId) -> QWidget * {
                auto *sidebar = makeParticipantsSidebar(
                    *m_context, *m_ui, {workspaceId, {}, {}, {}}, participantsRoutes());
                sidebar->setFixedWidth(280);
                return sidebar;
            }};
        m_lobby = std::make_unique<LobbyWindows>(*m_context, *m_ui, *m_delegate, std::move(routes));
    }
    return *m_lobby;
}

CoordinationWindow *TallowinApp::lobbyIfOpen() const
{
    // Looks without making anything: lobbyWindows() would create the windows' owner as a side
    // effect.
    return m_lobby ? m_lobby->ifOpen() : nullptr;
}

CLISignInOffer *TallowinApp::signInOffer() const
{
    return m_signInOffer;
}

FinishSetupRowEnvironment *TallowinApp::finishSetupEnvironment() const
{
    // Null until the dashboard has been opened once, so callers have to test it, as the Agent
    // Tools window does.
    return m_shell ? &m_shell->finishSetup() : nullptr;
}

DashboardShell *TallowinApp::dashboardShell() const
{
    return m_shell;
}

WorkspaceMenu *TallowinApp::workspaceMenu() const
{
    return m_workspaceMenu;
}

ShellCommands *TallowinApp::commands() const
{
    return m_commands;
}

void TallowinApp::setChrome(std::unique_ptr<DashboardChrome> chrome)
{
    // A null argument gives the plain chrome, so m_chrome can be dereferenced in either case. The
    // dashboard's shell is handed *m_chrome when the window is first made; a replacement belongs
    // before that moment.
    m_chrome = chrome ? std::move(chrome) : std::make_unique<DashboardChrome>();
}

QWidget *TallowinApp::openConnectTools()
{
    if (!m_connectTools) {
        // A top-level window with no parent, so it can show without the dashboard and stay when
        // that is closed. It is deleted on close, and the next call builds a new one with fresh
        // readiness checks.
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setObjectName(QStringLiteral("tallowin.connectTools"));
        window->setWindowTitle(QStringLiteral("Agent Tools"));
        window->resize(880, 900);
        closeOnEscape(window);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // "Look around first" leaves the setup for later; the dashboard then reminds.
        layout->addWidget(new ConnectCLIView(
            m_context->terminals().cliReadiness, m_context->shell().scriptConsole(),
            m_ui->helpLinks(), m_context->sleeper(),
            [this, window] {
                // When the dashboard has not been opened there is no reminder to set, and the
                // window simply closes.
                if (FinishSetupRowEnvironment *environment = finishSetupEnvironment())
                    environment->setLookAroundDismissed();
                window->close();
            },
            window));
        m_ui->attachWindow(window);
        m_connectTools = window;
        // False is passed outright, because the window is on its way out while this runs. The
        // sign-in sheet's handler does the same with its own argument.
        connect(window, &QObject::destroyed, this,
                [this] { followSheets(bool(m_authSheet), false); });
        followSheets(bool(m_authSheet), true);
    }
    m_connectTools->show();
    m_connectTools->raise();
    m_connectTools->activateWindow();
    return m_connectTools;
}

void TallowinApp::openSetup()
{
    openDashboard();
    if (m_shell)
        m_shell->presentSetup();
}

void TallowinApp::followSheets(bool signingIn, bool settingUp)
{
    // No approval sheet and no coding tool's sign-in offer come up over these.
    if (m_shell) {
        m_shell->setAuthPresented(signingIn);
        m_shell->setSetupPresented(settingUp);
    }
    // The offer is held back while at least one of three is up: the sign-in sheet, the Agent Tools
    // window or the setup wizard. With both arguments false and the wizard presented it stays
    // suppressed, which is why the wizard's signal leads here too.
    if (m_signInOffer)
        m_signInOffer->setSuppressed(signingIn || settingUp
                                     || (m_shell && m_shell->setupWizard().presented()));
}

// The one gate to the bootstrap: the dashboard's first content, a sign-in on the sheet and the
// windowless launch check come through here. Calling m_bootstrap->run() directly would pass by the
// quit test.
QCoro::Task<> TallowinApp::bootstrap()
{
    // A quit under way starts nothing its end would have to wait for.
    if (m_delegate->quitSequence().isQuitting())
        co_return;
    co_await m_bootstrap->run();
}

void TallowinApp::showDashboardStatus()
{
    // Signals arrive from construction on, but the menu that shows the status is made with the
    // dashboard. Dropping them loses nothing, since openDashboard() calls this once the menu
    // exists.
    if (!m_workspaceMenu)
        return;
    DashboardStatus status {m_context->signIn().session.state(), m_bootstrap->workspacesLoaded(),
                            int(m_context->signIn().workspace.workspaces().size()),
                            m_bootstrap->workspaceLoadError()};
    m_workspaceMenu->setStatus(status);
}

PermissionApprovalPresenter *TallowinApp::approvalPresenter() const
{
    // Null has two causes: no dashboard has been made yet, or the approvals are switched off, as
    // during a sign-in.
    return m_shell ? m_shell->approvals().presenter() : nullptr;
}

TallowinAuthSheet *TallowinApp::authSheetIfOpen() const
{
    return m_authSheet;
}

TallowinAuthSheet *TallowinApp::presentSignIn()
{
    HostedAuthClient *client = m_context->signIn().hostedAuth.get();
    // The sheet needs a hosted client to sign in with and the dashboard to lie over. The null
    // result is not an error to callers: the shell's button does nothing, and SheetSignIn ends its
    // wait.
    if (!client || !m_dashboard)
        return nullptr;
    if (m_authSheet) {
        m_authSheet->raise();
        return m_authSheet;
    }
    // The sheet calls back at a time of its own choosing, so the closure tests whether the
    // application is still there before it runs the bootstrap.
    QPointer<TallowinApp> self = this;
    m_authSheet = new TallowinAuthSheet(
        *client, m_context->sleeper(), m_context->info().websiteHost(),
        [self] {
            if (self)
                self->bootstrap();
        },
        m_dashboard);
    m_authSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_authSheet, &QObject::destroyed, this,
            [this] { followSheets(false, bool(m_connectTools)); });
    followSheets(true, bool(m_connectTools));
    // open() returns at once, unlike exec(), so the caller can connect to the sheet's signals;
    // SheetSignIn depends on that.
    m_authSheet->open();
    return m_authSheet;
}

bool TallowinApp::confirmQuit(const QuitConfirmationText &text)
{
    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Tallowin"), text.message);
    // Plain text keeps characters such as "<" in the message as they are, where Qt might otherwise
    // take them for markup.
    alert.setTextFormat(Qt::PlainText);
    alert.setInformativeText(text.informativeText);
    QPushButton *cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton *quitAnyway
        = alert.addButton(QStringLiteral("Quit anyway"), QMessageBox::DestructiveRole);
    // Enter, Escape and closing the box all count as Cancel, so a quit takes a deliberate press of
    // the other button.
    alert.setDefaultButton(cancel);
    alert.setEscapeButton(cancel);
    // Blocks the caller in a nested event loop, so timers, signals and other events are still
    // handled while the question is up.
    alert.exec();
    return alert.clickedButton() == quitAnyway;
}
