#include "tallowin_kit/text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace text_rules_test {

namespace {

using TallowinKit::TextRules::textOfCodePoints;

struct CodePointsCase
{
    const char *name;
    std::u32string codes;
    QString text;
};

class CodePointText : public ::testing::TestWithParam<CodePointsCase>
{
};

// Each code point is kept as it is, a U+FEFF at the start as well (Qt's own conversion takes it
// for a byte order mark); a value that is no character reads as the replacement character.
TEST_P(CodePointText, KeepsEveryCharacter)
{
    const CodePointsCase &c = GetParam();
    EXPECT_EQ(textOfCodePoints(c.codes.data(), qsizetype(c.codes.size())), c.text);
    if (c.codes.size() == 1)
        EXPECT_EQ(TallowinKit::TextRules::textOfCodePoint(c.codes.front()), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CodePointText,
    ::testing::Values(CodePointsCase {"Nothing", U"", QString()},
                      CodePointsCase {"Plain", U"ab", QStringLiteral("ab")},
                      CodePointsCase {"ANoBreakSpaceAlone", U"\uFEFF", QStringLiteral("\uFEFF")},
                      CodePointsCase {"ANoBreakSpaceFirst", U"\uFEFFa", QStringLiteral("\uFEFFa")},
                      CodePointsCase {"AReversedMark", U"\uFFFEa", QStringLiteral("\uFFFEa")},
                      CodePointsCase {"OutsideTheBasicPlane", U"\U0001F600",
                                      QString::fromUtf8("\xf0\x9f\x98\x80")},
                      CodePointsCase {"ASurrogate", std::u32string(1, char32_t(0xD800)),
                                      QStringLiteral("\uFFFD")},
                      CodePointsCase {"PastTheLastCharacter", std::u32string(1, char32_t(0x110000)),
                                      QStringLiteral("\uFFFD")}),
    [](const auto &info) { return std::string(info.param.name); });

struct SurrogatesCase
{
    const char *name;
    QString text;
    QString kept;
};

class LoneSurrogates : public ::testing::TestWithParam<SurrogatesCase>
{
};

// A pair stays; a half alone becomes U+FFFD, so nothing taken out between two can join them.
TEST_P(LoneSurrogates, BecomeReplacementCharacters)
{
    EXPECT_EQ(TallowinKit::TextRules::withLoneSurrogatesReplaced(GetParam().text), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoneSurrogates,
    ::testing::Values(
        SurrogatesCase {"Plain", QStringLiteral("ab"), QStringLiteral("ab")},
        SurrogatesCase {"APair", QString::fromUtf8("\xf0\x9f\x98\x80"),
                        QString::fromUtf8("\xf0\x9f\x98\x80")},
        SurrogatesCase {"AHighHalfAtTheEnd", QString(u'a') + QChar(0xD83D),
                        QStringLiteral("a\uFFFD")},
        SurrogatesCase {"ALowHalfFirst", QString(QChar(0xDE00)) + u'a', QStringLiteral("\uFFFDa")},
        SurrogatesCase {"HalvesApart", QString(QChar(0xD83D)) + QChar(0x7F) + QChar(0xDE00),
                        QStringLiteral("\uFFFD\x7f\uFFFD")},
        SurrogatesCase {"LowBeforeHigh", QString(QChar(0xDE00)) + QChar(0xD83D),
                        QStringLiteral("\uFFFD\uFFFD")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace text_rules_test
