// Messages no program should choke on, posted by an agent and met again at the next start: one of
// thousands of nested quote and list markers, a 100 KB word, a 1 MiB body, bodies of thousands of
// empty code blocks or headings, of short styled runs, of one letter under 100,000 marks and of
// tables with a long cell in quoted lists, one quoted paragraph of 300 KB and one paragraph near
// the cap on a message's bytes. The program starts, its main thread never stops for long while it
// lays them out, each row shows its text, and each body lays out a bounded document a bounded
// number of times. Among them an event nested too deep for Qt's JSON reader costs only itself.
#include "event_log.h"
#include "local_cloud_server.h"
#include "message_body_clicks.h"
#include "program_test.h"
#include "settled_layout.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "text_frames.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/markdown_stretches.h"
#include "ui/discussion/message_body_tail.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/discussion/message_row.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/tallowin_app.h"

#include <QDir>
#include <QJsonArray>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUuid>

#include <cmath>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace hostile_messages_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class HostileMessages : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        startCloud({.agents = {QJsonObject {{"id", "agt_claude"},
                                            {"agent_id", "claude"},
                                            {"display_name", "Ana"},
                                            {"kind", "claude"},
                                            {"created_at", "2026-03-01T12:00:00Z"}}}});
    }

    std::unique_ptr<TallowinApp> start()
    {
        return TestSupport::startProgram(cloud->baseUrl(),
                                         "com.tallowin.Test.hostile."
                                             + QUuid::createUuid().toString(QUuid::Id128));
    }

    QString postAsAgent(const QString &text)
    {
        return cloud->state()
            .area<LocalCloud::EventLog>()
            .injectAsAgent(cloud->state(), ws, "claude", "agent.message", "agent.message",
                           QJsonObject {{"text", text}})
            .value("id")
            .toString();
    }

    void postDeepEvent()
    {
        QJsonValue deep = QJsonArray {};
        for (int level = 0; level < 1100; ++level)
            deep = QJsonArray {deep};
        cloud->state().area<LocalCloud::EventLog>().injectAsAgent(
            cloud->state(), ws, "claude", "agent.message", "agent.message",
            QJsonObject {{"text", "deep"}, {"more", deep}});
    }

    static DiscussionView *lobby(TallowinApp &app)
    {
        CoordinationWindow *window = app.openLobby();
        return window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
    }

    // A row's body, its fold's control clicked to unfold it.
    static MessageBodyView *unfoldedBody(DiscussionView &view, const QString &messageId)
    {
        DiscussionMessageRow *row = view.feedPane()->feed()->row(messageId);
        if (!row)
            return nullptr;
        if (auto *fold = row->findChild<MessageFoldView *>(); fold && fold->control())
            fold->control()->click();
        return row->findChild<MessageBodyView *>();
    }

    // The body's note scrolled into view and clicked, as a person does.
    static bool clickTheNote(DiscussionView &view, MessageBodyView &body)
    {
        const QTextCursor note = body.document()->find("Show the whole message");
        if (note.isNull())
            return false;
        const QPoint at = body.viewport()->mapTo(view.feedPane()->feed()->widget(),
                                                 body.cursorRect(note).center());
        view.feedPane()->feed()->ensureVisible(at.x(), at.y(), 0, 200);
        TestSupport::processEventsFor(100ms);
        return TestSupport::clickTheWholeNote(body);
    }

    static QString shownText(DiscussionView &view, const QString &messageId)
    {
        DiscussionMessageRow *row = view.feedPane()->feed()->row(messageId);
        auto *body = row ? row->findChild<MessageBodyView *>() : nullptr;
        return body ? body->toPlainText().remove(QChar(0x200B)) : QString();
    }
};

// The quotes and tables of a body (each a frame when drawn), and how deep they nest.
struct Framed
{
    int count = 0;
    int deepest = 0;
};

Framed framedOf(const MarkdownDocument &blocks, int level)
{
    Framed out;
    for (const MarkdownBlock &block : blocks) {
        const bool framed = block.kind == MarkdownBlock::Kind::BlockQuote
            || block.kind == MarkdownBlock::Kind::Table;
        const int here = level + (framed ? 1 : 0);
        out.count += framed ? 1 : 0;
        out.deepest = std::max(out.deepest, here);
        QList<const MarkdownDocument *> inner {&block.children()};
        for (const MarkdownBlock::Item &item : block.items())
            inner.append(&item.blocks);
        for (const MarkdownDocument *blocksInside : inner) {
            const Framed below = framedOf(*blocksInside, here);
            out.count += below.count;
            out.deepest = std::max(out.deepest, below.deepest);
        }
    }
    return out;
}

Framed framedOf(const MarkdownRendering &rendering)
{
    return rendering.kind == MarkdownRendering::Kind::Rich ? framedOf(rendering.document, 0)
                                                           : Framed {};
}

// The height of a row's body laid out whole (a long one read whole on the pool first).
int wholeHeight(const MessageBodyView &body, int width)
{
    MessageBodyView whole(body.rendering(), MarkdownTheme::Kind::Standard);
    Q_EMIT whole.anchorClicked(QUrl(QStringLiteral("tallowin-body:whole")));
    EXPECT_TRUE(waitUntil([&] { return !whole.readsWhole(); }, TestSupport::programBound));
    return whole.heightForWidth(width);
}

struct HostileShape
{
    const char *name;
    QString text;
    // What the row shows first, its breaks taken out.
    QString shownStart;
    // A cut Markdown body offers the rest (a body too deep for Markdown shows its plain text cut).
    bool offersTheRest = true;
};

const QList<HostileShape> &hostileShapes()
{
    static const QList<HostileShape> shapes = [] {
        const QString nested = QStringLiteral("> - ").repeated(8000);
        const QString word = QString(100'000, u'w');
        const QString huge = QStringLiteral("x").repeated(1 << 20);
        const QString marks = QStringLiteral("a") + QString(100'000, QChar(0x0301));
        return QList<HostileShape> {
            {"NestedMarkers", nested, nested.left(MessageBodyView::layoutCut), false},
            {"ManyLinesThenNestedMarkers", QStringLiteral("x\n").repeated(9000) + nested,
             QStringLiteral("x\n").repeated(900), false},
            {"OneWordOf100KB", word, word.left(MessageBodyView::layoutCut - 20)},
            {"OneMebibyte", huge, huge.left(MessageBodyView::layoutCut - 20)},
            {"EmptyCodeFences64KB", QStringLiteral("```\n```\n").repeated(8192),
             QStringLiteral("\n").repeated(500)},
            {"EmptyCodeFences256KB", QStringLiteral("```\n```\n").repeated(32768),
             QStringLiteral("\n").repeated(500)},
            {"OneLineCodeFences60KB", QStringLiteral("```\nx\n```\n").repeated(6000),
             QStringLiteral("x\n").repeated(400)},
            {"EmptyHeadings64KB", QStringLiteral("#\n").repeated(32768),
             QStringLiteral("\n").repeated(500)},
            {"ShortItalicRuns", QStringLiteral("a*b*").repeated(10000),
             QStringLiteral("ab").repeated(3000)},
            {"MarksOnOneLetter", marks, marks.left(31)},
            {"TablesWithALongCellInQuotedLists",
             (QStringLiteral("> - | a | b |\n>   |---|---|\n>   | ")
              + QStringLiteral("long cell words ").repeated(120) + QStringLiteral(" | b |\n"))
                 .repeated(10),
             // The cells of a quote and a table each begin a line: what the row shows is
             // checked by its frames and its height below.
             QString()},
            {"QuotedParagraph300KB", QStringLiteral("> words\n").repeated(37'500),
             QStringLiteral("words ").repeated(2000)},
            // Near the cap on a message's bytes: read off the window's thread.
            {"ParagraphNearTheCap", QStringLiteral("some words\n").repeated(360'000),
             QStringLiteral("some words ").repeated(1000)},
        };
    }();
    return shapes;
}

TEST_F(HostileMessages, TheProgramStartsAgainStaysResponsiveAndShowsEachMessage)
{
    std::unique_ptr<TallowinApp> app = start();
    ASSERT_TRUE(lobby(*app));
    QHash<QString, QString> ids;
    for (const HostileShape &shape : hostileShapes()) {
        ids.insert(shape.name, postAsAgent(shape.text));
        // An event nested past what Qt's JSON reader takes, as a server that took it keeps it,
        // among the others: it costs itself, not the page of the conversation.
        if (ids.size() == 4)
            postDeepEvent();
    }
    const auto allShown = [&](DiscussionView &view) {
        for (const QString &id : std::as_const(ids))
            if (shownText(view, id).isEmpty())
                return false;
        return true;
    };
    ASSERT_TRUE(waitUntil([&] { return allShown(*lobby(*app)); }, 60s));
    app.reset();

    app = start();
    // Opening the conversation builds the screen and the rows it already has in one step, and the
    // rest arrive after it.
    DiscussionView *view = lobby(*app);
    ASSERT_TRUE(view);
    view->window()->resize(1100, 760);
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        view->window(), [&] { return allShown(*view); }, TestSupport::programBound));
    const QWidget *error = view->findChild<QWidget *>(QStringLiteral("chat.error"));
    EXPECT_FALSE(error && error->isVisible()) << "the conversation shows it could not load";

    // Frozen or not, in what the machine's speed does not change: what stops the main thread for
    // seconds is a body laid out whole (fourteen seconds for the word, minutes for the
    // mebibyte). Each body's document holds no more than the cut lets through (characters,
    // blocks, and no frame per code block), and is laid out a few times, none of them, while
    // opening or after, over more than that.
    constexpr qsizetype mostCharacters = MessageBodyView::layoutCut * 9 / 8 + 100;
    constexpr int mostMeasurements = 10;
    for (const HostileShape &shape : hostileShapes()) {
        const QString id = ids.value(shape.name);
        EXPECT_TRUE(shownText(*view, id).startsWith(shape.shownStart)) << shape.name;
        DiscussionMessageRow *row = view->feedPane()->feed()->row(id);
        auto *body = row ? row->findChild<MessageBodyView *>() : nullptr;
        ASSERT_TRUE(body) << shape.name;
        const QTextDocument &document = *body->document();
        EXPECT_LE(document.characterCount(), mostCharacters) << shape.name;
        EXPECT_LE(document.blockCount(), MessageBodyView::layoutCut / 20 + 2) << shape.name;
        // A frame for each quote and table (none per code block), nested no deeper than they
        // are; and the part of the body shown is no taller than the whole of it.
        EXPECT_LE(TestSupport::innerFrames(document), framedOf(body->rendering()).count)
            << shape.name;
        EXPECT_LE(TestSupport::frameDepth(document), framedOf(body->rendering()).deepest)
            << shape.name;
        const int width = std::max(body->width(), 200);
        EXPECT_LE(body->heightForWidth(width), wholeHeight(*body, width) + 60) << shape.name;
        EXPECT_LE(body->measurements(), mostMeasurements) << shape.name;
        EXPECT_LE(body->charactersMeasured(), mostMeasurements * mostCharacters) << shape.name;
        EXPECT_LE(body->largestMeasured(), mostCharacters) << shape.name;
        EXPECT_EQ(shownText(*view, id).contains("Show the whole message"), shape.offersTheRest)
            << shape.name;
    }
    const QString wordId = ids.value("OneWordOf100KB");

    // The long paragraph shown whole on a click of its note: cut into stretches going on each
    // other, its first laid out in its own document, whose natural size and heights at the widths
    // a layout tries are read there and the document put back at the width it is shown at, the
    // rest in the tail below it.
    MessageBodyView *paragraph = unfoldedBody(*view, ids.value("QuotedParagraph300KB"));
    ASSERT_TRUE(paragraph);
    ASSERT_TRUE(clickTheNote(*view, *paragraph));
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        view->window(),
        [&] { return paragraph->document()->find("Show the whole message").isNull(); },
        TestSupport::programBound));
    ASSERT_TRUE(paragraph->tail());
    EXPECT_TRUE(paragraph->tail()->goesOnAParagraph(1));
    EXPECT_LE(paragraph->document()->characterCount(), 2 * MarkdownStretches::stretchCost);
    EXPECT_EQ(
        [&] {
            paragraph->bodySelection().selectAll();
            const QString all = paragraph->bodySelection().text();
            paragraph->bodySelection().reset();
            return all;
        }()
            .count(QStringLiteral("words")),
        37'500);
    EXPECT_EQ(paragraph->document()->textWidth(), paragraph->viewport()->width());
    EXPECT_GT(paragraph->sizeHint().width(), paragraph->width());
    EXPECT_EQ(paragraph->heightForWidth(paragraph->width()),
              int(std::ceil(paragraph->document()->size().height()))
                  + paragraph->tail()->heightForWidth(paragraph->width()));
    EXPECT_EQ(paragraph->document()->textWidth(), paragraph->viewport()->width());
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(view->window()->grab().save(
            QDir(dir).filePath("hostile-messages-quoted-paragraph-whole.png")));
    }

    // The paragraph near the cap: its note leaves the beginning shown while the whole is read
    // on the pool, then shows it as the 300 KB one is shown.
    MessageBodyView *nearCap = unfoldedBody(*view, ids.value("ParagraphNearTheCap"));
    ASSERT_TRUE(nearCap);
    // Its head is read on the pool, then counted in its note.
    EXPECT_TRUE(waitUntil([&] { return !nearCap->document()->find("more characters").isNull(); },
                          TestSupport::programBound));
    ASSERT_TRUE(clickTheNote(*view, *nearCap));
    EXPECT_TRUE(nearCap->readsWhole());
    EXPECT_FALSE(nearCap->document()->find("Show the whole message").isNull());
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        view->window(),
        [&] {
            return !nearCap->readsWhole()
                && nearCap->document()->find("Show the whole message").isNull();
        },
        TestSupport::programBound));
    ASSERT_TRUE(nearCap->tail());
    EXPECT_TRUE(nearCap->tail()->goesOnAParagraph(1));
    EXPECT_LE(nearCap->document()->characterCount(), 2 * MarkdownStretches::stretchCost);
    EXPECT_EQ(nearCap->heightForWidth(nearCap->width()),
              int(std::ceil(nearCap->document()->size().height()))
                  + nearCap->tail()->heightForWidth(nearCap->width())
                  - nearCap->tail()->reachAt(nearCap->width()));
    // Far taller than a box layout holds an aligned item to, it stands whole from the top of its
    // row: what holds it is as tall as it is.
    ASSERT_GT(nearCap->height(), 524'287);
    DiscussionMessageRow *nearCapRow
        = view->feedPane()->feed()->row(ids.value("ParagraphNearTheCap"));
    EXPECT_LT(nearCap->mapTo(nearCapRow, QPoint()).y(), 200);
    for (QWidget *holder = nearCap->parentWidget(); holder && holder != nearCapRow;
         holder = holder->parentWidget())
        EXPECT_GE(holder->height(), nearCap->height()) << holder->metaObject()->className();
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(
            view->window()->grab().save(QDir(dir).filePath("hostile-messages-near-cap-whole.png")));
    }

    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(view->window()->grab().save(QDir(dir).filePath("hostile-messages.png")));
        // The 100 KB word unfolded, down to the note that offers the whole of it.
        DiscussionMessageRow *row = view->feedPane()->feed()->row(wordId);
        row->findChild<MessageFoldView *>()->control()->click();
        auto *body = row->findChild<MessageBodyView *>();
        const QTextCursor note = body->document()->find("Show the whole message");
        TestSupport::processEventsFor(300ms);
        const QPoint at = body->viewport()->mapTo(view->feedPane()->feed()->widget(),
                                                  body->cursorRect(note).center());
        view->feedPane()->feed()->ensureVisible(at.x(), at.y(), 0, 200);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(view->window()->grab().save(QDir(dir).filePath("hostile-messages-note.png")));
    }
}

} // namespace hostile_messages_program_test
