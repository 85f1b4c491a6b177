// What a feed asks of its rows on each layout pass: a body's height kept for the widths it was
// asked at until its text, look or font change, a change to one row measuring that row alone, an
// older page measuring only its own rows with the reader's line kept, and the rows' heights
// following the feed's width, in a real scroll area on screen.
#include "feed_test_support.h"

#include "discussion/markdown/markdown_content_cache.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/message_body_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_row_heights_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;
using feed_test_support::ShownFeed;

namespace {

const QString wrappingLine = QStringLiteral(
    "The importer reads the dates in UTC now, so the nightly run and the report agree on the "
    "day each order was placed.");

FeedItem agentItem(int n, const QString &text, bool newest)
{
    FeedItem item;
    item.row.message
        = message(QStringLiteral("m%1").arg(n), n, DiscussionRole::Agent, "Codex", text);
    item.row.isLatest = newest;
    return item;
}

QList<FeedItem> itemsFrom(int first, int last)
{
    QList<FeedItem> items;
    for (int n = first; n <= last; ++n)
        items.append(agentItem(n, QStringLiteral("%1. ").arg(n) + wrappingLine, n == last));
    return items;
}

// A change deep in a row reaches the column one layout request per level.
void settle()
{
    for (int i = 0; i < 30; ++i)
        QApplication::processEvents();
}

MessageBodyView *bodyOf(const DiscussionFeedView &feed, const QString &id)
{
    DiscussionMessageRow *row = feed.row(id);
    return row ? qobject_cast<MessageBodyView *>(row->body()) : nullptr;
}

// How often each row's body has laid its text out to measure, by message id.
QHash<QString, int> measurementsOf(const DiscussionFeedView &feed, const QList<FeedItem> &items)
{
    QHash<QString, int> counts;
    for (const FeedItem &item : items) {
        if (const MessageBodyView *body = bodyOf(feed, item.id()))
            counts.insert(item.id(), body->measurements());
    }
    return counts;
}

// The rows' tops in the content, in the order of the items.
QList<int> topsOf(const DiscussionFeedView &feed, const QList<FeedItem> &items)
{
    QList<int> tops;
    for (const FeedItem &item : items)
        tops.append(feed.row(item.id())->mapTo(feed.widget(), QPoint(0, 0)).y());
    return tops;
}

// A turn of the mouse wheel over the feed, `notches` up.
void wheelUp(DiscussionFeedView &feed, int notches)
{
    const QPointF at(feed.viewport()->width() / 2.0, feed.viewport()->height() / 2.0);
    QWheelEvent event(at, feed.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(feed.viewport(), &event);
}

// The heights of the rows, in the order of the items.
QList<int> heightsOf(const DiscussionFeedView &feed, const QList<FeedItem> &items)
{
    QList<int> heights;
    for (const FeedItem &item : items)
        heights.append(feed.row(item.id())->parentWidget()->height());
    return heights;
}

} // namespace

TEST(MessageBodyHeights, AreKeptPerWidthUntilTheTextTheLookOrTheFontChange)
{
    MessageBodyView body(MarkdownContentCache::render(wrappingLine), MarkdownTheme::Kind::Standard);
    const int narrow = body.heightForWidth(160);
    const QSize natural = body.sizeHint();
    const int wide = body.heightForWidth(320);
    const int measured = body.measurements();
    EXPECT_GT(narrow, wide);
    // A layout asks at the natural width and at the widths it gives, over and over.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(body.heightForWidth(160), narrow);
        EXPECT_EQ(body.sizeHint(), natural);
        EXPECT_EQ(body.heightForWidth(320), wide);
    }
    EXPECT_EQ(body.measurements(), measured);

    struct Change
    {
        const char *name;
        std::function<void()> make;
        bool grows;
    };
    const QList<Change> changes {
        {"a new width", [&] { body.heightForWidth(120); }, false},
        {"the text streamed on",
         [&] {
             body.setRendering(MarkdownContentCache::render(wrappingLine + u' ' + wrappingLine),
                               MarkdownTheme::Kind::Standard);
         },
         true},
        {"a new look", [&] { body.setRendering(body.rendering(), MarkdownTheme::Kind::Struck); },
         false},
        // (The Markdown sets its own sizes: the text need not grow.)
        {"a new font",
         [&] {
             QFont larger = body.font();
             larger.setPointSizeF(larger.pointSizeF() * 2);
             body.setFont(larger);
         },
         false},
    };
    for (const Change &change : changes) {
        const int before = body.heightForWidth(320);
        const int counted = body.measurements();
        change.make();
        const int after = body.heightForWidth(320);
        EXPECT_GT(body.measurements(), counted) << change.name;
        if (change.grows)
            EXPECT_GT(after, before) << change.name;
        // Measured once again, then kept.
        const int counting = body.measurements();
        EXPECT_EQ(body.heightForWidth(320), after) << change.name;
        EXPECT_EQ(body.measurements(), counting) << change.name;
    }
}

TEST(FeedRowHeights, ANewMessageOrAnEditMeasuresOnlyItsOwnRow)
{
    ShownFeed shown(420);
    DiscussionFeedView &feed = shown.feed;
    QList<FeedItem> items = itemsFrom(1, 12);
    feed.setItems(items);
    settle();
    ASSERT_GT(feed.verticalScrollBar()->maximum(), 0);
    QHash<QString, int> counts = measurementsOf(feed, items);
    ASSERT_EQ(counts.size(), 12);

    // A new message at the end, the oldest trimmed off the top.
    items = itemsFrom(2, 13);
    feed.setItems(items);
    settle();
    for (const FeedItem &item : items.first(items.size() - 1))
        EXPECT_EQ(bodyOf(feed, item.id())->measurements(), counts.value(item.id()))
            << item.id().toStdString();
    EXPECT_FALSE(feed.row(QStringLiteral("m1")));
    QList<int> tops = topsOf(feed, items);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(feed.verticalScrollBar()->value(), feed.verticalScrollBar()->maximum());

    // A message edited (or streamed on) is measured again, and only it.
    counts = measurementsOf(feed, items);
    const int heightBefore = feed.row(QStringLiteral("m5"))->height();
    items[3].row.message.body = *items[3].row.message.body + u' ' + wrappingLine;
    feed.setItems(items);
    settle();
    for (const FeedItem &item : std::as_const(items)) {
        const int now = bodyOf(feed, item.id())->measurements();
        if (item.id() == QLatin1String("m5"))
            EXPECT_GT(now, counts.value(item.id()));
        else
            EXPECT_EQ(now, counts.value(item.id())) << item.id().toStdString();
    }
    EXPECT_GT(feed.row(QStringLiteral("m5"))->height(), heightBefore);

    // A new width measures every row again, and the rows wrap to it.
    counts = measurementsOf(feed, items);
    const int tallBefore = feed.widget()->height();
    feed.resize(300, 300);
    settle();
    for (const FeedItem &item : std::as_const(items))
        EXPECT_GT(bodyOf(feed, item.id())->measurements(), counts.value(item.id()))
            << item.id().toStdString();
    EXPECT_GT(feed.widget()->height(), tallBefore);
}

TEST(FeedRowHeights, RowsTakeTheOrderOfTheItemsWhateverMoved)
{
    ShownFeed shown(420);
    DiscussionFeedView &feed = shown.feed;
    const QList<FeedItem> items = itemsFrom(1, 6);
    feed.setItems(items);
    settle();
    DiscussionMessageRow *kept = feed.row(QStringLiteral("m3"));
    // A row moved forward, one gone from the middle, a new one in between.
    const QList<FeedItem> moved {items.at(4), items.at(0), agentItem(9, wrappingLine, false),
                                 items.at(2), items.at(5)};
    feed.setItems(moved);
    settle();
    EXPECT_EQ(feed.row(QStringLiteral("m3")), kept) << "kept by its id";
    EXPECT_FALSE(feed.row(QStringLiteral("m2")));
    EXPECT_FALSE(feed.row(QStringLiteral("m4")));
    const QList<int> tops = topsOf(feed, moved);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(std::adjacent_find(tops.begin(), tops.end()), tops.end());
}

TEST(FeedRowHeights, AnOlderPageKeepsTheLineTheWheelTurnedTo)
{
    ShownFeed shown(700);
    DiscussionFeedView &feed = shown.feed;
    const QList<FeedItem> loaded = itemsFrom(101, 140);
    feed.setItems(loaded);
    settle();
    // The reader turns the wheel up, away from the tail.
    QScrollBar *bar = feed.verticalScrollBar();
    for (int turn = 0; turn < 3; ++turn)
        wheelUp(feed, 2);
    settle();
    ASSERT_FALSE(feed.follow().follow.followTail);
    ASSERT_LT(bar->value(), bar->maximum());
    // The line at the top of the view: the first row that starts in it.
    QWidget *line = nullptr;
    for (const FeedItem &item : loaded) {
        QWidget *holder = feed.row(item.id())->parentWidget();
        if (holder->y() >= bar->value()) {
            line = holder;
            break;
        }
    }
    ASSERT_TRUE(line);
    const int offset = line->y() - bar->value();
    QHash<QString, int> loadedMeasures;
    for (const FeedItem &item : loaded)
        loadedMeasures.insert(item.id(), feed.rowMeasures(item.id()));
    const int bodyMeasures = bodyOf(feed, QStringLiteral("m120"))->measurements();

    // An older page, one of its rows wider at its natural width than any loaded one (the feed
    // is wide enough for every row's least width).
    QList<FeedItem> items = itemsFrom(1, 100);
    items[49].row.message.body = wrappingLine.repeated(4);
    items += loaded;
    feed.setItems(items);
    for (int turn = 0; !feed.row(QStringLiteral("m1")) && turn < 100; ++turn) {
        QApplication::processEvents();
        EXPECT_EQ(line->y() - bar->value(), offset) << "turn " << turn;
    }
    settle();
    ASSERT_TRUE(feed.row(QStringLiteral("m1")));
    EXPECT_EQ(line->y() - bar->value(), offset);
    EXPECT_FALSE(feed.follow().follow.followTail);
    // The rows already loaded were measured no more, nor was their text laid out again.
    for (const FeedItem &item : loaded)
        EXPECT_EQ(feed.rowMeasures(item.id()), loadedMeasures.value(item.id()))
            << item.id().toStdString();
    EXPECT_EQ(bodyOf(feed, QStringLiteral("m120"))->measurements(), bodyMeasures);
    // The older rows lie above the loaded ones in order, each measured, and are measured no
    // more once in.
    const QList<int> tops = topsOf(feed, items);
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end()));
    EXPECT_EQ(std::adjacent_find(tops.begin(), tops.end()), tops.end());
    QHash<QString, int> measured;
    for (const FeedItem &item : std::as_const(items)) {
        EXPECT_GT(feed.rowMeasures(item.id()), 0) << item.id().toStdString();
        measured.insert(item.id(), feed.rowMeasures(item.id()));
    }
    // Turned on, the wheel moves the line it reads and measures no row again.
    const int before = bar->value();
    wheelUp(feed, 1);
    settle();
    EXPECT_LT(bar->value(), before);
    for (const FeedItem &item : std::as_const(items))
        EXPECT_EQ(feed.rowMeasures(item.id()), measured.value(item.id()))
            << item.id().toStdString();
}

TEST(FeedRowHeights, EachRowTakesTheHeightItHasAtTheFeedsWidth)
{
    ShownFeed shown(420);
    DiscussionFeedView &feed = shown.feed;
    QList<FeedItem> items = itemsFrom(1, 10);
    feed.setItems(items);
    settle();

    // Each step ends at a width; the rows then stand as a feed given them at that width anew.
    struct Step
    {
        const char *name;
        int width;
        std::function<void()> change;
    };
    const QList<Step> steps {
        {"narrower", 300, [] {}},
        {"wider", 560, [] {}},
        {"back to its first width", 420, [] {}},
        {"an edit while narrower, then back", 420,
         [&] {
             feed.resize(300, 300);
             settle();
             items[4].row.message.body = *items[4].row.message.body + u' ' + wrappingLine;
             feed.setItems(items);
             settle();
         }},
        {"a row gone and a row come while wider, then back", 420,
         [&] {
             feed.resize(560, 300);
             settle();
             items.removeAt(2);
             items.append(agentItem(11, wrappingLine.repeated(2), true));
             items[items.size() - 2].row.isLatest = false;
             feed.setItems(items);
             settle();
         }},
    };
    for (const Step &step : steps) {
        step.change();
        feed.resize(step.width, 300);
        settle();
        FeedWorld freshWorld;
        DiscussionFeedView fresh(freshWorld.rows, freshWorld.typing, freshWorld.clock);
        fresh.resize(step.width, 300);
        fresh.show();
        fresh.setItems(items);
        settle();
        EXPECT_EQ(heightsOf(feed, items), heightsOf(fresh, items)) << step.name;
        EXPECT_EQ(topsOf(feed, items), topsOf(fresh, items)) << step.name;
        EXPECT_EQ(feed.widget()->height(), fresh.widget()->height()) << step.name;
    }
}

TEST(FeedRowHeights, EveryRoadThatPutsRowsInMeasuresOnlyThoseRows)
{
    // Each road from the same feed of rows 101..140, wide enough for every row's least width.
    struct Road
    {
        const char *name;
        // Scrolled back from the tail first.
        bool scrolledBack;
        QList<FeedItem> items;
    };
    const auto newest = [](QList<FeedItem> items) {
        for (FeedItem &item : items)
            item.row.isLatest = false;
        items.last().row.isLatest = true;
        return items;
    };
    const QList<Road> roads {
        {"a live message", false, itemsFrom(101, 141)},
        {"a newer page", false, itemsFrom(101, 160)},
        {"a newer page, scrolled back", true, itemsFrom(101, 160)},
        {"an older page", true, itemsFrom(61, 140)},
        {"a filter keeping every other row", false,
         [&] {
             QList<FeedItem> kept;
             const QList<FeedItem> all = itemsFrom(101, 140);
             for (qsizetype i = 0; i < all.size(); i += 2)
                 kept.append(all.at(i));
             return newest(kept);
         }()},
        {"the oldest trimmed as new ones come", false, itemsFrom(111, 150)},
    };
    for (const Road &road : roads) {
        ShownFeed shown(700);
        DiscussionFeedView &feed = shown.feed;
        const QList<FeedItem> loaded = itemsFrom(101, 140);
        feed.setItems(loaded);
        settle();
        if (road.scrolledBack) {
            wheelUp(feed, 3);
            settle();
            ASSERT_FALSE(feed.follow().follow.followTail) << road.name;
        }
        QHash<QString, int> measured;
        QHash<QString, bool> wasNewest;
        for (const FeedItem &item : loaded) {
            measured.insert(item.id(), feed.rowMeasures(item.id()));
            wasNewest.insert(item.id(), item.row.isLatest);
        }
        feed.setItems(road.items);
        for (int turn = 0; turn < 20; ++turn)
            settle();
        for (const FeedItem &item : road.items) {
            // The row that was the newest and is no more changed: it is measured again.
            if (measured.contains(item.id()) && wasNewest.value(item.id()) != item.row.isLatest)
                continue;
            if (measured.contains(item.id()))
                EXPECT_EQ(feed.rowMeasures(item.id()), measured.value(item.id()))
                    << road.name << ": " << item.id().toStdString();
            else
                EXPECT_GT(feed.rowMeasures(item.id()), 0)
                    << road.name << ": " << item.id().toStdString();
        }
    }
}

} // namespace feed_row_heights_test
