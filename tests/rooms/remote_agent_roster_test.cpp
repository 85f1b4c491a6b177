// Where remote agents stand in the roster: only in their own room, only while live, and beside a
// team's members.
#include "rooms/setup/remote_agent_roster.h"

#include <gtest/gtest.h>

namespace remote_agent_roster_test {

namespace {

DiscussionAgent agent(const QString &id, const QString &kind,
                      std::optional<DiscussionAgent::Remote> remote = std::nullopt)
{
    return DiscussionAgent {
        .id = id, .agentId = id, .displayName = id, .kind = kind, .remote = std::move(remote)};
}

QStringList ids(const QList<DiscussionAgent> &agents)
{
    QStringList out;
    for (const DiscussionAgent &a : agents)
        out << a.agentId;
    return out;
}

TEST(RemoteAgentRoster, OnlyInTheirOwnRoom)
{
    const QList<DiscussionAgent> roster {
        agent("claude", "claude"),
        agent("human", "human"),
        agent("r1", " Remote ", DiscussionAgent::Remote {"wp_1", std::nullopt, "active"}),
        agent("r2", "remote", DiscussionAgent::Remote {"wp_1", std::nullopt, "revoked"}),
        agent("r3", "remote", DiscussionAgent::Remote {"wp_2", std::nullopt, "active"}),
        agent("codex", "codex"),
    };
    EXPECT_EQ(ids(remoteAgentsInRoom(roster, QString("wp_1"))), QStringList {"r1"});
    EXPECT_TRUE(remoteAgentsInRoom(roster, QString()).isEmpty());
    EXPECT_TRUE(remoteAgentsInRoom(roster, std::nullopt).isEmpty());

    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, std::nullopt)),
              (QStringList {"claude", "human", "codex"}));
    EXPECT_EQ(ids(scopedRoster(roster, std::nullopt, QString("wp_1"))),
              (QStringList {"claude", "human", "r1", "codex"}));
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {}, QString("wp_1"))),
              (QStringList {"human", "r1"}));
    EXPECT_EQ(ids(scopedRoster(roster, QSet<QString> {"codex"}, QString("wp_2"))),
              (QStringList {"human", "r3", "codex"}));

    EXPECT_EQ(ids(addingRoomRemoteAgents({agent("claude", "claude")}, roster, QString("wp_1"))),
              (QStringList {"claude", "r1"}));
    EXPECT_EQ(ids(addingRoomRemoteAgents({agent("R1", "remote")}, roster, QString("wp_1"))),
              (QStringList {"R1"}));
}

} // namespace

} // namespace remote_agent_roster_test
