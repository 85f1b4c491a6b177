#pragma once

#include "app/connection_recovery.h"
#include "app/status/deep_link_route.h"
#include "dashboard_rules.h"
#include "foundation/hook.h"
#include "participants_sidebars.h"
#include "ui/kit/dashboard_router.h"

#include "tallowin_kit/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AppContext;
class CloudflarePlatformBanner;
class SettingsStorageBanner;
class DashboardChrome;
class DashboardWindow;
class DecisionIntakePresenter;
class DecisionProfileInviteOverlay;
class PresenceDock;
class PresenceDockModel;
class HostedAuthClient;
class FinishSetupRowEnvironment;
class FirstRunCardsOverlay;
class FirstRunGate;
class FirstWorkspace;
class WorkspacePendingDeletionBanner;
class QDialog;
class ShellToastView;
class ShellSetupWizard;
class SignInGateView;
class SignedInPermissionApprovals;
class TWDialogRequester;
class UIContext;
class WindowPrompts;
class WorkspaceBootstrapModel;
struct BugReportRequest;
struct CrashEvidence;

// The main window's behaviour: which root page the detail area shows for the session, the
// workspace and the first run; the stored selection and room focus; the shell notifications it
// turns into router calls; the first workspace; the title, toasts, crash notice and report
// sheet; while signed in, the approval sheets and the agent lifecycle's hooks (the open room, the
// resume prompt), and the prompts about agent work. One for each main window; the router and
// services outlive it.
class DashboardShell final : public QObject
{
    Q_OBJECT
public:
    static inline const QString selectionKey = QStringLiteral("dashboard.selection");
    static inline const QString roomFocusKey = QStringLiteral("dashboard.roomFocus");
    static inline const QString lastRoomFocusKey
        = QStringLiteral("tallowin.dashboard.lastRoomFocus");
    static constexpr int signInClientLooks = 150;
    static constexpr TallowinKit::Milliseconds signInClientPause {100};

    struct Services
    {
        AppContext &context;
        UIContext &ui;
        DashboardRouter &router;
        DashboardChrome &chrome;
        // Requests the sign-in sheet (hosted sign-in).
        Required<void()> presentSignIn;
        // Brings the main window back, whatever its state (closed, minimised, elsewhere).
        Required<void()> activate;
        // The window routes of the participants list in the presence dock's panel (its bulk
        // wake goes through this window's prompts whatever is given).
        ParticipantsSidebarRoutes participants;
        // Opens the connection fix dialog for a reason (the dock's "Fix…").
        Required<void(ConnectionFixReason)> openConnectionFix;
    };

    DashboardShell(Services services, DashboardWindow *window);
    ~DashboardShell() override;

    DetailRoot detailRoot() const { return m_root; }
    FirstRunStage firstRunStage() const;
    FirstRunGate &firstRunGate() { return *m_gate; }
    FirstWorkspace &firstWorkspace() { return *m_firstWorkspace; }
    FinishSetupRowEnvironment &finishSetup() { return *m_finishSetup; }
    bool navSidebarShown() const { return m_navSidebarShown; }
    // The report sheet (or the "Choose a workspace first" card) while one is open.
    QDialog *reportSheet() const { return m_reportSheet; }
    // Called with whether the hosted sign-in client has loaded.
    void setClerkReady(bool ready);
    // Whether the sign-in sheet, and the setup, are in front of the window.
    void setAuthPresented(bool presented);
    void setSetupPresented(bool presented);
    SignedInPermissionApprovals &approvals() { return *m_approvals; }
    WindowPrompts &prompts() { return *m_prompts; }
    // The strip above the content while the selected workspace awaits deletion.
    WorkspacePendingDeletionBanner &pendingDeletionBanner() { return *m_pendingDeletion; }
    // The strip above the content while the platform reports trouble.
    CloudflarePlatformBanner &platformBanner() { return *m_platformBanner; }
    SettingsStorageBanner &settingsStorageBanner() { return *m_settingsStorageBanner; }
    // The room open in the window: the Rooms area's selected room while Rooms is selected.
    std::optional<QString> openRoomID() const;
    // The presence dock over the detail area's bottom-leading corner, and its model.
    PresenceDock &presenceDock() { return *m_dock; }
    // The setup wizard: its model, its sheet and the quiet scans of each settled workspace.
    ShellSetupWizard &setupWizard() { return *m_setup; }
    // "com.tallowin.shell.openSetup": the wizard's sheet over the dashboard.
    void presentSetup();
    // The first-run cards over the detail area's bottom-trailing corner.
    FirstRunCardsOverlay &firstRunCards() { return *m_firstRunCards; }
    // The decision-profile intake sheet and the card inviting to it.
    DecisionIntakePresenter &decisionIntake() { return *m_decisionIntake; }
    DecisionProfileInviteOverlay &decisionInvite() { return *m_decisionInvite; }
    // What the program lays over or beside the dashboard's screens of its own accord, shown now
    // or not: the banners along the top of the content (a workspace scheduled for deletion, the
    // platform's trouble, settings that cannot be kept) and of a screen (a room's deploy news),
    // every banner `KeepClear::markBanner` marks in the window, the toast, the first-run cards, the
    // decision-profile invite, a coach mark's arrow and ring and the agents' intro cards lying
    // over the window. None may cover what a person presses on the screen under it, nor leave a
    // room under its five lines of messages; a new one belongs here.
    QList<QWidget *> overlays() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The welcome's "Set up your agents".
    void setUpAgents();
    void update();
    void applyUpdate();
    QWidget *pageFor(DetailRoot root);
    // Makes the pushed pages follow the router's path; the top one, or none.
    QWidget *followPath(const QString &workspaceId);
    // A road drops the workspace's models: the destination's screen and the pushed pages go
    // first (`ScreenRelease`), built again at the next update.
    void releaseWorkspaceScreens();
    // A screen the window stops showing: out of sight and out of the window at once, deleted
    // once what may be on the stack (its own click, a road's step) has returned, or with the
    // window if that comes first.
    void releaseScreen(QPointer<QWidget> &screen);
    void restoreSelection();
    void persistSelection();
    void persistRoomFocus();
    void observeNotifications();
    QCoro::Task<> followDeepLink(DeepLinkRoute route);
    void showCrash(const CrashEvidence &evidence);
    void presentReport(const BugReportRequest &request);
    void sessionChanged();
    // Installs the lifecycle's hooks and the approvals while signed in; takes them back after.
    void followSignedIn();
    void followSignedIn(bool windowShown);
    // Sets the Rooms navigation up for each workspace shown while signed in: emptied, all rooms
    // selected, the workspace's recent rooms, the kept selection and the room list.
    void followRoomsWorkspace();
    void composePrompts();
    // The resume prompt raised while the work a quit interrupted waits for an answer and a
    // window can ask; withdrawn once it settled.
    void askAboutInterruptedWork();
    void composeDock();
    void composeFirstRunCards();
    void composeDecisionProfile();
    // The dock's workspace and room, its presentation and the height it may take; shown only
    // over the dashboard.
    void followDock();
    void showDock();
    void observeAgentWork();
    QCoro::Task<> runFirstWorkspace(QString userId);
    QCoro::Task<> waitForSignInClient(QPointer<HostedAuthClient> client);

    Services m_services;
    QPointer<DashboardWindow> m_window;
    std::unique_ptr<FirstRunGate> m_gate;
    FirstWorkspace *m_firstWorkspace = nullptr;
    WorkspaceBootstrapModel *m_bootstrapModel = nullptr;
    FinishSetupRowEnvironment *m_finishSetup = nullptr;
    DetailRoot m_root = DetailRoot::RestoringSession;
    bool m_navSidebarShown = true;
    bool m_hasSidebar = false;
    QPointer<QWidget> m_sidebar;
    bool m_clerkReady = true;
    bool m_updateQueued = false;
    std::optional<QString> m_settledUser;
    std::optional<QString> m_shownWorkspace;
    std::optional<QString> m_roomsWorkspace;
    std::optional<AppDestination> m_shownDestination;
    QPointer<QWidget> m_progress;
    QPointer<SignInGateView> m_gateView;
    QPointer<QWidget> m_bootstrap;
    QPointer<QWidget> m_welcome;
    QPointer<QWidget> m_connect;
    QPointer<QWidget> m_dashboard;
    // One page per route of the router's path, kept while its route stays in the path (going
    // back shows the page below as it was); all go when the workspace changes.
    struct PushedPage
    {
        DashboardRoute route;
        QPointer<QWidget> page;
    };
    QList<PushedPage> m_pushed;
    QString m_pushedWorkspace;
    // The screens let go of, until they are deleted.
    QList<QPointer<QWidget>> m_released;
    QPointer<QDialog> m_reportSheet;
    ShellToastView *m_toastView = nullptr;
    WorkspacePendingDeletionBanner *m_pendingDeletion = nullptr;
    CloudflarePlatformBanner *m_platformBanner = nullptr;
    SettingsStorageBanner *m_settingsStorageBanner = nullptr;
    WindowPrompts *m_prompts = nullptr;
    PresenceDockModel *m_dockModel = nullptr;
    PresenceDock *m_dock = nullptr;
    FirstRunCardsOverlay *m_firstRunCards = nullptr;
    TWDialogRequester *m_resumeRequest = nullptr;
    TWDialogRequester *m_bulkWakeRequest = nullptr;
    SignedInPermissionApprovals *m_approvals = nullptr;
    bool m_authPresented = false;
    bool m_hooksInstalled = false;
    // The setup wizard; the approval sheets wait while it or the coding tools' window shows.
    ShellSetupWizard *m_setup = nullptr;
    bool m_toolsWindowPresented = false;
    void composeSetup();
    void followSetupHold();
    std::optional<QString> settledWorkspaceID() const;
    DecisionIntakePresenter *m_decisionIntake = nullptr;
    DecisionProfileInviteOverlay *m_decisionInvite = nullptr;
    // Last: its waits are cut short first as it goes.
    TallowinKit::OwnerLifetime m_lifetime;
};
