/*
 * Checks the parser that turns a help page's text into a HelpPage, and the small list syntax its
 * surfaces line uses. A page is front matter between two lines of three dashes, followed by a
 * body. Parsing is all or nothing: a single bad line, key or empty part leaves no page. Two tables
 * run the accepted and rejected texts, and one separate test checks the fields the first table
 * does not compare.
 */
#include "diagnostics/help/help_page.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace help_page_test {
namespace {

// Holds each required key once and ends in a newline, so a case can append a delimiter or one
// extra line straight after it.
const QString header = QStringLiteral("slug: a\nquestion: Q?\nanswer: A.\nsurfaces: [x.y]\n"
                                      "since: 1.0\n");

struct ParseCase
{
    const char *name;
    QString text;
    // The page's slug, question, since and body when it parses; none when the page is invalid.
    std::optional<QStringList> expected;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpPageParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(HelpPageParse, ReadsTheFrontMatterAndBodyOrNothing)
{
    const ParseCase &c = GetParam();
    const std::optional<HelpPage> page = HelpPage::parse(c.text);
    // Has to be an ASSERT: it ends the test on a mismatch, so the expected list is never
    // dereferenced when it is empty.
    ASSERT_EQ(page.has_value(), c.expected.has_value());
    if (page)
        EXPECT_EQ((QStringList {page->slug, page->question, page->since, page->body}), *c.expected);
}

// What the shared header and the body "Body." parse to. Cases that vary only the layout expect
// exactly this.
const QStringList plain {"a", "Q?", "1.0", "Body."};

// A line splits at its first colon, so "question: Why: this?" keeps "Why: this?" as its value. Key
// and value are trimmed of Unicode spaces too, but otherwise kept verbatim, quotes and brackets
// included. CRLF counts as a line end, while a lone carriage return stays inside its value. The
// body loses blank space at both ends, so "  One" becomes "One", but keeps the blank line before
// "Two". Unknown, repeated, missing or differently capitalised keys each make the page invalid.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpPageParse,
    testing::Values(
        ParseCase {"Plain", "---\n" + header + "---\nBody.\n", plain},
        ParseCase {"CrLfLikeLf", QString("---\n" + header + "---\nBody.\n").replace("\n", "\r\n"),
                   plain},
        ParseCase {"LoneCarriageReturnStaysInItsLine",
                   "---\nslug: a\nquestion: Q?\nanswer: A.\nsurfaces: []\nsince: 1\r0\n---\nB",
                   QStringList {"a", "Q?", "1\r0", "B"}},
        ParseCase {"BlankLinesBeforeTheOpening", "\n  \n\t\n---\n" + header + "---\nBody.", plain},
        ParseCase {"DelimitersWithSpacesAround", "  ---\t\n" + header + " --- \nBody.", plain},
        ParseCase {"BlankHeaderLinesSkipped", "---\n\n" + header + "\n---\nBody.", plain},
        ParseCase {"ColonsInAValue",
                   "---\nslug: a\nquestion: Why: this?\nanswer: A\nsurfaces: []\nsince: 1:2\n"
                   "---\nB",
                   QStringList {"a", "Why: this?", "1:2", "B"}},
        ParseCase {"SpacesTabsAndUnicodeSpacesTrimmed",
                   QStringLiteral("---\n\tslug :\u2003a \nquestion: Q?\nanswer: A.\nsurfaces: "
                                  "[x.y]\nsince:\t1.0\t\n---\nBody."),
                   plain},
        ParseCase {"ValuesVerbatim",
                   "---\nslug: a\nquestion: \"Q\" *it*\nanswer: A\nsurfaces: []\nsince: [1]\n"
                   "---\nB",
                   QStringList {"a", "\"Q\" *it*", "[1]", "B"}},
        ParseCase {"BodyTrimmedBlankLinesInsideKept",
                   "---\n" + header + "---\n\n\n  One\n\nTwo  \n\n\u2028",
                   QStringList {"a", "Q?", "1.0", "One\n\nTwo"}},
        ParseCase {"Empty", "", std::nullopt}, ParseCase {"OnlyBlankLines", "\n \n", std::nullopt},
        ParseCase {"NoOpeningDelimiter", header + "---\nBody.", std::nullopt},
        ParseCase {"NoClosingDelimiter", "---\n" + header + "Body.", std::nullopt},
        ParseCase {"LineWithoutColon", "---\n" + header + "stray\n---\nBody.", std::nullopt},
        ParseCase {"KeyInOtherCapitals",
                   "---\nSlug: a\nquestion: Q?\nanswer: A.\nsurfaces: []\nsince: 1\n---\nB",
                   std::nullopt},
        ParseCase {"UnknownKey", "---\n" + header + "title: T\n---\nBody.", std::nullopt},
        ParseCase {"RepeatedKey", "---\n" + header + "slug: b\n---\nBody.", std::nullopt},
        ParseCase {"EmptyValue",
                   "---\nslug: a\nquestion:  \nanswer: A.\nsurfaces: []\nsince: 1\n---\nB",
                   std::nullopt},
        ParseCase {"NoSince", "---\nslug: a\nquestion: Q?\nanswer: A.\nsurfaces: []\n---\nB",
                   std::nullopt},
        ParseCase {"SurfacesWithoutBrackets",
                   "---\nslug: a\nquestion: Q?\nanswer: A.\nsurfaces: x.y\nsince: 1\n---\nB",
                   std::nullopt},
        ParseCase {"EmptyBody", "---\n" + header + "---\n", std::nullopt},
        ParseCase {"BodyOfBlankLines", "---\n" + header + "---\n\n  \n\t\n", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase> &info) { return info.param.name; });

TEST(HelpPage, KeepsTheSurfacesAndAnswerAsWritten)
{
    // The parse table compares only slug, question, since and body, so the answer and the split
    // surfaces are checked here.
    const std::optional<HelpPage> page = HelpPage::parse(
        "---\nslug: a\nquestion: Q?\nanswer: It is.\nsurfaces: [b.c, d.e]\nsince: 2\n---\nB");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->answer, "It is.");
    EXPECT_EQ(page->surfaces, (QStringList {"b.c", "d.e"}));
}

struct ListCase
{
    const char *name;
    QString value;
    // No value means malformed text. An empty list is a valid result of its own.
    std::optional<QStringList> expected;
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class HelpPageInlineList : public testing::TestWithParam<ListCase>
{
};

TEST_P(HelpPageInlineList, ReadsTheBracketedPieces)
{
    EXPECT_EQ(HelpPage::parseInlineList(GetParam().value), GetParam().expected);
}

// Pieces with nothing between the commas are skipped, so "[a,,b]" gives a and b, but a piece made
// of spaces makes the whole list invalid, as in "[a, ,b]". Brackets around spaces alone still
// count as an empty list. Both brackets are required.
INSTANTIATE_TEST_SUITE_P(
    Table, HelpPageInlineList,
    testing::Values(ListCase {"Empty", "[]", QStringList {}},
                    ListCase {"Spaces", "[  ]", QStringList {}},
                    ListCase {"Two", "[a.b, c.d]", QStringList {"a.b", "c.d"}},
                    ListCase {"TrimmedPieces", "[ a ,\tb ]", QStringList {"a", "b"}},
                    ListCase {"AdjacentCommasSkipped", "[a,,b]", QStringList {"a", "b"}},
                    ListCase {"CommasAtTheEnds", "[,a,]", QStringList {"a"}},
                    ListCase {"PieceOfSpaces", "[a, ,b]", std::nullopt},
                    ListCase {"NoBrackets", "a, b", std::nullopt},
                    ListCase {"NoClosingBracket", "[a", std::nullopt},
                    ListCase {"NoOpeningBracket", "a]", std::nullopt},
                    ListCase {"LoneBracket", "[", std::nullopt},
                    ListCase {"Nothing", "", std::nullopt}),
    [](const testing::TestParamInfo<ListCase> &info) { return info.param.name; });

} // namespace
} // namespace help_page_test
