/*
 * Checks the colour, initial and label that senderAvatarStyle() derives from a sender's name, an
 * optional custom colour and the agent flag. A table supplies the inputs and expected results, and
 * one parameterised test runs once per row. The rows also fix the precedence: a readable custom
 * colour wins, then a match on the agent's name, then the muted style without a colour.
 */
#include "discussion/sender_avatar_style.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace sender_avatar_style_test {

namespace {

using Rgb = std::optional<std::array<double, 3>>;

struct StyleCase
{
    const char *name;
    QString sender;
    std::optional<QString> colorHex;
    bool isAgent;
    // Empty means the style must carry no colour at all, which is different from black.
    Rgb color;
    QString initial;
    std::optional<QString> label;
};

class SenderAvatarStyleTest : public testing::TestWithParam<StyleCase>
{
};

TEST_P(SenderAvatarStyleTest, ColourInitialAndLabel)
{
    const StyleCase &c = GetParam();
    const SenderAvatarStyle style = senderAvatarStyle(c.sender, c.colorHex, c.isAgent);
    // Has to be an ASSERT: the loop below dereferences both optionals, and a mere EXPECT would
    // carry on into an empty one.
    ASSERT_EQ(style.color.has_value(), c.color.has_value());
    if (c.color) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR((*style.color)[i], (*c.color)[i], 1e-6);
    }
    EXPECT_EQ(style.initial, c.initial);
    EXPECT_EQ(style.label, c.label);
}

// Hex input is trimmed, and three digits are doubled, so #0f0 gives 0, 1, 0. Two digits are
// invalid and fall back to the name's colour. Names match in any letter case and inside longer
// text; when two known names occur, the order of the checks decides. A blank name yields "?".
INSTANTIATE_TEST_SUITE_P(
    Table, SenderAvatarStyleTest,
    testing::Values(StyleCase {"CustomSixDigits", "Ada", QString(" #FF0000 "), true,
                               Rgb({1.0, 0.0, 0.0}), "A", QString("Agent")},
                    StyleCase {"CustomThreeDigits", "Ada", QString("#0f0"), false,
                               Rgb({0.0, 1.0, 0.0}), "A", std::nullopt},
                    StyleCase {"InvalidHexFallsBack", "Claude Code", QString("#12"), true,
                               Rgb({0.66, 0.33, 0.97}), "C", QString("Agent")},
                    StyleCase {"CursorBeforeClaude", "cursor and claude", std::nullopt, true,
                               Rgb({0.23, 0.51, 0.96}), "C", QString("Agent")},
                    StyleCase {"Codex", "my CODEX", std::nullopt, true, Rgb({0.08, 0.72, 0.65}),
                               "M", QString("Agent")},
                    StyleCase {"OtherAgentIsMuted", "Helper", std::nullopt, true, std::nullopt, "H",
                               QString("Agent")},
                    StyleCase {"Person", "You", std::nullopt, false, Rgb({0.39, 0.40, 0.95}), "Y",
                               QString("You")},
                    StyleCase {"BlankName", "   ", std::nullopt, true, std::nullopt, "?",
                               QString("Agent")}),
    [](const testing::TestParamInfo<StyleCase> &info) { return info.param.name; });

} // namespace

} // namespace sender_avatar_style_test
