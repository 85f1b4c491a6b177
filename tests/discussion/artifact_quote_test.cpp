// The quoted-file form at the start of a message: writing it and reading it back.
#include "discussion/composer/artifact_quote.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace artifact_quote_test {

namespace {

// The id mixes upper and lower case hex digits, so the tests that read it back also prove that its
// case is kept.
const QString id = QStringLiteral("obj_0123abcd-4567-89AB-cdef-0123456789ab");

TEST(ArtifactQuote, ComposesLinesAndAnEmptyLineAfter)
{
    // The file name and the excerpt lose their outer white space. The empty line within the
    // excerpt becomes a bare ">" with no space after it.
    EXPECT_EQ(ArtifactQuote::compose(" notes.md ", id, "\n first\n\nsecond \n"),
              "> from notes.md (" + id + ")\n> first\n>\n> second\n\n");
    // CR LF gives two line breaks with a ">" line between.
    EXPECT_EQ(ArtifactQuote::compose("a", id, "x\r\ny"), "> from a (" + id + ")\n> x\n>\n> y\n\n");
}

TEST(ArtifactQuote, ClipsAt600Characters)
{
    // The limit is inclusive: 600 characters pass unchanged, and the 601st brings the "…". Without
    // a space to cut back to, all 600 stay and the result has 601 characters.
    const QString exact(600, u'x');
    EXPECT_EQ(ArtifactQuote::clipExcerpt(exact), exact);
    EXPECT_EQ(ArtifactQuote::clipExcerpt(exact + "y"), exact + QString::fromUtf8("…"));
    const QString words = QString("word ").repeated(130); // 650 characters
    // The first 600 characters are 120 times "word ", with the last space at index 599. Cutting
    // there leaves 599 characters, and the "…" makes 600.
    const QString clipped = ArtifactQuote::clipExcerpt(words);
    EXPECT_TRUE(clipped.endsWith(QString::fromUtf8("word…")));
    EXPECT_EQ(clipped.size(), 600);
    // The last space right after a line break: the "…" stands on its own line.
    const QString broken = QString(598, u'a') + "\n b" + QString(10, u'c');
    // The line break is at index 598 and the space at 599, so the cut keeps 598 letters and the
    // break.
    EXPECT_EQ(ArtifactQuote::clipExcerpt(broken), QString(598, u'a') + QString::fromUtf8("\n…"));
}

TEST(ArtifactQuote, ReadsBackWhatItWrote)
{
    // Each part could mislead the reader: the file name has parentheses of its own, and the
    // excerpt has a ">" at its start, an indented line and an empty line. The outer white space of
    // the body is not expected back.
    const QString text = ArtifactQuote::compose("report (2).pdf", id, "> kept\n  indented\n\nend")
        + "  My own words.\n";
    const auto parsed = ArtifactQuote::parse(text);
    // Stops the test before the empty optional would be dereferenced below.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed,
              (ArtifactQuote::Parsed {"report (2).pdf", id, "> kept\n  indented\n\nend",
                                      "My own words."}));
}

// One message text and what parsing must give; std::nullopt means that the text does not count as
// a quote at all.
struct ParseCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
    std::optional<ArtifactQuote::Parsed> expected;
};

class ArtifactQuoteParseTest : public testing::TestWithParam<ParseCase>
{
};

TEST_P(ArtifactQuoteParseTest, Reads)
{
    EXPECT_EQ(ArtifactQuote::parse(GetParam().text), GetParam().expected);
}

// Has no line break at its end, so that a row can put a space, CR LF or a body straight after it.
// It is built from the id, which must stay declared above it.
const QString header = "> from a.txt (" + id + ")";

// The quote ends at the first line without a ">", so "BodyRightAfter" needs no empty line between.
// Once an empty line has ended it, a line with ">" belongs to the body, as in "MarkedBodyLine".
// "ShortId" lacks one digit in its last group, 11 instead of 12. A header needs at least one
// quoted line with text: bare ">" lines are not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, ArtifactQuoteParseTest,
    testing::Values(
        ParseCase {"Ordinary", "hello > there", std::nullopt},
        ParseCase {"BlankLinesBefore", " \n\t\n" + header + "\n> x\n\nbody",
                   ArtifactQuote::Parsed {"a.txt", id, "x", "body"}},
        ParseCase {"SpaceBeforeMarker", " " + header + "\n> x", std::nullopt},
        ParseCase {"NoSpaceAfterMarker", ">from a.txt (" + id + ")\n> x",
                   ArtifactQuote::Parsed {"a.txt", id, "x", ""}},
        ParseCase {"TwoSpacesAfterMarker", ">  from a.txt (" + id + ")\n> x", std::nullopt},
        ParseCase {"CapitalFrom", "> From a.txt (" + id + ")\n> x", std::nullopt},
        ParseCase {"CapitalPrefix", "> from a.txt (OBJ_" + id.mid(4) + ")\n> x", std::nullopt},
        ParseCase {"ShortId", "> from a.txt (obj_0123abcd-4567-89ab-cdef-0123456789a)\n> x",
                   std::nullopt},
        ParseCase {"TrailingSpace", header + " \n> x", std::nullopt},
        ParseCase {"CRLFEndsTheQuoteAtOnce", header + "\r\n> x\r\n\r\nbody", std::nullopt},
        ParseCase {"NoQuoteLines", header + "\nbody", std::nullopt},
        ParseCase {"OnlyEmptyQuoteLines", header + "\n>\n> \n\nbody", std::nullopt},
        ParseCase {"BodyRightAfter", header + "\n> x\nbody",
                   ArtifactQuote::Parsed {"a.txt", id, "x", "body"}},
        ParseCase {"MarkedBodyLine", header + "\n> x\n\n> not quoted",
                   ArtifactQuote::Parsed {"a.txt", id, "x", "> not quoted"}},
        ParseCase {"BlankBody", header + "\n> x\n\n \n\t",
                   ArtifactQuote::Parsed {"a.txt", id, "x", ""}},
        ParseCase {"EmptyFilename", ArtifactQuote::compose(" ", id, "x"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace artifact_quote_test
