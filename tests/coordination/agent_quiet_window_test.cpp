/*
 * Checks the quiet-window functions against fixed times, so no test has to wait. One path turns a
 * check-back stamp into whole minutes, minutes and seconds already spent into a grant, and a grant
 * and the present time into a state that may carry overdue text. The other path follows a declared
 * horizon: when a coordinator's estimate may replace it, how full its progress is, and how it is
 * worded. The rows and times sit on both sides of each boundary, so a change from "at" to "after"
 * shows up as a failure.
 */
#include "coordination/supervision/agent_quiet_window.h"

#include "supervision_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace agent_quiet_window_test {

namespace {

using namespace AgentQuietWindow;
using SupervisionTestSupport::at;
using TallowinKit::JSONValue;

// The outer optional separates a stamp that is absent from one that is present but JSON null. Both
// are expected to give no minutes, and so are values of the wrong type.
struct StampCase
{
    const char *name;
    std::optional<JSONValue> value;
    std::optional<int> minutes;
};

class CheckBackMinutesTest : public testing::TestWithParam<StampCase>
{
};

TEST_P(CheckBackMinutesTest, ReadsTheStamp)
{
    EXPECT_EQ(checkBackMinutes(GetParam().value), GetParam().minutes);
}

// A value must be above zero before it is rounded: 0.4 is accepted and becomes 0, while 0 itself
// gives nothing. Halves go away from zero, so 2.5 becomes 3. Spaces, tabs and no-break spaces
// around a text are dropped, but a line break makes it unreadable. The upper limit is exclusive:
// 99999 passes and 100000 does not. GoogleTest builds test names from the row names, so these must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Stamps, CheckBackMinutesTest,
    testing::Values(StampCase {"Text", JSONValue::string("20"), 20},
                    StampCase {"TextWithSpaces", JSONValue::string(" 20 "), 20},
                    StampCase {"TextWithTabAndNoBreakSpace", JSONValue::string("\t20\u00a0"), 20},
                    StampCase {"Number", JSONValue::number(20), 20},
                    StampCase {"FractionRoundsUp", JSONValue::number(19.6), 20},
                    StampCase {"Exponent", JSONValue::string("1.95e1"), 20},
                    StampCase {"HalfRoundsAwayFromZero", JSONValue::number(2.5), 3},
                    StampCase {"BelowHalfIsZero", JSONValue::number(0.4), 0},
                    StampCase {"BelowHalfAsText", JSONValue::string("0.4"), 0},
                    StampCase {"Negative", JSONValue::string("-5"), std::nullopt},
                    StampCase {"Zero", JSONValue::number(0), std::nullopt},
                    StampCase {"NotANumber", JSONValue::string("abc"), std::nullopt},
                    StampCase {"Bool", JSONValue::boolean(true), std::nullopt},
                    StampCase {"TooLarge", JSONValue::number(100000), std::nullopt},
                    StampCase {"JustBelowTheLimit", JSONValue::number(99999), 99999},
                    StampCase {"Infinite", JSONValue::string("inf"), std::nullopt},
                    StampCase {"LineBreakNotTrimmed", JSONValue::string("20\n"), std::nullopt},
                    StampCase {"NumberWithText", JSONValue::string("20 min"), std::nullopt},
                    StampCase {"Empty", JSONValue::string(""), std::nullopt},
                    StampCase {"Null", JSONValue::null(), std::nullopt},
                    StampCase {"Missing", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Times are in seconds except the minutes asked for. An empty last field means that no window is
// granted at all, which differs from a window of zero length.
struct GrantCase
{
    const char *name;
    std::optional<int> minutes;
    double spent;
    std::optional<double> seconds;
};

class GrantTest : public testing::TestWithParam<GrantCase>
{
};

TEST_P(GrantTest, GrantsWithinTheBudget)
{
    const QDateTime now = at(12, 0);
    const auto granted = grant(GetParam().minutes, now, Seconds(GetParam().spent));
    if (!GetParam().seconds) {
        EXPECT_EQ(granted, std::nullopt);
        return;
    }
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->seconds, Seconds(*GetParam().seconds));
    // The cast drops fractions, so a row with a fractional expected length would compare against
    // an end that is too early. The rows here hold whole seconds.
    EXPECT_EQ(granted->until, now.addSecs(qint64(*GetParam().seconds)));
}

// The rows fix a budget of 1800 s and a shortest window of 180 s. Twenty minutes ask for 1200 s;
// with 1200 s spent, 600 s remain and the grant shrinks to that. With 1620 s spent exactly 180 s
// remain and are granted, but with 1621 s the remaining 179 s are refused. Negative spending is
// taken as 0, so 60 minutes are cut to 1800 s, not 2300 s.
INSTANTIATE_TEST_SUITE_P(Windows, GrantTest,
                         testing::Values(GrantCase {"TwentyMinutesFresh", 20, 0, 1200},
                                         GrantCase {"TwentyMinutesAfter1200Spent", 20, 1200, 600},
                                         GrantCase {"BudgetSpent", 20, 1800, std::nullopt},
                                         GrantCase {"LessThanTheShortestLeft", 20, 1621,
                                                    std::nullopt},
                                         GrantCase {"ExactlyTheShortestLeft", 20, 1620, 180},
                                         GrantCase {"TwoMinutesTooShort", 2, 0, std::nullopt},
                                         GrantCase {"ThreeMinutes", 3, 0, 180},
                                         GrantCase {"NegativeSpentCountsAsNothing", 60, -500, 1800},
                                         GrantCase {"NoMinutes", std::nullopt, 0, std::nullopt},
                                         GrantCase {"ZeroMinutes", 0, 0, std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CoordinatorEstimateTest, NeverOverridesTheAgentsOwnRunningHorizon)
{
    // This horizon runs from 12:00 to 12:30 and names no estimator, which marks it as the agent's
    // own. An estimate at 12:05 is therefore refused, while at 12:31 it takes over and starts from
    // that moment.
    const DeclaredHorizon own {30, at(12, 0), "room", std::nullopt, "obj_card"};
    EXPECT_EQ(coordinatorEstimate(own, 15, "room", "cora", at(12, 5)), std::nullopt);
    const DeclaredHorizon expected {15, at(12, 31), "room", "cora", std::nullopt};
    EXPECT_EQ(coordinatorEstimate(own, 15, "room", "cora", at(12, 31)), expected);
    const DeclaredHorizon earlierEstimate {30, at(12, 0), "room", "cora", std::nullopt};
    EXPECT_EQ(coordinatorEstimate(earlierEstimate, 15, "room", "cora", at(12, 31)), expected);
    // A horizon that came from a coordinator has no such protection: a newer estimate replaces it
    // while it is still running.
    EXPECT_EQ(coordinatorEstimate(earlierEstimate, 15, "room", "cora", at(12, 5))->minutes, 15);
    EXPECT_EQ(coordinatorEstimate(std::nullopt, 0, "room", "cora", at(12, 5)), std::nullopt);
    EXPECT_EQ(coordinatorEstimate(std::nullopt, 15, "room", "", at(12, 5)), std::nullopt);
}

TEST(QuietStateTest, IsQuietUntilTheEndThenOverdue)
{
    const Grant window {at(12, 10), Seconds(600)};
    EXPECT_EQ(state(std::nullopt, at(12, 0)), State(NoWindow {}));
    EXPECT_EQ(state(window, at(12, 9, 59)), State(Quiet {at(12, 10)}));
    // The end belongs to the overdue side: 12:09:59 is still quiet, 12:10:00 is not.
    EXPECT_EQ(state(window, at(12, 10)), State((Overdue {Seconds(600), at(12, 10)})));
}

TEST(FillPercentTest, FillsTowardNinetyNineAndStopsAtTheDeadline)
{
    const DeclaredHorizon horizon {10, at(12, 0), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(fillPercent(horizon, at(12, 0)), 0);
    EXPECT_EQ(fillPercent(horizon, at(11, 59)), 0);
    EXPECT_EQ(fillPercent(horizon, at(12, 5)), 50);
    // 599.9 of 600 seconds is 99.98 percent and must still show 99. At the deadline the result is
    // empty instead of 100, so a caller has to handle a missing value there.
    EXPECT_EQ(fillPercent(horizon, at(12, 9, 59).addMSecs(900)), 99);
    EXPECT_EQ(fillPercent(horizon, at(12, 10)), std::nullopt);
    EXPECT_EQ(fillPercent(std::nullopt, at(12, 5)), std::nullopt);
}

TEST(QuietTextsTest, ReadAsWritten)
{
    // Lateness counts whole minutes with a minimum of one: 30 s reads as 1m, and 7 min 59 s as 7m.
    // The estimate is rounded differently, 150 s becoming ~3m.
    EXPECT_EQ(overdueText(Overdue {Seconds(600), at(12, 10)}, at(12, 10, 30)),
              "overdue by 1m on its own ~10m estimate");
    EXPECT_EQ(overdueText(Overdue {Seconds(150), at(12, 10)}, at(12, 17, 59)),
              "overdue by 7m on its own ~3m estimate");
    EXPECT_EQ(overdueText(Quiet {at(12, 10)}, at(12, 5)), std::nullopt);
    EXPECT_EQ(overdueText(NoWindow {}, at(12, 5)), std::nullopt);

    const DeclaredHorizon own {20, at(12, 0), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(pastText(own, at(12, 20)), "past its own ~20m estimate");
    EXPECT_EQ(pastText(own, at(12, 19, 59)), std::nullopt);
    EXPECT_EQ(estimateText(own), "estimated ~20m");
    const DeclaredHorizon estimated {15, at(12, 0), std::nullopt, "cora", std::nullopt};
    EXPECT_EQ(estimateText(estimated), "estimated ~15m by the coordinator");
    EXPECT_EQ(estimateText(std::nullopt), std::nullopt);
}

} // namespace

} // namespace agent_quiet_window_test
