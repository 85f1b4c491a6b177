// Where a popover opens from its anchor: beside it on the trailing side, else the leading one;
// under it, else over it; over it, else under it; and moved up or in as far as it must to stay
// inside the window and its screen.
#include "ui/kit/window_placement.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace window_placement_test {

namespace {

struct PopoverCase
{
    const char *name;
    QRect anchor;
    QSize size;
    QPoint origin;
    WindowPlacement::Side side = WindowPlacement::Side::Trailing;
};

void PrintTo(const PopoverCase &row, std::ostream *out)
{
    *out << row.name;
}

class PopoverOrigin : public testing::TestWithParam<PopoverCase>
{
};

using Side = WindowPlacement::Side;

// A window of 1000x700 at (100, 50) within the screen's available area.
const QRect bounds(100, 50, 1000, 700);

} // namespace

TEST_P(PopoverOrigin, OpensBesideItsAnchorInsideTheBounds)
{
    const PopoverCase &row = GetParam();
    const QPoint origin = WindowPlacement::popoverOrigin(row.anchor, row.size, bounds, 4, row.side);
    EXPECT_EQ(origin, row.origin);
    const QRect popover(origin, row.size);
    if (row.size.width() <= bounds.width() && row.size.height() <= bounds.height())
        EXPECT_TRUE(bounds.contains(popover));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverOrigin,
    testing::Values(PopoverCase {"TrailingWithItsTopLevelWithTheAnchors", QRect(200, 100, 40, 40),
                                 QSize(280, 360), QPoint(244, 100)},
                    PopoverCase {"AnchorLowInTheWindowMovesItUp", QRect(200, 690, 40, 40),
                                 QSize(280, 360), QPoint(244, 390)},
                    PopoverCase {"AnchorAtTheTrailingEdgeOpensOnTheLeadingSide",
                                 QRect(820, 300, 280, 48), QSize(280, 360), QPoint(536, 300)},
                    PopoverCase {"NoRoomOnEitherSideStaysInsideOverTheAnchor",
                                 QRect(150, 300, 900, 40), QSize(280, 360), QPoint(820, 300)},
                    PopoverCase {"AnchorAboveTheWindowComesDownToItsTop", QRect(200, 10, 40, 40),
                                 QSize(280, 360), QPoint(244, 50)},
                    PopoverCase {"TallerThanTheWindowKeepsItsTopInside", QRect(200, 400, 40, 40),
                                 QSize(280, 900), QPoint(244, 50)},
                    PopoverCase {"BelowWithLeadingEdgesLevel", QRect(200, 100, 80, 24),
                                 QSize(200, 300), QPoint(200, 128), Side::BelowLeading},
                    PopoverCase {"BelowWithNoRoomThereOpensAbove", QRect(200, 600, 80, 24),
                                 QSize(200, 300), QPoint(200, 296), Side::BelowLeading},
                    PopoverCase {"BelowAtTheTrailingEdgeMovesIn", QRect(1050, 100, 40, 24),
                                 QSize(200, 300), QPoint(900, 128), Side::BelowLeading},
                    PopoverCase {"BelowWithRoomOnNeitherSideComesUpInside", QRect(200, 300, 80, 24),
                                 QSize(200, 600), QPoint(200, 150), Side::BelowLeading},
                    PopoverCase {"AboveWithTrailingEdgesLevel", QRect(800, 600, 100, 30),
                                 QSize(300, 200), QPoint(600, 396), Side::AboveTrailing},
                    PopoverCase {"AboveWithNoRoomThereOpensBelow", QRect(800, 80, 100, 30),
                                 QSize(300, 200), QPoint(600, 114), Side::AboveTrailing}),
    [](const testing::TestParamInfo<PopoverCase> &info) { return std::string(info.param.name); });

} // namespace window_placement_test
