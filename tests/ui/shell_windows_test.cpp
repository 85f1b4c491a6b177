// The application's windows: launch check, "Console" windows keyed by request, the tray icon,
// each window's dialog host and the theme following the desktop.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/launch_utilities.h"
#include "app/quit_sequence.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "application_info_keys.h"
#include "board_objects.h"
#include "diagnostics/diagnostics_services.h"
#include "discussion/composer/composer_drafts.h"
#include "discussion/conversation_services.h"
#include "event_log.h"
#include "foundation/settings/app_preferences.h"
#include "local_cloud_server.h"
#include "permission_requests.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "roster.h"
#include "screenshots.h"
#include "task_board.h"
#include "task_runner.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "terminal_workspace_double.h"
#include "test_environment.h"
#include "ui/chrome/sign_in_gate_view.h"
#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/coordination/console_rows.h"
#include "ui/coordination/coordination_view.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/permission_request_stack.h"
#include "ui/discussion/recovery_affordance_row.h"
#include "ui/discussion/room_pulse_chip.h"
#include "ui/help/help_window.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_host.h"
#include "ui/onboarding/cli_setup_sheet.h"
#include "ui/onboarding/cli_sign_in_offer.h"
#include "ui/onboarding/cli_step_preview.h"
#include "ui/onboarding/connect_cli_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/shell/conversation_screens.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_status.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/lobby_window.h"
#include "ui/shell/models/workspace_list_model.h"
#include "ui/shell/participants_sidebars.h"
#include "ui/shell/shell_commands.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"
#include "ui/shell/workspace_menu.h"
#include "ui/terminal/agent_terminal_windows.h"
#include "ui/terminal/terminal_view.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace shell_windows_test {

using namespace std::chrono_literals;

namespace {

// Nothing listens there: a start-up that reaches for the cloud fails fast, on this computer.
const QString unreachableCloud = QStringLiteral("http://127.0.0.1:9");

// The program over no cloud, made and not yet shown.
std::unique_ptr<TallowinApp> makeApp(const QStringList &arguments = {QStringLiteral("tallowin")})
{
    // The settings go to defaults.conf under the test home, the same path storeSelection() writes.
    // Nothing from the computer's own settings is named here. A test that needs a preference sets
    // it through context().defaults() between this call and launch().
    AppContext::Environment environment {
        TestSupport::applicationInfoWith({{ApplicationInfo::apiBaseURLKey, unreachableCloud}}),
        TestSupport::testHome() + QStringLiteral("/defaults.conf")};
    // The environment is moved into the context and is spent after this line. The arguments follow
    // the usual argv order, so the first entry is the program's name and flags or links come after
    // it. A test that passes its own list has to repeat "tallowin" first.
    return std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)), nullptr,
                                         arguments);
}

// The start is judged by two things that a second opening would change: the dashboard's address
// and the number of bootstrapFinished signals. The count begins before launch(), so a run that
// ends early is still seen.
TEST(TallowinAppTest, AnOrdinaryStartOpensTheDashboardOnceAndBootstraps)
{
    auto app = makeApp();
    int bootstraps = 0;
    QObject::connect(app.get(), &TallowinApp::bootstrapFinished, [&] { ++bootstraps; });
    app->launch();
    DashboardWindow *dashboard = app->dashboardIfOpen();
    // No event has been processed since launch(), so a timer cannot have fired yet. A window found
    // here was made inside launch() itself.
    ASSERT_NE(dashboard, nullptr) << "it opens at once, not at the check 250 ms later";
    EXPECT_TRUE(dashboard->isVisible());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return bootstraps == 1; }));
    // The check finds it open and opens nothing more.
    TestSupport::processEventsFor(TallowinApp::launchCheckDelay + 100ms);
    // The wait before this runs 100 ms past the check's own delay, 350 ms in all for a check at
    // 250 ms. By now the check has had its turn, and both the window's address and the count of
    // runs would betray a second opening.
    EXPECT_EQ(app->dashboardIfOpen(), dashboard);
    EXPECT_EQ(bootstraps, 1);
    EXPECT_EQ(dashboard->windowTitle(), QStringLiteral("Tallowin"));
    // Its default size, made narrower where the screen is (offscreen's is 800 wide).
    EXPECT_EQ(dashboard->height(), DashboardWindow::defaultSize.height());
    EXPECT_LE(dashboard->width(), DashboardWindow::defaultSize.width());
    // The geometry is compared with the area of the dashboard's own screen, which leaves out
    // panels and docks. With that screen 800 wide, a wider default has to shrink in width while
    // the height keeps its default.
    EXPECT_TRUE(dashboard->screen()->availableGeometry().contains(dashboard->geometry()));

    // Closing and reopening runs the bootstrap again.
    dashboard->close();
    app->openDashboard();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return bootstraps == 2; }));
    // The dashboard survives close() and the same object is shown again, so pointers to it stay
    // good over a close. Consoles differ: closing one deletes it, as OpensOneWindowPerRequest
    // checks.
    EXPECT_EQ(app->dashboardIfOpen(), dashboard);
}

// Links the launch carries open what they open first: the dashboard waits for the check.
TEST(TallowinAppTest, ALaunchThatCarriesLinksLeavesTheDashboardToTheCheck)
{
    auto app = makeApp({QStringLiteral("tallowin"), QStringLiteral("tallowin://open")});
    app->launch();
    // This is read before the event loop has run, so null shows that launch() itself held the
    // dashboard back. The wait on the next line then lets the delayed check open it.
    EXPECT_EQ(app->dashboardIfOpen(), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return app->dashboardIfOpen() != nullptr; }));
}

TEST(TallowinAppTest, AHostingStartWithoutATrayStillShowsTheDashboard)
{
    // The test depends on this: with a tray present, a hosting start would have another place to
    // show itself, and a dashboard that opens would prove nothing about the fallback.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    auto app = makeApp({QStringLiteral("tallowin"), QStringLiteral("--hosting-launch")});
    // The stored hosting preference goes in before launch(), beside the --hosting-launch argument,
    // so that both are in place when the start decides how to show the program.
    app->context().defaults().setValue(AppPreferences::hostingModeKey, true);
    app->launch();
    // The policy is read at once after launch(), before the dashboard is waited for. Showing the
    // window as a fallback is a later step and does not stand in for the policy chosen at the
    // start.
    EXPECT_EQ(app->delegate().activationPolicy(), AppShellDelegate::ActivationPolicy::Accessory);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return app->dashboardIfOpen() != nullptr; }));
}

TEST(TallowinAppTest, TheOpenDashboardNotificationBringsItForward)
{
    auto app = makeApp();
    // launch() is not called in this test, so the posted notification is the one thing that can
    // open the window. The check follows without processing events, which means the hub has to
    // deliver to the program within post().
    app->context().notificationHub().post(ShellNotification::openDashboard);
    ASSERT_NE(app->dashboardIfOpen(), nullptr);
    EXPECT_TRUE(app->dashboardIfOpen()->isVisible());
}

// One row of the table: a request's agent and whether openConsole() gives a window for it. The
// name becomes part of the test's name, so it must be unique in the table and hold only letters,
// digits and underscores.
struct ConsoleCase
{
    const char *name;
    // No value and an empty string are two different inputs with one expected result, a free
    // terminal. A test of has_value() alone would take the empty one for an agent's console.
    std::optional<QString> agentID;
    bool opensWindow;
};

class ConsoleGroup : public testing::TestWithParam<ConsoleCase>
{
};

// The window is followed through its whole life: opened, asked for again while open, closed, and
// asked for once more. The request is the key throughout, so the same request object is passed
// each time.
TEST_P(ConsoleGroup, OpensOneWindowPerRequest)
{
    auto app = makeApp();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = GetParam().agentID;
    ConsoleWindow *window = app->openConsole(request);
    // The pointer is turned into a bool and compared with the table, so one assertion covers the
    // rows that expect a window and the row that expects null.
    ASSERT_EQ(window != nullptr, GetParam().opensWindow);
    // The row for "claude" ends here. openConsole() gave null for it, as the table expects, and
    // the steps below need a window.
    if (!window)
        return;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Console"));
    EXPECT_EQ(window->request(), request);
    // The address is compared, not the title: two consoles both carry the title "Console", so a
    // second window for one request would look alike in every other check.
    EXPECT_EQ(app->openConsole(request), window) << "the same request comes forward";
    QPointer<ConsoleWindow> closed = window;
    window->close();
    // The window is deleted with a deferred event after close(), and no event loop is running here
    // to deliver it. Sending that event type by hand makes the deletion happen now, and the
    // QPointer then reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // The new pointer is not compared with the old one, because a new window may land at the
    // address just freed. What matters is that the closed window's entry for this request is gone,
    // so the caller gets a live and visible window.
    ConsoleWindow *reopened = app->openConsole(request);
    ASSERT_NE(reopened, nullptr) << "a closed request opens a new window";
    EXPECT_TRUE(reopened->isVisible());
}

// The last argument names each case after its row, which gives names such as
// Cases/ConsoleGroup.OpensOneWindowPerRequest/FreeTerminal. A filter can then pick one row without
// knowing its place in the table.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleGroup,
    testing::Values(ConsoleCase {"FreeTerminal", std::nullopt, true},
                    ConsoleCase {"EmptyAgentIsAFreeTerminal", QString(), true},
                    ConsoleCase {"AgentConsoleIsTheHosts", QStringLiteral("claude"), false}),
    [](const testing::TestParamInfo<ConsoleCase> &info) { return std::string(info.param.name); });

TEST(TallowinAppTest, NoCodingToolOfferComesUpWhileTheSetupShows)
{
    auto app = makeApp();
    app->openDashboard();
    // The offer is looked up after openDashboard() and must exist by then. The lines below read it
    // three times: free before the setup opens, suppressed while it is open, and free again after
    // it is gone.
    ASSERT_NE(app->signInOffer(), nullptr);
    EXPECT_FALSE(app->signInOffer()->isSuppressed());
    // The setup window deletes itself after it is closed, so it is held in a QPointer. A plain
    // pointer could not tell when the window has gone, and that is the moment the suppression has
    // to end.
    QPointer<QWidget> setup = app->openConnectTools();
    EXPECT_TRUE(app->signInOffer()->isSuppressed());
    setup->close();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // Each poll sends the deferred deletions itself, since processing events outside a running
        // event loop leaves them queued. Without this line the wait could run to its limit with
        // the window closed but never deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return setup.isNull();
    }));
    EXPECT_FALSE(app->signInOffer()->isSuppressed());
}

// A console that counts the agents whose attention was cleared.
struct AttendedConsole final : FakeTerminalWorkspace
{
    // The ids are kept in call order, and the list is also read from inside the revealConsole
    // route. That is how the test can tell that the attention was still untouched when the console
    // was shown.
    QStringList cleared;
    int clearAttention(const QString &agentId) override
    {
        cleared << agentId;
        return 1;
    }
};

// The participants column's console button toggles the console; its attention button shows the
// console, then clears the pane's attention so its mark and the tray's count go.
TEST(TallowinAppTest, TheParticipantsConsoleButtonsToggleAndAttend)
{
    auto app = makeApp();
    AttendedConsole console;
    // The double stands in the program's own terminal registry, so the attention button's action
    // reaches it by the ordinary path. No console window or shell is needed for that.
    app->context().terminals().registry.registerWorkspace(&console);
    QStringList calls;
    ParticipantsSidebarRoutes routes {
        .revealConsole =
            [&](const QString &id) {
                calls << "reveal " + id;
                // This runs in the middle of onAttend(). If the attention were cleared before the
                // console was shown, the list would already hold "ada" here and the check would
                // fail, which a look at the end result could not reveal.
                EXPECT_TRUE(console.cleared.isEmpty()) << "shown first";
            },
        .toggleConsole = [&](const QString &id) { calls << "toggle " + id; },
        .bulk = [](const QList<DiscussionAgent> &, ParticipantBulkKind) {},
        .manageTeams = [](const std::optional<QString> &) {},
        .hasConsoleWindow = [](const QString &) { return false; },
        .consoleVisible = [](const QString &) { return false; }};
    // The factory gives a plain pointer and there is no parent window here, so the unique_ptr owns
    // the sidebar. The routes are moved in, and their lambdas refer to the locals above, which
    // outlive the sidebar because they are declared before it.
    std::unique_ptr<ParticipantsSidebar> sidebar(
        makeParticipantsSidebar(app->context(), app->ui(), {}, std::move(routes)));
    const ParticipantsSidebarActions &actions = sidebar->model().actions();
    const DiscussionAgent ada {.agentId = "ada", .displayName = "Ada"};
    // The model's onReveal action leads to the toggleConsole route, not to revealConsole. The
    // names do not match, so a change to either side should go by the calls recorded here: "toggle
    // ada" and nothing cleared.
    actions.onReveal(ada);
    EXPECT_EQ(calls, QStringList {"toggle ada"});
    EXPECT_TRUE(console.cleared.isEmpty());
    actions.onAttend(ada);
    // The list holds the earlier toggle as well, so it proves that onAttend() added one reveal and
    // did not toggle. A toggle would hide a console that was already open just when the person
    // asks to see it.
    EXPECT_EQ(calls, (QStringList {"toggle ada", "reveal ada"}));
    EXPECT_EQ(console.cleared, QStringList {"ada"});
}

TEST(TallowinAppTest, ConsoleWithoutARequestGetsAFreshOne)
{
    auto app = makeApp();
    ConsoleWindow *first = app->openConsole();
    ConsoleWindow *second = app->openConsole();
    ASSERT_TRUE(first && second);
    // Each call without a request makes a fresh one with its own id. Consoles are found by
    // request, so two different ids give two windows, where one shared default request would bring
    // the first window forward again.
    EXPECT_NE(first, second);
    // A fresh request carries an id and nothing else: no folder, agent or kind. The missing agent
    // is what makes it a free terminal, and the id keeps it apart from other free terminals.
    EXPECT_FALSE(first->request().cwd || first->request().agentID || first->request().kind);
    EXPECT_FALSE(first->request().id.isEmpty());
    HelpWindow *help = app->openHelp();
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tallowin Help"));
    // The height must be the default exactly, while the width may be smaller, because the
    // offscreen screen is narrower than some windows ask for.
    EXPECT_EQ(help->height(), HelpWindow::defaultSize.height());
    EXPECT_LE(help->width(), HelpWindow::defaultSize.width());
    EXPECT_FALSE(help->initialSlug());
    help->close();
}

// Every window opens inside the screen's available area, smaller where the screen is: the Lobby
// and the consoles, an agent's console with a frame saved partly off it.
TEST(TallowinAppTest, WindowsOpenInsideTheScreensAvailableArea)
{
    auto app = makeApp();
    // The window is measured against the screen it is on, which need not be the primary one.
    // geometry() leaves out the window manager's frame, so it is the content area that has to fit.
    const auto inside = [](QWidget *window) {
        return window->screen()->availableGeometry().contains(window->geometry());
    };
    CoordinationWindow *lobby = app->openLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(inside(lobby)) << lobby->geometry().width() << "x" << lobby->geometry().height();
    // All eight consoles stay open together, so the check covers the later placements as well as
    // the first. The message gives the number and position of one that leaves the area.
    for (int i = 0; i < 8; ++i) {
        ConsoleWindow *console = app->openConsole();
        ASSERT_NE(console, nullptr);
        EXPECT_TRUE(inside(console)) << "console " << i << " at " << console->geometry().x() << ","
                                     << console->geometry().y();
    }
    const QRect available = lobby->screen()->availableGeometry();
    // The saved frame starts 200 left of the right edge and 100 above the bottom one, and is 880
    // by 560. It would therefore reach 679 pixels past the right edge and 459 past the bottom. It
    // is stored under the agent's id before the window is made, so the opening has to correct it.
    app->context().defaults().setValue(
        QStringLiteral("tw.terminal.claude"),
        QRect(available.right() - 200, available.bottom() - 100, 880, 560));
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = QStringLiteral("claude");
    // The console is created hidden and shown by toggle() below. The saved frame has to be
    // corrected on that path too, so the visibility is asserted before the position is judged.
    request.startHidden = true;
    QWidget *agentConsole = app->agentWindows().openWindow(request);
    ASSERT_NE(agentConsole, nullptr);
    app->agentWindows().toggle(QStringLiteral("claude"));
    ASSERT_TRUE(agentConsole->isVisible());
    EXPECT_TRUE(inside(agentConsole));
    // The shells behind the consoles are real processes. They are ended here, while the program
    // and its registry still stand, and not left to the teardown.
    app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
}

// The screen of a console's focused pane, row by row.
QString screenOf(const TerminalView *view)
{
    // A pane without a session gives an empty string, so callers can poll this from the moment the
    // window exists. Rows are joined by line breaks, and a caller that needs whole rows splits
    // them again.
    return view->session() ? view->session()->visibleRows().join('\n') : QString();
}

// A console's view with a shell at its prompt, focused in the active window.
TerminalView *focusedConsoleView(ConsoleWindow *console)
{
    // The console has to be active in two senses: the platform is asked for it, and Qt is told
    // directly, because the offscreen platform has no window manager to answer the request.
    // Without an active window, the focus set below would not count as the window's focus.
    console->activateWindow();
    QApplication::setActiveWindow(console);
    TerminalView *view = nullptr;
    const bool ready = TestSupport::waitUntil([&] {
        view = console->findChild<TerminalView *>();
        // Any text on the screen is taken as the sign that the shell has started and printed its
        // prompt. Keys typed before that could be lost or echoed in the wrong place.
        if (!view || !view->session() || screenOf(view).trimmed().isEmpty())
            return false;
        view->setFocus();
        // The focus is read from the QWindow and not from the widget alone. The pane has to be the
        // object the whole window would hand keys to, which is also where Qt decides between a
        // shortcut and plain typing.
        return console->windowHandle()->focusObject() == view;
    });
    // On a timeout `view` may well point at a pane that has no prompt or no focus yet. Null is
    // returned then, so that a caller's assertion stops the test before keys go astray.
    return ready ? view : nullptr;
}

// Shortcut keys pressed in a console reach the pane: Ctrl+D ends `cat` there and Ctrl+Q is
// sent as 0x11, while the menu's "Open Dashboard" and "Quit Tallowin" stay untouched.
TEST(TallowinAppTest, AConsoleGetsTheKeysOfTheMenusShortcuts)
{
    auto app = makeApp();
    app->openDashboard();
    ASSERT_TRUE(app->dashboardIfOpen()->isVisible());
    // Both menu actions are watched from before the first key. The test wants the keys' effect in
    // the shell and also silence from the menu, and the second part can be proved only by spies
    // that were there all along.
    QSignalSpy opened(app->commands()->action(QStringLiteral("Open Dashboard")),
                      &QAction::triggered);
    QSignalSpy quit(app->commands()->action(QStringLiteral("Quit Tallowin")), &QAction::triggered);
    ConsoleWindow *console = app->openConsole();
    TerminalView *view = focusedConsoleView(console);
    ASSERT_NE(view, nullptr);

    // Each sum is on screen only once its step ran, not in the typed line; the shell has read
    // the whole line once the first shows, so the key goes to cat.
    QTest::keyClicks(view,
                     QStringLiteral("echo cat-starts-$((1+1)); cat; echo cat-ended-$((40+2))"));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return screenOf(view).contains("cat-starts-2"); }));
    // Ctrl+D on an empty line is end of input for cat, so cat returns and the shell runs the last
    // command, which prints 40+2 as 42. Had the menu taken the key, cat would still be waiting and
    // the 42 would never appear.
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenOf(view).contains("cat-ended-42"); }))
        << screenOf(view).toStdString();
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(100ms);
        console->grab().save(dir + "/console-ctrl-d-ended-cat.png");
    }

    // Raw mode, so the line discipline hands 0x11 on instead of taking it for flow control.
    QTest::keyClicks(
        view, QStringLiteral("stty raw -echo; echo raw-$((1+1)); od -An -tx1 -N1; stty sane"));
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return screenOf(view).contains("raw-2"); }));
    // od reads one byte and prints it in hexadecimal, so the key shows up as a row that holds just
    // "11". After that `stty sane` puts the terminal back in order. "raw-2" was waited for first,
    // because before raw mode the key would not have reached od.
    QTest::keyClick(view, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QStringList rows = screenOf(view).split('\n');
        // A whole row must equal "11" after trimming. Searching the screen for the two digits
        // would be too weak, since a prompt, a path or the typed command might contain them.
        return std::any_of(rows.begin(), rows.end(),
                           [](const QString &row) { return row.trimmed() == QLatin1String("11"); });
    })) << screenOf(view).toStdString();

    EXPECT_EQ(opened.count(), 0);
    EXPECT_EQ(quit.count(), 0);
    EXPECT_FALSE(app->delegate().quitSequence().isQuitting());
    EXPECT_TRUE(console->isVisible());

    // The console's own command stays a shortcut.
    QAction *toDashboard = nullptr;
    // The action is found among the console's own children by its text, so an action of the same
    // name in the dashboard's menu would not satisfy the search.
    for (QAction *action : console->findChildren<QAction *>()) {
        if (action->text() == QLatin1String("Go to Dashboard"))
            toDashboard = action;
    }
    ASSERT_NE(toDashboard, nullptr);
    QSignalSpy wentToDashboard(toDashboard, &QAction::triggered);
    // Ctrl+0 is the counterpart of the keys above: the pane has the focus, yet the window's
    // command takes the key. The count is read straight after the click, because the shortcut
    // triggers while the key event is handled.
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(wentToDashboard.count(), 1);
}

// The menu's "New Console" (Ctrl+Shift+T) runs from a console's focused pane, the main window
// shown or closed; Ctrl+T alone stays the program's.
TEST(TallowinAppTest, NewConsoleOpensFromAConsolesPane)
{
    auto app = makeApp();
    app->openDashboard();
    QSignalSpy newConsole(app->commands()->action(QStringLiteral("New Console")),
                          &QAction::triggered);
    ConsoleWindow *console = app->openConsole();
    TerminalView *view = focusedConsoleView(console);
    ASSERT_NE(view, nullptr);
    // The same chord is pressed twice in this test, with the dashboard open and with it closed.
    // The spy counts on from one to two, so a second press that did nothing would leave the count
    // at one.
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(newConsole.count(), 1);

    app->dashboardIfOpen()->close();
    // The first shortcut opened another console, which may now be the active window, and the
    // dashboard has just closed. The first console is therefore made active and focused again
    // before the next key.
    view = focusedConsoleView(console);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(newConsole.count(), 2);

    // Ctrl+T is the shell's (it swaps the two characters before the cursor).
    QTest::keyClicks(view, QStringLiteral("echo ab"));
    // The cursor stands after "echo ab", so the swap turns the line into "echo ba". The output is
    // then a row holding just "ba", while the typed line still starts with the prompt and "echo".
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const QStringList rows = screenOf(view).split('\n');
        return std::any_of(rows.begin(), rows.end(),
                           [](const QString &row) { return row.trimmed() == QLatin1String("ba"); });
    })) << screenOf(view).toStdString();
    // The count is still two from the earlier presses. A rise here would mean that the menu had
    // taken Ctrl+T without Shift from the shell.
    EXPECT_EQ(newConsole.count(), 2);
    app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
}

bool showsDialog(QWidget *window)
{
    // A window whose dialogs have never been used may have no scrim, which counts as showing none.
    // isHidden() asks whether the scrim itself was hidden, so the answer does not depend on the
    // window around it being shown, as isVisible() would.
    auto *scrim = window->findChild<TWDialogScrim *>();
    return scrim && !scrim->isHidden();
}

TEST(TallowinAppTest, EachWindowShowsOnlyTheDialogsItsOwnScreensRaise)
{
    auto app = makeApp();
    app->openDashboard();
    // The dashboard, a console and the help window take turns as the one that asks, and all three
    // are looked at each time. That makes nine checks, three of which expect a dialog.
    const QList<QWidget *> windows {app->dashboardIfOpen(), app->openConsole(), app->openHelp()};
    TWDialogSpec spec;
    spec.key = QStringLiteral("shell.check");
    spec.title = QStringLiteral("Check");
    spec.primary = {QStringLiteral("OK"), [](const QString &) {}};
    spec.cancelTitle = QStringLiteral("Cancel");
    for (QWidget *poster : windows) {
        // The requester's parent is a plain widget inside the asking window. All requesters go
        // through one shared dialogs() service, so their place in the widget tree is what ties a
        // dialog to its window.
        auto *screen = new QWidget(poster);
        auto *requester = new TWDialogRequester(app->ui().dialogs(), screen);
        requester->setSpec(spec);
        for (QWidget *window : windows)
            EXPECT_EQ(showsDialog(window), window == poster)
                << window->objectName().toStdString() << " while "
                << poster->objectName().toStdString() << " asks";
        // Clearing the spec takes the dialog down without an answer from the person. It must be
        // gone before the next window asks, or two windows would show a dialog at once and the
        // comparison would fail.
        requester->setSpec(std::nullopt);
        EXPECT_FALSE(showsDialog(poster)) << poster->objectName().toStdString();
        // Deleting the widget deletes the requester too, as its child. The next round starts with
        // no requester left in this window.
        delete screen;
    }
}

// The desktop's settings portal on the test's own session bus: it answers the colour-scheme read
// and announces the person's switches.
class FakeSettingsPortal final : public QDBusVirtualObject
{
public:
    // These four names are the ones the desktop's settings portal uses on the bus. The program
    // looks for the portal under them, so a change here would leave it talking to nobody.
    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString group = QStringLiteral("org.freedesktop.appearance");

    // The fake has a bus connection of its own under a separate name, apart from the program's
    // shared session connection. Calls then travel over the bus as they would to another process.
    // The name is fixed, so one fake at a time is the rule.
    explicit FakeSettingsPortal(uint scheme)
        : m_scheme(scheme)
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    { }
    ~FakeSettingsPortal() override
    {
        // The service name goes first so that no new caller finds the portal, then the path, which
        // was registered with a pointer to this object. Leaving the path in place would let the
        // bus call an object that no longer exists.
        m_bus.unregisterService(service);
        m_bus.unregisterObject(path);
        QDBusConnection::disconnectFromBus(connectionName);
    }

    bool start()
    {
        // The object is registered before the service name. A client may call as soon as the name
        // appears on the bus, and by then something has to answer at the path. A missing bus or a
        // name already owned by another program makes this false.
        return m_bus.isConnected() && m_bus.registerVirtualObject(path, this)
            && m_bus.registerService(service);
    }

    // Announces a switch the way the desktop does.
    void switchTo(uint scheme)
    {
        // The stored value changes before the signal goes out, so a program that answers the
        // signal by reading the setting again gets the new scheme.
        m_scheme = scheme;
        QDBusMessage changed = QDBusMessage::createSignal(path, interface, "SettingChanged");
        // The signal carries the group, the key and the value in that order. The value is wrapped
        // in a QDBusVariant because the portal's signal declares a variant there; a bare number
        // would be sent with another type signature, which a listener may not match.
        changed << group << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(QVariant(scheme)));
        m_bus.send(changed);
    }

    // There is nothing to add to the introspection data. Calls are judged by handleMessage()
    // alone, so leaving them out of the description does not stop them from being answered.
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // False tells Qt that the message was not handled, and Qt then sends the caller an error
        // of its own. Calls other than Read on the settings interface end here.
        if (message.interface() != interface || message.member() != QLatin1String("Read"))
            return false;
        const QVariantList args = message.arguments();
        // The number of arguments is tested first, so the two at() calls are never made on a
        // shorter list. A read of another group or key falls through to the NotFound error.
        const bool scheme = args.size() == 2 && args.at(0).toString() == group
            && args.at(1).toString() == QLatin1String("color-scheme");
        connection.send(scheme ? message.createReply(QVariant::fromValue(QDBusVariant(m_scheme)))
                               : message.createErrorReply(
                                   QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                   QStringLiteral("no such setting")));
        // True is right for the error reply too: an answer has been sent in both cases, and false
        // would make Qt send a second one.
        return true;
    }

private:
    static inline const QString connectionName = QStringLiteral("fake-settings-portal");
    // The tests use 1 for a desktop that prefers dark and 2 for one that prefers light. It stays
    // unsigned all the way to the bus, since the variant takes its D-Bus type from the C++ type.
    uint m_scheme;
    QDBusConnection m_bus;
};

TEST(TallowinAppTest, TheThemeFollowsTheDesktopsColourScheme)
{
    FakeSettingsPortal portal(1); // prefers dark
    // The portal must be on the bus before the program is made, so that the first read of the
    // setting finds somebody to answer. Starting it later would test the change signal and leave
    // the first read untested.
    ASSERT_TRUE(portal.start()) << "the tests run on a session bus of their own";
    auto app = makeApp();
    app->openDashboard();
    DashboardWindow *dashboard = app->dashboardIfOpen();
    // The colour is taken from an open window and not from the theme object. That proves the new
    // scheme has travelled on to the widgets, which the theme's own value cannot show.
    const auto windowColour = [&] {
        QCoreApplication::processEvents(); // widgets take a new palette from a posted event
        return dashboard->palette().color(QPalette::Window);
    };
    // The portal already says dark, but opening the dashboard alone does not ask it. The light
    // value here is the baseline that makes the switch after launch() visible.
    EXPECT_EQ(app->ui().theme().scheme(), ColorScheme::Light) << "the offscreen palette is light";
    app->launch();
    // The answer from the bus comes in later through the event loop, so it is waited for. With a
    // start value of light, only the portal's 1 explains a dark theme.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return app->ui().theme().scheme() == ColorScheme::Dark; }));
    EXPECT_EQ(windowColour(), Theme::paletteFor(ColorScheme::Dark).color(QPalette::Window));

    // This time nothing in the test asks the program to read the setting. The announcement on the
    // bus has to bring the change by itself.
    portal.switchTo(2); // prefers light
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return app->ui().theme().scheme() == ColorScheme::Light; }));
    EXPECT_EQ(windowColour(), Theme::paletteFor(ColorScheme::Light).color(QPalette::Window));
}

TEST(TrayIconTest, WarnsWhileAnAgentNeedsThePerson)
{
    TrayIcon tray;
    QStringList labels;
    // The counts go up, up again and back to zero on one icon. The step from 1 to 3 shows that the
    // label does not name a number, and the last 0 shows that the warning is taken back.
    for (int count : {0, 1, 3, 0}) {
        tray.setPendingCount(count);
        labels << tray.accessibleLabel();
    }
    EXPECT_EQ(
        labels,
        QStringList({QStringLiteral("Tallowin"), QStringLiteral("Tallowin — an agent needs you"),
                     QStringLiteral("Tallowin — an agent needs you"), QStringLiteral("Tallowin")}));
}

TEST(TrayIconTest, TheWarningIsTheKitsWarningSymbol)
{
    TrayIcon tray;
    tray.setPendingCount(1);
    const QImage shown = tray.icon().pixmap(64).toImage();
    EXPECT_FALSE(shown.isNull());
    // QImage counts two pictures as different when their formats differ, even with the same
    // pixels, so both are brought to one format first. Their sizes have to match as well, which
    // ties the symbol to the 64 pixels asked for above.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
              TrayIcon::warningSymbol().toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST(TrayIconTest, FollowsTheAttentionCentre)
{
    auto app = makeApp();
    TerminalAttentionCenter &attention = app->context().terminals().attentionCenter;
    // The attention is set for a named pane and taken back for the same one. The tray is read
    // right after each update with no events processed, so the centre has to tell the icon
    // directly.
    attention.update(QStringLiteral("pane-1"), true);
    EXPECT_TRUE(app->tray().showsWarning());
    attention.update(QStringLiteral("pane-1"), false);
    EXPECT_FALSE(app->tray().showsWarning());
}

TEST(TrayIconTest, ShowsTheTotalInItsTooltipWithoutTurningToAWarning)
{
    TrayIcon tray;
    // The total and the pending count are separate inputs. The total only adds words to the
    // tooltip, while the pending count decides on the warning, so a total of 3 with nothing
    // pending leaves a plain icon.
    tray.setAttentionTotal(3);
    EXPECT_FALSE(tray.showsWarning()) << "questions and cards alone leave the icon plain";
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Tallowin · 3 things need you"));
    tray.setPendingCount(1);
    tray.setAttentionTotal(1);
    EXPECT_TRUE(tray.showsWarning());
    // The tooltip is the label followed by the total: "Tallowin — an agent needs you", then " · 1
    // thing needs you". With 3 the words are "things need", so both the noun and the verb follow
    // the number. At zero the second part is dropped.
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Tallowin — an agent needs you · 1 thing needs you"));
    tray.setPendingCount(0);
    tray.setAttentionTotal(0);
    EXPECT_EQ(tray.toolTip(), QStringLiteral("Tallowin"));
}

QStringList column(const QAbstractItemModel &model, int role)
{
    // One role is read from every row in order, as text. Comparing the whole list at once catches
    // a missing row, an extra one and a wrong order alike.
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.index(row, 0).data(role).toString();
    return values;
}

QString selectedName(const QAbstractItemModel &model)
{
    // The first row marked as selected gives the name. An empty string means that no row is
    // marked, so a test that expects a name also proves that a selection exists.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (index.data(WorkspaceListModel::SelectedRole).toBool())
            return index.data(Qt::DisplayRole).toString();
    }
    return {};
}

// A person past the first run: the welcome seen and the connect page left for later, so the
// detail area shows the dashboard's home, the Journal.
bool passFirstRun(TallowinApp &app)
{
    // The two steps clear two separate pages that come before the dashboard's home. The dashboard
    // must already be open, since the wait below uses it without a null check.
    app.context().defaults().setValue(FirstRunGate::welcomeSeenKey, true);
    app.finishSetupEnvironment()->setLookAroundDismissed();
    return TestSupport::waitUntil([&] {
        // The current detail is asked for again at each poll, because the page is replaced as the
        // gates are passed. A pointer kept from before would still show the old page.
        QWidget *detail = app.dashboardIfOpen()->currentDetail();
        return detail && detail->findChild<QWidget *>(QStringLiteral("destination.journal"));
    });
}

// The coordination console the main window shows, once it has its model; null when it does not
// show.
CoordinationDestination *shownConsole(TallowinApp &app)
{
    CoordinationDestination *console = nullptr;
    TestSupport::waitUntil([&] {
        QWidget *detail = app.dashboardIfOpen() ? app.dashboardIfOpen()->currentDetail() : nullptr;
        // The search is repeated at each poll and overwrites the last result, so a page that has
        // since been replaced is not carried over. The model and view may come a little after the
        // widget, and the wait goes on until both are there.
        console = detail ? detail->findChild<CoordinationDestination *>() : nullptr;
        return console && console->isVisible() && console->model() && console->view();
    });
    return console && console->model() ? console : nullptr;
}

// Opens the menu bar's menu titled `menu` with a click and clicks its item `item`, as a person
// does; false when either is missing.
bool clickMenuItem(QMainWindow &window, const QString &menu, const QString &item)
{
    QMenuBar *bar = window.menuBar();
    for (QAction *top : bar->actions()) {
        // The menu's title is compared without its "&", which marks the underlined letter, so
        // callers write "File". The items' texts are compared as they are, with any "&" still in
        // them.
        if (top->text().remove(u'&') != menu || !top->menu())
            continue;
        // The click goes through the menu bar's own mouse handling at the middle of the title. A
        // title that is hidden or out of reach would fail here, where calling the action directly
        // would still work.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu *opened = top->menu();
        if (!TestSupport::waitUntil([&] { return opened->isVisible(); }))
            return false;
        for (QAction *action : opened->actions()) {
            if (action->text() == item) {
                QTest::mouseClick(opened, Qt::LeftButton, {},
                                  opened->actionGeometry(action).center());
                return true;
            }
        }
        // The item was not in this menu. Its popup is closed again, since an open popup takes the
        // mouse and keys meant for the window, and the search goes on to a further menu of the
        // same title.
        opened->close();
    }
    return false;
}

// Opens the dashboard and tells whether its first start-up run finished.
bool openDashboardAndBootstrap(TallowinApp &app)
{
    int finished = 0;
    // The counter is connected before the dashboard opens, because opening is what starts the run.
    // The signal's end is all that is counted, so the result says that the run finished and not
    // that it loaded anything.
    const auto counting = QObject::connect(&app, &TallowinApp::bootstrapFinished, &app,
                                           [&finished] { ++finished; });
    app.openDashboard();
    const bool done = TestSupport::waitUntil([&] { return finished == 1; });
    QObject::disconnect(counting); // `finished` ends here
    return done;
}

class DashboardWorkspaces : public TestSupport::ProgramTest
{
protected:
    // Three workspaces of the development user's and one of someone else's; nothing stored.
    void SetUp() override
    {
        // A fatal assertion inside a helper only leaves the helper. The wrapper checks for one
        // afterwards and stops the set-up here, before the lines below use a server that did not
        // start.
        ASSERT_NO_FATAL_FAILURE(startCloud({.seeded = false, .welcome = Welcome::Ahead}));
        const QString dev = LocalCloud::LocalCloudServer::developmentUser.id;
        // The order of creation matters: the tests expect Harbour, Quay & Docks and Lighthouse in
        // that order, and a program with no stored selection picks the first, Harbour.
        cloud->state().createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"), dev);
        quay = cloud->state()
                   .createWorkspace(QStringLiteral("Quay & Docks"), QStringLiteral("quay"), dev)
                   .id;
        cloud->state().createWorkspace(QStringLiteral("Lighthouse"), QStringLiteral("lighthouse"),
                                       dev);
        // This one belongs to another user and serves as the counterexample. Each full list that
        // the tests compare leaves it out, so a server or client that ignored the owner would be
        // caught.
        cloud->state().createWorkspace(QStringLiteral("Not mine"), QStringLiteral("other"),
                                       QStringLiteral("user_other"));
    }

    // What a previous run left selected.
    static void storeSelection(const QString &workspaceId)
    {
        // This writes the settings file directly, so it has to run before start(): the program
        // reads its selection when it comes up. sync() puts the value on disk, where the program's
        // own settings object can find it.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, workspaceId);
        stored.sync();
    }

    // The application up with its dashboard, after its first start-up run, with `keys` besides
    // the stand-in's address.
    void start(const QHash<QString, QString> &keys = {})
    {
        // The assertion inside catches a failed start, but it leaves only this method. Tests
        // therefore wrap start() in the same macro, as they would go on with a null `app`
        // otherwise.
        ASSERT_NO_FATAL_FAILURE(startProgram({.keys = keys}));
    }

    // The id is made by the server at each set-up, so it is kept here. It names the middle
    // workspace, which is never the default choice, and a test that finds it selected knows that
    // the stored selection was used.
    QString quay;
};

// This has its own fixture because DashboardWorkspaces starts a server in its set-up. The test
// below starts one itself with other contents and has to hold back a reply before the program is
// up.
class QuitDuringTheBootstrap : public TestSupport::ProgramTest
{
};

// A quit while the first workspace bootstrap waits for the stand-in ends the bootstrap's tasks
// before it ends the program, so none is left suspended once the event loop stops (the leak
// check reads such a task as lost). The stand-in never answers: the quit still ends, at its limit.
TEST_F(QuitDuringTheBootstrap, EndsTheBootstrapsTasksBeforeTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(startCloud());
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    const QString clientState = QStringLiteral("/api/client-state/");
    // Every GET whose path begins with this prefix waits at the gate. The rule is added before the
    // program starts, since the request belongs to the first bootstrap and could otherwise be
    // answered before the rule exists.
    cloud->faults().add(
        LocalCloud::Fault::held(gate).on("GET", clientState, LocalCloud::Fault::PathMatch::Prefix));
    // The helper must not wait for the bootstrap here. The held reply keeps it from ending, so
    // that wait could only run out.
    ASSERT_NO_FATAL_FAILURE(startProgram({.awaitBootstrap = false}));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The server's own record shows when the request has arrived. From that moment the
        // bootstrap is known to be waiting for the reply, and a quit before it would test some
        // earlier stage.
        const QList<LocalCloud::HttpRequest> &received = cloud->received();
        return std::any_of(received.cbegin(), received.cend(), [&](const auto &request) {
            return request.path.startsWith(clientState);
        });
    }));
    AppContext &context = app->context();
    // Two things are under way, the refresh of the workspace and the start-up run around it. Both
    // are asserted before the quit, so that the two checks after it prove an ending and not a
    // start that never took place.
    ASSERT_TRUE(context.isRefreshing(ws)) << "the workspace bootstrap waits for its client state";
    ASSERT_TRUE(context.bootstrapFlight().isInFlight(QString()));

    QuitSequence &quit = app->delegate().quitSequence();
    bool terminated = false;
    // The listener is connected before the quit is asked for, because the sequence may reach its
    // end within the request. The signal stands for the end of the program here, which lets the
    // test look at what is left.
    QObject::connect(&quit, &QuitSequence::terminated, &quit, [&terminated] { terminated = true; });
    quit.requestUnattendedQuit();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return terminated; }));
    EXPECT_FALSE(context.isRefreshing(ws)) << "the workspace bootstrap ended first";
    EXPECT_FALSE(context.bootstrapFlight().isInFlight(QString())) << "the start-up run ended first";
    // The held reply is released last. Opened any earlier, the bootstrap could finish by itself,
    // and the checks above would say nothing about the quit having ended it.
    gate->open();
}

TEST_F(DashboardWorkspaces, ShowsTheSignedInUsersListWithItsSelection)
{
    // The middle workspace is stored on purpose. With Harbour stored, a menu that ignored the
    // selection and ticked the first entry would pass as well.
    storeSelection(quay);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(passFirstRun(*app));
    // The menu bar's Workspace menu, as a click opens it.
    DashboardWindow *dashboard = app->dashboardIfOpen();
    WorkspaceMenu *workspaces = app->workspaceMenu();
    ASSERT_TRUE(workspaces);
    QMenuBar *bar = dashboard->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {},
                      bar->actionGeometry(workspaces->menu()->menuAction()).center());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return workspaces->menu()->isVisible(); }));
    QStringList shown;
    QString checked;
    for (QAction *action : workspaces->menu()->actions()) {
        // Separators are actions too but have no text of their own, so they are left out and the
        // list compares just the lines a person reads.
        if (action->isSeparator())
            continue;
        shown << action->text();
        if (action->isChecked())
            checked = action->text();
    }
    workspaces->menu()->close();
    // "&" is written doubled so that it shows and underlines nothing.
    EXPECT_EQ(
        shown,
        QStringList({QStringLiteral("Signed in as dev@tallowin.local"), QStringLiteral("Harbour"),
                     QStringLiteral("Quay && Docks"), QStringLiteral("Lighthouse")}));
    // The ticked entry is compared in its doubled form, since it is the menu's text, while
    // selectedName() gives the name as the workspace has it. Mixing up the two forms would show
    // "&&" somewhere outside the menu.
    EXPECT_EQ(checked, QStringLiteral("Quay && Docks"));
    EXPECT_EQ(workspaces->selectedName(), QStringLiteral("Quay & Docks"));
    EXPECT_EQ(workspaces->noteText(), QString());
}

// Whether a label of the window shows `text` on screen.
bool labelShows(QWidget *window, const QString &text)
{
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    return std::any_of(labels.begin(), labels.end(), [&](const QLabel *label) {
        // Both conditions are needed. A page out of sight can still hold a label with the old
        // workspace's name, and the test of switching asks whether that name has gone from view.
        return label->isVisible() && label->text() == text;
    });
}

// A listed workspace is one the person can switch to: a click on its item, or the arrows and
// Return, and the window then shows that workspace.
TEST_F(DashboardWorkspaces, AListedWorkspaceIsChosenByClickAndByKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(passFirstRun(*app));
    DashboardWindow *dashboard = app->dashboardIfOpen();
    WorkspaceSession &session = app->context().signIn().workspace;
    WorkspaceMenu *workspaces = app->workspaceMenu();
    QMenuBar *bar = dashboard->menuBar();
    const auto open = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(workspaces->menu()->menuAction()).center());
        return TestSupport::waitUntil([&] { return workspaces->menu()->isVisible(); });
    };
    // The entry is looked up afresh at each use, because the menu's actions may be made anew when
    // the selection changes. Null means that no entry has this text.
    const auto item = [&](const QString &text) -> QAction * {
        for (QAction *action : workspaces->menu()->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return labelShows(dashboard, "Harbour"); }));

    ASSERT_TRUE(open());
    QAction *lighthouse = item("Lighthouse");
    ASSERT_TRUE(lighthouse && lighthouse->isEnabled());
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "workspace-menu-listed", dashboard,
                                         [](const QWidget *) { return false; });
    QTest::mouseClick(workspaces->menu(), Qt::LeftButton, {},
                      workspaces->menu()->actionGeometry(lighthouse).center());
    // The choice is checked in two stages: first the session's selection, then the window's label
    // together with the end of the refresh. The first alone would pass with a window that still
    // showed the old workspace.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return session.selected() && session.selected()->name == "Lighthouse"; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return labelShows(dashboard, "Lighthouse")
            && !app->context().isRefreshing(session.selected()->id);
    })) << "the window shows the chosen workspace";
    EXPECT_FALSE(labelShows(dashboard, "Harbour"));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "workspace-switched", dashboard,
                                         [](const QWidget *) { return false; });

    // The keyboard: Down from the menu's top to "Quay & Docks" (the status line takes no
    // focus), then Return.
    ASSERT_TRUE(open());
    // The loop is held to four presses, so an entry that cannot be reached ends in the failed
    // assertion below and not in an endless loop. With the status line skipped, the first press
    // lands on Harbour and the second on Quay & Docks.
    for (int i = 0; i < 4 && workspaces->menu()->activeAction() != item("Quay && Docks"); ++i)
        QTest::keyClick(workspaces->menu(), Qt::Key_Down);
    ASSERT_EQ(workspaces->menu()->activeAction(), item("Quay && Docks"))
        << (workspaces->menu()->activeAction()
                ? workspaces->menu()->activeAction()->text().toStdString()
                : "none");
    QTest::keyClick(workspaces->menu(), Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.selected()->id == quay; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return labelShows(dashboard, "Quay & Docks"); }));

    // Choosing the workspace already chosen changes nothing, and its item stays checked.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !app->context().isRefreshing(quay); }));
    // The refresh from the keyboard choice has ended before this click. Were it still running,
    // isRefreshing() below would be true without a second bootstrap and the check would blame the
    // wrong click.
    ASSERT_TRUE(open());
    QTest::mouseClick(workspaces->menu(), Qt::LeftButton, {},
                      workspaces->menu()->actionGeometry(item("Quay && Docks")).center());
    EXPECT_FALSE(app->context().isRefreshing(quay)) << "no second bootstrap";
    EXPECT_EQ(session.selected()->id, quay);
    // The menu is opened once more to read the tick. A click on a checkable entry flips its mark
    // by default, so choosing the current workspace again is the case where the tick could be
    // lost.
    ASSERT_TRUE(open());
    EXPECT_TRUE(item("Quay && Docks")->isChecked());
    workspaces->menu()->close();
}

TEST_F(DashboardWorkspaces, ASignedOutStartNeverLoadsTheList)
{
    // Hosted sign-in, and nobody has signed in on this computer yet.
    ASSERT_NO_FATAL_FAILURE(
        start({{ApplicationInfo::clerkPublishableKeyKey, cloud->publishableKey()}}));
    // start() comes back after the first start-up run, so a request for the list made during it
    // would already be in the server's record. Zero is then a real answer and not one read too
    // early.
    EXPECT_EQ(cloud->countReceived("GET", QStringLiteral("/api/workspaces")), 0);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return app->dashboardShell()->detailRoot() == DetailRoot::SignInGate; }));
    EXPECT_TRUE(app->dashboardIfOpen()->findChild<SignInGateView *>()->isVisible());
}

TEST_F(DashboardWorkspaces, TheListFollowsTheSessionUnderTheModelTester)
{
    ASSERT_NO_FATAL_FAILURE(start());
    WorkspaceListModel &model = app->workspaceList();
    // The tester follows each change the model announces from here on and ends the program at once
    // when an announcement does not fit the rows. It is attached before the selection and the
    // reload, so both are covered.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(selectedName(model), QStringLiteral("Harbour")) << "nothing stored: the first";

    WorkspaceSession &session = app->context().signIn().workspace;
    // The index counts from zero in order of creation, so 2 is Lighthouse. The row is selected
    // through the session and read through the model, which shows that the model follows the
    // session without being told separately.
    session.select(session.workspaces().at(2));
    EXPECT_EQ(selectedName(model), QStringLiteral("Lighthouse"));

    cloud->state().removeWorkspace(session.workspaces().at(2).id);
    // Removing the workspace on the server changes nothing in the program until it asks again. The
    // reload is run to its end here, so the model can be compared at once afterwards.
    ASSERT_TRUE(TestSupport::runTask(session.reload()));
    EXPECT_EQ(column(model, WorkspaceListModel::SlugRole),
              QStringList({QStringLiteral("harbour"), QStringLiteral("quay")}));
    // Lighthouse was selected and is gone from the new list. The selection returns to the first
    // remaining workspace, just as it does when nothing is stored.
    EXPECT_EQ(selectedName(model), QStringLiteral("Harbour")) << "a vanished selection falls back";
}

TEST(DashboardStartTest, AnUnreachableCloudIsSaidAboveTheEmptyList)
{
    auto app = makeApp();
    // The run is expected to finish even though nothing listens at the address. bootstrapFinished
    // therefore marks the end of an attempt and not its success, which is why the failure is
    // looked for separately below.
    ASSERT_TRUE(openDashboardAndBootstrap(*app));
    // Signed in without a workspace: the bootstrap view says the load failed.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        auto *failed = app->dashboardIfOpen()->findChild<QPushButton *>(
            QStringLiteral("workspaceBootstrap.refresh"));
        return failed && failed->isVisible();
    }));
    // A failed load leaves the model with no rows at all. The failure is told by the page, so the
    // list does not need a row of its own for it.
    EXPECT_EQ(app->workspaceList().rowCount(), 0);
}

struct StatusCase
{
    const char *name;
    // Built in place from the sign-in state, whether the list has loaded, how many workspaces it
    // has and the message of a failed load. Fields left out keep their defaults, so {signedIn}
    // alone reads as a list still loading.
    DashboardStatus status;
    QString statusText;
    QString note;
};

class DashboardStatusText : public testing::TestWithParam<StatusCase>
{
};

TEST_P(DashboardStatusText, SaysWhoIsSignedInAndWhatTheListIsWaitingFor)
{
    // The two texts are separate results of one status: who is signed in, and what the list has to
    // say. They are checked together because one change of state can alter both.
    EXPECT_EQ(GetParam().status.statusText(), GetParam().statusText);
    EXPECT_EQ(GetParam().status.workspaceNote(), GetParam().note);
}

const AuthUser withEmail {QStringLiteral("user_1"), QStringLiteral("ada@example.com")};
// Without an email the status line falls back to the user's id, so this user is shown as "Signed
// in as user_2" and not with an empty name.
const AuthUser withoutEmail {QStringLiteral("user_2"), QString()};

// The rows also fix the order of the rules. As long as nobody is signed in the note asks for that,
// whatever the reason. Once signed in, a load error wins even with two workspaces known, and a
// loaded list that is not empty needs no note.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardStatusText,
    testing::Values(
        StatusCase {
            "StartingUp", {AuthState::loading()}, "Connecting…", "Sign in to see your workspaces."},
        StatusCase {"SignedOut",
                    {AuthState::signedOut()},
                    "Not signed in",
                    "Sign in to see your workspaces."},
        StatusCase {"SigningIn",
                    {AuthState::authenticating()},
                    "Signing in…",
                    "Sign in to see your workspaces."},
        StatusCase {"SignInFailedShowsTheMessage",
                    {AuthState::error(QStringLiteral("Sign-in didn't complete. Try again."))},
                    "Sign-in didn't complete. Try again.",
                    "Sign in to see your workspaces."},
        StatusCase {"SignedInLoading",
                    {AuthState::signedIn(withEmail)},
                    "Signed in as ada@example.com",
                    "Loading your workspaces…"},
        StatusCase {"SignedInWithoutEmailShowsTheId",
                    {AuthState::signedIn(withoutEmail), true, 2},
                    "Signed in as user_2",
                    ""},
        StatusCase {"NoWorkspacesYet",
                    {AuthState::signedIn(withEmail), true, 0},
                    "Signed in as ada@example.com",
                    "You have no workspaces yet."},
        StatusCase {
            "LoadFailed",
            {AuthState::signedIn(withEmail), true, 2, QStringLiteral("You appear to be offline.")},
            "Signed in as ada@example.com",
            "Couldn't load your workspaces. You appear to be offline."}),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// With TALLOWIN_SCREENSHOT_DIR set, saves pictures of the dashboard with the signed-in user's
// workspaces and of the tray menu there.
TEST_F(DashboardWorkspaces, Screenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Without the folder the test is reported as skipped, so a run does not count pictures that
    // were never taken as a pass.
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    storeSelection(quay);
    ASSERT_NO_FATAL_FAILURE(start());
    DashboardWindow *dashboard = app->dashboardIfOpen();
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(dashboard->grab().save(QDir(dir).filePath(QStringLiteral("dashboard.png"))));
    EXPECT_TRUE(dashboard->grab().save(QDir(dir).filePath(QStringLiteral("workspace-list.png"))));
    QMenu &menu = app->tray().menu();
    // popup() shows the menu and returns, where exec() would wait in its own loop for a choice and
    // the picture would never be taken.
    menu.popup(QPoint(0, 0));
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(menu.grab().save(QDir(dir).filePath(QStringLiteral("tray-menu.png"))));
    menu.hide();
}

// A board of every status with two named agents, one lease about to run out.
void seedBoard(LocalCloud::CloudState &state, const QString &workspaceId)
{
    // The roster is written straight into the server's state, so this must run before the program
    // starts if its first load is to find the agents. The cards below refer to the agents by the
    // same ids.
    auto &roster = state.area<LocalCloud::Roster>().workspaces[workspaceId];
    for (const auto &[id, name] : {std::pair {"codex", "Codex"}, std::pair {"claude", "Claude"}})
        roster.agents.append({{"id", state.newId("agt_")},
                              {"agent_id", id},
                              {"display_name", name},
                              {"created_at", state.timestamp()}});
    auto &board = state.area<LocalCloud::TaskBoard>();
    // Each card starts out ready and gives back its id for the steps that follow. The steps go
    // through the board's own act(), so the cards get the history and metadata that a real agent's
    // steps would leave.
    const auto card = [&](const char *title, const char *summary) {
        return board.create(state, workspaceId, title, summary, "dev-user").value("id").toString();
    };
    // This card is left as it was made. It is the one card in the ready section, which the console
    // test relies on when it claims the first and expects the section to be empty.
    card("Write the release notes", "Summarise the changes since the last tag.");
    const QString held = card("Fix the login redirect", "The callback drops the state token.");
    // The lease of 45 seconds is the one about to run out, against 600 for the running card below.
    // It is still long enough not to lapse while the program starts.
    board.act(state, workspaceId, held, "claim", "codex", {{"lease_seconds", 45}});
    const QString running = card("Migrate the schema", "");
    board.act(state, workspaceId, running, "claim", "claude", {{"lease_seconds", 600}});
    // A card is claimed before it is started, and by the same agent. The other cards keep to this
    // pattern as well: claim first, then block, complete or fail.
    board.act(state, workspaceId, running, "start", "claude", {});
    const QString blocked = card("Ship the installer", "");
    board.act(state, workspaceId, blocked, "claim", "claude", {});
    board.act(state, workspaceId, blocked, "block", "claude",
              {{"reason", "waiting on signing keys"}});
    const QString done = card("Draft the onboarding copy", "");
    board.act(state, workspaceId, done, "claim", "codex", {});
    board.act(state, workspaceId, done, "complete", "codex", {});
    const QString failed = card("Benchmark the parser", "");
    board.act(state, workspaceId, failed, "claim", "codex", {});
    board.act(state, workspaceId, failed, "fail", "codex", {{"error", "out of memory"}});
}

TEST_F(DashboardWorkspaces, OpensTheSelectedWorkspacesCoordinationConsoleFromTheDashboard)
{
    storeSelection(quay);
    seedBoard(cloud->state(), quay);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(passFirstRun(*app));
    ASSERT_TRUE(clickMenuItem(*app->dashboardIfOpen(), "File", "Coordination"));
    EXPECT_EQ(app->router().selection(), AppDestination::Coordination);
    // The destination is held in a QPointer because it may be deleted when another page is
    // selected, and the last check of this test reads it after that has happened.
    QPointer<CoordinationDestination> destination = shownConsole(*app);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->model()->workspaceId(), quay);
    // Six is the number of cards seedBoard() makes. Waiting for the full count keeps the sections
    // from being read while the board is half loaded.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return destination->model()->allTasks().size() == 6; }));
    const QString ready = destination->model()->sections()[0].tasks.first().id;
    TaskRow *row = destination->view()->taskRow(ready);
    ASSERT_TRUE(row && row->primaryButton());
    row->primaryButton()->click(); // "Claim"
    // The ready section held a single card, so an empty one means that the claim has gone through
    // and the board has been updated.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return destination->model()->sections()[0].tasks.isEmpty(); }));
    // The claimed card joins the second section after the codex card that was there already, so it
    // is the last one. Its metadata names the claimer, and a click in the console counts as the
    // agent "console-native".
    EXPECT_EQ(
        TaskClaim::fromMetadata(destination->model()->sections()[1].tasks.last().metadata)->agentId,
        "console-native");
    app->router().select(AppDestination::Memory);
    // Both outcomes are accepted: the page may be deleted or merely put out of sight. In the
    // second case its model must have stopped asking the server.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return !destination || !destination->model()->isPolling();
    })) << "a console out of sight stops polling";
}

TEST_F(DashboardWorkspaces, OpensTheSelectedWorkspacesLobbyFeedOverTheSharedInstances)
{
    storeSelection(quay);
    LocalCloud::EventLog::NewEvent said;
    said.topic = QStringLiteral("agent.message");
    said.type = QStringLiteral("agent.message");
    said.payload = QJsonObject {{QStringLiteral("text"), QStringLiteral("The **import** ran.")}};
    said.source = QStringLiteral("codex");
    said.actorId = QStringLiteral("codex");
    // The event's id comes back from the server and is kept, since the feed finds its rows by that
    // id. The same id later names the message's thread.
    const QString id = cloud->state()
                           .area<LocalCloud::EventLog>()
                           .append(cloud->state(), quay, said)
                           .value(QStringLiteral("id"))
                           .toString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(clickMenuItem(*app->dashboardIfOpen(), "File", "Lobby"));
    CoordinationWindow *window = app->lobbyIfOpen();
    ASSERT_TRUE(window && window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Lobby");
    auto *screen = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(screen);
    ConversationFeedPane *pane = screen->feedPane();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->feed()->row(id) != nullptr; }));
    EXPECT_EQ(screen->controller().scope().name(), "Lobby");
    // The rows read the program's own shared instances.
    AppContext &context = app->context();
    const MessageRowServices &rows = pane->feed()->rowServices();
    // Addresses are compared, not contents. A second instance would look the same at first, but
    // would miss what the rest of the program writes, such as a receipt or a name given later.
    EXPECT_EQ(&rows.deliveries, &context.conversations().receipts);
    EXPECT_EQ(&rows.namings, &context.conversations().namings);
    EXPECT_EQ(&rows.markdown, &context.conversations().markdown);
    EXPECT_EQ(&rows.links, &context.conversations().objectLinks);
    EXPECT_EQ(&rows.claims, &context.diagnostics().bugReports);
    EXPECT_EQ(&pane->feed()->typingServices().working, &context.liveState().working);
    // A recovery note offers its fixes under the line.
    std::unique_ptr<QWidget> offer(rows.recoveryRow({"tool_too_old", {"codex"}}));
    // The row was built straight from the rows' services, without a note in the feed, and the
    // caller owns it. The note's code "tool_too_old" decides which buttons it has.
    auto *recovery = qobject_cast<RecoveryAffordanceRow *>(offer.get());
    ASSERT_TRUE(recovery);
    EXPECT_TRUE(recovery->button("chat.recovery.toolTooOld.changeModel"));
    recovery->changeModel();
    // The button sits in the Lobby's window, while the router belongs to the dashboard. The check
    // shows that the route leads from the one to the other.
    EXPECT_EQ(app->router().selection(), AppDestination::Settings) << "Change model opens settings";

    // A message typed into the Lobby's composer reaches the stand-in and shows once; the draft
    // went through the program's shared store.
    ComposerTextEdit *input = screen->composer()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("hello from the lobby"));
    // The draft is read back from the shared store before anything is sent. The Lobby's draft is
    // filed under the workspace without a conversation, while a thread's is filed under "thread:"
    // and the message's id, as the check further down shows.
    EXPECT_EQ(context.conversations().drafts.draft(quay, QString()), "hello from the lobby");
    QTest::keyClick(input, Qt::Key_Return);
    const auto humanMessages = [&] {
        // Human messages are counted in the server's log by their type, so the codex message that
        // was there from the start is left out. The count goes from 0 to 1 with this post.
        int count = 0;
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(quay))
            count += event.value("type").toString() == "human.message" ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return humanMessages() == 1; }));
    // The draft empties once the post's answer is in, a moment after the stand-in took it.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().drafts.draft(quay, QString()).isEmpty(); }));
    const QString answer = cloud->state()
                               .area<LocalCloud::EventLog>()
                               .injectAsAgent(cloud->state(), quay, "codex", "agent.message",
                                              "agent.message", {{"text", "Hello back."}})
                               .value(QStringLiteral("id"))
                               .toString();
    // Nothing in the test asks for a refresh, so the reply has to reach the feed by the program's
    // own means. That is given up to 30 seconds.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->feed()->row(answer) != nullptr; }, 30s))
        << "an injected agent reply appears";

    // "Reply in thread" on the agent's message shows its thread in place of the conversation,
    // over the program's registries; a reply typed there is filed under the message.
    QMenu rowMenu;
    // The menu is filled but never shown. The action is then found by its text and triggered, so
    // the test does not depend on where the row lies on the screen.
    pane->feed()->row(id)->fillMenu(rowMenu);
    QAction *replyInThread = nullptr;
    for (QAction *action : rowMenu.actions())
        replyInThread = action->text() == "Reply in thread" ? action : replyInThread;
    ASSERT_TRUE(replyInThread);
    replyInThread->trigger();
    DiscussionThreadView *thread = screen->threadPanel();
    ASSERT_TRUE(thread && thread->isVisible());
    EXPECT_FALSE(screen->composer()->isVisible());
    // The typing waits until the thread has loaded. The replies counted below are then known to
    // come from what is sent here and not from a load still on its way.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !thread->model().loading(); }));
    ComposerTextEdit *threadInput = thread->composer()->input();
    threadInput->setFocus();
    QTest::keyClicks(threadInput, QStringLiteral("and the dates?"));
    EXPECT_EQ(context.conversations().drafts.draft(quay, "thread:" + id), "and the dates?");
    QTest::keyClick(threadInput, Qt::Key_Return);
    const auto repliesUnder = [&] {
        int count = 0;
        // Replies are found by their parent, which must be the message the thread was opened from.
        // A reply posted to the Lobby by mistake would have no such parent and leave the count at
        // zero.
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(quay))
            count += event.value("parent_id").toString() == id ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return repliesUnder() == 1; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return thread->model().replies().size() == 1; }));
    thread->backButton()->click();
    // The panel goes away after the click and threadPanel() then gives null, so `thread` must not
    // be used past this point. The Lobby's own composer, hidden while the thread was open, comes
    // back.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return screen->threadPanel() == nullptr; }));
    EXPECT_TRUE(screen->composer()->isVisible());
    window->close();
}

// The main window's conversation destination shows the selected workspace's Lobby: its messages,
// and a message typed there reaches the stand-in.
TEST_F(DashboardWorkspaces, TheConversationDestinationShowsTheWorkspacesLobby)
{
    storeSelection(quay);
    const QString id = cloud->state()
                           .area<LocalCloud::EventLog>()
                           .injectAsAgent(cloud->state(), quay, "codex", "agent.message",
                                          "agent.message", {{"text", "The import ran."}})
                           .value(QStringLiteral("id"))
                           .toString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(passFirstRun(*app));
    DashboardWindow *dashboard = app->dashboardIfOpen();
    app->router().select(AppDestination::Discussion);
    DiscussionView *screen = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The page is looked up at each poll, since the router's choice may take a moment to
        // become the current detail. Null stands both for no page yet and for a page that is not
        // the conversation.
        screen = dashboard->currentDetail()
            ? dashboard->currentDetail()->findChild<DiscussionView *>()
            : nullptr;
        return screen != nullptr;
    }));
    EXPECT_EQ(screen->controller().scope().name(), "Lobby");
    EXPECT_EQ(screen->controller().workspaceId(), quay);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return screen->feedPane()->feed()->row(id) != nullptr; }));

    ComposerTextEdit *input = screen->composer()->input();
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("hello from the main window"));
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The log is searched for the text itself. The count of messages would not do here,
        // because the agent's message was put in before the start and other events may be in the
        // log too.
        for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(quay)) {
            if (event.value("payload").toObject().value("text").toString()
                == "hello from the main window")
                return true;
        }
        return false;
    }));
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            app->ui().theme().setSchemeOverride(scheme);
            TestSupport::processEventsFor(500ms);
            const QString file = QStringLiteral("b-destination-")
                + (scheme == ColorScheme::Dark ? "dark.png" : "light.png");
            EXPECT_TRUE(dashboard->grab().save(QDir(dir).filePath(file)));
        }
        // The override is taken off again, so the theme goes back to following the desktop.
        app->ui().theme().setSchemeOverride(std::nullopt);
    }
}

// With TALLOWIN_SCREENSHOT_DIR set, saves a room's pulse chip over the room's conversation in
// the program, in each phase and with its ring mid-ping, in both schemes.
TEST_F(DashboardWorkspaces, RoomPulseScreenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    storeSelection(quay);
    LocalCloud::CloudState &state = cloud->state();
    const QString room = state.area<LocalCloud::BoardObjects>()
                             .createWorkPackage(state, quay, {"Ship the importer", "Importer"})
                             .value("id")
                             .toString();
    LocalCloud::EventLog::NewEvent said;
    said.topic = said.type = QStringLiteral("agent.message");
    // The room's id as the subject is what files the message under the room's conversation.
    // Without it the picture would show an empty room.
    said.subjectObjectId = room;
    said.source = said.actorId = QStringLiteral("codex");
    said.payload = QJsonObject {{"text", "Two cards are in review; I'll check the board again."}};
    state.area<LocalCloud::EventLog>().append(state, quay, said);
    ASSERT_NO_FATAL_FAILURE(start());
    AppContext &context = app->context();
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object(room);
    inputs.discussionName = QStringLiteral("Importer");
    // The pulse is filed under a scope, and the screen's chip watches the scope given here. It has
    // to be the same id that setState() is called with below, or the chip would never change.
    inputs.roomID = inputs.pulseScope = room;
    // The room's conversation over the feed services the program's conversations share.
    QStringList routed; // the lobby's routes, which this picture takes none of
    // This object is made for its shared() feed services alone, and no Lobby window is opened from
    // it. The screen uses those services, so it is declared after the lobby and goes away before
    // it.
    LobbyWindows lobby(
        context, app->ui(), app->delegate(),
        LobbyWindows::Routes {
            .agentSettings = [&routed] { routed.append("agentSettings"); },
            .revealConsole = [&routed](const QString &) { routed.append("console"); },
            .participants = [](const QString &) -> QWidget * { return nullptr; }});
    std::unique_ptr<DiscussionView> screen(
        makeConversationScreen(context, app->ui(), lobby.shared(), quay, inputs));
    screen->resize(560, 360);
    screen->show();
    // The conversation has to be ready before the chip is looked up, so that the pictures show the
    // message behind it and not a loading page.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return screen->controller().model().phase().kind == DiscussionViewModel::Phase::Kind::Ready;
    }));
    TestSupport::processEventsFor(300ms);
    RoomPulseChip *chip = screen->pulseChip();
    ASSERT_TRUE(chip);
    RoomPulseRegistry &pulses = context.rooms().pulses;
    // Four pulses in the order in which they are shown. Two are written out by hand, and two come
    // from followUpState(), which gives the watching picture for 1 and 3 and the one that needs a
    // person for 3 and 3.
    const QList<std::pair<QString, RoomPulse::State>> phases {
        {"watching", RoomPulse::followUpState({"Codex"}, 1, 3, {})},
        {"checking", {RoomPulse::Phase::Checking, "Checking the board", "3 cards still open"}},
        {"verdict", {RoomPulse::Phase::Verdict, "Board is moving", "2 cards still open"}},
        {"needs-human", RoomPulse::followUpState({"Codex", "Ada"}, 3, 3, {})},
    };
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app->ui().theme().setSchemeOverride(scheme);
        const QString suffix = scheme == ColorScheme::Dark ? "-dark.png" : "-light.png";
        const auto shoot = [&](const QString &name) {
            // The area around the chip grows by 24 on the left and right and by 16 above and
            // below, so a chip of 100 by 20 gives a picture of 148 by 52. The ring spreads past
            // the chip's edge and would be cut off without this.
            const QRect around = chip->geometry().adjusted(-24, -16, 24, 16);
            EXPECT_TRUE(screen->grab(around).save(QDir(dir).filePath(name + suffix)));
        };
        for (const auto &[name, pulse] : phases) {
            // Each picture starts from the same watching state, so the chip always makes a change
            // into the phase shown, whatever the previous round left behind. Both calls use the
            // room's id as the scope.
            pulses.setState({RoomPulse::Phase::Watching, "Watching the board", ""}, room);
            pulses.setState(pulse, room);
            if (pulse.phase == RoomPulse::Phase::Checking) {
                // The ring is caught once it is at least three tenths through its ping. No ping at
                // all counts as 0, so the wait does not end before one has begun.
                ASSERT_TRUE(TestSupport::waitUntil(
                    [&] { return chip->pingProgress().value_or(0) >= 0.3; }));
                shoot("pulse-ring-mid-ping");
            }
            // The still picture waits until the chip has stopped easing and no ping is running. A
            // fixed pause could catch it half-way, and two runs would then give different
            // pictures.
            ASSERT_TRUE(
                TestSupport::waitUntil([&] { return !chip->isEasing() && !chip->pingProgress(); }));
            shoot("pulse-" + name);
        }
        EXPECT_TRUE(screen->grab().save(QDir(dir).filePath("pulse-room-chat" + suffix)));
    }
    app->ui().theme().setSchemeOverride(std::nullopt);
    // The screen was built by hand and has no window around it to leave the conversation when it
    // closes, so the test does that before the screen and the services it uses go away.
    screen->controller().leave();
}

// With TALLOWIN_SCREENSHOT_DIR set, saves the Lobby window over a seeded conversation in both
// schemes: a recovery note with its fixes, a person's messages (one long enough to wrap), an
// agent's answer and follow-up, and the typing rows of a thinking and a working agent; then the
// thread of the agent's answer.
TEST_F(DashboardWorkspaces, LobbyScreenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    storeSelection(quay);
    LocalCloud::CloudState &state = cloud->state();
    auto &roster = state.area<LocalCloud::Roster>().workspaces[quay];
    for (const auto &[agent, name, color] :
         {std::tuple {"codex", "Codex", ""}, std::tuple {"claude", "Ada", "#A78BFA"}}) {
        QJsonObject row {{"id", state.newId("agt_")},
                         {"agent_id", agent},
                         {"display_name", name},
                         {"kind", agent},
                         {"created_at", state.timestamp()}};
        // The colour is left out altogether for an agent without one, and not sent as an empty
        // string. Codex then gets whatever the program picks by itself, while Ada has her own
        // colour.
        if (QString(color).size())
            row.insert("avatar_color", color);
        roster.agents.append(row);
    }
    const auto post = [&](const QString &source, const QString &type, const QJsonObject &payload,
                          const std::optional<QString> &parent = std::nullopt) {
        LocalCloud::EventLog::NewEvent event;
        event.topic = QStringLiteral("agent.message");
        event.type = type;
        event.payload = payload;
        event.parentId = parent;
        event.source = source;
        // The source "manual" stands for a person, and the actor is then the signed-in development
        // user. An agent is its own actor, so its id serves as both.
        event.actorId
            = source == "manual" ? LocalCloud::LocalCloudServer::developmentUser.id : source;
        return state.area<LocalCloud::EventLog>()
            .append(state, quay, event)
            .value(QStringLiteral("id"))
            .toString();
    };
    post("coordinator", "coordinator.note",
         {{"text", "Codex could not start: its command-line tool is too old."},
          {"recovery", "tool_too_old"},
          {"target_agent_id", "codex"}});
    post("manual", "human.message",
         {{"text", "@claude can you check the release notes before tonight?"},
          {"mentions", QJsonArray {"claude"}}});
    // The id of this message is kept, because the two later posts are filed under it and its
    // thread is opened for the second set of pictures.
    const QString notes = post("claude", "agent.message",
                               {{"text",
                                 "## Release notes\n\nTwo things are missing:\n\n1. the "
                                 "**installer** change\n2. the `--offline` flag"}});
    post("claude", "agent.message", {{"text", "I'll add both and ping you."}});
    post("manual", "human.message",
         {{"text",
           "Thanks. Keep the installer note short: what changed, why the old one broke "
           "on fresh machines, and the one command people need to run afterwards."}});
    ASSERT_NO_FATAL_FAILURE(start());
    CoordinationWindow *window = app->openLobby();
    window->resize(760, 820);
    auto *screen = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(screen);
    ConversationFeedPane *pane = screen->feedPane();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return pane->feed()->findChild<RecoveryAffordanceRow *>() != nullptr; }));
    AppContext &context = app->context();
    context.liveState().thinking.begin(QStringLiteral("claude"));
    // One reading of the program's own clock serves all the calls below. Times taken one by one,
    // or from the system's clock, might not agree with what the typing rows count from.
    const QDateTime now = context.clock().now();
    context.liveState().activity.record(
        "codex", {"Update the command-line tool", AgentActivitySource::BoardCard, now, {}}, now);
    context.liveState().working.stop("codex", "pane-1", true, now.addSecs(-95),
                                     WorkEndReason::ObservedIdle, std::nullopt);
    context.liveState().working.noteProgress("codex", now);
    // Two rows are expected, one for claude, who is thinking, and one for codex, who is working.
    // The pictures wait for both.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->feed()->typingRows().size() == 2; }));
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app->ui().theme().setSchemeOverride(scheme);
        TestSupport::processEventsFor(700ms);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(
            scheme == ColorScheme::Dark ? "lobby-dark.png" : "lobby-light.png")));
    }

    // The release notes' thread, with a question and its answer under them.
    post("manual", "human.message",
         {{"text", "Is the offline flag documented anywhere yet?"},
          {"mentions", QJsonArray {"claude"}}},
         notes);
    post("claude", "agent.message",
         {{"text", "Not yet: only in the pull request. I'll add a line to the README."}}, notes);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane->feed()->row(notes) != nullptr; }));
    (*pane->feed()->row(notes)->input().onOpenThread)();
    DiscussionThreadView *thread = screen->threadPanel();
    ASSERT_TRUE(thread);
    // The two posts above carry the notes' id as their parent, so the thread is complete at two
    // replies. The draft set on the next line stays unsent and is there to be seen in the picture.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return thread->model().replies().size() == 2; }));
    thread->composerModel().setText(QStringLiteral("Thanks, keep it to two lines"));
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app->ui().theme().setSchemeOverride(scheme);
        TestSupport::processEventsFor(700ms);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(
            scheme == ColorScheme::Dark ? "thread-app-dark.png" : "thread-app-light.png")));
    }

    // Permission asks in the feed: one request on its own, then a run of three folded into a
    // stack, opened.
    thread->backButton()->click();
    auto &requests = state.area<LocalCloud::PermissionRequests>();
    requests.create(state, quay, "claude", "Bash: npm run build", "{\"command\":\"npm run build\"}",
                    600);
    // An ordinary message is put between the first request and the next three. It breaks the run,
    // so the first request stays on its own and the later three fold together.
    post("codex", "agent.message",
         {{"text", "While that builds I'll fix the README and the offline page."}});
    const QString run = requests.create(state, quay, "codex", "Edit: README.md", "{}", 600)
                            .value(QStringLiteral("id"))
                            .toString();
    // The feed finds a stack by the id of the event that opens the run, which is not the request's
    // own id in `run`. The event is the last in the log right after create(), so it has to be read
    // before the next request is made.
    const QString runEvent = state.area<LocalCloud::EventLog>()
                                 .events(quay)
                                 .last()
                                 .value(QStringLiteral("id"))
                                 .toString();
    requests.create(state, quay, "codex", "Edit: docs/offline.md", "{}", 600);
    requests.create(state, quay, "claude", "Bash: rm -rf dist", "{}", 600);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return pane->feed()->permissionStack(runEvent) != nullptr;
    })) << run.toStdString();
    // The stack starts folded, so one toggle opens it and the three requests can be seen. The
    // window is then made wider for them.
    pane->feed()->permissionStack(runEvent)->toggle();
    window->resize(1000, 820);
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        app->ui().theme().setSchemeOverride(scheme);
        TestSupport::processEventsFor(700ms);
        EXPECT_TRUE(window->grab().save(QDir(dir).filePath(scheme == ColorScheme::Dark
                                                               ? "permissions-app-dark.png"
                                                               : "permissions-app-light.png")));
    }
    app->ui().theme().setSchemeOverride(std::nullopt);
    window->close();
}

TEST_F(DashboardWorkspaces,
       TheLobbyComposerKeepsItsDraftPostsWithFilesAndHoldsThemWhileNoServerAnswers)
{
    storeSelection(quay);
    auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[quay];
    for (const auto &[id, name] : {std::pair {"codex", "Codex"}, std::pair {"claude", "Claude"}})
        roster.agents.append({{"id", cloud->state().newId("agt_")},
                              {"agent_id", id},
                              {"display_name", name},
                              {"created_at", cloud->state().timestamp()}});
    ASSERT_NO_FATAL_FAILURE(start());
    AppContext &context = app->context();
    // A draft left in this workspace's lobby shows when the lobby opens.
    context.conversations().drafts.write(quay, QString(), QStringLiteral("Left over"));
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    ComposerViewModel &composer = lobby->composerModel();
    EXPECT_EQ(composer.text(), "Left over");
    EXPECT_EQ(&lobby->composer()->model(), &composer);
    // Typing writes the draft; a file uploads to the workspace through the conversation.
    composer.setText(QStringLiteral("Here are the notes"));
    EXPECT_EQ(context.conversations().drafts.draft(quay, QString()), "Here are the notes");
    QTemporaryDir folder;
    QFile notes(folder.filePath(QStringLiteral("notes.md")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("# Notes\n");
    // The file is closed before it is attached, so its contents have left the buffer. "# Notes"
    // and the line break come to 8 bytes, the size expected of the upload below.
    notes.close();
    composer.attach({QUrl::fromLocalFile(notes.fileName())});
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !composer.attachments().queue().hasPending(); }, 30s));
    ASSERT_EQ(composer.attachments().queue().completedRefs().size(), 1);
    // The reference is copied, since the queue is emptied when the message is sent. The copy is
    // needed twice after that: to compare the posted file and to attach it again.
    const ArtifactRef uploaded = composer.attachments().queue().completedRefs().first();
    EXPECT_EQ(uploaded.filename, "notes.md");
    EXPECT_EQ(uploaded.sizeBytes, 8);
    // Return sends: the composer keeps the text while the post is on its way and empties, draft
    // and files, the moment it is taken; the message carries the file.
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return composer.text().isEmpty(); }, 30s));
    EXPECT_EQ(context.conversations().drafts.draft(quay, QString()), QString());
    EXPECT_TRUE(composer.attachments().queue().items.isEmpty());
    const auto &log = cloud->state().area<LocalCloud::EventLog>();
    // The message is found by its text, and an empty object means that it has not arrived. The
    // wait can then test for emptiness, and the attachments are read from the same lookup.
    const auto posted = [&] {
        for (const QJsonObject &event : log.events(quay))
            if (event.value("payload").toObject().value("text").toString() == "Here are the notes")
                return event;
        return QJsonObject();
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !posted().isEmpty(); }, 30s));
    const QJsonArray attachments
        = posted().value("payload").toObject().value("attachments").toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.first().toObject().value("object_id").toString(), uploaded.objectId);
    // The first post has to be finished before the next draft is set. The composer empties itself
    // when a post is taken, and a late end could mix with the text of the second try.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !composer.sending(); }, 30s));
    // With TALLOWIN_SCREENSHOT_DIR set: the lobby with the posted message and a new draft.
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        composer.setText(QStringLiteral("Thanks @"));
        window->resize(760, 620);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            app->ui().theme().setSchemeOverride(scheme);
            TestSupport::processEventsFor(400ms);
            const QString file = QStringLiteral("lobby-composer-")
                + (scheme == ColorScheme::Dark ? "dark.png" : "light.png");
            EXPECT_TRUE(window->grab().save(QDir(dir).filePath(file)));
        }
        app->ui().theme().setSchemeOverride(std::nullopt);
        // The text typed for the picture is cleared again, which also clears the draft it wrote.
        // The second half then starts from an empty composer whether or not pictures were taken.
        composer.setText(QString());
    }

    // With the stand-in gone the post is sent again for a while, not failed at once: the
    // composer says it is on its way and keeps its text and the draft, so nothing is lost. (A
    // refused post gives its text and files back: DraftSending.)
    composer.restoreAttachments({uploaded});
    composer.setText(QStringLiteral("Second try"));
    // The server is destroyed, and with it the state that `log` and posted() refer to. Neither may
    // be used from here on; what follows looks at the program alone.
    cloud.reset();
    QTest::keyClick(lobby->composer()->input(), Qt::Key_Return);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return composer.sending(); }, 30s));
    EXPECT_EQ(composer.text(), "Second try");
    EXPECT_EQ(context.conversations().drafts.draft(quay, QString()), "Second try");
    window->close();
}

// With TALLOWIN_SCREENSHOT_DIR set, saves the coordination console over a seeded board with a
// reclaim notice, and the same console with the stand-in stopped.
TEST_F(DashboardWorkspaces, CoordinationScreenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    storeSelection(quay);
    seedBoard(cloud->state(), quay);
    auto &board = cloud->state().area<LocalCloud::TaskBoard>();
    // A seventh card on top of the six from seedBoard(). Its lease of one second is meant to
    // lapse, which gives the reclaim notice something to tell.
    const QString lapsing
        = board.create(cloud->state(), quay, "Rotate the API keys", "", "dev-user")
              .value("id")
              .toString();
    board.act(cloud->state(), quay, lapsing, "claim", "codex", {{"lease_seconds", 1}});
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(passFirstRun(*app));
    app->openCoordination();
    QWidget *window = app->dashboardIfOpen();
    window->resize(1180, 1500);
    CoordinationDestination *destination = shownConsole(*app);
    ASSERT_TRUE(destination);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return destination->model()->allTasks().size() == 7; }));
    // The pause of 1.1 seconds outlasts the lease of 1 second, however quickly the program
    // started. The refresh after it then finds the claim expired.
    TestSupport::processEventsFor(1100ms);
    destination->view()->refreshButton()->click();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return destination->model()->reclaimToast().has_value(); }));
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("console-board.png"))));
    destination->view()->focusTask(destination->model()->sections()[1].tasks.first().id);
    TestSupport::processEventsFor(400ms);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("console-focused.png"))));

    cloud.reset();
    // With the server gone, a refresh fails at once when asked for, so the test does not have to
    // wait for the next poll to find out that it is offline.
    destination->view()->refreshButton()->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !destination->model()->isOnline(); }));
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("console-offline.png"))));
    // The rows of the last successful load stay on the board while offline. The card is still
    // there to be looked at, but its button is disabled and the tooltip gives the reason.
    TaskRow *row
        = destination->view()->taskRow(destination->model()->sections()[0].tasks.first().id);
    ASSERT_TRUE(row && row->primaryButton());
    EXPECT_FALSE(row->primaryButton()->isEnabled());
    EXPECT_EQ(row->primaryButton()->toolTip(), offlineActionText);
}

// With TALLOWIN_SCREENSHOT_DIR set, saves the coding tools' setup opened from the dashboard,
// with fake tools on the login shell's PATH: Claude Code signed out, Codex ready, Antigravity
// installed without a readable sign-in, Cursor missing.
TEST_F(DashboardWorkspaces, ConnectToolsScreenshots)
{
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    // The program finds the coding tools through the login shell. With bash as that shell, the
    // .profile written below decides on the PATH, whatever shell the person running the tests has.
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    // Each tool is a small shell script that prints a fixed answer and ignores its arguments. The
    // lambda returns nothing, which the assertion inside it needs, as a fatal one leaves by a
    // plain return.
    const auto tool = [](const QString &name, const QByteArray &body) {
        const QString path = TestSupport::testHome() + "/tools/" + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + body);
        // The script is closed before it is made executable and run. The system may refuse to run
        // a file that is still open for writing.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // The answers cover three outcomes: signed out with a failing exit code, signed in, and a text
    // that says neither. No script is written for Cursor, so it counts as missing.
    tool("claude", "echo '{\"loggedIn\":false}'; exit 1\n");
    tool("codex", "echo 'Logged in using ChatGPT'\n");
    tool("agy", "echo 'something else'\n");
    QFile profile(TestSupport::testHome() + "/.profile");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The tools' folder goes in front of the existing PATH, so the scripts win over real tools of
    // the same name on this computer. The shell expands $HOME itself when it reads the file.
    profile.write("PATH=\"$HOME/tools:$PATH\"; export PATH\n");
    profile.close();

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(clickMenuItem(*app->dashboardIfOpen(), "File", "Agent Tools"));
    QWidget *window = app->connectToolsIfOpen();
    ASSERT_TRUE(window && window->isVisible());
    window->resize(880, 1500);
    // The probe runs a login shell and real processes, so it gets up to 60 seconds. Pictures taken
    // earlier would show the cards still being checked.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return app->context().terminals().cliReadiness.hasProbed(); },
                               std::chrono::seconds(60)));
    TestSupport::processEventsFor(300ms);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("connect-tools.png"))));

    // The Claude card's sign-in preview, part-way through its play.
    auto *view = window->findChild<ConnectCLIView *>();
    ASSERT_TRUE(view);
    CLIStepPreviewView *preview = view->row(QStringLiteral("claude"))->signInPreview();
    // The preview is folded and opened again so that its play starts from the beginning here. It
    // may have been playing since the window opened, and the moment for the picture would then be
    // lost.
    preview->setExpanded(false);
    TestSupport::processEventsFor(300ms);
    preview->setExpanded(true);
    // Four lines on show count as part-way, and thenShown() below marks the end. Both pictures
    // wait for the state of the play and not for a fixed time.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preview->shown().size() >= 4; },
                                       std::chrono::seconds(20)));
    TestSupport::processEventsFor(200ms);
    EXPECT_TRUE(preview->grab().save(QDir(dir).filePath(QStringLiteral("preview-mid-play.png"))));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return preview->thenShown(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(preview->grab().save(QDir(dir).filePath(QStringLiteral("preview-finished.png"))));

    // The setup sheet over the program's own services: a missing tool, and a signed-out one
    // with two personas cast on it and another tool ready to take them.
    AppContext &context = app->context();
    app->dashboardIfOpen()->resize(1080, 1500); // room for the whole sheet
    // The sheets get the program's own services and the PATH of the login shell. They therefore
    // see the same fake tools and the same probe results as the setup window.
    const CLISetupSheet::Services services {context.terminals().cliReadiness,
                                            context.shell().scriptConsole(),
                                            app->ui().helpLinks(),
                                            context.teams().recipes,
                                            context.sleeper(),
                                            loginShellPath()};
    int announced = 0; // the sheets' ready and close, which these pictures do not press
    const auto announce = [&announced] { ++announced; };
    // The sheet lives on the stack and has the dashboard as its parent. It is destroyed at the end
    // of the test, before the dashboard, and takes itself off its parent's list, so it is not
    // deleted twice.
    CLISetupSheet missing(QStringLiteral("cursor"), announce, {}, announce, services,
                          app->dashboardIfOpen());
    missing.show();
    TestSupport::processEventsFor(1500ms);
    EXPECT_TRUE(missing.grab().save(QDir(dir).filePath(QStringLiteral("setup-sheet-missing.png"))));
    missing.close();
    const auto persona = [](const char *id, const char *name) {
        AgentRecipe recipe;
        recipe.id = QLatin1String(id);
        recipe.name = QLatin1String(name);
        // The personas are made for claude, the tool the sheet below is about and which is signed
        // out. They are the ones waiting for it.
        recipe.kind = QStringLiteral("claude");
        return recipe;
    };
    CLISetupSheet signedOut(QStringLiteral("claude"), announce,
                            {persona("p1", "Ada"), persona("p2", "Bo")}, announce, services,
                            app->dashboardIfOpen());
    signedOut.show();
    TestSupport::processEventsFor(1500ms);
    EXPECT_TRUE(
        signedOut.grab().save(QDir(dir).filePath(QStringLiteral("setup-sheet-signed-out.png"))));
}

// With no coding tool on the login shell's PATH, "Look around first" leaves the connect screen
// and the dashboard reminds to finish the setup; "Finish setup" opens the setup wizard and "Not
// now" hides the reminder for the dashboard's life.
TEST_F(DashboardWorkspaces, LookingAroundFirstLeavesAFinishSetupReminderOnTheDashboard)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash");
    QFile profile(TestSupport::testHome() + "/.profile");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    // The PATH is replaced here and not extended, unlike in the pictures of the tools' setup.
    // Tools installed elsewhere on this computer are thus out of reach, and the connect page has a
    // reason to show.
    profile.write("PATH=/usr/bin:/bin; export PATH\n");
    profile.close();
    ASSERT_NO_FATAL_FAILURE(start());
    DashboardWindow *dashboard = app->dashboardIfOpen();
    // Only the welcome is marked as seen. passFirstRun() would also dismiss the connect page, and
    // that is the step this test makes by its button.
    app->context().defaults().setValue(FirstRunGate::welcomeSeenKey, true);
    auto *row = dashboard->findChild<FinishSetupRow *>();
    ASSERT_TRUE(row);
    // The page is decided by what the probe finds, so the probe has to end first. Until then the
    // detail area cannot yet know that there is no tool.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return app->context().terminals().cliReadiness.hasProbed(); },
                               std::chrono::seconds(60)));
    // No tool: the connect page fills the detail area until the person looks around.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return app->dashboardShell()->detailRoot() == DetailRoot::ConnectCLI; }));
    EXPECT_FALSE(row->isVisible()) << "not before the person looks around";
    QWidget *connectPage = dashboard->currentDetail();
    connectPage->findChild<QPushButton *>(QStringLiteral("setup.lookAround"))->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return row->isVisible(); }));

    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The full card across the top of the window, and the compact strip as a narrow side
        // column would hold it.
        auto *column = new QWidget;
        auto *full = new FinishSetupRow(false, app->context().notificationHub());
        auto *compact = new FinishSetupRow(true, app->context().notificationHub());
        compact->setFixedWidth(420);
        (new QVBoxLayout(column))->addWidget(full);
        column->layout()->addWidget(compact);
        column->layout()->setContentsMargins(16, 12, 16, 12);
        dashboard->addTopInset(column);
        dashboard->resize(1080, 900);
        TestSupport::processEventsFor(300ms);
        // The layout is applied at once, so the picture is taken with the new rows in their final
        // places and not with the sizes from before they were added.
        dashboard->layout()->activate();
        EXPECT_TRUE(
            dashboard->grab().save(QDir(dir).filePath(QStringLiteral("finish-setup-full.png"))));
        EXPECT_TRUE(
            compact->grab().save(QDir(dir).filePath(QStringLiteral("finish-setup-compact.png"))));
        // Deleting the column takes both sample rows with it. The search for buttons below starts
        // from `row`, the dashboard's own reminder, which was found before the samples existed.
        delete column;
    }

    row->findChild<QPushButton *>(QStringLiteral("setup.finishRow.open"))->click();
    auto *sheet = qobject_cast<SetupWizardView *>(app->dashboardShell()->setupWizard().sheet());
    ASSERT_TRUE(sheet && sheet->isVisible());
    // The reminder leads to the wizard as a sheet in the dashboard, and the separate window for
    // the tools stays closed. The reminder also stays in view behind it, as opening the setup does
    // not finish it.
    EXPECT_EQ(app->connectToolsIfOpen(), nullptr);
    EXPECT_TRUE(row->isVisible());
    // "Later" puts the wizard away but leaves the reminder. Only the reminder's own dismiss button
    // hides it, so the two ways out are pressed one after the other.
    QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
    EXPECT_FALSE(app->dashboardShell()->setupWizard().presented());
    row->findChild<QPushButton *>(QStringLiteral("setup.finishRow.dismiss"))->click();
    EXPECT_FALSE(row->isVisible());
}

} // namespace

} // namespace shell_windows_test
