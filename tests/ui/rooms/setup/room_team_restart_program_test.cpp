// A room's team across the program's end: a team picked for a room from the room's own ask is
// the room's when the program starts again on the same workspace, also when this computer lost
// its own record of it (the workspace keeps it in the team it published), so the reopened room
// asks no more and starts no agent again; a room reopened at launch that still asks names itself
// in the ask. With TALLOWIN_SCREENSHOT_DIR set, saves the reopened room and the ask in both
// schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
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
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/setup/room_team_picker.h"

#include "board_objects.h"
#include "fake_cli_folder.h"
#include "screenshots.h"
#include "task_runner.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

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

// Counts the room team pickers that open anywhere in the program, and keeps what each one's
// title read as it came on screen.
class TeamPrompts final : public QObject
{
public:
    TeamPrompts() { qApp->installEventFilter(this); }
    int shown = 0;
    QStringList titlesShown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<RoomTeamPicker *>(watched)) {
            ++shown;
            if (auto *title = watched->findChild<TWText *>("room.teamMenu.title"))
                titlesShown << title->text();
        }
        return false;
    }
};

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
        ASSERT_TRUE(waitUntil([&] { return app->context().rooms().workPackages(); }, 30s));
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
            30s));
        TestSupport::processEventsFor(500ms);
        return view;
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
    ASSERT_TRUE(waitUntil([&] { return recipes.teamByRoom().value(room) == *crew; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return agentPosts().size() == 1; }, 60s));
    QStringList castBefore;
    ASSERT_TRUE(waitUntil(
        [&] {
            castBefore = view->room().cast().castAgentIDs();
            return !castBefore.isEmpty();
        },
        30s));

    // The program ends and this computer's record of the room's team is lost with it; the
    // workspace still holds it, in the team it published.
    ASSERT_NO_FATAL_FAILURE(endProgram());
    ASSERT_TRUE(QFile::remove(AppPaths::applicationSupportPath() + "/recipes/"
                              + RecipeFiles::roomTeamsFile));
    ASSERT_NO_FATAL_FAILURE(start());
    view = open(room);
    ASSERT_TRUE(view);
    EXPECT_TRUE(waitUntil(
        [&] { return app->context().teams().recipes.teamByRoom().value(room) == *crew; }, 30s));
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
        30s));
    auto *title = picker->findChild<TWText *>("room.teamMenu.title");
    ASSERT_TRUE(title);
    EXPECT_TRUE(waitUntil([&] { return title->text() == "Who's in Launch the beta?"; }, 30s))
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
