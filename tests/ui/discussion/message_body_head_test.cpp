// A row's rendering of a long body holds only its first blocks: the row shows from it what it
// shows from all of them, and the whole once asked.
#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/markdown_writer.h"
#include "ui/discussion/message_body_view.h"

#include "feed_test_support.h"
#include "message_body_clicks.h"
#include "message_body_shapes.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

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

// `shape` repeated past what the window reads at once.
QString pastReadAtOnce(const QString &shape)
{
    return shape.repeated(MarkdownContentCache::readAtOnce / shape.size() + 1);
}

// The reads started on the pool done and what they deliver to the window's thread taken in.
void settleReads()
{
    QThreadPool::globalInstance()->waitForDone();
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The row's note, its count of the rest taken out.
QString withoutTheCount(QString text)
{
    static const QRegularExpression count(QStringLiteral(" \\(\\d+ more characters\\)"));
    return text.remove(count);
}

// Every corpus shape past what a provisional rendering reads: what it shows is what the head
// shows, but for the count of the rest, which it leaves out rather than guess.
TEST(MessageBodyHead, AProvisionalRenderingShowsTheHeadsBeginningWithoutACount)
{
    for (const auto &[name, body] : longBodies()) {
        if (name.starts_with("found/"))
            continue;
        SCOPED_TRACE(name);
        const QString text
            = body.repeated(MarkdownContentCache::provisionalCharacters / body.size() + 2);
        const MarkdownRendering provisional = MarkdownContentCache::provisional(text);
        const MarkdownRendering head = MarkdownContentCache::renderHead(text);
        ASSERT_EQ(provisional.kind, head.kind);
        const RowLook shown = lookOf(provisional);
        if (provisional.kind == MarkdownRendering::Kind::Plain) {
            EXPECT_EQ(shown.text, lookOf(head).text);
            continue;
        }
        EXPECT_TRUE(provisional.headOnly);
        EXPECT_EQ(provisional.restCharacters, -1);
        EXPECT_EQ(provisional.source, text);
        EXPECT_FALSE(provisional == head);
        EXPECT_TRUE(shown.text.contains(QStringLiteral("Show the whole message")));
        EXPECT_FALSE(shown.text.contains(QStringLiteral("more characters")));
        EXPECT_EQ(shown.text, withoutTheCount(lookOf(head).text));
    }
}

// What can happen to a view while the whole of its long body is read.
enum class WhileRead { Nothing, SameBodyCounted, NewLook, OtherBody, ViewGone };

struct ReadCase
{
    const char *name;
    WhileRead meanwhile;
    // The whole is shown once read.
    bool shownWhole;
};

class LongBodyRead : public testing::TestWithParam<ReadCase>
{
};

// A body past what the window reads at once, as a row first shows it (its provisional rendering):
// its note leaves it shown until the whole is read on the pool, a second click reading nothing
// more. The read shows the whole when the view still shows that body, whatever else it was
// handed meanwhile, and changes nothing when it does not; the whole shown stays.
TEST_P(LongBodyRead, ShowsTheWholeOnceReadWhenTheViewStillShowsTheBody)
{
    const ReadCase &c = GetParam();
    const QString body = pastReadAtOnce(QStringLiteral("- an item of a long list\n"));
    const QString other = QStringLiteral("Another message.");
    QWidget window;
    QPointer<MessageBodyView> view = shownIn(window, MarkdownContentCache::provisional(body));
    QSignalSpy shown(view.data(), &MessageBodyView::wholeShown);
    ASSERT_TRUE(TestSupport::clickTheWholeNote(*view));
    EXPECT_TRUE(view->readsWhole());
    EXPECT_TRUE(view->rendering().headOnly);
    EXPECT_FALSE(view->document()->find(QStringLiteral("Show the whole message")).isNull());
    ASSERT_TRUE(TestSupport::clickTheWholeNote(*view));

    switch (c.meanwhile) {
    case WhileRead::Nothing:
        break;
    case WhileRead::SameBodyCounted:
        view->setRendering(MarkdownContentCache::renderHead(body), MarkdownTheme::Kind::Standard);
        EXPECT_TRUE(view->document()->find(QStringLiteral("more characters")).hasSelection());
        break;
    case WhileRead::NewLook:
        view->setRendering(view->rendering(), MarkdownTheme::Kind::Struck);
        break;
    case WhileRead::OtherBody:
        view->setRendering(MarkdownContentCache::renderHead(other), MarkdownTheme::Kind::Standard);
        break;
    case WhileRead::ViewGone:
        delete view;
        break;
    }
    EXPECT_EQ(view && view->readsWhole(), c.shownWhole);
    settleReads();
    if (c.meanwhile == WhileRead::ViewGone) {
        EXPECT_FALSE(view);
        return;
    }
    EXPECT_FALSE(view->readsWhole());
    EXPECT_EQ(shown.count(), c.shownWhole ? 1 : 0);
    if (!c.shownWhole) {
        EXPECT_EQ(view->document()->toPlainText(), other);
        return;
    }
    EXPECT_FALSE(view->rendering().headOnly);
    EXPECT_TRUE(view->rendering().document == MarkdownContentCache::render(body).document);
    ASSERT_TRUE(view->tail());
    EXPECT_TRUE(view->document()->find(QStringLiteral("Show the whole message")).isNull());
    // A row handed the stand-in again (its head let go from the cache) leaves the whole shown.
    view->setRendering(MarkdownContentCache::provisional(body), view->theme());
    EXPECT_FALSE(view->rendering().headOnly);
    EXPECT_TRUE(view->tail());
}

INSTANTIATE_TEST_SUITE_P(
    Meanwhile, LongBodyRead,
    testing::Values(ReadCase {"Nothing", WhileRead::Nothing, true},
                    ReadCase {"SameBodyCounted", WhileRead::SameBodyCounted, true},
                    ReadCase {"NewLook", WhileRead::NewLook, true},
                    ReadCase {"OtherBody", WhileRead::OtherBody, false},
                    ReadCase {"ViewGone", WhileRead::ViewGone, false}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// What can happen to a row while the head of its long body is read.
enum class RowMeanwhile { Nothing, SameBodyAgain, OtherBody, NoBody, RowGone };

struct RowReadCase
{
    const char *name;
    RowMeanwhile meanwhile;
};

class LongBodyRow : public testing::TestWithParam<RowReadCase>
{
};

// A row handed a body past what the window reads at once shows its beginning without a count of
// the rest and reads its head on the pool, once however often it is handed the body meanwhile;
// once read, the row shows the counted note, and the next row of that body takes the head kept.
// A row handed another body meanwhile, or none, keeps it; a row gone takes nothing.
TEST_P(LongBodyRow, ReadsTheHeadOfALongBodyOnceAndShowsItWhenItStillShowsTheBody)
{
    const RowReadCase &c = GetParam();
    using feed_test_support::message;
    const QString body = pastReadAtOnce(QStringLiteral("Some words of a long report.\n\n"));
    const QString other = QStringLiteral("Another message.");
    feed_test_support::FeedWorld world;
    const auto inputOf = [](std::optional<QString> text) {
        MessageRowInput input;
        input.message = message(QStringLiteral("m1"), 1, DiscussionRole::Agent,
                                QStringLiteral("Codex"), std::move(text));
        return input;
    };
    const auto misses = [&world] {
        return world.counters.value(DebugCacheCounters::Tally::MarkdownContent,
                                    DebugCacheCounters::Outcome::Miss);
    };
    QPointer<DiscussionMessageRow> row = new DiscussionMessageRow(world.rows, inputOf(body));
    row->resize(600, 400);
    row->show();
    const auto shownText = [&row] {
        auto *view = row->findChild<MessageBodyView *>();
        return view && view->isVisibleTo(row) ? view->document()->toPlainText() : QString();
    };
    EXPECT_TRUE(shownText().contains(QStringLiteral("Show the whole message")));
    EXPECT_FALSE(shownText().contains(QStringLiteral("more characters")));
    const int missed = misses();

    switch (c.meanwhile) {
    case RowMeanwhile::Nothing:
        break;
    case RowMeanwhile::SameBodyAgain:
        row->setInput(inputOf(body));
        // Not kept yet, and not read again.
        EXPECT_EQ(misses(), missed + 1);
        break;
    case RowMeanwhile::OtherBody:
        row->setInput(inputOf(other));
        break;
    case RowMeanwhile::NoBody:
        row->setInput(inputOf(std::nullopt));
        break;
    case RowMeanwhile::RowGone:
        delete row;
        break;
    }
    settleReads();
    if (c.meanwhile == RowMeanwhile::RowGone) {
        EXPECT_FALSE(row);
        return;
    }
    // The head read is kept for the next row, whichever body the row shows now.
    EXPECT_TRUE(world.markdown.kept(body).has_value());
    if (c.meanwhile == RowMeanwhile::OtherBody) {
        EXPECT_EQ(shownText(), other);
        return;
    }
    if (c.meanwhile == RowMeanwhile::NoBody) {
        EXPECT_EQ(shownText(), QString());
        return;
    }
    const MarkdownRendering head = MarkdownContentCache::renderHead(body);
    EXPECT_EQ(shownText(), lookOf(head).text);
    DiscussionMessageRow next(world.rows, inputOf(body));
    EXPECT_EQ(next.findChild<MessageBodyView *>()->document()->toPlainText(), lookOf(head).text);
    delete row;
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, LongBodyRow,
                         testing::Values(RowReadCase {"Nothing", RowMeanwhile::Nothing},
                                         RowReadCase {"SameBodyAgain", RowMeanwhile::SameBodyAgain},
                                         RowReadCase {"OtherBody", RowMeanwhile::OtherBody},
                                         RowReadCase {"NoBody", RowMeanwhile::NoBody},
                                         RowReadCase {"RowGone", RowMeanwhile::RowGone}),
                         [](const testing::TestParamInfo<RowReadCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace

} // namespace message_body_head_test
