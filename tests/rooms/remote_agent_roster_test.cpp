// Where remote agents stand in the roster: only in their own room, only while live, and beside a
// team's members.
#include "rooms/setup/remote_agent_roster.h"

#include "roster_agents.h"

#include <gtest/gtest.h>

namespace remote_agent_roster_test {

namespace {

// Keeps the roster's order, so the comparisons below check the order as well as the membership.
QStringList ids(const QList<DiscussionAgent> &agents)
{
    QStringList out;
    for (const DiscussionAgent &a : agents)
        out << a.agentId;
    return out;
}

TEST(RemoteAgentRoster, OnlyInTheirOwnRoom)
{
    // Of the three remote agents only r1 is both active and in wp_1: r2 is revoked and r3 belongs
    // to wp_2. The kind " Remote " must match despite its spaces and capital letter.
    const QList<DiscussionAgent> roster {
        rosterAgent("claude", "claude", {.rowId = "claude", .kind = "claude"}),
        rosterAgent("human", "human", {.rowId = "human", .kind = "human"}),
        rosterAgent("r1", "r1",
                    {.rowId = "r1",
                     .kind = " Remote ",
                     .remote = DiscussionAgent::Remote {"wp_1", std::nullopt, "active"}}),
        rosterAgent("r2", "r2",
                    {.rowId = "r2",
                     .kind = "remote",
                     .remote = DiscussionAgent::Remote {"wp_1", std::nullopt, "revoked"}}),
        rosterAgent("r3", "r3",
                    {.rowId = "r3",
                     .kind = "remote",
                     .remote = DiscussionAgent::Remote {"wp_2", std::nullopt, "active"}}),
        rosterAgent("codex", "codex", {.rowId = "codex", .kind = "codex"}),
    };
    EXPECT_EQ(ids(remoteAgentsInRoom(roster, QString("wp_1"))), QStringList {"r1"});
    // An empty room id counts as no room, the same as a missing one.
    EXPECT_TRUE(remoteAgentsInRoom(roster, QString()).isEmpty());
    EXPECT_TRUE(remoteAgentsInRoom(roster, std::nullopt).isEmpty());

    // Without a member set every local agent stays; without a room no remote agent does.
    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, std::nullopt)),
              (QStringList {"claude", "human", "codex"}));
    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, QString("wp_1"))),
              (QStringList {"claude", "human", "r1", "codex"}));
    // An empty member set differs from a missing one: it drops claude and codex. The human and the
    // room's live remote agents stay even though the set does not name them.
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {}, QString("wp_1"))),
              (QStringList {"human", "r1"}));
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {"codex"}, QString("wp_2"))),
              (QStringList {"human", "r3", "codex"}));

    // The room's remote agents go after the agents already in the list.
    EXPECT_EQ(ids(addingRoomRemoteAgents(
                  {rosterAgent("claude", "claude", {.rowId = "claude", .kind = "claude"})}, roster,
                  QString("wp_1"))),
              (QStringList {"claude", "r1"}));
    // Ids are compared without regard to case: "R1" is already there, so "r1" from the roster is
    // not added a second time.
    EXPECT_EQ(
        ids(addingRoomRemoteAgents({rosterAgent("R1", "R1", {.rowId = "R1", .kind = "remote"})},
                                   roster, QString("wp_1"))),
        (QStringList {"R1"}));
}

} // namespace

} // namespace remote_agent_roster_test
