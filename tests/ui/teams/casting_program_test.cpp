// Casting in the running program against the stand-in: a team cast into a room starts its
// agents through the lifecycle, each start raising its starting cue with the avatar casting
// bound, and a re-deployment without one of them deletes that agent in the workspace. With
// TALLOWIN_SCREENSHOT_DIR set, it saves the dashboard with the cue panel in both schemes.
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "program_test.h"
#include "teams/team_services.h"
#include "ui/agents/motion_cue_panel.h"
#include "ui/agents/motion_cues.h"
#include "ui/chrome/ui_context.h"
#include "ui/rooms/lobby/models/room_team_casting.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/rooms_screens.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/team_screens.h"
#include "ui/teams/team_deployment.h"

#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "roster.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace casting_program_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

namespace {

// The personas differ only in id, name and avatar number. The shared role matters too: it appears
// in the cue text the first test expects, "Ada · Builder · is starting up", so changing it here
// breaks that check.
AgentRecipe persona(const QString &id, const QString &name, int avatar)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .role = QStringLiteral("Builder"),
                        .tagline = QStringLiteral("Ships small and often."),
                        .avatar = avatar,
                        .colorHex = QStringLiteral("#A855F7"),
                        .model = {.prefers = QStringLiteral("claude-haiku-4-5-20251001"),
                                  .degradesTo = QStringLiteral("claude-haiku-4-5-20251001")},
                        .persona = QStringLiteral("You are ") + name + QLatin1Char('.'),
                        .kind = QStringLiteral("claude")};
}

} // namespace

class CastingProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // Past the welcome pages, with the fake CLIs on the login shell's PATH.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // A fatal failure inside a helper returns only from that helper, so the macro is what ends
        // SetUp here. Without it the next line would go on to use app after a failed start.
        ASSERT_NO_FATAL_FAILURE(startProgram());
        RecipeStore &recipes = app->context().teams().recipes;
        recipes.saveCustom(persona("ada-p", "Ada", 3));
        recipes.saveCustom(persona("milo-p", "Milo", 5));
        recipes.saveCustom(persona("verity-p", "Verity", 7));
        // The deployment refers to the personas by the ids saved just above. It names no lead
        // agent and no room, as nothing has been cast yet; the second test records the same team
        // again with both.
        recipes.recordDeployment({.teamId = "night",
                                  .teamName = "Night",
                                  .leadRecipeId = QStringLiteral("ada-p"),
                                  .recipeIds = {"ada-p", "milo-p", "verity-p"}});
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even when SetUp stopped on a fatal failure, so app can still be
        // null here.
        if (!app)
            return;
        // Agents end some time after the request, so the wait below runs until the registry lists
        // no live ones, before the base class takes the program down.
        app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
        waitUntil([&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
        ProgramTest::TearDown();
    }

    QStringList rosterIds() const
    {
        QStringList ids;
        for (const QJsonObject &row :
             cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).agents)
            ids << row.value("agent_id").toString();
        return ids;
    }
    // The team cast into a room as the rooms shell casts it.
    std::optional<CastOutcome> cast()
    {
        // The casting is given the deployment by reference, so the deployment is declared first
        // and destroyed last. runTask gives its result before either local goes out of scope, so
        // both outlive the task.
        AppContext &context = app->context();
        std::unique_ptr<TeamDeployment> deployment(
            makeProgramTeamDeployment(context, app->router()));
        std::unique_ptr<RoomTeamCasting> casting(
            makeRoomTeamCasting(context, *deployment, nullptr));
        return TestSupport::runTask(casting->castTeam("night", "room-1", ws));
    }

    // As a member it exists before SetUp starts the program and lasts until after TearDown has
    // ended the agents.
    TestSupport::FakeCliFolder cli;
};

// Follows one agent from casting to cue. Persona "ada-p" becomes agent "ada": avatarIndex is asked
// by agent id, has nothing before the cast and gives 3, the number saved in SetUp, after it.
TEST_F(CastingProgram, ACastAgentsStartRaisesItsStartingCueWithItsPersonasAvatar)
{
    ASSERT_TRUE(app->ui().motionCuePanel().isInstalled());
    EXPECT_EQ(app->context().teams().recipes.avatarIndex("ada"), std::nullopt)
        << "no avatar is bound before casting";
    const std::optional<CastOutcome> minted = cast();
    ASSERT_TRUE(minted);
    // Three, one for each recipe id in the recorded deployment.
    EXPECT_EQ(*minted, CastOutcome::cast(3));
    EXPECT_EQ(rosterIds(), (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(app->context().teams().recipes.avatarIndex("ada"), 3);

    TerminalRegistry &terminals = app->context().terminals().registry;
    // The cast's result does not wait for the agents to be running, so the terminal's runtime and
    // then the cue are each waited for.
    ASSERT_TRUE(
        waitUntil([&] { return terminals.runtime("ada") != nullptr; }, TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return !app->ui().motionCues().active().isEmpty(); },
                          TestSupport::programBound));
    // Gathers the text of all active cues, since the wait above ends at the first one and says
    // nothing of whose it is. The joined list also makes a failure readable.
    QStringList cues;
    for (const TWMotionCue &cue : app->ui().motionCues().active())
        cues << cue.accessibility;
    EXPECT_TRUE(cues.contains("Ada · Builder · is starting up")) << cues.join(" | ").toStdString();

    DashboardWindow *dashboard = app->dashboardIfOpen();
    ASSERT_TRUE(dashboard);
    dashboard->resize(1180, 800);
    // The cue panel has a host widget of its own, so a grab of the dashboard would not include it;
    // the picture is put together from two grabs.
    QWidget *panel = app->ui().motionCuePanel().host();
    // The clips play once; each picture shows the cards the cast raised, again when they went.
    const QList<TWMotionCue> raised = app->ui().motionCues().active();
    TestSupport::saveInBothSchemes(app->ui().theme(), "casting-starting-cue", [&](ColorScheme) {
        // One missing cue is enough to show the whole copied list again. The copy was taken
        // beforehand because active() shrinks as cues finish.
        if (app->ui().motionCues().active().size() < raised.size()) {
            // Goes through the copy backwards, so the cue that stood first is shown last.
            for (auto it = raised.crbegin(); it != raised.crend(); ++it) {
                TWMotionCue again = *it;
                // A fresh id makes the repeat a cue of its own instead of reusing the id of one
                // already shown.
                again.id = QUuid::createUuid();
                app->ui().motionCues().show(again);
            }
        }
        // Lets the event loop run so that the scheme change and the cards are laid out and painted
        // before the grabs.
        TestSupport::processEventsFor(300ms);
        // The desktop as it would look: the dashboard, and the panel at its screen corner.
        QPixmap shot(dashboard->width() + 40, std::max(dashboard->height(), panel->height()) + 40);
        // The canvas leaves 20 pixels around the dashboard: at 1180 wide it is 1220.
        shot.fill(QColor("#2B3440"));
        QPainter painter(&shot);
        painter.drawPixmap(20, 20, dashboard->grab());
        // Drawn after the dashboard so that it lies on top, 8 pixels from the right edge and flush
        // with the bottom.
        painter.drawPixmap(shot.width() - panel->width() - 8, shot.height() - panel->height(),
                           panel->grab());
        return shot;
    });
}

// Casts all three, then records the team with only two of them. The store's own records are
// checked at once, the workspace after a wait.
TEST_F(CastingProgram, ARedeploymentWithoutAnAgentDeletesItInTheWorkspace)
{
    ASSERT_TRUE(cast());
    // All three must be in the roster first; otherwise Verity's absence later could mean she had
    // not arrived yet.
    ASSERT_TRUE(waitUntil([&] { return rosterIds().size() == 3; }));
    RecipeStore &recipes = app->context().teams().recipes;
    // The same team id and room with "verity-p" left out of recipeIds is what retires that agent.
    recipes.recordDeployment({.teamId = "night",
                              .teamName = "Night",
                              .leadAgentId = QStringLiteral("ada"),
                              .leadRecipeId = QStringLiteral("ada-p"),
                              .recipeIds = {"ada-p", "milo-p"},
                              .roomId = QStringLiteral("room-1")});
    // Read without waiting: recording the deployment must itself have noted the retired agent's
    // persona and freed its seat in the room.
    EXPECT_EQ(recipes.personaByRetiredAgent().value("verity"), "verity-p");
    EXPECT_EQ(recipes.seat("verity-p", "room-1"), std::nullopt);
    ASSERT_TRUE(waitUntil(
        [&] {
            return rosterIds() == QStringList {"ada", "milo"};
        },
        TestSupport::programBound));
    // Exactly one request is expected; a repeated delete would leave the same roster and go
    // unnoticed by the wait above.
    EXPECT_EQ(cloud->countReceived("DELETE", "/api/workspaces/" + ws + "/agents/verity"), 1);
}

} // namespace casting_program_test
