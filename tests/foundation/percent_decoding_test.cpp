/*
 * Holds strictPercentDecoded to a table of texts, each with its decoded form or nullopt for a
 * refusal. One bad escape refuses the whole text; nothing is decoded in part.
 */
#include "foundation/percent_decoding.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct DecodingCase
{
    const char *name;
    QString text;
    std::optional<QString> decoded;
};

class StrictPercentDecoding : public testing::TestWithParam<DecodingCase>
{
};

TEST_P(StrictPercentDecoding, DecodesOnlyWholeEscapesOfUtf8)
{
    EXPECT_EQ(strictPercentDecoded(GetParam().text), GetParam().decoded);
}

// A plus sign stays a plus, and hex digits count in either case. In "%C3%28" both escapes are well
// formed, but C3 opens a two-byte UTF-8 character and 28 cannot continue it, so the text is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictPercentDecoding,
    testing::Values(
        DecodingCase {"plain", QStringLiteral("a+b c"), QStringLiteral("a+b c")},
        DecodingCase {"escapes", QStringLiteral("a%20b%2Fc%2f"), QStringLiteral("a b/c/")},
        DecodingCase {"utf8", QStringLiteral("caf%C3%A9"), QString::fromUtf8("café")},
        DecodingCase {"unescapedAccent", QString::fromUtf8("café%21"), QString::fromUtf8("café!")},
        DecodingCase {"cutShort", QStringLiteral("a%2"), std::nullopt},
        DecodingCase {"aloneAtTheEnd", QStringLiteral("a%"), std::nullopt},
        DecodingCase {"notHex", QStringLiteral("%zz"), std::nullopt},
        DecodingCase {"notUtf8", QStringLiteral("%C3%28"), std::nullopt},
        DecodingCase {"empty", QString(), QString()}),
    [](const testing::TestParamInfo<DecodingCase> &info) { return info.param.name; });

} // namespace
