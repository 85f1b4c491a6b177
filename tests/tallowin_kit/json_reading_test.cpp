#include "tallowin_kit/json_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// The file's own namespace: test programs compile several files as one unit.
namespace json_reading_test {

namespace {

using TallowinKit::StrictObject;

struct IntCase
{
    const char *name;
    QJsonValue value;
    std::optional<int> read;
};

class JsonInt : public ::testing::TestWithParam<IntCase>
{
};

// A JSON number is read as an int only when it is a whole number in the int's range, checked
// before anything is converted (a double past the range converted is undefined).
TEST_P(JsonInt, IsAWholeNumberInRange)
{
    EXPECT_EQ(StrictObject::intOf(GetParam().value), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JsonInt,
    ::testing::Values(IntCase {"Seven", 7.0, 7}, IntCase {"MinusSeven", -7.0, -7},
                      IntCase {"Zero", 0.0, 0},
                      IntCase {"TheLargest", double(std::numeric_limits<int>::max()),
                               std::numeric_limits<int>::max()},
                      IntCase {"TheSmallest", double(std::numeric_limits<int>::min()),
                               std::numeric_limits<int>::min()},
                      IntCase {"OnePastTheLargest", 2147483648.0, std::nullopt},
                      IntCase {"OneBelowTheSmallest", -2147483649.0, std::nullopt},
                      IntCase {"PastAnyInteger", 3.33333e21, std::nullopt},
                      IntCase {"BelowAnyInteger", -3.33333e21, std::nullopt},
                      IntCase {"AFraction", 1.5, std::nullopt},
                      IntCase {"Text", QStringLiteral("7"), std::nullopt},
                      IntCase {"Null", QJsonValue(), std::nullopt},
                      IntCase {"Infinite", std::numeric_limits<double>::infinity(), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace json_reading_test
