// The shell's slots: the hooks the workspace bootstrap points at the selected workspace, what the
// shell's windows give the services made before them (consoles, scripts, sign-in), the windows'
// context's renderers and caches (values a type cannot prove), the signed-in dashboard's prompts,
// banners and docks, and a few values of the composition root a type cannot prove (folders, the
// built-in services' kinds).
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_shell_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &shellSlots()
{
    static const std::vector<CompositionSlot> slots {
        // While the signed-in dashboard is up: the room open in it and the resume prompt.
        {"signedIn.lifecycle.openRoomID", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.openRoomID.isInstalled();
         }},
        // The decision profile: kept in the data folder (a value the composition root picks).
        {"memory.userProfile", Scope::Application,
         [](TallowinApp &a) {
             return a.context().memory().userProfile.filePath()
                 == AppPaths::applicationSupportPath() + "/profile/profile.json";
         }},
        // The prompts' slots are given as they are made (the compiler checks them); the
        // signed-in shell has made them.
        {"signedIn.prompts", Scope::Workspace,
         [](TallowinApp &a) { return a.dashboardShell() != nullptr; }},
        {"signedIn.resumePrompt", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().agentControl().lifecycle.presentResumePrompt.isInstalled();
         }},
        // The hosted-authentication client (built when a publishable key is configured).
        {"context.hostedAuthClient", Scope::Application,
         [](TallowinApp &a) { return a.context().signIn().hostedAuth.get() != nullptr; }},
        // The shell hooks.
        {"hooks.onTerminate", Scope::Workspace,
         [](TallowinApp &a) { return bool(a.context().shell().hooks.onTerminate); }},
        {"hooks.onWake", Scope::Workspace,
         [](TallowinApp &a) { return a.context().shell().hooks.onWake.isInstalled(); }},
        {"hooks.onNetworkRestored", Scope::Workspace,
         [](TallowinApp &a) { return a.context().shell().hooks.onNetworkRestored.isInstalled(); }},
        {"hooks.onAgentsRemoved", Scope::Workspace,
         [](TallowinApp &a) { return a.context().shell().hooks.onAgentsRemoved.isInstalled(); }},
        {"hooks.onPersonaSaved", Scope::Workspace,
         [](TallowinApp &a) { return a.context().teams().recipes.onPersonaSaved.isInstalled(); }},
        // The main window's factory reset runner, over the program's live steps, made at its
        // first use.
        {"detail.factoryResetRunner", Scope::Application,
         [](TallowinApp &a) {
             const FactoryResetDependencies &d = a.factoryResetRunner().deps();
             return d.disconnectExternalClients.isInstalled()
                 && d.deleteRemoteWorkspace.isInstalled() && d.holdWorkspaceWork.isInstalled()
                 && d.stopLiveServices.isInstalled() && d.signOut.isInstalled()
                 && d.purgeKeychain.isInstalled() && d.purgeApplicationSupport.isInstalled()
                 && d.purgeUserDefaults.isInstalled() && d.relaunch.isInstalled()
                 && &a.factoryResetRunner() == &a.factoryResetRunner();
         }},
        // The AI tools' installer engine: the four installers and the planning context, which
        // the installers' services make for themselves.
        {"context.installerEngine", Scope::Application,
         [](TallowinApp &a) {
             const OnboardingLiveInstallerEngine &engine = a.context().installers().engine;
             return engine.installers.size() == allClientIDs.size() && bool(engine.context);
         }},
        // The AI tools' MCP connections: one live service for the whole run (held as its port,
        // whose type does not tell which).
        {"context.sources", Scope::Application,
         [](TallowinApp &a) {
             return dynamic_cast<LiveSourcesService *>(&a.context().sources()) != nullptr;
         }},
        // The console, the shell's own factory.
        {"shell.consoleViewFactory", Scope::Application,
         [](TallowinApp &a) { return a.consoleViewFactory().isInstalled(); }},
        // An agent pane that newly needs the person raises "Approval needed" through the
        // notification gate, which posts to the desktop's notification service: the attention
        // centre is the terminals', built before the shell services that give it the hook.
        {"shell.approvalNotification", Scope::Application,
         [](TallowinApp &a) {
             return a.context().terminals().attentionCenter.hasNewAttentionHook()
                 && dynamic_cast<UserNotificationScheduler *>(
                        a.context().shell().notifications.scheduler.get());
         }},
        // The bootstrap's Steps rows: the change and progress callbacks, the attached sync.
        {"hooks.onStepsChanged", Scope::Workspace,
         [](TallowinApp &a) { return a.context().teams().steps.onChanged.isInstalled(); }},
        {"hooks.onStepProgressChanged", Scope::Workspace,
         [](TallowinApp &a) { return a.context().teams().steps.onProgressChanged.isInstalled(); }},
        // Over the main window: the platform status banner over the program's status store.
        {"signedIn.platformStatusBanner", Scope::Workspace,
         [](TallowinApp &a) {
             return a.dashboardShell()
                 && &a.dashboardShell()->platformBanner().store() == &a.context().platformStatus()
                 && a.dashboardShell()->platformBanner().parentWidget() != nullptr;
         }},
        // "com.tallowin.shell.openSetup": the setup wizard's sheet over the dashboard, its
        // model reaching the program's sources view and notification answer, approval
        // sheets held meanwhile; "Do this later" closes it and ends the replay.
        {"signedIn.setupWizard.openSetup", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardShell *shell = a.dashboardShell();
             if (!shell)
                 return false;
             a.context().notificationHub().post(ShellNotification::openSetup);
             auto *sheet = qobject_cast<SetupWizardView *>(shell->setupWizard().sheet());
             if (!sheet || sheet->parentWidget() != a.dashboardIfOpen())
                 return false;
             const PermissionApprovalPresenter *approvals = shell->approvals().presenter();
             const bool held = approvals && approvals->holdForSetup();
             QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
             return held && !shell->setupWizard().presented()
                 && !shell->setupWizard().model().replaying();
         }},
        // The quiet scan of the settled workspace while no sheet shows.
        {"signedIn.setupWizard.preScan", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardShell *shell = a.dashboardShell();
             return shell && TestSupport::waitUntil([shell] {
                        return shell->setupWizard().model().hasScanned();
                    });
         }},
        // The agent CLIs' readiness, shared by the setup screens.
        {"context.cliReadiness", Scope::Application,
         [](TallowinApp &a) { return !a.context().terminals().cliReadiness.hasProbed(); }},
        // Where command scripts run in front of the person, and how the person signs in: the
        // shell's windows, made after the shell services.
        {"shell.scriptConsole", Scope::Application,
         [](TallowinApp &a) {
             return isOwnImplementation<ScriptConsole>(a.context().shell().scriptConsole());
         }},
        // With hosted sign-in, the fix dialog's and the tray's sign-in present the
        // sheet.
        {"shell.interactiveSignIn", Scope::Application,
         [](TallowinApp &a) {
             return !dynamic_cast<SessionSignIn *>(&a.context().shell().interactiveSignIn());
         }},
        // The coordination console: the main window's destination, where its command leads.
        {"shell.coordinationConsole", Scope::Application,
         [](TallowinApp &a) {
             a.openCoordination();
             return a.dashboardIfOpen() && a.dashboardIfOpen()->isVisible()
                 && a.router().selection() == AppDestination::Coordination;
         }},
        // The setup wizard connects the tools through that model, built after the shell
        // services over their credential presence.
        {"shell.setupSources", Scope::Application,
         [](TallowinApp &a) {
             return &a.context().shell().setupSources() == &a.context().sourcesModels();
         }},
        // The windows' context's journal thumbnails and web sandbox, values a type cannot
        // prove: one thumbnail store for the run, cached on disk in the cache folder.
        {"ui.journalPreviews", Scope::Application,
         [](TallowinApp &a) {
             return a.ui().journalPreviews().cacheDirectory()
                 == JournalPreviewStore::standardCacheDirectory()
                 && a.ui().journalPreviews().cacheDirectory().has_value();
         }},
        // One web sandbox for the run; in a program that registered no web schemes
        // (this one) it stays unavailable and the engine never starts.
        {"ui.webSandbox", Scope::Application,
         [](TallowinApp &a) {
             return !a.ui().webSandbox().available() && !a.ui().webSandbox().started();
         }},
        // HTML thumbnails are drawn in that sandbox, which here snapshots nothing (values too).
        {"ui.journalHTMLThumbnails", Scope::Application,
         [](TallowinApp &a) {
             auto *html = dynamic_cast<JournalHTMLThumbnailer *>(&a.ui().htmlThumbnails());
             return html && &html->sandbox() == &a.ui().webSandbox() && !html->snapshotsHTML();
         }},
        // The journal's SVG thumbnails borrow the one Mermaid renderer, whose page is
        // in the web sandbox (unavailable here, so it draws nothing).
        {"ui.mermaidRendering", Scope::Application,
         [](TallowinApp &a) {
             auto *renderer = dynamic_cast<MermaidRenderer *>(&a.ui().mermaid());
             return renderer && !renderer->rendersSVG();
         }},
        // Who watches the debug stream, in the main window's title bar.
        {"dashboard.debugObserverIndicator", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardWindow *window = a.dashboardIfOpen();
             return window && window->titleBar()->findChild<DebugObserverIndicator *>();
         }},
        // At the foot of the dashboard's sidebar: who of the selected workspace's team is
        // present, on the program's roster, attention and network readings.
        {"dashboard.presenceDock", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardWindow *window = a.dashboardIfOpen();
             DashboardShell *shell = a.dashboardShell();
             return window && shell && window->sidebarFoot() == &shell->presenceDock()
                 && shell->presenceDock().model().scope().workspaceId
                 == a.context().selectedWorkspaceId();
         }},
        // Over the dashboard's bottom-trailing corner: the first-deploy nudge and the
        // first-conversation guide, writing the program's first-run flags.
        {"dashboard.firstRunCards", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardShell *shell = a.dashboardShell();
             return shell
                 && shell->firstRunCards().parentWidget() == a.dashboardIfOpen()->centralWidget()
                 && dynamic_cast<ProgramFirstRunSurroundings *>(
                        &shell->firstRunCards().surroundings());
         }},
        // The decision-profile intake sheet the dashboard opens on its notice, over the
        // program's profile store, and the invite to it over the bottom-trailing corner.
        {"dashboard.decisionIntake", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardShell *shell = a.dashboardShell();
             return shell
                 && &shell->decisionIntake().services().store == &a.context().memory().userProfile;
         }},
        {"dashboard.decisionInvite", Scope::Workspace,
         [](TallowinApp &a) {
             DashboardShell *shell = a.dashboardShell();
             return shell
                 && shell->decisionInvite().parentWidget() == a.dashboardIfOpen()->centralWidget()
                 && &shell->decisionInvite().services().milestone
                 == &a.context().shell().agentReplyMilestone
                 && &shell->decisionInvite().services().overlays == &a.ui().firstRunOverlays();
         }},
        // The dashboard's observer of the profile's changes, which starts a publishing pass
        // for the selected workspace through the shell's profile gate.
        {"dashboard.decisionProfileSync", Scope::Workspace,
         [](TallowinApp &a) {
             ProfileSyncGate &gate = a.context().shell().profileSync;
             if (!a.dashboardShell() || !gate.hasPass()
                 || !TestSupport::waitUntil([&] { return !gate.isRunning(); }))
                 return false;
             a.context().notificationHub().post(ShellNotification::decisionProfileChanged);
             const bool started = gate.isRunning();
             TestSupport::waitUntil([&] { return !gate.isRunning(); });
             return started;
         }},
        // The approval sheets over the dashboard while signed in.
        {"signedIn.permissionApprovals", Scope::Workspace,
         [](TallowinApp &a) { return a.approvalPresenter() != nullptr; }},
        // What waits on the person, counted for the selected workspace, on the launcher
        // badge.
        {"signedIn.needsYou", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().shell().needsYou.isRunning()
                 && a.context().shell().needsYou.workspaceId() == a.context().selectedWorkspaceId();
         }},
        // The main window's sidebar and the detail pane of each destination, the shell's own (a
        // chrome set from outside may take its place, so its type is not fixed).
        {"chrome.sidebarAndDetail", Scope::Application,
         [](TallowinApp &a) { return isOwnImplementation<DashboardChrome>(a.chrome()); }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, ShellSlotsAreFilled)
{
    expectFilled(shellSlots());
}

} // namespace composition_shell_slots
