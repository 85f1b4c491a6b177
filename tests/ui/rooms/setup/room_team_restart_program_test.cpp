// A room's team across the program's end: a team picked for a room from the room's own ask is
// the room's when the program starts again on the same workspace, also when this computer lost
// its own record of it (the workspace keeps it in the team it published), so the reopened room
// asks no more and starts no agent again; a room reopened at launch that still asks names itself
// in the ask. The agents the dock lists in a room are in that room for Settings and said they
// were ready there, through a second room, a restart and a second team. With
// TALLOWIN_SCREENSHOT_DIR set, saves the reopened room and the ask in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "foundation/agent_id.h"
#include "foundation/app_paths.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/store/recipe_files.h"
#include "teams/team_services.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/setup/room_team_picker.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/tallowin_app.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "screenshots.h"
#include "task_runner.h"
#include "team_prompts.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace room_team_restart_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

AgentRecipe persona(const QString &id, const QString &name)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = QStringLiteral("Builder"),
                        .avatar = 2,
                        .colorHex = QStringLiteral("#A855F7"),
                        .persona = QStringLiteral("You are ") + name + QLatin1Char('.'),
                        .kind = QStringLiteral("claude")};
}

using TestSupport::TeamPrompts;

class RoomTeamAcrossARestart : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        cli.setScenario("claude", "turn = reply\n");
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(start());
    }

    void TearDown() override
    {
        endProgram();
        ProgramTest::TearDown();
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1080, 720)}));
        ASSERT_TRUE(waitUntil([&] { return app->context().rooms().workPackages(); },
                              TestSupport::programBound));
    }

    // The program ends, its panes with it; the stand-in keeps running.
    void endProgram()
    {
        if (!app)
            return;
        TerminalRegistry &panes = app->context().terminals().registry;
        panes.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return panes.liveAgentIDs().isEmpty(); });
        app.reset();
    }

    QStringList agentPosts() const
    {
        QStringList ids;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method == "POST" && request.path.endsWith("/agents"))
                ids << request.jsonBody().value_or(QJsonObject {}).value("agent_id").toString();
        }
        return ids;
    }

    // The room opened as a person opens it from the sidebar's rooms; its interior once its
    // detail has loaded, and a while more for what follows it.
    RoomInteriorView *open(const QString &id)
    {
        TestSupport::runTask(app->context().rooms().workPackages()->load(), 30s);
        app->router().select(AppDestination::Work);
        app->context().rooms().nav.setSelection(RoomSelection::room(id));
        RoomInteriorView *view = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                view = nullptr;
                for (RoomInteriorView *v : window()->findChildren<RoomInteriorView *>())
                    if (v->isVisible() && v->room().roomID() == id)
                        view = v;
                return view && view->room().board().roomDetailLoaded();
            },
            TestSupport::programBound));
        TestSupport::processEventsFor(500ms);
        return view;
    }

    // Each agent's ready announcement, agent id -> the room it went to ("" for the Lobby).
    QHash<QString, QString> readyRooms() const
    {
        QHash<QString, QString> rooms;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.method != "POST" || !request.path.endsWith("/events"))
                continue;
            const QJsonObject body = request.jsonBody().value_or(QJsonObject {});
            if (!body.value("payload").toObject().contains("host_status"))
                continue;
            rooms.insert(body.value("on_behalf_of").toString(),
                         body.value("subject_object_id").toString());
        }
        return rooms;
    }

    // The agents the dock lists in the open room.
    QStringList dockInRoom()
    {
        PresenceDockModel &dock = app->dashboardShell()->presenceDock().model();
        QStringList ids;
        for (const DiscussionAgent &agent : dock.agents())
            if (dock.scope().roomScope.contains(canonicalAgentID(agent.agentId)))
                ids << agent.agentId;
        return ids;
    }

    // Every agent the dock lists in `room` is in it for the library, and said it was ready
    // there if it said so at all.
    void expectInRoom(const QString &room)
    {
        const RecipeStore &recipes = app->context().teams().recipes;
        // The dock follows the room it shows a moment after it opens, longer on a loaded machine.
        waitUntil(
            [&] {
                const QStringList listed = dockInRoom();
                return !listed.isEmpty()
                    && std::all_of(listed.begin(), listed.end(), [&](const QString &agent) {
                           return recipes.roomId(agent).value_or("the Lobby") == room;
                       });
            },
            30s);
        const QHash<QString, QString> ready = readyRooms();
        const QStringList listed = dockInRoom();
        EXPECT_FALSE(listed.isEmpty());
        for (const QString &agent : listed) {
            SCOPED_TRACE(agent.toStdString());
            EXPECT_EQ(recipes.roomId(agent).value_or("the Lobby"), room);
            if (ready.contains(agent))
                EXPECT_EQ(ready.value(agent), room);
        }
    }

    TestSupport::FakeCliFolder cli;
};

TEST_F(RoomTeamAcrossARestart, ARoomsTeamIsStillItsTeamAndTheRoomAsksNoMore)
{
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.saveCustom(persona("ada-p", "Ada"));
    const std::optional<QString> crew = recipes.createTeam("Web Crew", "ada-p", {});
    ASSERT_TRUE(crew);
    LocalCloud::CloudState &state = cloud->state();
    const QString room = state.area<LocalCloud::BoardObjects>()
                             .addWorkPackage(state, ws, "Landing page")
                             .value("id")
                             .toString();

    // The room asks who is in it; the person picks the team, which is cast into it.
    recipes.recordDeployment({.teamId = *crew,
                              .teamName = "Web Crew",
                              .leadRecipeId = QStringLiteral("ada-p"),
                              .recipeIds = {"ada-p"}});
    TeamPrompts prompts;
    RoomInteriorView *view = open(room);
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    ASSERT_EQ(prompts.shown, 1);
    auto *row
        = view->sheet()->findChild<QAbstractButton *>("room.team." + accessibilitySlug(*crew));
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return recipes.teamByRoom().value(room) == *crew; },
                          TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return agentPosts().size() == 1; }, 60s));
    QStringList castBefore;
    ASSERT_TRUE(waitUntil(
        [&] {
            castBefore = view->room().cast().castAgentIDs();
            return !castBefore.isEmpty();
        },
        TestSupport::programBound));

    // The program ends and this computer's record of the room's team is lost with it; the
    // workspace still holds it, in the team it published.
    ASSERT_NO_FATAL_FAILURE(endProgram());
    ASSERT_TRUE(QFile::remove(AppPaths::applicationSupportPath() + "/recipes/"
                              + RecipeFiles::roomTeamsFile));
    ASSERT_NO_FATAL_FAILURE(start());
    view = open(room);
    ASSERT_TRUE(view);
    EXPECT_TRUE(
        waitUntil([&] { return app->context().teams().recipes.teamByRoom().value(room) == *crew; },
                  TestSupport::programBound));
    EXPECT_TRUE(waitUntil([&] { return !view->sheet(); }));
    EXPECT_EQ(agentPosts().size(), 1) << agentPosts().join(", ").toStdString();
    EXPECT_EQ(view->room().cast().castAgentIDs(), castBefore);

    // Taken off the room later in the run, the team stays off: the copy published before does
    // not bring it back.
    RecipeStore &again = app->context().teams().recipes;
    again.clearTeam(room);
    TestSupport::runTask(app->context().syncWorkspaceObjects(ws), 30s);
    TestSupport::runTask(app->context().syncWorkspaceObjects(ws), 30s);
    EXPECT_FALSE(again.teamByRoom().contains(room));
    TestSupport::saveWidgetInBothSchemes(app->ui().theme(), "h135b-room-team-after-a-restart",
                                         window());
}

// A team picked from two rooms' asks, the program started again between them, and then deployed
// again from its page: every agent the dock lists in a room is in that room for Settings, and
// its ready announcement went there.
TEST_F(RoomTeamAcrossARestart, EachAgentIsInTheRoomTheDockListsItIn)
{
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.saveCustom(persona("ada-p", "Ada"));
    recipes.saveCustom(persona("bo-p", "Bo"));
    const std::optional<QString> crew = recipes.createTeam("Web Crew", "ada-p", {"bo-p"});
    ASSERT_TRUE(crew);
    recipes.recordDeployment({.teamId = *crew,
                              .teamName = "Web Crew",
                              .leadRecipeId = QStringLiteral("ada-p"),
                              .recipeIds = {"ada-p", "bo-p"}});
    LocalCloud::CloudState &state = cloud->state();
    const auto addRoom = [&](const char *title) {
        return state.area<LocalCloud::BoardObjects>()
            .addWorkPackage(state, ws, title)
            .value("id")
            .toString();
    };
    const QString landing = addRoom("Landing page");
    const QString docs = addRoom("Docs site");
    const auto pick = [&](const QString &room) {
        RoomInteriorView *view = open(room);
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
        auto *row
            = view->sheet()->findChild<QAbstractButton *>("room.team." + accessibilitySlug(*crew));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] { return app->context().teams().recipes.teamByRoom().value(room) == *crew; },
            TestSupport::programBound));
        ASSERT_TRUE(waitUntil([&] { return dockInRoom().size() == 2; }, TestSupport::programBound));
    };

    ASSERT_NO_FATAL_FAILURE(pick(landing));
    ASSERT_TRUE(waitUntil([&] { return readyRooms().size() == 2; }, 60s));
    expectInRoom(landing);

    ASSERT_NO_FATAL_FAILURE(endProgram());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(pick(docs));
    ASSERT_TRUE(waitUntil([&] { return readyRooms().size() == 4; }, 60s));
    expectInRoom(docs);
    ASSERT_TRUE(open(landing));
    ASSERT_TRUE(waitUntil([&] { return dockInRoom().size() == 2; }, TestSupport::programBound));
    expectInRoom(landing);
}

// Two teams, each picked for its own room from the room's ask: each room's dock lists its own
// team, which Settings places there, and whose ready announcements went there.
TEST_F(RoomTeamAcrossARestart, TwoTeamsEachInItsOwnRoom)
{
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.saveCustom(persona("ada-p", "Ada"));
    recipes.saveCustom(persona("bo-p", "Bo"));
    const std::optional<QString> web = recipes.createTeam("Web Crew", "ada-p", {});
    const std::optional<QString> docsCrew = recipes.createTeam("Docs Crew", "bo-p", {});
    ASSERT_TRUE(web && docsCrew);
    for (const auto &[team, lead] :
         {std::pair {*web, QStringLiteral("ada-p")}, std::pair {*docsCrew, QStringLiteral("bo-p")}})
        recipes.recordDeployment(
            {.teamId = team, .teamName = team, .leadRecipeId = lead, .recipeIds = {lead}});
    LocalCloud::CloudState &state = cloud->state();
    const auto addRoom = [&](const char *title) {
        return state.area<LocalCloud::BoardObjects>()
            .addWorkPackage(state, ws, title)
            .value("id")
            .toString();
    };
    const QString landing = addRoom("Landing page");
    const QString docs = addRoom("Docs site");
    const auto pick = [&](const QString &room, const QString &team) {
        RoomInteriorView *view = open(room);
        ASSERT_TRUE(view);
        ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
        auto *row
            = view->sheet()->findChild<QAbstractButton *>("room.team." + accessibilitySlug(team));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        ASSERT_TRUE(waitUntil(
            [&] { return app->context().teams().recipes.teamByRoom().value(room) == team; },
            TestSupport::programBound));
        ASSERT_TRUE(waitUntil([&] { return !dockInRoom().isEmpty(); }, TestSupport::programBound));
    };
    ASSERT_NO_FATAL_FAILURE(pick(landing, *web));
    ASSERT_NO_FATAL_FAILURE(pick(docs, *docsCrew));
    ASSERT_TRUE(waitUntil([&] { return readyRooms().size() == 2; }, 60s));
    expectInRoom(docs);
    ASSERT_TRUE(open(landing));
    TestSupport::processEventsFor(500ms);
    expectInRoom(landing);
}

// The room the program reopens at launch asks for its team before the workspace has said what
// the room is called: the ask never names it "Untitled", and names it once its name arrives.
TEST_F(RoomTeamAcrossARestart, TheAskAtLaunchNamesTheRoomByItsName)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString room = state.area<LocalCloud::BoardObjects>()
                             .addWorkPackage(state, ws, "Launch the beta")
                             .value("id")
                             .toString();
    RoomInteriorView *view = open(room);
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    auto *asked = qobject_cast<RoomTeamPicker *>(view->sheet());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->findChild<TWText *>("room.teamMenu.title")->text(),
              "Who's in Launch the beta?");
    QTest::mouseClick(asked->notNowButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !view->sheet(); }));

    // Started again, the program reopens the room it showed and asks again.
    ASSERT_NO_FATAL_FAILURE(endProgram());
    TeamPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(start());
    RoomTeamPicker *picker = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            picker = nullptr;
            for (RoomTeamPicker *p : window()->findChildren<RoomTeamPicker *>())
                if (p->isVisible())
                    picker = p;
            return picker != nullptr;
        },
        TestSupport::programBound));
    auto *title = picker->findChild<TWText *>("room.teamMenu.title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(waitUntil([&] { return title->text() == "Who's in Launch the beta?"; },
                          TestSupport::programBound))
        << title->text().toStdString();
    ASSERT_FALSE(prompts.titlesShown.isEmpty());
    for (const QString &shown : prompts.titlesShown)
        EXPECT_TRUE(shown == "Who's in this room?" || shown == "Who's in Launch the beta?")
            << shown.toStdString();
    TestSupport::saveWidgetInBothSchemes(app->ui().theme(), "h135guide2-team-ask-after-a-restart",
                                         picker);
}

} // namespace

} // namespace room_team_restart_program_test
