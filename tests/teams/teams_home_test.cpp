// The teams home's lookups: a deployed team by id, and ids ordered recent first.
#include "teams/home/teams_home.h"

#include <gtest/gtest.h>

namespace teams_home_test {

namespace {

// Two entries share the id "b" on purpose: a lookup that returned the last match would give "Beta
// again" and fail the FirstOfTwoWithTheId row.
const QList<DeployedTeam> kTeams {
    DeployedTeam {.id = "a", .name = "Alpha", .leadAgentId = "lead-a"},
    DeployedTeam {.id = "b", .name = "Beta", .leadAgentId = "lead-b"},
    DeployedTeam {.id = "b", .name = "Beta again", .leadAgentId = "lead-b2"},
};

struct TeamCase
{
    const char *name;
    std::optional<QString> id;
    QList<DeployedTeam> teams;
    // No value means the lookup must find nothing.
    std::optional<QString> expectedName;
};

class DeployedTeamTest : public testing::TestWithParam<TeamCase>
{
};

TEST_P(DeployedTeamTest, FindsTheFirstWithTheId)
{
    const std::optional<DeployedTeam> team
        = TeamsHome::deployedTeam(GetParam().id, GetParam().teams);
    // This has to be an ASSERT: once both sides agree on having a value, a found team guarantees
    // that the expected name below can be dereferenced.
    ASSERT_EQ(team.has_value(), GetParam().expectedName.has_value());
    if (team)
        EXPECT_EQ(team->name, *GetParam().expectedName);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeployedTeamTest,
    testing::Values(TeamCase {"NoId", std::nullopt, kTeams, std::nullopt},
                    TeamCase {"Match", QString("a"), kTeams, QString("Alpha")},
                    TeamCase {"FirstOfTwoWithTheId", QString("b"), kTeams, QString("Beta")},
                    TeamCase {"NoMatch", QString("c"), kTeams, std::nullopt},
                    TeamCase {"EmptyIdMatchesNone", QString(""), kTeams, std::nullopt},
                    TeamCase {"EmptyList", QString("a"), {}, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct OrderCase
{
    const char *name;
    QStringList ids;
    QStringList recent;
    // The whole result, order included. It holds just the entries of ids, so a recent id that is
    // missing from ids must not appear here.
    QStringList expected;
};

class OrderedTest : public testing::TestWithParam<OrderCase>
{
};

TEST_P(OrderedTest, PutsRecentFirstInRecentOrder)
{
    EXPECT_EQ(TeamsHome::ordered(GetParam().ids, GetParam().recent), GetParam().expected);
}

// In RecentOrderWins, recent is r3, x, r1: r3 and r1 come first in that order, x is dropped
// because ids lacks it, and r2 follows as the remainder. The lambda turns each row's name into the
// test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, OrderedTest,
    testing::Values(
        OrderCase {"NoRecent", {"r1", "r2"}, {}, {"r1", "r2"}}, OrderCase {"NoIds", {}, {"r1"}, {}},
        OrderCase {"OnlyTheLargerIsRecent", {"r1", "r2"}, {"r2"}, {"r2", "r1"}},
        OrderCase {"RecentOrderWins", {"r1", "r2", "r3"}, {"r3", "x", "r1"}, {"r3", "r1", "r2"}},
        OrderCase {"RecentNotInIdsIsLeftOut", {"r1"}, {"x", "y"}, {"r1"}},
        OrderCase {"RepeatedRecentCountsOnce", {"r1", "r2"}, {"r2", "r2"}, {"r2", "r1"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace teams_home_test
