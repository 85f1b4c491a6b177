// Markdown of any nesting parsed into a shallow document: what nests past the kept levels stays
// as its text, for message bodies and files alike.
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/markdown/markdown_document.h"

#include "message_body_shapes.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <limits>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_parse_test {

namespace {

// Every text of the document, its blocks and inlines walked with an explicit stack so that the
// check itself survives any depth.
QString allText(const MarkdownDocument &document, int *deepestInline = nullptr)
{
    // Nodes are taken from the back of each stack, so the texts do not come out in reading order:
    // a caller can look only for a piece that one node holds. Table cells are not visited. The
    // stacks hold pointers into the document, which must not change meanwhile.
    QString out;
    std::vector<std::pair<const MarkdownInline *, int>> inlines;
    std::vector<const MarkdownBlock *> blocks;
    for (const MarkdownBlock &block : document)
        blocks.push_back(&block);
    while (!blocks.empty()) {
        const MarkdownBlock *block = blocks.back();
        blocks.pop_back();
        out += block->literal();
        for (const MarkdownInline &part : block->inlines())
            inlines.push_back({&part, 1});
        for (const MarkdownBlock &child : block->children())
            blocks.push_back(&child);
        for (const MarkdownBlock::Item &item : block->items())
            for (const MarkdownBlock &child : item.blocks)
                blocks.push_back(&child);
    }
    // Inlines directly in a block are level 1 and each step into children adds one; a document
    // without inlines leaves 0.
    int deepest = 0;
    while (!inlines.empty()) {
        const auto [part, level] = inlines.back();
        inlines.pop_back();
        deepest = std::max(deepest, level);
        out += part->text();
        for (const MarkdownInline &child : part->children())
            inlines.push_back({&child, level + 1});
    }
    if (deepestInline)
        *deepestInline = deepest;
    return out;
}

struct DeepCase
{
    const char *name;
    QString text;
    // A piece of the text that must still be found in the document.
    QString kept;
};

// nestedEmphasis(2) is "*a *a core a* a*". The letters and spaces between the stars make each one
// open or close a span of its own, so the spans nest instead of merging into strong.
QString nestedEmphasis(int levels)
{
    return QStringLiteral("*a ").repeated(levels) + QStringLiteral("core")
        + QStringLiteral(" a*").repeated(levels);
}

// Each line goes two spaces deeper and opens a list inside the item above; levels + 1 lines come
// out. With 3000 levels the indents alone are 3000 * 3001 spaces, about nine million characters.
QString indentedList(int levels)
{
    QStringList lines;
    for (int i = 0; i < levels; ++i)
        lines << QString(i * 2, u' ') + QStringLiteral("- level");
    lines << QString(levels * 2, u' ') + QStringLiteral("- bottom");
    return lines.join(u'\n');
}

class DeepMarkdown : public testing::TestWithParam<DeepCase>
{
};

} // namespace

// Blocks and the inlines within a block each have their own limit of 32. Finding the kept piece
// shows that what lay deeper was turned into text and not dropped.
TEST_P(DeepMarkdown, ParsesShallowAndKeepsTheTextPastTheKeptLevels)
{
    const MarkdownDocument document = parseMarkdown(GetParam().text);
    ASSERT_FALSE(document.isEmpty());
    EXPECT_LE(markdownBlockDepth(document), 32);
    int deepestInline = 0;
    EXPECT_TRUE(allText(document, &deepestInline).contains(GetParam().kept));
    EXPECT_LE(deepestInline, 32);
}

// The first three kept pieces include markers: past the limit these are plain characters of a text
// and no longer make structure.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeepMarkdown,
    testing::Values(
        // 32 KB of alternating quote and list markers: sixteen thousand containers.
        DeepCase {"QuoteListMarkers", QStringLiteral("> - ").repeated(8000) + QStringLiteral("end"),
                  QStringLiteral("> - > - end")},
        DeepCase {"QuoteMarkers", QString(20000, u'>') + QStringLiteral(" deep"),
                  QStringLiteral(">>> deep")},
        DeepCase {"IndentedList", indentedList(3000), QStringLiteral("- bottom")},
        DeepCase {"NestedEmphasis", nestedEmphasis(8000), QStringLiteral("core")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DeepMarkdown, TheLevelsKeptAreStructureAndTheRestIsItsSourceInOneParagraph)
{
    // Of the 40 markers, levels 1 to 31 take one each as quotes. Level 32 is the paragraph, and
    // the other 40 - 31 = 9 markers stay in its text before the word.
    const MarkdownDocument document = parseMarkdown(QString(40, u'>') + QStringLiteral(" deep"));
    const MarkdownBlock *block = &document.first();
    for (int level = 1; level < 32; ++level) {
        ASSERT_EQ(block->kind, MarkdownBlock::Kind::BlockQuote) << level;
        ASSERT_EQ(block->children().size(), 1);
        block = &block->children().first();
    }
    EXPECT_EQ(block->kind, MarkdownBlock::Kind::Paragraph);
    ASSERT_EQ(block->inlines().size(), 1);
    EXPECT_EQ(block->inlines().first().text(), QString(9, u'>') + QStringLiteral(" deep"));
}

TEST(DeepMarkdown, AMessageOfNestedQuoteAndListMarkersShowsAsItsPlainText)
{
    // 32000 characters: the nesting picks the plain kind, and the length then has it cut. The
    // expectation reads the limit from the constant, so it follows a change of it.
    const QString text = QStringLiteral("> - ").repeated(8000);
    const MarkdownRendering rendering = MarkdownContentCache::render(text);
    EXPECT_EQ(rendering.kind, MarkdownRendering::Kind::Plain);
    EXPECT_EQ(rendering.plain,
              text.left(MarkdownContentCache::plainCut) + QStringLiteral("\n… [truncated]"));
}

// The first link or image of the document, looked for depth first.
const MarkdownInline *firstLinkOf(const QList<MarkdownInline> &inlines)
{
    // A link is returned before its children are tried, so an image inside a link gives the link.
    // The result points into the given list, which must outlive it; null means that none was
    // found.
    for (const MarkdownInline &part : inlines) {
        if (part.kind == MarkdownInline::Kind::Link || part.kind == MarkdownInline::Kind::Image)
            return &part;
        if (const MarkdownInline *inner = firstLinkOf(part.children()))
            return inner;
    }
    return nullptr;
}

// Each list's tightness, outer lists before the lists inside their items.
void listTightness(const MarkdownDocument &document, QList<bool> &out)
{
    // Quotes hold their blocks as children and lists hold theirs in items, so both are walked.
    // Values are only appended, so the caller starts with an empty list.
    for (const MarkdownBlock &block : document) {
        if (block.kind == MarkdownBlock::Kind::BulletList
            || block.kind == MarkdownBlock::Kind::OrderedList)
            out.append(block.tight);
        listTightness(block.children(), out);
        for (const MarkdownBlock::Item &item : block.items())
            listTightness(item.blocks, out);
    }
}

struct TitleCase
{
    const char *name;
    const char *source;
    MarkdownInline::Kind kind;
    const char *destination;
    const char *title;
};

class LinkTitles : public testing::TestWithParam<TitleCase>
{
};

TEST_P(LinkTitles, KeepTheTitleWrittenAfterTheDestination)
{
    const MarkdownDocument document = parseMarkdown(QString::fromUtf8(GetParam().source));
    ASSERT_FALSE(document.isEmpty());
    // The last block is the paragraph that uses the link; in the reference cases the definition
    // stands before it. Where no title is written the expected one is empty, and Qt compares null
    // and empty strings as equal.
    const MarkdownInline *link = firstLinkOf(document.last().inlines());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, GetParam().kind);
    EXPECT_EQ(link->destination(), QString::fromUtf8(GetParam().destination));
    EXPECT_EQ(link->title(), QString::fromUtf8(GetParam().title));
}

// Written from the worked examples of GitHub-flavoured Markdown.
INSTANTIATE_TEST_SUITE_P(
    Examples, LinkTitles,
    testing::Values(
        TitleCase {"Inline", "[link](/uri \"title\")", MarkdownInline::Kind::Link, "/uri", "title"},
        TitleCase {"SingleQuoted", "[link](/url 'title')", MarkdownInline::Kind::Link, "/url",
                   "title"},
        TitleCase {"Parenthesized", "[link](/url (title))", MarkdownInline::Kind::Link, "/url",
                   "title"},
        TitleCase {"EscapesAndEntities", "[link](/url \"title \\\"&quot;\")",
                   MarkdownInline::Kind::Link, "/url", "title \"\""},
        TitleCase {"Reference", "[foo]: /url \"title\"\n\n[foo]", MarkdownInline::Kind::Link,
                   "/url", "title"},
        TitleCase {"ReferenceOverLines", "[foo]: /url '\ntitle\nline1\nline2\n'\n\n[foo]",
                   MarkdownInline::Kind::Link, "/url", "\ntitle\nline1\nline2\n"},
        TitleCase {"Image", "![foo](/url \"title\")", MarkdownInline::Kind::Image, "/url", "title"},
        TitleCase {"NoTitle", "[link](/uri)", MarkdownInline::Kind::Link, "/uri", ""},
        TitleCase {"Autolink", "<http://foo.bar.baz>", MarkdownInline::Kind::Link,
                   "http://foo.bar.baz", ""}),
    [](const auto &info) { return std::string(info.param.name); });

struct AlignmentCase
{
    const char *name;
    const char *source;
    QList<MarkdownBlock::Alignment> alignments;
};

class TableAlignments : public testing::TestWithParam<AlignmentCase>
{
};

TEST_P(TableAlignments, AreKeptPerColumn)
{
    const MarkdownDocument document = parseMarkdown(QString::fromUtf8(GetParam().source));
    ASSERT_FALSE(document.isEmpty());
    ASSERT_EQ(document.first().kind, MarkdownBlock::Kind::Table);
    EXPECT_EQ(document.first().alignments(), GetParam().alignments);
}

using Align = MarkdownBlock::Alignment;

// The header and the delimiter row set the number of columns: the last case has a body row of one
// cell and still two alignments.
INSTANTIATE_TEST_SUITE_P(
    Examples, TableAlignments,
    testing::Values(AlignmentCase {"Unaligned",
                                   "| foo | bar |\n| --- | --- |\n| baz | bim |",
                                   {Align::None, Align::None}},
                    AlignmentCase {"CentreAndRight",
                                   "| abc | defghi |\n:-: | -----------:\nbar | baz",
                                   {Align::Center, Align::Right}},
                    AlignmentCase {"LeftAndNone",
                                   "| a | b |\n|:--|---|\n| c | d |",
                                   {Align::Left, Align::None}},
                    AlignmentCase {"ShortRowsKeepTheHeadersColumns",
                                   "| abc | def |\n| :-- | --: |\n| bar |",
                                   {Align::Left, Align::Right}}),
    [](const auto &info) { return std::string(info.param.name); });

struct TightnessCase
{
    const char *name;
    const char *source;
    QList<bool> tight; // each list's, outer before inner
};

class ListTightness : public testing::TestWithParam<TightnessCase>
{
};

TEST_P(ListTightness, IsKeptPerList)
{
    QList<bool> tight;
    listTightness(parseMarkdown(QString::fromUtf8(GetParam().source)), tight);
    EXPECT_EQ(tight, GetParam().tight);
}

// A list is loose if a blank line stands between two of its items or between two blocks of one
// item. In TightInsideLoose the blank line comes before baz, a second block of the outer item, so
// the outer list is loose and the inner one stays tight: false, true. Blank lines inside a fence
// are code and do not count.
INSTANTIATE_TEST_SUITE_P(
    Examples, ListTightness,
    testing::Values(
        TightnessCase {"Tight", "- a\n- b\n- c", {true}},
        TightnessCase {"BlankLineBetweenItems", "- a\n- b\n\n- c", {false}},
        TightnessCase {"EmptyItem", "* a\n*\n\n* c", {false}},
        TightnessCase {"BlankLineInsideAnItem", "- a\n- b\n\n  c\n- d", {false}},
        TightnessCase {"LooseInsideTight", "- a\n  - b\n\n    c\n- d", {true, false}},
        TightnessCase {"TightInsideLoose", "* foo\n  * bar\n\n  baz", {false, true}},
        TightnessCase {"TightListsInsideALooseOne",
                       "- a\n  - b\n  - c\n\n- d\n  - e\n  - f",
                       {false, true, true}},
        TightnessCase {
            "BlankLinesInsideAFenceKeepItTight", "- a\n- ```\n  b\n\n\n  ```\n- c", {true}},
        TightnessCase {"FenceThenParagraph", "1. ```\n   foo\n   ```\n\n   bar", {false}}),
    [](const auto &info) { return std::string(info.param.name); });

// The bodies of the message-body fuzz target's corpus (its last three bytes are the width and the
// look), each alone and repeated past a few pieces, and bodies a piece boundary meets awkwardly.
QList<std::pair<std::string, QString>> pieceBodies()
{
    QList<std::pair<std::string, QString>> out;
    for (const auto &[name, body] : TestSupport::messageBodyShapes(
             TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)))) {
        out.append({name.toStdString(), body});
        const QString shape = body + QStringLiteral("\n\n");
        // A body of 8 characters gives a shape of 10 and 3000 / 10 + 2 = 302 copies; one of 5000
        // gives 0 + 2 = 2. Either way the result is longer than 3000 characters, past three pieces
        // of 1000.
        out.append({name.toStdString() + "-repeated",
                    shape.repeated(3000 / std::max<qsizetype>(1, shape.size()) + 2)});
    }
    // Two entries per shape, so this asks for more than 20 shapes; without it a missing corpus
    // would leave the hand-written bodies to pass alone. It is an EXPECT because gtest's ASSERT
    // macros return without a value, which a function with a result cannot do.
    EXPECT_GT(out.size(), 40) << "the corpus was not found";
    // The blank line before the last item makes the whole list loose, so the tightness of the
    // first 300 items is settled only at the end.
    out.append(
        {"ListWithLooseEnd", QStringLiteral("- a\n").repeated(300) + QStringLiteral("\n- b\n")});
    out.append({"ListThenItsContinuation", QStringLiteral("- a\n\n  b\n").repeated(200)});
    out.append({"TableAfterParagraph", QStringLiteral("p\nq\n| a |\n|---|\n| b |\n").repeated(80)});
    // Long tables go on from piece to piece under a copy of their header and delimiter rows.
    const auto table = [](const QString &head, const QString &row, int rows) {
        return head + row.repeated(rows);
    };
    out.append(
        {"TableLong",
         table(QStringLiteral("| a | b |\n|---|---|\n"), QStringLiteral("| x | *y* |\n"), 400)});
    // The alignments stand only in the delimiter row, so rows read in a later piece depend on the
    // copy of it.
    out.append({"TableAligned",
                table(QStringLiteral("| a | b | c |\n|:--|:-:|--:|\n"),
                      QStringLiteral("| 1 | 2 | 3 |\n"), 400)});
    // An escaped pipe belongs to its cell, in code too: these rows have two cells though they hold
    // more pipes.
    out.append({"TableEscapedPipes",
                table(QStringLiteral("| a \\| b | c |\n|---|---|\n"),
                      QStringLiteral("| x \\| y | `z \\| w` |\n"), 400)});
    // Under a header of two columns these rows have one cell and three. GitHub's rules fill up the
    // short row and drop the excess of the long one.
    out.append({"TableRowsShortAndLong",
                table(QStringLiteral("a | b\n-|-\n"), QStringLiteral("1\n| 2 | 3 | 4 |\n"), 400)});
    // Twenty pairs of star and underscore nest 40 levels of emphasis, past the 32 kept. The three
    // wide characters take 1, 1 and 2 units in UTF-16 but 2, 3 and 4 bytes in UTF-8, so offsets in
    // the two encodings drift apart.
    out.append({"TableDeepCellsAndWideCharacters",
                table(QStringLiteral("| a | b |\n|---|---|\n"),
                      QStringLiteral("| ") + QStringLiteral("*_").repeated(20) + u'x'
                          + QStringLiteral("_*").repeated(20)
                          + QStringLiteral(" | \u00e9\u4e2d\U0001F600 [l](/u) ~~s~~ <b> |\n"),
                      300)});
    // Rows of a wide table are read a few columns at a time where each is cut at every pipe: a
    // table of `columns` whose header, delimiter and row cells are made by the given makers.
    const auto wide = [](int columns, const auto &headCell, const auto &delimiterCell,
                         const auto &rowOf, int rows) {
        // With two columns and the makers below, the text starts "| h0 | h1 |" and "|---|---|".
        // The row maker is given the row's index and has to end its line itself.
        QString text = QStringLiteral("|");
        for (int column = 0; column < columns; ++column)
            text += headCell(column) + u'|';
        text += QStringLiteral("\n|");
        for (int column = 0; column < columns; ++column)
            text += delimiterCell(column) + u'|';
        text += u'\n';
        for (int row = 0; row < rows; ++row)
            text += rowOf(row, columns);
        return text;
    };
    const auto heading = [](int column) { return QStringLiteral(" h%1 ").arg(column); };
    const auto dashes = [](int) { return QStringLiteral("---"); };
    const auto cells = [](const QStringList &kinds) {
        // The kinds are captured by value, since the lambda outlives the call that made it. The
        // index moves on by one per row: with two kinds, row 0 reads x, 1, x and row 1 reads 1, x,
        // 1, so a column meets both.
        return [kinds](int row, int columns) {
            QString line = QStringLiteral("|");
            for (int column = 0; column < columns; ++column)
                line += kinds.at((row + column) % kinds.size()) + u'|';
            return line + u'\n';
        };
    };
    const auto plain = cells({QStringLiteral(" x "), QStringLiteral(" 1 ")});
    // A cell with its pipe is 4 characters, so 16 columns give 30000 / 64 + 40 = 508 rows and 200
    // columns give 37 + 40 = 77. All four tables come out near 30000 characters or more, well past
    // the largest piece of 8192.
    for (const int columns : {16, 17, 33, 200}) {
        out.append({"TableWide" + std::to_string(columns),
                    wide(columns, heading, dashes, plain, 30'000 / (columns * 4) + 40)});
    }
    out.append({"TableWideOfPlainText",
                wide(40, heading, dashes,
                     cells({QStringLiteral(" a.b-c "), QStringLiteral(" (1,2); "),
                            QStringLiteral(" \"q\" 'r' "), QStringLiteral(" #x=y? "),
                            QStringLiteral("$%^{}"), QStringLiteral(" \u00e9\u4e2d\U0001F600 "),
                            QStringLiteral("  six  spaces  "), QStringLiteral(" + - = "),
                            QStringLiteral(" \u00a0x\u00a0 "), QStringLiteral("")}),
                     300)});
    out.append({"TableWideAligned",
                wide(
                    40, heading,
                    [](int column) {
                        // The four forms repeat along the columns, so neighbours differ and a
                        // shift by one column would show.
                        return QStringList {QStringLiteral(":--"), QStringLiteral(":-:"),
                                            QStringLiteral("--:"), QStringLiteral(" --- ")}
                            .at(column % 4);
                    },
                    plain, 300)});
    // The bare pipe in the code span still divides cells, as GitHub's rules split a row before its
    // inlines are read; rows with it have more cells than the header. The opening and closing
    // double stars stand in neighbouring cells and must not join.
    out.append(
        {"TableWideOfInlines",
         wide(40, heading, dashes,
              cells({QStringLiteral(" *a* "), QStringLiteral("`c | d`"),
                     QStringLiteral(" [l](/u) "), QStringLiteral(" www.example.com "),
                     QStringLiteral(" &amp; <b> "), QStringLiteral(" ~~s~~ "), QStringLiteral(""),
                     QStringLiteral("   "), QStringLiteral("**x"), QStringLiteral("y**"),
                     QStringLiteral(" \u00e9\u4e2d\U0001F600 "), QStringLiteral(" # h "),
                     QStringLiteral(" > q "), QStringLiteral("\tt\t")}),
              300)});
    // Rows the parser does not cut at every pipe, or not into the header's cells, among the rest.
    const auto someRows = [plain](const QString &odd) {
        // Rows 20, 57, 94 and so on to 279 are the odd ones, eight of 300, with plain rows before
        // and after each. Both values are captured by copy because the lambda outlives this call.
        return [plain, odd](int row, int columns) {
            return row % 37 == 20 ? odd : plain(row, columns);
        };
    };
    // Autolinks gives 13 * 3 + 1 = 40 cells, as many as the header, while ShortRows gives 1 and
    // LongRows 50. A blank line or a quote ends the table at row 20, but the line "after" is
    // itself a row of one cell, since a table goes on until a blank line or the start of another
    // block.
    for (const auto &[name, odd] : std::initializer_list<std::pair<std::string, QString>> {
             {"EscapedPipes", QStringLiteral("| a \\| b ").repeated(40) + QStringLiteral("|\n")},
             {"ShortRows", QStringLiteral("| a |\n")},
             {"LongRows", QStringLiteral("| a ").repeated(50) + QStringLiteral("|\n")},
             {"NoPipeAtTheEnd", QStringLiteral("| a ").repeated(40) + u'\n'},
             {"NoPipeAtTheStart", QStringLiteral(" a |").repeated(40) + u'\n'},
             {"TrailingSpaces", QStringLiteral("| a ").repeated(40) + QStringLiteral("|  \n")},
             {"Indented",
              QStringLiteral("   ") + QStringLiteral("| a ").repeated(40) + QStringLiteral("|\n")},
             {"CarriageReturn", QStringLiteral("| a ").repeated(40) + QStringLiteral("|\r\n")},
             {"Quote", QStringLiteral("> | a |\n")},
             {"Autolinks",
              QStringLiteral("| www.example.com | http://x.y | a@b.c ").repeated(13)
                  + QStringLiteral("| awb |\n")},
             {"CapitalW", QStringLiteral("| W ").repeated(40) + QStringLiteral("|\n")},
             {"Strikethrough", QStringLiteral("| ~~s~~ ").repeated(40) + QStringLiteral("|\n")},
             {"Tabs", QStringLiteral("|\tt\t").repeated(40) + QStringLiteral("|\n")},
             {"BlankLine", QStringLiteral("\n")},
             {"Paragraph", QStringLiteral("after\n")}}) {
        out.append({"TableWideWith" + name, wide(40, heading, dashes, someRows(odd), 300)});
    }
    out.append({"TableWideWithNoLastBreak", wide(40, heading, dashes, plain, 300).chopped(1)});
    out.append({"TableWideThenParagraph",
                wide(40, heading, dashes, plain, 300) + QStringLiteral("after\n\nmore\n")});
    // 39 cells closed by a pipe and one without give 40, in the header and the delimiter row
    // alike; the two counts must match for a table to be recognised.
    out.append({"TableWideHeadWithoutOuterPipes",
                QStringLiteral(" h |").repeated(39) + QStringLiteral(" h\n")
                    + QStringLiteral("---|").repeated(39) + QStringLiteral("---\n")
                    + plain(0, 40).repeated(300)});
    out.append({"TableThenParagraph",
                table(QStringLiteral("| a |\n|---|\n"), QStringLiteral("| b |\n"), 400)
                    + QStringLiteral("after\n\nmore\n")});
    out.append({"TableEndedByAQuote",
                table(QStringLiteral("| a |\n|---|\n"), QStringLiteral("| b |\n"), 400)
                    + QStringLiteral("> q\n")});
    out.append({"TableAfterParagraphLines",
                QStringLiteral("p\nq\n")
                    + table(QStringLiteral("| a |\n|---|\n"), QStringLiteral("| b |\n"), 400)});
    // A delimiter row makes the last of a paragraph's lines a table's header row, whatever the
    // line would start on its own.
    out.append({"TableHeaderAfterAParagraphLine", QStringLiteral("\n9\n0\n-|\n|")});
    // Four spaces would start indented code after a blank line, but not within a paragraph, so
    // this line stays the paragraph's last and becomes the header.
    out.append({"TableHeaderIndentedInAParagraph", QStringLiteral("9\n    0\n-|\n0\n ")});
    out.append({"TableHeaderAfterAParagraphOfLists",
                QStringLiteral("* \n> >    \n---  \n> -        \n\n<!--> > \nb2) \n|---|---|\n"
                               "|---|---|\n|---|---|> ```~~~")});
    out.append({"TableHeaderIndentedInAParagraphLong",
                QStringLiteral("p\n")
                    + table(QStringLiteral("    | a | b |\n|---|---|\n"),
                            QStringLiteral("| x | y |\n"), 400)});
    // Only an ordered list that starts at 1 may interrupt a paragraph, so this line stays in the
    // paragraph and its "2." becomes part of the first header cell.
    out.append({"TableHeaderAsAnOrderedMarkerInAParagraph",
                QStringLiteral("p\n")
                    + table(QStringLiteral("2. a | b\n-|-\n"), QStringLiteral("x | y\n"), 400)});
    out.append({"TableHeaderAfterAParagraphLineInQuote",
                QStringLiteral("> p\n")
                    + table(QStringLiteral("> a | b\n> -|-\n"), QStringLiteral("> x | y\n"), 400)});
    out.append({"TableInQuote",
                table(QStringLiteral("> | a |\n> |---|\n"), QStringLiteral("> | b |\n"), 400)});
    out.append({"TableInList",
                table(QStringLiteral("- | a |\n  |---|\n"), QStringLiteral("  | b |\n"), 400)});
    out.append({"TablesOneAfterAnother",
                (table(QStringLiteral("| a |\n|---|\n"), QStringLiteral("| b |\n"), 150) + u'\n')
                    .repeated(3)});
    // Long quotes go on from piece to piece at one of their blocks, however deep it is.
    out.append({"QuotedRules", QStringLiteral("> > > > ---\n").repeated(600)});
    out.append({"QuoteOfParagraphs", QStringLiteral("> a\n> b\n>\n").repeated(400)});
    out.append(
        {"QuoteThenParagraph",
         QStringLiteral("> # h\n> - a\n> - b\n>\n").repeated(200) + QStringLiteral("\nafter\n")});
    out.append({"QuotedLongList", QStringLiteral("> > - a\n").repeated(600)});
    out.append({"QuotedLooseList",
                QStringLiteral("> 1. a\n").repeated(300) + QStringLiteral(">\n> 2. b\n")});
    // The line without a marker continues the open paragraph, so the quote does not end there.
    out.append({"QuoteWithLazyLines", QStringLiteral("> a\nb\n> c\n>\n").repeated(300)});
    out.append(
        {"QuoteOfFencesAndTables",
         QStringLiteral("> ```\n> x\n>\n> ```\n> | a |\n> |---|\n> | b |\n>\n").repeated(150)});
    // The line b has one marker less than a but still continues its paragraph; the bare marker
    // line then closes it.
    out.append(
        {"QuotesDeeperAndShallower", QStringLiteral("> > a\n> b\n>\n> > > c\n").repeated(300)});
    // A tab after the marker reaches column 4. One column belongs to the marker and two are left,
    // too few for the four that indented code needs.
    out.append({"QuoteOfTabs", QStringLiteral(">\tcode\n>\t\tmore\n> x\n>\n").repeated(300)});
    // A long list item goes on from piece to piece at one of its blocks, under a copy of its
    // marker.
    out.append({"OneLongItem", QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(400)});
    // The marker "10. " is four characters wide, so the item's later blocks are indented by four;
    // 11 then goes on with the same list.
    out.append({"OneLongOrderedItemThenMore",
                QStringLiteral("10. a\n\n") + QStringLiteral("    b *c*\n    d\n\n").repeated(200)
                    + QStringLiteral("11. e\n\nafter\n")});
    out.append({"LongItemsOfBlocks",
                (QStringLiteral("- [ ] a\n\n")
                 + QStringLiteral("  > q\n\n  ```\n  x\n  ```\n\n  - n\n\n").repeated(60))
                    .repeated(3)});
    out.append({"LongItemInQuote",
                QStringLiteral("> - a\n") + QStringLiteral(">   b\n>\n").repeated(400)});
    // Six spaces are the item's two and the four of indented code. The line of dashes and spaces
    // is a rule, a reading that goes before that of nested list markers.
    out.append({"LongItemWithIndentedCodeAndRules",
                QStringLiteral("- a\n")
                    + QStringLiteral("\n      code\n\n  ***\n\n  - - -\n  x\n").repeated(150)});
    // After a marker, a check box or a list is read otherwise than among an item's later blocks.
    out.append(
        {"LongItemOfTasksAndBoxes",
         QStringLiteral("- a\n") + QStringLiteral("\n  - [x] b\n\n  [ ] c\n").repeated(200)});
    out.append(
        {"LongItemGoingOnAtANestedTask",
         QStringLiteral("- > ```- [x] \n  - [x]   - \n[ ]  - > ```\n---> > \n\t~~~-->\n  - b")});
    out.append({"LongItemWithLazyLines",
                QStringLiteral("- a\n") + QStringLiteral("  b\nlazy\n\n").repeated(300)});
    // After the blank line, c has one space where the item needs two, so it ends the list, and d
    // starts a new one.
    out.append({"LongItemEndedByLessIndent",
                QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(300)
                    + QStringLiteral(" c\n\n- d\n")});
    // A long paragraph of plain text goes on from piece to piece at its last line; one that may
    // hold an inline going on past a piece is read whole.
    out.append({"LongParagraph", QStringLiteral("some words\n").repeated(600)});
    out.append({"LongQuotedParagraph", QStringLiteral("> > words\n").repeated(600)});
    out.append({"LongParagraphOfHardBreaks", QStringLiteral("a b  \nc\n").repeated(300)});
    // The underline makes all 600 lines before it one heading, so the kind of the block stays open
    // until its last line.
    out.append({"LongParagraphThenAHeading",
                QStringLiteral("a\n").repeated(600) + QStringLiteral("===\n\nafter\n")});
    out.append({"LongQuotedParagraphThenAHeading",
                QStringLiteral("> a\n").repeated(600) + QStringLiteral("> ---\n> after\n")});
    out.append({"LongParagraphThenATable",
                QStringLiteral("a\n").repeated(600) + QStringLiteral("a | b\n-|-\nc | d\n")});
    // The star opened on the first line is closed some 1200 characters later, so the lines between
    // cannot be settled by themselves.
    out.append(
        {"LongParagraphOfEmphasisAcrossLines",
         QStringLiteral("*a\n") + QStringLiteral("b\n").repeated(600) + QStringLiteral("c*\n")});
    out.append({"LongParagraphOfLinesNoBlockMayStart",
                QStringLiteral("a\n2. b\n    c\n-\n").repeated(200)});
    out.append({"LongQuotedParagraphWithLazyLines", QStringLiteral("> a\nb\n").repeated(400)});
    out.append({"LongParagraphInAnItem",
                QStringLiteral("- a\n") + QStringLiteral("  b c\n").repeated(600)
                    + QStringLiteral("- d\n")});
    // The underline has the item's own indent of four, so the heading it makes lies inside the
    // item, and c follows it there.
    out.append({"LongParagraphInAnItemThenAHeading",
                QStringLiteral("10. a\n") + QStringLiteral("    b\n").repeated(600)
                    + QStringLiteral("    ---\n    c\n")});
    out.append({"LongParagraphInAnItemWithLazyLines",
                QStringLiteral("- a\n") + QStringLiteral("  b\nc\n").repeated(300)});
    out.append({"LongParagraphInAQuotedItem",
                QStringLiteral("> - a\n") + QStringLiteral(">   b\n").repeated(600)});
    out.append({"LongParagraphInAnItemAfterItsFirstBlock",
                QStringLiteral("- a\n\n") + QStringLiteral("  b\n").repeated(600)});
    out.append({"LongParagraphEndedByAList",
                QStringLiteral("a\n").repeated(600) + QStringLiteral("- b\n")});
    // An open fence runs to the end of the body, so the blank lines in it are code and not gaps
    // between blocks.
    out.append(
        {"FenceLeftOpen", QStringLiteral("x\n\n```\n") + QStringLiteral("a\n\n").repeated(400)});
    // A carriage return ends a line alone as well as with a line feed. A piece that ends between
    // the two characters of one break must not make it two.
    out.append({"CarriageReturns", QStringLiteral("a\r\rb\r\n\r\n- c\r").repeated(300)});
    // The definition comes last yet makes links of all 300 lines before it, so what the first
    // piece holds depends on the end of the body.
    out.append({"ReferenceAtTheEnd",
                QStringLiteral("[a]\n\n").repeated(300) + QStringLiteral("[a]: /x\n")});
    // A pre block lasts until its closing tag, through blank lines, so the "- a" in it is raw text
    // and not a list.
    out.append(
        {"HtmlAcrossBlankLines", QStringLiteral("<pre>\n\n- a\n\n</pre>\n\n").repeated(200)});
    return out;
}

// Whether `kept` is `own` cut short: its first items, rows or blocks, the last of a quote's blocks
// cut short in turn, the last item of its first blocks.
bool isFirstPartOf(const MarkdownBlock &kept, const MarkdownBlock &own)
{
    if (kept == own)
        return true;
    // Cuts a copy of own to the sizes of kept and compares the two at the end, so what is not cut,
    // such as the kind, has to match as it is. For a list of 5 items kept to 2, the copy is left
    // with its first 2.
    MarkdownBlock first = own;
    first.editItems() = own.items().first(std::min(own.items().size(), kept.items().size()));
    if (!first.items().isEmpty()) {
        // Both lists have items here, as the number taken is the smaller of their sizes. The last
        // kept item may itself have fewer blocks, and the last of those may be cut in turn.
        const MarkdownDocument &blocks = kept.items().last().blocks;
        MarkdownDocument &ownBlocks = first.editItems().last().blocks;
        if (blocks.size() > ownBlocks.size())
            return false;
        ownBlocks = ownBlocks.first(blocks.size());
        if (!blocks.isEmpty()) {
            if (!isFirstPartOf(blocks.last(), ownBlocks.last()))
                return false;
            // Once the recursion has accepted the shorter block, it replaces the full one;
            // otherwise the final comparison would fail on it.
            ownBlocks.last() = blocks.last();
        }
    }
    first.editRows() = own.rows().first(std::min(own.rows().size(), kept.rows().size()));
    // Inlines and children share one slot, so each is edited only where own holds it; editing the
    // other would drop what is there.
    if (!own.inlines().isEmpty())
        first.editInlines()
            = own.inlines().first(std::min(own.inlines().size(), kept.inlines().size()));
    const qsizetype blocks = std::min(own.children().size(), kept.children().size());
    if (!own.children().isEmpty())
        first.editChildren() = own.children().first(blocks);
    if (blocks > 0) {
        if (!isFirstPartOf(kept.children().at(blocks - 1), own.children().at(blocks - 1)))
            return false;
        first.editChildren().last() = kept.children().at(blocks - 1);
    }
    return kept == first;
}

qsizetype charactersOf(const MarkdownDocument &document)
{
    qsizetype out = 0;
    for (const MarkdownBlock &block : document)
        out += markdownCharacters(block);
    return out;
}

// Read a piece at a time, a body parses to the blocks it parses to at once, wherever the pieces
// end; kept to its first blocks, it keeps the whole's first blocks (a list cut short keeping its
// first items, a table its first rows, a paragraph its first inlines) and counts the characters
// and the depth of all of it.
TEST(MarkdownHead, MatchesTheWholeParseWhereverItsPiecesEnd)
{
    constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();
    for (const auto &[name, body] : pieceBodies()) {
        SCOPED_TRACE(name);
        const MarkdownDocument whole = parseMarkdown(body);
        // From a piece of one character to one that holds many of the bodies whole; the result may
        // not depend on it.
        for (const qsizetype piece : {1, 64, 1000, 8192}) {
            SCOPED_TRACE(piece);
            const MarkdownHead all = parseMarkdownHead(body, unbounded, unbounded, piece);
            EXPECT_TRUE(all.whole);
            EXPECT_EQ(all.restCharacters, 0);
            EXPECT_TRUE(all.blocks == whole);
            EXPECT_EQ(all.depth, markdownBlockDepth(whole));

            const MarkdownHead head = parseMarkdownHead(body, 300, 20, piece);
            EXPECT_EQ(head.depth, markdownBlockDepth(whole));
            // What the limits leave out is counted in restCharacters, the rest of a block cut
            // short included, so no character is lost or counted twice.
            EXPECT_EQ(charactersOf(head.blocks) + head.restCharacters, charactersOf(whole));
            // The flag has to be true also when limits were given but nothing had to be left out.
            EXPECT_EQ(head.whole, head.blocks == whole);
            // Asserted, because the loop reads the same index from the whole document.
            ASSERT_LE(head.blocks.size(), whole.size());
            for (qsizetype i = 0; i < head.blocks.size(); ++i) {
                const MarkdownBlock &kept = head.blocks.at(i);
                const MarkdownBlock &own = whole.at(i);
                if (kept == own)
                    continue;
                // Only the last kept block may be cut short: a list, of its first items, a
                // table, of its first rows, a quote, of its first blocks, or a paragraph, of its
                // first inlines.
                EXPECT_EQ(i, head.blocks.size() - 1);
                // A block cut short must still keep a part: one with no items, rows, children or
                // inlines left should not be among the kept blocks.
                ASSERT_FALSE(kept.items().isEmpty() && kept.rows().isEmpty()
                             && kept.children().isEmpty() && kept.inlines().isEmpty());
                EXPECT_TRUE(isFirstPartOf(kept, own));
            }
        }
    }
}

} // namespace markdown_parse_test
