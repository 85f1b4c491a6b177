// The figures the benchmarks take over their samples: each is the value it names over a sample
// that holds it, and a named refusal over one that does not, never a read past the end of a list
// or a figure of nothing.
#include "sample_figures.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sample_figures_test {

using SampleFigures::Figure;
using SampleFigures::Sample;

// Each Sample below is given this text, and a figure over an empty one must carry it unchanged.
const std::string none = "no reply came after the restart within 60 s: the soak measured nothing";

struct FigureCase
{
    const char *name;
    std::vector<double> values;
    // Holds a lambda, a free function or a pointer to a member such as &Sample::median, which is
    // then called on the sample.
    std::function<Figure(const Sample &)> take;
    // The figure, or the refusal when `refused` is set.
    double value = 0;
    // When set, the value above is ignored.
    bool refused = false;
};

// GoogleTest finds this by the argument's type and prints the row's name instead of its raw bytes.
void PrintTo(const FigureCase &row, std::ostream *out)
{
    *out << row.name;
}

class SampleFigureTest : public testing::TestWithParam<FigureCase>
{
};

TEST_P(SampleFigureTest, IsTheValueOrTheSamplesOwnRefusal)
{
    const FigureCase &row = GetParam();
    const Figure figure = row.take(Sample(row.values, none));
    if (row.refused) {
        EXPECT_FALSE(figure.taken());
        EXPECT_EQ(figure.refused, none);
        // The caller's fallback comes back, not whatever number the refused figure holds.
        EXPECT_EQ(figure.valueOr(-1), -1);
    } else {
        // Stops here on a refusal, printing its reason, because the value below would mean
        // nothing.
        ASSERT_TRUE(figure.taken()) << figure.refused;
        EXPECT_DOUBLE_EQ(figure.value, row.value);
    }
}

Figure p50(const Sample &sample)
{
    return sample.percentile(0.5);
}

Figure p95(const Sample &sample)
{
    return sample.percentile(0.95);
}

// The percentile rows fit a zero-based index of size times quantile into the sorted values: 4 ×
// 0.5 = 2 gives 30, and 20 × 0.95 = 19 gives 20. At quantile 1 three values would give index 3,
// one past the end, so the last value must be taken. Median and interpolation differ from this:
// over 1, 2, 3, 4 both give 2.5, where the percentile would give 3.
INSTANTIATE_TEST_SUITE_P(
    Figures, SampleFigureTest,
    testing::Values(
        FigureCase {"EmptyPercentile", {}, p95, 0, true},
        FigureCase {"EmptyMedian", {}, &Sample::median, 0, true},
        FigureCase {
            "EmptyInterpolated", {}, [](const Sample &s) { return s.interpolated(0.5); }, 0, true},
        FigureCase {"EmptyMean", {}, &Sample::mean, 0, true},
        FigureCase {"EmptyLeast", {}, &Sample::least, 0, true},
        FigureCase {"EmptyMost", {}, &Sample::most, 0, true},
        FigureCase {"OneValueIsEveryPercentile", {7}, p95, 7},
        FigureCase {"OneValueIsTheMedian", {7}, &Sample::median, 7},
        // The nearest rank, as the benchmarks always took it: the upper of two middles.
        FigureCase {"PercentileOfUnsorted", {30, 10, 20, 40}, p50, 30},
        FigureCase {"NinetyFifthOfTwenty",
                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
                    p95,
                    20},
        FigureCase {
            "QuantileOneIsTheMost", {3, 1, 2}, [](const Sample &s) { return s.percentile(1); }, 3},
        FigureCase {"MedianOfEvenIsTheMiddlesMean", {4, 1, 3, 2}, &Sample::median, 2.5},
        FigureCase {"InterpolatedBetweenTheMiddles",
                    {1, 2, 3, 4},
                    [](const Sample &s) { return s.interpolated(0.5); },
                    2.5},
        FigureCase {"Mean", {1, 2, 6}, &Sample::mean, 3},
        FigureCase {"Least", {5, -1, 3}, &Sample::least, -1},
        FigureCase {"Most", {5, -1, 3}, &Sample::most, 5}),
    [](const testing::TestParamInfo<FigureCase> &info) { return std::string(info.param.name); });

struct SlopeCase
{
    const char *name;
    // Each pair is a place and the reading taken there; the slope is the change in reading per
    // unit of place.
    std::vector<std::pair<double, double>> points;
    double value = 0;
    bool refused = false;
};

void PrintTo(const SlopeCase &row, std::ostream *out)
{
    *out << row.name;
}

class SlopeTest : public testing::TestWithParam<SlopeCase>
{
};

// A slope through fewer than two places is refused, never read as flat: a memory bound judged on
// it would pass whatever the memory did.
TEST_P(SlopeTest, IsTheLeastSquaresSlopeOrRefused)
{
    const SlopeCase &row = GetParam();
    const Figure figure = SampleFigures::slope(row.points, "the memory was read too few times");
    if (row.refused) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix. The detail after the bracket is left free to change.
        EXPECT_FALSE(figure.taken());
        EXPECT_EQ(figure.refused.rfind("the memory was read too few times (", 0), 0u)
            << figure.refused;
    } else {
        ASSERT_TRUE(figure.taken()) << figure.refused;
        EXPECT_DOUBLE_EQ(figure.value, row.value);
    }
}

// Three points all at place 2 have no spread to divide by, so they are refused like a single
// point. "Flat" is a real slope of 0 and must not be confused with a refusal. In the noisy row the
// means are 1.5 and 2.5, the products of the deviations sum to 7 and the squared place deviations
// to 5, giving 1.4.
INSTANTIATE_TEST_SUITE_P(
    Slopes, SlopeTest,
    testing::Values(SlopeCase {"NoPoint", {}, 0, true}, SlopeCase {"OnePoint", {{1, 5}}, 0, true},
                    SlopeCase {"AllAtOnePlace", {{2, 5}, {2, 9}, {2, 1}}, 0, true},
                    SlopeCase {"TwoPoints", {{0, 1}, {2, 5}}, 2},
                    SlopeCase {"Flat", {{0, 3}, {1, 3}, {2, 3}}, 0},
                    SlopeCase {"ThroughTheNoise", {{0, 0}, {1, 3}, {2, 2}, {3, 5}}, 1.4}),
    [](const testing::TestParamInfo<SlopeCase> &info) { return std::string(info.param.name); });

TEST(SampleFigureRatioTest, IsRefusedOverNothingAndPassesARefusalOn)
{
    const Figure refusedOver = SampleFigures::refusal("nothing over");
    // A figure written {6, {}} has a value and no refusal text, so 6 over 3 gives 2.
    EXPECT_DOUBLE_EQ(SampleFigures::ratio({6, {}}, {3, {}}, "zero").value, 2);
    EXPECT_EQ(SampleFigures::ratio({6, {}}, {0, {}}, "zero").refused, "zero");
    EXPECT_EQ(SampleFigures::ratio({6, {}}, {-1, {}}, "zero").refused, "zero");
    // NaN compares false with every number, so a test for "zero or less" alone would let it
    // through.
    EXPECT_EQ(SampleFigures::ratio({6, {}}, {std::numeric_limits<double>::quiet_NaN(), {}}, "zero")
                  .refused,
              "zero");
    // A refusal on either side keeps its own reason rather than becoming "zero", so the first
    // cause is what gets reported.
    EXPECT_EQ(SampleFigures::ratio(refusedOver, {3, {}}, "zero").refused, "nothing over");
    EXPECT_EQ(SampleFigures::ratio({6, {}}, refusedOver, "zero").refused, "nothing over");
}

} // namespace sample_figures_test
