// Message bodies as a person reads them in a feed row: the extensions agents write (tables,
// strikethrough, task lists, autolinks) drawn as such, and links readable on the person's own
// bubble in both appearances.
#include "feed_test_support.h"
#include "task_runner.h"

#include "ui/discussion/message_body_view.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/tokens.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>

// The file's own namespace: test programs compile several files as one unit.
namespace message_markdown_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;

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

// The relative luminance of a colour on screen.
double luminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// How well what is drawn in `area` of `picture` reads against `ground`: the contrast of its
// most distinct pixel (a glyph's fully covered one).
double legibility(const QImage &picture, const QRect &area, const QColor &ground)
{
    double best = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrast(picture.pixelColor(x, y), ground));
    return best;
}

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

} // namespace message_markdown_test
