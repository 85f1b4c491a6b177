/*
 * Checks which status a single agent has after LocalHostPresence::reconcile weighs the server's
 * word against what this machine knows to be running. Each case carries its own presence value and
 * agent fields; the one parameterized test builds the agent from them and compares the status that
 * comes back. The cases cover a synced and an unsynced presence, because the two differ in which
 * kinds they turn offline.
 */
#include "realtime/local_host_presence.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace local_host_presence_test {

namespace {

struct ReconcileCase
{
    const char *name;
    LocalHostPresence presence;
    std::optional<QString> kind;
    std::optional<QString> status;
    std::optional<QString> hostId;
    std::optional<QString> expectedStatus;
};

class ReconcileTest : public testing::TestWithParam<ReconcileCase>
{
};

TEST_P(ReconcileTest, TurnsStaleLocalAgentsOffline)
{
    const ReconcileCase &c = GetParam();
    DiscussionAgent agent {
        .agentId = QStringLiteral("claude-mcp"), .effectiveStatus = c.status, .kind = c.kind};
    // Without a hostId the agent carries no host at all, which is a different input from being
    // hosted on another machine.
    if (c.hostId)
        agent.hostedBy = DiscussionAgent::HostedBy {*c.hostId, QStringLiteral("Desk"), {}};
    const auto result = c.presence.reconcile({agent});
    // The list must keep its one agent: a stale one changes status but is not removed. Stopping
    // here also keeps first() from reading an empty list.
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result.first().effectiveStatus, c.expectedStatus);
}

const QString online = QStringLiteral("online");
const QString offline = QStringLiteral("offline");
// With nothing running on host-1, an online claude agent turns offline if it is hosted on host-1
// or names no host, but keeps its status if it is hosted on host-2.
const LocalHostPresence syncedRunningNothing {{}, QStringLiteral("host-1"), true};
const LocalHostPresence syncedRunningClaude {
    {QStringLiteral("claude")}, QStringLiteral("host-1"), true};
// Before the first sync there is neither a host id nor a running set to compare with, so the kind
// alone decides: claude goes offline and openai keeps the server's status.
const LocalHostPresence notSynced {{}, std::nullopt, false};

// Kinds with stray spaces, a newline or capitals must still be recognized, as " Claude\n" is. The
// status gets no such leniency: "Online" is not "online" and passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    testing::Values(
        ReconcileCase {"SyncedNotLiveHostedHere", syncedRunningNothing, QStringLiteral("claude"),
                       online, QStringLiteral("host-1"), offline},
        ReconcileCase {"SyncedNotLiveNoHost", syncedRunningNothing, QStringLiteral("claude"),
                       online, std::nullopt, offline},
        ReconcileCase {"SyncedLiveStaysOnline", syncedRunningClaude, QStringLiteral("claude"),
                       online, QStringLiteral("host-1"), online},
        ReconcileCase {"OtherHostKeepsServerWord", syncedRunningNothing, QStringLiteral("claude"),
                       online, QStringLiteral("host-2"), online},
        ReconcileCase {"RemoteKindKept", syncedRunningNothing, QStringLiteral(" Remote "), online,
                       std::nullopt, online},
        ReconcileCase {"ServerHostedSeatKept", syncedRunningNothing, QStringLiteral("Tallowin "),
                       online, std::nullopt, online},
        ReconcileCase {"NotSyncedCliKindOffline", notSynced, QStringLiteral(" Claude\n"), online,
                       std::nullopt, offline},
        ReconcileCase {"NotSyncedProviderKept", notSynced, QStringLiteral("openai"), online,
                       std::nullopt, online},
        ReconcileCase {"CapitalOnlineUntouched", syncedRunningNothing, QStringLiteral("claude"),
                       QStringLiteral("Online"), std::nullopt, QStringLiteral("Online")}),
    [](const testing::TestParamInfo<ReconcileCase> &info) { return info.param.name; });

} // namespace

} // namespace local_host_presence_test
