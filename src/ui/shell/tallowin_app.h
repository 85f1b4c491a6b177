#pragma once

#include "agents/terminal/terminal_launch_request.h"
#include "app/reset/factory_reset_runner.h"
#include "coordination_window.h"
#include "dashboard_window.h"
#include "diagnostics/help/help_deep_link.h"
#include "files_screens.h"
#include "tallowin_kit/clock.h"
#include "ui/chrome/ui_context.h"
#include "ui/help/ports/help_window_opening.h"
#include "ui/terminal/console_window.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class EmbeddedModelCleanupDialog;
class PermissionApprovalPresenter;
class AgentTerminalWindows;
struct ParticipantsSidebarRoutes;
class ConnectionFixPresenter;
class LifecycleConsoleWindows;
class AppContext;
class AppShellDelegate;
class CLISignInOffer;
class FinishSetupRowEnvironment;
class ConnectCLIView;
class WindowScriptConsole;
class HelpWindow;
class SingleInstance;
class StartupBootstrap;
class TallowinAuthSheet;
class DashboardChrome;
class DashboardRouter;
class DashboardShell;
class ShellCommands;
class QMenuBar;
struct ObjectPageServices;
class SheetSignIn;
struct SettingsScreenHooks;
struct TerminalSurfaceServices;
class TerminationSignals;
class LobbyWindows;
class HostedPublishSheets;
class TrayIcon;
class WorkspaceListModel;
class WorkspaceMenu;

// The application: its windows (the dashboard, "Console" windows keyed by launch request, help
// windows), the tray icon, the delegate and the start-up bootstrap. Every quit, from the tray,
// the window, a signal, the session manager or a newer copy, goes through the quit sequence.
class TallowinApp final
    : public QObject
    , public HelpWindowOpening
{
    Q_OBJECT
public:
    static constexpr TallowinKit::Milliseconds launchCheckDelay {250};

    TallowinApp(std::unique_ptr<AppContext> context, SingleInstance *instance,
                QStringList arguments, QObject *parent = nullptr);
    ~TallowinApp() override;

    // Launch: the delegate's steps, the theme following the desktop, the tray icon, the
    // dashboard of an ordinary start, and the launch check 250 ms later.
    void launch();
    // Runs the application's event loop until a quit ends it; its exit code.
    int exec();

    AppContext &context() { return *m_context; }
    UIContext &ui() { return *m_ui; }
    AppShellDelegate &delegate() { return *m_delegate; }
    WorkspaceListModel &workspaceList() { return *m_workspaceList; }
    TrayIcon &tray() { return *m_tray; }
    DashboardWindow *dashboardIfOpen() const { return m_dashboard; }
    // The main window's behaviour while it is open.
    DashboardShell *dashboardShell() const;
    ShellCommands *commands() const;
    // The menu bar's account and workspace list.
    WorkspaceMenu *workspaceMenu() const;
    // The one navigation state of the run (it starts on Journal).
    DashboardRouter &router() { return *m_router; }
    // What the main window takes from the navigation chrome (before the window opens).
    void setChrome(std::unique_ptr<DashboardChrome> chrome);
    DashboardChrome &chrome() { return *m_chrome; }
    // What every object pane is built over (a chrome set from outside takes it too).
    const ObjectPageServices &objectPages() const { return *m_files.objectPages; }

    // The offer to delete the other downloaded on-device models, in the main window, for the
    // screens that switch models.
    EmbeddedModelCleanupDialog &embeddedModelCleanup() { return *m_modelCleanup; }

    // Opens the dashboard (or brings it forward) and activates the application.
    void openDashboard();
    // Opens the "Console" window for a request (a fresh free terminal without one); a request
    // already on screen is brought forward. A request naming an agent reveals that agent's own
    // console to reattach its pane, and opens nothing else.
    ConsoleWindow *openConsole(std::optional<TerminalLaunchRequest> request = std::nullopt);
    // Each agent's own console window.
    AgentTerminalWindows &agentWindows() { return *m_agentWindows; }
    // The help window for a page (its first page without one), one per page: a page already
    // open is brought forward. The program comes to the front either way.
    HelpWindow *openHelp(std::optional<QString> slug = std::nullopt);
    void openHelpWindow(const HelpDeepLink &link) override { openHelp(link.slug); }
    // Opens the main window on the coordination console of the selected workspace.
    void openCoordination();
    // The selected workspace's lobby conversation, in a window of its own until the main window
    // shows conversations.
    CoordinationWindow *openLobby();
    CoordinationWindow *lobbyIfOpen() const;
    // Opens the coding tools' setup ("Get your agents ready") in a window of its own, for its
    // menu and tray items.
    QWidget *openConnectTools();
    // The setup wizard's sheet over the dashboard, which opens first when needed.
    void openSetup();
    QWidget *connectToolsIfOpen() const { return m_connectTools; }
    // The approval sheets over the dashboard while signed in; none otherwise.
    PermissionApprovalPresenter *approvalPresenter() const;
    // Offers a signed-out tool's setup sheet over the dashboard (the main window takes it over).
    CLISignInOffer *signInOffer() const;
    // The dashboard's finish-setup reminder context ("Look around first", "Not now").
    FinishSetupRowEnvironment *finishSetupEnvironment() const;
    void setConsoleViewFactory(ConsoleWindow::ViewFactory factory)
    {
        m_consoleFactory = std::move(factory);
    }
    const ConsoleWindow::ViewFactory &consoleViewFactory() const { return m_consoleFactory; }

    // The main window's factory reset: its one runner, made with the program's live steps on
    // first use and kept for the run, so a reset's progress outlives the settings screens.
    FactoryResetRunner &factoryResetRunner();

    // Runs the start-up bootstrap (a call while a run is in flight joins it).
    QCoro::Task<> bootstrap();
    // Shows the sign-in sheet over the dashboard (hosted sign-in only; nothing without a
    // publishable key). Its completion runs the bootstrap again, which loads the workspaces.
    TallowinAuthSheet *presentSignIn();
    TallowinAuthSheet *authSheetIfOpen() const;

Q_SIGNALS:
    void bootstrapFinished();

private:
    // The tray menu's content, read each time it opens, and its actions.
    void bindTrayMenu();
    // The Lobby's windows, made on first use (their feed services outlive the dashboard).
    LobbyWindows &lobbyWindows();
    // What a participants list does in the window around it: console windows, bulk power
    // through the main window's prompts and team management.
    ParticipantsSidebarRoutes participantsRoutes();
    QCoro::Task<> runLaunchCheck();
    bool confirmQuit(const struct QuitConfirmationText &text);
    void reopen();
    void activate();
    void showDashboardStatus();
    // Follows the sign-in sheet and the coding tools' setup on and off the screen.
    void followSheets(bool signingIn, bool settingUp);
    // The main window's room purge confirmation and on-device model clean-up.
    void composeMainWindowDialogs();
    // What the settings take from this: the Agents pane and the factory reset.
    SettingsScreenHooks settingsHooks();
    // What the quit sequence asks and stops.
    struct QuitCollaborators quitCollaborators();
    // The delegate's launch steps over the quit sequence, the termination signals and the
    // script console.
    void composeDelegate();
    void composeTray();
    // The menu bar's commands, made before any window: every window answers their shortcuts
    // (Ctrl+D brings the main window back from any other), and the main window takes the menu
    // bar when it is made.
    void composeCommands();
    // The start-up bootstrap, the workspace list, the dashboard's status and its openers.
    void composeBootstrap();
    void composeTerminals();
    void composeAgentLifecycle();
    void lastWindowClosed();

    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<UIContext> m_ui;
    SingleInstance *m_instance;
    QStringList m_arguments;
    AppShellDelegate *m_delegate = nullptr;
    TrayIcon *m_tray = nullptr;
    TerminationSignals *m_signals = nullptr;
    std::unique_ptr<DashboardRouter> m_router;
    // The file screens and what they and the object pages are built over.
    FileScreens m_files;
    std::unique_ptr<DashboardChrome> m_chrome;
    FactoryResetRunnerBox m_factoryResets;
    QPointer<DashboardWindow> m_dashboard;
    QPointer<DashboardShell> m_shell;
    QPointer<ConnectionFixPresenter> m_fixPresenter;
    QPointer<QMenuBar> m_menuBar;
    QPointer<ShellCommands> m_commands;
    QPointer<WorkspaceMenu> m_workspaceMenu;
    QPointer<TallowinAuthSheet> m_authSheet;
    std::unique_ptr<SheetSignIn> m_sheetSignIn;
    QHash<QString, QPointer<ConsoleWindow>> m_consoles;
    QHash<HelpDeepLink, QPointer<HelpWindow>> m_helpWindows;
    std::unique_ptr<LobbyWindows> m_lobby;
    // The sheets the publish centre's "Publish" panels show: the hosting views' own.
    std::unique_ptr<HostedPublishSheets> m_publishSheets;
    std::unique_ptr<EmbeddedModelCleanupDialog> m_modelCleanup;
    QPointer<QWidget> m_connectTools;
    QPointer<CLISignInOffer> m_signInOffer;
    std::unique_ptr<WindowScriptConsole> m_scriptConsole;
    ConsoleWindow::ViewFactory m_consoleFactory;
    std::unique_ptr<TerminalSurfaceServices> m_surfaceServices;
    std::unique_ptr<AgentTerminalWindows> m_agentWindows;
    std::unique_ptr<LifecycleConsoleWindows> m_lifecycleConsoles;
    WorkspaceListModel *m_workspaceList = nullptr;
    StartupBootstrap *m_bootstrap = nullptr;
    bool m_launchChecked = false;
    // Cancelled as this goes, so the launch check still waiting ends instead of keeping its frame.
    TallowinKit::CancellationToken m_closing = TallowinKit::Cancellation::create();
    bool m_firstFrameLogged = false;
    // The quit sequence ends this loop; outside it (a test driving the program) it has none.
    bool m_eventLoopRunning = false;
};
