// A row's rendering of a long body holds only its first blocks: the row shows from it what it
// shows from all of them, and the whole once asked.
#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"

#include "message_body_clicks.h"
#include "message_body_shapes.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The file's own namespace: test programs compile several files as one unit.
namespace message_body_head_test {

namespace {

// Each body of the message-body fuzz target's corpus (less the width and the look its last three
// bytes give) repeated past a row's cut.
QList<std::pair<std::string, QString>> longBodies()
{
    QList<std::pair<std::string, QString>> out;
    for (const auto &[name, body] : TestSupport::messageBodyShapes(
             TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_CORPUS)))) {
        const QString shape = body + QStringLiteral("\n\n");
        out.append({name.toStdString(), shape.repeated(48 * 1024 / shape.size() + 1)});
    }
    EXPECT_GT(out.size(), 40) << "the corpus was not found";
    // One long table read in pieces, each under a copy of its header and delimiter rows.
    out.append({"LongTable",
                QStringLiteral("| a | b |\n|:--|--:|\n")
                    + QStringLiteral("| x \\| y | *z* |\n").repeated(3000)});
    out.append(
        {"WideTable",
         QStringLiteral("|") + QStringLiteral(" h |").repeated(200) + QStringLiteral("\n|")
             + QStringLiteral("---|").repeated(200) + QStringLiteral("\n")
             + (QStringLiteral("|") + QStringLiteral(" 7 |").repeated(200) + u'\n').repeated(60)});
    // Long quotes and items read in pieces, each going on at one of their blocks, however deep.
    out.append({"QuotedRules", QStringLiteral("> > > > ---\n").repeated(6000)});
    out.append({"QuotedLongList", QStringLiteral("> > - an item\n").repeated(4000)});
    out.append({"OneLongItem",
                QStringLiteral("- an item\n") + QStringLiteral("  more of it\n\n").repeated(4000)});
    out.append(
        {"QuoteOfParagraphs", QStringLiteral("> some words\n> more words\n>\n").repeated(2000)});
    // What the fuzz target found, as it read it.
    for (const auto &[name, body] : TestSupport::messageBodyShapes(
             TestSupport::buildTreePath(QStringLiteral(MESSAGE_BODY_FINDINGS))))
        out.append({"found/" + name.toStdString(), body});
    return out;
}

struct RowLook
{
    QString text;
    QSize natural;
    int height = 0;
};

RowLook lookOf(const MarkdownRendering &rendering)
{
    MessageBodyView view(rendering, MarkdownTheme::Kind::Standard);
    return {view.document()->toPlainText(), view.sizeHint(), view.heightForWidth(500)};
}

// Every long body, and every body the fuzz target found: its row shows the same text at the same
// size from its first blocks as from all of them, cut at the same place with the same count of
// what it leaves out; shown whole, it holds every block of the whole parse.
TEST(MessageBodyHead, ShowsWhatTheWholeParseShows)
{
    int cut = 0;
    for (const auto &[name, body] : longBodies()) {
        SCOPED_TRACE(name);
        const MarkdownRendering head = MarkdownContentCache::renderHead(body);
        const MarkdownRendering whole = MarkdownContentCache::render(body);
        ASSERT_EQ(head.kind, whole.kind);
        const RowLook fromHead = lookOf(head);
        const RowLook fromWhole = lookOf(whole);
        EXPECT_EQ(fromHead.text, fromWhole.text);
        // A NUL stands as tall as the fonts loaded before it make it; the parser reads it as the
        // replacement character, and so does a plain body.
        EXPECT_FALSE(fromHead.text.contains(QChar(0)));
        EXPECT_EQ(fromHead.natural, fromWhole.natural);
        EXPECT_EQ(fromHead.height, fromWhole.height);
        const bool isCut = fromWhole.text.contains(QStringLiteral("Show the whole message"));
        cut += isCut ? 1 : 0;
        EXPECT_TRUE(!head.headOnly || isCut);
        EXPECT_TRUE(head == whole);
        EXPECT_TRUE(MarkdownContentCache::whole(head).document == whole.document);
    }
    // Most shapes run past the cut at this size; the rest are too deep for the Markdown view.
    EXPECT_GT(cut, 30);
}

// A row's view of `head` in a shown window.
MessageBodyView *shownIn(QWidget &window, const MarkdownRendering &head)
{
    auto *view = new MessageBodyView(head, MarkdownTheme::Kind::Standard, &window);
    view->resize(500, 300);
    window.resize(520, 320);
    window.show();
    return view;
}

// A row's view of a body held by its head shows all of it on a click of its note, and keeps all
// of it when the feed hands it the same body's head again.
TEST(MessageBodyHead, ShowsTheWholeOnAClickAndKeepsIt)
{
    const QString body = QStringLiteral("- an item of a long list\n").repeated(3000);
    const MarkdownRendering head = MarkdownContentCache::renderHead(body);
    ASSERT_TRUE(head.headOnly);
    QWidget window;
    MessageBodyView *view = shownIn(window, head);
    ASSERT_TRUE(TestSupport::clickTheWholeNote(*view));
    const MarkdownDocument whole = MarkdownContentCache::render(body).document;
    ASSERT_EQ(whole.size(), 1);
    EXPECT_TRUE(view->rendering().document == whole);
    EXPECT_FALSE(view->rendering().headOnly);

    view->setRendering(MarkdownContentCache::renderHead(body), MarkdownTheme::Kind::Struck);
    EXPECT_TRUE(view->rendering().document == whole);
    EXPECT_FALSE(
        view->document()->toPlainText().contains(QStringLiteral("Show the whole message")));
}

// The head a row shows is let go when the whole is shown: a selection made in it ends, a copy of
// it taken before reads nothing of it afterwards, and the whole is selected and copied as written.
TEST(MessageBodyHead, LetsItsSelectionGoWhenTheWholeIsShown)
{
    const QString body = QStringLiteral("> words of a long quoted paragraph\n").repeated(2000);
    const MarkdownRendering head = MarkdownContentCache::renderHead(body);
    ASSERT_TRUE(head.headOnly);
    QWidget window;
    MessageBodyView *view = shownIn(window, head);
    view->setFocus();
    QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_FALSE(view->bodySelection().isEmpty());
    const std::unique_ptr<QMimeData> before(view->bodySelection().mimeData());

    ASSERT_TRUE(TestSupport::clickTheWholeNote(*view));
    ASSERT_FALSE(view->rendering().headOnly);
    EXPECT_TRUE(view->bodySelection().isEmpty());
    EXPECT_TRUE(before->text().isEmpty());

    QTest::keyClick(view->viewport(), Qt::Key_A, Qt::ControlModifier);
    QTextDocument whole;
    writeMarkdown(whole, MarkdownContentCache::render(body).document,
                  MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light));
    EXPECT_EQ(view->bodySelection().text(), whole.toPlainText());
}

} // namespace

} // namespace message_body_head_test
