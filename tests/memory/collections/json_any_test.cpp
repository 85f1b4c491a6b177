// The any-JSON value: kinds in their order of trial, nesting, writing back, and its null.
#include "memory/collections/json_any.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace json_any_test {

// These tests take JSON text through JSONAny::decode, check which alternative of the value holds
// the result, and encode it back to an equal QJsonValue. The text goes through this helper, which
// wraps it in an array, because a QJsonDocument holds only an object or an array at its top level,
// and returns the first element. JSONNull and JSONCodingKey are tested on values built in code.
QJsonValue parsed(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().first();
}

struct Kind
{
    const char *name;
    const char *json;
    std::size_t index; // in JSONAny::Value
};

class JSONAnyKinds : public testing::TestWithParam<Kind>
{
};

TEST_P(JSONAnyKinds, DecodeAndWriteBack)
{
    const QJsonValue value = parsed(GetParam().json);
    const std::optional<JSONAny> decoded = JSONAny::decode(value);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->value().index(), GetParam().index);
    EXPECT_EQ(decoded->encode(), value);
}

// The index shows which kind won the trial: 42 fits a 64-bit integer and stops at 1, while
// 18446744073709551616 is two to the 64th, too large for one, and falls through to the real at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONAnyKinds,
    testing::Values(Kind {"TrueIsABoolean", "true", 0}, Kind {"FortyTwoIsAnInteger", "42", 1},
                    Kind {"AFractionIsAReal", "42.5", 2},
                    Kind {"PastSixtyFourBitsIsAReal", "18446744073709551616", 2},
                    Kind {"TextIsText", R"("null")", 3}, Kind {"NullIsJSONNull", "null", 4},
                    Kind {"MixedArray", R"([1,"a",null,[true],{"k":2.5}])", 5},
                    Kind {"Object", R"({"b":1,"a":{"c":[]}})", 6}, Kind {"EmptyObject", "{}", 6}),
    [](const testing::TestParamInfo<Kind> &info) { return std::string(info.param.name); });

TEST(JSONAny, NestedValuesHoldTheRawKinds)
{
    const auto decoded = JSONAny::decode(parsed(R"([1,"a",null,[true]])"));
    ASSERT_TRUE(decoded);
    const auto &items = std::get<JSONAny::Array>(decoded->value());
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(std::get<qint64>(items[0].value), 1);
    EXPECT_TRUE(std::holds_alternative<JSONNull>(items[2].value));
    EXPECT_TRUE(std::get<bool>(std::get<JSONAny::Array>(items[3].value).front().value));
    QString failure;
    // Undefined is how Qt reports a missing value. It is not the same as null, so decoding refuses
    // it.
    EXPECT_FALSE(JSONAny::decode(QJsonValue(QJsonValue::Undefined), &failure));
    EXPECT_EQ(failure, "Cannot decode JSONAny");
}

TEST(JSONAny, TheNullAcceptsOnlyNull)
{
    QString failure;
    EXPECT_FALSE(JSONNull::decode(QJsonValue(0), &failure));
    EXPECT_EQ(failure, "Wrong type for JSONNull");
    EXPECT_FALSE(JSONNull::decode(QJsonValue("null")));
    EXPECT_TRUE(JSONNull::decode(QJsonValue(QJsonValue::Null)));
    EXPECT_EQ(JSONNull {}, JSONNull {});
    EXPECT_EQ(qHash(JSONNull {}), qHash(JSONNull {}));
    EXPECT_TRUE(JSONNull {}.encode().isNull());
}

TEST(JSONAny, ACodingKeyIsTextOnly)
{
    EXPECT_FALSE(JSONCodingKey::fromInt(3));
    const auto key = JSONCodingKey::fromString("3");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->stringValue(), "3");
    // Text made only of digits still gives no integer.
    EXPECT_FALSE(key->intValue());
}

} // namespace json_any_test
