#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_registries_test {

namespace {

TEST(AgentWakeRegistryTest, ClearCancelsTimeoutAndNotifiesOnlyWhenWaking)
{
    AgentWakeRegistry registry;
    QSignalSpy changed(&registry, &AgentWakeRegistry::changed);
    auto timeout = TallowinKit::Cancellation::create();
    registry.markWaking(QStringLiteral("claude-mcp"), timeout);
    registry.clear(QStringLiteral("claude"));
    EXPECT_TRUE(timeout->isCancelled());
    EXPECT_FALSE(registry.isWaking(QStringLiteral("claude")));
    registry.clear(QStringLiteral("claude"));
    EXPECT_EQ(changed.count(), 2); // marked, cleared; the second clear is silent
}

TEST(AgentBusyRegistryTest, SawOppositeIsSilentAndClearNotifiesOnce)
{
    AgentBusyRegistry registry;
    auto timeout = TallowinKit::Cancellation::create();
    registry.mark(QStringLiteral("codex"), {QStringLiteral("Starting"), true, false}, timeout);
    QSignalSpy changed(&registry, &AgentBusyRegistry::changed);
    registry.markSawOpposite(QStringLiteral("codex-mcp"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(registry.entry(QStringLiteral("codex"))->sawOpposite);
    registry.clear(QStringLiteral("codex"));
    registry.clear(QStringLiteral("codex"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(timeout->isCancelled());
    EXPECT_FALSE(registry.entry(QStringLiteral("codex")));
}

} // namespace

} // namespace agent_registries_test
