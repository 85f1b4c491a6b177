// Deploying a crew as a team and seating a new lead, against fakes of casting and the persona and
// team store; the team destination's screen choice and composing teams.
#include "task_runner.h"
#include "ui/kit/dashboard_router.h"
#include "ui/teams/team_deployment.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace team_deployment_test {

AgentRecipe persona(const QString &id)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = id;
    return recipe;
}

QString seatKey(const QString &recipe, const QString &scope)
{
    return recipe + QChar(0x1F) + scope;
}

class FakeStore final : public RecipeStore
{
public:
    QHash<QString, QString> teamByRoom() const override { return bindings; }
    QList<QPair<QString, QString>> seatByPersonaRoom() const override { return seats; }
    QList<SavedTeam> savedTeams() const override { return saved; }
    QList<DeployedTeam> deployedTeams() const override { return deployed; }
    std::optional<QString> createTeam(const std::optional<QString> &name,
                                      const QString &leadRecipeId,
                                      const QStringList &memberRecipeIds) override
    {
        created.append({name.value_or("(unnamed)"), leadRecipeId, memberRecipeIds.join(",")});
        return QStringLiteral("team-%1").arg(created.size());
    }
    void recordDeployment(const Deployment &deployment) override { records.append(deployment); }
    void assignTeam(const QString &teamId, const QString &roomId) override
    {
        assigned.append(teamId + "→" + roomId);
    }
    void repointRoomCoordinatorToRoomLead(const QString &roomId, const QString &,
                                          const std::optional<QString> &) override
    {
        repointed.append(roomId);
    }
    void syncLeadCoordinator(const QString &roomId, const QString &) override
    {
        synced.append(roomId);
    }
    void moveLeadCoordinators(const QStringList &roomIds, const QString &, const QString &,
                              const QHash<QString, std::optional<QString>> &previous) override
    {
        moved = roomIds;
        previousLeads = previous;
    }

    QHash<QString, QString> bindings;
    QList<QPair<QString, QString>> seats;
    QList<SavedTeam> saved;
    QList<DeployedTeam> deployed;
    QList<QStringList> created;
    QList<Deployment> records;
    QStringList assigned;
    QStringList repointed;
    QStringList synced;
    QStringList moved;
    QHash<QString, std::optional<QString>> previousLeads;
};

class FakeCasting final : public TeamCasting
{
public:
    struct Mint
    {
        QStringList recipes;
        QString scope;
        std::optional<QString> lead;
        QSet<QString> taken;
    };
    QCoro::Task<TeamMintResult> mint(QList<AgentRecipe> crew, QString scope,
                                     std::optional<QString> leadRecipeId, AgentAdminService,
                                     QSet<QString> taken) override
    {
        Mint call {{}, scope, leadRecipeId, taken};
        TeamMintResult result;
        for (const AgentRecipe &recipe : crew) {
            call.recipes.append(recipe.id);
            if (seatNothing || failing.contains(recipe.id))
                continue;
            // The workspace's own coordinator is seated, not created.
            const bool hosted = recipe.kind == QStringLiteral("tallowin");
            const QString agent
                = hosted ? QStringLiteral("ondrel") : "agt-" + recipe.id + "-" + scope;
            result.mintedAgentIds.append(agent);
            if (recipe.id == leadRecipeId)
                result.leadAgentId = agent;
            result.createdCount += hosted ? 0 : 1;
            if (store)
                store->seats.append({seatKey(recipe.id, scope), agent});
        }
        mints.append(call);
        co_return result;
    }
    std::optional<TeamCrew> crew(const QString &teamId) const override
    {
        return crews.contains(teamId) ? std::optional(crews.value(teamId)) : std::nullopt;
    }
    SeatsNeeded recipesNeedingSeats(const TeamCrew &, const QString &, const QString &room,
                                    const RecipeStore &) const override
    {
        const QList<AgentRecipe> recipes = needing.value(room);
        return {recipes, !recipes.isEmpty()};
    }

    QHash<QString, TeamCrew> crews;
    QHash<QString, QList<AgentRecipe>> needing;
    QList<Mint> mints;
    bool seatNothing = false;
    QSet<QString> failing; // personas whose agent the workspace refuses
    FakeStore *store = nullptr; // where a mint seats, as the library's casting does
};

// An API client nobody calls: casting is faked.
class UnusedApi final : public APIClient
{
public:
    QCoro::Task<APIResult<QByteArray>> send(APIRequest) override { co_return QByteArray(); }
    QCoro::Task<APIResult<QByteArray>> getData(QString, bool,
                                               TallowinKit::CancellationToken) override
    {
        co_return QByteArray();
    }
};

class TeamDeploymentTest : public testing::Test
{
protected:
    TeamDeploymentTest()
    {
        TeamCrew crew {{persona("r-lead"), persona("r-dev")}, "r-lead", "Night Shift", "agt-old"};
        casting.crews.insert("night-shift", crew);
        store.bindings
            = {{"room-b", "night-shift"}, {"room-a", "night-shift"}, {"room-c", "other"}};
        store.seats = {{seatKey("r-lead", "room-a"), "agt-lead-a"}};
        casting.needing.insert("room-a", {persona("r-dev")});
        casting.needing.insert("room-b", {persona("r-dev")});
    }

    TeamDeployment::Services services()
    {
        return {router,
                store,
                casting,
                api,
                [] { return QStringList {"codex"}; },
                [this]() -> QCoro::Task<> {
                    ++rosterRefreshes;
                    co_return;
                },
                [this](QString) -> QCoro::Task<> {
                    ++objectSyncs;
                    co_return;
                },
                [this](const QString &line) { recruitLines << line; },
                [this](const QString &line) { castingLines << line; },
                [this](const QString &text) { notices << text; }};
    }

    DashboardRouter router {AppDestination::Team};
    FakeStore store;
    FakeCasting casting;
    UnusedApi api;
    int rosterRefreshes = 0;
    int objectSyncs = 0;
    QStringList recruitLines;
    QStringList castingLines;
    QStringList notices;
    TeamDeployment deployment {services()};
};

TEST_F(TeamDeploymentTest, FromTheLibraryItSeatsTheTeamThenFillsItsBoundRooms)
{
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({persona("r-lead"), persona("r-dev")},
                                                           "night-shift", "Night Shift", "ws")));
    ASSERT_EQ(casting.mints.size(), 2);
    EXPECT_EQ(casting.mints.at(0).scope, "night-shift");
    EXPECT_EQ(casting.mints.at(0).lead, "r-lead");
    EXPECT_EQ(casting.mints.at(0).taken, (QSet<QString> {"codex", "agt-lead-a"}));
    EXPECT_EQ(casting.mints.at(1).recipes, QStringList {"r-dev"}) << "room-a, where the team sits";
    EXPECT_EQ(casting.mints.at(1).scope, "room-a");
    ASSERT_EQ(store.records.size(), 2);
    const RecipeStore::Deployment &first = store.records.first();
    EXPECT_EQ(first.teamId, "night-shift");
    EXPECT_EQ(first.leadAgentId, "agt-r-lead-night-shift");
    EXPECT_EQ(first.roomId, "night-shift");
    EXPECT_FALSE(first.makeCurrent);
    EXPECT_EQ(store.records.at(1).leadAgentId, "agt-old") << "the crew's fallback lead";
    EXPECT_EQ(store.repointed, QStringList {"room-a"});
    EXPECT_EQ(store.synced, QStringList({"room-a", "room-b"}));
    EXPECT_TRUE(store.assigned.isEmpty());
    EXPECT_EQ(rosterRefreshes, 1);
    EXPECT_EQ(objectSyncs, 2);
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"Night Shift\" · 2/2 agents"});
    EXPECT_EQ(castingLines, QStringList {"Re-seated \"Night Shift\" in a bound room · minted 1"});
    EXPECT_EQ(router.selection(), AppDestination::Work);
    EXPECT_FALSE(router.pendingWorkPackageID.has_value());
}

TEST_F(TeamDeploymentTest, FromARoomItSeatsTheTeamThereBindsItAndOpensTheRoom)
{
    router.pendingTeamBindRoomID = "room-x";
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({persona("r-lead"), persona("r-dev")},
                                                           "night-shift", "Night Shift", "ws")));
    ASSERT_EQ(casting.mints.size(), 1) << "no re-seat pass";
    EXPECT_EQ(casting.mints.first().scope, "room-x");
    ASSERT_EQ(store.records.size(), 1);
    EXPECT_EQ(store.records.first().roomId, "room-x");
    EXPECT_TRUE(store.records.first().makeCurrent);
    EXPECT_EQ(store.assigned, QStringList {"night-shift→room-x"});
    EXPECT_FALSE(router.pendingTeamBindRoomID.has_value());
    EXPECT_EQ(router.pendingWorkPackageID, "room-x");
    EXPECT_EQ(router.selection(), AppDestination::Work);
}

TEST_F(TeamDeploymentTest, APersonaWithoutAnAgentIsNamedOnScreenWithTheReason)
{
    router.pendingTeamBindRoomID = "room-x";
    casting.store = &store;
    AgentRecipe ondrel = persona("ondrel-managed");
    ondrel.name = "Ondrel";
    ondrel.kind = QStringLiteral("tallowin");
    AgentRecipe dev = persona("r-dev");
    dev.name = "Dev";
    AgentRecipe qa = persona("r-qa");
    qa.name = "Quinn";
    ASSERT_TRUE(
        TestSupport::runTask(deployment.deployTeam({ondrel, dev, qa}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"Dev Pod\" · 2/3 agents"});
    EXPECT_EQ(notices,
              QStringList {"Deployed \u201cDev Pod\u201d: 2 of 3 agents started. Ondrel "
                           "isn\u2019t started here: the workspace runs it."});

    notices.clear();
    router.pendingTeamBindRoomID = "room-y";
    casting.failing = {"r-qa"};
    ASSERT_TRUE(
        TestSupport::runTask(deployment.deployTeam({ondrel, dev, qa}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_EQ(notices,
              QStringList {"Deployed \u201cDev Pod\u201d: 1 of 3 agents started. Ondrel "
                           "isn\u2019t started here: the workspace runs it. Quinn "
                           "couldn\u2019t be added to the workspace."});

    notices.clear();
    router.pendingTeamBindRoomID = "room-z";
    casting.failing.clear();
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({dev, qa}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_TRUE(notices.isEmpty()) << "every persona got its agent";
}

TEST_F(TeamDeploymentTest, AnEmptyCrewRecordsNothingAndStillGoesToRooms)
{
    router.pendingTeamBindRoomID = "room-x";
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({}, "team", "", "ws")));
    ASSERT_EQ(casting.mints.size(), 1);
    EXPECT_EQ(casting.mints.first().lead, std::nullopt);
    EXPECT_TRUE(store.records.isEmpty());
    EXPECT_TRUE(store.assigned.isEmpty());
    EXPECT_FALSE(router.pendingTeamBindRoomID.has_value()) << "cleared all the same";
    EXPECT_FALSE(router.pendingWorkPackageID.has_value());
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"\" · 0/0 agents"});
    EXPECT_EQ(objectSyncs, 1);
    EXPECT_EQ(router.selection(), AppDestination::Work);
}

TEST_F(TeamDeploymentTest, ANewLeadWithATeamSeatMintsNothingAndMovesTheOverrides)
{
    store.seats.append({seatKey("r-lead", "night-shift"), "agt-lead-team"});
    store.deployed = {{"night-shift", "Night Shift", "agt-recorded"}};
    std::optional<std::optional<QString>> lead
        = TestSupport::runTask(deployment.seatNewLead("night-shift", "ws"));
    ASSERT_TRUE(lead.has_value());
    EXPECT_EQ(*lead, "agt-lead-team");
    EXPECT_EQ(store.moved, QStringList({"room-a", "room-b"}));
    EXPECT_EQ(store.previousLeads.value("room-a"), "agt-lead-a") << "its seat in the room";
    EXPECT_EQ(store.previousLeads.value("room-b"), "agt-lead-team") << "else the team's seat";
    ASSERT_EQ(casting.mints.size(), 1) << "only the re-seat of room-a";
    EXPECT_EQ(casting.mints.first().scope, "room-a");
    EXPECT_EQ(castingLines.last(), "Seated the new lead of \"Night Shift\"");
}

TEST_F(TeamDeploymentTest, ALeadMintWithoutALeadReturnsNothingAndRecordsNothing)
{
    casting.seatNothing = true;
    std::optional<std::optional<QString>> lead
        = TestSupport::runTask(deployment.seatNewLead("night-shift", "ws"));
    ASSERT_TRUE(lead.has_value());
    EXPECT_EQ(*lead, std::nullopt);
    EXPECT_TRUE(store.records.isEmpty());
    EXPECT_TRUE(castingLines.isEmpty());
    EXPECT_EQ(rosterRefreshes, 1);

    // A team that is gone, or a lead outside its crew, answers nothing at once.
    EXPECT_EQ(*TestSupport::runTask(deployment.seatNewLead("gone", "ws")), std::nullopt);
    casting.crews["night-shift"].leadRecipeId = "r-elsewhere";
    EXPECT_EQ(*TestSupport::runTask(deployment.seatNewLead("night-shift", "ws")), std::nullopt);
}

TEST(TeamScreen, DetailOnlyForASavedTeam)
{
    const QList<SavedTeam> saved {{"t1", "One", {}, {}}, {"t2", "Two", {}, {}}};
    EXPECT_EQ(chooseTeamScreen(std::nullopt, saved).kind, TeamScreenChoice::Kind::Home);
    EXPECT_EQ(chooseTeamScreen(QString("t2"), saved),
              (TeamScreenChoice {TeamScreenChoice::Kind::Detail, "t2"}));
    EXPECT_EQ(chooseTeamScreen(QString("deployed-only"), saved).kind, TeamScreenChoice::Kind::Home);
}

TEST(TeamScreen, ComposingFromAnUnknownCrewMakesAnUnnamedTeamLedByTheManagedCoordinator)
{
    FakeStore store;
    DashboardRouter router(AppDestination::Journal);
    const QList<CrewPreset> crews {{"crew-a", "Builders", "build", "", {"r1", "r2"}}};
    composeTeamFromCrew(store, router, crews, "crew-z");
    ASSERT_EQ(store.created.size(), 1);
    EXPECT_EQ(store.created.first(), QStringList({"(unnamed)", "ondrel-managed", ""}));
    EXPECT_EQ(router.manageTeamId, "team-1");
    EXPECT_EQ(router.selection(), AppDestination::Team);
    composeTeamFromCrew(store, router, crews, "crew-a");
    EXPECT_EQ(store.created.last(), QStringList({"Builders", "ondrel-managed", "r1,r2"}));
    EXPECT_EQ(teamSlug("Night  Shift!"), "night-shift");
    EXPECT_EQ(teamSlug("!!"), "team");
    EXPECT_EQ(teamSlug(""), "team");
}

} // namespace team_deployment_test
