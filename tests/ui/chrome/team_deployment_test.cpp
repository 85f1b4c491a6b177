// Deploying a crew as a team and seating a new lead, against a fake of casting and the persona and
// team store in a temporary folder; the team destination's screen choice and composing teams.
#include "recipe_folder.h"
#include "task_runner.h"
#include "ui/kit/dashboard_router.h"
#include "ui/teams/team_deployment.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace team_deployment_test {

// The name starts as the id, so a test that checks a name on screen sets one of its own first,
// such as "Dev" for "r-dev". With both alike, a notice could not show which of the two it used.
AgentRecipe persona(const QString &id)
{
    AgentRecipe recipe;
    recipe.id = id;
    recipe.name = id;
    return recipe;
}

// Builds the key under which the library holds a persona's seat: recipe id, a control character,
// then scope. The separator keeps apart pairs that would otherwise join alike: "a" with "bc" and
// "ab" with "c" give different keys. The scope is a team id for a seat in the team itself, or a
// room id for a seat in that room.
QString seatKey(const QString &recipe, const QString &scope)
{
    return recipe + QChar(0x1F) + scope;
}

// Answers each mint at once with agent ids made from recipe and scope, so r-dev in room-a becomes
// "agt-r-dev-room-a". Tests steer it through the public fields below, then read mints to see which
// scopes were seated, in which order and with whom.
class FakeCasting final : public TeamCasting
{
public:
    // The arguments of one mint call as they came in. recipes lists everyone asked for, refused
    // personas included, so it can be longer than the list of agents the call returned.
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
            // A refused persona is skipped without an error: it gets no agent id, no seat and no
            // share of the count, though call.recipes already names it.
            if (seatNothing || failing.contains(recipe.id))
                continue;
            // The workspace's own coordinator is seated, not created.
            const bool hosted = recipe.kind == QStringLiteral("tallowin");
            // The hosted coordinator has the id "ondrel" whatever the scope. It joins
            // mintedAgentIds but adds nothing to createdCount, so a crew of Ondrel and two others
            // returns three ids and a count of two.
            const QString agent
                = hosted ? QStringLiteral("ondrel") : "agt-" + recipe.id + "-" + scope;
            result.mintedAgentIds.append(agent);
            // An empty leadRecipeId equals no id. In that case, or when the lead is refused or not
            // among the recipes asked for, leadAgentId stays unset.
            if (recipe.id == leadRecipeId)
                result.leadAgentId = agent;
            result.createdCount += hosted ? 0 : 1;
            // Without a store the mint reports its agents but leaves no seats, so such a test
            // works with the seats it wrote to the library itself.
            if (store)
                store->setSeat(recipe.id, scope, agent);
        }
        mints.append(call);
        co_return result;
    }
    std::optional<TeamCrew> crew(const QString &teamId) const override
    {
        return crews.contains(teamId) ? std::optional(crews.value(teamId)) : std::nullopt;
    }
    // Answers from the room alone, whatever crew or team is passed. A room without an entry in
    // needing gives an empty list and false.
    SeatsNeeded recipesNeedingSeats(const TeamCrew &, const QString &, const QString &room,
                                    const PersonaReading &) const override
    {
        const QList<AgentRecipe> recipes = needing.value(room);
        return {recipes, !recipes.isEmpty()};
    }

    // crews is keyed by team id and needing by room id. A team left out of crews plays a team that
    // is gone, since crew() then returns nullopt.
    QHash<QString, TeamCrew> crews;
    QHash<QString, QList<AgentRecipe>> needing;
    QList<Mint> mints;
    bool seatNothing = false;
    QSet<QString> failing; // personas whose agent the workspace refuses
    RecipeStore *store = nullptr; // where a mint seats, as the library's casting does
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

// Night Shift, led by r-lead with r-dev as member, is deployed and bound to room-a and room-b,
// while another team is current and holds room-c. The lead has a seat in room-a and none in the
// team's own scope; a test that needs that one adds it and calls library.write() again before it
// deploys.
class TeamDeploymentTest : public testing::Test
{
protected:
    TeamDeploymentTest()
    {
        TeamCrew crew {{persona("r-lead"), persona("r-dev")}, "r-lead", "Night Shift", "agt-old"};
        casting.crews.insert("night-shift", crew);
        library.deployed = {DeployedTeam {.id = "night-shift", .name = "Night Shift"},
                            DeployedTeam {.id = "other", .name = "Other"}};
        library.current = "other";
        library.roomTeams
            = {{"room-b", "night-shift"}, {"room-a", "night-shift"}, {"room-c", "other"}};
        library.seats = {{seatKey("r-lead", "room-a"), "agt-lead-a"}};
        library.write();
        // Both rooms report r-dev as lacking a seat, though the lead sits in room-a alone. A pass
        // that also reached room-b would show up as an extra mint.
        casting.needing.insert("room-a", {persona("r-dev")});
        casting.needing.insert("room-b", {persona("r-dev")});
        // Each deployment the store records, as the deployed teams after it.
        QObject::connect(&store, &PersonaReading::deployedTeamsChanged, &store,
                         [this] { recorded.append(store.deployedTeams()); });
    }

    // The team as each recorded deployment left it.
    QList<DeployedTeam> records(const QString &teamId) const
    {
        // Each recorded list holds all the deployed teams of that moment, so the team appears once
        // per recorded change, even when the change was to another team. The size of the result
        // therefore counts changes, in the order they happened.
        QList<DeployedTeam> teams;
        for (const QList<DeployedTeam> &deployed : recorded) {
            for (const DeployedTeam &team : deployed) {
                if (team.id == teamId)
                    teams.append(team);
            }
        }
        return teams;
    }
    using Write = FakeRoomOverrides::Write;

    // The lambdas read the fixture when they are called, not when they are made, so a test can
    // still set managedRuns after deployment is built. The "codex" in the list of names turns up
    // again in the taken set passed to a mint.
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
                [this](const QString &text, const std::optional<QString> &) { notices << text; },
                [this] { return managedRuns; },
                [this](const QStringList &agents) { joined << agents; }};
    }

    // Starting on Team makes the arrival at Work a change that a test can see.
    DashboardRouter router {AppDestination::Team};
    QList<QStringList> joined;
    TestSupport::RecipeFolder library;
    RecipeStore &store = library.store;
    QList<QList<DeployedTeam>> recorded;
    FakeCasting casting;
    UnusedApi api;
    int rosterRefreshes = 0;
    int objectSyncs = 0;
    QStringList recruitLines;
    QStringList castingLines;
    QStringList notices;
    bool managedRuns = true;
    // Declared last because services() runs here, while the fixture is still being constructed,
    // and passes on router, store, casting and api. They have to exist before this member and, as
    // members are destroyed in reverse order, they also outlive it.
    TeamDeployment deployment {services()};
};

// No room waits in the router, so the team is seated in its own scope first, and a second pass
// then fills room-a. casting.store stays null, so the new "agt-r-lead-night-shift" never becomes a
// seat, and the two coordinators move to the seats written here.
TEST_F(TeamDeploymentTest, FromTheLibraryItSeatsTheTeamThenFillsItsBoundRooms)
{
    // The lead sat in the team before; room-a's coordinator is that seat, room-b's a member.
    library.seats.insert(seatKey("r-lead", "night-shift"), "agt-lead-team");
    library.overrides.byRoom = {{"room-a", "agt-lead-team"}, {"room-b", "agt-lead-a"}};
    library.write();
    // Drops whatever the store announced while the folder was set up, so the two records counted
    // below come from the deployment alone.
    recorded.clear();
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({persona("r-lead"), persona("r-dev")},
                                                           "night-shift", "Night Shift", "ws")));
    ASSERT_EQ(casting.mints.size(), 2);
    EXPECT_EQ(casting.mints.at(0).scope, "night-shift");
    EXPECT_EQ(casting.mints.at(0).lead, "r-lead");
    // "codex" comes from the services' list of names; the other two are the lead's seats in room-a
    // and in the team.
    EXPECT_EQ(casting.mints.at(0).taken, (QSet<QString> {"codex", "agt-lead-a", "agt-lead-team"}));
    EXPECT_EQ(casting.mints.at(1).recipes, QStringList {"r-dev"}) << "room-a, where the team sits";
    EXPECT_EQ(casting.mints.at(1).scope, "room-a");
    const QList<DeployedTeam> night = records("night-shift");
    ASSERT_EQ(night.size(), 2);
    EXPECT_EQ(night.first().leadAgentId, "agt-r-lead-night-shift");
    EXPECT_EQ(night.first().leadRecipeId, "r-lead");
    EXPECT_EQ(night.first().memberRecipeIds, (QStringList {"r-lead", "r-dev"}));
    EXPECT_EQ(store.currentTeamId(), "other") << "not made current";
    // The room-a mint asked for r-dev alone and so returned no lead. The second record therefore
    // takes the "agt-old" that the fixture's crew carries.
    EXPECT_EQ(night.at(1).leadAgentId, "agt-old") << "the crew's fallback lead";
    // Room-a's coordinator follows the lead to its seat in the room; room-b's to the lead.
    EXPECT_EQ(
        library.overrides.writes,
        (QList<Write> {{"room-a", "agt-lead-a", RoomCoordinatorChangeReason::CastFollow},
                       {"room-b", "agt-lead-team", RoomCoordinatorChangeReason::CastFollow}}));
    EXPECT_EQ(store.teamByRoom(),
              (QHash<QString, QString> {
                  {"room-b", "night-shift"}, {"room-a", "night-shift"}, {"room-c", "other"}}))
        << "no room bound";
    EXPECT_EQ(rosterRefreshes, 1);
    EXPECT_EQ(objectSyncs, 2);
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"Night Shift\" · 2/2 agents"});
    // The count is what the room-a pass created, r-dev alone, not the two agents of the first
    // mint.
    EXPECT_EQ(castingLines, QStringList {"Re-seated \"Night Shift\" in a bound room · minted 1"});
    EXPECT_EQ(router.selection(), AppDestination::Work);
    EXPECT_FALSE(router.pendingWorkPackageID.has_value());
}

// A room id waiting in the router makes that room the scope of the mint. Room-a and room-b still
// lack r-dev here, yet no second mint follows. The waiting id is used up: it is cleared, and the
// same room becomes the one to open.
TEST_F(TeamDeploymentTest, FromARoomItSeatsTheTeamThereBindsItAndOpensTheRoom)
{
    router.pendingTeamBindRoomID = "room-x";
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({persona("r-lead"), persona("r-dev")},
                                                           "night-shift", "Night Shift", "ws")));
    ASSERT_EQ(casting.mints.size(), 1) << "no re-seat pass";
    EXPECT_EQ(casting.mints.first().scope, "room-x");
    EXPECT_EQ(records("night-shift").size(), 1);
    EXPECT_EQ(store.currentTeamId(), "night-shift") << "made current";
    EXPECT_EQ(store.teamByRoom().value("room-x"), "night-shift");
    EXPECT_FALSE(router.pendingTeamBindRoomID.has_value());
    EXPECT_EQ(router.pendingWorkPackageID, "room-x");
    EXPECT_EQ(router.selection(), AppDestination::Work);
}

TEST_F(TeamDeploymentTest, APersonaWithoutAnAgentIsNamedOnScreenWithTheReason)
{
    router.pendingTeamBindRoomID = "room-x";
    // With the store set, the mint also seats its agents there, as "agt-r-dev-room-x" for Dev and
    // plain "ondrel" for the hosted coordinator.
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
    // Ondrel has a seat but was not created, so the count is 2 of 3, and the notice has to give
    // the reason for the third.
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"Dev Pod\" · 2/3 agents"});
    EXPECT_EQ(notices,
              QStringList {"Deployed \u201cDev Pod\u201d: 2 of 3 agents started. Ondrel "
                           "isn\u2019t started here: the workspace runs it."});

    notices.clear();
    // Each deployment clears the waiting room, so it must be set again, or the next one would go
    // to the team's own scope. A new room also keeps the seats made in room-x out of this round.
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
    // Without the hosted coordinator both personas are created, 2 of 2, and no notice appears.
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({dev, qa}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_TRUE(notices.isEmpty()) << "every persona got its agent";
}

TEST_F(TeamDeploymentTest, AManagedLeadNoOneRunsLeavesTheRoomToAMemberAndSaysWhatGivesALead)
{
    // The fake casting knows nothing of this flag and still returns "ondrel" as the lead's agent.
    // That the lead is not running has to come from the service that reads managedRuns.
    managedRuns = false;
    casting.store = &store;
    AgentRecipe ondrel = persona("ondrel-managed");
    ondrel.name = "Ondrel";
    ondrel.kind = QStringLiteral("tallowin");
    AgentRecipe qa = persona("r-qa");
    qa.name = "Quinn";
    AgentRecipe dev = persona("r-dev");
    dev.name = "Dev";
    const QString header
        = "Deployed \u201cDev Pod\u201d: 2 of 3 agents started. Ondrel didn\u2019t "
          "start: this workspace runs no managed coordinator.";

    // Into a room: its messages go to the first member by agent id, which the notice names.
    router.pendingTeamBindRoomID = "room-x";
    // Quinn stands before Dev in the crew, so crew order and id order disagree: "agt-r-dev-room-x"
    // sorts before "agt-r-qa-room-x", and Dev is chosen.
    ASSERT_TRUE(
        TestSupport::runTask(deployment.deployTeam({ondrel, qa, dev}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_EQ(notices,
              QStringList {header
                           + " Dev takes the room\u2019s messages instead; for a lead "
                             "that runs here, choose \u201cMake Dev the lead\u201d in "
                             "its menu on the team page."});
    // last() needs a list that is not empty, so the test stops here if no coordinator was written.
    ASSERT_FALSE(library.overrides.writes.isEmpty());
    EXPECT_EQ(library.overrides.writes.last(),
              (Write {"room-x", "agt-r-dev-room-x", RoomCoordinatorChangeReason::Reseed}));

    // Cast again with a member who joined, the room keeps the member that stood in for the lead,
    // whatever the newcomer's id.
    notices.clear();
    // Ada's agent id sorts before Dev's, so a fresh choice by id would pick her. Dev can stay only
    // if the room's present coordinator counts first.
    AgentRecipe ada = persona("r-ada");
    ada.name = "Ada";
    // settleRoom is called directly with a mint result made by hand, so no mint runs that would
    // seat Ada; the test has to do it.
    store.setSeat("r-ada", "room-x", "agt-r-ada-room-x");
    const DeploymentOutcome again = *TestSupport::runTask(deployment.settleRoom(
        {{ondrel, qa, dev, ada}, QString("ondrel-managed"), "Dev Pod", {}}, "dev-pod", "room-x",
        {ada}, TeamMintResult {.mintedAgentIds = {"agt-r-ada-room-x"}}, "ws"));
    EXPECT_EQ(again.standInName, "Dev");
    EXPECT_EQ(library.overrides.byRoom.value("room-x"), "agt-r-dev-room-x");

    // In the team's own scope no room changes hands.
    notices.clear();
    // The list still holds the Reseed written for room-x, so the loop below starts after the
    // writes made so far. Writes with another reason are allowed, and with no new write at all the
    // loop passes.
    const qsizetype writes = library.overrides.writes.size();
    ASSERT_TRUE(
        TestSupport::runTask(deployment.deployTeam({ondrel, qa, dev}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_EQ(notices,
              QStringList {header
                           + " For a lead that runs here, choose \u201cMake Dev the "
                             "lead\u201d in its menu on the team page."});
    for (qsizetype i = writes; i < library.overrides.writes.size(); ++i)
        EXPECT_NE(library.overrides.writes.at(i).reason, RoomCoordinatorChangeReason::Reseed);

    // No member got an agent: nobody takes over.
    notices.clear();
    router.pendingTeamBindRoomID = "room-y";
    // Ondrel is now the one agent returned, and it was not created, which gives 0 of 3. With no
    // member to propose as lead, the advice changes to adding an agent, and the two refused
    // personas follow in crew order.
    casting.failing = {"r-qa", "r-dev"};
    ASSERT_TRUE(
        TestSupport::runTask(deployment.deployTeam({ondrel, qa, dev}, "dev-pod", "Dev Pod", "ws")));
    EXPECT_EQ(notices,
              QStringList {"Deployed \u201cDev Pod\u201d: 0 of 3 agents started. Ondrel "
                           "didn\u2019t start: this workspace runs no managed coordinator. For a "
                           "lead that runs here, add an agent to the team and make it the lead. "
                           "Quinn couldn\u2019t be added to the workspace. Dev couldn\u2019t be "
                           "added to the workspace."});
}

// Casting is still asked once, with no recipes and no lead. No team is recorded and the room is
// not bound, so there is no room to open, but the waiting room id is cleared and the selection
// moves to Work.
TEST_F(TeamDeploymentTest, AnEmptyCrewRecordsNothingAndStillGoesToRooms)
{
    router.pendingTeamBindRoomID = "room-x";
    ASSERT_TRUE(TestSupport::runTask(deployment.deployTeam({}, "team", "", "ws")));
    ASSERT_EQ(casting.mints.size(), 1);
    EXPECT_EQ(casting.mints.first().lead, std::nullopt);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_FALSE(store.teamByRoom().contains("room-x"));
    EXPECT_FALSE(router.pendingTeamBindRoomID.has_value()) << "cleared all the same";
    EXPECT_FALSE(router.pendingWorkPackageID.has_value());
    EXPECT_EQ(recruitLines, QStringList {"Deployed \"\" · 0/0 agents"});
    EXPECT_EQ(objectSyncs, 1);
    EXPECT_EQ(router.selection(), AppDestination::Work);
}

// The lead's seat in the team answers the call, so no mint is made for the team's scope. The one
// mint recorded fills r-dev's place in room-a, the bound room where the lead also sits.
TEST_F(TeamDeploymentTest, ANewLeadWithATeamSeatMintsNothingAndMovesTheOverrides)
{
    library.seats.insert(seatKey("r-lead", "night-shift"), "agt-lead-team");
    // Differs from the seat on purpose: the answer "agt-lead-team" shows that the seat counts, not
    // the lead recorded with the deployment.
    library.deployed.first().leadAgentId = "agt-recorded";
    // Each room's coordinator is its lead already: its seat in the room, else the team's seat.
    library.overrides.byRoom = {{"room-a", "agt-lead-a"}, {"room-b", "agt-lead-team"}};
    library.write();
    // The outer optional comes from running the task, the inner one is seatNewLead's own answer.
    // Hence has_value() is checked before the answer is read.
    std::optional<std::optional<QString>> lead
        = TestSupport::runTask(deployment.seatNewLead("night-shift", "ws"));
    ASSERT_TRUE(lead.has_value());
    EXPECT_EQ(*lead, "agt-lead-team");
    EXPECT_TRUE(library.overrides.writes.isEmpty()) << "no coordinator named a former lead";
    ASSERT_EQ(casting.mints.size(), 1) << "only the re-seat of room-a";
    EXPECT_EQ(casting.mints.first().scope, "room-a");
    EXPECT_EQ(castingLines.last(), "Seated the new lead of \"Night Shift\"");
}

// The fixture gives the lead no seat in the team's scope, so a mint is tried, and seatNothing
// makes it return no agent. The roster is refreshed even then, but no deployment is recorded and
// no line logged.
TEST_F(TeamDeploymentTest, ALeadMintWithoutALeadReturnsNothingAndRecordsNothing)
{
    casting.seatNothing = true;
    std::optional<std::optional<QString>> lead
        = TestSupport::runTask(deployment.seatNewLead("night-shift", "ws"));
    ASSERT_TRUE(lead.has_value());
    EXPECT_EQ(*lead, std::nullopt);
    EXPECT_TRUE(recorded.isEmpty());
    EXPECT_TRUE(castingLines.isEmpty());
    EXPECT_EQ(rosterRefreshes, 1);

    // A team that is gone, or a lead outside its crew, answers nothing at once.
    EXPECT_EQ(*TestSupport::runTask(deployment.seatNewLead("gone", "ws")), std::nullopt);
    casting.crews["night-shift"].leadRecipeId = "r-elsewhere";
    EXPECT_EQ(*TestSupport::runTask(deployment.seatNewLead("night-shift", "ws")), std::nullopt);
}

// The id is looked up among the saved teams alone: no id, or one not on that list, gives Home.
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
    TestSupport::RecipeFolder library;
    // Starts on Journal, so the selection of Team below must come from composeTeamFromCrew.
    DashboardRouter router(AppDestination::Journal);
    const QList<CrewPreset> crews {{"crew-a", "Builders", "build", "", {"r1", "r2"}}};
    composeTeamFromCrew(library.store, router, {}, crews, "crew-z");
    ASSERT_EQ(library.store.savedTeams().size(), 1);
    const SavedTeam unnamed = library.store.savedTeams().first();
    EXPECT_EQ(unnamed.leadRecipeId, "ondrel-managed");
    EXPECT_TRUE(unnamed.memberRecipeIds.isEmpty());
    EXPECT_EQ(router.manageTeamId, unnamed.id);
    EXPECT_EQ(router.selection(), AppDestination::Team);
    // The new team is added after the unnamed one, so last() finds it. It takes its name and the
    // members r1 and r2 from the preset, while the lead is again the managed coordinator.
    composeTeamFromCrew(library.store, router, {}, crews, "crew-a");
    ASSERT_EQ(library.store.savedTeams().size(), 2);
    const SavedTeam builders = library.store.savedTeams().last();
    EXPECT_EQ(builders.name, "Builders");
    EXPECT_EQ(builders.leadRecipeId, "ondrel-managed");
    EXPECT_EQ(builders.memberRecipeIds.size(), 2);
    EXPECT_EQ(router.manageTeamId, builders.id);
    // Letters become lower case, the two spaces become one hyphen, and the mark at the end leaves
    // none behind. Where no letter or digit is left, the slug is "team", so it is never empty.
    EXPECT_EQ(teamSlug("Night  Shift!"), "night-shift");
    EXPECT_EQ(teamSlug("!!"), "team");
    EXPECT_EQ(teamSlug(""), "team");
}

} // namespace team_deployment_test
