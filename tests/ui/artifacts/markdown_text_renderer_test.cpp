// Markdown files as one styled text: block separators, prefixes, heading sizes, code, quote and
// link styles, raw HTML as its literal text, and diagrams handed to the picture source.
#include "ui/artifacts/markdown_text_renderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>

#include <gtest/gtest.h>

namespace markdown_text_renderer_test {

using namespace MarkdownTextRenderer;

// Fixed fonts and colours, so the tests can name exact values whatever the theme: 14 px body, 13
// px mono, then the colours of ordinary text, of quotes and code blocks, and of links.
MarkdownStyles styles()
{
    QFont body(QStringLiteral("Sans"));
    body.setPixelSize(14);
    QFont mono(QStringLiteral("Monospace"));
    mono.setPixelSize(13);
    return {body, mono, QColor("#111111"), QColor("#777777"), QColor("#3B82F6")};
}

// The rendered document lasts until the end of the statement, long enough for its plain text to be
// copied out.
QString text(const QString &source)
{
    return render(source, styles())->toPlainText();
}

// The character format at the first occurrence of `needle`.
QTextCharFormat formatOf(QTextDocument &document, const QString &needle)
{
    // Walks the fragments, the stretches of one format, so the needle must lie within a single
    // look: text that is half bold is never found whole. The first fragment containing it wins,
    // which is why "pb" finds the bold "pb" and not the later "pb2".
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(needle))
                return it.fragment().charFormat();
    // The failure does not stop the test; the default format returned here may make the checks
    // after it fail too.
    ADD_FAILURE() << "no fragment with " << needle.toStdString();
    return {};
}

// One Markdown source and the plain text it must read as.
struct TextCase
{
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char *name;
    const char *source;
    const char *text;
};

// Empty, but needed: it ties the suite to its parameter type.
class MarkdownText : public testing::TestWithParam<TextCase>
{
};

TEST_P(MarkdownText, ReadsAsExpected)
{
    // Both sides are decoded as UTF-8, since the cases hold bullets, boxes and quote marks.
    EXPECT_EQ(text(QString::fromUtf8(GetParam().source)), QString::fromUtf8(GetParam().text));
}

// The cases share a few rules. Blocks are parted by an empty line whether a list is tight or
// loose, while lines within a code block are not. A bullet takes two spaces after it, a number or
// a box one. A box replaces a bullet but follows a number. When markers nest, one prefix is shown:
// "2. outer" with "- inner" under it gives "2. inner", as the outer number wins, and a list item
// in a quote shows the quote mark.
INSTANTIATE_TEST_SUITE_P(
    Blocks, MarkdownText,
    testing::Values(
        TextCase {"TwoParagraphs", "First one.\n\nSecond one.", "First one.\n\nSecond one."},
        TextCase {"EmphasisStaysInItsParagraph", "A *b* **c** `d`.", "A b c d."},
        TextCase {"Bullets", "- one\n- two", "\u2022  one\n\n\u2022  two"},
        TextCase {"LooseBullets", "- one\n\n- two", "\u2022  one\n\n\u2022  two"},
        TextCase {"NumberedFromThree", "3. three\n4. four", "3. three\n\n4. four"},
        TextCase {"LooseNumbered", "3. three\n\n4. four", "3. three\n\n4. four"},
        TextCase {"LooseInsideTight", "- a\n  - b\n\n    c\n- d",
                  "\u2022  a\n\n\u2022  b\n\n\u2022  c\n\n\u2022  d"},
        TextCase {"TightInsideLoose", "- a\n  - b\n  - c\n\n- d",
                  "\u2022  a\n\n\u2022  b\n\n\u2022  c\n\n\u2022  d"},
        TextCase {"ATightListStillStandsApartFromTheParagraphAfterIt", "- a\n- b\n\nAfter",
                  "\u2022  a\n\n\u2022  b\n\nAfter"},
        TextCase {"TasksShowTheirBoxesForBullets", "- [ ] todo\n- [x] done",
                  "\u2610 todo\n\n\u2611 done"},
        TextCase {"ANumberedTaskKeepsItsNumber", "1. [x] done\n2. plain",
                  "1. \u2611 done\n\n2. plain"},
        TextCase {"AnEmptyTaskStillShowsItsBox", "- [ ] \n- [x] b", "\u2610  \n\n\u2611 b"},
        TextCase {"StruckTextKeepsItsWords", "~~gone~~ kept", "gone kept"},
        TextCase {"AutolinksKeepTheirText", "see www.example.com now", "see www.example.com now"},
        TextCase {"EachParagraphOfAnItemGetsItsPrefix", "- first\n\n  second",
                  "\u2022  first\n\n\u2022  second"},
        TextCase {"Quote", "> said", "\u275D said"},
        TextCase {"ListInAQuote", "> - item", "\u275D item"},
        TextCase {"NestedOrderedTakesTheOutermostNumber", "2. outer\n   - inner",
                  "2. outer\n\n2. inner"},
        TextCase {"CodeBlockKeepsItsLines", "```js\nlet a;\nlet b;\n```", "let a;\nlet b;"},
        TextCase {"RawHtmlIsItsLiteralText", "<b>bold</b> and <i>x</i>",
                  "<b>bold</b> and <i>x</i>"},
        TextCase {"HtmlBlockIsItsLiteralText", "<div onclick=\"x()\">hi</div>",
                  "<div onclick=\"x()\">hi</div>"},
        TextCase {"HeadingThenParagraph", "# Title\n\nBody", "Title\n\nBody"},
        TextCase {"Empty", "", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// A heading's source and the pixel size its text must have.
struct HeadingCase
{
    const char *source;
    int size;
};

class HeadingSizes : public testing::TestWithParam<HeadingCase>
{
};

TEST_P(HeadingSizes, AreSemiboldAtTheirLevelsSize)
{
    auto document = render(QString::fromUtf8(GetParam().source), styles());
    // Each source has the same word, "Head", so one lookup serves every level.
    const QFont font = formatOf(*document, "Head").font();
    EXPECT_EQ(font.pixelSize(), GetParam().size);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
}

// Sizes go 22, 18, 16 and then 14 for both the fourth and fifth levels. As 14 is also the body
// size in styles(), those two stand out by their weight and not by their size.
INSTANTIATE_TEST_SUITE_P(Levels, HeadingSizes,
                         testing::Values(HeadingCase {"# Head", 22}, HeadingCase {"## Head", 18},
                                         HeadingCase {"### Head", 16},
                                         HeadingCase {"#### Head", 14},
                                         HeadingCase {"##### Head", 14}));

// One document holds all the looks, so each is checked with the others around it and a format
// leaking from one run into the next would show.
TEST(MarkdownStylesTest, CodeQuotesEmphasisAndLinksTakeTheirFontsAndColours)
{
    auto document
        = render("# Head `mono`\n\nplain ***both*** [site](https://example.com)\n\n> quoted\n\n"
                 "```\nblock\n```",
                 styles());
    // Code within a heading still takes the mono family.
    EXPECT_EQ(formatOf(*document, "mono").font().family(), "Monospace");
    const QTextCharFormat both = formatOf(*document, "both");
    EXPECT_TRUE(both.font().bold());
    EXPECT_TRUE(both.font().italic());
    const QTextCharFormat link = formatOf(*document, "site");
    EXPECT_EQ(link.foreground().color(), QColor("#3B82F6"));
    EXPECT_TRUE(link.fontUnderline());
    // The link's look is only colour and underline: the format is not marked as one of Qt's own
    // anchors.
    EXPECT_FALSE(link.isAnchor());
    EXPECT_EQ(formatOf(*document, "plain").foreground().color(), QColor("#111111"));
    const QTextCharFormat quote = formatOf(*document, "quoted");
    EXPECT_TRUE(quote.font().italic());
    EXPECT_EQ(quote.foreground().color(), QColor("#777777"));
    const QTextCharFormat block = formatOf(*document, "block");
    EXPECT_EQ(block.font().family(), "Monospace");
    EXPECT_EQ(block.foreground().color(), QColor("#777777"));
    // The mark before a quote takes the quote's colour and not that of ordinary text.
    EXPECT_EQ(formatOf(*document, "\u275D").foreground().color(), QColor("#777777"));
}

// Hands back a picture for the sources it knows, and records every call.
class Diagrams final : public MarkdownDiagrams
{
public:
    // Sources that have a picture. Left empty, every diagram goes undrawn.
    QStringList known;
    QList<QPair<QString, QString>> calls;
    std::optional<MermaidPicture> diagram(const QString &language, const QString &source) override
    {
        // Recorded before the lookup, so calls that end without a picture are counted too.
        calls.append({language, source});
        if (!known.contains(source))
            return std::nullopt;
        // The image has twice the pixels of the size given with it, 40 by 20 against 20 by 10, as
        // for a dense screen. This lets a test tell which of the two the document used.
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return MermaidPicture {image, QSize(20, 10)};
    }
};

// Counts the images and checks each on the way, so a caller that only compares the count also
// checks sizes and resources.
int images(QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                // The format must carry the logical size; 40 by 20 here would mean the pixel size
                // was taken and the picture shown twice as large.
                ++count;
                const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                EXPECT_EQ(format.width(), 20);
                EXPECT_EQ(format.height(), 10);
                // An image format holds only a name. The picture has to be stored in the document
                // under that name, or there would be nothing to draw.
                EXPECT_FALSE(
                    document.resource(QTextDocument::ImageResource, format.name()).isNull());
            }
    return count;
}

TEST(MarkdownDiagramsTest, MermaidBlocksInAnyCaseAreHandedOverLowerCasedOneEach)
{
    Diagrams diagrams;
    diagrams.known = {"graph TD; A-->B", "graph LR; C-->D"};
    auto document = render("Intro\n\n```MERMAID\ngraph TD; A-->B\n```\n\n```Mermaid\ngraph LR; "
                           "C-->D\n```\n\n```python\nprint(1)\n```",
                           styles(), &diagrams);
    // Fatal, because the next lines index into the list.
    ASSERT_EQ(diagrams.calls.size(), 2);
    // The language comes in lower case, while the source is passed as written and without the line
    // break before the closing fence.
    EXPECT_EQ(diagrams.calls[0], qMakePair(QString("mermaid"), QString("graph TD; A-->B")));
    EXPECT_EQ(diagrams.calls[1], qMakePair(QString("mermaid"), QString("graph LR; C-->D")));
    EXPECT_EQ(images(*document), 2);
    // A picture counts as a single character in the text, parted from its neighbours like any
    // other block. The Python block was never offered to the source and stays as code.
    EXPECT_EQ(document->toPlainText(),
              QString("Intro\n\n") + QChar::ObjectReplacementCharacter + "\n\n"
                  + QChar::ObjectReplacementCharacter + "\n\nprint(1)");
}

// The source knows no diagrams here, so it is asked once, answers with nothing, and the block
// falls back to its code in the mono font.
TEST(MarkdownDiagramsTest, ADiagramWithoutAPictureShowsAsCode)
{
    Diagrams diagrams;
    auto document = render("```mermaid\ngraph TD; A-->\n```", styles(), &diagrams);
    EXPECT_EQ(diagrams.calls.size(), 1);
    EXPECT_EQ(document->toPlainText(), "graph TD; A-->");
    EXPECT_EQ(formatOf(*document, "graph").font().family(), "Monospace");
}

// Diagrams are optional: without the third argument nobody is asked, and the block is treated like
// code in any other language.
TEST(MarkdownDiagramsTest, WithoutAPictureSourceAMermaidBlockIsOrdinaryCode)
{
    auto document = render("```mermaid\ngraph TD; A-->B\n```", styles());
    EXPECT_EQ(document->toPlainText(), "graph TD; A-->B");
    EXPECT_EQ(images(*document), 0);
}

// Checks the runs themselves, the step before a document is made of them.
TEST(MarkdownRunsTest, BlockStylesAndPrefixesComeFromTheInnermostComponents)
{
    const QList<MarkdownTextRenderer::Run> list = runs("1. a\n   > b");
    // Item 1 holds both a paragraph and a quote, which gives two runs.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(listPrefix(list[0]), "1. ");
    // The quote is nested in the numbered item, and its mark takes the place of "1. " instead of
    // following it.
    EXPECT_EQ(listPrefix(list[1]), "\u275D ");
    EXPECT_EQ(blockStyle(list[1]).kind, BlockStyle::Kind::Quote);
    // Being in the same list item does not make them one block: equal identities would leave
    // nothing to part "a" from "b".
    EXPECT_NE(blockIdentity(list[0]), blockIdentity(list[1]));
    const QList<MarkdownTextRenderer::Run> code = runs("```Rust extra\nfn main\n```");
    ASSERT_EQ(code.size(), 1);
    // Only the first word after the fence is the language, and its case is kept at this stage.
    EXPECT_EQ(blockStyle(code[0]).language, "Rust");
}

TEST(MarkdownText, AFileOfThousandsOfNestedMarkersShowsWhatNestsPastTheKeptLevelsAsText)
{
    // 8000 repeats of a quote and a list marker nest 16,000 levels deep. The render has to get
    // through them, and the innermost markers, far past the levels that are kept, must come out as
    // the characters typed.
    const QString shown = text(QStringLiteral("> - ").repeated(8000) + QStringLiteral("end"));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("> - > - end"))) << shown.right(40).toStdString();
}

// Looks recur here with others in between, so a format carried over from an earlier run, or
// matched on only some of its properties, would show up as a wrong size, slant or tooltip.
TEST(MarkdownStylesTest, EachRunKeepsItsOwnLookWhereLooksRepeat)
{
    auto document = render("# Head **hb**\n\nBody **pb** [one](a \"First\") [two](b \"Second\") "
                           "[three](c \"First\") **pb2**\n\n> **qb**",
                           styles());
    // Both "hb" and "pb" are strong text, yet one is 22 px and the other 14: being bold is not
    // enough to share a format.
    EXPECT_EQ(formatOf(*document, "hb").font().pixelSize(), 22);
    EXPECT_EQ(formatOf(*document, "pb").font().pixelSize(), 14);
    EXPECT_TRUE(formatOf(*document, "pb").font().bold());
    // Compares every property, so nothing from the three links between them may stick to "pb2".
    EXPECT_EQ(formatOf(*document, "pb2"), formatOf(*document, "pb"));
    EXPECT_TRUE(formatOf(*document, "qb").font().italic());
    EXPECT_EQ(formatOf(*document, "qb").foreground().color(), QColor("#777777"));
    EXPECT_EQ(formatOf(*document, "one").toolTip(), "First");
    EXPECT_EQ(formatOf(*document, "two").toolTip(), "Second");
    // The same title as the first link, after a different one: "Second" must not carry over.
    EXPECT_EQ(formatOf(*document, "three").toolTip(), "First");
    // Asks for the property itself, as an empty tooltip that had been set would still make the
    // format a different one.
    EXPECT_FALSE(formatOf(*document, "Body").hasProperty(QTextFormat::TextToolTip));
}

TEST(MarkdownText, ABuildEndsItsEditAndKeepsNoHistoryEvenWhenStopped)
{
    // Stopped before the render starts, so the build meets the request from the outset.
    std::stop_source stopped;
    stopped.request_stop();
    // One finished build and one stopped. Even the stopped one must hand back a document that can
    // be used; how much text it holds is not checked.
    for (auto &document : {render("# Title\n\nText, **strong**.", styles()),
                           render("# Title\n\nText", styles(), nullptr, stopped.get_token())}) {
        // Filling the document must not be something a user could undo.
        EXPECT_FALSE(document->isUndoAvailable());
        // Inside an unended edit the document would tell of no change until it ends.
        int changes = 0;
        // Connected after the build, so only the insertion below is counted: one edit, one signal.
        QObject::connect(document.get(), &QTextDocument::contentsChanged, [&] { ++changes; });
        QTextCursor(document.get()).insertText("x");
        EXPECT_EQ(changes, 1);
    }
}

TEST(MarkdownStylesTest, StrikethroughAutolinksAndTitlesTakeTheirLooks)
{
    auto document = render("~~gone~~ and www.example.com and [docs](https://example.com \"The "
                           "guide\") and ![chart](c.png \"Weekly chart\")",
                           styles());
    EXPECT_TRUE(formatOf(*document, "gone").fontStrikeOut());
    // The plain words between two styled runs show that the strike ends with its tildes.
    EXPECT_FALSE(formatOf(*document, "and").fontStrikeOut());
    const QTextCharFormat autolink = formatOf(*document, "www.example.com");
    EXPECT_EQ(autolink.foreground().color(), QColor("#3B82F6"));
    EXPECT_TRUE(autolink.fontUnderline());
    EXPECT_EQ(formatOf(*document, "docs").toolTip(), "The guide");
    // The image's alternative text, "chart", appears as words in the document, and its title
    // becomes the tooltip just as a link's does.
    EXPECT_EQ(formatOf(*document, "chart").toolTip(), "Weekly chart");
    EXPECT_TRUE(formatOf(*document, "and").toolTip().isEmpty());
}

// The only table of a document.
QTextTable *tableOf(QTextDocument &document)
{
    // Null when there is no table. A second one is reported but does not stop the search, so the
    // last found is returned.
    QTextTable *found = nullptr;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame)) {
            EXPECT_FALSE(found) << "one table only";
            found = table;
        }
    return found;
}

QString cellText(QTextTable &table, int row, int column)
{
    const QTextTableCell cell = table.cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    // Selects from the cell's first position to its last; in an empty cell the two are the same,
    // and the text is empty.
    cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Where a cell's first line is laid out.
QRectF cellRect(QTextDocument &document, QTextTable &table, int row, int column)
{
    // Measures the first block only, in the document's own coordinates, and so needs no view.
    return document.documentLayout()->blockBoundingRect(
        table.cellAt(row, column).firstCursorPosition().block());
}

TEST(MarkdownTables, AreLaidOutAsTablesWithTheirColumnsAlignment)
{
    // Grace's row is one cell short on purpose.
    auto document = render("Scores:\n\n| Name | Score | Note |\n| :-- | --: | :-: |\n| Ada | 12 | "
                           "**best** |\n| Grace | 7 |\n\nAfter.",
                           styles());
    QTextTable *table = tableOf(*document);
    ASSERT_TRUE(table);
    // The header and two rows; the line of dashes is not counted.
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 3);
    EXPECT_EQ(cellText(*table, 0, 0), "Name");
    EXPECT_EQ(cellText(*table, 1, 0), "Ada");
    EXPECT_EQ(cellText(*table, 1, 1), "12");
    EXPECT_EQ(cellText(*table, 1, 2), "best");
    EXPECT_EQ(cellText(*table, 2, 0), "Grace");
    // The missing cell is there and empty, so the table keeps its three columns in every row.
    EXPECT_EQ(cellText(*table, 2, 2), "");
    EXPECT_TRUE(formatOf(*document, "Name").font().bold()) << "the header row";
    EXPECT_FALSE(formatOf(*document, "Ada").font().bold());
    const auto alignment = [&](int row, int column) {
        return table->cellAt(row, column).firstCursorPosition().blockFormat().alignment()
            & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(1, 0), Qt::AlignLeft);
    EXPECT_EQ(alignment(1, 1), Qt::AlignRight);
    // Checked in row 0, as the header has to follow its column's alignment too.
    EXPECT_EQ(alignment(0, 2), Qt::AlignHCenter);

    // A row's cells side by side, its rows one under the other, the text around it apart.
    document->setTextWidth(600);
    // Measured only after the text width is set, since the columns are laid out within it.
    const QRectF ada = cellRect(*document, *table, 1, 0);
    const QRectF twelve = cellRect(*document, *table, 1, 1);
    const QRectF grace = cellRect(*document, *table, 2, 0);
    EXPECT_GE(twelve.left(), ada.right());
    EXPECT_EQ(twelve.top(), ada.top());
    EXPECT_GE(grace.top(), ada.bottom());
    EXPECT_EQ(grace.left(), ada.left());
    // The table's margins stand apart from the text before and after it.
    const QRectF before
        = document->documentLayout()->blockBoundingRect(document->find("Scores:").block());
    const QRectF after
        = document->documentLayout()->blockBoundingRect(document->find("After.").block());
    const QRectF name = cellRect(*document, *table, 0, 0);
    // The gap must be at least one line of body text, about what the empty line between two
    // ordinary blocks gives.
    EXPECT_GE(name.top() - before.bottom(), QFontMetrics(styles().body).lineSpacing());
    EXPECT_GE(after.top() - cellRect(*document, *table, 2, 0).bottom(),
              QFontMetrics(styles().body).lineSpacing());
    // Only one line break stands between the text and the table, so the gap measured above comes
    // from the table's margins and not from an empty paragraph.
    EXPECT_TRUE(document->toPlainText().startsWith("Scores:\n"));
    EXPECT_TRUE(document->toPlainText().endsWith("\nAfter."));
}

TEST(MarkdownTables, TwoTablesInARowStayTwo)
{
    // Tables next to each other with no text between them are the case where cells could run on
    // into the table before.
    auto document = render("| a |\n| - |\n| 1 |\n\n| b |\n| - |\n| 2 |", styles());

    int tables = 0;
    for (QTextFrame *frame : document->rootFrame()->childFrames())
        tables += qobject_cast<QTextTable *>(frame) != nullptr;
    EXPECT_EQ(tables, 2);
    // Only the empty line the text keeps between two frames parts them; their margins do the
    // rest.
    EXPECT_TRUE(document->toPlainText().contains("1\n\nb"));
    // A third line break would mean that a paragraph of its own had been put between the tables,
    // on top of their margins.
    EXPECT_FALSE(document->toPlainText().contains("1\n\n\nb"));
}

} // namespace markdown_text_renderer_test
