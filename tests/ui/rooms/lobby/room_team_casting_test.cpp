// Casting a deployed team into a room against the stand-in, through the team destination's
// deployment pieces: seats, deployment, binding, coordinator and starts in the rooms' calling
// order; what a refused create leaves and the next cast repairs; a team without a crew; and the
// kickoff question built from the team's personas.
#include "ui/rooms/lobby/models/room_team_casting.h"

#include "realtime/managed_coordinator_name.h"
#include "teams/casting/library_team_casting.h"
#include "teams/catalog/cli_catalog_store.h"
#include "teams/recipe_store.h"
#include "ui/kit/dashboard_router.h"
#include "ui/teams/team_deployment.h"

#include "log_lines.h"
#include "room_and_team_doubles.h"
#include "roster.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace room_team_casting_test {

namespace {

using LocalCloud::Fault;
using TestSupport::runTask;

// The personas differ only in id, name and needs. An absent `needs` is distinct from a list, and
// in this file only Ada is given one. The persona text is padded with a leading space and a
// trailing newline on purpose: the casting test expects it back trimmed.
AgentRecipe persona(const QString &id, const QString &name,
                    std::optional<QStringList> needs = std::nullopt)
{
    return AgentRecipe {.id = id,
                        .name = name,
                        .avatar = 3,
                        .colorHex = "#112233",
                        .model = {.prefers = "claude-x", .degradesTo = "claude-x"},
                        .reasoningEffort = "high",
                        .persona = " You are " + name + ".\n",
                        .needs = std::move(needs)};
}

class RoomCasting : public testing::Test
{
protected:
    // Each piece is built from the ones before it: store, casting, deployment, then room casting.
    // The personas are saved before the team that names them by id.
    void SetUp() override
    {
        ASSERT_TRUE(standIn.cloud);
        store = std::make_unique<RecipeStore>(RecipeStore::Around {
            dir.path() + "/recipes", standIn.clock, catalog, boards, nullptr, overrides});
        overrides.resolved = true;
        casting = std::make_unique<LibraryTeamCasting>(
            LibraryTeamCasting::Around {*store, catalog, managedName});
        casting->rosterAgents = [this] { return roster(); };
        casting->startAgent = [this](const DiscussionAgent &row) { started << row.agentId; };
        for (const AgentRecipe &p : {persona("ada-p", "Ada", QStringList {"Stripe test keys"}),
                                     persona("milo-p", "Milo"), persona("verity-p", "Verity")})
            store->saveCustom(p);
        // The lead is not repeated among the members, yet she is part of the crew: casting this
        // team makes three agents, not two.
        store->saveTeam({.id = "night",
                         .name = "Night",
                         .leadRecipeId = "ada-p",
                         .memberRecipeIds = {"milo-p", "verity-p"}});
        // This deployment record names no agents or personas yet. The kickoff test depends on that
        // for its first, unanswered question.
        store->recordDeployment({.teamId = "night", .teamName = "Night"});

        TeamDeployment::Services pieces {
            .router = router,
            .recipes = *store,
            .casting = *casting,
            .api = *standIn.client,
            .rosterAgentIds =
                [this] {
                    QStringList ids;
                    for (const DiscussionAgent &row : roster())
                        ids << row.agentId;
                    return ids;
                },
            .refreshRoster = [this]() -> QCoro::Task<> {
                // Counting is enough, because `roster()` needs no refreshing. The count shows
                // whether a cast asked for one.
                ++rosterRefreshes;
                co_return;
            },
            .syncWorkspaceObjects = [this](QString workspaceId) -> QCoro::Task<> {
                synced << workspaceId;
                co_return;
            },
            .notice
            = [this](const QString &text, const std::optional<QString> &) { notices << text; },
            .workspaceRunsManagedCoordinator = [] { return true; },
            .announceJoined = [this](const QStringList &agents) { joined << agents; }};
        deployment = std::make_unique<TeamDeployment>(std::move(pieces));
        RoomTeamCasting::Services services {
            .deployment = *deployment,
            .coordinators = overrides,
            .readiness = [] { return CLIReadinessMap {}; },
            .askKickoff
            = [this](QString coordinator, QString roomID, QString question) -> QCoro::Task<bool> {
                // The entries are stored as coordinator, room and question, in that order.
                // Returning true stands for a question that was delivered.
                asked << QStringList {coordinator, roomID, question};
                co_return true;
            }};
        roomCasting = std::make_unique<RoomTeamCasting>(std::move(services));
    }

    // Rows that `DiscussionAgent::fromJson` cannot read are left out rather than failing the test.
    QList<DiscussionAgent> roster() const
    {
        QList<DiscussionAgent> rows;
        for (const QJsonObject &row :
             standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents)
            if (const std::optional<DiscussionAgent> agent = DiscussionAgent::fromJson(row))
                rows << *agent;
        return rows;
    }
    // Lists the agent ids that were asked for, in the order the requests arrived, whether or not
    // they were granted: a refused create appears too. `from` is an index into all received
    // requests, not into the creates, so a test takes `received().size()` beforehand to see just
    // the later ones.
    QStringList postedIds(qsizetype from = 0) const
    {
        QStringList ids;
        const QList<LocalCloud::HttpRequest> &received = standIn.cloud->received();
        for (qsizetype i = from; i < received.size(); ++i) {
            if (received[i].method == "POST" && received[i].path.endsWith("/agents"))
                ids << received[i].jsonBody()->value("agent_id").toString();
        }
        return ids;
    }
    // When the task yields no result, the outcome becomes an incomplete cast with -1 created. No
    // test expects that value, so the comparison fails with a readable reason instead of
    // dereferencing an empty optional.
    CastOutcome cast(const QString &teamId, const QString &roomId)
    {
        return runTask(roomCasting->castTeam(teamId, roomId, standIn.ws))
            .value_or(CastOutcome::incomplete(-1, {"the cast did not finish"}));
    }

    TestSupport::StandInClient standIn;
    QTemporaryDir dir;
    QNetworkAccessManager network;
    CLICatalogStore catalog {QUrl(), network, {}, standIn.clock};
    ManagedCoordinatorName managedName;
    FakeRoomBoardIndex boards;
    FakeRoomOverrides overrides;
    DashboardRouter router;
    std::unique_ptr<RecipeStore> store;
    std::unique_ptr<LibraryTeamCasting> casting;
    std::unique_ptr<TeamDeployment> deployment;
    std::unique_ptr<RoomTeamCasting> roomCasting;
    QStringList started;
    QList<QStringList> joined;
    QStringList synced;
    QStringList notices;
    int rosterRefreshes = 0;
    QList<QStringList> asked;
};

// The number in `CastOutcome::cast` counts the agents created by this call, not the team's size: 3
// the first time, 0 when everyone is seated already.
TEST_F(RoomCasting, CastingIntoAnEmptyRoomCreatesSeatsBindsAndStartsTheTeamOnce)
{
    TestSupport::LogLines info {"Cast \""};
    EXPECT_EQ(cast("night", "room-1"), CastOutcome::cast(3));

    EXPECT_EQ(postedIds(), (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(rosterRefreshes, 1);
    // A seat is looked up by persona and room together and gives the agent id, which here is the
    // persona's name in lower case.
    EXPECT_EQ(store->seat("milo-p", "room-1"), "milo");
    EXPECT_EQ(store->personaTextByAgent().value("verity"), "You are Verity.");
    const DeployedTeam night = store->deployedTeamList().first();
    EXPECT_EQ(night.agentIds, (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(night.leadAgentId, "ada");
    EXPECT_EQ(store->currentTeamId(), "night");
    EXPECT_EQ(store->roomTeams().value("room-1"), "night");
    // `first()` on an empty list is undefined, so the assertion has to come before it. The first
    // write must make the lead the room's coordinator with the seed reason.
    ASSERT_FALSE(overrides.writes.isEmpty());
    EXPECT_EQ(overrides.writes.first(),
              (FakeRoomOverrides::Write {"room-1", "ada", RoomCoordinatorChangeReason::Seed}));
    EXPECT_EQ(started, (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(synced, QStringList {standIn.ws});
    EXPECT_EQ(info.lines(), QStringList {"Cast \"Night\" into room · minted 3"});

    // Every persona sits in the room already: it only binds, starts and syncs again.
    const qsizetype from = standIn.cloud->received().size();
    started.clear();
    EXPECT_EQ(cast("night", "room-1"), CastOutcome::cast(0));
    EXPECT_TRUE(postedIds(from).isEmpty());
    // Nothing was created, so the roster is not refreshed a second time, while the workspace's
    // objects are synced again. The log also stays at one line, since it reports a cast that
    // minted agents.
    EXPECT_EQ(rosterRefreshes, 1);
    EXPECT_EQ(synced.size(), 2);
    EXPECT_EQ(info.lines().size(), 1);
}

TEST_F(RoomCasting, ARefusedCreateMakesTheCastIncompleteAndTheNextCastPostsItAlone)
{
    TestSupport::LogLines errors {"cast: create"};
    // Creates go out as Ada, Milo, Verity, so the second matching request is Milo's. `times(1)`
    // limits the refusal to that one request, which lets the next cast succeed.
    standIn.cloud->faults().add(Fault::status(422, "invalid", "Refused.")
                                    .on("POST", "/api/workspaces/" + standIn.ws + "/agents")
                                    .nth(2)
                                    .times(1));
    // Two agents were created, and the list names the persona that was refused. Verity's create
    // was still posted after the refusal, as the ids below show.
    EXPECT_EQ(cast("night", "room-1"), CastOutcome::incomplete(2, {"Milo"}));
    EXPECT_EQ(postedIds(), (QStringList {"ada", "milo", "verity"}));
    EXPECT_EQ(store->seat("milo-p", "room-1"), std::nullopt);
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "verity"}));
    ASSERT_EQ(errors.lines().size(), 1);
    EXPECT_TRUE(errors.lines().first().startsWith("cast: create Milo failed: "));
    EXPECT_EQ(started, (QStringList {"ada", "verity"}));
    EXPECT_EQ(store->roomTeams().value("room-1"), "night") << "the others are cast";

    const qsizetype from = standIn.cloud->received().size();
    // Ada and Verity keep their seats from the first cast, so Milo's is the single create.
    // Afterwards he stands between them, in the team's order, and not at the end where a plain
    // append would put him.
    EXPECT_EQ(cast("night", "room-1"), CastOutcome::cast(1));
    EXPECT_EQ(postedIds(from), QStringList {"milo"});
    EXPECT_EQ(store->deployedTeamList().first().agentIds, (QStringList {"ada", "milo", "verity"}));
}

TEST_F(RoomCasting, NoCrewOrNoRoomChangesNothing)
{
    // The room bindings are compared with a snapshot instead of with an empty map, so the test
    // does not depend on what `SetUp` leaves there.
    const auto before = store->roomTeams();
    // An unknown team and an empty room id give the same answer, and both return before any create
    // is posted or any sync is started.
    EXPECT_EQ(cast("nobody", "room-1"), CastOutcome::noCrew());
    EXPECT_EQ(cast("night", ""), CastOutcome::noCrew());
    EXPECT_TRUE(postedIds().isEmpty());
    EXPECT_EQ(store->roomTeams(), before);
    EXPECT_TRUE(synced.isEmpty());
}

TEST_F(RoomCasting, NewAgentIdsStayClearOfTheRosterAndOfSeatsInOtherRooms)
{
    // Two different sources take an id each: "milo" is a seat in another room with no roster row,
    // and "ada" is a roster row with no seat. Checking either source alone would let one of them
    // be used twice.
    store->setSeat("verity-p", "room-9", "milo");
    standIn.cloud->state().area<LocalCloud::Roster>().workspaces[standIn.ws].agents
        << QJsonObject {{"id", "row_ada"}, {"agent_id", "ada"}, {"display_name", "Ada"}};
    // Still three creates: the Ada on the roster has no seat for this persona, so she is not
    // adopted. The test leaves open which ids are chosen instead.
    EXPECT_EQ(cast("night", "room-1"), CastOutcome::cast(3));
    const QStringList posted = postedIds();
    ASSERT_EQ(posted.size(), 3);
    EXPECT_FALSE(posted.contains("ada"));
    EXPECT_FALSE(posted.contains("milo"));
}

TEST_F(RoomCasting, TheKickoffQuestionNamesTheNeedsAndGoesToTheRoomsCoordinator)
{
    EXPECT_EQ(roomCasting->kickoffQuestion("night", "Launch"), std::nullopt)
        << "a deployment that names no persona asks nothing";
    ASSERT_EQ(cast("night", "room-1"), CastOutcome::cast(3));
    // The line break in the room's name becomes a space, so the question stays on one line. Milo
    // and Verity have no needs and are not mentioned.
    EXPECT_EQ(roomCasting->kickoffQuestion("night", "Launch\nsite"),
              QString("Before “Launch site” starts, check these are ready: Stripe test keys (for "
                      "Ada). Set them up where each agent reads them — never paste a secret into "
                      "the chat."));
    EXPECT_EQ(roomCasting->kickoffQuestion("nobody", "Launch"), std::nullopt);

    // The cast had set a coordinator for the room. With it removed there is nobody to ask, so
    // `askKickoff` answers false.
    overrides.byRoom.remove("room-1");
    EXPECT_FALSE(*runTask(roomCasting->askKickoff("night", "room-1", "Launch")))
        << "no coordinator";
    overrides.byRoom.insert("room-1", "ada");
    EXPECT_TRUE(*runTask(roomCasting->askKickoff("night", "room-1", "Launch")));
    // One entry after two calls proves that the call without a coordinator sent nothing. The
    // question's text is checked above, so just the coordinator and the room are compared here.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().mid(0, 2), (QStringList {"ada", "room-1"}));
}

} // namespace

} // namespace room_team_casting_test
