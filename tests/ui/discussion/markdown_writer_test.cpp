// How a body's Markdown is written into the document a message row draws: every block carries
// the look of the text it holds as its own character format, which is what a list item's marker
// is drawn in, after a code block, a heading or a table too, on both bubbles, in both schemes,
// and after a live switch between them.
#include "discussion/markdown/markdown_document.h"
#include "ui/discussion/markdown_theme.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"

#include "contrast.h"
#include "ui/kit/tokens.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QWidget>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace markdown_writer_test {

using TestSupport::contrast;

namespace {

struct Body
{
    const char *name;
    QString markdown;
    // Texts that each begin a block, with whether the block is a list item.
    QList<std::pair<QString, bool>> blocks;
};

void PrintTo(const Body &body, std::ostream *out)
{
    *out << body.name;
}

const Body bodies[] = {
    {"NumbersAfterCode",
     "```\nlet total = 1\n```\n1. first step\n2. second step",
     {{"first step", true}, {"second step", true}, {"let total", false}}},
    {"BulletsAfterCode",
     "```sh\nmake check\n```\n- one bullet\n- two bullet",
     {{"one bullet", true}, {"two bullet", true}}},
    {"QuoteAfterCode", "```\ncode line\n```\n> quoted line", {{"quoted line", false}}},
    {"ListInAQuote",
     "> - inside one\n> - inside two",
     {{"inside one", true}, {"inside two", true}}},
    {"ListAfterAHeading", "# Plan\n- heading step", {{"heading step", true}, {"Plan", false}}},
    {"ListAfterATable", "| a |\n|---|\n| b |\n\n- after table", {{"after table", true}}},
    {"NestedListAfterCode",
     "- outer item\n\n  ```\n  nested code\n  ```\n  - inner item",
     {{"outer item", true}, {"inner item", true}, {"nested code", false}}},
};

struct Look
{
    MarkdownTheme::Kind kind;
    ColorScheme scheme;
    const char *name;
};

const Look looks[] = {
    {MarkdownTheme::Kind::Standard, ColorScheme::Light, "agent, light"},
    {MarkdownTheme::Kind::Standard, ColorScheme::Dark, "agent, dark"},
    {MarkdownTheme::Kind::OnAccent, ColorScheme::Light, "person, light"},
    {MarkdownTheme::Kind::OnAccent, ColorScheme::Dark, "person, dark"},
};

QColor bubbleOf(const Look &look)
{
    return look.kind == MarkdownTheme::Kind::OnAccent ? Tokens::accent.resolve(look.scheme)
                                                      : Tokens::card.resolve(look.scheme);
}

// The format of the first character of the block that begins with `text`.
QTextCharFormat textLook(const QTextBlock &block)
{
    QTextCursor inside(block);
    inside.setPosition(block.position() + 1);
    return inside.charFormat();
}

QTextBlock blockOf(const QTextDocument &document, const QString &text)
{
    const QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    return found.block();
}

// Each named block's own format is the look of its text; a list item's marker, drawn in it,
// reads against the bubble as its text does.
void expectBlocksInTheirTextsLook(const QTextDocument &document, const Body &body, const Look &look)
{
    for (const auto &[text, listed] : body.blocks) {
        SCOPED_TRACE(text.toStdString());
        const QTextBlock block = blockOf(document, text);
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(bool(block.textList()), listed);
        const QTextCharFormat marker = block.charFormat();
        const QTextCharFormat written = textLook(block);
        EXPECT_EQ(marker.fontFixedPitch(), written.fontFixedPitch());
        EXPECT_EQ(marker.fontFamilies(), written.fontFamilies());
        EXPECT_EQ(marker.intProperty(QTextFormat::FontPixelSize),
                  written.intProperty(QTextFormat::FontPixelSize));
        EXPECT_EQ(marker.fontWeight(), written.fontWeight());
        EXPECT_EQ(marker.foreground().color().name(QColor::HexArgb),
                  written.foreground().color().name(QColor::HexArgb));
        if (listed)
            EXPECT_GE(contrast(marker.foreground().color(), bubbleOf(look)), 3);
    }
}

class WrittenBody : public testing::TestWithParam<Body>
{
};

} // namespace

TEST_P(WrittenBody, GivesEachBlockTheLookOfItsText)
{
    const MarkdownDocument parsed = parseMarkdown(GetParam().markdown);
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        QTextDocument document;
        writeMarkdown(document, parsed, MarkdownTheme::of(look.kind, look.scheme));
        expectBlocksInTheirTextsLook(document, GetParam(), look);
    }
}

// Written in one scheme and switched to the other, as a row is when the desktop's scheme moves.
TEST_P(WrittenBody, KeepsEachBlockInTheLookOfItsTextAfterASchemeSwitch)
{
    const MarkdownDocument parsed = parseMarkdown(GetParam().markdown);
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        const ColorScheme other
            = look.scheme == ColorScheme::Light ? ColorScheme::Dark : ColorScheme::Light;
        QTextDocument document;
        writeMarkdown(document, parsed, MarkdownTheme::of(look.kind, other));
        recolorMarkdown(document, MarkdownTheme::of(look.kind, look.scheme));
        expectBlocksInTheirTextsLook(document, GetParam(), look);
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, WrittenBody, testing::ValuesIn(bodies),
                         [](const auto &info) { return std::string(info.param.name); });

// As a row's body view draws it: the bullets of a list after a code block are the colour of the
// items' text on either bubble, whatever colour the palette around gives text.
TEST(WrittenBodyDrawn, ItsBulletsAfterCodeAreTheColourOfTheirText)
{
    const MarkdownRendering rendering
        = MarkdownContentCache::render("```\nmake\n```\n- first bullet\n- next bullet");
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        // The scheme as the view reads it without a theme: from its window's colour.
        QWidget window;
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Tokens::card.resolve(look.scheme));
        palette.setColor(QPalette::Text, QColor(Qt::red));
        window.setPalette(palette);
        auto *view = new MessageBodyView(rendering, look.kind, &window);
        view->setGeometry(0, 0, 360, 160);
        window.resize(360, 160);
        window.show();
        ASSERT_EQ(schemeOf(view), look.scheme);
        QImage picture(view->viewport()->size(), QImage::Format_ARGB32);
        picture.fill(bubbleOf(look));
        view->viewport()->render(&picture, {}, {}, QWidget::DrawChildren);
        const QColor text = MarkdownTheme::of(look.kind, look.scheme).body;
        // The marker stands left of its item's text on the item's first line.
        QTextCursor item = view->document()->find("first bullet");
        item.setPosition(item.selectionStart());
        const QRect caret = view->cursorRect(item);
        const QRect markerArea(0, caret.top(), caret.left() - 2, caret.height());
        ASSERT_GT(markerArea.width(), 4);
        QColor mostDistinct = bubbleOf(look);
        for (int y = markerArea.top(); y <= markerArea.bottom(); ++y)
            for (int x = markerArea.left(); x <= markerArea.right(); ++x)
                if (contrast(picture.pixelColor(x, y), bubbleOf(look))
                    > contrast(mostDistinct, bubbleOf(look)))
                    mostDistinct = picture.pixelColor(x, y);
        EXPECT_GE(contrast(mostDistinct, bubbleOf(look)), 3) << "no bullet drawn";
        EXPECT_LT(contrast(mostDistinct, text), 1.3)
            << "the bullet is " << mostDistinct.name().toStdString() << ", its text "
            << text.name().toStdString();
    }
}

} // namespace markdown_writer_test
