// The presence dock in the running program against the stand-in: it shows for the selected
// workspace at the foot of the dashboard's sidebar, badges the agent waiting on the person,
// opens its panel with the participants list (whose bulk wake goes through the window's
// prompts), turns into the compact button in room focus, and covers nothing a person works
// with: not the Lobby's composer, the Usage footnote or the bottoms of Files and Published, at
// the window's default size and at the size of a larger screen. With TALLOWIN_SCREENSHOT_DIR
// set, saves the window with the pill, the open panel and the compact button in both schemes.
#include "agents/agent_attention_registry.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/shell_toast_center.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster.h"
#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_widget.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/theme.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/participants/models/participants_sidebar_model.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/usage/models/usage_page_rules.h"

#include "board_objects.h"
#include "screenshots.h"
#include "started_program.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace presence_dock_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// Where `widget` lies in `window`'s coordinates.
QRect inWindow(const QWidget *widget, const QWidget *window)
{
    // The result is in the window's coordinates however deep the widget is nested, so two
    // rectangles from here can be intersected directly. `mapTo` needs `window` to be an ancestor
    // of `widget`.
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// One short id makes both identifiers: "ana" gives the row id "agt_ana" and the agent id "ana".
// The tests use the bare form, in the host's agent list, in the attention registry and in row
// names such as "participants.agent.dee".
QJsonObject agentRow(const QString &id, const QString &name, const QString &color)
{
    return {{"id", "agt_" + id}, {"agent_id", id},        {"display_name", name},
            {"kind", "claude"},  {"avatar_color", color}, {"created_at", "2026-03-01T12:00:00Z"}};
}

class DockInTheProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper returns from that helper alone; this wrapper makes
        // SetUp stop too, rather than go on to use a cloud that did not start.
        ASSERT_NO_FATAL_FAILURE(startCloud(
            {.agents = {agentRow("ana", "Ana", "#A855F7"), agentRow("bo", "Bo", "#3B82F6"),
                        agentRow("cy", "Cy", "#10B981"), agentRow("dee", "Dee", "#F59E0B"),
                        agentRow("eli", "Eli", "#EF4444")},
             .welcome = Welcome::Seen}));
        // Another computer runs three of them.
        auto &roster = cloud->state().area<LocalCloud::Roster>().workspaces[ws];
        // The host reports ana, bo and cy, seen just now, which leaves dee and eli offline. The
        // tests count on this split: 3 of 5 give "3 online", and the other 2 give "Turning on 2
        // agents…".
        roster.hosts.append({"host-1",
                             "s1",
                             "Studio",
                             "linux",
                             "tallowin",
                             {},
                             {"ana", "bo", "cy"},
                             QDateTime::currentDateTimeUtc()});
        // An expanded state left in the stored defaults would open the panel at launch, while the
        // tests first wait for the pill. `sync` writes the removal to the file before the program
        // opens it.
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.remove(PresenceDockModel::expandedKey);
        stored.sync();
        startProgram({.awaitWorkspace = true, .lookAroundDismissed = true});
    }

    void TearDown() override
    {
        // Sessions are ended while the program still exists, and the wait lets the registry empty
        // before the base class tears the program down. The result of the wait is not asserted, so
        // a timeout still reaches the base teardown.
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        ProgramTest::TearDown();
    }

    PresenceDock &dock() { return app->dashboardShell()->presenceDock(); }
    // Finds the first visible part of the dock with this name and type, or null. Hidden parts are
    // skipped, so a null result means "not on screen", which is how the tests tell the pill, the
    // panel and the compact button apart.
    template<typename T = QWidget> T *shown(const QString &name)
    {
        for (T *part : dock().findChildren<T *>(name)) {
            if (part->isVisible())
                return part;
        }
        return nullptr;
    }
    void picture(const QString &name)
    {
        QWidget *shot = window();
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, shot,
                                             [](const QWidget *) { return false; });
    }
};

} // namespace

TEST_F(DockInTheProgram, ShowsForTheWorkspaceOpensItsPanelAndWakesThroughTheWindowsPrompts)
{
    ASSERT_TRUE(window());
    window()->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return dock().isVisible() && shown("dock.pill"); },
                          TestSupport::programBound));
    EXPECT_EQ(window()->sidebarFoot(), &dock());
    // The foot of the sidebar column, as wide as the column.
    const QRect column = window()->sidebarColumn()->geometry();
    EXPECT_EQ(dock().parentWidget(), window()->sidebarColumn());
    // `QRect::bottom()` is the last row inside the rectangle, not the one after it: in a column
    // 600 high, a dock flush with the foot has its bottom at 599.
    EXPECT_EQ(dock().geometry().bottom(), column.height() - 1);
    EXPECT_EQ(dock().width(), column.width());
    ASSERT_TRUE(waitUntil([&] { return dock().model().summary() == "3 online"; },
                          TestSupport::programBound));

    // The flag is raised directly in the registry and the badge is looked up on the next line
    // without a wait, so the dock has to show it within this call.
    app->context().terminals().attention.setNeedsAttention("ana", "pane-1", true);
    auto *badge = shown<QLabel>("dock.needsYou");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "1 needs you");
    picture("c-dock-pill-needs-you");

    auto *pill = shown<QAbstractButton>("dock.pill");
    ASSERT_TRUE(pill);
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown("dock.panel") != nullptr; }));
    auto *list = dock().findChild<ParticipantsSidebar *>();
    ASSERT_TRUE(list);
    // Dee is offline, so her row proves that the list holds the whole workspace and not just the
    // agents the host runs.
    ASSERT_TRUE(waitUntil([&] { return list->findChild<QWidget *>("participants.agent.dee"); }));
    // The condition never holds, so this waits out the full 500 ms and lets the panel come to rest
    // before its picture is taken.
    waitUntil([&] { return false; }, 500ms);
    picture("c-dock-panel");

    // The list's bulk wake: the window's prompts announce the two offline agents.
    list->model().wakeAll();
    ASSERT_TRUE(waitUntil([&] {
        const auto &toast = app->context().shell().toasts.current();
        return toast && toast->text == "Turning on 2 agents…";
    }));

    // Collapsing keeps the stored preference for the next window.
    auto *collapse = shown<QAbstractButton>("dock.collapse");
    ASSERT_TRUE(collapse);
    QTest::mouseClick(collapse, Qt::LeftButton);
    // The fallback is true, so a missing key would fail here: the check passes on a stored false
    // and not on mere absence.
    EXPECT_FALSE(app->context().defaults().boolValue(PresenceDockModel::expandedKey, true));
}

TEST_F(DockInTheProgram, RoomFocusGetsTheCompactButton)
{
    ASSERT_TRUE(window());
    window()->resize(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitUntil([&] { return dock().isVisible() && shown("dock.pill"); },
                          TestSupport::programBound));
    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::lobby());
    // Focus is requested once the router reports it available, which follows from the Lobby being
    // selected in the Work destination.
    ASSERT_TRUE(waitUntil([&] { return app->router().roomFocusAvailable(); }));
    app->router().setRoomFocus(true);
    ASSERT_TRUE(waitUntil([&] { return shown("dock.expand") != nullptr; }));
    EXPECT_FALSE(shown("dock.pill"));
    // The compact button can appear before the roster has arrived; waiting for the three online
    // agents keeps the picture from depending on that timing.
    ASSERT_TRUE(
        waitUntil([&] { return dock().model().onlineCount() == 3; }, TestSupport::programBound));
    picture("c-dock-compact");
    app->router().setRoomFocus(false);
    ASSERT_TRUE(waitUntil([&] { return shown("dock.pill") != nullptr; }));
}

// The pill and the open panel lie beside what a person works with, never over it, and the
// pill's summary and badge are drawn whole.
TEST_F(DockInTheProgram, CoversNothingAPersonWorksWith)
{
    ASSERT_TRUE(window());
    window()->resize(DashboardWindow::defaultSize);
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Launch the beta")
                             .value("id")
                             .toString();
    // One agent waits throughout this test, because the badge widens the pill and `summaryWhole`
    // requires it to be present.
    app->context().terminals().attention.setNeedsAttention("ana", "pane-1", true);
    ASSERT_TRUE(waitUntil([&] { return dock().isVisible() && shown("dock.pill"); },
                          TestSupport::programBound));
    ASSERT_TRUE(
        waitUntil([&] { return dock().model().onlineCount() == 3; }, TestSupport::programBound));
    RoomsNav &nav = app->context().rooms().nav;
    const auto settle = [&] { waitUntil([&] { return false; }, 300ms); };
    // A fatal assertion in here leaves the lambda and not the test, so the remaining places are
    // still checked. `what` names the part in the failure, which matters when the part is null.
    const auto clearOf = [&](const QWidget *part, const char *what, const QSize &size) {
        ASSERT_TRUE(part) << what;
        ASSERT_TRUE(part->isVisible()) << what;
        // Touching edges are allowed: a dock over columns 0 to 239 and a part starting at 240 have
        // an empty intersection, while a part starting at 239 would be one pixel covered.
        const QRect covered = inWindow(&dock(), window()).intersected(inWindow(part, window()));
        EXPECT_TRUE(covered.isEmpty())
            << what << " at " << size.width() << "x" << size.height() << ": " << covered.width()
            << "x" << covered.height() << " covered";
    };
    const auto summaryWhole = [&](const QSize &size) {
        auto *summary = shown<QLabel>("dock.summary");
        ASSERT_TRUE(summary);
        auto *badge = shown<QLabel>("dock.needsYou");
        ASSERT_TRUE(badge);
        for (const QLabel *text : {summary, badge}) {
            // The label's contents must be at least as wide as its text in its own font; the next
            // check catches a label that is wide enough but runs past the dock's edge.
            EXPECT_GE(text->contentsRect().width(),
                      text->fontMetrics().horizontalAdvance(text->text()))
                << text->text().toStdString() << " at " << size.width() << "x" << size.height();
            EXPECT_TRUE(
                dock().rect().contains(QRect(text->mapTo(&dock(), QPoint(0, 0)), text->size())));
        }
    };
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1440, 900)}) {
        window()->resize(size);
        // Each size starts collapsed in both the stored preference and the running model.
        app->context().defaults().setValue(PresenceDockModel::expandedKey, false);
        dock().model().setExpanded(false);

        // The Lobby, with the dock collapsed and then open.
        app->router().select(AppDestination::Work);
        nav.setSelection(RoomSelection::lobby());
        ComposerWidget *composer = nullptr;
        // The detail stack may hold composers on pages that are not showing, so the search goes by
        // visibility and repeats until the Lobby's page has one.
        ASSERT_TRUE(waitUntil([&] {
            for (ComposerWidget *each : window()->detailStack()->findChildren<ComposerWidget *>()) {
                if (each->isVisible())
                    composer = each;
            }
            return composer != nullptr;
        }));
        settle();
        clearOf(composer->findChild<QWidget *>("composer.attach"), "attach button", size);
        clearOf(composer, "composer", size);
        dock().model().setExpanded(true);
        ASSERT_TRUE(waitUntil([&] { return shown("dock.panel") != nullptr; }));
        settle();
        // The open panel scrolls rather than grow the sidebar, or the window, past its height.
        EXPECT_EQ(window()->size(), size);
        // At a window height of 900 the last row is 899, so a dock bottom of 899 passes and 900
        // fails.
        EXPECT_LE(inWindow(&dock(), window()).bottom(), window()->height() - 1);
        clearOf(composer, "composer under the open panel", size);
        clearOf(composer->findChild<QWidget *>("composer.attach"), "attach button", size);
        if (size != DashboardWindow::defaultSize)
            picture("c-lobby-dock-expanded");
        dock().model().setExpanded(false);
        ASSERT_TRUE(waitUntil([&] { return shown("dock.pill") != nullptr; }));

        // Usage's footnote, and the bottoms of Files and Published.
        app->router().select(AppDestination::Usage);
        settle();
        // The footnote is recognised by its exact text. If none is visible the pointer stays null
        // and `clearOf` reports it by name.
        QLabel *footnote = nullptr;
        for (QLabel *label : window()->detailStack()->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == UsagePage::legend)
                footnote = label;
        }
        clearOf(footnote, "Usage footnote", size);
        for (const AppDestination destination :
             {AppDestination::Files, AppDestination::Published}) {
            app->router().select(destination);
            settle();
            QWidget *page = window()->currentDetail();
            ASSERT_TRUE(page);
            // The strip is the page's last 80 pixels across its full width: on a page 700 high it
            // starts at row 620, then is moved into window coordinates to be compared with the
            // dock.
            const QRect bottom(page->mapTo(window(), QPoint(0, page->height() - 80)),
                               QSize(page->width(), 80));
            const QRect covered = inWindow(&dock(), window()).intersected(bottom);
            EXPECT_TRUE(covered.isEmpty()) << rawValue(destination).toStdString() << " at "
                                           << size.width() << "x" << size.height();
        }

        // In a room the summary and the badge are drawn whole; a room without a team has no one
        // in it, so the summary counts the workspace's agents alone.
        app->router().select(AppDestination::Work);
        nav.setSelection(RoomSelection::room(room));
        // The scope is awaited first because the summary also reads "3 online" outside the room;
        // the text alone could match before the dock had followed the selection.
        ASSERT_TRUE(waitUntil([&] { return dock().model().scope().roomID == room; }));
        ASSERT_TRUE(waitUntil([&] {
            auto *summary = shown<QLabel>("dock.summary");
            return summary && summary->text() == QStringLiteral("3 online");
        }));
        settle();
        summaryWhole(size);
    }
    // The loop ends in the room at 1440x900 with the dock collapsed, which is the state pictured
    // here.
    picture("c-dock-in-room");
}

TEST_F(DockInTheProgram, FollowsTheRoomOpenInTheRoomsDestination)
{
    const QString room = cloud->state()
                             .area<LocalCloud::BoardObjects>()
                             .addWorkPackage(cloud->state(), ws, "Launch the beta")
                             .value("id")
                             .toString();
    ASSERT_TRUE(waitUntil([&] { return dock().isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(dock().model().scope().workspaceId, ws);
    // Before a room is opened the scope names the workspace and no room.
    EXPECT_FALSE(dock().model().scope().roomID);

    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::room(room));
    ASSERT_TRUE(waitUntil([&] { return dock().model().scope().roomID == room; }));
    // The dock's room scope has to be the same cast the router holds, so both agree on who is in
    // the room.
    EXPECT_EQ(dock().model().scope().roomScope, app->router().roomCastAgentIDs);

    // The room selection itself is left as it was; going to another destination is enough to drop
    // the room from the dock's scope.
    app->router().select(AppDestination::Journal);
    ASSERT_TRUE(waitUntil([&] { return !dock().model().scope().roomID; }));
}

} // namespace presence_dock_program_test
