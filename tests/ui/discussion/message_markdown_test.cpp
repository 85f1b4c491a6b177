// Message bodies as a person reads them in a feed row: the extensions agents write (tables,
// strikethrough, task lists, autolinks) drawn as such, and links readable on the person's own
// bubble in both appearances; in the running program's Lobby too. With TALLOWIN_SCREENSHOT_DIR
// set, it saves the person's bubble and the Lobby in both schemes.
#include "contrast.h"
#include "event_log.h"
#include "feed_test_support.h"
#include "local_cloud_server.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"

#include "ui/chrome/ui_context.h"
#include "ui/composer/composer_text_edit.h"
#include "ui/composer/composer_widget.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_fold_view.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QToolTip>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

// The file's own namespace: test programs compile several files as one unit.
namespace message_markdown_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;
using namespace std::chrono_literals;
using TestSupport::legibility;
using TestSupport::waitUntil;

namespace {

// A window in `scheme` holding one row.
struct ShownRow
{
    QWidget window;
    DiscussionMessageRow *row = nullptr;

    ShownRow(FeedWorld &world, ColorScheme scheme, const MessageRowInput &input)
    {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
        window.setPalette(palette);
        auto *column = new QVBoxLayout(&window);
        row = new DiscussionMessageRow(world.rows, input);
        column->addWidget(row);
        column->addStretch();
        window.resize(560, 420);
        window.show();
        TestSupport::processEventsFor(std::chrono::milliseconds(50));
    }

    MessageBodyView *body() const { return row->findChild<MessageBodyView *>(); }
};

// Where `text` is drawn in a body view, in `row`'s coordinates.
QRect textArea(const MessageBodyView &body, const QString &text, const QWidget *row)
{
    const QTextCursor found = body.document()->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor first(found);
    first.setPosition(found.selectionStart());
    QTextCursor last(found);
    last.setPosition(found.selectionEnd());
    const QRect from = body.cursorRect(first);
    const QRect to = body.cursorRect(last);
    const QRect inView(from.topLeft(), QPoint(to.left(), std::max(from.bottom(), to.bottom())));
    return QRect(body.viewport()->mapTo(row, inView.topLeft()), inView.size());
}

// The format of the characters reading `text`.
QTextCharFormat formatOf(const QTextDocument &document, const QString &text)
{
    QTextCursor found = document.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 1);
    return inside.charFormat();
}

QRect areaOf(const QWidget *part, const QWidget *row)
{
    return QRect(part->mapTo(row, QPoint()), part->size());
}

} // namespace

// On the person's accent bubble a link in the body and the "Linked" line's object read as well as
// the body's own text does, in light and dark, whether the object opens or not.
TEST(PersonsBubble, ItsLinksReadAgainstTheBubble)
{
    for (const bool openable : {true, false}) {
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            const std::string where = std::string(openable ? "openable, " : "plain, ")
                + (scheme == ColorScheme::Light ? "light" : "dark");
            FeedWorld world;
            MessageRowInput input;
            input.message = message("evt.1", 1, DiscussionRole::Human, "You",
                                    QString("Read [the guide](https://example.com/guide) first"));
            input.message.subjectObjectId = "obj_plan";
            input.message.linkedObjectTitle = "Launch plan";
            if (openable) {
                world.namings.setFetch(
                    [](QString) -> QCoro::Task<std::optional<ObjectNamingStore::Naming>> {
                        co_return ObjectNamingStore::Naming {"Launch plan", "file", true};
                    });
                ASSERT_TRUE(TestSupport::runTask(world.namings.resolve("obj_plan")));
                input.onOpenObject = [](const QString &) {};
            }
            ShownRow shown(world, scheme, input);
            const QImage picture = shown.row->grab().toImage();
            if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
                !dir.isEmpty() && openable) {
                QDir().mkpath(dir);
                picture.save(QDir(dir).filePath(scheme == ColorScheme::Light
                                                    ? "persons-bubble-links-light.png"
                                                    : "persons-bubble-links-dark.png"));
            }
            const QColor bubble = Tokens::accent.resolve(scheme);
            MessageBodyView *body = shown.body();
            ASSERT_TRUE(body);
            const double text = legibility(picture, textArea(*body, "Read", shown.row), bubble);
            EXPECT_GE(text, 3) << where;
            EXPECT_GE(legibility(picture, textArea(*body, "the guide", shown.row), bubble), 3)
                << where;
            // In the text's own ink, a link is told from the words around it by its underline.
            EXPECT_TRUE(formatOf(*body->document(), "the guide").fontUnderline()) << where;
            EXPECT_FALSE(formatOf(*body->document(), "Read").fontUnderline()) << where;

            QWidget *line = shown.row->findChild<QWidget *>("chat.linkedLine");
            ASSERT_TRUE(line && line->isVisible()) << where;
            QWidget *title = nullptr;
            for (QWidget *part : line->findChildren<QWidget *>())
                if (part->isVisible()
                    && (qobject_cast<QPushButton *>(part)
                        || (qobject_cast<TWText *>(part)
                            && static_cast<TWText *>(part)->text() == "Launch plan")))
                    title = part;
            ASSERT_TRUE(title) << where;
            EXPECT_EQ(bool(qobject_cast<QPushButton *>(title)), openable) << where;
            EXPECT_GE(legibility(picture, areaOf(title, shown.row), bubble), 3) << where;
            for (TWText *word : line->findChildren<TWText *>())
                if (word->isVisible() && word->text() == "Linked")
                    EXPECT_GE(legibility(picture, areaOf(word, shown.row), bubble), 3) << where;
        }
    }
}

// The only table of a document.
QTextTable *tableOf(QTextDocument &document)
{
    QTextTable *found = nullptr;
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if (auto *table = qobject_cast<QTextTable *>(frame))
            found = table;
    return found;
}

QRectF blockRect(QTextDocument &document, const QTextBlock &block)
{
    return document.documentLayout()->blockBoundingRect(block);
}

QRectF cellRect(QTextDocument &document, QTextTable &table, int row, int column)
{
    return blockRect(document, table.cellAt(row, column).firstCursorPosition().block());
}

// The tooltip the view shows when the pointer rests on `text`.
QString tipOver(MessageBodyView &body, const QString &text)
{
    const QTextCursor found = body.document()->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 1);
    const QPoint at = body.cursorRect(inside).center();
    QHelpEvent help(QEvent::ToolTip, at, body.viewport()->mapToGlobal(at));
    QApplication::sendEvent(body.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What an agent writes with the extensions reads as written in its bubble: the table's cells of a
// row side by side with their columns' alignment, a task's box, struck text, an autolink, a
// link's title as its tooltip.
TEST(AgentsBubble, ShowsTheExtensionsAsWritten)
{
    FeedWorld world;
    MessageRowInput input;
    input.message = message("evt.2", 2, DiscussionRole::Agent, "Codex",
                            QString("| Step | Time (s) |\n| :-- | --: |\n| Cart | 1.2 |\n| Payment "
                                    "| 14.8 |\n\n- [x] Cart loads\n- [ ] Saved cards\n\n~~Retry~~ "
                                    "see www.example.com and [the guide](https://example.com/g "
                                    "\"Checkout guide\")"));
    ShownRow shown(world, ColorScheme::Light, input);
    MessageBodyView *body = shown.body();
    ASSERT_TRUE(body);
    QTextDocument &document = *body->document();
    QTextTable *table = tableOf(document);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 2);
    const QRectF cart = cellRect(document, *table, 1, 0);
    const QRectF time = cellRect(document, *table, 1, 1);
    EXPECT_GE(time.left(), cart.right());
    EXPECT_EQ(time.top(), cart.top());
    EXPECT_GE(cellRect(document, *table, 2, 0).top(), cart.bottom());
    EXPECT_LE(time.right(), body->viewport()->width()) << "the table fits the bubble";
    const auto alignment = [&](int row, int column) {
        return table->cellAt(row, column).firstCursorPosition().blockFormat().alignment()
            & Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(2, 0), Qt::AlignLeft);
    EXPECT_EQ(alignment(2, 1), Qt::AlignRight);

    const QString text = body->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("\u2611 Cart loads"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u2610 Saved cards"))) << text.toStdString();
    EXPECT_FALSE(document.find("Cart loads").block().textList()) << "a box, not a bullet too";
    EXPECT_TRUE(formatOf(document, "Retry").fontStrikeOut());
    EXPECT_FALSE(formatOf(document, "see").fontStrikeOut());
    const QTextCharFormat autolink = formatOf(document, "www.example.com");
    EXPECT_EQ(autolink.anchorHref(), "http://www.example.com");
    EXPECT_EQ(autolink.foreground().color(),
              MarkdownTheme::of(MarkdownTheme::Kind::Standard, ColorScheme::Light).link);
    EXPECT_EQ(tipOver(*body, "see"), "");
    EXPECT_EQ(tipOver(*body, "the guide"), "Checkout guide");
}

// A tight list's items follow line after line; a loose one's stand apart as paragraphs do.
TEST(AgentsBubble, KeepsAListsTightness)
{
    FeedWorld world;
    MessageRowInput input;
    input.message = message("evt.3", 3, DiscussionRole::Agent, "Codex",
                            QString("- tight one\n- tight two\n\nBetween.\n\n1. loose one\n\n2. "
                                    "loose two"));
    ShownRow shown(world, ColorScheme::Light, input);
    MessageBodyView *body = shown.body();
    ASSERT_TRUE(body);
    QTextDocument &document = *body->document();
    const auto top = [&](const QString &text) {
        return blockRect(document, document.find(text).block()).top();
    };
    const qreal tight = top("tight two") - top("tight one");
    const qreal loose = top("loose two") - top("loose one");
    EXPECT_GT(loose, tight);
    EXPECT_GT(top("Between."), top("tight two") + tight) << "the list stands apart";
}

// The Lobby of the running program over the stand-in, at its size and at 1080x720: an agent's
// message with a table, tasks, struck text and an autolink, and the person's own message with a
// link typed into the composer.
TEST(MessagesInTheProgram, ShowTablesInTheBubbleAndThePersonsLinksReadable)
{
    auto cloud = LocalCloud::LocalCloudServer::start();
    ASSERT_TRUE(cloud);
    ASSERT_TRUE(TestSupport::preparePastWelcome());
    const QString workspace = TestSupport::seedSelectedWorkspace(
        *cloud,
        {QJsonObject {{"id", "agt_claude"},
                      {"agent_id", "claude"},
                      {"display_name", "Ana"},
                      {"kind", "claude"},
                      {"created_at", "2026-03-01T12:00:00Z"}}});
    auto app = TestSupport::startProgram(cloud->baseUrl());
    CoordinationWindow *window = app->openLobby();
    ASSERT_TRUE(window);
    auto *lobby = qobject_cast<DiscussionView *>(window->destination());
    ASSERT_TRUE(lobby);
    const QString agentMessage
        = cloud->state()
              .area<LocalCloud::EventLog>()
              .injectAsAgent(cloud->state(), workspace, "claude", "agent.message", "agent.message",
                             QJsonObject {{"text",
                                           "Test run of the checkout:\n\n"
                                           "| Step | Time (s) | Result |\n"
                                           "| :--- | ---: | :---: |\n"
                                           "| Cart | 1.2 | pass |\n"
                                           "| Payment | 14.8 | **fail** |\n\n"
                                           "- [x] Cart loads\n"
                                           "- [ ] Payment accepts a saved card\n\n"
                                           "~~Retry the address form~~ dropped; logs "
                                           "at www.example.com/runs/42"}})
              .value("id")
              .toString();
    ComposerTextEdit *input = lobby->composer()->input();
    QTest::mouseClick(input->viewport(), Qt::LeftButton);
    QTest::keyClicks(input, "Thanks, the fix is in [the plan](https://example.com/plan)");
    QTest::keyClick(input, Qt::Key_Return);
    const auto humanMessage = [&]() -> QString {
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspace))
            if (event.value("type").toString() == "human.message")
                return event.value("id").toString();
        return {};
    };
    ASSERT_TRUE(waitUntil([&] { return !humanMessage().isEmpty(); }, 30s));
    DiscussionFeedView *feed = lobby->feedPane()->feed();
    const auto bodyOf = [&](const QString &id) -> MessageBodyView * {
        DiscussionMessageRow *row = feed->row(id);
        return row ? row->findChild<MessageBodyView *>() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return bodyOf(agentMessage) && bodyOf(humanMessage()); }, 30s));

    for (const QSize size : {window->size(), QSize(1080, 720)}) {
        window->resize(size);
        ASSERT_TRUE(
            TestSupport::waitForSettledLayout(window, [&] { return window->size() == size; }));
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        MessageBodyView *body = bodyOf(agentMessage);
        QTextTable *table = tableOf(*body->document());
        ASSERT_TRUE(table) << at;
        const QRectF cart = cellRect(*body->document(), *table, 1, 0);
        const QRectF time = cellRect(*body->document(), *table, 1, 1);
        const QRectF result = cellRect(*body->document(), *table, 1, 2);
        EXPECT_GE(time.left(), cart.right()) << at;
        EXPECT_GE(result.left(), time.right()) << at;
        EXPECT_EQ(result.top(), cart.top()) << at;
        EXPECT_LE(result.right(), body->viewport()->width()) << at;
        QWidget *bubble = feed->row(agentMessage)->findChild<QWidget *>("chat.bubble");
        ASSERT_TRUE(bubble);
        EXPECT_TRUE(QRect(QPoint(), bubble->size())
                        .contains(QRect(body->mapTo(bubble, QPoint()), body->size())))
            << at;

        DiscussionMessageRow *mine = feed->row(humanMessage());
        const ColorScheme scheme = schemeOf(mine);
        const QImage picture = mine->grab().toImage();
        EXPECT_GE(legibility(picture, textArea(*bodyOf(humanMessage()), "the plan", mine),
                             Tokens::accent.resolve(scheme)),
                  3)
            << at;
    }
    window->resize(1440, 900);
    TestSupport::processEventsFor(std::chrono::milliseconds(300));
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "message-extensions", window,
                                         [](const QWidget *) { return false; });
    window->close();
}

namespace {

// A message of every block kind, its lists four levels deep and beside a task.
const QString everyBlockKind
    = QStringLiteral("# Heading words\n\n"
                     "Plain words with `inline code` and [a link](https://example.com/a).\n\n"
                     "- level one\n  - level two\n    - level three\n      - level four\n"
                     "- [ ] open task\n- [x] done task\n\n"
                     "1. first number\n2. second number\n\n"
                     "> quoted words\n\n"
                     "```\nfenced line\n```\n\n"
                     "| head cell |\n|---|\n| body cell |\n\n"
                     "---\n\n"
                     "~~struck words~~ end");

struct BubbleLook
{
    const char *name;
    DiscussionRole role;
    ColorScheme scheme;
};

void PrintTo(const BubbleLook &look, std::ostream *out)
{
    *out << look.name;
}

const BubbleLook bubbleLooks[] = {
    {"AgentLight", DiscussionRole::Agent, ColorScheme::Light},
    {"AgentDark", DiscussionRole::Agent, ColorScheme::Dark},
    {"PersonLight", DiscussionRole::Human, ColorScheme::Light},
    {"PersonDark", DiscussionRole::Human, ColorScheme::Dark},
};

// Where the text starting with `text` begins, in the body's viewport.
int startOf(const MessageBodyView &body, const QString &text)
{
    QTextCursor found = body.document()->find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    found.setPosition(found.selectionStart());
    return body.cursorRect(found).left();
}

// Two colours a person tells apart as grounds: some channel differs by a visible step.
bool visiblyApart(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())})
        >= 8;
}

class EveryBlockKind : public testing::TestWithParam<BubbleLook>
{
};

} // namespace

// Each kind of block as the message wrote it, on each bubble in each scheme: a list level is one
// indent step in from the level above (a task's box where its sibling bullet's text starts), code
// stands on a ground of its own that the bubble is not, and every run of text reads 4.5:1 against
// what it is drawn on.
TEST_P(EveryBlockKind, DrawsAsWritten)
{
    const BubbleLook &look = GetParam();
    Theme theme {*qApp};
    theme.setSchemeOverride(look.scheme);
    FeedWorld world;
    MessageRowInput input;
    input.message = message("evt.9", 9, look.role,
                            look.role == DiscussionRole::Human ? "You" : "Codex", everyBlockKind);
    ShownRow shown(world, look.scheme, input);
    // The whole of it, unfolded as a person does.
    auto *fold = shown.row->findChild<MessageFoldView *>();
    ASSERT_TRUE(fold);
    if (fold->control()->isVisible())
        QTest::mouseClick(fold->control(), Qt::LeftButton);
    shown.window.resize(560, 1000);
    TestSupport::processEventsFor(50ms);
    MessageBodyView *body = shown.body();
    ASSERT_TRUE(body);
    QWidget *bubble = shown.row->findChild<QWidget *>("chat.bubble");
    ASSERT_TRUE(bubble);
    const QImage picture = shown.row->grab().toImage();
    const QColor fill
        = picture.pixelColor(bubble->mapTo(shown.row, QPoint(bubble->width() / 2, 4)));
    if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR"); !dir.isEmpty())
        picture.save(QDir(dir).filePath(QStringLiteral("every-block-kind-%1.png").arg(look.name)));

    const int step = int(body->document()->indentWidth());
    const int margin = startOf(*body, "Plain words");
    EXPECT_EQ(startOf(*body, "level one") - margin, step);
    EXPECT_EQ(startOf(*body, "level two") - margin, 2 * step);
    EXPECT_EQ(startOf(*body, "level three") - margin, 3 * step);
    EXPECT_EQ(startOf(*body, "level four") - margin, 4 * step);
    EXPECT_EQ(startOf(*body, "first number") - margin, step);
    EXPECT_EQ(startOf(*body, QStringLiteral("\u2610 open task")), startOf(*body, "level one"));
    EXPECT_EQ(startOf(*body, QStringLiteral("\u2611 done task")), startOf(*body, "level one"));

    // The grounds, just inside the top of the code's first character, where no glyph is.
    const auto groundUnder = [&](const QString &text) {
        QTextCursor found = body->document()->find(text);
        found.setPosition(found.selectionStart() + 1);
        const QRect caret = body->cursorRect(found);
        return picture.pixelColor(
            body->viewport()->mapTo(shown.row, caret.topLeft() + QPoint(0, 1)));
    };
    if (look.role == DiscussionRole::Agent) {
        const QColor fenced = groundUnder("fenced line");
        EXPECT_TRUE(visiblyApart(fenced, fill))
            << "the code block's ground " << fenced.name().toStdString() << " on "
            << fill.name().toStdString();
    }
    const QColor inlineGround = groundUnder("inline code");
    EXPECT_TRUE(visiblyApart(inlineGround, fill))
        << "inline code's ground " << inlineGround.name().toStdString() << " on "
        << fill.name().toStdString();

    // Every run's ink against its own ground, as the screen blends them.
    for (QTextBlock block = body->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text().trimmed();
            // The thematic break is a line drawn in characters, not text.
            if (text.isEmpty() || text.startsWith(QChar(0x2500)))
                continue;
            const QTextCharFormat format = fragment.charFormat();
            QColor ground = fill;
            if (format.background().style() != Qt::NoBrush)
                ground = TestSupport::over(format.background().color(), fill);
            if (block.blockFormat().background().style() != Qt::NoBrush)
                ground = TestSupport::over(block.blockFormat().background().color(), fill);
            const QColor ink = TestSupport::over(format.foreground().color(), ground);
            EXPECT_GE(TestSupport::contrast(ink, ground), 4.5)
                << "\"" << text.toStdString() << "\": " << ink.name().toStdString() << " on "
                << ground.name().toStdString();
        }
    }
    theme.setSchemeOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Bubbles, EveryBlockKind, testing::ValuesIn(bubbleLooks),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// A row with the parts that take colours of their own: the header, a body with a link and code,
// the "Linked" line, the mark of a reply drawn away from its thread; the person's own with its
// resend.
QList<MessageRowInput> rowsWithTheirOwnColours()
{
    MessageRowInput agent;
    agent.message = message("evt.10", 10, DiscussionRole::Agent, "Codex",
                            QString("See [the plan](https://example.com/p) and `make`."));
    agent.message.subjectObjectId = "obj_plan";
    agent.message.linkedObjectTitle = "Launch plan";
    agent.message.parentEventId = "evt.1";
    agent.repliesInThread = true;
    agent.onOpenThread = [] {};
    agent.onOpenObject = [](const QString &) {};
    MessageRowInput person;
    person.message = message("evt.11", 11, DiscussionRole::Human, "You", QString("Go ahead"));
    person.message.parentEventId = "evt.1";
    person.repliesInThread = true;
    person.onOpenThread = [] {};
    person.onResend = [] {};
    return {agent, person};
}

} // namespace

// After a live switch between the schemes a row draws as one made in the scheme it is now in.
TEST(MessageRowSchemes, ARowSwitchedDrawsAsOneMadeInTheNewScheme)
{
    for (const ColorScheme to : {ColorScheme::Dark, ColorScheme::Light}) {
        const ColorScheme from = to == ColorScheme::Dark ? ColorScheme::Light : ColorScheme::Dark;
        for (const MessageRowInput &input : rowsWithTheirOwnColours()) {
            SCOPED_TRACE(input.message.id.toStdString()
                         + (to == ColorScheme::Dark ? " to dark" : " to light"));
            Theme theme {*qApp};
            FeedWorld world;
            world.namings.setFetch(
                [](QString) -> QCoro::Task<std::optional<ObjectNamingStore::Naming>> {
                    co_return ObjectNamingStore::Naming {"Launch plan", "file", true};
                });
            ASSERT_TRUE(TestSupport::runTask(world.namings.resolve("obj_plan")));
            theme.setSchemeOverride(to);
            ShownRow made(world, to, input);
            const QImage madeThere = made.row->grab().toImage();

            theme.setSchemeOverride(from);
            ShownRow switched(world, from, input);
            theme.setSchemeOverride(to);
            QPalette palette = switched.window.palette();
            palette.setColor(QPalette::Window, Tokens::card.resolve(to));
            switched.window.setPalette(palette);
            TestSupport::processEventsFor(50ms);
            const QImage switchedThere = switched.row->grab().toImage();
            ASSERT_EQ(madeThere.size(), switchedThere.size());
            int differ = 0;
            for (int y = 0; y < madeThere.height(); ++y)
                for (int x = 0; x < madeThere.width(); ++x)
                    differ += madeThere.pixel(x, y) != switchedThere.pixel(x, y);
            EXPECT_EQ(differ, 0);
            if (differ != 0)
                if (const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
                    !dir.isEmpty()) {
                    madeThere.save(QDir(dir).filePath(input.message.id + "-made.png"));
                    switchedThere.save(QDir(dir).filePath(input.message.id + "-switched.png"));
                }
            theme.setSchemeOverride(std::nullopt);
        }
    }
}

} // namespace message_markdown_test
