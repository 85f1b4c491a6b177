// How a long body is cut into stretches to be laid out one at a time: every leaf lands in one
// stretch, in order, the stretches weigh about what they are planned to, each says how it meets
// its neighbours, and written one after another they hold the text of the whole and stand exactly
// as tall as the whole does; a table written for a view's width keeps the columns it shows.
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/markdown/markdown_document.h"
#include "ui/discussion/markdown_geometry.h"
#include "ui/discussion/markdown_height_bounds.h"
#include "ui/discussion/markdown_stretches.h"
#include "ui/discussion/markdown_theme.h"
#include "ui/discussion/markdown_writer.h"

#include "message_body_shapes.h"
#include "test_environment.h"
#include "ui/kit/tokens.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_stretches_test {

namespace {

struct StretchCase
{
    const char *name;
    QString text;
    // At least this many stretches.
    qsizetype atLeast;
    // How the second stretch meets the first, where the shape decides it.
    std::optional<MarkdownJoin> second;
};

void PrintTo(const StretchCase &shape, std::ostream *out)
{
    *out << shape.name;
}

QString tableOf(int columns, int rows)
{
    QString text = QStringLiteral("|") + QStringLiteral(" h |").repeated(columns)
        + QStringLiteral("\n|") + QStringLiteral("---|").repeated(columns) + u'\n';
    for (int row = 0; row < rows; ++row)
        text += QStringLiteral("|") + QStringLiteral(" %1 |").arg(row % 10).repeated(columns)
            + u'\n';
    return text;
}

const StretchCase stretchCases[] = {
    {"Empty", QString(), 1, std::nullopt},
    {"OneShortParagraph", QStringLiteral("a few words"), 1, std::nullopt},
    {"Paragraphs", QStringLiteral("Some words of a long report, said plainly.\n\n").repeated(2000),
     10, MarkdownJoin {.goesOn = true}},
    {"QuotedRules", QStringLiteral("> > ---\n").repeated(3000), 10,
     MarkdownJoin {.quotesAbove = 2, .quotesBelow = 2, .goesOn = true}},
    {"WideTable", tableOf(60, 120), 10,
     MarkdownJoin {.rowsAbove = true, .rowsBelow = true, .goesOn = true}},
    {"TightList", QStringLiteral("- an item of a list\n").repeated(3000), 10,
     MarkdownJoin {.goesOn = true, .listGoesOn = true}},
    {"CodeBetweenParagraphs",
     QStringLiteral("A paragraph before some code.\n\n```\nline one\nline two\n```\n\n")
         .repeated(600),
     5, std::nullopt},
    {"OnlyCode",
     QStringLiteral("```\nint main() {\n    return 0;\n}\n```\n\n    indented code\n\n")
         .repeated(1000),
     10, MarkdownJoin {.goesOn = true, .codeBelow = true}},
    {"CodeInQuotes", QStringLiteral("> ```\n> quoted code\n> ```\n").repeated(2000), 10,
     MarkdownJoin {.quotesAbove = 1, .quotesBelow = 1, .goesOn = true, .codeBelow = true}},
    {"HtmlAfterQuotes",
     QStringLiteral("> quoted words\n\n<div>a block of html</div>\n\n").repeated(1500), 10,
     std::nullopt},
    // One code or HTML block weighing many stretches is cut between its lines.
    {"OneLongFence", QStringLiteral("```\n") + QStringLiteral("code line\n").repeated(3000), 10,
     MarkdownJoin {.goesOn = true, .codeAbove = true, .codeGoesOn = true}},
    {"LongFenceInQuotes",
     QStringLiteral("> > ```\n") + QStringLiteral("> > code line\n").repeated(3000), 10,
     MarkdownJoin {.quotesAbove = 2,
                   .quotesBelow = 2,
                   .goesOn = true,
                   .codeAbove = true,
                   .codeGoesOn = true}},
    {"LongHtmlBlock", QStringLiteral("<div>\n") + QStringLiteral("<p>x</p>\n").repeated(3000), 10,
     MarkdownJoin {.goesOn = true, .codeAbove = true, .codeGoesOn = true}},
    {"LongFenceOfEmptyLines",
     QStringLiteral("```\n") + QStringLiteral("\n\nx\n").repeated(2000) + QStringLiteral("```\n"),
     10, MarkdownJoin {.goesOn = true, .codeAbove = true, .codeGoesOn = true}},
    {"LongIndentedCodeBetweenParagraphs",
     (QStringLiteral("A paragraph.\n\n") + QStringLiteral("    code line\n").repeated(500)
      + QStringLiteral("\nAnother paragraph.\n\n"))
         .repeated(6),
     10, std::nullopt},
    // One list item weighing many stretches is cut between its blocks, its marker on the first.
    {"OneLongItem", QStringLiteral("- a\n") + QStringLiteral("  b\n\n").repeated(3000), 10,
     MarkdownJoin {.goesOn = true, .itemsAbove = 1}},
    {"LongItemInQuote",
     QStringLiteral("> - first\n>\n")
         + QStringLiteral(">    more words of the item\n>\n").repeated(1500)
         + QStringLiteral("> - second\n"),
     10,
     MarkdownJoin {
         .quotesAbove = 1, .quotesBelow = 1, .goesOn = true, .listGoesOn = true, .itemsAbove = 1}},
    {"LongNestedItem",
     QStringLiteral("- a\n  - b\n\n") + QStringLiteral("    c\n\n").repeated(3000)
         + QStringLiteral("- after\n"),
     10, MarkdownJoin {.goesOn = true, .listGoesOn = true, .itemsAbove = 2}},
    {"LongItemOfCodeAndQuotes",
     QStringLiteral("- a\n\n  ```\n") + QStringLiteral("  code line\n").repeated(1500)
         + QStringLiteral("  ```\n\n") + QStringLiteral("  > quoted\n  >\n").repeated(1000)
         + QStringLiteral("- b\n"),
     10,
     MarkdownJoin {.goesOn = true,
                   .listGoesOn = true,
                   .codeAbove = true,
                   .codeGoesOn = true,
                   .itemsAbove = 1}},
    // A block with a top margin of its own (a code or HTML block) starting a stretch just after
    // a table: the layout gives it none there.
    {"CodeAfterTables",
     QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n| 3 | 4 |\n\n```\ncode\n```\n\n")
         .repeated(900),
     10, std::nullopt},
    {"HtmlAfterTables",
     QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n<div>html</div>\n\n").repeated(900), 10,
     std::nullopt},
    {"TablesInQuotes",
     (QStringLiteral("> | a | b |\n> |---|---|\n> | 1 | 2 |\n> | 3 | 4 |\n>\n")).repeated(400), 3,
     std::nullopt},
};

class MarkdownStretchesTest : public ::testing::TestWithParam<StretchCase>
{
};

MarkdownTheme look()
{
    return MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light);
}

// The lines of a document's text that hold characters: a stretch's edges break no line.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    lines.removeAll(QString());
    return lines;
}

const MarkdownBlock *firstLeaf(const MarkdownDocument &document)
{
    const MarkdownBlock *block = document.isEmpty() ? nullptr : &document.first();
    while (block && block->kind == MarkdownBlock::Kind::BlockQuote && !block->children().isEmpty())
        block = &block->children().first();
    return block;
}

TEST_P(MarkdownStretchesTest, CutsTheBodyBetweenLeavesAndWritesItAsTheWholeIs)
{
    const StretchCase &shape = GetParam();
    const MarkdownDocument document = parseMarkdown(shape.text);
    const MarkdownStretches stretches(document);
    ASSERT_GE(stretches.count(), shape.atLeast);

    qsizetype leaves = 0;
    for (const MarkdownBlock &block : document)
        leaves += MarkdownStretches::leavesOf(block);
    EXPECT_EQ(stretches.leaves(), leaves);

    constexpr int width = 600;
    QTextDocument whole;
    whole.setDocumentMargin(0);
    writeMarkdown(whole, document, look());
    whole.setTextWidth(width);

    QStringList texts;
    double height = 0;
    qsizetype cost = 0;
    for (qsizetype i = 0; i < stretches.count(); ++i) {
        const MarkdownStretch stretch = stretches.stretch(document, i);
        EXPECT_EQ(stretch.join.goesOn, i + 1 < stretches.count()) << i;
        EXPECT_EQ(stretches.goesOnATable(i), stretch.join.rowsAbove) << i;
        if (i + 1 == stretches.count()) {
            EXPECT_EQ(stretch.join.quotesBelow, 0);
            EXPECT_FALSE(stretch.join.listGoesOn);
        }
        if (i == 0) {
            EXPECT_EQ(stretch.join.quotesAbove, 0);
            EXPECT_FALSE(stretch.join.rowsAbove);
        }
        if (i == 1 && shape.second)
            EXPECT_EQ(stretch.join, *shape.second);
        if (i > 0)
            EXPECT_TRUE(firstLeaf(stretch.document)) << i;
        // A stretch weighs its share, and no more than one leaf past it.
        EXPECT_LE(stretches.costOf(i), 2 * MarkdownStretches::stretchCost) << i;
        cost += stretches.costOf(i);
        QTextDocument part;
        part.setDocumentMargin(0);
        writeMarkdown(part, stretch.document, look(), stretch.join);
        part.setTextWidth(width);
        texts.append(part.toPlainText());
        height
            += std::ceil(part.size().height()) - (stretch.join.rowsAbove ? markdownTableSeam : 0);
    }
    EXPECT_EQ(cost, MarkdownLayoutSize::of(document).cost);
    EXPECT_EQ(linesOf(texts.join(u'\n')), linesOf(whole.toPlainText()));
    // As tall as the whole, a table going on reaching up over the rows above.
    EXPECT_EQ(height, std::ceil(whole.size().height()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MarkdownStretchesTest, ::testing::ValuesIn(stretchCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every shape of the message-body fuzz target's corpus that renders rich, repeated past 40 KB.
QList<std::pair<QString, MarkdownRendering>> repeatedCorpus()
{
    QList<std::pair<QString, MarkdownRendering>> rendered;
    const QList<std::pair<QString, QString>> shapes = TestSupport::messageBodyShapes(
        TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)));
    for (const auto &[name, body] : shapes) {
        const QString shape = body + "\n\n";
        MarkdownRendering rendering = MarkdownContentCache::render(
            shape.repeated(40'000 / std::max<qsizetype>(1, shape.size()) + 1));
        if (rendering.kind == MarkdownRendering::Kind::Rich)
            rendered.append({name, std::move(rendering)});
    }
    return rendered;
}

// Every shape of the message-body fuzz target's corpus, repeated past 40 KB and cut into small
// stretches: written one after another, they stand exactly as tall as the whole.
TEST(MarkdownStretchesCorpus, EveryShapeStandsAsTallAsTheWhole)
{
    const QList<std::pair<QString, MarkdownRendering>> shapes = repeatedCorpus();
    ASSERT_GE(shapes.size(), 30);
    constexpr int width = 500;
    for (const auto &[name, rendering] : shapes) {
        const MarkdownStretches stretches(rendering.document, 600);
        QTextDocument whole;
        whole.setDocumentMargin(0);
        writeMarkdown(whole, rendering.document, look());
        whole.setTextWidth(width);
        double height = 0;
        for (qsizetype i = 0; i < stretches.count(); ++i) {
            const MarkdownStretch stretch = stretches.stretch(rendering.document, i);
            QTextDocument part;
            part.setDocumentMargin(0);
            writeMarkdown(part, stretch.document, look(), stretch.join);
            part.setTextWidth(width);
            height += std::ceil(part.size().height())
                - (stretch.join.rowsAbove ? markdownTableSeam : 0);
        }
        EXPECT_EQ(height, std::ceil(whole.size().height())) << name.toStdString();
    }
}

// Every shape of the corpus, repeated past 40 KB and cut into small stretches, at a narrow, a
// middling and a wide view in each look: no stretch, laid out, stands taller than its bound.
TEST(MarkdownStretchesCorpus, NoStretchStandsTallerThanItsBound)
{
    const QList<std::pair<QString, MarkdownRendering>> shapes = repeatedCorpus();
    ASSERT_GE(shapes.size(), 30);
    const QFont font = kitFont(Tokens::typeBody);
    for (const auto &[name, rendering] : shapes) {
        const MarkdownStretches stretches(rendering.document, 600);
        for (const auto kind : {MarkdownTheme::Kind::Standard, MarkdownTheme::Kind::OnAccent}) {
            const MarkdownTheme theme = MarkdownTheme::of(kind, ColorScheme::Light);
            const MarkdownHeightBounds bounds(rendering.document, stretches, font, theme);
            for (qsizetype i = 0; i < stretches.count(); ++i) {
                const MarkdownStretch stretch = stretches.stretch(rendering.document, i);
                QTextDocument part;
                part.setDocumentMargin(0);
                part.setDefaultFont(font);
                writeMarkdown(part, stretch.document, theme, stretch.join);
                for (const int width : {120, 500, 1400}) {
                    part.setTextWidth(width);
                    const int height = int(std::ceil(part.size().height()))
                        - (stretch.join.rowsAbove ? markdownTableSeam : 0);
                    EXPECT_GE(bounds.heightOf(i, width), height)
                        << name.toStdString() << " stretch " << i << " at " << width;
                }
            }
        }
    }
}

QList<qreal> columnEdges(QTextDocument &document, int width)
{
    QList<qreal> edges;
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    auto *table = frames.isEmpty() ? nullptr : qobject_cast<QTextTable *>(frames.first());
    if (!table)
        return edges;
    for (int column = 0; column < table->columns(); ++column) {
        const qreal x
            = document.documentLayout()
                  ->blockBoundingRect(table->cellAt(0, column).firstCursorPosition().block())
                  .left();
        if (x >= width)
            break;
        edges.append(x);
    }
    return edges;
}

class WideTableColumns : public ::testing::TestWithParam<int>
{
};

// A table written for a view of a width keeps the columns that view shows, each where the whole
// table has it, and the table stands as tall: what no reader sees is left out.
TEST_P(WideTableColumns, KeepTheColumnsAViewOfTheirWidthShows)
{
    const int width = GetParam();
    const MarkdownDocument document = parseMarkdown(tableOf(200, 6));
    QTextDocument whole;
    whole.setDocumentMargin(0);
    writeMarkdown(whole, document, look());
    whole.setTextWidth(width);
    QTextDocument shown;
    shown.setDocumentMargin(0);
    writeMarkdown(shown, document, look(), {}, width);
    shown.setTextWidth(width);
    const QList<qreal> edges = columnEdges(whole, width);
    ASSERT_GE(edges.size(), 3);
    EXPECT_EQ(columnEdges(shown, width), edges);
    EXPECT_LT(qobject_cast<QTextTable *>(shown.rootFrame()->childFrames().first())->columns(), 200);
    EXPECT_EQ(shown.size().height(), whole.size().height());
}

INSTANTIATE_TEST_SUITE_P(Widths, WideTableColumns, ::testing::Values(240, 600, 1400));

// Where a long paragraph is cut: right after a soft break, after a space in a text, or either.
enum class CutAt { None, SoftBreak, Text, Either };

struct CutCase
{
    const char *name;
    QString text;
    CutAt at;
    // The most a piece's text runs past `paragraphPiece` before its cut.
    qsizetype slack = MarkdownStretches::longestCutWord + 2;
};

void PrintTo(const CutCase &shape, std::ostream *out)
{
    *out << shape.name;
}

const MarkdownBlock *firstParagraph(const MarkdownDocument &document)
{
    for (const MarkdownBlock &block : document) {
        if (block.kind == MarkdownBlock::Kind::Paragraph)
            return &block;
        if (const MarkdownBlock *in = firstParagraph(block.children()))
            return in;
        for (const MarkdownBlock::Item &item : block.items()) {
            if (const MarkdownBlock *in = firstParagraph(item.blocks))
                return in;
        }
    }
    return nullptr;
}

// A paragraph of `inlines` written on its own: its text as laid out, every break in it kept.
QString writtenText(const QList<MarkdownInline> &inlines)
{
    QTextDocument document;
    writeMarkdown(document, {MarkdownBlock::ofInlines(inlines)}, look());
    return document.toRawText();
}

const QString plainLine = QStringLiteral("Some words of a long line, said plainly. ");
const QString longRun = QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosis1234567");

const CutCase cutCases[] = {
    {"Short", QStringLiteral("a few words"), CutAt::None},
    {"SoftBreaks", QStringLiteral("Some words of a line\n").repeated(600), CutAt::Either},
    // Only the soft breaks: the spaces of a text holding a tab are never cut at.
    {"SoftBreaksBetweenTabbedLines", QStringLiteral("Some\twords of a line\n").repeated(600),
     CutAt::SoftBreak, 24},
    {"SpacesInOneText", plainLine.repeated(300), CutAt::Text},
    // Never after a hard break: it is no space.
    {"HardBreaks", QStringLiteral("Some\twords of a line  \nand\tmore words\n").repeated(300),
     CutAt::SoftBreak, 40},
    {"TabInTheText", QStringLiteral("word\tword ").repeated(2000), CutAt::None},
    {"LongWords", QStringLiteral("Incomprehensibilities ").repeated(600), CutAt::None},
    {"LongWordsWithAFewShortOnes",
     (QStringLiteral("Incomprehensibilities ").repeated(150) + QStringLiteral("a few short words "))
         .repeated(4),
     CutAt::Text, 22 * 150 + 20},
    // Runs the writer breaks beside the cuts, and words between 16 and 32 characters it leaves,
    // here in pieces of a text holding long runs and in pieces holding none.
    {"LongRunsBesideCuts",
     (QStringLiteral("a b ") + longRun + QStringLiteral(" twentycharacterwords ")).repeated(50)
         + QStringLiteral("a b twentycharacterwords ").repeated(300),
     CutAt::Text, 80},
    {"OneHebrewWord", plainLine.repeated(300) + QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
     CutAt::None},
    {"OneArabicDigit", plainLine.repeated(300) + QStringLiteral("\u0663"), CutAt::None},
    // Every space in a styled inline, or before one.
    {"OnlyStyledWords",
     QStringLiteral("*some words* [a link here](http://x.test/) `some code` **more words** ")
         .repeated(300),
     CutAt::None},
    {"StyledBetweenPlain",
     QStringLiteral("plain words **bold words** and `code here` more [a link](http://x.test/) ")
         .repeated(200),
     CutAt::Text, 60},
    {"InAQuote", QStringLiteral("> ") + (plainLine + QStringLiteral("\n> ")).repeated(300),
     CutAt::Either},
    {"InAListItem", QStringLiteral("- ") + (plainLine + QStringLiteral("\n  ")).repeated(300),
     CutAt::Either},
};

class ParagraphCuts : public ::testing::TestWithParam<CutCase>
{
};

// A long paragraph is cut right after a space outside any styled inline, before a word of a text
// outside any, between short words, about every `paragraphPiece` characters; written one after
// another, its pieces hold the very text the paragraph written whole does.
TEST_P(ParagraphCuts, CutBetweenShortWordsOutsideStyledInlines)
{
    const CutCase &shape = GetParam();
    const MarkdownDocument document = parseMarkdown(shape.text);
    const MarkdownBlock *paragraph = firstParagraph(document);
    ASSERT_TRUE(paragraph);
    const QList<MarkdownInline> &parts = paragraph->inlines();
    const QList<MarkdownCut> cuts = MarkdownStretches::paragraphCuts(*paragraph);
    EXPECT_EQ(MarkdownStretches::leavesOf(*paragraph), cuts.size() + 1);
    if (shape.at == CutAt::None) {
        EXPECT_TRUE(cuts.isEmpty()) << cuts.size();
        return;
    }
    ASSERT_GE(cuts.size(), 2);
    QString pieces;
    for (qsizetype piece = 0; piece <= cuts.size(); ++piece) {
        SCOPED_TRACE(piece);
        const QList<MarkdownInline> inlines = MarkdownStretches::pieceOf(parts, cuts, piece);
        ASSERT_FALSE(inlines.isEmpty());
        const QString text = writtenText(inlines);
        pieces += text;
        if (piece > 0) {
            // It starts with a word of a text outside any styled inline.
            const MarkdownCut cut = cuts.at(piece - 1);
            EXPECT_EQ(parts.at(cut.part).kind, MarkdownInline::Kind::Text);
            EXPECT_EQ(inlines.first().kind, MarkdownInline::Kind::Text);
            EXPECT_TRUE(text.front().isLetterOrNumber());
            EXPECT_LE(text.indexOf(u' '), MarkdownStretches::longestCutWord);
        }
        if (piece == cuts.size())
            continue;
        // It ends right after a space: a soft break or one in a text holding no tab.
        const MarkdownInline &last = inlines.last();
        const bool softBreak = last.kind == MarkdownInline::Kind::SoftBreak;
        EXPECT_TRUE(softBreak
                    || (last.kind == MarkdownInline::Kind::Text && last.text().endsWith(u' ')
                        && !parts
                                .at(cuts.at(piece).offset > 0 ? cuts.at(piece).part
                                                              : cuts.at(piece).part - 1)
                                .text()
                                .contains(u'\t')));
        if (shape.at == CutAt::SoftBreak)
            EXPECT_TRUE(softBreak);
        if (shape.at == CutAt::Text)
            EXPECT_FALSE(softBreak);
        const QString words = QString(text).remove(QChar(markdownRunBreak)).chopped(1);
        EXPECT_LE(words.size() - words.lastIndexOf(u' ') - 1, MarkdownStretches::longestCutWord);
        EXPECT_GE(words.size() + 1, MarkdownStretches::paragraphPiece);
        EXPECT_LE(words.size() + 1, MarkdownStretches::paragraphPiece + shape.slack);
    }
    EXPECT_EQ(pieces.toStdString(), writtenText(parts).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Shapes, ParagraphCuts, ::testing::ValuesIn(cutCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Every shape of the corpus, its lines repeated past 40 KB as lines of one block (a paragraph
// where the shape is one), cut into stretches: the pieces of each long paragraph written one
// after another hold the text the paragraph written whole does, what the plan says of each
// stretch's top is what its cut says, and no stretch, laid out at a narrow, a middling and a wide
// view, stands taller than its bound.
TEST(MarkdownStretchesCorpus, EveryLongParagraphIsWrittenInPiecesAsWholeAndWithinItsBounds)
{
    const QList<std::pair<QString, QString>> shapes = TestSupport::messageBodyShapes(
        TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)));
    ASSERT_GE(shapes.size(), 30);
    const QFont font = kitFont(Tokens::typeBody);
    qsizetype cut = 0;
    for (const auto &[name, body] : shapes) {
        SCOPED_TRACE(name.toStdString());
        const QString line = QString(body).replace(u'\n', u' ') + u'\n';
        const MarkdownRendering rendering = MarkdownContentCache::render(
            line.repeated(40'000 / std::max<qsizetype>(1, line.size()) + 1));
        if (rendering.kind != MarkdownRendering::Kind::Rich)
            continue;
        const MarkdownDocument &document = rendering.document;
        for (const MarkdownBlock &block : document) {
            const QList<MarkdownCut> cuts = MarkdownStretches::paragraphCuts(block);
            if (cuts.isEmpty())
                continue;
            ++cut;
            QString pieces;
            for (qsizetype piece = 0; piece <= cuts.size(); ++piece)
                pieces += writtenText(MarkdownStretches::pieceOf(block.inlines(), cuts, piece));
            EXPECT_EQ(pieces.toStdString(), writtenText(block.inlines()).toStdString());
        }
        const MarkdownStretches stretches(document);
        const MarkdownHeightBounds bounds(document, stretches, font, look());
        for (qsizetype i = 0; i < stretches.count(); ++i) {
            const MarkdownStretch stretch = stretches.stretch(document, i);
            // What the plan says of a stretch's top without cutting it out is what the cut says.
            EXPECT_EQ(stretches.goesOnATable(i), stretch.join.rowsAbove) << "stretch " << i;
            EXPECT_EQ(stretches.goesOnAParagraph(i), stretch.join.paragraphAbove)
                << "stretch " << i;
            QTextDocument part;
            part.setDocumentMargin(0);
            part.setDefaultFont(font);
            writeMarkdown(part, stretch.document, look(), stretch.join);
            for (const int width : {120, 500, 1400}) {
                part.setTextWidth(width);
                const int height = int(std::ceil(part.size().height()))
                    - (stretch.join.rowsAbove ? markdownTableSeam : 0);
                EXPECT_GE(bounds.heightOf(i, width), height) << "stretch " << i << " at " << width;
            }
        }
    }
    // The shapes of text a paragraph holds are cut (9 of the corpus's 48 as it stands).
    EXPECT_GE(cut, 6);
}

// Whether a written document ends on the empty block a table leaves after it.
bool endsAfterTable(const QTextDocument &document)
{
    const QTextBlock last = document.lastBlock();
    return last.length() == 1 && last.previous().isValid()
        && QTextCursor(last.previous()).currentTable() && !QTextCursor(last).currentTable();
}

// The text of a body written only as text is the plain text of its document written whole, and
// of each of its stretches written with their joins: every corpus shape as blocks and as lines of
// one block, and the characters a document reads otherwise than inserted.
TEST(MarkdownPlainText, IsWhatTheWrittenDocumentHolds)
{
    QList<std::pair<std::string, QString>> bodies;
    for (const auto &[name, body] : TestSupport::messageBodyShapes(
             TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)))) {
        const QString blocks = body + QStringLiteral("\n\n");
        const QString lines = QString(body).replace(u'\n', u' ') + u'\n';
        bodies.append({name.toStdString() + " as blocks", blocks.repeated(6)});
        bodies.append(
            {name.toStdString() + " as lines", lines.repeated(20'000 / lines.size() + 1)});
    }
    ASSERT_GE(bodies.size(), 60);
    bodies.append({"ragged table",
                   QStringLiteral("| a | b | c |\n|---|---|---|\n| 1 |\n| 1 | 2 "
                                  "| 3 | 4 |\n\nafter")});
    bodies.append({"tables and a task list",
                   QStringLiteral("| a |\n|---|\n| b |\n| c |\n\n| d |\n|---|\n\n- [x] done\n- [ ] "
                                  "not\n\n3. three\n4. four\n   - inner")});
    bodies.append({"read otherwise",
                   QStringLiteral("a\u00a0b\u2028c\u2029d \ufdd0 \ufdd1 e\r\nf  \ng\n\n"
                                  "```\nx\r\ny\n```\n\n> \n\n---")});
    const MarkdownTheme look = MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light);
    for (const auto &[name, body] : bodies) {
        SCOPED_TRACE(name);
        const MarkdownRendering rendering = MarkdownContentCache::render(body);
        if (rendering.kind != MarkdownRendering::Kind::Rich)
            continue;
        const MarkdownDocument &document = rendering.document;
        QTextDocument whole;
        writeMarkdown(whole, document, look);
        const MarkdownText text = markdownPlainText(document, {});
        EXPECT_EQ(text.text.toStdString(), whole.toPlainText().toStdString());
        EXPECT_EQ(text.endsAfterTable, endsAfterTable(whole));
        const MarkdownStretches stretches(document);
        for (qsizetype i = 0; i < stretches.count(); ++i) {
            const MarkdownStretch stretch = stretches.stretch(document, i);
            QTextDocument part;
            writeMarkdown(part, stretch.document, look, stretch.join);
            const MarkdownText partText = markdownPlainText(stretch.document, stretch.join);
            EXPECT_EQ(partText.text.toStdString(), part.toPlainText().toStdString())
                << "stretch " << i;
            EXPECT_EQ(partText.endsAfterTable, endsAfterTable(part)) << "stretch " << i;
        }
    }
}

struct LongParagraphCase
{
    const char *name;
    QString text;
    // How a stretch in the middle meets those beside it.
    MarkdownJoin middle;
};

void PrintTo(const LongParagraphCase &shape, std::ostream *out)
{
    *out << shape.name;
}

const QString styledLine
    = QStringLiteral("plain words **bold words** and `code here` more words of it, ");

const LongParagraphCase longParagraphCases[] = {
    {"Plain", plainLine.repeated(500),
     MarkdownJoin {.goesOn = true, .paragraphAbove = true, .paragraphGoesOn = true}},
    {"Quoted", QStringLiteral("> ") + plainLine.repeated(500),
     MarkdownJoin {.quotesAbove = 1,
                   .quotesBelow = 1,
                   .goesOn = true,
                   .paragraphAbove = true,
                   .paragraphGoesOn = true}},
    {"InAListItem", QStringLiteral("- ") + plainLine.repeated(500),
     MarkdownJoin {
         .goesOn = true, .itemsAbove = 1, .paragraphAbove = true, .paragraphGoesOn = true}},
    {"StyledBetweenCuts", styledLine.repeated(350),
     MarkdownJoin {.goesOn = true, .paragraphAbove = true, .paragraphGoesOn = true}},
};

class LongParagraph : public ::testing::TestWithParam<LongParagraphCase>
{
};

// A paragraph weighing many stretches is cut between its pieces: every stretch past the first
// goes on it from the one before and every one but the last goes on below, and their texts,
// each going on the one before, are the paragraph's.
TEST_P(LongParagraph, IsCutIntoStretchesGoingOnEachOther)
{
    const LongParagraphCase &shape = GetParam();
    const MarkdownDocument document = parseMarkdown(shape.text);
    const MarkdownStretches stretches(document);
    ASSERT_GE(stretches.count(), 3);
    qsizetype leaves = 0;
    for (const MarkdownBlock &block : document)
        leaves += MarkdownStretches::leavesOf(block);
    EXPECT_EQ(stretches.leaves(), leaves);

    QTextDocument whole;
    writeMarkdown(whole, document, look());
    QString texts;
    qsizetype cost = 0;
    for (qsizetype i = 0; i < stretches.count(); ++i) {
        SCOPED_TRACE(i);
        const MarkdownStretch stretch = stretches.stretch(document, i);
        EXPECT_EQ(stretch.join.paragraphAbove, i > 0);
        EXPECT_EQ(stretch.join.paragraphGoesOn, i + 1 < stretches.count());
        EXPECT_EQ(stretches.goesOnAParagraph(i), stretch.join.paragraphAbove);
        EXPECT_EQ(stretch.join.seam, -1);
        if (i > 0 && i + 1 < stretches.count())
            EXPECT_EQ(stretch.join, shape.middle);
        EXPECT_LE(stretches.costOf(i), 2 * MarkdownStretches::stretchCost);
        cost += stretches.costOf(i);
        QTextDocument part;
        writeMarkdown(part, stretch.document, look(), stretch.join);
        texts += part.toPlainText();
    }
    EXPECT_EQ(cost, MarkdownLayoutSize::of(document).cost);
    EXPECT_EQ(texts.toStdString(), whole.toPlainText().toStdString());
}

// A piece going on a paragraph from above has no margin above it, and its first line starts
// `seam` in where one is given; a piece going on below has no gap below it. A stretch whose
// paragraph ends in it keeps its gap below.
TEST_P(LongParagraph, IsWrittenWithNoGapAtItsSeams)
{
    const MarkdownDocument document = parseMarkdown(GetParam().text);
    const MarkdownStretches stretches(document);
    ASSERT_GE(stretches.count(), 3);
    for (const qsizetype i : {qsizetype(0), qsizetype(1)}) {
        for (const qreal seam : {-1.0, 0.0, 123.5}) {
            for (const bool goesOn : {true, false}) {
                SCOPED_TRACE(testing::Message() << i << " " << seam << " " << goesOn);
                MarkdownStretch stretch = stretches.stretch(document, i);
                stretch.join.seam = seam;
                stretch.join.paragraphGoesOn = goesOn;
                QTextDocument part;
                writeMarkdown(part, stretch.document, look(), stretch.join);
                const QTextBlockFormat first = part.firstBlock().blockFormat();
                const QTextFrameFormat root = part.rootFrame()->frameFormat();
                EXPECT_EQ(first.textIndent(), i > 0 && seam >= 0 ? seam : 0);
                if (i > 0) {
                    EXPECT_EQ(first.topMargin(), 0);
                    EXPECT_EQ(root.topMargin(), 0);
                }
                EXPECT_EQ(part.lastBlock().blockFormat().bottomMargin(), 0);
                EXPECT_EQ(root.bottomMargin(), goesOn ? 0 : MarkdownGeometry::blockGap);
            }
        }
    }
}

// Every stretch of a long paragraph stands within its bound at a narrow, a middling and a wide
// view; one going on from above with its first line `seam` in, once that line (shared with the
// one above) is taken off.
TEST_P(LongParagraph, EveryStretchStandsWithinItsBound)
{
    const MarkdownDocument document = parseMarkdown(GetParam().text);
    const MarkdownStretches stretches(document);
    ASSERT_GE(stretches.count(), 3);
    const QFont font = kitFont(Tokens::typeBody);
    const MarkdownHeightBounds bounds(document, stretches, font, look());
    for (qsizetype i = 0; i < stretches.count(); ++i) {
        for (const int width : {120, 500, 1400}) {
            for (const qreal seam : {-1.0, 0.0, 0.4, 0.9}) {
                if (seam >= 0 && i == 0)
                    continue;
                SCOPED_TRACE(testing::Message() << i << " at " << width << " seam " << seam);
                MarkdownStretch stretch = stretches.stretch(document, i);
                stretch.join.seam = seam < 0 ? -1 : seam * width;
                QTextDocument part;
                part.setDocumentMargin(0);
                part.setDefaultFont(font);
                writeMarkdown(part, stretch.document, look(), stretch.join);
                part.setTextWidth(width);
                const qreal height = part.size().height();
                const qreal shared = seam < 0 ? 0 : part.firstBlock().layout()->lineAt(0).height();
                EXPECT_GE(bounds.heightOf(i, width), int(std::ceil(height - shared)));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LongParagraph, ::testing::ValuesIn(longParagraphCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace markdown_stretches_test
