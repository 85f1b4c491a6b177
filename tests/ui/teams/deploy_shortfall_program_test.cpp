// A team led by the workspace's managed coordinator, deployed in the running program against the
// stand-in, whose workspace runs no managed coordinator: the team is recruited from a room's own
// ask and deployed from its page, and the room that opens says in its banner that Ondrel did not
// start, why, and what gives the room a lead that runs. A message to the room that names nobody
// then reaches Milo, who runs here, not the coordinator that never started. With
// TALLOWIN_SCREENSHOT_DIR set it saves the room with its notice in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/team_casting.h"
#include "teams/team_services.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_header_panel.h"

#include "board_objects.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace deploy_shortfall_program_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::runTask;
using TestSupport::waitUntil;

AgentRecipe persona(const QString &id, const QString &name, const QString &kind,
                    const QString &model)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = QStringLiteral("Builder"),
                        .avatar = 2,
                        .colorHex = QStringLiteral("#A855F7"),
                        .model = {.prefers = model, .degradesTo = model},
                        .persona = QStringLiteral("You are ") + name + QLatin1Char('.'),
                        .kind = kind};
}

class DeployShortfallProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        ASSERT_NO_FATAL_FAILURE(startProgram({.size = QSize(1080, 720)}));
        AppContext &context = app->context();
        ASSERT_TRUE(waitUntil(
            [&] {
                return context.selectedWorkspaceId() == ws && context.deliveryService()
                    && context.rooms().workPackages();
            },
            TestSupport::programBound));
    }

    void TearDown() override
    {
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        }
        ProgramTest::TearDown();
    }

    RoomInteriorView *shownRoom(const QString &id)
    {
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
        return view;
    }

    TestSupport::FakeCliFolder cli;
};

} // namespace

TEST_F(DeployShortfallProgram, TheRoomSaysTheManagedLeadDidNotStartAndItsPostsReachAMemberThatRuns)
{
    RecipeStore &recipes = app->context().teams().recipes;
    recipes.saveCustom(persona("milo-p", "Milo", "claude", "claude-haiku-4-5-20251001"));
    recipes.saveCustom(persona("verity-p", "Verity", "cursor", "auto"));
    // Led by the workspace's managed coordinator, as the teams home composes a crew.
    const std::optional<QString> team
        = recipes.createTeam("Dev Pod", managedCoordinatorPersonaId, {"milo-p", "verity-p"});
    ASSERT_TRUE(team);
    LocalCloud::CloudState &state = cloud->state();
    const QString room = state.area<LocalCloud::BoardObjects>()
                             .addWorkPackage(state, ws, "Site")
                             .value("id")
                             .toString();
    runTask(app->context().rooms().workPackages()->load(), 30s);

    // The room asks for a team; the person recruits one, opens it and deploys it.
    app->router().select(AppDestination::Work);
    app->context().rooms().nav.setSelection(RoomSelection::room(room));
    RoomInteriorView *view = shownRoom(room);
    ASSERT_TRUE(view);
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    auto *recruit = view->sheet()->findChild<QPushButton *>("room.teamRecruit");
    ASSERT_TRUE(recruit);
    QTest::mouseClick(recruit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Team; }));
    app->router().manageTeam(*team);
    TeamDetailView *page = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            page = window()->findChild<TeamDetailView *>();
            return page && page->isVisible() && page->panel()->deployButton()->isEnabled();
        },
        60s));
    QTest::mouseClick(page->panel()->deployButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Work; }, 60s));
    ASSERT_EQ(recipes.teamByRoom().value(room), *team);

    // The room that opens says who did not start, why, and what gives it a lead that runs.
    view = shownRoom(room);
    ASSERT_TRUE(view);
    ASSERT_TRUE(
        waitUntil([&] { return view->errorBanner()->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(view->errorText()->text(),
              "Deployed \u201cDev Pod\u201d: 2 of 3 agents started. Ondrel didn\u2019t start: this "
              "workspace runs no managed coordinator. Milo takes the room\u2019s messages instead; "
              "for a lead that runs here, choose \u201cMake Milo the lead\u201d in its menu on the "
              "team page.");
    // Whole in the banner's two lines.
    TWText *notice = view->errorText();
    EXPECT_LE(notice->heightForWidth(notice->width()), notice->maximumHeight());
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), QStringLiteral("deploy-shortfall-room"),
                                         window(), [](const QWidget *) { return false; });

    // A message to the room that names nobody reaches Milo, who runs here.
    auto *input = view->findChild<ComposerTextEdit *>();
    ASSERT_TRUE(input);
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "Who picks up the checkout page?");
    QTest::keyClick(input, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] { return cli.received("claude").contains("Who picks up the checkout page?"); }, 60s))
        << "Milo is typed the message";
    EXPECT_FALSE(cli.received("cursor-agent").contains("Who picks up the checkout page?"));
}

} // namespace deploy_shortfall_program_test
