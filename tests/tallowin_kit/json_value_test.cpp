/*
 * Parses small JSON texts and builds values by hand, then checks how JSONValue tells its kinds
 * apart, converts, compares and encodes. Text goes through parsed(), which reports a failed decode
 * and carries on, while hand-built values come from static makers such as number() and string(). A
 * typed accessor asked for another kind is expected to give nothing instead of converting. The
 * tests share no state, so their order does not matter.
 */
#include "tallowin_kit/json_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The file's own namespace: test programs compile several files as one unit.
namespace json_value_test {

using TallowinKit::JSONValue;

namespace {
JSONValue parsed(const char *json)
{
    // A failed decode marks the test as failed but does not stop it, so value_or hands back a
    // default value where reading the empty optional would be undefined.
    auto value = JSONValue::decode(json);
    EXPECT_TRUE(value.has_value()) << json;
    return value.value_or(JSONValue());
}
} // namespace

TEST(JSONValueTest, DecodesEveryCaseAndEncodesBackToAnEqualValue)
{
    const auto value = parsed(R"([1, "a", true, null, {"k": []}])");
    const auto elements = value.arrayValue();
    // These two checks must stop the test: the lines below dereference the optional and index up
    // to 4.
    ASSERT_TRUE(elements);
    ASSERT_EQ(elements->size(), 5);
    EXPECT_EQ((*elements)[0], JSONValue::number(1));
    EXPECT_EQ((*elements)[1], JSONValue::string("a"));
    EXPECT_EQ((*elements)[2], JSONValue::boolean(true));
    EXPECT_EQ((*elements)[3], JSONValue::null());
    EXPECT_EQ((*elements)[4], JSONValue::object({{"k", JSONValue::array({})}}));
    EXPECT_EQ(JSONValue::decode(value.encode()), value);
}

TEST(JSONValueTest, BooleansAndNumbersNeverCross)
{
    EXPECT_EQ(parsed("true").kind(), JSONValue::Kind::Bool);
    EXPECT_EQ(parsed("0").kind(), JSONValue::Kind::Number);
    EXPECT_FALSE(JSONValue::number(1).boolValue());
    EXPECT_FALSE(JSONValue::decode("[1,"));
}

struct IntCase
{
    const char *name;
    JSONValue value;
    std::optional<qint64> expected;
};

class JSONValueInt : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(JSONValueInt, TruncatesTowardZeroWithinRange)
{
    EXPECT_EQ(GetParam().value.intValue(), GetParam().expected);
}

// The fraction is dropped, not floored: -2.9 gives -2, not -3. 1e19 is past the largest qint64,
// about 9.22e18, while the lowest one, a power of two, is exact as a double and still counts as in
// range.
INSTANTIATE_TEST_SUITE_P(
    JSONValue, JSONValueInt,
    ::testing::Values(IntCase {"Seven", JSONValue::number(7), 7},
                      IntCase {"PositiveFraction", JSONValue::number(2.9), 2},
                      IntCase {"NegativeFraction", JSONValue::number(-2.9), -2},
                      IntCase {"NegativeHalf", JSONValue::number(-0.5), 0},
                      IntCase {"String", JSONValue::string("7"), std::nullopt},
                      IntCase {"NaN", JSONValue::number(std::nan("")), std::nullopt},
                      IntCase {"Infinity", JSONValue::number(INFINITY), std::nullopt},
                      IntCase {"TooLarge", JSONValue::number(1e19), std::nullopt},
                      IntCase {"LowestInt64", JSONValue::number(-9223372036854775808.0),
                               std::numeric_limits<qint64>::min()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(JSONValueTest, AccessorsGiveNothingForOtherCases)
{
    // Empty is not absent: an empty string or list still comes back as a filled optional.
    EXPECT_EQ(JSONValue::string("").stringValue(), QString(""));
    EXPECT_EQ(JSONValue::array({}).arrayValue(), JSONValue::Array());
    EXPECT_FALSE(JSONValue::number(1).stringValue());
    EXPECT_FALSE(JSONValue::string("x").objectDictionary());
    const auto object = parsed(R"({"kind": "x"})");
    EXPECT_EQ(object["kind"], JSONValue::string("x"));
    EXPECT_FALSE(object["Kind"]);
    EXPECT_FALSE(parsed("[1]")["kind"]);
}

TEST(JSONValueTest, StringArrayKeepsOnlyStrings)
{
    // Items of other kinds are skipped without leaving a gap, and the order of the rest is kept.
    EXPECT_EQ(parsed(R"(["a", 1, "b", null])").stringArray(), QStringList({"a", "b"}));
    EXPECT_TRUE(JSONValue::string("a").stringArray().isEmpty());
    EXPECT_TRUE(JSONValue::array({}).stringArray().isEmpty());
}

TEST(JSONValueTest, EqualityFollowsValuesNotOrder)
{
    EXPECT_EQ(parsed(R"({"a": 1, "b": [true]})"), parsed(R"({"b": [true], "a": 1.0})"));
    EXPECT_NE(parsed("[1, 2]"), parsed("[2, 1]"));
    // NaN differs from itself, so a value holding one cannot be checked by comparing it with its
    // copy.
    EXPECT_NE(JSONValue::number(std::nan("")), JSONValue::number(std::nan("")));
    EXPECT_NE(JSONValue::null(), JSONValue::string(""));
}

TEST(JSONValueTest, FoundationValueIsAnUntypedTree)
{
    EXPECT_TRUE(JSONValue::null().foundationValue().canConvert<std::nullptr_t>());
    const QVariant three = JSONValue::number(3).foundationValue();
    EXPECT_EQ(three.typeId(), QMetaType::Double);
    EXPECT_EQ(three.toDouble(), 3.0);
    const auto tree = parsed(R"({"a": ["x", false]})").foundationValue().toMap();
    EXPECT_EQ(tree.value("a").toList(), QVariantList({QString("x"), false}));
}

} // namespace json_value_test
