// Casting a team into a room against the stand-in: the agents created one after another with
// their six keys, seats and bindings written only for created agents, the crews read back, the
// personas a room still needs, and the room team's agents started. The rooms' own cast, in its
// calling order, is tested with the rooms' casting.
#include "realtime/managed_coordinator_name.h"
#include "teams/casting/library_team_casting.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/personas/builtin_personas.h"
#include "teams/recipe_store.h"

#include "room_and_team_doubles.h"
#include "roster.h"
#include "stand_in_client.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace team_casting_test {

namespace {

using LocalCloud::Fault;
using RecipeLookups::seatKey;

// Leaves the kind unset, so a test can see it derived from the model. Preferred and fallback model
// are the same, which keeps the posted model independent of which of the two is chosen.
AgentRecipe persona(const QString &id, const QString &name, const QString &model = "claude-x")
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .avatar = 3,
                        .colorHex = "#112233",
                        .model = {.prefers = model, .degradesTo = model},
                        .reasoningEffort = "high",
                        .persona = " You are " + name + ".\n"};
}

// Runs the real store and casting against a cloud held in memory, with a temporary folder for the
// store's files. Every test starts with three saved personas and the team "night", which is both
// saved and deployed but has no agents, no seats and no room yet. The store and casting are
// declared after the doubles they are built on, so they are destroyed before them.
class TeamCasting : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once, and GoogleTest then skips the test body, so
        // no test reaches the unset store or casting pointers.
        ASSERT_TRUE(standIn.cloud);
        store = std::make_unique<RecipeStore>(RecipeStore::Around {
            dir.path() + "/recipes", standIn.clock, catalog, boards, nullptr, overrides});
        overrides.resolved = true;
        casting = std::make_unique<LibraryTeamCasting>(
            LibraryTeamCasting::Around {*store, catalog, managedName});
        // The roster is read again on each call, so agents created during a test show up. Starting
        // an agent only notes its id in started.
        casting->rosterAgents = [this] { return roster(); };
        casting->startAgent = [this](const DiscussionAgent &row) { started << row.agentId; };
        for (const AgentRecipe &p :
             {persona("ada-p", "Ada"), persona("milo-p", "Milo"), persona("verity-p", "Verity")})
            store->saveCustom(p);
        // Saved after its personas, because saving a team takes snapshots of its lead and members.
        store->saveTeam({.id = "night",
                         .name = "Night",
                         .leadRecipeId = "ada-p",
                         .memberRecipeIds = {"milo-p", "verity-p"}});
        store->recordDeployment({.teamId = "night", .teamName = "Night"});
    }

    // Reads the cloud's state directly, without a request, so calling it adds nothing to the log
    // that posts() reads. Rows that fromJson refuses are skipped, so the size counts readable
    // agents only.
    QList<DiscussionAgent> roster() const
    {
        QList<DiscussionAgent> rows;
        for (const QJsonObject &row :
             standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents)
            if (const std::optional<DiscussionAgent> agent = DiscussionAgent::fromJson(row))
                rows << *agent;
        return rows;
    }
    // Bodies of the agent-creating requests, oldest first. from is an index into the log of all
    // received requests, not into the posts.
    QList<QJsonObject> posts(qsizetype from = 0) const
    {
        QList<QJsonObject> bodies;
        const QList<LocalCloud::HttpRequest> &received = standIn.cloud->received();
        for (qsizetype i = from; i < received.size(); ++i) {
            if (received[i].method == "POST" && received[i].path.endsWith("/agents"))
                bodies << *received[i].jsonBody();
        }
        return bodies;
    }
    QStringList postedIds(qsizetype from = 0) const
    {
        QStringList ids;
        for (const QJsonObject &body : posts(from))
            ids << body.value("agent_id").toString();
        return ids;
    }
    AgentAdminService admin() const { return AgentAdminService(*standIn.client, standIn.ws); }
    TeamMintResult mint(const QList<AgentRecipe> &crew, const QString &scope,
                        const std::optional<QString> &lead, const QSet<QString> &takenIds = {})
    {
        // Runs the coroutine to its end within this one expression. The service made by admin() is
        // a temporary that lives exactly that long, so the task must not be stored and awaited
        // later.
        return *TestSupport::runTask(casting->mint(crew, scope, lead, admin(), takenIds));
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir dir;
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, standIn.clock};
    ManagedCoordinatorName managedName;
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    std::unique_ptr<RecipeStore> store;
    std::unique_ptr<LibraryTeamCasting> casting;
    QStringList started;
};

} // namespace

TEST_F(TeamCasting, TheManagedCoordinatorIsSeatedAsOndrelWithoutARequest)
{
    const AgentRecipe managed = managedCoordinatorPersona();
    const TeamMintResult minted
        = mint({managed, persona("milo-p", "Milo")}, "room-1", managed.id, {});
    EXPECT_EQ(minted.leadAgentId, "ondrel");
    EXPECT_EQ(minted.mintedAgentIds, (QStringList {"ondrel", "milo"}));
    // Both crew members count as minted, in crew order, but only milo was created: the managed
    // coordinator has a fixed agent id and needs no post. Its seat is written all the same.
    EXPECT_EQ(minted.createdCount, 1);
    ASSERT_EQ(minted.createdRows.size(), 1);
    EXPECT_EQ(minted.createdRows.first().agentId, "milo");
    EXPECT_EQ(postedIds(), QStringList {"milo"});
    EXPECT_EQ(store->seat(managed.id, "room-1"), "ondrel");
}

TEST_F(TeamCasting, AgentIdsAreSlugsOfTheNamesFreeOfTheTakenAndOfEachOther)
{
    const TeamMintResult minted = mint({persona("w1", "Writer"), persona("w2", "Writer"),
                                        persona("bang", "!!!"), persona("who", "Dr. Who?")},
                                       "room-1", std::nullopt, {"writer"});
    // "writer" is taken, so the first Writer becomes writer-2; the second has to avoid that one
    // too and gets writer-3. "!!!" leaves nothing to build a slug from and falls back to "agent".
    // "Dr. Who?" loses its punctuation and joins its words with a hyphen.
    EXPECT_EQ(minted.mintedAgentIds, (QStringList {"writer-2", "writer-3", "agent", "dr-who"}));
    EXPECT_EQ(minted.leadAgentId, std::nullopt);
}

TEST_F(TeamCasting, ASeatedPersonaIsAnnouncedAgainUnderItsAgentId)
{
    mint({persona("milo-p", "Milo")}, "room-1", std::nullopt);
    // "milo" is passed as taken, yet no milo-2 appears: the seat written by the first mint for the
    // same persona and scope decides before any slug is made. The persona is posted again with its
    // new name, and the roster keeps one row.
    const TeamMintResult again
        = mint({persona("milo-p", "Milo 2")}, "room-1", std::nullopt, {"milo"});
    EXPECT_EQ(again.mintedAgentIds, QStringList {"milo"});
    EXPECT_EQ(again.createdRows.first().displayName, "Milo 2") << "the row was updated";
    EXPECT_EQ(roster().size(), 1);
}

TEST_F(TeamCasting, TheKindFollowsTheModelAndAPinnedVersionIsPostedAsIs)
{
    AgentRecipe pinned = persona("pin", "Pin", "claude-sonnet-4-5");
    pinned.model.family = QStringLiteral("sonnet");
    pinned.model.version = QStringLiteral("claude-sonnet-4-0");
    mint({persona("gpt", "Gee", "gpt-5"), pinned}, "room-1", std::nullopt);
    ASSERT_EQ(posts().size(), 2);
    EXPECT_EQ(posts().at(0).value("kind"), "codex");
    // The pinned version wins over the preferred claude-sonnet-4-5. The posts come in crew order,
    // so index 1 is the pinned persona.
    EXPECT_EQ(posts().at(1).value("model"), "claude-sonnet-4-0");
}

TEST_F(TeamCasting, ATeamSeatIsTakenOverByTheOnlyRoomTheTeamIsBoundTo)
{
    store->setSeat("milo-p", "night", "milo");
    store->recordDeployment({.teamId = "night", .teamName = "Night", .mintedAgentIds = {"milo"}});
    store->assignTeam("night", "room-r");
    const TeamCrew crew = *casting->crew("night");
    SeatsNeeded needed = casting->recipesNeedingSeats(crew, "night", "room-r", *store);
    QStringList ids;
    for (const AgentRecipe &p : needed.recipes)
        ids << p.id;
    // milo-p is seated under the team's own scope, and room-r is the one room bound to the team,
    // so that agent serves the room and milo-p is left out. The other two have no seat anywhere,
    // which also keeps missingRoomSeat true.
    EXPECT_EQ(ids, (QStringList {"ada-p", "verity-p"}));
    EXPECT_TRUE(needed.missingRoomSeat);

    // With two rooms bound, the team's seat belongs to neither in particular. milo-p then needs an
    // agent of its own for room-r, and all three are listed.
    store->assignTeam("night", "room-s");
    needed = casting->recipesNeedingSeats(crew, "night", "room-r", *store);
    EXPECT_EQ(needed.recipes.size(), 3);

    for (const QString p : {"ada-p", "milo-p", "verity-p"})
        store->setSeat(p, "room-r", p + "-agent");
    needed = casting->recipesNeedingSeats(crew, "night", "room-r", *store);
    EXPECT_EQ(needed.recipes.size(), 3) << "seated personas are announced again";
    // The list of recipes alone does not tell whether anything is missing. Here all three are
    // listed only to be announced again, and this flag is what tells the two cases apart.
    EXPECT_FALSE(needed.missingRoomSeat);
}

// Each team offers one source. "night" was deployed without recipe ids and has a saved design,
// "blue" has recipe ids but no design, and "red" has neither, so its crew is rebuilt from the
// seats of its agents.
TEST_F(TeamCasting, CrewsComeFromMembersTheSavedDesignOrTheAgentsPersonas)
{
    // The saved design, its snapshots first.
    std::optional<TeamCrew> crew = casting->crew("night");
    ASSERT_TRUE(crew);
    EXPECT_EQ(crew->leadRecipeId, "ada-p");
    EXPECT_EQ(crew->name, "Night");
    ASSERT_EQ(crew->recipes.size(), 3);
    EXPECT_EQ(crew->recipes.at(1).name, "Milo");
    EXPECT_EQ(casting->crew("nobody"), std::nullopt);

    // Member ids on the deployed copy: an unknown id is skipped, the managed seat resolves.
    store->recordDeployment({.teamId = "blue",
                             .teamName = "Blue",
                             .leadRecipeId = QString(managedCoordinatorPersonaId),
                             .recipeIds = {"gone", managedCoordinatorPersonaId}});
    crew = casting->crew("blue");
    ASSERT_TRUE(crew);
    ASSERT_EQ(crew->recipes.size(), 1);
    EXPECT_EQ(crew->recipes.first().id, managedCoordinatorPersonaId);

    // No members, no design: recovered from the agents' seats, the lead moved first.
    store->recordDeployment(
        {.teamId = "red", .teamName = "Red", .leadAgentId = "ada", .mintedAgentIds = {"x", "y"}});
    EXPECT_EQ(casting->crew("red"), std::nullopt) << "no agent has a persona";
    store->setSeat("milo-p", "red", "x");
    store->setSeat("ada-p", "red", "ada");
    store->recordDeployment(
        {.teamId = "red", .teamName = "Red", .leadAgentId = "ada", .mintedAgentIds = {"x", "ada"}});
    crew = casting->crew("red");
    ASSERT_TRUE(crew);
    // The deployment names no lead recipe. It is found through the lead agent: ada holds the seat
    // of ada-p. The agents are listed as x, ada, so ada-p has to be moved ahead of milo-p.
    EXPECT_EQ(crew->leadRecipeId, "ada-p");
    EXPECT_EQ(crew->recipes.first().id, "ada-p");
    EXPECT_EQ(crew->fallbackLeadAgentId, "ada");
}

TEST_F(TeamCasting, WakingStartsEachOfflineCliAgentOnce)
{
    // Held by reference, since rows added to a copy would never reach roster(). Writing them here
    // puts agents on the roster without a mint, so no seats or bindings come with them.
    auto &rows = standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents;
    rows << QJsonObject {{"id", "agt_1"},
                         {"agent_id", "ada"},
                         {"display_name", "Ada"},
                         {"kind", "claude"}}
         << QJsonObject {
                {"id", "agt_2"}, {"agent_id", "sam"}, {"display_name", "Sam"}, {"kind", "claude"}};
    ASSERT_EQ(roster().size(), 2);
    store->setSeat("ada-p", "room-1", "ada");
    store->recordDeployment({.teamId = "night",
                             .teamName = "Night",
                             .mintedAgentIds = {"ada"},
                             .recipeIds = {"ada-p"},
                             .roomId = QStringLiteral("room-1")});
    store->assignTeam("night", "room-1");
    const QList<DiscussionAgent> created {
        {.agentId = "Ada", .kind = QStringLiteral("claude")},
        {.agentId = "on",
         .effectiveStatus = QStringLiteral("online"),
         .kind = QStringLiteral("codex")},
        {.agentId = "ondrel", .kind = QStringLiteral("tallowin")},
    };
    // "Ada" is offline and started. The roster's ada, agent of the bound team, is the same agent
    // in another case and is not started twice. "on" is already online, "ondrel" is not of a CLI
    // kind, and sam is on the roster but in no team of this room.
    casting->wakeRoomTeam("room-1", created);
    EXPECT_EQ(started, QStringList {"Ada"}) << "ada is the room team's, and started once";
}

} // namespace team_casting_test
