// The configuration JSON reader and writer: the fixed written form, numbers kept as written,
// equality by value, and what the reader refuses.
#include "installer_test_support.h"
#include "installers/config_json.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace config_json_test {

using namespace ConfigJSON;

namespace {

// A failed read is recorded as a test failure, and the test goes on with a default Value, because
// an ASSERT can't be used in a function that returns something. Callers that index into the result
// therefore check isArray() first.
Value parsed(const QByteArray &text, bool anyTopLevel = false)
{
    auto result = parse(text, anyTopLevel);
    EXPECT_TRUE(std::holds_alternative<Value>(result)) << text.constData();
    return std::holds_alternative<Value>(result) ? std::get<Value>(result) : Value();
}

} // namespace

TEST(ConfigJSONTest, WritesSortedKeysTwoSpacesSpacedColonsAndEscapedSlashes)
{
    // Keys are out of order at the top level and inside the array's object, so sorting is checked
    // at both depths. The array itself must stay in its own order.
    const Value value = parsed(R"({"b":[1,{"z":null,"a":"x/y"}],"a":true,"c":{},"d":[]})");
    EXPECT_EQ(writePretty(value),
              QByteArray("{\n"
                         "  \"a\" : true,\n"
                         "  \"b\" : [\n"
                         "    1,\n"
                         "    {\n"
                         "      \"a\" : \"x\\/y\",\n"
                         "      \"z\" : null\n"
                         "    }\n"
                         "  ],\n"
                         "  \"c\" : {},\n"
                         "  \"d\" : []\n"
                         "}"));
    EXPECT_EQ(writeCompact(value),
              QByteArray(R"({"a":true,"b":[1,{"a":"x\/y","z":null}],"c":{},"d":[]})"));
}

TEST(ConfigJSONTest, KeepsNumbersAsWrittenAndComparesThemByValue)
{
    // The first number has 30 digits, more than a 64-bit integer or a double can hold, and "-0"
    // would lose its sign as an integer. Passing any of these through a numeric type could change
    // the text that is written back.
    const QByteArray text
        = R"({"big":123456789012345678901234567890,"f":0.30000000000000004,"e":6.02e+23,"z":-0})";
    const Value value = parsed(text);
    EXPECT_EQ(
        writeCompact(value),
        R"({"big":123456789012345678901234567890,"e":6.02e+23,"f":0.30000000000000004,"z":-0})");
    EXPECT_EQ(parsed("[1]"), parsed("[1.0]"));
    EXPECT_EQ(parsed("[100]"), parsed("[1e2]"));
    EXPECT_EQ(parsed("[0]"), parsed("[-0.0]"));
    // The fraction has 22 digits, so an exponent of 22 moves the point to its end and gives the
    // same 23-digit integer.
    EXPECT_EQ(parsed("[12345678901234567890123]"), parsed("[1.2345678901234567890123E22]"));
    // At this size neighbouring doubles lie about two million apart, so a comparison through
    // double would call these two equal. The decimal digits themselves have to be compared.
    EXPECT_FALSE(parsed("[12345678901234567890123]") == parsed("[12345678901234567890124]"));
    EXPECT_FALSE(parsed("[1]") == parsed("[true]"));
    EXPECT_FALSE(parsed("[1]") == parsed("[\"1\"]"));
}

TEST(ConfigJSONTest, ObjectsEqualWhateverTheirOrderAndSpacing)
{
    EXPECT_EQ(parsed(R"({"a": 1, "b": [1, 2]})"), parsed("{\n\"b\":[1,2],\"a\":1}"));
    // Key order is ignored in an object, but the order of items in an array is part of its value.
    EXPECT_FALSE(parsed(R"({"a": [1, 2]})") == parsed(R"({"a": [2, 1]})"));
}

TEST(ConfigJSONTest, ReadsEscapesAndWritesTextBackEqual)
{
    // The raw string hands the escapes to the reader untouched. The surrogate pair joins into one
    // code point: 0xD83D gives 0x3D and 0xDE80 gives 0x280, so 0x10000 + 0x3D * 0x400 + 0x280 =
    // 0x1F680.
    const Value value = parsed(R"(["\u00e9\ud83d\ude80\n\t\"\\\/\b\f\r\u0001", "Grüße"])");
    ASSERT_TRUE(value.isArray());
    EXPECT_EQ(value.array()[0].text(), QStringLiteral("é🚀\n\t\"\\/\b\f\r") + QChar(1));
    EXPECT_EQ(writeCompact(value), QByteArray(R"(["é🚀\n\t\"\\\/\b\f\r\u0001","Grüße"])"));
    EXPECT_EQ(parsed(writeCompact(value)), value);
}

// Found by fuzzing the pane's paste: a U+FEFF that begins a string, escaped or as it is, was
// taken for a byte order mark and dropped, so rewriting a file changed the value.
TEST(ConfigJSONTest, KeepsANoBreakSpaceThatBeginsAString)
{
    for (const QByteArray &written :
         {QByteArray(R"(["\ufeffx"])"), QByteArray("[\"\xef\xbb\xbfx\"]")}) {
        const Value value = parsed(written);
        ASSERT_TRUE(value.isArray()) << written.toStdString();
        EXPECT_EQ(value.array()[0].text(), QStringLiteral("\uFEFFx")) << written.toStdString();
        EXPECT_EQ(parsed(writeCompact(value)), value) << written.toStdString();
    }
}

TEST(ConfigJSONTest, ARepeatedKeyKeepsItsLastValue)
{
    EXPECT_EQ(parsed(R"({"a":1,"a":2})"), parsed(R"({"a":2})"));
}

struct RefusedCase
{
    // Used as the test's name, so it must be unique among the cases and hold only letters, digits
    // and underscores.
    const char *name;
    const char *text;
};

class RefusedJSON : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedJSON, IsASyntaxError)
{
    // parse() is called directly, since parsed() would record the expected refusal as a failure.
    const auto result = parse(QByteArray(GetParam().text));
    ASSERT_TRUE(std::holds_alternative<SyntaxError>(result));
    EXPECT_TRUE(std::get<SyntaxError>(result).description().startsWith(
        QStringLiteral("The data couldn't be read because it isn't valid JSON")));
}

// The bare number and string are refused only because parse() is called without its second
// argument; 42 is read further down when scalars are asked for. The deeply nested text holds
// nothing but opening brackets and must come back as an error instead of exhausting the stack.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedJSON,
    testing::Values(RefusedCase {"Empty", ""}, RefusedCase {"OpenBrace", "{"},
                    RefusedCase {"BareNumber", "42"}, RefusedCase {"BareString", "\"x\""},
                    RefusedCase {"TrailingComma", "[1,]"}, RefusedCase {"LeadingZero", "[01]"},
                    RefusedCase {"LoneHighSurrogate", R"(["\ud83d"])"},
                    RefusedCase {"LoneLowSurrogate", R"(["\ude80"])"},
                    RefusedCase {"RawControlCharacter", "[\"a\x01\"]"},
                    RefusedCase {"InvalidUTF8", "[\"\xff\"]"},
                    RefusedCase {"SingleQuotes", "{'a':1}"}, RefusedCase {"Garbage", "{} x"},
                    RefusedCase {"DeepNesting",
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                 "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["}),
    [](const testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

TEST(ConfigJSONTest, AcceptsAByteOrderMarkAndAScalarWhenAsked)
{
    // A mark before the document is skipped, whereas the same three bytes at the start of a string
    // belong to the value.
    EXPECT_EQ(parsed("\xEF\xBB\xBF{\"a\":1}"), parsed("{\"a\":1}"));
    EXPECT_EQ(parsed("42", true).numberText(), QStringLiteral("42"));
}

TEST(ConfigJSONTest, TheLargeFixtureWritesBackToAnEqualValue)
{
    const Value value = parsed(InstallerTests::fixture(QStringLiteral("claude.json")));
    const Value again = parsed(writePretty(value));
    EXPECT_EQ(again, value);
    EXPECT_EQ(writePretty(again), writePretty(value));
    // Equality compares numbers by value and wouldn't notice another spelling, so the digits are
    // checked as text too. The pointer is used unchecked: the fixture must hold this key.
    EXPECT_EQ(member(value.object(), QStringLiteral("bigCounter"))->numberText(),
              QStringLiteral("123456789012345678901234567890"));
}

} // namespace config_json_test
