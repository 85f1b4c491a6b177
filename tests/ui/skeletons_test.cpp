/*
 * Checks skeleton placeholders at two levels. The SkeletonRules functions are pure arithmetic, so
 * tables of cases feed them counts and times and compare phases, slots, offsets and widths. The
 * widget tests build real skeletons on a ShimmerClock driven by a ManualClock, then show, hide or
 * delete them and look at whether the clock runs. The composite tests count the TWSkeleton
 * children that a set of options produces.
 */
#include "ui/kit/skeletons.h"

#include "manual_clock.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace skeletons_test {

namespace {

using namespace std::chrono_literals;

struct ListPhaseCase
{
    // Becomes the suffix of the generated test's name, so it must be unique in its table and hold
    // only letters, digits and underscores.
    const char *name;
    int count;
    bool trailing;
    int item;
    int part;
    double phase;
};

class ListPhaseTest : public testing::TestWithParam<ListPhaseCase>
{
};

TEST_P(ListPhaseTest, staggersDownThePlaceholder)
{
    const auto &c = GetParam();
    // The tolerance covers expected values rounded to four places, such as 0.62 / 3 written as
    // 0.2067.
    EXPECT_NEAR(SkeletonRules::listPhase(c.count, c.trailing, c.item, c.part), c.phase, 1e-4);
}

// The phases spread evenly from 0 to 0.62. Without a trailing bar, three rows have two steps, so
// row 1 gets 0.62 / 2 = 0.31. A trailing bar sits one step after its row's lead, which makes three
// steps: row 2, part 1 gets (2 + 1) * 0.62 / 3 = 0.62. A single row without a trailing bar has no
// steps and stays at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ListPhaseTest,
    testing::Values(ListPhaseCase {"threeRowsFirst", 3, false, 0, 0, 0},
                    ListPhaseCase {"threeRowsSecond", 3, false, 1, 0, 0.31},
                    ListPhaseCase {"threeRowsLast", 3, false, 2, 0, 0.62},
                    ListPhaseCase {"trailingLeadFirst", 3, true, 0, 0, 0},
                    ListPhaseCase {"trailingLeadSecond", 3, true, 1, 0, 0.2067},
                    ListPhaseCase {"trailingLeadThird", 3, true, 2, 0, 0.4133},
                    ListPhaseCase {"trailingBarFirst", 3, true, 0, 1, 0.2067},
                    ListPhaseCase {"trailingBarLast", 3, true, 2, 1, 0.62},
                    ListPhaseCase {"oneRowIsZero", 1, false, 0, 0, 0},
                    ListPhaseCase {"zeroRowsIsOneRow", 0, false, 5, 0, 0},
                    ListPhaseCase {"negativeRowsIsOneRow", -2, true, 0, 1, 0.62},
                    ListPhaseCase {"itemBeyondCountClamps", 3, false, 9, 0, 0.62}),
    [](const auto &info) { return std::string(info.param.name); });

struct FilesPhaseCase
{
    const char *name;
    int sections;
    // File counts by section; the list may be shorter than the number of sections.
    QList<int> files;
    int slot;
    int part;
    double phase;
};

class FilesPhaseTest : public testing::TestWithParam<FilesPhaseCase>
{
};

TEST_P(FilesPhaseTest, dividesByTheNumberOfSlots)
{
    const auto &c = GetParam();
    EXPECT_NEAR(SkeletonRules::filesPhase(c.sections, c.files, c.slot, c.part), c.phase, 1e-4);
}

// Each header and each file takes one slot, and the part adds one more step. Sections of 2 and 3
// files make 2 + 5 = 7 slots, so slot 3 gets 3 * 0.62 / 7. An empty list still makes a header and
// one file: slot 1, part 1 gives 2 * 0.62 / 2 = 0.62.
INSTANTIATE_TEST_SUITE_P(
    Table, FilesPhaseTest,
    testing::Values(FilesPhaseCase {"emptyListHeader", 1, {}, 0, 0, 0},
                    FilesPhaseCase {"emptyListFileLead", 1, {}, 1, 0, 0.31},
                    FilesPhaseCase {"emptyListFileTrail", 1, {}, 1, 1, 0.62},
                    FilesPhaseCase {"zeroSectionsIsOne", 0, {}, 1, 0, 0.31},
                    FilesPhaseCase {"twoSectionsSecondHeader", 2, {2, 3}, 3, 0, 3 * 0.62 / 7},
                    FilesPhaseCase {"zeroFilesCountAsOne", 1, {0}, 1, 1, 0.62}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FilesSlots, headerSlotCountsEarlierSectionsAndFiles)
{
    EXPECT_EQ(SkeletonRules::filesHeaderSlot(3, {2, 3}, 0), 0);
    // The first section fills slot 0 with its header and slots 1 and 2 with its files.
    EXPECT_EQ(SkeletonRules::filesHeaderSlot(3, {2, 3}, 1), 3);
    EXPECT_EQ(SkeletonRules::filesHeaderSlot(3, {2, 3}, 2), 7);
}

TEST(Shimmer, waitsForThePhaseDelayThenSweeps)
{
    // A sweep lasts 1750 ms and the delay is the phase's share of it: 0.62 * 1750 = 1085 ms. Until
    // then the band rests at its start, -140.
    EXPECT_EQ(SkeletonRules::shimmerOffset(1084ms, 0.62, 200), -140);
    EXPECT_EQ(SkeletonRules::shimmerOffset(1085ms, 0.62, 200), -140);
    // Halfway through a sweep across 200 + 2 * 140.
    EXPECT_NEAR(SkeletonRules::shimmerOffset(1085ms + 875ms, 0.62, 200), 100, 1e-9);
    EXPECT_NEAR(SkeletonRules::shimmerOffset(875ms, 0, 200), 100, 1e-9);
    EXPECT_NEAR(SkeletonRules::shimmerOffset(1750ms, 0, 200), -140, 1e-9); // repeats
    EXPECT_NEAR(SkeletonRules::shimmerOffset(875ms, 0.9, 200), -140, 1e-9); // delay capped at 0.62
}

TEST(WidthTables, areIndexedModuloLength)
{
    EXPECT_EQ(SkeletonRules::listTitleWidth(8), 220);
    EXPECT_EQ(SkeletonRules::cardBodyWidth(6), 196);
    EXPECT_EQ(SkeletonRules::fileDetailWidth(7), 128);
}

TEST(Skeleton, shimmerClockRunsOnlyWhileASkeletonIsVisible)
{
    // Both clocks are declared before the host, so they outlive the skeleton that the host deletes
    // as its child.
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    // Without margins the skeleton gets the host's full 300, which the width check below relies
    // on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *shape = new TWSkeleton(shimmer, 8, std::nullopt, 12, 0.3, &host);
    layout->addWidget(shape);
    EXPECT_FALSE(shimmer.isRunning());
    host.resize(300, 40);
    host.show();
    EXPECT_TRUE(shimmer.isRunning());
    EXPECT_TRUE(shape->animating());
    EXPECT_EQ(shape->width(), 300); // no width: as wide as offered
    host.hide();
    EXPECT_FALSE(shimmer.isRunning());
}

TEST(Skeleton, deletingAShownSkeletonStopsTheClock)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    QWidget host;
    auto *shape = new TWSkeleton(shimmer, 8, 120, 12, 0, &host);
    host.show();
    ASSERT_TRUE(shimmer.isRunning());
    // Deleting the child also takes it off the host's list, so the host won't delete it again. The
    // host is still shown here, so the stop comes from the deletion and not from a hide.
    delete shape;
    EXPECT_FALSE(shimmer.isRunning());
    host.hide();
    EXPECT_FALSE(shimmer.isRunning());
}

TEST(Skeleton, reduceMotionNeverAnimates)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    QWidget host;
    // Set on the parent, not on the skeleton, and before the skeleton is built and shown.
    host.setProperty("reduceMotion", true);
    auto *shape = new TWSkeleton(shimmer, 8, 120, 12, 0, &host);
    host.show();
    EXPECT_FALSE(shape->animating());
    EXPECT_FALSE(shimmer.isRunning());
    EXPECT_EQ(shape->width(), 120);
}

struct CountCase
{
    const char *name;
    int count;
    int shapes;
};

class CompositeCountTest : public testing::TestWithParam<CountCase>
{
};

TEST_P(CompositeCountTest, zeroOrNegativeGivesOneItem)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    TWListSkeleton::Options o;
    o.rows = GetParam().count;
    // Leaves one bar in each row, so the number of shapes equals the number of rows.
    o.subtitle = false;
    TWListSkeleton list(shimmer, o);
    EXPECT_EQ(list.findChildren<TWSkeleton *>().size(), GetParam().shapes);
    EXPECT_EQ(list.accessibleName(), QStringLiteral("Loading"));
}

INSTANTIATE_TEST_SUITE_P(Table, CompositeCountTest,
                         testing::Values(CountCase {"zero", 0, 1}, CountCase {"negative", -4, 1},
                                         CountCase {"three", 3, 3}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CardSkeleton, bodyLinesZeroLeavesTitleAndMeta)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    TWCardSkeleton::Options o;
    // Zero cards still gives one card, whose title and meta line are the two shapes counted.
    o.cards = 0;
    o.bodyLines = 0;
    o.metaLine = true;
    o.trailing = TWCardSkeleton::Trailing::None;
    TWCardSkeleton cards(shimmer, o);
    EXPECT_EQ(cards.findChildren<TWSkeleton *>().size(), 2);
}

TEST(FilesSkeleton, emptyListShowsOneHeaderAndOneFile)
{
    TestSupport::ManualClock clock;
    ShimmerClock shimmer(clock);
    TWFilesSkeleton files(shimmer, 1, {}, "Loading files");
    // header: 2 bars; file row: icon, name, detail, circle, two bars.
    EXPECT_EQ(files.findChildren<TWSkeleton *>().size(), 8);
}

} // namespace

} // namespace skeletons_test
