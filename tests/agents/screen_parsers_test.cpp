/*
 * Checks the functions that read an agent's state off the text of its terminal screen: the working
 * verb, the token status, the spinner line and the title label. Most tests are tables, where a row
 * struct holds the text and the expected reading, a fixture hands the row to the test body and a
 * lambda names the test after the row. Beyond the tables, the spinner reader is compared with a
 * regular expression over a wide range of characters, and two tests check that lengths are counted
 * in characters and not in UTF-16 units.
 */
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/terminal/screen_parsers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace screen_parsers_test {

using namespace ScreenParsers;

namespace {

// `count` characters outside the basic plane, each a surrogate pair.
QString emoji(int count)
{
    // No length is passed, so fromUcs4 reads up to the terminating zero that c_str() supplies. The
    // result's size() is twice the count: emoji(3) has 6 UTF-16 units.
    return QString::fromUcs4(std::u32string(count, U'\U0001F680').c_str());
}

struct CursorVerbCase
{
    // Becomes part of the test's name, so it must be unique within its table and made of letters
    // and digits; the same holds for the other row structs.
    const char *name;
    QString text;
    std::optional<QString> verb;
};

class CursorVerbTest : public ::testing::TestWithParam<CursorVerbCase>
{
};

TEST_P(CursorVerbTest, ReadsTheWorkingVerb)
{
    EXPECT_EQ(cursorWorkingVerb(GetParam().text), GetParam().verb);
}

// The verb comes back in the letter case of the screen. A stop hint with no verb beside it reads
// as "working". The hint counts near the end of the text alone: with 700 characters after it, it
// is taken as scrolled away.
INSTANTIATE_TEST_SUITE_P(
    Table, CursorVerbTest,
    ::testing::Values(
        CursorVerbCase {"VerbWithTokens", "  Reading 3 files 1.2k tokens", QString("Reading")},
        CursorVerbCase {"StopHintAlone", "some output\nctrl + c to stop", QString("working")},
        CursorVerbCase {"LowerCaseVerb", "generating 4k tokens", QString("generating")},
        CursorVerbCase {"PlaceholderOnly", "\u2192 Add a follow-up", std::nullopt},
        CursorVerbCase {"StopHintBeyondTail", "ctrl+c to stop" + QString(700, 'x'), std::nullopt},
        CursorVerbCase {"Empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CursorPromptTest, PlaceholderCountsOnlyWithoutAVerb)
{
    EXPECT_TRUE(cursorInputPromptVisible("\u2192 Add a follow-up"));
    EXPECT_TRUE(cursorInputPromptVisible("Plan, search, build anything"));
    // Here the placeholder is on the screen too, but the verb above it shows the agent still at
    // work, and that takes precedence.
    EXPECT_FALSE(cursorInputPromptVisible("Generating 1.2k tokens\n\u2192 Add a follow-up"));
}

struct StatusCase
{
    const char *name;
    QString text;
    std::optional<QString> status; // parenthesised or trailing, whichever applies
    std::optional<QString> verb;
    std::optional<qint64> tokens;
    std::optional<QString> effort;
};

class ClaudeStatusTest : public ::testing::TestWithParam<StatusCase>
{
};

TEST_P(ClaudeStatusTest, ReadsStatusVerbTokensAndEffort)
{
    const StatusCase &c = GetParam();
    // The parenthesised reader goes first and the trailing one is asked only when it finds
    // nothing, as in the Trailing row, which has no parentheses.
    auto status = parenthesisedTokenStatus(c.text);
    if (!status)
        status = trailingTokenStatus(c.text);
    EXPECT_EQ(status ? std::optional<QString>(status->text) : std::nullopt, c.status);
    const auto line = screenDialect(*TerminalProfiles::fromRawValue(QStringLiteral("claude")))
                          ->statusLine(c.text);
    // No status line and a line without the field both compare as empty here, so a row cannot tell
    // the two apart.
    EXPECT_EQ(line ? line->verb : std::nullopt, c.verb);
    EXPECT_EQ(line ? line->tokens : std::nullopt, c.tokens);
    EXPECT_EQ(line ? line->effort : std::nullopt, c.effort);
}

// The token count is scaled by its suffix, 1.2k to 1200 and 3.4k to 3400. In EffortOnly the word
// "tokens" is enough for a status although there is no number, so the count stays empty.
// TooLongParenthesis holds 121 + 10 = 131 characters, above the limit of 120, and has no elapsed
// time for the trailing reader to find.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaudeStatusTest,
    ::testing::Values(
        StatusCase {
            "Parenthesised",
            "\u273B Pondering\u2026 (12s \u00B7 \u2191 1.2k tokens \u00B7 esc to interrupt)",
            QString("12s \u00B7 \u2191 1.2k tokens \u00B7 esc to interrupt"), QString("Pondering"),
            1200, std::nullopt},
        StatusCase {"Trailing", "\u2733 Thinking\u2026  1m 5s \u00B7 \u2193 3.4k tokens",
                    QString("1m 5s \u00B7 \u2193 3.4k tokens"), QString("Thinking"), 3400,
                    std::nullopt},
        StatusCase {"EffortOnly", "\u2733 x (thinking with high effort \u00B7 tokens)",
                    QString("thinking with high effort \u00B7 tokens"), std::nullopt, std::nullopt,
                    QString("high")},
        StatusCase {"TooLongParenthesis", "(" + QString(121, 'a') + " 2k tokens)", std::nullopt,
                    std::nullopt, std::nullopt, std::nullopt},
        StatusCase {"NoTokens", "\u273B Pondering\u2026 (12s)", std::nullopt, std::nullopt,
                    std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct TokenCase
{
    const char *name;
    QString text;
    std::optional<qint64> value;
};

class TokenCountTest : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(TokenCountTest, Parses)
{
    EXPECT_EQ(parseTokenCount(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Table, TokenCountTest,
                         ::testing::Values(TokenCase {"Millions", "2.5m tokens", 2500000},
                                           TokenCase {"Commas", "1,234 tokens", 1234},
                                           TokenCase {"HalfK", "0.5k tokens", 500},
                                           TokenCase {"HalfAwayFromZero", "1.5 tokens", 2},
                                           TokenCase {"NoNumber", "k tokens", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

struct SpinnerCase
{
    const char *name;
    QString text;
    bool visible;
};

// The plain test further down uses the same suite name without this fixture. The two do not clash,
// because the parameterised suite is registered with the prefix "Table/".
class SpinnerTest : public ::testing::TestWithParam<SpinnerCase>
{
};

TEST_P(SpinnerTest, SeesTheSpinnerLine)
{
    EXPECT_EQ(claudeSpinnerLineVisible(GetParam().text), GetParam().visible);
}

// The spinner must be within the last twelve lines that are not blank. Twelve lines after it make
// it the thirteenth from the end, which is too far; eleven make it the twelfth, which still
// counts. Twenty blank lines change nothing. Both kinds of line break work, and the ellipsis must
// be the single character on the spinner's own line.
INSTANTIATE_TEST_SUITE_P(
    Table, SpinnerTest,
    ::testing::Values(
        SpinnerCase {"Spinner", "\u273B Pondering\u2026", true},
        SpinnerCase {"NoBlankAfterGlyph", "\u2722Fiddling\u2026 more", true},
        SpinnerCase {"OutputBullet", "\u23FA Reading\u2026", false},
        SpinnerCase {"AsciiStart", "> Reading\u2026", false},
        SpinnerCase {"ThreeDots", "\u273B Pondering...", false},
        SpinnerCase {"ScrolledAway", "\u273B Pondering\u2026\n" + QString("line\n").repeated(12),
                     false},
        SpinnerCase {"TwelfthLineFromTheEnd",
                     "\u273B Pondering\u2026\r" + QString("line\r").repeated(11), true},
        SpinnerCase {"BlankLinesDoNotCount",
                     " \t\u273B Pondering\u2026 \r\n" + QString(" \t\r\n").repeated(20) + "line",
                     true},
        SpinnerCase {"EllipsisOnAnotherLine", "\u273B Pondering\n\u23FA Read\u2026", false},
        SpinnerCase {"Empty", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// The expression the spinner line was once matched with.
bool matchesSpinnerPattern(const QString &line)
{
    // Static, so the expression is compiled once for the many thousands of calls. The first class
    // takes one mark that is not ASCII, a letter, a digit, a blank or a listed symbol. The word
    // needs a letter and at least two more characters before the ellipsis, and anything may
    // follow, since the pattern is anchored at the start alone.
    static const QRegularExpression spinner(
        QStringLiteral("^[^\\x00-\\x7F\\p{L}\\p{N}\\s\u23FA\u23BF\u276F\u2500\u2501\u2502\u2503"
                       "\u250C\u2510\u2514\u2518\u256D\u256E\u2570\u256F\u2594\u2581]\\s?\\p{L}"
                       "[\\p{L}'\u2019-]{2,}\u2026"),
        QRegularExpression::UseUnicodePropertiesOption);
    return spinner.match(line).hasMatch();
}

// Every character of the basic plane, and some beyond it, in each place of the line reads as
// the expression reads it: the glyph, the space after it, the first letter, the word and its
// end.
TEST(SpinnerTest, ReadsAsTheExpression)
{
    // In the fifth place the line matches only when the character is the ellipsis itself. In the
    // last place the word has at most two letters, one too few, so both readers must refuse it
    // whatever the character.
    const QStringList places {
        QStringLiteral("%1 Pondering\u2026"),      QStringLiteral("\u273B%1Pondering\u2026"),
        QStringLiteral("\u273B %1ondering\u2026"), QStringLiteral("\u273B Po%1ndering\u2026"),
        QStringLiteral("\u273B Pondering%1"),      QStringLiteral("\u273B P%1\u2026")};
    QList<char32_t> characters;
    for (char32_t c = 0; c < 0x10000; ++c) {
        // A line break ends the line; a lone surrogate is no character.
        if (!QChar::isSurrogate(c) && c != u'\n' && c != u'\r')
            characters << c;
    }
    // Samples the higher planes at every 63rd code point, which adds 16645 characters; testing
    // them all in six places would multiply the run time.
    for (char32_t c = 0x10000; c < 0x110000; c += 0x3F)
        characters << c;
    for (const QString &place : places) {
        for (const char32_t c : characters) {
            // The length of 1 is needed because c is a single value with no terminator; it also
            // lets U+0000 through as a character.
            const QString line = place.arg(QString::fromUcs4(&c, 1));
            ASSERT_EQ(claudeSpinnerLineVisible(line), matchesSpinnerPattern(line))
                << "U+" << std::hex << unsigned(c) << " in " << place.toStdString();
        }
    }
}

struct LabelCase
{
    const char *name;
    QString title;
    std::optional<QString> label;
};

class ActivityLabelTest : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(ActivityLabelTest, TurnsTitlesIntoLabels)
{
    EXPECT_EQ(activityLabel(GetParam().title), GetParam().label);
}

// Commands, paths, ids and very short titles give no label. A long title keeps its first 24 and
// last 23 characters around an ellipsis, 48 in all. ShortEmoji has 44 characters but 84 UTF-16
// units and must stay whole, so the length is measured in characters.
INSTANTIATE_TEST_SUITE_P(
    Table, ActivityLabelTest,
    ::testing::Values(
        LabelCase {"SlashCommand", "/clear", std::nullopt},
        LabelCase {"Path", "~/src/app", std::nullopt}, LabelCase {"Id", "ws_123", std::nullopt},
        LabelCase {"Short", "ab", std::nullopt},
        LabelCase {"Spinner", "\u2733 Fixing the login flow", QString("Fixing the login flow")},
        LabelCase {"Long", QString(30, 'a') + QString(30, 'b'),
                   QString(24, 'a') + "\u2026" + QString(23, 'b')},
        // 60 characters of two UTF-16 units each.
        LabelCase {"LongEmoji", "Fix " + emoji(56), "Fix " + emoji(20) + "\u2026" + emoji(23)},
        LabelCase {"ShortEmoji", "Fix " + emoji(40), "Fix " + emoji(40)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CharacterWindowTest, ParenthesisedStatusCountsCharactersNotUnits)
{
    // 100 characters inside the parentheses: 200 UTF-16 units, within the 120-character limit.
    const QString inner = emoji(90) + " 1.2k tokens";
    const auto status = parenthesisedTokenStatus("(" + inner + ")");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text, inner);
    // 110 emoji and the 12 characters after them make 122, two over the limit.
    EXPECT_FALSE(parenthesisedTokenStatus("(" + emoji(110) + " 1.2k tokens)"));
}

TEST(CharacterWindowTest, TrailingStatusLookBackCountsCharactersNotUnits)
{
    // The elapsed time is 20 characters (35 UTF-16 units) before the count: inside the
    // 24-character look-back.
    const QString text = "12s " + emoji(15) + " 1.2k tokens";
    const auto status = trailingTokenStatus(text);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->position, 0);
    EXPECT_EQ(status->text, text);
}

} // namespace

} // namespace screen_parsers_test
