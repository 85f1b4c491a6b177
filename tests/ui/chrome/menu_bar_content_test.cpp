// The tray menu: the connection state in each session and network phase, the items shown in each
// case, the hosting line, and "Repair Connection" in the running program against the stand-in.
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/connection_recovery.h"
#include "app/shell_services.h"
#include "application_info_keys.h"
#include "local_cloud_server.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/menu_bar_content.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/tray_icon.h"

#include <QAction>
#include <QDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace menu_bar_content_test {

using namespace std::chrono_literals;
using Kind = ConnectionHealth::Kind;
using Session = AuthState::Kind;

// One row of the table below: a session state, a network phase and an optional fix go in, and the
// kind and title that derive() must give for them come out.
struct HealthCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest requires.
    const char *name;
    Session session;
    NetworkPhase network;
    // Empty when recovery asks nothing of the person.
    std::optional<ConnectionFixReason> fix;
    Kind kind;
    QString title;
};

// Adds nothing to its base; it only ties the test body to the table of values under one suite
// name.
class ConnectionHealthStates : public testing::TestWithParam<HealthCase>
{
};

TEST_P(ConnectionHealthStates, ReadAsTheMenuShowsThem)
{
    const HealthCase &c = GetParam();
    const ConnectionHealth health = ConnectionHealth::derive(c.session, c.network, c.fix);
    EXPECT_EQ(health.kind, c.kind);
    EXPECT_EQ(health.title(), c.title);
}

// The rows also fix which input wins. "authenticating" is offline yet reads "Syncing…", so a
// sign-in under way outranks the network. Of the two fix reasons, only RetriesExhausted turns an
// online session from "Connected" to "Out of date".
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectionHealthStates,
    testing::Values(HealthCase {"connected", Session::SignedIn, NetworkPhase::Online, std::nullopt,
                                Kind::Connected, "Connected"},
                    HealthCase {"signInFixStillConnected", Session::SignedIn, NetworkPhase::Online,
                                ConnectionFixReason::SignInRequired, Kind::Connected, "Connected"},
                    HealthCase {"gaveUp", Session::SignedIn, NetworkPhase::Online,
                                ConnectionFixReason::RetriesExhausted, Kind::Stale, "Out of date"},
                    HealthCase {"offline", Session::SignedIn, NetworkPhase::Offline, std::nullopt,
                                Kind::OfflineCached, "Offline"},
                    HealthCase {"reconnecting", Session::SignedIn, NetworkPhase::Reconnecting,
                                std::nullopt, Kind::Syncing, "Syncing…"},
                    HealthCase {"loading", Session::Loading, NetworkPhase::Online, std::nullopt,
                                Kind::Syncing, "Syncing…"},
                    HealthCase {"authenticating", Session::Authenticating, NetworkPhase::Offline,
                                std::nullopt, Kind::Syncing, "Syncing…"},
                    HealthCase {"signedOut", Session::SignedOut, NetworkPhase::Online, std::nullopt,
                                Kind::NeedsConnection, "Not connected"},
                    HealthCase {"failed", Session::Error, NetworkPhase::Online, std::nullopt,
                                Kind::NeedsConnection, "Not connected"}),
    [](const auto &info) { return std::string(info.param.name); });

// Flattens a menu to one string per item, with a dash for each divider, so a single list
// comparison checks wording, order and grouping together.
QStringList texts(const QList<MenuBarItem> &items)
{
    QStringList out;
    for (const MenuBarItem &item : items)
        out << (item.kind == MenuBarItem::Kind::Divider ? QStringLiteral("—") : item.text);
    return out;
}

TEST(MenuItems, SignedInOnlineWithoutAWorkspace)
{
    MenuBarSnapshot snapshot;
    snapshot.signedIn = true;
    // The snapshot sets only signedIn, so the first two rows show the defaults: an empty workspace
    // name reads "No workspace", and the untouched health reads "Connected".
    EXPECT_EQ(texts(menuItems(snapshot)),
              QStringList({"No workspace", "Connected", "—", "Open Dashboard", "New Console",
                           "Coordination", "Agent Tools", "Mark This Moment", "—", "Sign Out", "—",
                           "Quit Tallowin"}));
}

TEST(MenuItems, SignedOutOffersConnectAndNoSignOut)
{
    MenuBarSnapshot snapshot;
    snapshot.workspaceName = "Harbour";
    // The second field is the reason text, left empty here; the status row takes its words from
    // the kind.
    snapshot.health = {Kind::NeedsConnection, {}};
    const QList<MenuBarItem> items = menuItems(snapshot);
    EXPECT_EQ(texts(items).mid(0, 4), QStringList({"Harbour", "Not connected", "—", "Connect…"}));
    EXPECT_FALSE(texts(items).contains("Sign Out"));
    EXPECT_EQ(items.last().shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST(MenuItems, RepairWhileOfflineOrOutOfDateAndNoneWhileSyncing)
{
    MenuBarSnapshot snapshot;
    snapshot.signedIn = true;
    // Index 0 is the workspace, 1 the status and 2 the divider, so index 3 is the first action.
    // Each of these three kinds must put the repair there, ahead of "Open Dashboard".
    for (const Kind kind : {Kind::OfflineCached, Kind::OfflineNoCache, Kind::Stale}) {
        snapshot.health = {kind, "Couldn't refresh"};
        EXPECT_EQ(menuItems(snapshot).at(3).text, "Repair Connection");
        EXPECT_EQ(menuItems(snapshot).at(1).text.contains("Couldn't"), false)
            << "the reason is never shown";
    }
    snapshot.health = {Kind::Syncing, {}};
    EXPECT_EQ(menuItems(snapshot).at(3).text, "Open Dashboard");
}

TEST(MenuItems, ReviewOnlyWithoutAMainWindowAndTheSummaryAfterTheStatus)
{
    MenuBarSnapshot snapshot;
    // Panes are waiting, but a main-capable window is there, so the review item stays out until
    // that flag is cleared below.
    snapshot.waitingPanes = 2;
    snapshot.hasMainCapableWindow = true;
    snapshot.activitySummary = "3 agents busy";
    EXPECT_FALSE(texts(menuItems(snapshot)).contains("Review what’s waiting…"));
    // The summary shares the status row, joined by a dot, so it adds no row and the first action
    // keeps index 3.
    EXPECT_EQ(menuItems(snapshot).at(1).text, "Connected · 3 agents busy");
    snapshot.hasMainCapableWindow = false;
    const QList<MenuBarItem> items = menuItems(snapshot);
    EXPECT_EQ(items.at(3).text, "Review what’s waiting…");
    EXPECT_EQ(items.at(3).accessibilityId, "menuBar.reviewWaiting");
}

TEST(MenuItems, HostingLine)
{
    // The arguments are whether hosting is on, how many run and how many need the person. With
    // hosting off the line is empty whatever the counts are; 1 gives "needs you" and 3 gives "need
    // you".
    EXPECT_EQ(hostingStatusLine(false, 3, 1), "");
    EXPECT_EQ(hostingStatusLine(true, 0, 0), "Hosting · idle");
    EXPECT_EQ(hostingStatusLine(true, 2, 1), "Hosting · 2 running · 1 needs you");
    EXPECT_EQ(hostingStatusLine(true, 1, 3), "Hosting · 1 running · 3 need you");
    MenuBarSnapshot snapshot;
    snapshot.hostingLine = hostingStatusLine(true, 0, 0);
    // The hosting line takes index 2, where the divider stands when there is none.
    EXPECT_EQ(menuItems(snapshot).at(2).text, "Hosting · idle");
}

TEST(TrayMenu, TheProgramsMenuRepairsTheConnectionAtOnce)
{
    // Started before the program, because its base URL goes into the application keys that the
    // program is built from.
    auto cloud = LocalCloud::LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    // The workspace exists before the dashboard opens, so the program has one to select and the
    // menu can name it.
    cloud->state().createWorkspace("Harbour", "harbour",
                                   LocalCloud::LocalCloudServer::developmentUser.id);
    QHash<QString, QString> keys {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}};
    AppContext::Environment environment {TestSupport::applicationInfoWith(keys),
                                         TestSupport::testHome() + "/defaults.conf"};
    TallowinApp app(AppContext::makeDefault(std::move(environment)), nullptr, {"tallowin"});
    app.openDashboard();
    AppContext &context = app.context();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return context.signIn().workspace.selected().has_value(); }, 60s));
    QMenu &menu = app.tray().menu();
    app.tray().rebuildMenu();
    // Reads the actions anew at each call, because the menu is rebuilt between the readings.
    const auto actionTexts = [&] {
        QStringList out;
        for (QAction *action : menu.actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    };
    EXPECT_EQ(actionTexts().mid(0, 2), QStringList({"Harbour", "Connected"}));

    // Recovery gave up: "Out of date" with a repair that starts over at once.
    ConnectionRecoveryController &recovery = context.shell().recovery;
    int loads = 0;
    recovery.loadWorkspace = [&loads]() -> QCoro::Task<bool> {
        ++loads;
        co_return true;
    };
    // Sets the failures directly instead of waiting for real ones. Five are enough for evaluate()
    // to give up, which the next assertion confirms.
    recovery.rule.consecutiveFailures = 5;
    recovery.evaluate();
    ASSERT_EQ(recovery.fixReason(), ConnectionFixReason::RetriesExhausted);
    app.tray().rebuildMenu();
    EXPECT_EQ(actionTexts().mid(1, 3), QStringList({"Out of date", "—", "Repair Connection"}));
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        menu.popup(QPoint(0, 0));
        // Lets the popup be laid out and painted before it is grabbed.
        TestSupport::processEventsFor(200ms);
        EXPECT_TRUE(menu.grab().save(QDir(dir).filePath("tray-menu-out-of-date.png")));
        menu.hide();
    }
    // Index 3 is "Repair Connection": the texts compared above were indexes 1 to 3.
    menu.actions().at(3)->trigger();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return loads == 1; }));
    // The repair also clears the failure count, so recovery does not start again from the point
    // where it gave up.
    EXPECT_EQ(recovery.rule.consecutiveFailures, 0);
}

} // namespace menu_bar_content_test
