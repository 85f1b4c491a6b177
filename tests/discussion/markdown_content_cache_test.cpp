/*
 * Checks how a message text becomes a rendering, and how the cache counts its lookups. Tables of
 * named cases cover the two steps that depend on nesting: render picks rich or plain by depth, and
 * clampMarkdownNesting shortens quote markers and indents outside fences. Single tests then cover
 * the cut of long plain text, raw HTML kept as characters and the GitHub extensions. These call
 * static or free functions; only the last test makes a cache, handing it counters that it reads
 * back.
 */
#include "counting_cache_counters.h"
#include "discussion/markdown/markdown_content_cache.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_content_cache_test {

namespace {

using Kind = MarkdownRendering::Kind;
using Tally = DebugCacheCounters::Tally;
using Outcome = DebugCacheCounters::Outcome;

// The markers stand without spaces between them: quoted(3, "x") is ">>> x", a paragraph inside
// three quotes.
QString quoted(int depth, const QString &text)
{
    return QString(depth, u'>') + u' ' + text;
}

QString nestedList(int levels)
{
    // Each item is indented two spaces more than the one above, so it falls in that item's content
    // and opens a new list there.
    QStringList lines;
    for (int i = 0; i < levels; ++i)
        lines << QString(i * 2, u' ') + QStringLiteral("- item");
    return lines.join(u'\n');
}

struct KindCase
{
    const char *name;
    QString text;
    Kind kind;
};

class RenderingKindTest : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(RenderingKindTest, FallsBackToPlainAtNineLevels)
{
    EXPECT_EQ(MarkdownContentCache::render(GetParam().text).kind, GetParam().kind);
}

// The paragraph inside the innermost quote or list counts as a level too, so eight containers make
// nine levels and fall back to plain, while seven make eight and stay rich.
INSTANTIATE_TEST_SUITE_P(Cases, RenderingKindTest,
                         ::testing::Values(KindCase {"SevenQuotes", quoted(7, "para"), Kind::Rich},
                                           KindCase {"EightQuotes", quoted(8, "para"), Kind::Plain},
                                           KindCase {"SevenListLevels", nestedList(7), Kind::Rich},
                                           KindCase {"EightListLevels", nestedList(8), Kind::Plain},
                                           KindCase {"Empty", "", Kind::Rich}),
                         [](const auto &info) { return std::string(info.param.name); });

struct ClampCase
{
    const char *name;
    QString text;
    QString clamped;
};

class NestingClampTest : public ::testing::TestWithParam<ClampCase>
{
};

TEST_P(NestingClampTest, KeepsLinesOutsideFencesShallow)
{
    EXPECT_EQ(clampMarkdownNesting(GetParam().text), GetParam().clamped);
}

const QString eightQuotes = QStringLiteral("> ").repeated(8);

// Outside a fence at most eight quotes and 32 columns of indent stay. Nine tabs count as 36
// columns and come back as 32 spaces. A fence may be indented three spaces but not four, so the
// same 40-space line is kept in one case and cut in the other. In the tilde case the backtick line
// ends the fence, which is why x keeps its 40 spaces and y gets 32.
INSTANTIATE_TEST_SUITE_P(
    Cases, NestingClampTest,
    ::testing::Values(ClampCase {"TwelveQuotes", QString(12, u'>') + "x", eightQuotes + "x"},
                      ClampCase {"SpacedQuotes", "> > > > > > > > > >  x", eightQuotes + "  x"},
                      ClampCase {"QuotesInAFence", "```\n" + QString(12, u'>') + "x\n```",
                                 "```\n" + QString(12, u'>') + "x\n```"},
                      ClampCase {"TildeFenceClosedByBackticks",
                                 "~~~\n" + QString(40, u' ') + "x\n```\n" + QString(40, u' ') + "y",
                                 "~~~\n" + QString(40, u' ') + "x\n```\n" + QString(32, u' ')
                                     + "y"},
                      ClampCase {"FortySpaces", QString(40, u' ') + "x", QString(32, u' ') + "x"},
                      ClampCase {"NineTabs", QString(9, u'\t') + "x", QString(32, u' ') + "x"},
                      ClampCase {"ThreeSpacesOpenAFence", "   ```\n" + QString(40, u' ') + "x",
                                 "   ```\n" + QString(40, u' ') + "x"},
                      ClampCase {"FourSpacesDoNot", "    ```\n" + QString(40, u' ') + "x",
                                 "    ```\n" + QString(32, u' ') + "x"},
                      ClampCase {"WithinLimits", "> a\n\n  b", "> a\n\n  b"},
                      ClampCase {"UnclosedFence", "```\n" + QString(12, u'>') + "x",
                                 "```\n" + QString(12, u'>') + "x"}),
    [](const auto &info) { return std::string(info.param.name); });

QString deepBody(qsizetype length)
{
    // Nine markers and a space are 10 characters, so the body has exactly the asked length if that
    // is 10 or more.
    const QString head = quoted(9, QString());
    return head + QString(length - head.size(), u'a');
}

TEST(MarkdownContentCache, CutsAnOverDeepPlainBodyPast20000Characters)
{
    const MarkdownRendering whole = MarkdownContentCache::render(deepBody(20000));
    EXPECT_EQ(whole.kind, Kind::Plain);
    EXPECT_EQ(whole.plain, deepBody(20000));
    const MarkdownRendering cut = MarkdownContentCache::render(deepBody(20001));
    // The notice comes after the 20000 characters kept, so the result is longer than the limit
    // itself.
    EXPECT_EQ(cut.plain, deepBody(20000) + QStringLiteral("\n… [truncated]"));
}

QString literalText(const MarkdownDocument &document)
{
    // Reads only top-level blocks and their direct inlines; text inside emphasis, quotes or lists
    // would be missing.
    QString out;
    for (const MarkdownBlock &block : document) {
        out += block.literal();
        for (const MarkdownInline &part : block.inlines())
            out += part.text();
    }
    return out;
}

TEST(MarkdownContentCache, KeepsRawHtmlAsItsLiteralCharacters)
{
    const MarkdownRendering inlineHtml
        = MarkdownContentCache::render("<b>x</b><img src=\"y.png\">");
    ASSERT_EQ(inlineHtml.kind, Kind::Rich);
    EXPECT_EQ(literalText(inlineHtml.document).trimmed(), "<b>x</b><img src=\"y.png\">");
    const MarkdownRendering block
        = MarkdownContentCache::render("<div>\n<script>x</script>\n</div>");
    // No blank line divides the tags, so the script line belongs to the block the div opened.
    ASSERT_EQ(block.document.size(), 1);
    EXPECT_EQ(block.document[0].kind, MarkdownBlock::Kind::HtmlBlock);
    EXPECT_TRUE(block.document[0].literal().contains("<script>x</script>"));
}

TEST(MarkdownContentCache, ParsesTheGithubExtensions)
{
    const MarkdownDocument document
        = MarkdownContentCache::render("~~gone~~ www.example.com\n\n- [x] done\n- [ ] open\n\n| a "
                                       "| b |\n|---|---|\n| 1 | 2 |")
              .document;
    ASSERT_EQ(document.size(), 3);
    EXPECT_EQ(document[0].inlines()[0].kind, MarkdownInline::Kind::Strikethrough);
    EXPECT_EQ(document[0].inlines().last().kind, MarkdownInline::Kind::Link);
    EXPECT_EQ(document[1].items()[0].checked, true);
    EXPECT_EQ(document[1].items()[1].checked, false);
    EXPECT_EQ(document[2].kind, MarkdownBlock::Kind::Table);
    // The header row counts as a row: one header and one body row.
    EXPECT_EQ(document[2].rows().size(), 2);
}

TEST(MarkdownContentCache, TheSecondLookupOfATextIsAHit)
{
    CountingCacheCounters counters;
    MarkdownContentCache cache(counters);
    const MarkdownRendering first = cache.rendering("**bold** text");
    const MarkdownRendering second = cache.rendering("**bold** text");
    EXPECT_EQ(first, second);
    EXPECT_EQ(counters.value(Tally::MarkdownContent, Outcome::Miss), 1);
    EXPECT_EQ(counters.value(Tally::MarkdownContent, Outcome::Hit), 1);
    // Both clamp to the same 32 spaces and x, yet each is a miss of its own (1 + 2 = 3): texts
    // that differ before clamping do not share an entry.
    cache.rendering(QString(40, u' ') + "x");
    cache.rendering(QString(41, u' ') + "x");
    EXPECT_EQ(counters.value(Tally::MarkdownContent, Outcome::Miss), 3);
    EXPECT_EQ(counters.value(Tally::MarkdownContent, Outcome::Bypass), 0);
}

} // namespace

} // namespace markdown_content_cache_test
