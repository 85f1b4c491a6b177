// The memory's JSON value: the order a position is read in, equality by canonical equivalence,
// member lookup and the plain tree it hands on.
#include "memory/json_value.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace json_value_test {

namespace {

// A decode that fails is reported here with its input and failure text, and the null value is
// returned so that the test goes on. A test that expects Null therefore depends on this EXPECT to
// tell a failed decode from a real null.
JSONValue decoded(const char *json)
{
    QString failure;
    const std::optional<JSONValue> value = JSONValue::decode(json, &failure);
    EXPECT_TRUE(value) << json << ": " << failure.toStdString();
    return value.value_or(JSONValue());
}

// Both read as "café": the first ends in one code point, the second in "e" followed by the
// combining accent U+0301. They are four and five UTF-16 units long, so a plain QString comparison
// tells them apart.
const QString precomposed = QStringLiteral("caf\u00e9");
const QString decomposed = QStringLiteral("cafe\u0301");

struct TopCase
{
    const char *name;
    const char *json;
    JSONValue::Kind kind;
};

class JSONValueTopLevel : public testing::TestWithParam<TopCase>
{
};

TEST_P(JSONValueTopLevel, TakesItsCase)
{
    EXPECT_EQ(decoded(GetParam().json).kind(), GetParam().kind);
}

// The last argument turns each case's name into part of the test's name, so names must be unique
// and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Documents, JSONValueTopLevel,
                         testing::Values(TopCase {"Null", "null", JSONValue::Kind::Null},
                                         TopCase {"True", "true", JSONValue::Kind::Bool},
                                         TopCase {"Zero", "0", JSONValue::Kind::Number},
                                         TopCase {"Fraction", "1.5", JSONValue::Kind::Number},
                                         TopCase {"DigitsInAString", "\"12\"",
                                                  JSONValue::Kind::String},
                                         TopCase {"EmptyObject", "{}", JSONValue::Kind::Object},
                                         TopCase {"EmptyArray", "[]", JSONValue::Kind::Array}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(JSONValue, ANullMemberIsTheNullValueAndAMissingOneIsNothing)
{
    const JSONValue object = decoded(R"({"a":null})");
    // The lookup has two levels: whether the member exists, then what it holds. "a" exists and
    // holds null; "b" gives an empty result.
    ASSERT_TRUE(object["a"]);
    EXPECT_TRUE(object["a"]->isNull());
    EXPECT_FALSE(object["b"]);
    // The plain map keeps the difference too: a null member stays as a key with a Nullptr value
    // instead of being dropped.
    const QVariantMap plain = object.foundationObject();
    ASSERT_TRUE(plain.contains("a"));
    EXPECT_EQ(plain.value("a").typeId(), QMetaType::Nullptr);
}

TEST(JSONValue, OneTwoTrueAndNullAreFourCasesNoneEqualToAnother)
{
    const JSONValue::Array elements = *decoded(R"([1,"1",true,null])").arrayValue();
    ASSERT_EQ(elements.size(), 4);
    EXPECT_EQ(elements.at(0).kind(), JSONValue::Kind::Number);
    EXPECT_EQ(elements.at(1).kind(), JSONValue::Kind::String);
    EXPECT_EQ(elements.at(2).kind(), JSONValue::Kind::Bool);
    EXPECT_EQ(elements.at(3).kind(), JSONValue::Kind::Null);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(elements.at(i) == elements.at(j), i == j) << i << " " << j;
    }
}

TEST(JSONValue, NumbersAreDoublesSoTwoToTheFiftyThreePlusOneRounds)
{
    // 2^53 + 1 lies halfway between the doubles 2^53 and 2^53 + 2. The tie goes to the even
    // neighbour, so 9007199254740993 reads as 9007199254740992.
    EXPECT_EQ(decoded("9007199254740993").numberValue(), 9007199254740992.0);
    EXPECT_EQ(JSONValue::number(1), JSONValue::number(1.0));
    EXPECT_EQ(JSONValue::number(0), JSONValue::number(-0.0));
    // NaN is unequal even to NaN, so equality is not reflexive for such numbers. The test negates
    // == to exercise that operator directly.
    EXPECT_FALSE(JSONValue::number(std::nan("")) == JSONValue::number(std::nan("")));
}

TEST(JSONValue, OnlyObjectsHaveMembers)
{
    // "x" is also the text of the first document, and "0" would be an index into [1]. Neither a
    // string's content nor an array's position may answer as a member.
    for (const char *json : {"\"x\"", "3", "false", "[1]", "null", "{}"}) {
        const JSONValue value = decoded(json);
        EXPECT_FALSE(value["x"]) << json;
        EXPECT_FALSE(value["0"]) << json;
        if (value.kind() != JSONValue::Kind::Object)
            EXPECT_TRUE(value.foundationObject().isEmpty()) << json;
    }
}

TEST(JSONValue, TheFoundationObjectIsDeepWithDoublesAndNullMarkers)
{
    const QVariantMap plain
        = decoded(R"({"n":3,"x":{"y":[1,null]},"s":"t","b":true})").foundationObject();
    // The 3 has no fraction in the document and still becomes a Double, so readers of the plain
    // tree need not expect an integer type.
    EXPECT_EQ(plain.value("n").typeId(), QMetaType::Double);
    EXPECT_EQ(plain.value("n").toDouble(), 3.0);
    EXPECT_EQ(plain.value("s"), QVariant(QStringLiteral("t")));
    EXPECT_EQ(plain.value("b").typeId(), QMetaType::Bool);
    // toMap() and toList() give empty containers when the type is wrong, so the size assertion
    // below also catches a nested level that was not converted.
    const QVariantList y = plain.value("x").toMap().value("y").toList();
    ASSERT_EQ(y.size(), 2);
    EXPECT_EQ(y.at(0).typeId(), QMetaType::Double);
    EXPECT_EQ(y.at(1).typeId(), QMetaType::Nullptr);
}

TEST(JSONValue, MemberOrderDoesNotMatterButElementOrderDoes)
{
    EXPECT_EQ(decoded(R"({"a":1,"b":[true]})"), decoded(R"({"b":[true],"a":1})"));
    EXPECT_FALSE(decoded("[1,2]") == decoded("[2,1]"));
    // A subset is not enough: sharing "a" with the same value does not make the objects equal when
    // one has an extra "b".
    EXPECT_FALSE(decoded(R"({"a":1})") == decoded(R"({"a":1,"b":2})"));
}

TEST(JSONValue, TextsAndMemberNamesCompareByCanonicalEquivalence)
{
    EXPECT_EQ(JSONValue::string(precomposed), JSONValue::string(decomposed));
    // The member is stored under the precomposed name and then looked up by the decomposed one, so
    // the lookup itself has to honour the equivalence, not only the comparison of whole objects.
    const JSONValue object = JSONValue::object({{precomposed, JSONValue::number(1)}});
    ASSERT_TRUE(object[decomposed]);
    EXPECT_EQ(*object[decomposed], JSONValue::number(1));
    EXPECT_EQ(object, JSONValue::object({{decomposed, JSONValue::number(1)}}));
    // The plain tree keeps the name as written.
    EXPECT_TRUE(object.foundationObject().contains(precomposed));
}

TEST(JSONValue, WhatIsEncodedDecodesEqual)
{
    const JSONValue value = decoded(R"({"a":[1,2.5,"x",false,null,{"b":{}}],"c":"é"})");
    // The round trip is checked by value, not by text, because member order and the spelling of
    // numbers may change without changing the value.
    EXPECT_EQ(decoded(value.encode()), value);
    EXPECT_EQ(JSONValue::string("q").encode(), "\"q\"");
    EXPECT_EQ(JSONValue().encode(), "null");
}

TEST(JSONValue, APositionWithNoValueIsUnsupported)
{
    QString failure;
    // Undefined is what Qt's JSON classes return for a missing key or an index out of range, so it
    // must fail instead of passing for null.
    EXPECT_FALSE(JSONValue::fromJson(QJsonValue(QJsonValue::Undefined), &failure));
    EXPECT_EQ(failure, "Unsupported JSON value");
    EXPECT_FALSE(JSONValue::decode("{", &failure));
    EXPECT_FALSE(failure.isEmpty());
}

} // namespace

} // namespace json_value_test
