// How a long body is cut into stretches to be laid out one at a time: every leaf lands in one
// stretch, in order, the stretches weigh about what they are planned to, each says how it meets
// its neighbours, and written one after another they hold the text of the whole and stand exactly
// as tall as the whole does; a table written for a view's width keeps the columns it shows.
#include "discussion/markdown/markdown_content_cache.h"
#include "discussion/markdown/markdown_document.h"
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

} // namespace

} // namespace markdown_stretches_test
