/*
 * Joins the app's services to the dashboard window: it builds the banners, sidebar, dock, prompts
 * and setup wizard, then keeps the detail area on the page the current state calls for. Signals
 * from the session, workspace, router and readiness store mostly end in `update`, which gathers
 * them into one queued `applyUpdate`; that derives the root page, asks `pageFor` for its widget
 * and brings the dock and wizard into line. The agent lifecycle's hooks take a separate path, by
 * sign-in and window visibility. Hub notifications open routes, sheets and prompts. Coroutines
 * that use the shell after a wait first check that it still exists.
 */
#include "dashboard_shell.h"

#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/auth/hosted_auth_client.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/client_state_sync.h"
#include "app/first_workspace.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "app/sources_models.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "dashboard_window.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/conversation_services.h"
#include "first_run_gate.h"
#include "first_run_screens.h"
#include "foundation/system_name.h"
#include "foundation/user_defaults.h"
#include "memory/memory_services.h"
#include "models/workspace_bootstrap_model.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "shell_setup_wizard.h"
#include "signed_in_permission_approvals.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/agents/motion_cue_panel.h"
#include "ui/chrome/dashboard_chrome.h"
#include "ui/chrome/shell_toast_view.h"
#include "ui/chrome/sign_in_gate_view.h"
#include "ui/chrome/ui_context.h"
#include "ui/diagnostics/bug_report_sheet.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/keep_clear.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"
#include "ui/memory/decision_intake_presenter.h"
#include "ui/memory/decision_profile_invite.h"
#include "ui/onboarding/connect_cli_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/first_run/first_run_cards.h"
#include "ui/onboarding/first_run/first_run_cards_overlay.h"
#include "ui/onboarding/welcome_view.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/status/cloudflare_platform_banner.h"
#include "ui/status/settings_storage_banner.h"
#include "window_prompts.h"
#include "workspace_bootstrap_view.h"

#include <QDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Shown by `showCrash` ahead of the report sheet it then asks for through the hub.
const QString crashToast
    = QStringLiteral("Tallowin didn’t close normally last time — checking what happened…");

// A small window-modal card: a title, a line and an "OK" that closes it.
QDialog *makeCard(QWidget *window, const QString &objectName, const QString &title,
                  const QString &line)
{
    // The window is the card's parent, and `WA_DeleteOnClose` below makes `accept` delete the card
    // as well as hide it, so a plain pointer to it must not be used after the closing. The card is
    // returned unshown; the caller opens it.
    auto *card = new QDialog(window);
    card->setObjectName(objectName);
    card->setWindowTitle(title);
    card->setWindowModality(Qt::WindowModal);
    card->setAttribute(Qt::WA_DeleteOnClose);
    card->setMinimumWidth(360);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    auto *heading = new TWText(title, Tokens::typeHeadline, Tokens::ink, card);
    heading->setAlignment(Qt::AlignHCenter);
    auto *body = new TWText(line, Tokens::typeBody, Tokens::inkSecondary, card);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    auto *ok = new QPushButton(QStringLiteral("OK"), card);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, card, &QDialog::accept);
    layout->addWidget(heading);
    layout->addWidget(body);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    return card;
}

} // namespace

// Parented to the window, the shell is destroyed with it. The order of construction matters: the
// gate and the finish-setup state come early because the wizard, the first-run cards and the pages
// take them by reference, and the approvals come before anything that can call `followSignedIn` or
// `followSetupHold`.
DashboardShell::DashboardShell(Services services, DashboardWindow *window)
    : QObject(window)
    , m_services(std::move(services))
    , m_window(window)
{
    AppContext &context = m_services.context;
    RecipeStore *recipes = &context.teams().recipes;
    // The gate is given a question and not an answer: the lambda reads the recipe store when it is
    // called, so a team made after start-up counts too.
    m_gate = std::make_unique<FirstRunGate>(context.defaults(), m_services.ui.cueLedger(),
                                            [recipes] { return recipes->hasAnyTeam(); });
    SourcesModels *connections = &context.sourcesModels();
    m_finishSetup = new FinishSetupRowEnvironment(
        context.terminals().cliReadiness,
        [connections] { return anyInstalledToolConnected(connections->rows()); }, window);
    // The lambda above answers when asked; this signal is what tells the row that the answer may
    // have changed.
    connect(connections, &SourcesModels::rowsChanged, m_finishSetup,
            &FinishSetupRowEnvironment::connectionsChanged);
    // Shared by the first-workspace step and the bootstrap model. The weak pointer is read when
    // the task runs, so with the context gone the task ends with nothing done instead of calling
    // into a deleted object.
    QPointer<AppContext> weakContext = &context;
    const auto refresh = [weakContext]() -> QCoro::Task<> {
        if (weakContext)
            co_await weakContext->refresh();
    };
    m_firstWorkspace = new FirstWorkspace(context.signIn().workspace, refresh, this);
    m_bootstrapModel
        = new WorkspaceBootstrapModel(context.signIn().workspace, *m_firstWorkspace, refresh, this);

    // A chrome may give no sidebar. `m_hasSidebar` is then not set here, so `applyUpdate` keeps
    // the column at width 0 and `followDock` reserves no height for it.
    if (QWidget *sidebar = m_services.chrome.makeSidebar(m_services.router, window)) {
        window->setSidebar(sidebar);
        m_sidebar = sidebar;
        m_hasSidebar = true;
    }
    m_pendingDeletion = new WorkspacePendingDeletionBanner(
        {context.signIn().workspace, context.realtime().roster(), m_services.ui.helpLinks(),
         context.clock()},
        window);
    window->addTopInset(m_pendingDeletion);
    m_platformBanner
        = new CloudflarePlatformBanner(context.platformStatus(), m_services.ui.helpLinks(), window);
    window->addTopInset(m_platformBanner);
    m_settingsStorageBanner = new SettingsStorageBanner(context.defaults(), window);
    window->addTopInset(m_settingsStorageBanner);
    m_toastView
        = new ShellToastView(context.shell().toasts, window->detailStack(), window->overlayLayer());
    // The view starts out over the whole overlay layer. What `overlays` reports is the bubble
    // inside it, not the view.
    m_toastView->setGeometry(window->overlayLayer()->rect());
    m_approvals = new SignedInPermissionApprovals(
        {context.conversations().approvals, context.realtime().roster(), m_services.ui.helpLinks()},
        window);
    // The prompts come before the dock because `composeDock` copies `m_prompts` into its
    // bulk-power route: the other way round the copy would be null and the route would do nothing.
    // The wizard has to exist before the first `applyUpdate`, which uses `m_setup` without a check
    // when the window is visible.
    composePrompts();
    composeDock();
    composeSetup();
    composeFirstRunCards();
    composeDecisionProfile();
    // The lifecycle's hooks follow the window on and off the screen.
    window->installEventFilter(this);

    // The first three steps act at once, so the approvals, the lifecycle hooks and the Rooms state
    // change with the session itself. The page waits for the queued pass, when the other changes
    // of the same moment have landed too.
    connect(&context.signIn().session, &SessionController::stateChanged, this, [this] {
        sessionChanged();
        followSignedIn();
        followRoomsWorkspace();
        update();
    });
    connect(&context.signIn().workspace, &WorkspaceSession::selectedChanged, this, [this] {
        followRoomsWorkspace();
        // `m_shownWorkspace` is what the last `applyUpdate` showed, so a signal that repeats the
        // shown id fetches nothing again. With no id there is nothing to fetch, and the update
        // alone moves a signed-in window to the bootstrap page.
        const std::optional<QString> id = m_services.context.selectedWorkspaceId();
        if (id && id != m_shownWorkspace)
            m_services.context.refresh();
        update();
    });
    connect(&context.signIn().workspace, &WorkspaceSession::workspacesChanged, this,
            &DashboardShell::update);
    // Runs inside the emit and not in a queued pass, so the screens are off the window before the
    // code that asked for the release goes on. The next time `pageFor` needs the destination's
    // screen it finds none and builds it again.
    connect(&context.shell().screenRelease, &ScreenRelease::lettingGo, this,
            &DashboardShell::releaseWorkspaceScreens);
    // Both values are inputs of `firstRunStage`: the readiness says whether a tool is usable, and
    // `hasProbed` whether that has been looked into yet, so "none found" can be told from "not
    // known".
    connect(&context.terminals().cliReadiness, &CLIReadinessStore::readinessChanged, this,
            &DashboardShell::update);
    connect(&context.terminals().cliReadiness, &CLIReadinessStore::hasProbedChanged, this,
            &DashboardShell::update);
    connect(m_gate.get(), &FirstRunGate::changed, this, &DashboardShell::update);
    connect(m_finishSetup, &FinishSetupRowEnvironment::changed, this, &DashboardShell::update);
    DashboardRouter &router = m_services.router;
    // The selection is stored at once and the page built in the queued pass, so the choice is kept
    // even if the window goes before the page is up.
    connect(&router, &DashboardRouter::selectionChanged, this, [this] {
        persistSelection();
        update();
    });
    // A pick in the sidebar or the Go menu over the connect page is a look around first, to what
    // was picked: left standing, the page took the click and showed nothing of it.
    connect(&router, &DashboardRouter::picked, this, [this] {
        // `m_root` is the page on screen, not the one a pending update will bring, so a pick over
        // the dashboard or the welcome page does not dismiss the connect page.
        if (m_root == DetailRoot::ConnectCLI)
            m_finishSetup->setLookAroundDismissed();
    });
    connect(&router, &DashboardRouter::roomFocusChanged, this, &DashboardShell::persistRoomFocus);
    // In room focus the dock is its compact button. Queued: the rooms screen turns focus off
    // as it hides, while the window walks its children, the dock's among them.
    connect(&router, &DashboardRouter::roomFocusChanged, this, &DashboardShell::followDock,
            Qt::QueuedConnection);
    connect(&router, &DashboardRouter::roomFocusAvailableChanged, this, &DashboardShell::followDock,
            Qt::QueuedConnection);
    // Going from one room to another changes the dock's scope without a change of destination, so
    // the router's selection signal would not tell of it.
    connect(&context.rooms().nav, &RoomsNav::changed, this, &DashboardShell::followDock);
    connect(&router, &DashboardRouter::pathChanged, this, &DashboardShell::update);
    // The toggle changes a wish that `sidebarWidth` weighs against the stage: on the welcome page
    // or signed out the flag flips, but the width stays 0 until the dashboard can show the column.
    connect(window, &DashboardWindow::toggleSidebarRequested, this, [this] {
        m_navSidebarShown = !m_navSidebarShown;
        update();
    });
    connect(window, &DashboardWindow::backRequested, this, [this] { m_services.router.goBack(); });

    // The hydration watch: the current outcome now, then every change.
    ClientStateSync &clientState = context.shell().clientState;
    connect(&clientState, &ClientStateSync::hydrationOutcomeChanged, this,
            [this, &clientState] { m_gate->handleHydration(clientState.hydrationOutcome()); });
    m_gate->handleHydration(clientState.hydrationOutcome());

    // With a hosted client the gate is marked not ready, and `waitForSignInClient` reports to it
    // later. That call gives control back at its first pause, so the constructor goes on with the
    // steps below in the meantime.
    if (HostedAuthClient *hosted = context.signIn().hostedAuth.get()) {
        m_clerkReady = false;
        waitForSignInClient(hosted);
    }
    // The stored destination is put back before the first page is made, or the window would build
    // the default screen just to replace it. The session steps are called by hand because a
    // session already signed in may send no further `stateChanged`. `applyUpdate` is called
    // directly and not queued, so the detail area has its page when the constructor returns.
    restoreSelection();
    observeNotifications();
    sessionChanged();
    followSignedIn();
    followRoomsWorkspace();
    applyUpdate();
}

// Enters a workspace in the Rooms state once per stay. `m_roomsWorkspace` remembers the one
// entered: a repeated signal for A does nothing, and A to B enters B. A, then a sign-out, then A
// again enters A twice, since the sign-out resets the memory.
void DashboardShell::followRoomsWorkspace()
{
    AppContext &context = m_services.context;
    const std::optional<QString> id
        = context.signIn().session.isSignedIn() ? context.selectedWorkspaceId() : std::nullopt;
    // Signed out or nothing chosen: the next workspace shown sets the Rooms state up again.
    if (!id) {
        m_roomsWorkspace.reset();
        return;
    }
    if (id == m_roomsWorkspace)
        return;
    m_roomsWorkspace = id;
    context.rooms().nav.enterWorkspace(&context.signIn().api, id);
}

// `releaseScreen` takes screens out of the window's ownership, so the window's own destruction
// would not reach them. The pointers are weak: a screen already deleted reads as null, and
// deleting null does nothing. The lifecycle's hooks are cleared just when this shell has them
// installed.
DashboardShell::~DashboardShell()
{
    // A screen let go of whose deletion has not come yet goes with the window.
    for (const QPointer<QWidget> &screen : std::as_const(m_released))
        delete screen.data();
    if (!m_hooksInstalled)
        return;
    m_services.context.agentControl().lifecycle.openRoomID = {};
    m_services.context.agentControl().lifecycle.presentResumePrompt = {};
}

// Watches without consuming: the event still goes on to the window. Show and Hide carry the
// visibility to the hooks and the wizard. On Show the wizard is also handed the workspace settled
// while the window was hidden, which `applyUpdate` passes over.
bool DashboardShell::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window is watched, and it is read as a QWidget: its last Hide comes from
    // ~QWidget, when it is no longer a DashboardWindow.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        followSignedIn(static_cast<QWidget *>(watched)->isVisible());
    if (event->type() == QEvent::Hide && m_setup)
        m_setup->windowHidden();
    if (event->type() == QEvent::Show && m_setup)
        m_setup->followSettledWorkspace(settledWorkspaceID());
    // The detail area takes its new size once the window's layout has run.
    if (event->type() == QEvent::Resize && m_dock)
        QMetaObject::invokeMethod(this, &DashboardShell::followDock, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// While sign-in is presented, `settledWorkspaceID` gives nothing and the approvals are off, even
// for a session that is signed in; when it goes, the same two calls bring both back. The
// lifecycle's hooks do not depend on this flag.
void DashboardShell::setAuthPresented(bool presented)
{
    m_authPresented = presented;
    followSignedIn();
    m_setup->followSettledWorkspace(settledWorkspaceID());
}

void DashboardShell::setSetupPresented(bool presented)
{
    m_toolsWindowPresented = presented;
    followSetupHold();
}

// Takes the gate by reference and needs `m_approvals` to exist, since `followSetupHold` reaches it
// as soon as the wizard signals a change.
void DashboardShell::composeSetup()
{
    m_setup = new ShellSetupWizard(m_services.context, m_services.ui.helpLinks(), *m_gate, m_window,
                                   this);
    connect(m_setup, &ShellSetupWizard::presentedChanged, this, &DashboardShell::followSetupHold);
}

void DashboardShell::presentSetup()
{
    m_setup->present();
}

// The tools window and the wizard can be up at the same time, so the hold is worked out from both:
// closing one does not lift it while the other still stands.
void DashboardShell::followSetupHold()
{
    m_approvals->setHoldForSetup(m_toolsWindowPresented || m_setup->presented());
}

// A selected id alone is not enough for the wizard: the session must be signed in with no sign-in
// presented over it. Otherwise, and with nothing selected, the result is empty, which the wizard
// is told as well.
std::optional<QString> DashboardShell::settledWorkspaceID() const
{
    AppContext &context = m_services.context;
    if (!context.signIn().session.isSignedIn() || m_authPresented)
        return std::nullopt;
    return context.selectedWorkspaceId();
}

// The rooms nav has a selection of its own, which may name a room while another destination is up.
// The router is asked first, so such a room does not count as open for the hooks, the prompts or
// the dock.
std::optional<QString> DashboardShell::openRoomID() const
{
    if (m_services.router.selection() != AppDestination::Work)
        return std::nullopt;
    const RoomSelection &selection = m_services.context.rooms().nav.selection();
    return selection.isRoom() ? std::optional<QString>(selection.id) : std::nullopt;
}

void DashboardShell::followSignedIn()
{
    followSignedIn(m_window && m_window->isVisible());
}

// Two rules with different conditions. The approvals need a signed-in session with no sign-in
// presented, whether the window is hidden or not; the hooks need a signed-in session and a visible
// window. The visibility is passed in so that `eventFilter` can report it from the plain widget it
// was handed.
void DashboardShell::followSignedIn(bool windowShown)
{
    AppContext &context = m_services.context;
    const bool signedIn = context.signIn().session.isSignedIn();
    m_approvals->setEnabled(signedIn && !m_authPresented);
    // Without the hooks the lifecycle opens no room and declines the resume prompt unattended.
    const bool install = signedIn && windowShown;
    // The approvals are set above this return because they can change while the hooks do not, as
    // when sign-in is presented over a visible window. What follows runs on a change alone, so
    // repeated signals neither reinstall the hooks nor ask again.
    if (install == m_hooksInstalled)
        return;
    m_hooksInstalled = install;
    AgentLifecycleController &lifecycle = context.agentControl().lifecycle;
    if (!install) {
        lifecycle.openRoomID = {};
        lifecycle.presentResumePrompt = {};
        return;
    }
    QPointer<DashboardShell> self = this;
    lifecycle.openRoomID = [self] { return self ? self->openRoomID() : std::nullopt; };
    // A shell already gone leaves the work for the next launch to ask about.
    lifecycle.presentResumePrompt = [self](const InterruptedWorkPolicy::Summary &summary) {
        if (self)
            self->m_prompts->presentResumePrompt(summary);
        return true;
    };
    // While the hooks were off, `askAboutInterruptedWork` passed over pending work, so it is asked
    // for here. It reads `m_hooksInstalled`, which therefore has to be set before this call.
    askAboutInterruptedWork();
}

// Runs on a change of the interrupted work and when the hooks go in, so it has to bear repeats.
// The withdrawal stands before the check of the hooks: a question settled while the window is
// hidden must still be taken down.
void DashboardShell::askAboutInterruptedWork()
{
    InterruptedWork &interrupted = m_services.context.coordination().interruptedWork;
    // Answered, or ended by its timeout: a question still on screen has nothing left to ask.
    if (interrupted.state().phase != InterruptedWork::Phase::Pending) {
        m_prompts->withdrawResumePrompt();
        return;
    }
    // Asked at the start as soon as a window can ask, not at the first agent's launch.
    if (!m_hooksInstalled)
        return;
    if (const std::optional<InterruptedWorkPolicy::Summary> summary = interrupted.prompt())
        m_prompts->presentResumePrompt(*summary);
}

// Gives the prompts their way into the app as functions. The lifecycle, the toast centre and the
// interrupted work are captured by plain reference and must outlive the prompts; lookups that go
// through the context hold it weakly and give an empty answer once it is gone.
void DashboardShell::composePrompts()
{
    AppContext &context = m_services.context;
    AgentLifecycleController &lifecycle = context.agentControl().lifecycle;
    InterruptedWork &interrupted = context.coordination().interruptedWork;
    ShellToastCenter &toasts = context.shell().toasts;
    QPointer<AppContext> weak = &context;
    // A new service goes in at the place its member is declared: C++ does not accept designated
    // initialisers out of order.
    WindowPrompts::Services services {
        .sleeper = context.sleeper(),
        .toast = [&toasts](const QString &text) { toasts.show(text); },
        .launch =
            [&lifecycle](DiscussionAgent agent, std::optional<QString> room) {
                return lifecycle.launch(std::move(agent), false, std::move(room));
            },
        .shutdown =
            [&lifecycle](const DiscussionAgent &agent) {
                lifecycle.restartOrShutdown(agent, ParticipantMenuAction::Shutdown);
            },
        .hideUnrevealed = [&lifecycle] { lifecycle.consoleWindows().hideUnrevealed(); },
        .openRoomID = [this] { return openRoomID(); },
        // Waking the team starts the current team's agents that are not online.
        .teamAgents =
            [weak](const std::optional<QString> &room) {
                return weak ? currentTeamRosterAgents(room, weak->teams().recipes,
                                                      weak->realtime().roster().agents())
                            : QList<DiscussionAgent>();
            },
        .roomTitle = [weak](const QString &roomId) -> std::optional<QString> {
            // The delivery service may be absent, so it is looked up at the time of the call and
            // not captured. Without it there is no board index, and the room has no title to give.
            AgentDeliveryService *delivery = weak ? weak->deliveryService() : nullptr;
            const RoomBoardIndex *index
                = delivery ? &delivery->dependencies().registries.boardIndex : nullptr;
            return index ? index->titleById(roomId) : std::nullopt;
        },
        .resume = [&interrupted] { interrupted.resume(); },
        .decline
        = [&interrupted](
              InterruptedWorkPolicy::DeclineReason reason) { return interrupted.decline(reason); },
        .notes = [weak]() -> HostNotePublisher * {
            AgentDeliveryService *delivery = weak ? weak->deliveryService() : nullptr;
            return delivery ? &delivery->notePublisher() : nullptr;
        }};
    m_prompts = new WindowPrompts(std::move(services), this);

    // Each prompt is requested while its state holds; its end clears the state.
    TWDialogCenter &dialogs = m_services.ui.dialogs();
    m_resumeRequest = new TWDialogRequester(dialogs, m_window);
    m_bulkWakeRequest = new TWDialogRequester(dialogs, m_window);
    connect(m_prompts, &WindowPrompts::resumePromptChanged, this,
            [this] { m_resumeRequest->setSpec(m_prompts->resumeDialog()); });
    connect(&interrupted, &InterruptedWork::stateChanged, this,
            &DashboardShell::askAboutInterruptedWork);
    // The spec also changes when a prompt is put up, so just an empty one is passed on as closed;
    // without the test, showing the question would end it at once. The bulk-wake notice below
    // works the same way.
    connect(m_resumeRequest, &TWDialogRequester::specChanged, this, [this] {
        if (!m_resumeRequest->spec())
            m_prompts->resumePromptClosed();
    });
    connect(m_prompts, &WindowPrompts::bulkWakeErrorChanged, this,
            [this] { m_bulkWakeRequest->setSpec(m_prompts->bulkWakeNotice()); });
    connect(m_bulkWakeRequest, &TWDialogRequester::specChanged, this, [this] {
        if (!m_bulkWakeRequest->spec())
            m_prompts->bulkWakeNoticeClosed();
    });
}

// Needs `m_finishSetup`, which the constructor makes first. The cards lie over the detail stack,
// and `overlays` later asks the result for its two cards.
void DashboardShell::composeFirstRunCards()
{
    m_firstRunCards
        = makeFirstRunCards(m_services.context, m_services.ui, m_services.router, *m_finishSetup,
                            m_services.participants.revealConsole, m_window->detailStack());
}

// The model decides, the dock draws, and the window holds the dock at the foot of the sidebar.
// What changes with the roster or the recipes is connected here; the router and the rooms nav are
// connected in the constructor. The closing `followDock` gives the model a scope from the start,
// and the first `applyUpdate` settles again whether the dock is seen.
void DashboardShell::composeDock()
{
    AppContext &context = m_services.context;
    WorkspaceRosterStore &roster = context.realtime().roster();
    m_dockModel = new PresenceDockModel({roster, context.teams().recipes,
                                         context.terminals().attention, context.liveState().working,
                                         context.shell().networkHealth, context.shell().recovery,
                                         context.defaults(), context.shell().loadingCounts,
                                         context.clock(), context.terminals().wake},
                                        this);
    // A copy, so that the bulk action can be replaced for this dock while
    // `m_services.participants` keeps its own. The prompts are held weakly, as the route may be
    // called after they have gone.
    ParticipantsSidebarRoutes routes = m_services.participants;
    QPointer<WindowPrompts> prompts = m_prompts;
    routes.bulk = [prompts](const QList<DiscussionAgent> &agents, ParticipantBulkKind kind) {
        if (prompts)
            prompts->bulkPower(agents, kind);
    };
    AppContext *app = &context;
    UIContext *ui = &m_services.ui;
    AgentWorkingRegistry *working = &context.liveState().working;
    // The lambdas hold plain pointers to the context, the UI context and the working registry, so
    // these must outlive the dock. `makeList` carries its own copy of the routes, which stays
    // valid after this function returns.
    PresenceDock::Services services {
        .shimmer = m_services.ui.shimmer(),
        .help = m_services.ui.helpLinks(),
        .recipes = context.teams().recipes,
        .makeList
        = [app, ui, routes](const ParticipantsSidebarScope &scope, QWidget *parent) -> QWidget * {
            return makeParticipantsSidebar(*app, *ui, scope, routes, parent, false);
        },
        .openFix = m_services.openConnectionFix,
        .isWorking =
            [working, app](const QString &agentId) {
                // The time is read once for both questions, so they answer for the same instant.
                // An agent that counts as working but is unobserved is reported as not working.
                const QDateTime now = app->clock().now();
                return working->isWorking(agentId, now) && !working->isUnobserved(agentId, now);
            }};
    m_dock = new PresenceDock(*m_dockModel, std::move(services));
    StartupMarks *marks = &ui->startupMarks();
    connect(m_dock, &PresenceDock::agentsDrawn, m_dock,
            [marks] { marks->drawn(StartupMarks::Part::Agents); });
    m_window->setSidebarFoot(m_dock);
    connect(m_dockModel, &PresenceDockModel::changed, this, &DashboardShell::showDock);
    // A room's cast and team are published by its interior as it opens.
    connect(&roster, &WorkspaceRosterStore::participantsChanged, this, &DashboardShell::followDock);
    connect(&context.teams().recipes, &PersonaReading::seatsChanged, this,
            &DashboardShell::followDock);
    followDock();
}

// The scope is built anew on each call, so leaving a room needs no step to clear its fields.
// `showDock` is called at the end whatever the model has to say, since the session, the workspace
// and the root page also decide whether the dock is seen.
void DashboardShell::followDock()
{
    if (!m_dock || !m_window)
        return;
    AppContext &context = m_services.context;
    ParticipantsSidebarScope scope;
    scope.workspaceId = context.selectedWorkspaceId();
    // The cast and team held by the router belong to a room. Read without an open one, they could
    // narrow the dock to a room that is no longer on screen.
    if (const std::optional<QString> room = openRoomID()) {
        scope.roomID = room;
        scope.roomScope = m_services.router.roomCastAgentIDs;
        scope.roomTeamID = m_services.router.roomTeamID;
    }
    m_dockModel->setScope(scope);
    m_dockModel->setCompact(m_services.router.isRoomFocused());
    // What the sidebar above it can spare: the panel scrolls rather than squeeze the sidebar
    // below its own least height.
    const QWidget *column = m_window->sidebarColumn();
    const int sidebarLeast = m_sidebar ? m_sidebar->minimumSizeHint().height() : 0;
    // With a column 800 high and a sidebar that needs 300, the panel may take 500. Without a
    // sidebar the least height is 0 and the whole column is on offer.
    m_dockModel->setAvailableHeight(column->height() - sidebarLeast);
    showDock();
}

void DashboardShell::showDock()
{
    if (!m_dock || !m_window)
        return;
    AppContext &context = m_services.context;
    // `m_root` is what `applyUpdate` last set, so a change of root page reaches the dock when this
    // runs after that assignment, as it does there through `followDock`.
    const bool shown = context.signIn().session.isSignedIn()
        && context.selectedWorkspaceId().has_value() && m_root == DetailRoot::Dashboard
        && m_dockModel->mode() != PresenceDockModel::Mode::Hidden;
    m_dock->setVisible(shown);
}

// The first of the welcome page's two actions. With a usable tool and none connected it puts the
// connect page aside and asks for the wizard through the hub. With no usable tool, or one already
// connected, it does no more than complete the welcome and leaves the next page to
// `firstRunStage`.
void DashboardShell::setUpAgents()
{
    m_gate->completeWelcome();
    AppContext &context = m_services.context;
    // A tool found skips the connect page; one not connected yet still has setup to do, so the
    // wizard opens on it, and the finish-setup reminder stays until a tool is connected.
    if (hasUsableCodingTool(context.terminals().cliReadiness.readiness())
        && !anyInstalledToolConnected(context.sourcesModels().rows())) {
        m_finishSetup->setLookAroundDismissed();
        context.notificationHub().post(ShellNotification::openSetup);
    }
}

// Gathers the inputs anew on each call and stores no stage, so there is none to go stale. A
// changed input is seen when the next pass runs: a new one also needs a signal that leads to
// `update`.
FirstRunStage DashboardShell::firstRunStage() const
{
    AppContext &context = m_services.context;
    const CLIReadinessStore &readiness = context.terminals().cliReadiness;
    FirstRunInputs inputs;
    inputs.signedIn = context.signIn().session.isSignedIn();
    inputs.hasWorkspace = context.signIn().workspace.selected().has_value();
    inputs.welcomeSeen = m_gate->welcomeSeen();
    inputs.firstRunReplay = m_gate->firstRunReplay();
    inputs.hydration = m_gate->hydration();
    inputs.hasProbed = readiness.hasProbed();
    inputs.hasUsableTool = hasUsableCodingTool(readiness.readiness());
    inputs.hasAnyTeam = context.teams().recipes.hasAnyTeam();
    inputs.lookAroundDismissed = m_finishSetup->lookAroundDismissed();
    // The leading `::` picks the free function. The member of the same name hides it, and the call
    // with `inputs` would not compile without it.
    return ::firstRunStage(inputs);
}

// Kept as well as passed on, because the client may finish loading before the gate page has been
// built; `pageFor` hands the kept value to a new view.
void DashboardShell::setClerkReady(bool ready)
{
    m_clerkReady = ready;
    if (m_gateView)
        m_gateView->setClerkReady(ready);
}

void DashboardShell::update()
{
    // Changes that come together (a sign-out clears the workspaces, then the session) are seen
    // once they have all landed.
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so a change raised while `applyUpdate` runs queues another
            // one; cleared afterwards, that change would be lost. With `this` as the context of
            // the call, a pass still queued is dropped when the shell is destroyed.
            m_updateQueued = false;
            applyUpdate();
        },
        Qt::QueuedConnection);
}

// Reads the state anew and brings the window into line with it, so it can be repeated. The order
// counts: `pageFor` compares the new root and workspace with `m_root` and `m_shownWorkspace` from
// the pass before, so both are set after it, and the dock reads `m_root`, so it follows last.
void DashboardShell::applyUpdate()
{
    if (!m_window)
        return;
    AppContext &context = m_services.context;
    const bool signedIn = context.signIn().session.isSignedIn();
    const FirstRunStage stage = firstRunStage();
    const std::optional<WorkspaceDTO> &selected = context.signIn().workspace.selected();
    const DetailRoot root
        = detailRootFor({context.signIn().session.state().kind, selected.has_value(), stage,
                         m_services.router.selection()});
    m_window->setSidebarWidth(m_hasSidebar ? sidebarWidth(m_navSidebarShown, stage, signedIn) : 0);
    const WorkspaceTitle title
        = workspaceTitle(selected ? std::optional<QString>(selected->name) : std::nullopt,
                         QStringLiteral("Tallowin"));
    m_window->setWorkspaceTitle(title.primary, title.suffix);
    // The one-shot cues wait while signed out and on the first-run pages.
    if (auto *cues = m_window->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly))
        cues->setSuppressed(stage != FirstRunStage::None);
    QWidget *page = pageFor(root);
    m_root = root;
    // On the other roots a selected row in the sidebar would point at a screen that is not up.
    m_services.router.setShowsSelection(root == DetailRoot::Dashboard);
    m_shownWorkspace = selected ? std::optional<QString>(selected->id) : std::nullopt;
    m_window->showDetail(page);
    followDock();
    if (m_window->isVisible())
        m_setup->followSettledWorkspace(settledWorkspaceID());
}

// Gives the widget for a root, made at first need. The gate, welcome and connect pages are reused
// while they exist, the progress and bootstrap pages are made again when the root has changed, and
// the dashboard's screens go by path, destination and workspace. It must run before `m_root` takes
// the new value, or the comparisons would find no change.
QWidget *DashboardShell::pageFor(DetailRoot root)
{
    AppContext &context = m_services.context;
    DashboardWindow *window = m_window;
    switch (root) {
    case DetailRoot::RestoringSession:
    case DetailRoot::SigningIn:
        // The two waiting roots share one widget. Going from restoring to signing in changes the
        // root and so makes a new one with the other text; a repeated pass on the same root keeps
        // it.
        if (!m_progress || m_root != root) {
            delete m_progress;
            m_progress = new TWLoadingState(progressMessage(root), window);
            m_progress->setObjectName(QStringLiteral("authProgress"));
            m_progress->setAccessibleName(progressMessage(root));
        }
        return m_progress;
    case DetailRoot::SignInGate:
        if (!m_gateView) {
            m_gateView = new SignInGateView(
                {context.signIn().session, (context.signIn().hostedAuth != nullptr),
                 context.info().websiteHost(), m_services.ui.helpLinks(), m_services.presentSignIn},
                window);
            m_gateView->setClerkReady(m_clerkReady);
        }
        return m_gateView;
    case DetailRoot::WorkspaceBootstrap:
        // Each appearance starts again from loading.
        if (!m_bootstrap || m_root != root) {
            delete m_bootstrap;
            m_bootstrap = new WorkspaceBootstrapView(*m_bootstrapModel, window);
            // Tied to the making of the view, so a repeated pass on this root does not start the
            // loading over, while coming back from another root does.
            m_bootstrapModel->load();
        }
        return m_bootstrap;
    case DetailRoot::Welcome:
        if (!m_welcome) {
            // The two actions differ in what they leave to do: the first goes on to the agents'
            // setup, and the second completes the welcome and dismisses the connect page with it.
            m_welcome = new WelcomeView([this] { setUpAgents(); },
                                        [this] {
                                            m_gate->completeWelcome();
                                            m_finishSetup->setLookAroundDismissed();
                                        },
                                        m_services.ui.helpLinks(), window);
        }
        return m_welcome;
    case DetailRoot::ConnectCLI:
        if (!m_connect) {
            m_connect = new ConnectCLIView(
                context.terminals().cliReadiness, context.shell().scriptConsole(),
                m_services.ui.helpLinks(), context.sleeper(),
                [this] { m_finishSetup->setLookAroundDismissed(); }, window);
            m_connect->setObjectName(QStringLiteral("connectCLI"));
        }
        return m_connect;
    case DetailRoot::Dashboard:
        break;
    }
    DashboardRouter &router = m_services.router;
    const QString workspaceId = context.selectedWorkspaceId().value_or(QString());
    // Pushed pages come first. The destination's own screen is built or replaced below just when
    // the path leaves nothing to show, so none is made to lie unseen under a pushed page.
    if (QWidget *pushed = followPath(workspaceId))
        return pushed;
    // A screen of one workspace is built again when the workspace or destination changes.
    if (m_shownDestination != router.selection() || m_shownWorkspace != workspaceId
        || !m_dashboard) {
        releaseScreen(m_dashboard);
        m_dashboard = m_services.chrome.makeDetail(router.selection(), workspaceId, router, window);
        // A chrome that makes no detail leaves the area blank.
        if (!m_dashboard)
            m_dashboard = new QWidget(window);
        // Recorded once the new screen stands, so the next pass with the same destination and
        // workspace returns the same widget. The workspace is recorded by `applyUpdate`.
        m_shownDestination = router.selection();
    }
    return m_dashboard;
}

// Takes a screen out of use at once but lets it die later: `deleteLater` waits for the event loop,
// so a screen whose own click led here is not destroyed under the code still running in it.
// Without a parent nothing owns it, so `m_released` follows it for the destructor; entries whose
// screen has gone are dropped on the way. The caller's pointer is cleared in either case.
void DashboardShell::releaseScreen(QPointer<QWidget> &screen)
{
    if (QWidget *going = screen.data()) {
        going->hide();
        going->setParent(nullptr);
        going->deleteLater();
        m_released.removeIf([](const QPointer<QWidget> &each) { return each.isNull(); });
        m_released.append(going);
    }
    screen = nullptr;
}

// The routes are cleared along with their pages. `followPath` keeps entries whose route still
// matches, so one left with an empty page would be taken as built and never made again.
void DashboardShell::releaseWorkspaceScreens()
{
    releaseScreen(m_dashboard);
    for (PushedPage &pushed : m_pushed)
        releaseScreen(pushed.page);
    m_pushed.clear();
}

// Keeps the pages that the old and new paths share from the start and rebuilds the rest. With
// pages for A, B, C and a path of A, D, one entry matches: C and B are released, D is made and
// returned, and A stays beneath it. In another workspace nothing matches, so the pages are built
// again from the first. An empty path gives null, and `pageFor` goes on to the destination's
// screen.
QWidget *DashboardShell::followPath(const QString &workspaceId)
{
    const QList<DashboardRoute> &path = m_services.router.path();
    qsizetype kept = 0;
    if (workspaceId == m_pushedWorkspace) {
        while (kept < m_pushed.size() && kept < path.size()
               && m_pushed.at(kept).route == path.at(kept))
            ++kept;
    }
    while (m_pushed.size() > kept) {
        // The entry leaves the list before its page is released, and the page is copied to a named
        // pointer because `releaseScreen` clears the one it is given.
        QPointer<QWidget> page = m_pushed.takeLast().page;
        releaseScreen(page);
    }
    m_pushedWorkspace = workspaceId;
    for (qsizetype i = kept; i < path.size(); ++i)
        m_pushed.append({path.at(i),
                         m_services.chrome.makePushedPage(path.at(i), workspaceId,
                                                          m_services.router, m_window)});
    return m_pushed.isEmpty() ? nullptr : m_pushed.last().page.data();
}

// A stored value that gives no destination leaves the router's selection as it is, and that
// selection then decides whether a stored room focus is looked up.
void DashboardShell::restoreSelection()
{
    UserDefaults &defaults = m_services.context.defaults();
    DashboardRouter &router = m_services.router;
    const QString stored = defaults.stringValue(selectionKey);
    if (const std::optional<AppDestination> restored = restoredSelection(stored, QString()))
        router.setSelection(*restored);
    // The focus of this window, else the last one of any window, only on Rooms.
    const std::optional<AppDestination> destination = restoredSelection(stored, QString());
    std::optional<bool> wanted;
    if (destination.value_or(router.selection()) == AppDestination::Work) {
        // `contains` tells a stored false from no value: this window's false wins over a last
        // focus of true, and the last focus counts just when this window has stored none. With
        // neither stored, the focus is off.
        if (defaults.contains(roomFocusKey))
            wanted = defaults.boolValue(roomFocusKey);
        else if (defaults.contains(lastRoomFocusKey))
            wanted = defaults.boolValue(lastRoomFocusKey);
    }
    router.setRoomFocus(wanted.value_or(false));
}

void DashboardShell::persistSelection()
{
    m_services.context.defaults().setValue(selectionKey, rawValue(m_services.router.selection()));
}

// Written under both keys: the first is read back for this window, and the second is what a window
// with no value of its own starts from.
void DashboardShell::persistRoomFocus()
{
    const bool focus = m_services.router.roomFocus();
    m_services.context.defaults().setValue(roomFocusKey, focus);
    m_services.context.defaults().setValue(lastRoomFocusKey, focus);
}

// The invite is given the hub and not the presenter: the intake opens through the
// `openDecisionIntake` notification observed here, whose payload says whether the short deck is
// wanted. Whoever posts it needs no pointer to the presenter.
void DashboardShell::composeDecisionProfile()
{
    AppContext &context = m_services.context;
    m_decisionIntake = new DecisionIntakePresenter(
        {context.memory().userProfile, context.preferences(), *QRandomGenerator::global()},
        m_window);
    m_decisionInvite = new DecisionProfileInviteOverlay(
        {context.shell().agentReplyMilestone, m_services.ui.firstRunOverlays(),
         context.preferences(), context.notificationHub()},
        m_window->detailStack());
    DecisionIntakePresenter *intake = m_decisionIntake;
    context.notificationHub().observe(
        ShellNotification::openDecisionIntake, this, [intake](const QVariant &payload) {
            intake->open(ShellNotification::readShortIntakeDeck(payload));
        });
    // Each change of the profile is published to the selected workspace; with none, nothing.
    context.notificationHub().observe(
        ShellNotification::decisionProfileChanged, this, [&context](const QVariant &) {
            if (const std::optional<QString> workspace = context.selectedWorkspaceId();
                workspace && !workspace->isEmpty())
                context.syncDecisionProfile(*workspace);
        });
}

// Payloads come untyped, as `QVariant`. The handlers for destinations, links, crashes, stopped
// work and restored sessions pass over one that does not read as their type, while a report is
// presented with whatever its reader returns.
void DashboardShell::observeNotifications()
{
    using namespace ShellNotification;
    ShellNotificationHub &hub = m_services.context.notificationHub();
    DashboardRouter &router = m_services.router;
    // The Go menu's picks, like the sidebar's, are told to the router first.
    hub.observe(focusSearch, this, [&router](const QVariant &) {
        router.announcePick();
        // Dropped before the switch, so a query left by an earlier request is not carried into the
        // search page.
        router.pendingSearchQuery.reset();
        router.setSelection(AppDestination::Search); // the path stays
    });
    hub.observe(toggleRoomFocus, this, [&router](const QVariant &) { router.toggleRoomFocus(); });
    hub.observe(openSettings, this,
                [&router](const QVariant &) { router.openSettings(std::nullopt); });
    hub.observe(selectDestination, this, [&router](const QVariant &payload) {
        if (const std::optional<QString> raw = readDestination(payload)) {
            if (const std::optional<AppDestination> destination
                = appDestinationFromRawValue(*raw)) {
                // Announced once the raw value is known to name a destination, so a payload that
                // does not read does not count as a pick.
                router.announcePick();
                router.select(*destination);
            }
        }
    });
    hub.observe(deepLinkRoute, this, [this](const QVariant &payload) {
        if (const std::optional<DeepLinkRoute> route = readDeepLink(payload))
            followDeepLink(*route);
    });
    hub.observe(crashDetected, this, [this](const QVariant &payload) {
        if (const std::optional<CrashEvidence> evidence = readCrash(payload))
            showCrash(*evidence);
    });
    hub.observe(reportBug, this,
                [this](const QVariant &payload) { presentReport(readReportBug(payload)); });
    hub.observe(startActiveTeam, this, [this](const QVariant &) { m_prompts->startActiveTeam(); });
    hub.observe(workStopped, this, [this](const QVariant &payload) {
        if (const std::optional<WorkStopped> stopped = readWorkStopped(payload))
            m_prompts->workStopped(*stopped);
    });
    hub.observe(restoreSession, this, [this](const QVariant &payload) {
        if (const std::optional<QList<DiscussionAgent>> agents = readRestoreSession(payload))
            m_prompts->restoreSession(*agents);
    });
}

// The route is taken by value because the coroutine outlives the caller's payload once it waits.
// The workspace is switched before the route is opened, so the route is followed in its own
// workspace. The shell may go during the wait, so from there on its members are reached through
// `self` after the check.
QCoro::Task<> DashboardShell::followDeepLink(DeepLinkRoute route)
{
    QPointer<DashboardShell> self = this;
    // A link into another of the person's workspaces selects that workspace first.
    const std::optional<QString> centre
        = co_await m_services.context.useCases().workspaceSwitch.openDeepLinkTarget(route);
    if (!self)
        co_return;
    // Set before `open`, so a graph the route leads to has its centre from the start.
    if (centre)
        self->m_services.ui.graphRoot().setSelection(GraphRootSelection {*centre, {}, {}});
    self->m_services.router.open(route);
    // A link means "show me": the window comes back to show it.
    self->m_services.activate();
}

// Fills the buffer first and asks for the report last: the sheet is given this same buffer and the
// claim's id, so the claim must be recorded before the request that names it goes out. The post
// comes back through the `reportBug` observer to `presentReport`.
void DashboardShell::showCrash(const CrashEvidence &evidence)
{
    AppContext &context = m_services.context;
    context.shell().toasts.show(crashToast);
    // The crashed run's claims keep their ids and times; the repeat rule still applies.
    BugReportBuffer &buffer = context.diagnostics().bugReports;
    for (const BugClaim &claim : evidence.claims)
        buffer.recordClaim(claim);
    const BugClaim claim = appCrashClaim(evidence, context.clock().now());
    buffer.recordClaim(claim);
    m_services.activate();
    BugReportRequest request;
    request.claimID = claim.id;
    request.headline = crashReportHeadline(evidence.kind);
    context.notificationHub().post(ShellNotification::reportBug,
                                   ShellNotification::reportBugPayload(request));
}

// Keeps one sheet at a time: a new request closes the one before it. With no workspace selected a
// card takes the sheet's place, held in the same member, so the next request replaces it in the
// same way.
void DashboardShell::presentReport(const BugReportRequest &request)
{
    if (!m_window)
        return;
    if (m_reportSheet)
        m_reportSheet->close();
    AppContext &context = m_services.context;
    const std::optional<QString> workspace = context.selectedWorkspaceId();
    if (!workspace) {
        m_reportSheet = makeCard(
            m_window, QStringLiteral("reportSheet.noWorkspace"),
            QStringLiteral("Choose a workspace first"),
            QStringLiteral("A report is filed into a workspace, and none is selected right now."));
        m_reportSheet->open();
        return;
    }
    DiagnosticsServices &diagnostics = context.diagnostics();
    auto *sheet = new BugReportSheet(
        {context.signIn().api, diagnostics.bugReports, diagnostics.bugReportPublisher,
         diagnostics.momentMarking, context.realtime().roster(), context.teams().recipes,
         context.terminals().cliReadiness, context.clock(), diagnostics.appVersion,
         diagnostics.build, operatingSystemName()},
        {*workspace, request.subject, request.claimID, request.headline}, m_window);
    // The sheet deletes itself on closing, like the card. `open` returns at once, so the shell
    // goes on running while the sheet is up.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_reportSheet = sheet;
    sheet->open();
}

// Compares user ids and not states, so a session that changes in other ways for the same user
// starts nothing again. A sign-out settles on no user, so the same person signing back in is run
// for once more. The id is stored before the coroutine starts, because that runs at once up to its
// first wait.
void DashboardShell::sessionChanged()
{
    const AuthState &state = m_services.context.signIn().session.state();
    const std::optional<QString> user = state.kind == AuthState::Kind::SignedIn && state.user
        ? std::optional<QString>(state.user->id)
        : std::nullopt;
    if (user == m_settledUser)
        return;
    m_settledUser = user;
    if (user)
        runFirstWorkspace(*user);
}

// Looks before it waits, so a client already loaded is reported without a pause. The token ties
// the pause to the shell's lifetime, and `self` is checked after it, before the loop goes on. A
// client that goes away ends the loop with nothing reported.
QCoro::Task<> DashboardShell::waitForSignInClient(QPointer<HostedAuthClient> client)
{
    QPointer<DashboardShell> self = this;
    TallowinKit::Sleeper &sleeper = m_services.context.sleeper();
    const TallowinKit::CancellationToken going = m_lifetime.token();
    // Up to 150 looks, 100 ms apart: a client that never loads leaves the button disabled.
    for (int look = 0; look < signInClientLooks && client && !client->isLoaded(); ++look) {
        co_await sleeper.sleep(signInClientPause, going);
        if (!self)
            co_return;
    }
    if (self && client)
        self->setClerkReady(client->isLoaded());
}

// The id is taken by value so that it stays valid across the wait, and nothing of the shell is
// used after it.
QCoro::Task<> DashboardShell::runFirstWorkspace(QString userId)
{
    co_await m_firstWorkspace->ensureFirstWorkspace(std::move(userId));
}

// Collected anew on each call, since the bubble, the ring and the cue cards are looked up by name
// or type among the window's widgets and may come and go between calls.
QList<QWidget *> DashboardShell::overlays() const
{
    QList<QWidget *> laid;
    // The banners along the top of the window's content and of its screens (a room's deploy
    // news), as the window keeps its screens' room from them.
    laid << KeepClear::banners(m_window);
    if (auto *bubble = m_toastView->findChild<QWidget *>(QStringLiteral("shellToast.bubble")))
        laid << bubble;
    laid << m_firstRunCards->nudgeCard() << m_firstRunCards->guideCard()
         << m_decisionInvite->card();
    if (auto *cues = m_window->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly))
        if (cues->arrow())
            laid << cues->arrow();
    if (auto *ring = m_window->findChild<QWidget *>(QStringLiteral("attentionCue.ring")))
        laid << ring;
    for (TWMotionCueCard *card : m_window->findChildren<TWMotionCueCard *>())
        laid << card;
    // The first-run cards and the invite's card go in without a check and may be null. Taking the
    // nulls out here lets a caller use the entries without testing them.
    laid.removeAll(nullptr);
    return laid;
}
