// The feed's follow state machine, its controller and the jump button's debounce.
#include "manual_clock.h"
#include "task_runner.h"

#include "discussion/discussion_scroll_follow.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scroll_follow_test {

namespace {

struct Flags
{
    bool atBottom;
    bool followTail;
    bool hasGap;
    bool operator==(const Flags &) const = default;
};

// Leaves the last sample and the other bookkeeping out of the comparison, so a case only has to
// state the three visible flags.
Flags flags(const DiscussionScrollFollow &f)
{
    return {f.atBottom, f.followTail, f.hasGap};
}

struct Sample
{
    // Compared with the viewport height: 600 puts the end of the feed exactly on the bottom edge,
    // and a larger value puts it further below.
    double sentinel;
    double content;
};

struct FollowCase
{
    const char *name;
    std::vector<Sample> samples; // each in a 600-point viewport
    Flags expected;
};

class FollowUpdateTest : public testing::TestWithParam<FollowCase>
{
};

TEST_P(FollowUpdateTest, EndsIn)
{
    // One object takes the whole run of samples, since movement is measured from the previous
    // sample and adds up. Only the final flags are compared.
    DiscussionScrollFollow follow;
    for (const Sample &s : GetParam().samples)
        follow.update(s.sentinel, s.content, 600);
    EXPECT_EQ(flags(follow), GetParam().expected);
}

// The cases sit on both sides of three limits. A gap needs the sentinel more than 8 above the
// edge: 590 has one, 592 does not. Near reaches 40 below it: 640 counts as the bottom, 640.5 does
// not. Following ends once movement that content growth does not explain passes 24: 600 to 650
// with 30 of growth leaves 20, and 10 more makes 30. Moving back subtracts, so 20 - 15 + 15 is
// still 20.
INSTANTIATE_TEST_SUITE_P(
    Table, FollowUpdateTest,
    testing::Values(
        FollowCase {"ShortContentHasNoGap", {{300, 300}}, {true, true, false}},
        FollowCase {"Gap", {{590, 2000}}, {false, true, true}},
        FollowCase {"EightAboveIsNoGap", {{592, 2000}}, {true, true, false}},
        FollowCase {"AtTheEdge", {{600, 2000}}, {true, true, false}},
        FollowCase {"FortyBelowIsNear", {{640, 2000}}, {true, true, false}},
        FollowCase {"JustPastIsFar", {{640.5, 2000}}, {false, true, false}},
        FollowCase {"NearStaysPut", {{600, 2000}, {620, 2000}}, {true, true, false}},
        FollowCase {"ScrolledUpDetaches", {{600, 2000}, {700, 2000}}, {false, false, false}},
        FollowCase {"GrowthExplainsMostOfIt", {{600, 2000}, {650, 2030}}, {false, true, false}},
        FollowCase {"SumPasses24", {{600, 2000}, {650, 2030}, {660, 2030}}, {false, false, false}},
        FollowCase {"GrowthWhileAwayAddsNothing",
                    {{640, 2000}, {660, 2000}, {960, 2300}},
                    {false, true, false}},
        FollowCase {"ScrollingDownLowersTheSum",
                    {{640, 2000}, {660, 2000}, {645, 2000}, {660, 2000}},
                    {false, true, false}},
        FollowCase {"FirstSampleFar", {{900, 2000}}, {false, true, false}},
        FollowCase {
            "NearAgainFollows", {{600, 2000}, {700, 2000}, {600, 2000}}, {true, true, false}}),
    [](const auto &info) { return std::string(info.param.name); });

// Measured against a height of 0, a sentinel of 900 would read as far from the bottom, so such a
// sample must not be stored either.
TEST(FollowUpdate, AnEmptyViewportChangesNothing)
{
    DiscussionScrollFollow follow;
    follow.update(900, 2000, 0);
    EXPECT_EQ(follow, DiscussionScrollFollow {});
    EXPECT_FALSE(follow.last);
}

TEST(FollowController, AnnouncesOnlyFlagChanges)
{
    DiscussionScrollFollowController controller;
    int announced = 0;
    // Sender and receiver live in the same thread, so the slot runs during the emitting call and
    // the count can be checked right after it.
    QObject::connect(&controller, &DiscussionScrollFollowController::changed, &controller,
                     [&] { ++announced; });
    controller.sample(600, 2000, 600);
    EXPECT_EQ(announced, 0);
    controller.sample(700, 2000, 600);
    controller.sample(700, 2000, 600);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(controller.publishCount, 1);
    controller.sample(720, 2000, 600); // still detached: no announcement
    EXPECT_EQ(announced, 1);

    controller.resumeTail();
    EXPECT_EQ(announced, 2);
    EXPECT_TRUE(controller.follow.unsampledStateChange);
    EXPECT_FALSE(controller.follow.last);
    // The repeated geometry is evaluated after a resume; with no last sample it only leaves
    // the bottom.
    controller.sample(720, 2000, 600);
    EXPECT_EQ(flags(controller.follow), (Flags {false, true, false}));
    EXPECT_EQ(announced, 3);

    // A resume on a following state clears the last sample without announcing.
    controller.sample(600, 2000, 600);
    const int before = announced;
    controller.resumeTail();
    EXPECT_EQ(announced, before);
    EXPECT_FALSE(controller.follow.last);
    // An empty viewport must not use up the mark that resumeTail() left for the next real sample.
    controller.sample(0, 0, 0);
    EXPECT_TRUE(controller.follow.unsampledStateChange);
}

TEST(JumpButtonDebounce, ShowsAfterFourTenthsAway)
{
    // Time moves only through advance(), which lets the test stop at 399 ms, still hidden, and at
    // 400 ms, shown.
    TestSupport::ManualClock clock;
    DiscussionJumpButtonDebounce debounce(clock);
    debounce.update(true, false);
    EXPECT_FALSE(debounce.visible());
    debounce.update(false, false);
    clock.advance(TallowinKit::Milliseconds(399));
    EXPECT_FALSE(debounce.visible());
    clock.advance(TallowinKit::Milliseconds(1));
    EXPECT_TRUE(debounce.visible());
    debounce.update(true, false);
    EXPECT_FALSE(debounce.visible());

    // Back within 0.4 s: never shown.
    debounce.update(false, false);
    // Coming back after 300 ms has to cancel the wait, because the next 500 ms run past the 400 ms
    // mark.
    clock.advance(TallowinKit::Milliseconds(300));
    debounce.update(true, false);
    clock.advance(TallowinKit::Milliseconds(500));
    EXPECT_FALSE(debounce.visible());
    // Opening hides it too.
    debounce.update(false, true);
    clock.advance(TallowinKit::Milliseconds(500));
    EXPECT_FALSE(debounce.visible());
}

} // namespace

} // namespace scroll_follow_test
