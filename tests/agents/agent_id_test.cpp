/*
 * Checks that aliases of an agent's id fold to one canonical id, and that the wake and busy
 * registries treat those aliases as the same agent. Each registry test marks an agent with a
 * cancellation token and clears it twice, while a signal spy tells a real change from a silent
 * call. What a count covers depends on where the spy is attached.
 */
#include "agents/agent_busy_registry.h"
#include "agents/agent_id.h"
#include "agents/agent_wake_registry.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct CanonicalCase
{
    // Becomes the test's name suffix, so it must be unique within the suite and hold just letters,
    // digits or underscores.
    const char *name;
    QString id;
    QString canonical;
};

class CanonicalAgentIdTest : public testing::TestWithParam<CanonicalCase>
{
};

TEST_P(CanonicalAgentIdTest, FoldsAliases)
{
    EXPECT_EQ(canonicalAgentID(GetParam().id), GetParam().canonical);
}

// An id without an alias is still lowercased (Coder-2 becomes coder-2), and a null id stays empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalAgentIdTest,
    testing::Values(
        CanonicalCase {"ClaudeMcp", QStringLiteral("claude-mcp"), QStringLiteral("claude")},
        CanonicalCase {"ClaudeCodeUpper", QStringLiteral("Claude-Code"), QStringLiteral("claude")},
        CanonicalCase {"CursorMcp", QStringLiteral("cursor-mcp"), QStringLiteral("cursor")},
        CanonicalCase {"CodexMcp", QStringLiteral("codex-mcp"), QStringLiteral("codex")},
        CanonicalCase {"Agy", QStringLiteral("AGY"), QStringLiteral("antigravity")},
        CanonicalCase {"AntigravityCli", QStringLiteral("antigravity-cli"),
                       QStringLiteral("antigravity")},
        CanonicalCase {"Ollama", QStringLiteral("ollama"), QStringLiteral("ollama")},
        CanonicalCase {"OtherLowercased", QStringLiteral("Coder-2"), QStringLiteral("coder-2")},
        CanonicalCase {"Empty", QString(), QString()}),
    [](const testing::TestParamInfo<CanonicalCase> &info) { return info.param.name; });

TEST(AgentWakeRegistryTest, ClearCancelsTimeoutAndNotifiesOnlyWhenWaking)
{
    AgentWakeRegistry registry;
    QSignalSpy changed(&registry, &AgentWakeRegistry::changed);
    auto timeout = TallowinKit::Cancellation::create();
    registry.markWaking(QStringLiteral("claude-mcp"), timeout);
    // Marked as claude-mcp but cleared as claude: this works because the registry folds both to
    // one key.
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
    // Attached after mark(), so the counts below leave out any signal from marking.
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
