// The main window in the running program against the stand-in, as a new person meets it: the
// first workspace, the welcome and connect pages, the dashboard, the stored selection, the menu
// commands, the report sheet without a workspace and the crash notice. With
// TALLOWIN_SCREENSHOT_DIR set, it saves pictures of each page in both colour schemes.
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/stable_device_id.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/connection_recovery.h"
#include "app/first_workspace.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "app/workspace_realtime.h"
#include "application_info_keys.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "diagnostics/diagnostics_services.h"
#include "event_log.h"
#include "fault_script.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "menu_clicks.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster.h"
#include "settled_layout.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/shell_toast_view.h"
#include "ui/chrome/sign_in_gate_view.h"
#include "ui/diagnostics/bug_report_sheet.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/shell_commands.h"
#include "ui/shell/tallowin_app.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUuid>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace main_window_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class MainWindow : public TestSupport::ProgramTest
{
protected:
    // A new person: no workspace, nothing stored, and no coding tool on the login shell's PATH.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            startCloud({.seeded = false, .welcome = Welcome::AheadWithoutTools}));
    }

    // The program with `keys` besides the stand-in's address and keyring items of its own (a
    // sign-out purges every credential of its schema), its dashboard open; the test waits for
    // what it looks at.
    void start(const QHash<QString, QString> &keys = {})
    {
        // Not awaiting the bootstrap is what lets tests watch the passing states, such as the
        // welcome, the workspace bootstrap page or a creation still under way. The price is that a
        // caller must wait before it reads anything the bootstrap brings, the selected workspace
        // above all.
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.ownKeyring = true, .keys = keys, .awaitBootstrap = false}));
    }

    // Returns whether the window reached the page instead of asserting it, so that each caller can
    // stop there with ASSERT_TRUE and add its own message. The page is read afresh on each check,
    // and the wait gives up after 60 seconds.
    static bool rootBecomes(TallowinApp &app, DetailRoot root)
    {
        return waitUntil([&] { return app.dashboardShell()->detailRoot() == root; }, 60s);
    }

    // Saves the window in both schemes when pictures are asked for.
    static void picture(TallowinApp &app, const QString &name, QWidget *widget = nullptr)
    {
        // Without the variable the method returns here, before the colour scheme is touched or any
        // time is spent, so an ordinary run makes no pictures and skips the waits below. Nothing a
        // test checks may therefore rest on a call of picture().
        const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        // With no widget given the whole dashboard window is taken. Dialogs are passed in by their
        // tests, since grabbing the window does not draw a separate top-level window such as a
        // sheet.
        QWidget *target = widget ? widget : app.dashboardIfOpen();
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            app.ui().theme().setSchemeOverride(scheme);
            // The new scheme reaches the widgets through the event loop, so the loop runs for 400
            // ms before the grab. Two schemes make a picture cost about 800 ms, which matters
            // where a test photographs a state that lasts a limited time.
            TestSupport::processEventsFor(400ms);
            const QString suffix = scheme == ColorScheme::Light ? "-light.png" : "-dark.png";
            EXPECT_TRUE(target->grab().save(QDir(dir).filePath(name + suffix)));
        }
        // Leaves the light scheme forced rather than putting back what was set before, so after a
        // picture the rest of the test runs in light colours.
        app.ui().theme().setSchemeOverride(ColorScheme::Light);
    }
};

// Walks the whole first run in one program: the workspace made by itself, the welcome, the connect
// page, then the dashboard. Each step starts from the page the step before left, so the order of
// the blocks cannot be changed.
TEST_F(MainWindow, ANewUserGetsOneFirstWorkspaceThenTheWelcomeTheConnectPageAndTheDashboard)
{
    ASSERT_NO_FATAL_FAILURE(start());
    WorkspaceSession &workspaces = app->context().signIn().workspace;
    // The selection is an optional that stays empty until the bootstrap has made and chosen the
    // workspace. The lines below dereference it, so this wait has to come first and has to be
    // fatal.
    ASSERT_TRUE(waitUntil([&] { return workspaces.selected().has_value(); }));
    EXPECT_EQ(workspaces.selected()->name, QStringLiteral("My Workspace"));
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces"), 1);
    // Checks the last six characters of the slug alone: lower-case hexadecimal digits, so an
    // ending of "0a1b2c" passes and "0A1B2C" or "-a1b2c" does not.
    EXPECT_TRUE(workspaces.selected()->slug.right(6).contains(QRegularExpression("^[0-9a-f]{6}$")));

    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Welcome));
    EXPECT_EQ(app->dashboardIfOpen()->sidebarWidth(), 0);
    EXPECT_TRUE(app->dashboardIfOpen()->findChild<AttentionCueHost *>()->suppressed());
    picture(*app, "welcome");
    // Return on the page presses "Set up your agents".
    QWidget *welcome = app->dashboardIfOpen()->currentDetail();
    ASSERT_TRUE(welcome->findChild<QPushButton *>("welcome.primary"));
    // The key goes to the "look around" button, not to the primary one, which shows that Return
    // presses the primary button even when another button receives it. The proof is in what
    // follows: the welcome counts as seen and the connect page comes next.
    QTest::keyClick(welcome->findChild<QAbstractButton *>("welcome.lookAround"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return app->dashboardShell()->firstRunGate().welcomeSeen(); }));

    ASSERT_TRUE(rootBecomes(*app, DetailRoot::ConnectCLI)) << "no coding tool on this computer";
    picture(*app, "connect");
    // Settings stay reachable while the connect page is up.
    app->router().select(AppDestination::Settings);
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Dashboard));
    // Leaving Settings for an ordinary destination brings the connect page back, so a visit to
    // Settings does not dismiss it. It takes the "look around" button below to get past it.
    app->router().select(AppDestination::Journal);
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::ConnectCLI));
    QTest::mouseClick(
        app->dashboardIfOpen()->currentDetail()->findChild<QPushButton *>("setup.lookAround"),
        Qt::LeftButton);
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Dashboard));
    EXPECT_EQ(app->dashboardIfOpen()->workspaceTitleText(), QStringLiteral("My Workspace"));
    picture(*app, "dashboard");
    // The same count as at the start, taken again after all the page changes, so a second creation
    // set off by any of them would show here as 2.
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces"), 1) << "created once";
    const QString device = app->context().signIn().deviceID.value();
    EXPECT_EQ(cloud->countReceived("GET", "/api/client-state/" + device), 1);
    // The report may arrive some time after the dashboard shows, so this count is waited for,
    // unlike the two above it. The wait is for exactly 1: if the count were already 2 when first
    // looked at, it would time out and fail.
    EXPECT_TRUE(waitUntil(
        [&] { return cloud->countReceived("POST", "/api/device-telemetry/" + device) == 1; }, 60s))
        << "one device report per run";
    // The counterpart of the check on the welcome page, where the same host had its cues
    // suppressed.
    auto *cues = app->dashboardIfOpen()->findChild<AttentionCueHost *>();
    ASSERT_TRUE(cues);
    EXPECT_FALSE(cues->suppressed()) << "cues wait only through the first run";
}

// The first-run pages as the window first opens: "Set up your agents" in view at the window's
// default size, and while the connect page stands in for every destination the sidebar marks
// none of them as the current one, whichever a click selects; once past it, the selected one.
TEST_F(MainWindow, TheFirstRunPagesShowTheirWayOnAndTheSidebarMarksNoDestinationOverThem)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Welcome));
    DashboardWindow *window = app->dashboardIfOpen();
    // Whether the button is in view depends on the window's height, so the size is fixed first.
    // The layout then has to settle, or the positions read below could belong to the size before.
    window->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window));
    auto *primary = window->currentDetail()->findChild<QPushButton *>("welcome.primary");
    ASSERT_TRUE(primary);
    // The button knows its position relative to its parent, so its corner is mapped to window
    // coordinates before the two rectangles are compared.
    const QRect shown(primary->mapTo(window, QPoint(0, 0)), primary->size());
    EXPECT_TRUE(window->rect().contains(shown))
        << "at " << shown.y() << " in a window " << window->height() << " high";
    // Lying inside the window's rectangle is not enough, because a scroll area can still cut the
    // button off. For example, a button 40 high with its lowest 10 rows clipped has a visible
    // region 30 high, which differs from its own rectangle and fails here.
    EXPECT_EQ(primary->visibleRegion().boundingRect(), primary->rect()) << "below the fold";
    QTest::mouseClick(primary, Qt::LeftButton);

    ASSERT_TRUE(rootBecomes(*app, DetailRoot::ConnectCLI)) << "no coding tool on this computer";
    // The welcome page hides the sidebar, while the connect page shows it. Without this check the
    // empty lists expected below could come from a sidebar that is not on screen.
    ASSERT_GT(window->sidebarWidth(), 0);
    // Collects the rows that tell assistive technology they are selected. It looks the buttons up
    // on each call, so the same lambda can be asked again after the page or the selection has
    // changed.
    const auto marked = [&] {
        QStringList rows;
        for (auto *row : window->findChildren<QAbstractButton *>()) {
            if (row->objectName().startsWith("nav.") && row->accessibleDescription() == "selected")
                rows << row->objectName();
        }
        return rows;
    };
    // What a person sees: the fill of each destination row, which the current one takes on.
    const auto filled = [&] {
        QStringList rows;
        // Groups the rows by the colour of one pixel near their left edge at half height. A row
        // counts as filled when no other row shares its colour: if all rows look alike the result
        // is empty, and if one differs from the others that one is returned. This needs no
        // knowledge of the theme's colours, but it does need several unselected rows to compare
        // with.
        QHash<QRgb, QStringList> byFill;
        for (auto *row : window->findChildren<QAbstractButton *>()) {
            if (row->objectName().startsWith("nav.dest.") || row->objectName() == "nav.teams")
                if (row->objectName() != "nav.dest.work")
                    byFill[row->grab().toImage().pixel(4, row->height() / 2)] << row->objectName();
        }
        for (const QStringList &names : std::as_const(byFill)) {
            if (names.size() == 1)
                rows << names;
        }
        return rows;
    };
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window));
    EXPECT_EQ(marked(), QStringList {}) << "the connect page is no destination of the sidebar";
    EXPECT_EQ(filled(), QStringList {}) << "no row drawn as the current one";
    // Selected by the program rather than picked (as a stored selection is), Teams stays behind
    // the page.
    app->router().select(AppDestination::Team);
    // Nothing is expected to change on this page, so there is no new state to wait for. Letting
    // the layout settle gives a wrong change the chance to appear before the checks read the
    // window.
    ASSERT_TRUE(TestSupport::waitForSettledLayout(window));
    EXPECT_EQ(app->dashboardShell()->detailRoot(), DetailRoot::ConnectCLI);
    EXPECT_EQ(marked(), QStringList {}) << "Teams is selected, but the connect page shows";
    EXPECT_EQ(filled(), QStringList {});
    picture(*app, "connect-sidebar");

    QTest::mouseClick(window->currentDetail()->findChild<QPushButton *>("setup.lookAround"),
                      Qt::LeftButton);
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Dashboard));
    // The same selection that stayed unmarked behind the connect page is now marked, with no
    // further click on Teams. The mark may follow the page change by a moment, so it is waited
    // for; the fill is then read at once.
    ASSERT_TRUE(waitUntil([&] { return marked() == QStringList {"nav.teams"}; }))
        << marked().join(", ").toStdString();
    EXPECT_EQ(filled(), QStringList {"nav.teams"});
}

// Over the connect page each place the sidebar offers opens on a click, as "Look around first"
// then opens it, and so does each command of the Go menu: the page took the clicks on the Lobby,
// Journal, Teams and Files and showed nothing of them. The rows come from the sidebar's own list
// of picks and the menu's own items; one with no row here fails.
TEST_F(MainWindow, EverySidebarPickOverTheConnectPageOpensWhatWasPicked)
{
    // One expected result for each sidebar pick, matched by object name. An empty function in the
    // second field means that the pick must be hidden in this situation; the loop below tests for
    // that before it would call it.
    struct Pick
    {
        const char *name;
        // What the window shows once the pick is carried out.
        std::function<bool(TallowinApp &)> opened;
    };
    // Builds the check for picks whose whole effect is a router selection. The inner lambda copies
    // the destination, because it is called long after this call's parameter has gone.
    const auto destination = [](AppDestination shown) {
        return [shown](TallowinApp &app) { return app.router().selection() == shown; };
    };
    const Pick table[] = {
        {"nav.lobby",
         [](TallowinApp &app) {
             // The router alone would not tell the lobby from the new-room pick, since both lead
             // to Work. The room selection is what sets them apart.
             return app.router().selection() == AppDestination::Work
                 && app.context().rooms().nav.selection() == RoomSelection::lobby();
         }},
        // No room needs the person here: the pill does not show.
        {"nav.needsYouRollup", {}},
        {"nav.newRoom",
         [](TallowinApp &app) {
             auto *sheet = app.dashboardIfOpen()->findChild<QDialog *>("newRoomSheet");
             return app.router().selection() == AppDestination::Work && sheet && sheet->isVisible();
         }},
        {"nav.dest.journal", destination(AppDestination::Journal)},
        {"nav.teams", destination(AppDestination::Team)},
        {"nav.dest.files", destination(AppDestination::Files)},
        {"nav.dest.published", destination(AppDestination::Published)},
        {"nav.dest.usage", destination(AppDestination::Usage)},
    };
    // The program at its connect page, as a new person without a coding tool meets it again.
    const auto startAtTheConnectPage = [&] {
        // An assertion that fails in here leaves just this lambda, so each caller wraps it in
        // ASSERT_NO_FATAL_FAILURE. It can be called again within one test: each call starts the
        // program anew and ends at the connect page with the window at its default size and
        // settled.
        ASSERT_NO_FATAL_FAILURE(start());
        // The welcome the first time, the connect page at once once it was seen.
        ASSERT_TRUE(waitUntil(
            [&] {
                const DetailRoot root = app->dashboardShell()->detailRoot();
                return root == DetailRoot::Welcome || root == DetailRoot::ConnectCLI;
            },
            60s));
        if (app->dashboardShell()->detailRoot() == DetailRoot::Welcome) {
            QTest::mouseClick(app->dashboardIfOpen()->currentDetail()->findChild<QPushButton *>(
                                  "welcome.primary"),
                              Qt::LeftButton);
        }
        ASSERT_TRUE(rootBecomes(*app, DetailRoot::ConnectCLI)) << "no coding tool here";
        app->dashboardIfOpen()->resize(DashboardWindow::defaultSize);
        ASSERT_TRUE(TestSupport::waitForSettledLayout(app->dashboardIfOpen()));
    };
    ASSERT_NO_FATAL_FAILURE(startAtTheConnectPage());
    auto *sidebar = app->dashboardIfOpen()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    QStringList names;
    // Names are kept rather than button pointers, because the loop below restarts the program
    // between picks and the buttons of the earlier window go with it.
    for (QAbstractButton *row : sidebar->picks())
        names << row->objectName();
    // Guards the loop against passing without checking anything, as it would if the sidebar
    // returned an empty list of picks.
    EXPECT_GE(names.size(), 6);
    int clicked = 0;
    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        const auto row = std::find_if(std::begin(table), std::end(table),
                                      [&](const Pick &each) { return name == each.name; });
        // Makes the table keep up with the sidebar: a pick added there fails here until a row says
        // what it should open.
        ASSERT_NE(row, std::end(table)) << "a sidebar pick with no row in the table";
        // A successful click leaves the connect page, so the next pick needs a fresh start. After
        // a hidden pick the page is still up, and the running program is used again.
        if (!app || app->dashboardShell()->detailRoot() != DetailRoot::ConnectCLI)
            ASSERT_NO_FATAL_FAILURE(startAtTheConnectPage());
        // Looked up in each round, since a restart has replaced the window and the pointer from
        // the round before would point to a deleted sidebar.
        sidebar = app->dashboardIfOpen()->findChild<TWDizuriSidebar *>();
        QAbstractButton *pick = nullptr;
        for (QAbstractButton *each : sidebar->picks())
            if (each->objectName() == name)
                pick = each;
        ASSERT_TRUE(pick);
        // A hidden pick ends its round here, without a click and without being counted.
        if (!row->opened) {
            EXPECT_FALSE(pick->isVisible()) << "shown, with nothing said of what it opens";
            continue;
        }
        ASSERT_TRUE(pick->isVisible());
        QTest::mouseClick(pick, Qt::LeftButton);
        ++clicked;
        // The page goes a turn after the click; a few seconds tell one that stays.
        EXPECT_TRUE(waitUntil(
            [&] { return app->dashboardShell()->detailRoot() == DetailRoot::Dashboard; }, 5s))
            << "the connect page stayed";
        // The page going away and the pick taking effect are checked apart, so a failure tells
        // whether the connect page stayed or the wrong thing opened behind it.
        EXPECT_TRUE(waitUntil([&] { return row->opened(*app); }, 5s));
        if (name == QStringLiteral("nav.dest.journal"))
            picture(*app, "connect-page-sidebar-journal-opened");
    }
    // Counts real clicks, not names. The table has seven rows that expect something to open, so
    // this still fails if several of them were skipped as hidden.
    EXPECT_GE(clicked, 6);

    // The Go menu's commands, each from the menu bar as a person opens it.
    const struct
    {
        const char *text;
        AppDestination destination;
    } commands[] = {
        {"Search", AppDestination::Search},
        {"Memory", AppDestination::Memory},
        {"Activity", AppDestination::Activity},
        {"Collections", AppDestination::Collections},
        {"Objects", AppDestination::Objects},
        {"Discussions", AppDestination::Discussion},
        {"MarrowQL Console", AppDestination::Marrowql},
        {"Graph", AppDestination::Graph},
    };
    // The texts are copied out before any command is chosen, for the same reason as the sidebar
    // names: restarts destroy the menu and its actions. The title is compared with its mnemonic
    // mark, "&Go", and separators are left out because they open nothing.
    QStringList texts;
    for (QMenu *menu : app->dashboardIfOpen()->findChildren<QMenu *>())
        if (menu->title() == QStringLiteral("&Go"))
            for (QAction *item : menu->actions())
                if (!item->isSeparator())
                    texts << item->text();
    EXPECT_GE(texts.size(), 8);
    for (const QString &text : std::as_const(texts)) {
        SCOPED_TRACE(text.toStdString());
        const auto row = std::find_if(std::begin(commands), std::end(commands),
                                      [&](const auto &each) { return text == each.text; });
        ASSERT_NE(row, std::end(commands)) << "a Go command with no row in the table";
        // Choosing a command leaves the connect page, so the next one needs a restart. The first
        // round is covered by the same condition, whatever page the last sidebar pick left behind.
        if (app->dashboardShell()->detailRoot() != DetailRoot::ConnectCLI)
            ASSERT_NO_FATAL_FAILURE(startAtTheConnectPage());
        auto *bar = app->dashboardIfOpen()->findChild<QMenuBar *>();
        ASSERT_TRUE(bar);
        ASSERT_TRUE(TestSupport::chooseFromMenuBar(bar, QStringLiteral("&Go"), text));
        EXPECT_TRUE(waitUntil(
            [&] { return app->dashboardShell()->detailRoot() == DetailRoot::Dashboard; }, 5s))
            << "the connect page stayed";
        EXPECT_EQ(app->router().selection(), row->destination);
    }
}

// Three runs over the same stored state. The first leaves Files selected, the second must open
// there and leaves Settings selected, and the third must not open at Settings.
TEST_F(MainWindow, ARelaunchRestoresASidebarDestinationButNotSettings)
{
    cloud->state().createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id);
    ASSERT_NO_FATAL_FAILURE(start());
    app->router().select(AppDestination::Files);
    // The selection is written out before the next start, so what the new run reads does not
    // depend on when the store would otherwise have saved it.
    app->context().defaults().sync();
    // Each run quits before the next starts.
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(app->router().selection(), AppDestination::Files);
    app->router().select(AppDestination::Settings);
    app->context().defaults().sync();
    ASSERT_NO_FATAL_FAILURE(start());
    // Journal, and not Files from the run before: choosing Settings does not leave the older
    // destination to be restored.
    EXPECT_EQ(app->router().selection(), AppDestination::Journal);
}

TEST_F(MainWindow, TheGoCommandsSelectTheirDestinations)
{
    cloud->state().createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id);
    ASSERT_NO_FATAL_FAILURE(start());
    const struct
    {
        const char *title;
        const char *shortcut;
        AppDestination destination;
    } commands[] = {{"Activity", "Ctrl+1", AppDestination::Activity},
                    {"Collections", "Ctrl+2", AppDestination::Collections},
                    {"Objects", "Ctrl+3", AppDestination::Objects},
                    {"Memory", "Ctrl+Shift+M", AppDestination::Memory}};
    for (const auto &command : commands) {
        // Actions are found by their title, so a renamed command fails here with that title in the
        // message instead of crashing on a null pointer two lines on.
        QAction *action = app->commands()->action(QLatin1String(command.title));
        ASSERT_TRUE(action) << command.title;
        EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(command.shortcut)));
        action->trigger();
        // Read straight after the trigger, without a wait: the command has to change the selection
        // before trigger() returns.
        EXPECT_EQ(app->router().selection(), command.destination) << command.title;
    }
    app->commands()->action("Settings…")->trigger();
    EXPECT_EQ(app->router().selection(), AppDestination::Settings);
    EXPECT_FALSE(app->commands()->action("Check for Updates…")->isEnabled())
        << "no feed in this build";
}

TEST_F(MainWindow, ReportingAProblemWithoutAWorkspaceSaysChooseOneFirst)
{
    // Signed out with hosted sign-in: the gate, and no workspace.
    ASSERT_NO_FATAL_FAILURE(
        start({{ApplicationInfo::clerkPublishableKeyKey, cloud->publishableKey()}}));
    // The publishable key passed to start() is what makes this sign-in hosted. Without it the
    // program signs the development user in by itself, as the other tests rely on, and the gate
    // would not be the first page.
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::SignInGate));
    ASSERT_TRUE(waitUntil([&] {
        return app->dashboardIfOpen()->findChild<QPushButton *>("auth.signIn")->isEnabled();
    }));
    picture(*app, "sign-in-gate-hosted");
    app->commands()->action("Report a Problem…")->trigger();
    // The sheet is read right after the command returns, so it has to open without running an
    // event loop of its own. A blocking dialog would hold the trigger until someone closed it.
    QDialog *sheet = app->dashboardShell()->reportSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->objectName(), QStringLiteral("reportSheet.noWorkspace"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    bool said = false;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        said = said || label->text() == QStringLiteral("Choose a workspace first");
    EXPECT_TRUE(said);
    picture(*app, "report-no-workspace", sheet);
}

TEST_F(MainWindow, CrashEvidenceShowsItsToastAndAsksForAReport)
{
    cloud->state().createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(
        waitUntil([&] { return app->context().signIn().workspace.selected().has_value(); }));
    // A plain text under the same notification name must bring up no toast. This comes before the
    // real payload, since afterwards a toast would already be showing and the check would mean
    // nothing.
    app->context().notificationHub().post(ShellNotification::crashDetected,
                                          QStringLiteral("not evidence"));
    EXPECT_FALSE(app->context().shell().toasts.current());
    CrashEvidence evidence;
    evidence.kind = CrashKind::Crashed;
    app->context().notificationHub().post(ShellNotification::crashDetected,
                                          ShellNotification::crashPayload(evidence));
    // Posting and reading follow each other with no turn of the event loop between them, so the
    // toast has to be set while the notification is being delivered.
    ASSERT_TRUE(app->context().shell().toasts.current());
    EXPECT_EQ(app->context().shell().toasts.current()->text,
              QStringLiteral("Tallowin didn’t close normally last time — checking what happened…"));
    auto *sheet = qobject_cast<BugReportSheet *>(app->dashboardShell()->reportSheet());
    ASSERT_TRUE(sheet);
    bool asked = false;
    for (QLabel *label : sheet->findChildren<QLabel *>())
        asked = asked || label->text() == crashReportHeadline(CrashKind::Crashed);
    EXPECT_TRUE(asked);
    sheet->close();
    // Marks both first-run pages as dealt with, the welcome and then the connect page, so the
    // window can move on to the dashboard without clicks. The toast view is looked at there.
    app->dashboardShell()->firstRunGate().completeWelcome();
    app->finishSetupEnvironment()->setLookAroundDismissed();
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::Dashboard));
    auto *toast = app->dashboardIfOpen()->findChild<ShellToastView *>();
    ASSERT_TRUE(toast);
    EXPECT_FALSE(toast->bubbleRect().isEmpty());
    // The toast lies over the content, and with this attribute mouse events pass through it to
    // what is underneath.
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));
    picture(*app, "toast");
}

// The run before crashed with a claim in its session and a capture: this launch's first
// reconciliation shows the toast, replays the claim and opens the report on the crash claim.
TEST_F(MainWindow, APlantedCrashOpensTheReportOnItsCrashClaim)
{
    // Both files have to be in place before the program starts, because the sentinel reads the
    // previous run's state during the launch.
    const QString crash = AppPaths::applicationSupportPath() + "/crash";
    QDir().mkpath(crash);
    const QJsonObject claim {{"id", "2B7E1516-28AE-D2A6-ABF7-158809CF4F3C"},
                             {"at", "2026-03-05T12:01:00Z"},
                             {"kind", "boardMove"},
                             {"summary", "a card could not be moved between those lanes"},
                             {"detail", "todo→done illegal transition"},
                             {"scope", "card_1"}};
    QFile session(crash + "/session.json");
    ASSERT_TRUE(session.open(QIODevice::WriteOnly));
    session.write(QJsonDocument(QJsonObject {{"schemaVersion", 1},
                                             {"pid", 4242},
                                             {"appVersion", "1.4.1"},
                                             {"build", "211"},
                                             {"launchAt", "2026-03-05T12:00:00Z"},
                                             {"updatedAt", "2026-03-05T12:02:05Z"},
                                             {"claims", QJsonArray {claim}}})
                      .toJson());
    // Closing flushes the buffered text, so the launch below reads a complete file.
    session.close();
    QFile capture(crash + "/last-signal.txt");
    ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
    capture.write("=== Tallowin unclean-exit capture ===\npid=4242 v1.4.1 (211)\n\nsignal=11\n");
    capture.close();
    cloud->state().createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id);
    // The launch order: the sentinel reads the previous run, then starts this one, before the
    // dashboard's first workspace bootstrap. This test process keeps its own signal handlers.
    ASSERT_NO_FATAL_FAILURE(
        startProgram({.ownKeyring = true,
                      .beforeDashboard =
                          [](TallowinApp &made) {
                              made.context().diagnostics().crashSentinel.installCapture
                                  = [](const QString &, const QByteArray &) { return true; };
                              // The stub for installing the capture has to be set before this
                              // call, which would otherwise use the real one.
                              made.delegate().services().startCrashSentinel();
                          },
                      .awaitBootstrap = false}));
    BugReportSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<BugReportSheet *>(app->dashboardShell()->reportSheet());
        return sheet && sheet->isVisible();
    }));
    ASSERT_TRUE(app->context().shell().toasts.current());
    const QList<BugClaim> &claims = app->context().diagnostics().bugReports.claims();
    // Protects the index two lines below: with fewer than two claims, size() - 2 would be out of
    // range.
    ASSERT_GE(claims.size(), 2);
    EXPECT_EQ(claims.at(claims.size() - 2).summary,
              "a card could not be moved between those lanes");
    // The order matters: the claim planted in the old session is replayed first and the crash is
    // added after it, so the crash is the last one and the one the sheet selects.
    EXPECT_EQ(claims.last().kind, BugClaimKind::AppCrash);
    // The parts come from the planted files: signal=11 in the capture is SIGSEGV, and the
    // session's launch at 12:00:00 and last update at 12:02:05 lie 125 seconds apart. Only the
    // beginning is compared, so the rest of the detail may vary.
    EXPECT_TRUE(
        claims.last().detail->startsWith("signal SIGSEGV · 125s into the run · v1.4.1 (211) · "));
    EXPECT_EQ(sheet->selection(), claims.last().id);
    EXPECT_TRUE(QFile::exists(crash + "/last-signal.captured.txt"));
    EXPECT_TRUE(QFile::exists(crash + "/session.json")) << "this run's own";
    QTest::keyClicks(sheet->findChild<QLineEdit *>("reportSheet.note"), "It closed mid-move");
    QTest::mouseClick(sheet->findChild<QToolButton *>("reportSheet.previewToggle"), Qt::LeftButton);
    picture(*app, "report-sheet-crash", sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>("reportSheet.cancel"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
}

// A person right-clicks an agent's message in the lobby and reports it: the sheet opens about
// that message with the claim recorded against it.
TEST_F(MainWindow, AMessageRowsReportOpensTheSheetOnItsSubjectAndClaim)
{
    const QString workspace
        = cloud->state()
              .createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id)
              .id;
    cloud->state().area<LocalCloud::Roster>().workspaces[workspace].agents
        << QJsonObject {{"id", "agt_claude"},
                        {"agent_id", "claude"},
                        {"display_name", "Ana"},
                        {"kind", "claude"},
                        {"created_at", "2026-03-01T12:00:00Z"}};
    LocalCloud::EventLog::NewEvent said;
    said.topic = "agent.message";
    said.type = "agent.message";
    // The tags are there on purpose. The sheet has to quote them as typed, and the check near the
    // end would fail if they were lost or turned into markup.
    said.payload = QJsonObject {{"text", "The card is <b>done</b>, moving it to review now."}};
    said.source = "claude";
    said.actorId = "claude";
    const QString messageId = cloud->state()
                                  .area<LocalCloud::EventLog>()
                                  .append(cloud->state(), workspace, said)
                                  .value("id")
                                  .toString();
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(
        waitUntil([&] { return app->context().signIn().workspace.selected().has_value(); }));
    // The lobby is opened once the roster holds the agent, so the message's sender can be resolved
    // when the row is built.
    ASSERT_TRUE(waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }));
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    DiscussionMessageRow *row = nullptr;
    // The assignment inside the condition is intended: the feed has no row for the message until
    // it has loaded, and the wait ends at the first pointer that is not null, which is kept for
    // use below.
    ASSERT_TRUE(waitUntil([&] { return (row = lobby->feedPane()->feed()->row(messageId)); }));
    const BugClaim markdown {QUuid::createUuid(),
                             app->context().clock().now().addSecs(-120),
                             BugClaimKind::MarkdownDepthRefused,
                             QString("claude"),
                             "a message was too deeply structured to lay out and was shown as "
                             "plain text",
                             QString("48 chars · depth > 8"),
                             messageId};
    // Recorded before the menu is opened, so the sheet finds a claim about this message. Its id is
    // what the sheet's selection is compared with.
    app->context().diagnostics().bugReports.recordClaim(markdown);

    // The row's own menu, and a click on its last item.
    QTimer::singleShot(0, row, [] {
        // This runs from a timer queued before the menu exists. If the menu runs its own event
        // loop, the sendEvent() below does not return until the menu closes, so the click has to
        // come from inside that loop.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QAction *report = menu->actions().last();
        ASSERT_EQ(report->text(), QStringLiteral("Report this as a bug"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(report).center());
    });
    // Carries the same point twice, in the row's coordinates and in the screen's, since a context
    // menu is placed by the global one.
    QContextMenuEvent click(QContextMenuEvent::Mouse, row->rect().center(),
                            row->mapToGlobal(row->rect().center()));
    QApplication::sendEvent(row, &click);

    BugReportSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<BugReportSheet *>(app->dashboardShell()->reportSheet());
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(sheet->selection(), markdown.id);
    // An agent's message, quoted as plain text.
    EXPECT_TRUE(sheet->findChild<QLabel *>("reportSheet.subject")
                    ->text()
                    .endsWith("’s message — “The card is <b>done</b>, moving it to review now.”"));
    QTest::mouseClick(sheet->findChild<QToolButton *>("reportSheet.previewToggle"), Qt::LeftButton);
    picture(*app, "report-sheet-subject", sheet);
}

TEST_F(MainWindow, TheWorkspaceBootstrapPhasesAndTheFixDialogs)
{
    // The first creation fails: the bootstrap view offers it, with the reason under it.
    cloud->faults().add(LocalCloud::Fault::status(500, "internal", "The server failed.")
                            .on("POST", "/api/workspaces"));
    ASSERT_NO_FATAL_FAILURE(start());
    // With the creation refused there is no workspace to show, so the window stops at the
    // bootstrap page. That page has several looks, and the wait that follows picks out the one
    // that offers to create a workspace.
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::WorkspaceBootstrap));
    ASSERT_TRUE(waitUntil([&] {
        auto *create = app->dashboardIfOpen()->findChild<QWidget *>("workspaceBootstrap.empty");
        return create && create->isVisible();
    }));
    picture(*app, "bootstrap-no-workspace");
    // The failed attempt still counts as made for this user.
    EXPECT_EQ(app->dashboardShell()->firstWorkspace().attemptedFor(), QStringLiteral("dev-user"));

    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    // The failure count is set by hand, so the test needs no real lost connections. evaluate()
    // then has to open the dialog before it returns, because it is looked up on the next line.
    recovery.rule.consecutiveFailures = 5;
    recovery.evaluate();
    // A QPointer turns null when the dialog is deleted. The wait further down relies on that,
    // where a plain pointer would be left dangling.
    QPointer<ConnectionFixDialog> fix
        = app->dashboardIfOpen()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(fix && fix->isVisible());
    picture(*app, "fix-retries-exhausted", fix);
    recovery.authSnapshot = [] { return ConnectionRecoveryController::AuthSnapshot {false, true}; };
    recovery.evaluate();
    // The failure count is still 5 here, so the need to sign in takes precedence over the
    // exhausted retries. The dialog already open changes its reason, and no second one is opened.
    EXPECT_EQ(recovery.fixReason(), ConnectionFixReason::SignInRequired);
    EXPECT_EQ(fix->reason(), ConnectionFixReason::SignInRequired) << "the same sheet, new words";
    picture(*app, "fix-sign-in-required", fix);
    recovery.authSnapshot = [] { return ConnectionRecoveryController::AuthSnapshot {true, false}; };
    recovery.rule.consecutiveFailures = 0;
    recovery.evaluate();
    ASSERT_TRUE(waitUntil([&] {
        // Objects given to deleteLater() go away when their deferred-delete event is handled, and
        // Qt may hold that event back while a nested loop runs. Sending such events by hand lets
        // the closed dialog really be destroyed and the pointer turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return fix.isNull();
    })) << "no fix is due any more";

    // A list that does not load: the fixed text and "Refresh"; while it loads, the loader.
    cloud->faults().add(
        LocalCloud::Fault::status(503, "down", "Down.").on("GET", "/api/workspaces"));
    // Once the failed creation has ended, the buttons take clicks again.
    TWEmptyState *empty = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        empty = app->dashboardIfOpen()->findChild<TWEmptyState *>("workspaceBootstrap.empty");
        return empty && empty->secondaryButton() && empty->secondaryButton()->isEnabled();
    }));
    // The second button loads the list again, which now meets the 503 planted above and leads to
    // the failed look with its "Refresh" button.
    empty->secondaryButton()->click();
    QPushButton *refresh = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        refresh = app->dashboardIfOpen()->findChild<QPushButton *>("workspaceBootstrap.refresh");
        return refresh && refresh->isVisible();
    }));
    picture(*app, "bootstrap-failed");
    // The answer is held for 1500 ms so that the loading look lasts long enough to be
    // photographed: 200 ms of waiting and two schemes at 400 ms each make about 1000 ms.
    cloud->faults().add(LocalCloud::Fault::delayed(1500ms).on("GET", "/api/workspaces"));
    refresh->click();
    TestSupport::processEventsFor(200ms);
    picture(*app, "bootstrap-loading");
}

// While the automatic first workspace is being made (its POST held at the stand-in), the
// bootstrap view says "Creating…" with its buttons off, and a press of "Create workspace"
// joins the run under way: one workspace between them.
TEST_F(MainWindow, TheAutomaticFirstWorkspaceAndTheButtonMakeOneBetweenThem)
{
    // The hold keeps the creation under way while the test looks at the page and calls
    // createFirst() itself. It applies to a single POST, so a wrongly sent second one would go
    // through undelayed and be counted.
    cloud->faults().add(LocalCloud::Fault::delayed(800ms).on("POST", "/api/workspaces").times(1));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::WorkspaceBootstrap));
    TWEmptyState *empty = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        empty = app->dashboardIfOpen()->findChild<TWEmptyState *>("workspaceBootstrap.empty");
        return empty && empty->isVisible() && empty->primaryButton()
            && empty->primaryButton()->text() == QString::fromUtf8("Creating…");
    }));
    EXPECT_FALSE(empty->primaryButton()->isEnabled());
    // A disabled button ignores the press, so this must not start a second creation.
    QTest::mouseClick(empty->primaryButton(), Qt::LeftButton);
    // The button's own path, pressed before it turned off: it waits for the run under way.
    const std::optional<APIResult<void>> joined
        = TestSupport::runTask(app->dashboardShell()->firstWorkspace().createFirst());
    // The outer optional says whether the task ended, the inner result whether it succeeded. Both
    // have to hold, so the joined call reports success just like the run it waited for.
    ASSERT_TRUE(joined && *joined);
    EXPECT_TRUE(waitUntil([&] { return !app->dashboardShell()->firstWorkspace().creating(); }));
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces"), 1);
    int named = 0;
    for (const auto &workspace : cloud->state().workspaces())
        named += workspace.name == FirstWorkspace::name;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(
        waitUntil([&] { return app->context().signIn().workspace.selected().has_value(); }));
}

TEST_F(MainWindow, SigningOutInDevelopmentModeShowsTheGateThatSignsInDirectly)
{
    cloud->state().createWorkspace("Harbour", "harbour", LocalCloudServer::developmentUser.id);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(
        waitUntil([&] { return app->context().signIn().workspace.selected().has_value(); }));
    // Signing out clears stored credentials, which is why start() gives the program a keyring of
    // its own.
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    ASSERT_TRUE(rootBecomes(*app, DetailRoot::SignInGate));
    EXPECT_EQ(app->dashboardIfOpen()->sidebarWidth(), 0);
    picture(*app, "sign-in-gate-development");
    // No publishable key was passed to start(), so this button signs in directly. The session
    // comes back after the click alone, with no hosted page between.
    app->dashboardIfOpen()->findChild<QPushButton *>("auth.signIn")->click();
    ASSERT_TRUE(waitUntil([&] { return app->context().signIn().session.isSignedIn(); }));
    // The workspace has to be selected again after the new sign-in without the test choosing it.
    EXPECT_TRUE(
        waitUntil([&] { return app->context().signIn().workspace.selected().has_value(); }));
}

} // namespace main_window_test
