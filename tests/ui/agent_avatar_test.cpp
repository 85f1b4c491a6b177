/*
 * Checks which picture an agent's avatar shows, how the avatar is painted, and how the thinking
 * dots pulse. The picture choice and the dot poses are plain functions driven by tables, while the
 * painting is checked by grabbing a widget and reading single pixels. The small stores stand in
 * for the persona store and reach an avatar through setRecipes, which each test calls before it
 * reads a pixel that depends on them.
 */
#include "ui/agents/agent_avatar.h"
#include "ui/agents/thinking_dots.h"

#include "teams/recipe_store.h"
#include "ui/kit/tokens.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace agent_avatar_test {

using namespace std::chrono_literals;

namespace {

struct IndexCase
{
    const char *name;
    std::optional<QString> agentId;
    std::optional<int> override;
    QHash<QString, int> bindings;
    std::optional<int> index;
};

class AgentAvatarIndexTest : public testing::TestWithParam<IndexCase>
{
};

TEST_P(AgentAvatarIndexTest, PicksThePicture)
{
    const IndexCase &c = GetParam();
    EXPECT_EQ(agentAvatarIndex(c.agentId, c.override, c.bindings), c.index);
}

// The order of precedence is override, managed seat, binding. An override counts only inside the
// picture range: 0 and 9 are passed over as if none were given. The managed seat is matched
// without regard to letter case and gives 0 even when a binding says 4. A binding is looked up by
// exact case and returned as stored, even 12.
INSTANTIATE_TEST_SUITE_P(
    Table, AgentAvatarIndexTest,
    testing::Values(
        IndexCase {"Override", QString("claude"), 3, {{"claude", 5}}, 3},
        IndexCase {"OverrideZeroIgnored", QString("claude"), 0, {}, std::nullopt},
        IndexCase {"OverrideNineIgnored", std::nullopt, 9, {}, std::nullopt},
        IndexCase {"ManagedSeat", QString("Ondrel"), std::nullopt, {}, 0},
        IndexCase {"ManagedSeatBeatsABinding", QString("ondrel"), std::nullopt, {{"ondrel", 4}}, 0},
        IndexCase {"Bound", QString("codex"), std::nullopt, {{"codex", 6}}, 6},
        IndexCase {"BindingIsNotRangeChecked", QString("codex"), std::nullopt, {{"codex", 12}}, 12},
        IndexCase {"BindingKeepsLetterCase",
                   QString("claude"),
                   std::nullopt,
                   {{"Claude", 2}},
                   std::nullopt},
        IndexCase {"NoAgent", std::nullopt, std::nullopt, {}, std::nullopt},
        IndexCase {"Unbound", QString("codex"), std::nullopt, {}, std::nullopt}),
    [](const testing::TestParamInfo<IndexCase> &info) { return info.param.name; });

struct BindingStore final : PersonaReading
{
    QHash<QString, int> avatarByAgent() const override { return {{"codex", 3}}; }
};

QColor pixel(QWidget &widget, int x, int y)
{
    // The coordinates are pixels of the grabbed image, which equal widget coordinates at a device
    // pixel ratio of 1.
    return widget.grab().toImage().pixelColor(x, y);
}

TEST(AgentAvatarTest, AnOfflineAgentsInitialSitsOnTheMutedDisc)
{
    const auto centre = [](bool online) {
        AgentAvatar avatar(QString("claude"), "Claude", std::nullopt, 32, online);
        // Just inside the disc's edge, away from the initial.
        return pixel(avatar, 16, 2).rgb();
    };
    EXPECT_EQ(centre(true), QColor::fromRgbF(0.66f, 0.33f, 0.97f).rgb());
    EXPECT_EQ(centre(false), Tokens::inkTertiary.resolve(ColorScheme::Light).rgb());
}

TEST(AgentAvatarTest, EveryPictureOfTheSetIsCarried)
{
    // Index 0, the managed seat's picture, belongs to the set, so there are nine pictures and 9 is
    // the first index without one.
    for (int index = 0; index <= 8; ++index)
        EXPECT_FALSE(agentAvatarPicture(index, 40).isNull()) << index;
    EXPECT_TRUE(agentAvatarPicture(9, 40).isNull());
}

TEST(AgentAvatarTest, ABoundPictureShowsGreyWhenOfflineUnderTheAgentsRing)
{
    BindingStore store;
    const auto draw = [&](bool online) {
        auto avatar = std::make_unique<AgentAvatar>(QString("codex"), "Codex", QString("#FF0000"),
                                                    40, online);
        avatar->setRecipes(&store);
        return avatar;
    };
    auto online = draw(true);
    auto offline = draw(false);
    // Stops here if the binding did not reach the avatar, since the pixels below would then say
    // nothing about a picture.
    ASSERT_EQ(online->avatarIndex(), 3);
    const QColor live = pixel(*online, 20, 30);
    const QColor faded = pixel(*offline, 20, 30);
    // Saturation tells colour from grey whatever the brightness of the picture at that point.
    EXPECT_GT(live.hsvSaturationF(), 0.2);
    EXPECT_LT(faded.hsvSaturationF(), 0.05);
    // The ring keeps the agent's colour offline too: red, at 70 % over the picture.
    const QColor ring = pixel(*offline, 20, 0);
    // Over a grey of value g, red is 0.7 × 255 + 0.3 g and green is 0.3 g, so they differ by about
    // 178 for any grey. The margin of 60 leaves room for a softened edge.
    EXPECT_GT(ring.red(), ring.green() + 60);
}

struct PersonaStore final : PersonaReading
{
    std::optional<AgentRecipe> recipe(const QString &agentId) const override
    {
        if (agentId != "ada")
            return std::nullopt;
        // The persona's own id differs from the agent's, and it sets no avatar, so only its colour
        // can change the disc.
        AgentRecipe persona;
        persona.id = "ada-p";
        persona.name = "Ada";
        persona.colorHex = "#A855F7";
        return persona;
    }
};

// The colour the person chose for a persona is its agents' where the roster gives them none; a
// colour the agent carries stays its own.
TEST(AgentAvatarTest, AnAgentWithoutAColourOfItsOwnWearsItsPersonas)
{
    PersonaStore store;
    const auto disc = [&](const QString &agent, std::optional<QString> colorHex) {
        AgentAvatar avatar(agent, "Ada", std::move(colorHex), 32, true);
        avatar.setRecipes(&store);
        return pixel(avatar, 16, 2).rgb();
    };
    EXPECT_EQ(disc("ada", std::nullopt), QColor("#A855F7").rgb());
    // A colour of nothing but spaces counts as none.
    EXPECT_EQ(disc("ada", QString("  ")), QColor("#A855F7").rgb());
    EXPECT_EQ(disc("ada", QString("#00FF00")), QColor("#00FF00").rgb());
    // Without a colour or a persona the disc is muted even though the agent is online.
    EXPECT_EQ(disc("bo", std::nullopt), Tokens::inkTertiary.resolve(ColorScheme::Light).rgb());
}

TEST(AgentAvatarTest, ASmallAvatarStillDrawsItsRing)
{
    AgentAvatar avatar(QString("ondrel"), "Ondrel", QString("#00FF00"), 12, true);
    const QColor ring = pixel(avatar, 6, 0);
    EXPECT_GT(ring.green(), ring.red() + 60);
}

struct PoseCase
{
    const char *name;
    int index;
    std::chrono::milliseconds elapsed;
    ThinkingDotPose pose;
};

class ThinkingDotPoseTest : public testing::TestWithParam<PoseCase>
{
};

TEST_P(ThinkingDotPoseTest, Pulses)
{
    const PoseCase &c = GetParam();
    const ThinkingDotPose pose = thinkingDotPose(c.index, c.elapsed);
    EXPECT_NEAR(pose.opacity, c.pose.opacity, 1e-6);
    EXPECT_NEAR(pose.scale, c.pose.scale, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, ThinkingDotPoseTest,
                         testing::Values(PoseCase {"FirstAtRest", 0, 0ms, {0.3, 0.6}},
                                         PoseCase {"FirstFull", 0, 600ms, {1.0, 1.0}},
                                         PoseCase {"FirstHalfway", 0, 300ms, {0.65, 0.8}},
                                         PoseCase {"FirstBackAtRest", 0, 1200ms, {0.3, 0.6}},
                                         PoseCase {"SecondWaits", 1, 180ms, {0.3, 0.6}},
                                         PoseCase {"SecondFull", 1, 780ms, {1.0, 1.0}},
                                         PoseCase {"ThirdFull", 2, 960ms, {1.0, 1.0}},
                                         PoseCase {"ThirdFullAgain", 2, 3360ms, {1.0, 1.0}}),
                         [](const testing::TestParamInfo<PoseCase> &info) {
                             return info.param.name;
                         });

TEST(ThinkingDotsTest, ThreeDotsOfTheirSizeSevenTenthsApartRestingUntilShown)
{
    ThinkingDots dots(Qt::black, 4);
    EXPECT_EQ(dots.accessibleName(), QString("Thinking"));
    // The distance is measured from the first dot's right edge, its left plus the size of 4, to
    // the second dot's left edge.
    EXPECT_DOUBLE_EQ(dots.dotLeft(1) - (dots.dotLeft(0) + 4), 4 * 0.7);
    EXPECT_EQ(dots.sizeHint(), QSize(18, 4)); // 3 × 4 + 2 × 2.8 = 17.6
    EXPECT_FALSE(dots.animating());
    EXPECT_EQ(dots.pose(2), (ThinkingDotPose {0.3, 0.6}));
    dots.show();
    EXPECT_TRUE(dots.animating());
}

} // namespace

} // namespace agent_avatar_test
