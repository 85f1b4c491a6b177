// The teams home's reading of the running team: the live flag of a saved team, the agents a
// deployed team seats, and those seats grouped by the persona bound to them.
#include "teams/home/teams_home_cast.h"

#include <gtest/gtest.h>

namespace teams_home_cast_test {

namespace {

// `current` is optional because there may be no current team at all.
struct LiveCase
{
    const char *name;
    QString teamId;
    std::optional<QString> current;
    QList<DeployedTeam> deployed;
    bool live;
};

class IsLiveTest : public testing::TestWithParam<LiveCase>
{
};

// Neither condition is enough alone: a current id can name a team that is not deployed, and a
// deployed team need not be the current one.
TEST_P(IsLiveTest, NeedsTheCurrentIdAndADeployedTeam)
{
    const LiveCase &c = GetParam();
    EXPECT_EQ(TeamsHome::isLive(c.teamId, c.current, c.deployed), c.live);
}

// Shared by the rows below, so that the ids they pass are the one thing that varies while a team
// is deployed.
const QList<DeployedTeam> kDeployed {DeployedTeam {.id = "night-desk", .name = "Night Desk"}};

// Each later row changes one input of the first, which is the one live case. Ids are compared
// exactly: "Night-Desk" does not match "night-desk".
INSTANTIATE_TEST_SUITE_P(
    Table, IsLiveTest,
    testing::Values(LiveCase {"currentAndDeployed", "night-desk", "night-desk", kDeployed, true},
                    LiveCase {"noCurrentTeam", "night-desk", std::nullopt, kDeployed, false},
                    LiveCase {"anotherTeamIsCurrent", "night-desk", "dev-pod", kDeployed, false},
                    LiveCase {"currentButNotDeployed", "night-desk", "night-desk", {}, false},
                    LiveCase {"caseMatters", "night-desk", "Night-Desk", kDeployed, false}),
    [](const auto &info) { return std::string(info.param.name); });

// `loaded` is separate from the roster because an empty list can mean either that no agents exist
// or that they are not known yet.
struct SeatedCase
{
    const char *name;
    QList<DiscussionAgent> roster;
    bool loaded;
    bool seated;
};

class SeatedInWorkspaceTest : public testing::TestWithParam<SeatedCase>
{
};

// One agent of the team in the roster is enough; the others may be missing.
TEST_P(SeatedInWorkspaceTest, TheLoadedRosterMustListOneOfTheTeamsAgents)
{
    const DeployedTeam team {.id = "web-crew", .leadAgentId = "ada", .agentIds = {"ada", "bo"}};
    const SeatedCase &c = GetParam();
    EXPECT_EQ(TeamsHome::seatedInWorkspace(team, c.roster, c.loaded), c.seated);
}

// The first and last rows have the same empty roster and opposite results. Before loading, the
// team counts as seated, so absence is not reported on the strength of a list that has yet to
// arrive. Agent ids match in any case here, "Ada" for "ada", unlike the team ids above.
INSTANTIATE_TEST_SUITE_P(
    Table, SeatedInWorkspaceTest,
    testing::Values(
        SeatedCase {"aFreshWorkspace", {}, true, false},
        SeatedCase {"onlyOtherAgents", {DiscussionAgent {.agentId = "coder"}}, true, false},
        SeatedCase {"oneMemberListed", {DiscussionAgent {.agentId = "bo"}}, true, true},
        SeatedCase {"listedUnderAnotherCase", {DiscussionAgent {.agentId = "Ada"}}, true, true},
        SeatedCase {"beforeTheRosterLoaded", {}, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The team is given whole, since the ids come from two of its fields, the lead and the agent list.
struct AgentIdsCase
{
    const char *name;
    DeployedTeam team;
    QStringList ids;
};

class AgentIdsTest : public testing::TestWithParam<AgentIdsCase>
{
};

TEST_P(AgentIdsTest, LeadFirstWithoutEmptiesOrRepeats)
{
    EXPECT_EQ(TeamsHome::agentIds(GetParam().team), GetParam().ids);
}

// In the second row the lead is empty and the agents are a, "", b, a, which leaves a and b. In the
// third, a leads and is listed again after b; the first place counts, so a stays in front.
INSTANTIATE_TEST_SUITE_P(
    Table, AgentIdsTest,
    testing::Values(
        AgentIdsCase {"leadThenAgents",
                      DeployedTeam {.id = "t", .leadAgentId = "lead", .agentIds = {"a", "b"}},
                      {"lead", "a", "b"}},
        AgentIdsCase {"emptyLeadAndRepeats",
                      DeployedTeam {.id = "t", .leadAgentId = "", .agentIds = {"a", "", "b", "a"}},
                      {"a", "b"}},
        AgentIdsCase {"leadRepeatedAmongAgents",
                      DeployedTeam {.id = "t", .leadAgentId = "a", .agentIds = {"b", "a"}},
                      {"a", "b"}},
        AgentIdsCase {"nothingSeated", DeployedTeam {.id = "t"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// `bindings` maps an agent to its persona; a group is a persona id followed by the agents seated
// for it.
struct GroupsCase
{
    const char *name;
    QStringList agentIds;
    QHash<QString, QString> bindings;
    QList<TeamsHome::PersonaGroup> groups;
};

class PersonaGroupsTest : public testing::TestWithParam<GroupsCase>
{
};

// The groups are compared as a list, so their order matters as well as their content.
TEST_P(PersonaGroupsTest, GroupsSeatsByBoundPersona)
{
    const GroupsCase &c = GetParam();
    EXPECT_EQ(TeamsHome::personaGroups(c.agentIds, c.bindings), c.groups);
}

// Groups follow the first seat of each persona: ada-1 opens "ada", bo-1 opens "bo", and ada-2
// joins the first group. An agent without a binding forms a group under its own id, with its
// capitals kept. "claude-mcp" finds its persona through "claude" but is listed under its own id. A
// binding without a seat makes no group.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonaGroupsTest,
    testing::Values(GroupsCase {"twoSeatsOfOnePersona",
                                {"ada-1", "bo-1", "ada-2"},
                                {{"ada-1", "ada"}, {"ada-2", "ada"}, {"bo-1", "bo"}},
                                {{"ada", {"ada-1", "ada-2"}}, {"bo", {"bo-1"}}}},
                    GroupsCase {"unboundSeatKeepsItsRawId",
                                {"Stray-Agent", "ada-1"},
                                {{"ada-1", "ada"}},
                                {{"Stray-Agent", {"Stray-Agent"}}, {"ada", {"ada-1"}}}},
                    GroupsCase {"aliasFoundThroughItsCanonicalId",
                                {"claude-mcp"},
                                {{"claude", "reviewer"}},
                                {{"reviewer", {"claude-mcp"}}}},
                    GroupsCase {"nothing", {}, {{"a", "b"}}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace teams_home_cast_test
