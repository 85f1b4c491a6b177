// The team page's controller over a persona and team store in a temporary folder and the
// running program's roster, readiness (fake claude signed in, cursor signed out), catalog and
// rooms: its derived texts, the online count, the running seats and their room names, the proposed
// coding tool, the crew drop, the starters group, rename, duplicate, delete in order, and the
// dialog specs.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "recipe_folder.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "roster_agents.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/page/team_page_controller.h"

#include <gtest/gtest.h>

namespace team_page_controller_test {

using namespace std::chrono_literals;
using TestSupport::waitUntil;

// The model follows from the kind: "claude" gets "claude-opus-4-5" and every other kind gets
// "auto", so persona("cy", "Cy", "cursor") prefers "auto".
AgentRecipe persona(const QString &id, const QString &name, const QString &kind = "claude")
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.kind = kind;
    recipe.model.prefers = kind == "claude" ? "claude-opus-4-5" : "auto";
    return recipe;
}

// The controller is built by hand over the program's live stores and a recipe folder of the test's
// own, with no page widget involved. Its callbacks write into `events`, so a test can check both
// what was saved and what the page would have been told, in order.
class TeamPageControllerTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::PastWithTools}));
        // Set before the program starts, so that its first probe already finds Cursor signed out.
        cli.setScenario("cursor-agent", "auth = signed-out");
        ASSERT_NO_FATAL_FAILURE(startProgram());
        // Readiness is known only after the probe; the tests on the proposed tool and the blocked
        // personas depend on it.
        ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, TestSupport::programBound));
        // Edits to the folder's lists take effect with write(), which is why each change in the
        // tests is followed by it. Bo is in the library but not in the team, which leaves him free
        // to be dropped on the crew later.
        recipes.custom
            = {persona("ada", "Ada"), persona("cy", "Cy", "cursor"), persona("bo", "Bo")};
        recipes.saved = {SavedTeam {"night", "Night Shift", "ada", {"cy"}, std::nullopt}};
        recipes.write();
        page = std::make_unique<TeamPageController>(
            "night",
            TeamPageController::Services {
                recipes.store, roster(), readiness(), app->context().teams().catalog,
                app->context().rooms().nav, app->context().notificationHub(),
                app->context().teams().managedCoordinatorName,
                [](const QString &) { return false; }, [] {}},
            TeamPageController::Callbacks {[this](const QList<AgentRecipe> &crew, const QString &id,
                                                  const QString &name,
                                                  const std::optional<QString> &room) {
                                               // Flattens the crew to ids so that a whole call fits
                                               // one string. With Ada alone and no room, the entry
                                               // reads "deploy night Night Shift ada"; a room's id
                                               // would follow the last persona's id directly.
                                               QStringList ids;
                                               for (const AgentRecipe &p : crew)
                                                   ids << p.id;
                                               events << "deploy " + id + " " + name + " "
                                                       + ids.join(",") + room.value_or(QString());
                                           },
                                           [this] { events << "deleted"; },
                                           [this](const QString &id) { events << "rebind " + id; },
                                           [] {},
                                           {},
                                           [] { return false; }});
    }
    void TearDown() override
    {
        // The controller works on stores owned by the running program, so it has to go before the
        // base class takes the program down.
        page.reset();
        ProgramTest::TearDown();
    }

    WorkspaceRosterStore &roster() { return app->context().realtime().roster(); }
    CLIReadinessStore &readiness() { return app->context().terminals().cliReadiness; }

    TestSupport::FakeCliFolder cli;
    TestSupport::RecipeFolder recipes;
    std::unique_ptr<TeamPageController> page;
    QStringList events;
};

TEST_F(TeamPageControllerTest, TheTextsFollowTheTeamItsSnapshotsAndItsDeployment)
{
    // The eyebrow counts the lead as well (Ada and Cy make 2), while the explanation below counts
    // only the members, hence "1 specialist".
    EXPECT_EQ(page->eyebrowText(), "2 agents");
    EXPECT_EQ(page->statusText(), "Draft \u00b7 not deployed");
    EXPECT_TRUE(page->deployExplanation().startsWith("Ada coordinates 1 specialist. Deploying"));
    // A snapshot of the team's own wins over the library's persona of the same id.
    AgentRecipe edited = persona("cy", "Cyra", "cursor");
    // Snapshots are keyed by persona id. The library still holds "Cy", so seeing "Cyra" proves
    // which of the two was taken.
    recipes.saved[0].personaSnapshots = QMap<QString, AgentRecipe> {{"cy", edited}};
    recipes.write();
    ASSERT_EQ(page->memberPersonas().size(), 1);
    EXPECT_EQ(page->memberPersonas().at(0).name, "Cyra");
    // A lead that resolves nowhere: only the members, the lead-less sentence.
    recipes.saved[0].leadRecipeId = "gone";
    // "missing" resolves to no persona and is left out of the count. The lead is "gone" too, so Cy
    // and Bo alone make the 2 agents and the 2 specialists.
    recipes.saved[0].memberRecipeIds = {"cy", "missing", "bo"};
    recipes.write();
    EXPECT_EQ(page->eyebrowText(), "2 agents");
    EXPECT_EQ(page->deployExplanation(),
              "A lead coordinates 2 specialists. Deploying registers fresh agents on your model "
              "and binds each persona \u2014 memory never travels.");
    // A lead whose model has no name (the workspace-hosted coordinator): the same words.
    AgentRecipe hosted = persona("hosted", "Ondrel", "tallowin");
    // Cleared by hand because the helper gives "auto" to every kind other than "claude".
    hosted.model.prefers.clear();
    recipes.custom << hosted;
    recipes.saved[0].leadRecipeId = "hosted";
    recipes.write();
    EXPECT_EQ(page->deployExplanation(),
              "Ondrel coordinates 2 specialists. Deploying registers fresh agents on your model "
              "and binds each persona \u2014 memory never travels.");
    // With neither a lead nor a member that resolves, the count would be zero and the eyebrow
    // shows "Your team" instead of a number. Bringing Ada back gives the singular "1 agent".
    recipes.saved[0].leadRecipeId = "gone";
    recipes.saved[0].memberRecipeIds.clear();
    recipes.write();
    EXPECT_EQ(page->eyebrowText(), "Your team");
    recipes.saved[0].leadRecipeId = "ada";
    recipes.write();
    EXPECT_EQ(page->eyebrowText(), "1 agent");

    // Deployed: online counts only exactly "online", each roster entry once.
    recipes.deployed
        = {DeployedTeam {"night", "Night Shift", "agt-1", {"agt-1", "AGT-2", "agt-3"}}};
    recipes.write();
    // Of the four, agt-1 counts, and agt-2 counts although the team lists it as "AGT-2". Agt-3 is
    // left out for its capital "Online", and agt-4 because it is not in the team. That makes 2.
    roster().setAgents(
        {rosterAgent("agt-1", "agt-1", "online"), rosterAgent("agt-2", "agt-2", "online"),
         rosterAgent("agt-3", "agt-3", "Online"), rosterAgent("agt-4", "agt-4", "online")});
    EXPECT_EQ(page->onlineCount(), 2);
    EXPECT_EQ(page->statusText(), "Deployed \u00b7 2 online");
    // Without an online agent the status drops the count altogether rather than showing "0
    // online".
    roster().setAgents({rosterAgent("agt-1", "agt-1")});
    EXPECT_EQ(page->statusText(), "Deployed");
}

TEST_F(TeamPageControllerTest, RunningSeatsAreTheOnlineOnesByAgentIdWithTheirRoomNames)
{
    // A seat's key is the persona's id, this separator and the place's id. The separator belongs
    // to the prefix that is searched for, so "ada" does not pick up the seats of "adam".
    const QChar separator(0x1F);
    recipes.seats = {{QString("ada") + separator + "night", "agt-b"},
                     {QString("ada") + separator + "room-1", "AGT-A"},
                     {QString("ada") + separator + "room-gone", "agt-c"},
                     {QString("ada") + separator + "room-old", "agt-missing"},
                     {QString("adam") + separator + "room-1", "agt-d"}};
    recipes.write();
    // The spaces around the name are there to show that a seat's room name comes out trimmed.
    WorkPackageSummaryDTO room;
    room.id = "room-1";
    room.name = "  Launch  ";
    app->context().rooms().nav.setRooms({room});
    roster().setAgents(
        {rosterAgent("agt-a", "agt-a", "online"), rosterAgent("agt-b", "agt-b", "online"),
         rosterAgent("agt-c", "agt-c", "offline"), rosterAgent("agt-d", "agt-d", "online")});
    // Five seats go in and two come out: agt-c is offline, agt-missing is not on the roster and
    // agt-d belongs to "adam". The order is by agent id, since by key "night" would come before
    // "room-1" and put agt-b first. "AGT-A" is reported in the roster's spelling, "agt-a".
    const QList<AgentRosterEntry::Seat> seats = page->runningSeats(persona("ada", "Ada"));
    ASSERT_EQ(seats.size(), 2);
    EXPECT_EQ(seats.at(0).agentId, "agt-a");
    EXPECT_EQ(seats.at(0).roomName, "Launch");
    EXPECT_EQ(seats.at(1).agentId, "agt-b");
    // The place in this seat's key is the team's own id, not a room's, and that is shown as
    // "Lobby".
    EXPECT_EQ(seats.at(1).roomName, "Lobby");
    // Asked for directly, an offline seat is still described, with online false; it is
    // runningSeats that filters. "room-gone" was not given to the rooms list, so the fallback text
    // stands in for its name.
    const std::optional<AgentRosterEntry::Seat> gone
        = page->seat(QString("ada") + separator + "room-gone", "agt-c", QString("ada") + separator);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->roomName, "Room no longer listed");
    EXPECT_FALSE(gone->online);

    // Saving keeps the persona and raises the prompt with the online seats; none online raises
    // none.
    const auto kept = [this] { return findRecipe("ada", recipes.store.allRecipes())->name; };
    // Saving under an existing id replaces that persona. The name is read back from the store, so
    // the check does not rely on what the controller remembers.
    page->savePersona(persona("ada", "Ada Lovelace"));
    EXPECT_EQ(kept(), "Ada Lovelace");
    ASSERT_TRUE(page->restartPrompt());
    EXPECT_EQ(page->restartPrompt()->seats.size(), 2);
    // The seats stay stored, but with an empty roster none is online. The second save therefore
    // also clears the prompt left by the first.
    roster().setAgents({});
    page->savePersona(persona("ada", "Ada"));
    EXPECT_EQ(kept(), "Ada");
    EXPECT_FALSE(page->restartPrompt());
}

TEST_F(TeamPageControllerTest, ANewAgentIsProposedOnTheLeadsToolWhenUsableElseTheFirstUsable)
{
    // Claude signed in: the lead's tool.
    ASSERT_EQ(readiness().readiness().value("claude"), CLIReadiness::Ready);
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    // A lead on a signed-out tool: the first usable kind in the contract's order.
    recipes.saved[0].leadRecipeId = "cy";
    recipes.saved[0].memberRecipeIds = {"ada"};
    recipes.write();
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    // The server-hosted lead never decides.
    recipes.custom << persona("managed", "Managed", "tallowin");
    recipes.saved[0].leadRecipeId = "managed";
    recipes.write();
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    // Cy is still in the library, but the crew is now Managed and Ada. Only personas in the team
    // can block it; once Cy is a member again he is the one that does.
    EXPECT_EQ(page->blockedPersonas("cursor").size(), 0);
    recipes.saved[0].memberRecipeIds = {"cy", "ada"};
    recipes.write();
    ASSERT_EQ(page->blockedPersonas("cursor").size(), 1);
    EXPECT_EQ(page->blockedPersonas("cursor").at(0).id, "cy");
}

TEST_F(TeamPageControllerTest, DropsStartersRenameDuplicateAndDeleteGoThroughTheStore)
{
    // Reads the store anew on each call and returns a copy, so a result stays valid after the team
    // is changed or deleted.
    const auto team = [this](const QString &id) -> std::optional<SavedTeam> {
        for (const SavedTeam &saved : recipes.store.savedTeams()) {
            if (saved.id == id)
                return saved;
        }
        return std::nullopt;
    };
    // None of the three names a persona to add: the first is a member's text, the second has no
    // known prefix and the third has no id. The drop is refused and the crew stays as it was.
    EXPECT_FALSE(page->acceptCrewDrop({"tallowin.member:cy", "hello", "tallowin.bench:"}));
    EXPECT_EQ(team("night")->memberRecipeIds, QStringList {"cy"});
    EXPECT_TRUE(
        page->acceptCrewDrop({"tallowin.bench:bo", "tallowin.member:cy", "tallowin.bench:bo"}));
    EXPECT_EQ(team("night")->memberRecipeIds.size(), 2) << "Bo joined once";

    // A lead alone keeps the starters open, whatever the person chose.
    EXPECT_FALSE(page->startersExpanded());
    // The edit is made on a copy and saved under the same id, which replaces the stored team.
    SavedTeam alone = *team("night");
    alone.memberRecipeIds.clear();
    recipes.store.saveTeam(alone);
    page->setStartersExpanded(false);
    EXPECT_TRUE(page->startersExpanded());

    // Deploying hands the crew to the callback; the controller itself starts nothing here. Ada is
    // the whole crew after the members were cleared.
    page->deploy();
    EXPECT_EQ(events, QStringList {"deploy night Night Shift ada"});
    events.clear();

    page->beginRename();
    ASSERT_TRUE(page->renameSpec());
    EXPECT_EQ(page->renameSpec()->entry->initial, "Night Shift");
    // Performs the dialog's primary action as if spaces had been typed. A blank name is ignored:
    // no event and no change in the store.
    page->renameSpec()->primary.perform("   ");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(team("night")->name, "Night Shift");
    page->renameSpec()->primary.perform("Day Shift");
    // Renaming changes the name and keeps the id, so the page is bound again to "night".
    EXPECT_EQ(events, QStringList {"rebind night"});
    EXPECT_EQ(team("night")->name, "Day Shift");
    // The copy is saved last in the list under an id of its own, and the page is then bound to it
    // instead of the original.
    page->duplicate();
    ASSERT_EQ(recipes.store.savedTeams().size(), 2);
    const QString copy = recipes.store.savedTeams().last().id;
    EXPECT_NE(copy, "night");
    EXPECT_EQ(events.last(), "rebind " + copy);

    EXPECT_FALSE(page->deleteSpec());
    page->beginDelete();
    // Kept as a copy, since performing the action ends the confirmation that deleteSpec() depends
    // on.
    const std::optional<TWDialogSpec> spec = page->deleteSpec();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->title, "Delete \u201cDay Shift\u201d?");
    EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec->cancelTitle, "Cancel");
    spec->primary.perform(QString());
    EXPECT_FALSE(team("night")) << "retired";
    // The copy made above survives, which shows that deleting goes by id and takes one team only.
    EXPECT_TRUE(team(copy));
    EXPECT_EQ(events.last(), "deleted");
    EXPECT_FALSE(page->confirmingDelete());

    // The team is gone: nothing to deploy.
    events.clear();
    // The controller outlives its team, so a late Deploy has to do nothing rather than report an
    // empty crew.
    page->deploy();
    EXPECT_TRUE(events.isEmpty());
}

} // namespace team_page_controller_test
