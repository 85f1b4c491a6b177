/*
 * Checks two small mappings: an avatar index to the asset names of its portrait and wave, and a
 * stat value to a hue. Both are tables of plain inputs, with rows outside the usual range to fix
 * what happens there.
 */
#include "tallowin_kit/avatar_library.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace avatar_library_test {

using namespace TallowinKit;

struct AvatarCase
{
    const char *name;
    qint64 index;
    const char *portrait;
    const char *wave;
};

class AvatarNames : public ::testing::TestWithParam<AvatarCase>
{
};

TEST_P(AvatarNames, NameThePortraitAndItsWave)
{
    // Index 0 has a name of its own; other indexes are written into the name as they are, with no
    // range check, so 9 gives "avatar-9" and -3 gives "avatar--3".
    EXPECT_EQ(avatarAssetName(GetParam().index), GetParam().portrait);
    EXPECT_EQ(waveAssetName(GetParam().index), GetParam().wave);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, AvatarNames,
    ::testing::Values(AvatarCase {"ManagedSeat", 0, "avatar-ondrel", "avatar-ondrel-wave"},
                      AvatarCase {"First", 1, "avatar-1", "avatar-1-wave"},
                      AvatarCase {"Last", 8, "avatar-8", "avatar-8-wave"},
                      AvatarCase {"PastTheSet", 9, "avatar-9", "avatar-9-wave"},
                      AvatarCase {"TwoDigits", 12, "avatar-12", "avatar-12-wave"},
                      AvatarCase {"Negative", -3, "avatar--3", "avatar--3-wave"}),
    [](const auto &info) { return std::string(info.param.name); });

struct HueCase
{
    const char *name;
    qint64 value;
    double hue;
};

class StatHues : public ::testing::TestWithParam<HueCase>
{
};

TEST_P(StatHues, ClampToTheMeterRange)
{
    // Values are clamped to 0 to 100 and scaled to 0 to 0.34, so 50 gives 0.17 and 250 gives 0.34.
    // The tolerance absorbs floating-point rounding.
    EXPECT_NEAR(statHue(GetParam().value), GetParam().hue, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Tables, StatHues,
                         ::testing::Values(HueCase {"Negative", -5, 0.0}, HueCase {"Zero", 0, 0.0},
                                           HueCase {"Half", 50, 0.17}, HueCase {"Full", 100, 0.34},
                                           HueCase {"Over", 250, 0.34}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace avatar_library_test
