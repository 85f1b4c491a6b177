// Screens a person opens from the main window, in the running program against the stand-in and
// with real events only: File → Coordination shows the console in the main window, a room row's
// menu opens the room's incoming webhooks, a lane header's
// menu opens that lane's rules and the rule composer, the Go menu and the Search screen open the
// MarrowQL console, the Go menu opens the discussions, and a room row, a console card and an
// agent's typing row each report themselves as a bug with the fitting claim preselected, the
// sidebar's Usage row warns of a plan near its limit, the Lobby's and a room's conversations
// offer only their own agents to mention, and a card its agent blocked still names the agent.
// With TALLOWIN_SCREENSHOT_DIR set, saves what each one shows.
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/live_state_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "diagnostics/diagnostics_services.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/setup/room_credentials_model.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/coordination/console_rows.h"
#include "ui/coordination/coordination_view.h"
#include "ui/diagnostics/bug_report_sheet.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/typing_row.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/interior/room_conversation_column.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/lane_rules/room_lane_rules_popover.h"
#include "ui/rooms/lane_rules/room_rule_composer.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_commands.h"
#include "ui/shell/tallowin_app.h"
#include "usage/agent_usage_registry.h"
#include "usage/usage_services.h"

#include "board_objects.h"
#include "event_log.h"
#include "memory_objects.h"
#include "menu_clicks.h"
#include "roster.h"
#include "screenshots.h"
#include "sidebar_rooms.h"
#include "task_board.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace window_entries_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// The open popup menu's item of that text, clicked as a person clicks it; false without one.
bool clickPopupItem(const QString &text)
{
    // Works on whichever popup is open now, so the caller has to make sure the menu has appeared.
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *action : menu->actions()) {
        // The text must match in full, including a trailing "…", and a disabled item counts as
        // missing, since a person could not choose it.
        if (action->text() == text && action->isEnabled()) {
            // actionGeometry is in the menu's own coordinates, which is what mouseClick expects.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return true;
        }
    }
    return false;
}

// A right click on `widget` at `at`, as the window system delivers it.
void rightClick(QWidget *widget, QPoint at)
{
    // The event carries the point twice, local to the widget and on the screen; menus are placed
    // by the second. sendEvent delivers it at once, so a handler that runs its menu modally keeps
    // this call from returning until the menu closes. Callers therefore queue the click on the
    // item before they call this.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &click);
}

class WindowEntries : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        room = state().area<BoardObjects>().addWorkPackage(state(), ws, "Launch the beta");
        // An online agent and a card it holds on the coordination board.
        auto &roster = state().area<LocalCloud::Roster>().workspaces[ws];
        // `agent_id` is the key that ties things together: the host's agentIds, the claim on the
        // card and the tests' claims all use "claude", while the screens show "Ana".
        roster.agents.append({{"id", state().newId("agt_")},
                              {"agent_id", "claude"},
                              {"display_name", "Ana"},
                              {"kind", "claude"},
                              {"created_at", state().timestamp()}});
        roster.hosts.append({"host-1", "s1", "Studio", "linux", "tallowin", {}, {}, {}});
        // An agent is online through a host that lists it and was seen lately, hence both the id
        // and the fresh time.
        roster.hosts.first().agentIds.append("claude");
        roster.hosts.first().lastSeen = QDateTime::currentDateTimeUtc();
        auto &board = state().area<LocalCloud::TaskBoard>();
        // The new card's id is kept, as the tests find the card by id on the console and on the
        // room's board.
        task = board.create(state(), ws, "Fix the login redirect", "", "dev-user")
                   .value("id")
                   .toString();
        // Makes Ana the card's holder; a test that starts or blocks the card as "claude" builds on
        // this claim.
        board.act(state(), ws, task, "claim", "claude", {});
        ASSERT_NO_FATAL_FAILURE(
            startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}));
        // The workspace can be ready before its rooms have come. The tests click the room's row,
        // so it has to be listed first.
        ASSERT_TRUE(
            waitUntil([&] { return nav().rooms().size() == 1; }, TestSupport::programBound));
        window()->resize(1280, 820);
        window()->show();
        // Mouse events and visibility checks need a window that is really on the screen, and
        // show() alone does not wait for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window(), int(TestSupport::programBound.count())));
    }
    LocalCloud::CloudState &state() { return cloud->state(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    QString roomId() const { return room.value("id").toString(); }

    // The room's row in the sidebar's list, scrolled into view.
    QRect roomRow()
    {
        // The row is found by the room's id and not by its title. An invalid index gives an empty
        // rectangle along with a recorded failure.
        const QModelIndex row = TestSupport::sidebarRoomRow(window(), roomId());
        EXPECT_TRUE(row.isValid());
        if (!row.isValid())
            return {};
        // visualRect is relative to the list's viewport, so the result belongs with roomList() and
        // with no other widget.
        return window()->findChild<TWDizuriSidebar *>()->roomsList()->visualRect(row);
    }
    QWidget *roomList()
    {
        // The viewport and not the list itself: in Qt's item views it is the viewport that
        // receives the mouse and context menu events.
        return window()->findChild<TWDizuriSidebar *>()->roomsList()->viewport();
    }

    // The room opened by a click on its sidebar row, its board shown.
    RoomInteriorView *openRoom()
    {
        QTest::mouseClick(roomList(), Qt::LeftButton, {}, roomRow().center());
        RoomInteriorView *view = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                // Looked up again on each try, since the view may not exist until the click has
                // been handled.
                view = window()->findChild<RoomInteriorView *>();
                // Visible is not enough: the view must show this room, and its board must have its
                // detail, or lane headers and cards could still be absent.
                return view && view->isVisible() && view->room().roomID() == roomId()
                    && view->room().board().roomDetailLoaded();
            },
            TestSupport::programBound));
        // After a timeout this may be null or a view that is not ready. The failure is already
        // recorded, and callers assert on the pointer before they use it.
        return view;
    }

    // Opens the menu bar's Go menu with a click and clicks its item `text`.
    bool chooseFromGoMenu(const QString &text)
    {
        QMenuBar *bar = window()->menuBar();
        QMenu *go = nullptr;
        // The title is compared with its "&" mnemonic marker, as the menu bar stores it.
        for (QMenu *menu : bar->findChildren<QMenu *>())
            if (menu->title() == "&Go")
                go = menu;
        if (!go)
            return false;
        bool clicked = false;
        // Queued before the click on the bar, so that it runs once events are handled, even if
        // opening the menu runs a loop of its own. It first waits for the popup and then picks the
        // item.
        QTimer::singleShot(0, window(), [&] {
            clicked = waitUntil([] { return QApplication::activePopupWidget() != nullptr; })
                && clickPopupItem(text);
        });
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(go->menuAction()).center());
        // False when the menu never opened or had no enabled item of that text, as `clicked` then
        // stays false.
        return waitUntil([&] { return clicked; });
    }

    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }

    QJsonObject room;
    QString task;
};

// A claim the program noticed, `minutesAgo` before now.
BugClaim claim(BugClaimKind kind, std::optional<QString> agentId, std::optional<QString> scope,
               int minutesAgo)
{
    // `minutesAgo` becomes seconds into the past: 5 gives 300 seconds before now. The text is the
    // same for all claims, so a test can tell them apart by id, kind, agent, scope and age alone.
    return {QUuid::createUuid(),
            QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo),
            kind,
            std::move(agentId),
            QStringLiteral("something went wrong"),
            std::nullopt,
            std::move(scope)};
}

} // namespace

// The sheet belongs to the room, so the menu item has to bring up the Work destination as well as
// the sheet itself.
TEST_F(WindowEntries, TheRoomRowsMenuOpensTheRoomsIncomingWebhooks)
{
    const QRect row = roomRow();
    ASSERT_TRUE(row.isValid());
    bool clicked = false;
    // The timer is set before the right click because rightClick() may not return while the menu
    // is open; the queued call then runs inside the menu's own loop and clicks the item.
    QTimer::singleShot(0, window(), [&] { clicked = clickPopupItem("Incoming webhooks…"); });
    rightClick(roomList(), row.center());
    ASSERT_TRUE(waitUntil([&] { return clicked; }));
    RoomCredentialsSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = window()->findChild<RoomCredentialsSheet *>("room.webhooks.sheet");
        return sheet && sheet->isVisible();
    }));
    EXPECT_EQ(app->router().selection(), AppDestination::Work);
    // The sheet shows before its credentials have arrived; the name field is checked after
    // loading.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().loaded(); }));
    EXPECT_TRUE(sheet->findChild<QWidget *>("room.webhooks.nameField")->isVisible());
    picture("room-webhooks-sheet", sheet);
}

// Takes one surface after another through the same steps: show it, right click, report, compare
// the preselected claim and the subject, cancel. Since `presence` is the newest claim of all, a
// sheet that simply picked the latest would fail on all three surfaces.
TEST_F(WindowEntries, EachSurfacesMenuReportsItsSubjectWithTheFittingClaimPreselected)
{
    BugReportRecording &claims = app->context().diagnostics().bugReports;
    // Per surface: an older claim of the fitting kind and a newer one of another.
    const BugClaim roomClaim = claim(BugClaimKind::BoardMove, std::nullopt, roomId(), 5);
    // Scoped to the card and also naming the agent, so it is a possible wrong answer for the
    // typing row, which has to land on `workEnded`.
    const BugClaim taskClaim = claim(BugClaimKind::DispatchAnomaly, "claude", task, 4);
    const BugClaim workEnded = claim(BugClaimKind::WorkEnded, "claude", std::nullopt, 3);
    const BugClaim presence = claim(BugClaimKind::PresenceChange, "claude", std::nullopt, 1);
    for (const BugClaim &each : {roomClaim, taskClaim, workEnded, presence})
        claims.recordClaim(each);
    // The subjects name the agent by its display name, which comes with the roster.
    ASSERT_TRUE(waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }));

    const struct
    {
        const char *name;
        // Brings the surface on screen and returns the widget with the point to press in it. It is
        // a function, so a surface is opened when its turn comes and not while the table is built.
        std::function<std::pair<QWidget *, QPoint>()> show;
        QString subject;
        QUuid preselected;
    } surfaces[] = {
        {"sidebar room row",
         [&]() -> std::pair<QWidget *, QPoint> {
             return {roomList(), roomRow().center()};
         },
         "Room — “Launch the beta”", roomClaim.id},
        {"console task card",
         [&]() -> std::pair<QWidget *, QPoint> {
             // The console as a person opens it, from the File menu.
             if (!TestSupport::chooseFromMenuBar(window()->menuBar(), "&File", "Coordination"))
                 return {nullptr, QPoint()};
             TaskRow *row = nullptr;
             // The result of the wait is not checked here: if the row never comes, `row` may be
             // null, and the loop's assertion on the widget reports it under the surface's name.
             waitUntil([&] {
                 auto *view = window()->findChild<CoordinationView *>();
                 row = view ? view->taskRow(task) : nullptr;
                 return row && row->isVisible();
             });
             return {row, row ? row->rect().center() : QPoint()};
         },
         "Card — “Fix the login redirect”", taskClaim.id},
        {"typing row of an agent at work",
         [&]() -> std::pair<QWidget *, QPoint> {
             // A typing row exists while an agent is thinking, so the thinking is begun by hand
             // before the Lobby opens.
             app->context().liveState().thinking.begin("claude");
             CoordinationWindow *lobby = app->openLobby();
             DiscussionTypingRow *row = nullptr;
             waitUntil([&] {
                 row = lobby ? lobby->findChild<DiscussionTypingRow *>() : nullptr;
                 return row && row->isVisible();
             });
             return {row, row ? row->rect().center() : QPoint()};
         },
         "Ana", workEnded.id},
    };
    for (const auto &surface : surfaces) {
        SCOPED_TRACE(surface.name);
        const auto [widget, at] = surface.show();
        ASSERT_TRUE(widget);
        bool clicked = false;
        QTimer::singleShot(0, widget, [&] { clicked = clickPopupItem("Report this as a bug"); });
        rightClick(widget, at);
        ASSERT_TRUE(waitUntil([&] { return clicked; }));
        BugReportSheet *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            sheet = qobject_cast<BugReportSheet *>(app->dashboardShell()->reportSheet());
            return sheet && sheet->isVisible();
        }));
        // Compared by id, so an equal-looking claim of the same kind would not pass.
        EXPECT_EQ(sheet->selection(), surface.preselected);
        auto *subject = sheet->findChild<QLabel *>("reportSheet.subject");
        ASSERT_TRUE(subject);
        EXPECT_EQ(subject->text(), surface.subject);
        // The sheet may be deleted when it closes. QPointer turns null then, where a plain pointer
        // would dangle in the wait below.
        const QPointer<BugReportSheet> shown(sheet);
        QTest::mouseClick(sheet->findChild<QPushButton *>("reportSheet.cancel"), Qt::LeftButton);
        // The next surface asks the shell for its report sheet again; with the old one still
        // visible, that wait would end at once on the wrong sheet.
        ASSERT_TRUE(waitUntil([&] { return !shown || !shown->isVisible(); }));
    }
}

// "Report a Problem…" from the Help menu: the person picks a claim, describes it and sends; the
// report reaches the workspace and the sheet closes.
TEST_F(WindowEntries, AReportFromTheHelpMenuReachesTheWorkspaceAndTheSheetCloses)
{
    BugReportRecording &claims = app->context().diagnostics().bugReports;
    // Three claims of one kind, differing in age alone; the sheet is expected to list them all.
    for (int minutes : {6, 4, 2})
        claims.recordClaim(claim(BugClaimKind::DispatchAnomaly, "claude", std::nullopt, minutes));
    ASSERT_TRUE(waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }));
    // Triggers the window's command directly, so no popup has to be driven here.
    QAction *report = app->commands()->action("Report a Problem…");
    ASSERT_TRUE(report);
    report->trigger();
    BugReportSheet *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = qobject_cast<BugReportSheet *>(app->dashboardShell()->reportSheet());
        return sheet && sheet->isVisible();
    }));
    ASSERT_EQ(sheet->listedClaimsNow().size(), 3);
    auto *list = sheet->findChild<QScrollArea *>("reportSheet.claims");
    ASSERT_TRUE(list);
    QAbstractButton *newest = nullptr;
    for (QAbstractButton *row : list->widget()->findChildren<QAbstractButton *>()) {
        // Takes the first button that stands for a claim; "something else" is an answer in the
        // same list but names no claim.
        if (row->objectName() != "reportSheet.somethingElse" && !newest)
            newest = row;
    }
    ASSERT_TRUE(newest);
    QTest::mouseClick(newest, Qt::LeftButton);
    ASSERT_TRUE(sheet->selection());
    // The note is what the report's title is made from: this text comes back as "Bug: The card
    // never moved".
    QTest::keyClicks(sheet->findChild<QLineEdit *>("reportSheet.note"), "The card never moved");
    const auto isSheet = [](const QWidget *top) { return qobject_cast<const QDialog *>(top); };
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "report-problem-claims", window(),
                                         isSheet);

    const QPointer<BugReportSheet> shown(sheet);
    QTest::mouseClick(sheet->findChild<QPushButton *>("reportSheet.send"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !shown || !shown->isVisible(); }, TestSupport::programBound));
    QJsonObject filed;
    for (const QJsonObject &object : state().area<LocalCloud::MemoryObjects>().objects(ws)) {
        if (object.value("type").toString() == "bug_report")
            filed = object;
    }
    ASSERT_FALSE(filed.isEmpty()) << "the report is in the workspace";
    EXPECT_EQ(filed.value("title").toString(), "Bug: The card never moved");
}

// Moves one agent's plan across the limit and back: 69 gives no warning, 70 does, 10 clears it.
TEST_F(WindowEntries, TheUsageRowWarnsWhileAnOnlineAgentsPlanIsNearItsLimit)
{
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    auto *usage = sidebar->findChild<QAbstractButton *>("nav.dest.usage");
    ASSERT_TRUE(usage);
    // The warning is for agents that are online, so the roster has to be there before the limits
    // are given.
    ASSERT_TRUE(waitUntil([&] { return !app->context().realtime().roster().agents().isEmpty(); }));
    EXPECT_EQ(usage->toolTip(), "Usage");
    PlanLimitRegistry &limits = app->context().usage().planLimits;
    // Two windows of one plan, 69 and 40: both lie below 70, and they are not added together.
    limits.update(
        {{"claude", {{"5-hour", 69, "", std::nullopt}, {"Weekly", 40, "", std::nullopt}}}});
    EXPECT_EQ(usage->toolTip(), "Usage") << "under 70 % is no warning";
    // The limit itself counts: 70 is already near, where 69 was not.
    limits.update({{"claude", {{"5-hour", 70, "", std::nullopt}}}});
    EXPECT_TRUE(waitUntil([&] { return usage->toolTip() == "Usage — a plan is near its limit"; }));
    // The warning must also reach people who use a screen reader and never see the tooltip.
    EXPECT_TRUE(usage->accessibleDescription().contains("a plan is near its limit"));
    picture("sidebar-plan-limit-warning", sidebar);
    // The new figures replace the old ones for this agent, so the earlier 70 does not linger.
    limits.update({{"claude", {{"5-hour", 10, "", std::nullopt}}}});
    EXPECT_TRUE(waitUntil([&] { return usage->toolTip() == "Usage"; }));
}

TEST_F(WindowEntries, ALaneHeadersMenuOpensThatLanesRulesAndTheComposer)
{
    RoomInteriorView *view = openRoom();
    ASSERT_TRUE(view);
    QWidget *header = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The header is found by the lane's key, "ready", while the popover's title below shows
        // that lane to people as "To Do".
        header = view->findChild<QWidget *>("board.laneHeader.ready");
        return header && header->isVisible();
    }));
    bool clicked = false;
    QTimer::singleShot(0, window(), [&] { clicked = clickPopupItem("Add a Rule…"); });
    rightClick(header, header->rect().center());
    ASSERT_TRUE(waitUntil([&] { return clicked; }));
    RoomLaneRulesPopover *popover = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Searched for under the room's view and waited for, as the popover comes up after the
        // menu has closed.
        popover = view->findChild<RoomLaneRulesPopover *>();
        return popover && popover->isVisible();
    }));
    auto *title = popover->findChild<TWText *>("rules.popover.title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "To Do rules");
    auto *add = popover->findChild<QPushButton *>("rules.popover.add");
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton);
    RoomRuleComposer *composer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        composer = popover->findChild<RoomRuleComposer *>();
        return composer && composer->isVisible();
    }));
    // The composer offers moments that suit a lane, so finding this one shows that it was opened
    // for the lane and not for something else.
    EXPECT_TRUE(composer->findChild<QPushButton *>("rules.composer.moment.onAdd"))
        << "the lane's own moments";
    picture("lane-rule-composer", popover);
}

TEST_F(WindowEntries, TheGoMenuAndTheSearchScreenOpenTheMarrowQLConsole)
{
    // Two ways to one destination, tried in turn: the Go menu first, then the button on the Search
    // screen.
    ASSERT_TRUE(chooseFromGoMenu("MarrowQL Console"));
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Marrowql; }));
    MarrowQLConsoleView *console = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        console = window()->findChild<MarrowQLConsoleView *>();
        return console && console->isVisible();
    }));
    picture("marrowql-console", window());

    // Leaves the console first. Without this the selection would still be Marrowql and the last
    // check would pass without the button doing anything.
    app->router().select(AppDestination::Search);
    SearchView *search = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        search = window()->findChild<SearchView *>();
        return search && search->isVisible();
    }));
    ASSERT_TRUE(search->consoleButton());
    EXPECT_EQ(search->consoleButton()->text(), "Open MarrowQL Console");
    QTest::mouseClick(search->consoleButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Marrowql; }));
}

// File → Coordination shows the console in the main window, one of its own destinations, with
// the workspace's card; no window of its own opens.
TEST_F(WindowEntries, FileCoordinationOpensTheConsoleInTheMainWindow)
{
    ASSERT_TRUE(TestSupport::chooseFromMenuBar(window()->menuBar(), "&File", "Coordination"));
    ASSERT_TRUE(
        waitUntil([&] { return app->router().selection() == AppDestination::Coordination; }));
    CoordinationView *console = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        console = window()->findChild<CoordinationView *>();
        // Asking for the card's row waits for the board's data too, so the picture below shows a
        // filled console.
        return console && console->isVisible() && console->taskRow(task);
    }));
    // Done after the console is up, when a separate window would have had its chance to open. A
    // hidden one is let pass; a visible one fails with its name.
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CoordinationWindow *>(top) && top->isVisible())
            << top->objectName().toStdString();
    picture("coordination-console-in-the-main-window", window());
}

TEST_F(WindowEntries, TheGoMenuOpensTheDiscussions)
{
    // Separates a missing command from a menu that could not be driven, which would both make the
    // next step fail.
    QAction *discussions = app->commands()->action("Discussions");
    ASSERT_TRUE(discussions);
    ASSERT_TRUE(chooseFromGoMenu("Discussions"));
    EXPECT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Discussion; }));
    // The selection can change before the screen is built, so the detail pane is waited for on its
    // own.
    EXPECT_TRUE(waitUntil([&] {
        QWidget *detail = window()->findChild<QWidget *>("detail.discussion");
        return detail && detail->isVisible();
    }));
}

// Who a conversation offers to mention when the person types "@": in a room, its own remote
// agents and the current team, in its conversation and in a reply thread there; in the Lobby,
// the team alone. Another room's remote agent and an agent off the team are never offered, and
// the room draws no typing row for an agent off the team.
TEST_F(WindowEntries, ARoomsConversationKeepsToItsOwnRemoteAgentsAndTheTeam)
{
    // Exists so that "stray" can belong to a real room other than the one under test.
    const QString otherRoom = state()
                                  .area<BoardObjects>()
                                  .addWorkPackage(state(), ws, "Write the docs")
                                  .value("id")
                                  .toString();
    auto &agents = state().area<LocalCloud::Roster>().workspaces[ws].agents;
    const auto addAgent = [&](const QString &id, const QString &name, const QString &kind,
                              const std::optional<QString> &remoteRoom) {
        QJsonObject row {{"id", state().newId("agt_")},
                         {"agent_id", id},
                         {"display_name", name},
                         {"kind", kind},
                         {"created_at", state().timestamp()}};
        // The "remote" object is what binds an agent to one room. Agents added without a room have
        // no such key at all, rather than an empty one.
        if (remoteRoom)
            row.insert("remote", QJsonObject {{"room_id", *remoteRoom}, {"state", "active"}});
        agents.append(row);
    };
    addAgent("scout", "Scout", "remote", roomId());
    addAgent("stray", "Stray", "remote", otherRoom);
    // Bo is an ordinary agent of the workspace that no team includes: the case that must be left
    // out everywhere.
    addAgent("codex", "Bo", "codex", std::nullopt);
    // The current team holds Ana alone, deployed into this room and bound to it: a room bound to
    // no team has no team's agent in it.
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.recordDeployment({.teamId = "core",
                              .teamName = "Core",
                              .leadAgentId = QStringLiteral("claude"),
                              .mintedAgentIds = {"claude"},
                              .roomId = roomId(),
                              .makeCurrent = true});
    recipes.assignTeam(QStringLiteral("core"), roomId());
    ASSERT_TRUE(waitUntil(
        [&] {
            if (app->context().realtime().roster().agents().size() < 4)
                TestSupport::runTask(app->context().realtime().roster().refresh(true));
            return app->context().realtime().roster().agents().size() == 4;
        },
        TestSupport::programBound));

    // The agents the "@" card offers, typed into a composer.
    const auto offeredBy = [](ComposerViewModel &model, ComposerWidget *composer) {
        QSet<QString> ids;
        // Once the conversation has its roster.
        if (!waitUntil([&] { return !model.agents().isEmpty(); }, 30s))
            return ids;
        // A real click first, so the "@" goes to this composer and not to whatever had the focus.
        QTest::mouseClick(composer->input(), Qt::LeftButton);
        QTest::keyClicks(composer->input(), "@");
        for (const DiscussionAgent &agent : model.mentionSuggestions())
            ids.insert(agent.agentId);
        // Takes the "@" back out, leaving the composer as it was found. The suggestions were
        // copied into `ids` before this, since they depend on the text.
        QTest::keyClick(composer->input(), Qt::Key_Backspace);
        return ids;
    };
    const auto offered = [&](DiscussionView *view) {
        return view ? offeredBy(view->composerModel(), view->composer()) : QSet<QString> {};
    };
    // What each place should offer. A thread in the room has no column of its own because it must
    // match `inRoom`.
    const struct
    {
        const char *name;
        QString agentId;
        bool inLobby;
        bool inRoom;
    } rows[] = {
        {"a remote agent of this room", "scout", false, true},
        {"a remote agent of another room", "stray", false, false},
        {"a team agent", "claude", true, true},
        {"an agent outside the team", "codex", false, false},
    };

    ASSERT_TRUE(TestSupport::chooseFromMenuBar(window()->menuBar(), "&File", "Lobby"));
    DiscussionView *lobby = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The Lobby is a window of its own, so it is searched for among the top-level widgets and
        // not under the main window.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *shown = qobject_cast<CoordinationWindow *>(top); shown && shown->isVisible())
                lobby = shown->findChild<DiscussionView *>();
        }
        return lobby && lobby->isVisible() && lobby->composer()->input()->isVisible();
    }));
    const QSet<QString> inLobby = offered(lobby);

    // This local hides the fixture's `room` for the rest of the test; roomId() still reads the
    // fixture's.
    RoomInteriorView *room = openRoom();
    ASSERT_TRUE(room);
    DiscussionView *conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The column can come later than the view, so both steps are tried again until the
        // conversation shows.
        auto *column = room->findChild<RoomConversationColumn *>();
        conversation = column ? column->conversation() : nullptr;
        return conversation && conversation->isVisible();
    }));
    const QSet<QString> inRoom = offered(conversation);

    // Its typing rows keep to the same agents: Ana and Bo both run on another computer and think
    // about something, and the room shows Ana's alone.
    state().area<LocalCloud::Roster>().workspaces[ws].hosts.append({.id = "host_elsewhere",
                                                                    .name = "Elsewhere",
                                                                    .agentIds = {"claude", "codex"},
                                                                    .lastSeen = state().now()});
    ASSERT_TRUE(waitUntil(
        [&] {
            // Ana is online from SetUp's host and Bo becomes so through the new one, so the count
            // has to go from 1 to 2. Without Bo online, his missing typing row would prove
            // nothing.
            int online = 0;
            for (const DiscussionAgent &agent : app->context().realtime().roster().agents())
                online += agent.isOnline() ? 1 : 0;
            if (online < 2)
                TestSupport::runTask(app->context().realtime().roster().refresh(true));
            return online == 2;
        },
        TestSupport::programBound));
    AgentThinkingRegistry &thinking = app->context().liveState().thinking;
    thinking.begin("claude");
    thinking.begin("codex");
    const auto typing = [&] {
        QSet<QString> ids;
        for (DiscussionTypingRow *row : conversation->feedPane()->feed()->typingRows())
            ids.insert(row->agent().agentId);
        return ids;
    };
    // Ana's row is waited for first. Both began thinking before it, so once hers is drawn, the
    // absence of Bo's means he was left out and not that the feed is late.
    EXPECT_TRUE(waitUntil([&] { return typing().contains("claude"); }, TestSupport::programBound));
    EXPECT_FALSE(typing().contains("codex")) << "an agent off the team types in the room";
    // Ends what was begun, so no typing rows are left while the thread is tested.
    thinking.end("claude");
    thinking.end("codex");

    // A reply thread in the room offers the room's agents too.
    LocalCloud::EventLog::NewEvent note;
    note.topic = note.type = QStringLiteral("agent.message");
    note.payload = QJsonObject {{"text", "The room's plan, for replies."}};
    // The subject ties the message to this room, which is why it turns up in the room's
    // conversation.
    note.subjectObjectId = roomId();
    note.source = note.actorId = QStringLiteral("claude");
    const QString noteId
        = state().area<LocalCloud::EventLog>().append(state(), ws, note).value("id").toString();
    DiscussionMessageRow *noteRow = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (noteRow = conversation->feedPane()->feed()->row(noteId)) != nullptr; },
        TestSupport::programBound));
    QMenu rowMenu;
    // The row's own menu is filled but never shown; triggering its action does what choosing it
    // would, with no popup to drive.
    noteRow->fillMenu(rowMenu);
    for (QAction *action : rowMenu.actions()) {
        if (action->text() == QStringLiteral("Reply in thread"))
            action->trigger();
    }
    DiscussionThreadView *thread = conversation->threadPanel();
    ASSERT_TRUE(thread && thread->isVisible());
    const QSet<QString> inThread = offeredBy(thread->composerModel(), thread->composer());
    const auto listed = [](const QSet<QString> &ids) {
        // A QSet has no fixed order, so the ids are sorted to give the same trace on each run, for
        // example "claude,scout".
        QStringList sorted(ids.cbegin(), ids.cend());
        sorted.sort();
        return sorted.join(',').toStdString();
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // One failing row prints all three sets, which tells a wrong rule in one place from a
        // roster that never arrived.
        SCOPED_TRACE("lobby: " + listed(inLobby) + "; room: " + listed(inRoom)
                     + "; room's thread: " + listed(inThread));
        EXPECT_EQ(inLobby.contains(row.agentId), row.inLobby);
        EXPECT_EQ(inRoom.contains(row.agentId), row.inRoom);
        EXPECT_EQ(inThread.contains(row.agentId), row.inRoom);
    }
}

// A card its agent blocks still names that agent on the room's board, as a done or failed card
// does; it never reads "Unassigned".
TEST_F(WindowEntries, ACardItsAgentBlocksStillNamesTheAgentOnTheBoard)
{
    // SetUp's card belongs to the workspace and to no room; this puts it into the room, so that
    // the room's board has it to show.
    state().area<BoardObjects>().attach(state(), ws, roomId(), task, "contains");
    auto &board = state().area<LocalCloud::TaskBoard>();
    // The card goes through its steps in order: claimed in SetUp, started here, then blocked, all
    // by the same agent.
    board.act(state(), ws, task, "start", "claude", {});
    board.act(state(), ws, task, "block", "claude", {{"reason", "Waiting on the API key"}});
    RoomInteriorView *view = openRoom();
    ASSERT_TRUE(view);
    RoomBoardCardRow *card = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (RoomBoardCardRow *row : view->findChildren<RoomBoardCardRow *>()) {
                // Matching the id is not enough, since a row may be drawn before its blocked state
                // is; the blocked section has to show as well.
                if (row->card().taskObjectId() == task && row->isVisible()
                    && row->blockedSection()->isVisible())
                    card = row;
            }
            return card != nullptr;
        },
        TestSupport::programBound));
    // On a timeout the message prints the status text, which shows what the card said in place of
    // the name.
    ASSERT_TRUE(waitUntil([&] { return card->agentName()->isVisible(); }))
        << card->statusText()->text().toStdString();
    EXPECT_EQ(card->agentName()->text(), "Ana");
    // The name and the status text take turns: with the agent named, the text that could read
    // "Unassigned" must be hidden.
    EXPECT_FALSE(card->statusText()->isVisible());
}

} // namespace window_entries_program_test
