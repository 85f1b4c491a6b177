// The navigation chrome in the running program against the stand-in: the sidebar over the rooms
// navigation (filled here as the Rooms area's model will fill it), the detail pane's destinations
// and object opening, the object page and the search hand-over. With TALLOWIN_SCREENSHOT_DIR set,
// it saves pictures in both colour schemes.
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "board_objects.h"
#include "cloud_state.h"
#include "discussion/composer/artifact_milestone.h"
#include "discussion/conversation_services.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "memory/graph/graph_model.h"
#include "memory/search/search_model.h"
#include "memory_objects.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"
#include "screenshots.h"
#include "sidebar_rooms.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/graph_destination.h"
#include "ui/chrome/graph_root.h"
#include "ui/chrome/navigation_chrome.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/coordination/coordination_view.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/skeletons.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/memory_screens.h"
#include "ui/shell/navigation_screens.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace navigation_chrome_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// A search model that counts what the destination asks of it.
class CountingSearch final : public SearchModeling
{
public:
    // Kept apart from the model, because the screen owns the model while the test reads the log.
    // Both hold it through a shared pointer.
    struct Log
    {
        // Gets an entry for each call, repeats included, so comparing the whole list also checks
        // how often the workspace was set.
        QStringList workspaces;
        QStringList queries;
        int searches = 0;
    };
    explicit CountingSearch(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    { }
    void setWorkspace(const QString &workspaceId) override { m_log->workspaces << workspaceId; }
    QString query() const override { return m_query; }
    // Only stores the text. A query reaches the log when searchNow() runs, so typing without
    // searching leaves no trace there.
    void setQuery(const QString &query) override { m_query = query; }
    void searchNow() override
    {
        ++m_log->searches;
        // Records the query as it stands at the moment of the search, which shows whether it was
        // set before the run.
        m_log->queries << m_query;
    }

private:
    std::shared_ptr<Log> m_log;
    QString m_query;
};

// A graph model that counts its loads.
class CountingGraph final : public GraphModeling
{
public:
    // The counter stays the caller's and must outlive the model; here it is a member of the
    // fixture.
    explicit CountingGraph(int *loads)
        : m_loads(loads)
    { }
    // Finishes at once without any graph data; the tests look only at how often it is called.
    QCoro::Task<> load() override
    {
        ++*m_loads;
        co_return;
    }

private:
    int *m_loads;
};

class NavigationChromeTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The welcome passes once the program runs, with no coding tool on the login shell's
        // PATH.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Ahead}));
        // The shell and its profile must be in place before the program starts, since the program
        // looks for coding tools through them. A login bash reads .profile from the home directory
        // when it finds no .bash_profile or .bash_login there.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        QFile profile(TestSupport::testHome() + "/.profile");
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("PATH=/usr/bin:/bin; export PATH\n");
        profile.close();
        // The chrome goes in before the dashboard opens, so the window is built over the counting
        // screens from the start. The macro stops SetUp when the helper fails; a plain call would
        // carry on after a fatal failure inside it.
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.beforeDashboard = [this](TallowinApp &made) { installChrome(made); },
                          .awaitWorkspace = true}));
        // Marks the welcome as seen while the program runs, which lets the sidebar appear; the
        // wait below depends on it.
        app->context().defaults().setValue(FirstRunGate::welcomeSeenKey, true);
        app->finishSetupEnvironment()->setLookAroundDismissed();
        // The null check comes first, because there is no sidebar to ask until the window has been
        // built.
        ASSERT_TRUE(waitUntil([&] { return sidebar() && sidebar()->isVisible(); },
                              TestSupport::programBound));
        // The workspace's rooms model has filled the navigation once: what a test sets stays.
        ASSERT_TRUE(waitUntil([&] { return roomsNav().hasLoadedAnyWorkspace(); }));
    }

    // The navigation over graph and search screens that count their loads and searches.
    void installChrome(TallowinApp &made)
    {
        // The factories capture these copies by value, not the fixture, since the chrome keeps
        // them and calls them when a destination needs its screen.
        std::shared_ptr<CountingSearch::Log> log = searchLog;
        int *loads = &graphLoads;
        made.setChrome(makeNavigationChrome(
            made.context(), made.ui(),
            makeMemoryScreens(
                made.context(), made.ui(),
                [loads](const QString &, const QString &, const QString &, const QString &,
                        std::function<void(const QString &)>) {
                    // Each call makes a new model over the same counter, so the count covers every
                    // graph built during a test, not just the one on screen.
                    return GraphScreen {std::make_unique<CountingGraph>(loads), new QWidget};
                },
                [log](std::function<void(const QString &)>, DetailCoordinator &) {
                    return SearchScreen {std::make_unique<CountingSearch>(log), new QWidget};
                }),
            made.objectPages()));
    }

    DashboardWindow *window() const { return app->dashboardIfOpen(); }
    // Null while no dashboard is open, so it can be polled during start-up.
    TWDizuriSidebar *sidebar() const
    {
        return window() ? window()->findChild<TWDizuriSidebar *>() : nullptr;
    }
    RoomsNav &roomsNav() { return app->context().rooms().nav; }
    DashboardRouter &router() { return app->router(); }
    // Null when the current page is of another type, such as a pushed object page. It needs an
    // open window, as it does not check for one.
    FeatureDashboardDetail *detail() const
    {
        return qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
    }

    // Eight rooms, none recent; rooms 1, 6 and 7 have an agent that waits on the person, and an
    // agent works in room 2.
    void eightRooms()
    {
        QList<WorkPackageSummaryDTO> rooms;
        for (int i = 1; i <= 8; ++i) {
            WorkPackageSummaryDTO room;
            room.id = QStringLiteral("wp_%1").arg(i);
            room.name = QStringLiteral("Room %1").arg(i);
            room.status = WPStatus::Active;
            WPTaskRollup rollup;
            // Only room 2 has tasks, 3 done of 5, which the sidebar shows as "Working · 3 of 5".
            // The others keep an empty rollup and can read "No cards yet".
            if (i == 2) {
                rollup.done = 3;
                rollup.total = 5;
            }
            // A room needs the person when an agent in its rollup is also among the attention
            // agents set below; "codex" is the one in both.
            if (i == 1 || i == 6 || i == 7)
                rollup.agentIDs = {"codex"};
            room.tasks = rollup;
            rooms.append(room);
        }
        // Recent is emptied because a room in it adds three rows, a heading, the room and a
        // divider, and the tests count rows: 6 without it, 9 with it.
        roomsNav().setRecentRoomIDs({});
        roomsNav().setAttentionAgentIDs({"codex"});
        roomsNav().setRooms(rooms);
        // Ends the placeholder state; until this is set, an empty list of rooms counts as still
        // loading.
        roomsNav().setHasLoadedAnyWorkspace(true);
        app->context().liveState().working.stop("claude", "pane-1", true,
                                                app->context().clock().now(),
                                                WorkEndReason::ObservedIdle, QString("wp_2"));
    }

    // Gives the rows as they are at this moment. Waits must call it again at each poll, since a
    // list kept from before does not follow the model.
    QList<SidebarListItem> listItems() const { return sidebar()->roomsModel()->items(); }

    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }

    std::shared_ptr<CountingSearch::Log> searchLog = std::make_shared<CountingSearch::Log>();
    int graphLoads = 0;
};

// Before the first room list: placeholder rows, each spoken as "Loading rooms", whose shimmer
// runs down the list; then the rooms, each carrying its identifier.
TEST_F(NavigationChromeTest, TheRoomsPlaceholderShimmersDownTheListUntilTheRoomsArrive)
{
    // The remembered room count is recorded before the placeholder is built. The test then takes
    // the number of rows from the placeholder itself and asks only for two or more.
    app->context().shell().loadingCounts.record(LoadingCountsCache::Kind::Rooms, 3, ws);
    roomsNav().setRooms({});
    // Puts the navigation back to the state before its first load, which SetUp had waited to get
    // past.
    roomsNav().setHasLoadedAnyWorkspace(false);
    QListView *list = sidebar()->roomsList();
    // Turns null when the widget is destroyed, which is how the test later sees that the
    // placeholder is gone.
    QPointer<RoomCardSkeleton> skeleton;
    ASSERT_TRUE(waitUntil([&] {
        const QList<SidebarListItem> items = listItems();
        for (int row = 0; row < items.size(); ++row) {
            // The placeholder is a widget set on a row of the list, so it is reached through the
            // row's index and may not be there at the first polls.
            if (items.at(row).kind == SidebarListItem::Kind::Skeleton)
                skeleton = qobject_cast<RoomCardSkeleton *>(
                    list->indexWidget(sidebar()->roomsModel()->index(row)));
        }
        return skeleton != nullptr;
    }));
    EXPECT_TRUE(skeleton->isVisible());
    const int rows = skeleton->rows();
    ASSERT_GE(rows, 2);
    QList<qreal> phases;
    int spoken = 0;
    // Direct children only: the rows themselves, without the shapes inside them.
    for (QWidget *row : skeleton->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Adds 1 for each row with the right name, so the sum equals the number of rows only if
        // each one is spoken.
        spoken += row->accessibleName() == QLatin1String("Loading rooms");
        const QList<TWSkeleton *> shapes = row->findChildren<TWSkeleton *>();
        // The three shapes of a row share one phase, so a row shimmers as a whole; the phase
        // differs only from row to row.
        ASSERT_EQ(shapes.size(), 3);
        phases << shapes.first()->phase();
        for (const TWSkeleton *shape : shapes)
            EXPECT_EQ(shape->phase(), phases.last());
    }
    EXPECT_EQ(spoken, rows);
    ASSERT_EQ(phases.size(), rows);
    // Only the ends are fixed, 0 at the top and 0.62 at the bottom, so the check holds for any
    // number of rows from two up.
    EXPECT_EQ(phases.first(), 0);
    EXPECT_DOUBLE_EQ(phases.last(), 0.62);
    picture("sidebar-loading-rooms", sidebar());

    eightRooms();
    // Six rows: five rooms and the show-all row.
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 6; }));
    EXPECT_TRUE(waitUntil([&] {
        // Qt leaves deleteLater() deletions pending when events are merely processed from within
        // running code, so they are delivered here by hand. Without this the pointer might not
        // turn null within the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return skeleton.isNull();
    })) << "the placeholder goes with its entry";
    const QModelIndex first = sidebar()->roomsModel()->index(0);
    EXPECT_EQ(first.data(RoomListModel::AccessibilityIdRole).toString(), "nav.room.wp_1");
    EXPECT_FALSE(
        sidebar()->roomsModel()->index(5).data(RoomListModel::AccessibilityIdRole).isValid())
        << "the show-all row is not a room";
}

// A workspace of more rooms than one page of its list: the sidebar counts them all, and the room
// past the first pages opens from it.
TEST_F(NavigationChromeTest, TheSidebarListsEveryRoomOfAWorkspaceOfMoreThanAPage)
{
    LocalCloud::CloudState &state = cloud->state();
    QString last;
    // Each pass overwrites the id, so after the loop it is that of Room 250, the one furthest down
    // the list.
    for (int i = 1; i <= 250; ++i)
        last = state.area<LocalCloud::BoardObjects>()
                   .addWorkPackage(state, ws, QStringLiteral("Room %1").arg(i))
                   .value("id")
                   .toString();
    WorkPackagesViewModel *rooms = app->context().rooms().workPackages();
    ASSERT_TRUE(rooms);
    TestSupport::runTask(rooms->load(), 30s);
    ASSERT_TRUE(waitUntil([&] {
        // The emptiness check guards last(), which must not be called on an empty list.
        return !listItems().isEmpty() && listItems().last().text == "All 250 rooms";
    })) << (listItems().isEmpty() ? std::string() : listItems().last().text.toStdString());
    TestSupport::saveWindowInBothSchemes(app->ui().theme(),
                                         QStringLiteral("texts-sidebar-all-250-rooms"), window(),
                                         [](const QWidget *) { return false; });
    // A click on "All 250 rooms" shows every room; the last opens with a click.
    QListView *list = sidebar()->roomsList();
    // The show-all row is the last one, after the rooms.
    const QModelIndex showAll = list->model()->index(list->model()->rowCount() - 1, 0);
    // The click is aimed at a place in the viewport, so the row must be scrolled into view before
    // its rectangle is taken.
    list->scrollTo(showAll);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(showAll).center());
    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), last));
    EXPECT_EQ(roomsNav().selection(), RoomSelection::room(last));
}

TEST_F(NavigationChromeTest, TheSidebarShowsTheLobbyFiveRoomsAndTheRollupOfHiddenOnes)
{
    eightRooms();
    // The navigation was set directly, but the sidebar's rows may follow a little later, so the
    // test waits for the count before it reads them.
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 6; }));
    const QList<SidebarListItem> items = listItems();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items.at(i).kind, SidebarListItem::Kind::Room);
        EXPECT_EQ(items.at(i).row.name, QStringLiteral("Room %1").arg(i + 1));
    }
    // Rooms 1 to 3 give the three kinds of status: an agent waiting on the person, an agent at
    // work with progress, and a room without tasks.
    EXPECT_EQ(items.at(0).row.status.text, "Needs you");
    EXPECT_EQ(items.at(0).row.mark, RoomMark::NeedsYou);
    EXPECT_EQ(items.at(1).row.status.text, "Working · 3 of 5");
    EXPECT_TRUE(items.at(1).row.working);
    EXPECT_EQ(items.at(1).accessibilityLabel, "Room Room 2, 3 of 5 tasks done, work in progress");
    EXPECT_EQ(items.at(2).row.status.text, "No cards yet");
    EXPECT_EQ(items.at(5).kind, SidebarListItem::Kind::ShowAll);
    EXPECT_EQ(items.at(5).text, "All 8 rooms");
    auto *rollup = sidebar()->findChild<QAbstractButton *>("nav.needsYouRollup");
    ASSERT_TRUE(rollup);
    EXPECT_TRUE(rollup->isVisible());
    // Rooms 1, 6 and 7 need the person. Room 1 has a row of its own, so the rollup counts only the
    // hidden two.
    EXPECT_EQ(rollup->text(), "2 more needs you");
    EXPECT_EQ(rollup->accessibleName(), "2 more rooms need you");
    picture("sidebar", sidebar());
    picture("window-sidebar", window());

    auto *lobby = sidebar()->findChild<QAbstractButton *>("nav.lobby");
    ASSERT_TRUE(lobby);
    lobby->click();
    // One click moves both the window's destination and the selection inside Rooms; the two are
    // held apart, in the router and in the navigation.
    EXPECT_EQ(router().selection(), AppDestination::Work);
    EXPECT_EQ(roomsNav().selection(), RoomSelection::lobby());
    EXPECT_TRUE(sidebar()->model().isActive(RoomSelection::lobby()));

    // The rollup opens the first hidden room that needs the person; opened, it leads Recent.
    rollup->click();
    EXPECT_EQ(roomsNav().selection(), RoomSelection::room("wp_6"));
    // Nine rows: the heading, room 6 and the divider, then rooms 1 to 5 and the show-all row.
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 9; }));
    EXPECT_EQ(listItems().at(0).text, "Recent");
    EXPECT_EQ(listItems().at(1).room.id, "wp_6");
    EXPECT_TRUE(listItems().at(1).row.active);
    EXPECT_EQ(listItems().at(2).kind, SidebarListItem::Kind::RecentDivider);
    EXPECT_EQ(listItems().at(3).room.id, "wp_1");
    EXPECT_EQ(listItems().last().text, "All 8 rooms");
    // Room 6 now has a row under Recent, which leaves only room 7 hidden.
    EXPECT_EQ(rollup->text(), "1 more needs you");

    // Expanding shows every room and "Show less".
    sidebar()->activateRow(8);
    // Eleven rows: the three of Recent, the seven other rooms and "Show less". Room 6 is not
    // listed a second time.
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 11; }));
    EXPECT_EQ(listItems().last().text, "Show less");
    EXPECT_FALSE(rollup->isVisible()) << "every room has its row";
    // Row 10 is the last of the eleven, "Show less"; it brings back the nine rows from before.
    sidebar()->activateRow(10);
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 9; }));
}

TEST_F(NavigationChromeTest, TheRoomMenuRaisesARenameRequestAndCopiesTheRoomId)
{
    eightRooms();
    // Starts away from Rooms, so the switch to it that Rename makes can be seen.
    router().select(AppDestination::Usage);
    // Fills the clipboard with other text, so an id left there earlier cannot pass for the copied
    // one.
    QApplication::clipboard()->setText("something else");
    // Index 2 is Room 3, whose id is wp_3.
    const WorkPackageSummaryDTO room = roomsNav().rooms().at(2);
    QMenu *menu = sidebar()->roomMenu(room, sidebar());
    // Finds an action by its exact text and gives null when there is none, so each use is asserted
    // before it is triggered.
    const auto action = [&](const QString &text) -> QAction * {
        for (QAction *each : menu->actions())
            if (each->text() == text)
                return each;
        return nullptr;
    };
    ASSERT_TRUE(action("Rename…"));
    action("Rename…")->trigger();
    // Rename only leaves the room's id as a request in the navigation; nothing is renamed at this
    // point.
    EXPECT_EQ(roomsNav().renameRequested, "wp_3");
    EXPECT_EQ(router().selection(), AppDestination::Work) << "Rooms shows first";
    EXPECT_EQ(roomsNav().selection(), RoomSelection::allRooms());
    ASSERT_TRUE(action("Copy Room ID"));
    action("Copy Room ID")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "wp_3");
    ASSERT_TRUE(action("Archive “Room 3”"));
    // The test deletes this menu itself; those made for the pictures below are each held by a
    // unique pointer.
    delete menu;

    // The menu as the person sees it over the sidebar's row, built in each scheme as it is at
    // each opening.
    QListView *list = sidebar()->roomsList();
    const QRect row = list->visualRect(sidebar()->roomsModel()->index(2));
    TestSupport::saveInBothSchemes(app->ui().theme(), "sidebar-room-menu", [&](ColorScheme) {
        std::unique_ptr<QMenu> shown(sidebar()->roomMenu(room, sidebar()));
        // The row's rectangle is in viewport coordinates while popup() takes a place on the
        // screen, hence the mapping.
        shown->popup(list->viewport()->mapToGlobal(row.center()));
        EXPECT_TRUE(waitUntil([&shown] { return shown->isVisible(); }));
        // A popup is a window of its own and is missing from a grab of the main one. It is grabbed
        // separately and painted on top, offset by the distance between the two windows' corners.
        QPixmap shot = window()->grab();
        QPainter painter(&shot);
        painter.drawPixmap(shown->geometry().topLeft() - window()->geometry().topLeft(),
                           shown->grab());
        return shot;
    });
}

TEST_F(NavigationChromeTest, TheOverflowBarScrollsToTheEndAndHides)
{
    eightRooms();
    // With all rooms showing there are eight rows and "Show less", enough to overflow the low
    // window set below.
    sidebar()->model().setShowingAll(true);
    // Every row is in before the bar is measured; a late row would move the end.
    ASSERT_TRUE(waitUntil(
        [&] { return !listItems().isEmpty() && listItems().last().text == "Show less"; }));
    // The height of 420 makes the list longer than its space; the bar shows only in that case.
    window()->resize(1080, 420);
    QListView *list = sidebar()->roomsList();
    QToolButton *bar = sidebar()->moreBelowBar();
    ASSERT_TRUE(waitUntil([&] { return bar->isVisible(); })) << "the list is taller than its room";
    picture("sidebar-overflow", sidebar());
    bar->click();
    ASSERT_TRUE(waitUntil([&] { return !bar->isVisible(); }));
    // Allows a distance of one from the maximum, so rounding at the end of the scroll does not
    // fail the test.
    EXPECT_LE(list->verticalScrollBar()->maximum() - list->verticalScrollBar()->value(), 1)
        << "at the end";
}

TEST_F(NavigationChromeTest, RoomFocusNarrowsTheListToTheOpenRoom)
{
    eightRooms();
    // The room is opened before focus is turned on, since focus narrows the list to the room that
    // is open.
    sidebar()->model().openRooms(RoomSelection::room("wp_4"));
    router().setRoomFocus(true);
    // Just the room is left: no Recent heading, no divider and no show-all row.
    ASSERT_TRUE(waitUntil([&] { return listItems().size() == 1; }));
    EXPECT_EQ(listItems().first().room.id, "wp_4");
    EXPECT_TRUE(listItems().first().row.active);
    EXPECT_EQ(sidebar()->model().headerTitle(), "ROOM");
    auto *count = sidebar()->findChild<QLabel *>("nav.roomCount");
    ASSERT_TRUE(count);
    // The count still covers all eight rooms; focus narrows the list, not the total.
    EXPECT_EQ(count->text(), "8 rooms");
    EXPECT_FALSE(sidebar()->findChild<QAbstractButton *>("nav.newRoom")->isVisible());
    auto *pill = sidebar()->findChild<QAbstractButton *>("nav.focusPill");
    ASSERT_TRUE(pill && pill->isVisible());
    picture("sidebar-focus", sidebar());
    pill->click();
    // The pill is the way out of focus: its click turns the router's flag off at once.
    EXPECT_FALSE(router().roomFocus());
}

TEST_F(NavigationChromeTest, ObjectsOpenAsRoomsOrAsPushedPages)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString roomId = state.area<LocalCloud::BoardObjects>()
                               .addWorkPackage(state, ws, "Ship the beta")
                               .value("id")
                               .toString();
    const QString noteId = state.area<LocalCloud::MemoryObjects>()
                               .create(state, ws, "decision", "Use SQLite", QJsonValue("why"))
                               .value("id")
                               .toString();
    router().select(AppDestination::Files);
    // The Journal's pane is on screen first.
    ASSERT_TRUE(waitUntil(
        [&] { return detail() != nullptr && detail()->destination() == AppDestination::Files; }));
    EXPECT_TRUE(detail()->findChild<TWEmptyState *>("destination.notBuilt"))
        << "a destination whose screen is not built yet";

    const auto open = [&](const QString &id) {
        int opened = 0;
        const auto connection = QObject::connect(
            &detail()->coordinator(), &DetailCoordinator::objectOpened, [&opened] { ++opened; });
        detail()->coordinator().openObject(id);
        const bool done = waitUntil([&] { return opened == 1; }, 30s);
        // The handler writes to a local of this call, so it must be disconnected before the lambda
        // returns; a later signal would otherwise write to a variable that is gone.
        QObject::disconnect(connection);
        return done;
    };
    // Kept only for comparison with the pane that comes next, and not used to reach the old one,
    // which may be destroyed by then.
    const FeatureDashboardDetail *filesDetail = detail();
    ASSERT_TRUE(open(roomId));
    EXPECT_EQ(router().selection(), AppDestination::Work);
    // A room is handed over as a pending id for the Rooms destination, so the path of pushed pages
    // stays empty.
    EXPECT_EQ(router().pendingWorkPackageID, roomId);
    EXPECT_TRUE(router().path().isEmpty());

    // Takes the pending id away, so that the next object starts without a room still waiting to be
    // opened.
    router().pendingWorkPackageID.reset();
    // The Rooms destination gets a pane of its own; the next object opens there, not in the
    // files pane on its way out.
    ASSERT_TRUE(waitUntil([&] { return detail() != nullptr && detail() != filesDetail; }, 30s));
    ASSERT_TRUE(open(noteId));
    // A note is not a room, so it becomes a page pushed on top of the current destination.
    EXPECT_EQ(router().path(), QList<DashboardRoute> {DashboardRoute::objectDetail(noteId)});
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<ObjectDetailPane *>(window()->currentDetail()) != nullptr; }));
    auto *pane = qobject_cast<ObjectDetailPane *>(window()->currentDetail());
    EXPECT_EQ(pane->objectId(), noteId);
    EXPECT_TRUE(pane->findChild<QWidget *>("objectPane.divider"));
    picture("object-pane", window());
    // A related object stacks another page; going back shows this one.
    pane->openRelated("obj_2");
    EXPECT_EQ(router().path().size(), 2);
    // The pane is used again after this: the page below a pushed one keeps its widget, so the
    // pointer still holds.
    router().goBack();
    // View in graph before the detail loaded: the id alone, then the graph.
    pane->viewGraph(noteId, std::nullopt, std::nullopt);
    ASSERT_TRUE(app->ui().graphRoot().selection().has_value());
    // Title and type were passed as absent, and the id is enough to centre the graph. The switch
    // to Graph also empties the path, so no page is left covering it.
    EXPECT_EQ(app->ui().graphRoot().selection()->id, noteId);
    EXPECT_EQ(router().selection(), AppDestination::Graph);
    EXPECT_TRUE(router().path().isEmpty());

    // With the stand-in gone the lookup fails, and the object is pushed as a page.
    ASSERT_TRUE(waitUntil([&] { return detail() != nullptr; }));
    FeatureDashboardDetail *shown = detail();
    cloud.reset();
    int opened = 0;
    QObject::connect(&shown->coordinator(), &DetailCoordinator::objectOpened,
                     [&opened] { ++opened; });
    shown->coordinator().openObject("wp_offline");
    ASSERT_TRUE(waitUntil([&] { return opened == 1; }, 30s));
    // Without an answer even an id that starts like a room's is opened as a page, and the signal
    // still comes, so a failed lookup does not leave the click without effect.
    EXPECT_EQ(router().path(), QList<DashboardRoute> {DashboardRoute::objectDetail("wp_offline")});
}

// A pushed page stays the same widget through the window's updates (a list reload here), and
// going back shows the page below as it was.
TEST_F(NavigationChromeTest, PushedPagesStayThroughUpdatesAndGoingBackShowsTheOneBelow)
{
    // Polls until the top page is the one for this id, since the window may change its page some
    // time after the router's path changes.
    const auto shownPane = [&](const QString &id) -> ObjectDetailPane * {
        ObjectDetailPane *pane = nullptr;
        waitUntil([&] {
            pane = qobject_cast<ObjectDetailPane *>(window()->currentDetail());
            return pane && pane->objectId() == id;
        });
        return pane;
    };
    router().setPath({DashboardRoute::objectDetail("obj_1")});
    // A guarded pointer, so the checks below can tell a page that is kept from one that has been
    // destroyed.
    QPointer<ObjectDetailPane> first = shownPane("obj_1");
    ASSERT_TRUE(first);
    // Reloading the workspace list makes the window update itself while the pushed page is
    // showing.
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().workspace.reload()));
    QCoreApplication::processEvents(); // the window's update is queued
    // Compares the widgets themselves: a new pane for the same object would look alike but would
    // lose its state, such as how far it was scrolled.
    EXPECT_EQ(window()->currentDetail(), first.data()) << "not built again by the update";

    // The new path repeats obj_1 below obj_2, so the first page is covered, not replaced.
    router().setPath(
        {DashboardRoute::objectDetail("obj_1"), DashboardRoute::objectDetail("obj_2")});
    QPointer<ObjectDetailPane> second = shownPane("obj_2");
    ASSERT_TRUE(second);
    EXPECT_TRUE(first) << "the page below is kept";
    router().goBack();
    // The same widget comes back, not a new one with the same id.
    EXPECT_EQ(shownPane("obj_1"), first.data());
    EXPECT_FALSE(second) << "the page gone back from goes";
}

TEST_F(NavigationChromeTest, AMemorySearchRequestRunsTheQueryOnceInSearch)
{
    router().select(AppDestination::Memory);
    // The null check matters here because detail() is null while another type of page is showing.
    ASSERT_TRUE(
        waitUntil([&] { return detail() && detail()->destination() == AppDestination::Memory; }));
    detail()->coordinator().searchWorkspace("auth options");
    // The request changes the destination at once; the query itself waits in the router until the
    // Search screen takes it.
    EXPECT_EQ(router().selection(), AppDestination::Search);
    ASSERT_TRUE(waitUntil([&] { return searchLog->searches == 1; }));
    EXPECT_EQ(searchLog->queries, QStringList {"auth options"});
    EXPECT_EQ(searchLog->workspaces, QStringList {ws}) << "the workspace is set first";
    // The pending query is cleared once it has been taken, so showing Search again later does not
    // repeat it.
    EXPECT_FALSE(router().pendingSearchQuery.has_value());
    // Gives a second, unwanted run time to happen; checking at once could miss it.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(searchLog->searches, 1) << "run once";

    // Asked again while Search shows: run again, once.
    detail()->coordinator().searchWorkspace("auth options");
    // The text is the same as before, so this also shows that an equal query is not dropped as
    // unchanged.
    ASSERT_TRUE(waitUntil([&] { return searchLog->searches == 2; }));
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(searchLog->searches, 2);
}

TEST_F(NavigationChromeTest, TheCoordinationDestinationShowsTheConsole)
{
    // Set before the destination is chosen, so the task is already waiting when the console is
    // built.
    router().pendingTaskID = "task_1";
    router().select(AppDestination::Coordination);
    ASSERT_TRUE(waitUntil(
        [&] { return detail() && detail()->findChild<CoordinationDestination *>() != nullptr; }));
}

TEST_F(NavigationChromeTest, TwoFocusSearchNotificationsRaiseTheTokenByTwo)
{
    // A coordinator of the test's own over the program's router, navigation and hub, so its token
    // starts afresh and no other pane's count is mixed in.
    DetailCoordinator coordinator(router(), roomsNav(), app->context().signIn().api,
                                  app->context().notificationHub(), ws);
    QList<int> tokens;
    QObject::connect(&coordinator, &DetailCoordinator::focusSearchTokenChanged,
                     [&tokens](int token) { tokens.append(token); });
    app->context().notificationHub().post(ShellNotification::focusSearch);
    app->context().notificationHub().post(ShellNotification::focusSearch);
    // Waits because the notices may arrive after post() returns. Two equal ones in a row must not
    // be merged, or the second request would go unnoticed.
    ASSERT_TRUE(waitUntil([&] { return tokens.size() == 2; }));
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(tokens, (QList<int> {1, 2}));
}

// Needs no running program, so it uses a plain test without the fixture.
TEST(GraphRootTest, NotifiesOnlyOnAChange)
{
    GraphRoot root;
    QSignalSpy changed(&root, &GraphRoot::changed);
    // Sets an equal selection twice: the first changes the root from empty and signals, the second
    // changes nothing and stays silent. Clearing it below is a change again, which makes two.
    for (int i = 0; i < 2; ++i)
        root.setSelection(GraphRootSelection {"obj_1", "Root", "note"});
    EXPECT_EQ(changed.count(), 1);
    root.setSelection(std::nullopt);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(NavigationChromeTest, TheGraphAsksForACentreThenShowsItUnderItsHeader)
{
    // Without a centre the destination shows the picker and loads no graph, hence the count of 0
    // below.
    app->ui().graphRoot().setSelection(std::nullopt);
    router().select(AppDestination::Graph);
    ASSERT_TRUE(
        waitUntil([&] { return detail() && detail()->destination() == AppDestination::Graph; }));
    auto *graph = detail()->findChild<GraphContent *>();
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->findChild<GraphRootPicker *>("graph.picker"));
    EXPECT_EQ(graphLoads, 0);

    app->ui().graphRoot().setSelection(GraphRootSelection {"obj_1", "Design doc", "doc"});
    ASSERT_TRUE(graph->header());
    // The header follows the root at once, while the load comes only when the graph is on screen,
    // so the header is read directly and the load is waited for.
    EXPECT_EQ(graph->header()->text(), "Centered on Design doc");
    ASSERT_TRUE(waitUntil([&] { return graphLoads == 1; })) << "loaded when it comes on screen";
    picture("graph-centered", window());
    app->ui().graphRoot().setSelection(GraphRootSelection {"obj_2", "", ""});
    // An empty title falls back to "object", so the header never ends after "Centered on".
    EXPECT_EQ(graph->header()->text(), "Centered on object");
    graph->findChild<QPushButton *>("graph.changeCenter")->click();
    // The button only clears the shared root; the content answers that change by bringing back the
    // picker.
    EXPECT_FALSE(app->ui().graphRoot().selection().has_value());
    EXPECT_TRUE(graph->findChild<GraphRootPicker *>("graph.picker"));
    // The graph for obj_2 was set and dropped again with no events run in between. The short wait
    // gives a late load time to show up, and the count must stay at the one for obj_1.
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(graphLoads, 1) << "the graph that went is not shown again";
}

TEST_F(NavigationChromeTest, TheFilesRowIsPointedAtOnceAnArtifactArrivesElsewhere)
{
    // Starts outside Files, because the cue is not wanted while the person is there.
    router().select(AppDestination::Usage);
    AttentionCueTarget *cue = sidebar()->filesCue();
    ASSERT_TRUE(cue);
    EXPECT_EQ(cue->key(), "files-firstArtifact");
    EXPECT_EQ(cue->edge(), AttentionCue::Edge::TrailingInside) << "Published stands beside it";
    EXPECT_EQ(cue->widget()->objectName(), "nav.dest.files");
    EXPECT_FALSE(cue->wanted()) << "no artifact yet";

    TallowinKit::CoordinationEvent shared;
    shared.type = "artifact.shared";
    app->context().conversations().artifactMilestone.observe({shared});
    EXPECT_TRUE(cue->wanted());
    // Direct children only, so the host found is the window's own and not one nested in a page.
    auto *host = window()->findChild<AttentionCueHost *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(host);
    // Being wanted is not yet being shown: the host picks the cue up and plays it some time later,
    // so this is waited for.
    ASSERT_TRUE(waitUntil([&] { return host->playingKey() == "files-firstArtifact"; }));

    router().select(AppDestination::Files);
    EXPECT_FALSE(sidebar()->filesCue()->wanted()) << "the person is already in Files";
    router().select(AppDestination::Journal);
    // Leaving Files makes the cue wanted again, so this short visit did not use it up; whether it
    // is wanted depends on both the artifact and the current destination.
    EXPECT_TRUE(sidebar()->filesCue()->wanted());
}

} // namespace navigation_chrome_test
