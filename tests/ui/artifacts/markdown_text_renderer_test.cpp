// Markdown files as one styled text: block separators, prefixes, heading sizes, code, quote and
// link styles, raw HTML as its literal text, and diagrams handed to the picture source.
#include "ui/artifacts/markdown_text_renderer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include <gtest/gtest.h>

namespace markdown_text_renderer_test {

using namespace MarkdownTextRenderer;

MarkdownStyles styles()
{
    QFont body(QStringLiteral("Sans"));
    body.setPixelSize(14);
    QFont mono(QStringLiteral("Monospace"));
    mono.setPixelSize(13);
    return {body, mono, QColor("#111111"), QColor("#777777"), QColor("#3B82F6")};
}

QString text(const QString &source)
{
    return render(source, styles())->toPlainText();
}

// The character format at the first occurrence of `needle`.
QTextCharFormat formatOf(QTextDocument &document, const QString &needle)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(needle))
                return it.fragment().charFormat();
    ADD_FAILURE() << "no fragment with " << needle.toStdString();
    return {};
}

struct TextCase
{
    const char *name;
    const char *source;
    const char *text;
};

class MarkdownText : public testing::TestWithParam<TextCase>
{
};

TEST_P(MarkdownText, ReadsAsExpected)
{
    EXPECT_EQ(text(QString::fromUtf8(GetParam().source)), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, MarkdownText,
    testing::Values(
        TextCase {"TwoParagraphs", "First one.\n\nSecond one.", "First one.\n\nSecond one."},
        TextCase {"EmphasisStaysInItsParagraph", "A *b* **c** `d`.", "A b c d."},
        TextCase {"Bullets", "- one\n- two", "\u2022  one\n\n\u2022  two"},
        TextCase {"NumberedFromThree", "3. three\n4. four", "3. three\n\n4. four"},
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
    const QFont font = formatOf(*document, "Head").font();
    EXPECT_EQ(font.pixelSize(), GetParam().size);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
}

INSTANTIATE_TEST_SUITE_P(Levels, HeadingSizes,
                         testing::Values(HeadingCase {"# Head", 22}, HeadingCase {"## Head", 18},
                                         HeadingCase {"### Head", 16},
                                         HeadingCase {"#### Head", 14},
                                         HeadingCase {"##### Head", 14}));

TEST(MarkdownStylesTest, CodeQuotesEmphasisAndLinksTakeTheirFontsAndColours)
{
    auto document
        = render("# Head `mono`\n\nplain ***both*** [site](https://example.com)\n\n> quoted\n\n"
                 "```\nblock\n```",
                 styles());
    EXPECT_EQ(formatOf(*document, "mono").font().family(), "Monospace");
    const QTextCharFormat both = formatOf(*document, "both");
    EXPECT_TRUE(both.font().bold());
    EXPECT_TRUE(both.font().italic());
    const QTextCharFormat link = formatOf(*document, "site");
    EXPECT_EQ(link.foreground().color(), QColor("#3B82F6"));
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(link.isAnchor());
    EXPECT_EQ(formatOf(*document, "plain").foreground().color(), QColor("#111111"));
    const QTextCharFormat quote = formatOf(*document, "quoted");
    EXPECT_TRUE(quote.font().italic());
    EXPECT_EQ(quote.foreground().color(), QColor("#777777"));
    const QTextCharFormat block = formatOf(*document, "block");
    EXPECT_EQ(block.font().family(), "Monospace");
    EXPECT_EQ(block.foreground().color(), QColor("#777777"));
    EXPECT_EQ(formatOf(*document, "\u275D").foreground().color(), QColor("#777777"));
}

// Hands back a picture for the sources it knows, and records every call.
class Diagrams final : public MarkdownDiagrams
{
public:
    QStringList known;
    QList<QPair<QString, QString>> calls;
    std::optional<MermaidPicture> diagram(const QString &language, const QString &source) override
    {
        calls.append({language, source});
        if (!known.contains(source))
            return std::nullopt;
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return MermaidPicture {image, QSize(20, 10)};
    }
};

int images(QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++count;
                const QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                EXPECT_EQ(format.width(), 20);
                EXPECT_EQ(format.height(), 10);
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
    ASSERT_EQ(diagrams.calls.size(), 2);
    EXPECT_EQ(diagrams.calls[0], qMakePair(QString("mermaid"), QString("graph TD; A-->B")));
    EXPECT_EQ(diagrams.calls[1], qMakePair(QString("mermaid"), QString("graph LR; C-->D")));
    EXPECT_EQ(images(*document), 2);
    EXPECT_EQ(document->toPlainText(),
              QString("Intro\n\n") + QChar::ObjectReplacementCharacter + "\n\n"
                  + QChar::ObjectReplacementCharacter + "\n\nprint(1)");
}

TEST(MarkdownDiagramsTest, ADiagramWithoutAPictureShowsAsCode)
{
    Diagrams diagrams;
    auto document = render("```mermaid\ngraph TD; A-->\n```", styles(), &diagrams);
    EXPECT_EQ(diagrams.calls.size(), 1);
    EXPECT_EQ(document->toPlainText(), "graph TD; A-->");
    EXPECT_EQ(formatOf(*document, "graph").font().family(), "Monospace");
}

TEST(MarkdownDiagramsTest, WithoutAPictureSourceAMermaidBlockIsOrdinaryCode)
{
    auto document = render("```mermaid\ngraph TD; A-->B\n```", styles());
    EXPECT_EQ(document->toPlainText(), "graph TD; A-->B");
    EXPECT_EQ(images(*document), 0);
}

TEST(MarkdownRunsTest, BlockStylesAndPrefixesComeFromTheInnermostComponents)
{
    const QList<MarkdownTextRenderer::Run> list = runs("1. a\n   > b");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(listPrefix(list[0]), "1. ");
    EXPECT_EQ(listPrefix(list[1]), "\u275D ");
    EXPECT_EQ(blockStyle(list[1]).kind, BlockStyle::Kind::Quote);
    EXPECT_NE(blockIdentity(list[0]), blockIdentity(list[1]));
    const QList<MarkdownTextRenderer::Run> code = runs("```Rust extra\nfn main\n```");
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(blockStyle(code[0]).language, "Rust");
}

TEST(MarkdownText, AFileOfThousandsOfNestedMarkersShowsWhatNestsPastTheKeptLevelsAsText)
{
    const QString shown = text(QStringLiteral("> - ").repeated(8000) + QStringLiteral("end"));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("> - > - end"))) << shown.right(40).toStdString();
}

} // namespace markdown_text_renderer_test
