// The team page's controller over a fake persona and team store and the running program's
// roster, readiness (fake claude signed in, cursor signed out), catalog and rooms: its derived
// texts, the online count, the running seats and their room names, the proposed coding tool,
// the crew drop, the starters group, rename, duplicate, delete in order, and the dialog specs.
#include "agents/adapters/cli_readiness_store.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "started_program.h"
#include "task_runner.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"
#include "ui/teams/page/team_page_controller.h"

#include <gtest/gtest.h>

namespace team_page_controller_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

AgentRecipe persona(const QString &id, const QString &name, const QString &kind = "claude")
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = name;
    recipe.kind = kind;
    recipe.model.prefers = kind == "claude" ? "claude-opus-4-5" : "auto";
    return recipe;
}

class FakeStore final : public RecipeStore
{
public:
    QList<SavedTeam> savedTeams() const override { return saved; }
    QList<DeployedTeam> deployedTeams() const override { return deployed; }
    QList<AgentRecipe> allRecipes() const override { return library; }
    QList<QPair<QString, QString>> seatByPersonaRoom() const override { return seats; }
    std::optional<QString> currentTeamId() const override { return current; }
    void setCurrentTeamId(const std::optional<QString> &id) override { current = id; }
    std::optional<QString> addTeamMember(const QString &id, const QString &recipeId) override
    {
        calls << "add " + id + " " + recipeId;
        return recipeId;
    }
    void saveCustom(const AgentRecipe &recipe) override { calls << "save " + recipe.id; }
    std::optional<QString> renameTeam(const QString &id, const QString &name) override
    {
        calls << "rename " + id + " " + name;
        if (name.trimmed().isEmpty())
            return std::nullopt;
        return id;
    }
    std::optional<QString> duplicateTeam(const QString &id) override
    {
        calls << "duplicate " + id;
        return id + "-copy";
    }
    TeamRetirement::Plan retirementPlan(const QString &) const override
    {
        TeamRetirement::Plan plan;
        plan.retirees = {{"agt-1", "ada"}, {"agt-2", "cy"}};
        return plan;
    }
    TeamRetirement::Plan retireTeam(const QString &id) override
    {
        calls << "retire " + id;
        return {};
    }

    QList<SavedTeam> saved;
    QList<DeployedTeam> deployed;
    QList<AgentRecipe> library;
    QList<QPair<QString, QString>> seats;
    std::optional<QString> current;
    QStringList calls;
};

DiscussionAgent agent(const QString &id, const std::optional<QString> &status)
{
    DiscussionAgent entry;
    entry.agentId = id;
    entry.displayName = id;
    entry.effectiveStatus = status;
    return entry;
}

class TeamPageControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        TestSupport::seedSelectedWorkspace(*cloud, {});
        TestSupport::passWelcome();
        cli.setScenario("cursor-agent", "auth = signed-out");
        app = TestSupport::startProgram(cloud->baseUrl());
        ASSERT_TRUE(waitUntil([&] { return readiness().hasProbed(); }, 60s));
        store.library = {persona("ada", "Ada"), persona("cy", "Cy", "cursor"), persona("bo", "Bo")};
        store.saved = {SavedTeam {"night", "Night Shift", "ada", {"cy"}, std::nullopt}};
        page = std::make_unique<TeamPageController>(
            "night",
            TeamPageController::Services {
                store, roster(), readiness(), app->context().teams().catalog,
                app->context().rooms().nav, app->context().notificationHub()},
            TeamPageController::Callbacks {
                [this](const QList<AgentRecipe> &crew, const QString &id, const QString &name) {
                    QStringList ids;
                    for (const AgentRecipe &p : crew)
                        ids << p.id;
                    events << "deploy " + id + " " + name + " " + ids.join(",");
                },
                [this] { events << "deleted"; },
                [this](const QString &id) { events << "rebind " + id; },
                [] {},
                {}});
    }
    void TearDown() override
    {
        page.reset();
        app.reset();
    }

    WorkspaceRosterStore &roster() { return app->context().realtime().roster(); }
    CLIReadinessStore &readiness() { return app->context().terminals().cliReadiness; }

    TestSupport::FakeCliFolder cli;
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<TallowinApp> app;
    FakeStore store;
    std::unique_ptr<TeamPageController> page;
    QStringList events;
};

TEST_F(TeamPageControllerTest, TheTextsFollowTheTeamItsSnapshotsAndItsDeployment)
{
    EXPECT_EQ(page->eyebrowText(), "2 agents");
    EXPECT_EQ(page->statusText(), "Draft \u00b7 not deployed");
    EXPECT_TRUE(page->deployExplanation().startsWith("Ada coordinates 1 specialist. Deploying"));
    // A snapshot of the team's own wins over the library's persona of the same id.
    AgentRecipe edited = persona("cy", "Cyra", "cursor");
    store.saved[0].personaSnapshots = QMap<QString, AgentRecipe> {{"cy", edited}};
    ASSERT_EQ(page->memberPersonas().size(), 1);
    EXPECT_EQ(page->memberPersonas().at(0).name, "Cyra");
    // A lead that resolves nowhere: only the members, the lead-less sentence.
    store.saved[0].leadRecipeId = "gone";
    store.saved[0].memberRecipeIds = {"cy", "missing", "bo"};
    EXPECT_EQ(page->eyebrowText(), "2 agents");
    EXPECT_EQ(page->deployExplanation(),
              "A lead coordinates 2 specialists. Deploying registers fresh agents on your model "
              "and binds each persona \u2014 memory never travels.");
    // A lead whose model has no name (the workspace-hosted coordinator): the same words.
    AgentRecipe hosted = persona("hosted", "Ondrel", "tallowin");
    hosted.model.prefers.clear();
    store.library << hosted;
    store.saved[0].leadRecipeId = "hosted";
    EXPECT_EQ(page->deployExplanation(),
              "Ondrel coordinates 2 specialists. Deploying registers fresh agents on your model "
              "and binds each persona \u2014 memory never travels.");
    store.saved[0].leadRecipeId = "gone";
    store.saved[0].memberRecipeIds.clear();
    EXPECT_EQ(page->eyebrowText(), "Your team");
    store.saved[0].leadRecipeId = "ada";
    EXPECT_EQ(page->eyebrowText(), "1 agent");

    // Deployed: online counts only exactly "online", each roster entry once.
    store.deployed = {DeployedTeam {"night", "Night Shift", "agt-1", {"agt-1", "AGT-2", "agt-3"}}};
    roster().setAgents({agent("agt-1", "online"), agent("agt-2", "online"),
                        agent("agt-3", "Online"), agent("agt-4", "online")});
    EXPECT_EQ(page->onlineCount(), 2);
    EXPECT_EQ(page->statusText(), "Deployed \u00b7 2 online");
    roster().setAgents({agent("agt-1", std::nullopt)});
    EXPECT_EQ(page->statusText(), "Deployed");
}

TEST_F(TeamPageControllerTest, RunningSeatsAreTheOnlineOnesByAgentIdWithTheirRoomNames)
{
    const QChar separator(0x1F);
    store.seats = {{QString("ada") + separator + "night", "agt-b"},
                   {QString("ada") + separator + "room-1", "AGT-A"},
                   {QString("ada") + separator + "room-gone", "agt-c"},
                   {QString("ada") + separator + "room-1", "agt-missing"},
                   {QString("adam") + separator + "room-1", "agt-d"}};
    WorkPackageSummaryDTO room;
    room.id = "room-1";
    room.name = "  Launch  ";
    app->context().rooms().nav.setRooms({room});
    roster().setAgents({agent("agt-a", "online"), agent("agt-b", "online"),
                        agent("agt-c", "offline"), agent("agt-d", "online")});
    const QList<AgentRosterEntry::Seat> seats = page->runningSeats(persona("ada", "Ada"));
    ASSERT_EQ(seats.size(), 2);
    EXPECT_EQ(seats.at(0).agentId, "agt-a");
    EXPECT_EQ(seats.at(0).roomName, "Launch");
    EXPECT_EQ(seats.at(1).agentId, "agt-b");
    EXPECT_EQ(seats.at(1).roomName, "Lobby");
    const std::optional<AgentRosterEntry::Seat> gone
        = page->seat(QString("ada") + separator + "room-gone", "agt-c", QString("ada") + separator);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->roomName, "Room no longer listed");
    EXPECT_FALSE(gone->online);

    // Saving raises the prompt with the online seats; none online raises none.
    page->savePersona(persona("ada", "Ada"));
    ASSERT_TRUE(page->restartPrompt());
    EXPECT_EQ(page->restartPrompt()->seats.size(), 2);
    roster().setAgents({});
    page->savePersona(persona("ada", "Ada"));
    EXPECT_FALSE(page->restartPrompt());
    EXPECT_EQ(store.calls, (QStringList {"save ada", "save ada"}));
}

TEST_F(TeamPageControllerTest, ANewAgentIsProposedOnTheLeadsToolWhenUsableElseTheFirstUsable)
{
    // Claude signed in: the lead's tool.
    ASSERT_EQ(readiness().readiness().value("claude"), CLIReadiness::Ready);
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    // A lead on a signed-out tool: the first usable kind in the contract's order.
    store.saved[0].leadRecipeId = "cy";
    store.saved[0].memberRecipeIds = {"ada"};
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    // The server-hosted lead never decides.
    store.library << persona("managed", "Managed", "tallowin");
    store.saved[0].leadRecipeId = "managed";
    EXPECT_EQ(page->preferredNewAgentKind(), "claude");
    EXPECT_EQ(page->blockedPersonas("cursor").size(), 0);
    store.saved[0].memberRecipeIds = {"cy", "ada"};
    ASSERT_EQ(page->blockedPersonas("cursor").size(), 1);
    EXPECT_EQ(page->blockedPersonas("cursor").at(0).id, "cy");
}

TEST_F(TeamPageControllerTest, DropsStartersRenameDuplicateAndDeleteGoThroughTheStore)
{
    EXPECT_FALSE(page->acceptCrewDrop({"tallowin.member:cy", "hello", "tallowin.bench:"}));
    EXPECT_TRUE(store.calls.isEmpty());
    EXPECT_TRUE(
        page->acceptCrewDrop({"tallowin.bench:bo", "tallowin.member:cy", "tallowin.bench:bo"}));
    EXPECT_EQ(store.calls, (QStringList {"add night bo", "add night bo"}));

    // A lead alone keeps the starters open, whatever the person chose.
    EXPECT_FALSE(page->startersExpanded());
    store.saved[0].memberRecipeIds.clear();
    page->setStartersExpanded(false);
    EXPECT_TRUE(page->startersExpanded());

    store.calls.clear();
    page->beginRename();
    ASSERT_TRUE(page->renameSpec());
    EXPECT_EQ(page->renameSpec()->entry->initial, "Night Shift");
    page->renameSpec()->primary.perform("   ");
    EXPECT_TRUE(events.isEmpty());
    page->renameSpec()->primary.perform("Day Shift");
    EXPECT_EQ(events, QStringList {"rebind night"});
    page->duplicate();
    EXPECT_EQ(events.last(), "rebind night-copy");

    EXPECT_FALSE(page->deleteSpec());
    page->beginDelete();
    const std::optional<TWDialogSpec> spec = page->deleteSpec();
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->title, "Delete \u201cNight Shift\u201d?");
    EXPECT_EQ(spec->kind, TWDialogSpec::Kind::Destructive);
    EXPECT_EQ(spec->cancelTitle, "Cancel");
    spec->primary.perform(QString());
    EXPECT_EQ(store.calls.last(), "retire night");
    EXPECT_EQ(events.last(), "deleted");
    EXPECT_FALSE(page->confirmingDelete());

    events.clear();
    page->deploy();
    EXPECT_EQ(events, QStringList {"deploy night Night Shift ada"});
    store.saved.clear();
    page->deploy();
    EXPECT_EQ(events.size(), 1);
}

} // namespace team_page_controller_test
