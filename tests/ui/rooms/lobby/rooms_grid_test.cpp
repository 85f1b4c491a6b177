/*
 * Checks the rules behind the rooms lobby's look without starting the program: how a width is
 * divided into columns, how counts are worded, and how the loading skeleton is staggered. Most
 * checks call plain functions with numbers and compare the answers. Only the skeleton test builds
 * widgets, on a manual clock, so no real time passes in it.
 */
#include "ui/kit/skeletons.h"
#include "ui/rooms/lobby/room_grid_layout.h"
#include "ui/rooms/lobby/room_lobby_card.h"
#include "ui/rooms/lobby/rooms_grid_skeleton.h"
#include "ui/rooms/lobby/rooms_lobby.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

namespace {

struct ColumnsCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    int width;
    RoomGridLayout::Columns expected;
};

class GridColumns : public testing::TestWithParam<ColumnsCase>
{
};

TEST_P(GridColumns, FitAsManyAsTakeTwoHundredSixtyAndStayUnderFourHundredTwenty)
{
    EXPECT_EQ(RoomGridLayout::columnsFor(GetParam().width), GetParam().expected);
}

// The widths sit on the edges of the rule, with 12 between columns. Two columns need 260 + 12 +
// 260 = 532, so 531 still gives one, capped at 420. At 700 each of two gets (700 - 12) / 2 = 344,
// and at 1132 each of four gets (1132 - 36) / 4 = 274. Below 260 a single column takes the whole
// width.
INSTANTIATE_TEST_SUITE_P(
    Widths, GridColumns,
    testing::Values(ColumnsCase {"Narrow", 200, {1, 200}}, ColumnsCase {"One", 260, {1, 260}},
                    ColumnsCase {"OneWide", 400, {1, 400}},
                    ColumnsCase {"OneCapped", 531, {1, 420}}, ColumnsCase {"Two", 532, {2, 260}},
                    ColumnsCase {"TwoShared", 700, {2, 344}}, ColumnsCase {"Three", 804, {3, 260}},
                    ColumnsCase {"Four", 1132, {4, 274}}),
    [](const testing::TestParamInfo<ColumnsCase> &info) { return info.param.name; });

// The placeholder needs both no rooms and an unfinished load. Rooms already known are counted even
// before loading ends.
TEST(LobbyCountText, ReadsTheTeamsRoomsUntilLoadedThenCounts)
{
    EXPECT_EQ(lobbyCountText(0, false), "Your team's rooms");
    EXPECT_EQ(lobbyCountText(0, true), "0 rooms");
    EXPECT_EQ(lobbyCountText(1, false), "1 room");
    EXPECT_EQ(lobbyCountText(1, true), "1 room");
    EXPECT_EQ(lobbyCountText(7, true), "7 rooms");
    EXPECT_EQ(lobbyCountText(3, false), "3 rooms");
}

TEST(RoomCardFooter, CountsDoneOfTotalOrADashWithoutTasks)
{
    WPTaskRollup rollup;
    EXPECT_EQ(roomCardCountText(rollup), "—");
    // With no tasks the fraction is 0 and not the result of dividing by zero.
    EXPECT_EQ(roomCardFraction(rollup), 0.0);
    rollup.total = 8;
    rollup.done = 3;
    EXPECT_EQ(roomCardCountText(rollup), "3/8");
    EXPECT_DOUBLE_EQ(roomCardFraction(rollup), 0.375);
    // Addresses are compared, so the function must return the token itself and not a copy of equal
    // colour.
    EXPECT_EQ(&roomStatusColor(WPStatus::Active), &Tokens::info);
    EXPECT_EQ(&roomStatusColor(WPStatus::Blocked), &Tokens::warning);
    EXPECT_EQ(&roomStatusColor(WPStatus::Shipped), &Tokens::success);
    EXPECT_EQ(&roomStatusColor(WPStatus::Abandoned), &Tokens::inkTertiary);
    EXPECT_EQ(&roomStatusColor(WPStatus::Unknown), &Tokens::inkTertiary);
}

// The phase is 0.62 times the card's place from first to last: card 3 of 7 gives 0.62 * 3 / 6 =
// 0.31. Places outside the range are clamped, and a single card gets 0, where the divisor would be
// zero.
TEST(RoomsGridSkeleton, RisesFromTheFirstCardToTheLastAndRepeatsItsShapesEverySix)
{
    EXPECT_EQ(RoomsGridSkeleton::phase(0, 1), 0);
    EXPECT_EQ(RoomsGridSkeleton::phase(3, 1), 0);
    EXPECT_EQ(RoomsGridSkeleton::phase(-1, 7), 0);
    EXPECT_DOUBLE_EQ(RoomsGridSkeleton::phase(6, 7), 0.62);
    EXPECT_DOUBLE_EQ(RoomsGridSkeleton::phase(3, 7), 0.31);
    EXPECT_DOUBLE_EQ(RoomsGridSkeleton::phase(9, 7), 0.62);
    EXPECT_EQ(RoomsGridSkeleton::titleWidth(6), RoomsGridSkeleton::titleWidth(0));
    EXPECT_EQ(RoomsGridSkeleton::secondLineWidth(6), 180);
    EXPECT_EQ(RoomsGridSkeleton::avatarDots(6), RoomsGridSkeleton::avatarDots(0));
    EXPECT_EQ(RoomsGridSkeleton::avatarDots(3), 1);

    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    // Zero and negative counts are raised to one card, so the skeleton is never blank.
    for (int cards : {0, -2}) {
        RoomsGridSkeleton none(shimmer, cards, "Loading rooms");
        EXPECT_EQ(none.cards(), 1);
        const QList<TWSkeleton *> blocks = none.findChildren<TWSkeleton *>();
        ASSERT_FALSE(blocks.isEmpty());
        for (const TWSkeleton *block : blocks)
            EXPECT_EQ(block->phase(), 0);
    }
    RoomsGridSkeleton seven(shimmer, 7, "Loading rooms");
    EXPECT_EQ(seven.cards(), 7);
    EXPECT_EQ(seven.accessibleName(), "Loading rooms");
}

} // namespace
