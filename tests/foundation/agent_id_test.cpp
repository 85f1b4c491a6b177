/*
 * Runs canonicalAgentID over a table of ids, one named test for each row, and compares the result
 * with the expected id.
 */
#include "foundation/agent_id.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_id_test {

namespace {

struct CanonicalCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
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

// Case is folded along with the aliases: "AGY" gives "antigravity", while "Coder-2" has no alias
// and is just lowercased. A null id gives an empty one.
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

} // namespace

} // namespace agent_id_test
