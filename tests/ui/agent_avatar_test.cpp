#include "ui/agents/agent_avatar.h"

#include "ui/kit/tokens.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_avatar_test {

namespace {

struct IndexCase
{
    const char *name;
    std::optional<QString> agentId;
    std::optional<int> override;
    std::optional<int> index;
};

class AgentAvatarIndexTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(AgentAvatarIndexTest, PicksThePicture)
{
    const IndexCase &c = GetParam();
    const AgentAvatar avatar(c.agentId, "Name", std::nullopt, 16, true, c.override);
    EXPECT_EQ(avatar.avatarIndex(), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AgentAvatarIndexTest,
    testing::Values(IndexCase {"Override", QString("claude"), 3, 3},
                    IndexCase {"OverrideZeroIgnored", QString("claude"), 0, std::nullopt},
                    IndexCase {"OverrideNineIgnored", std::nullopt, 9, std::nullopt},
                    IndexCase {"ManagedSeat", QString("Ondrel"), std::nullopt, 0},
                    IndexCase {"NoAgent", std::nullopt, std::nullopt, std::nullopt},
                    IndexCase {"Unbound", QString("codex"), std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<IndexCase> &info) { return info.param.name; });

TEST(AgentAvatarTest, AnOfflineAgentsInitialSitsOnTheMutedDisc)
{
    const auto centre = [](bool online) {
        AgentAvatar avatar(QString("claude"), "Claude", std::nullopt, 32, online);
        // Just inside the disc's edge, away from the initial.
        return avatar.grab().toImage().pixelColor(16, 2).rgb();
    };
    EXPECT_EQ(centre(true), QColor::fromRgbF(0.66f, 0.33f, 0.97f).rgb());
    EXPECT_EQ(centre(false), Tokens::inkTertiary.resolve(ColorScheme::Light).rgb());
}

} // namespace

} // namespace agent_avatar_test
