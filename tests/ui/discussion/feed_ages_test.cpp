// Message ages in the feed follow the clock on every row, the person's as an agent's.
#include "feed_test_support.h"
#include "task_runner.h"

#include "ui/discussion/discussion_feed_view.h"
#include "ui/kit/kit_text.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace feed_ages_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;

namespace {

// Gathers the texts in one message's row that read as an age. A row not found gives an empty list,
// so a comparison with a one-entry list fails instead of crashing, and a second age in the same
// row fails it too.
QStringList agesShown(DiscussionFeedView &feed, const QString &messageId)
{
    QStringList ages;
    auto *row = feed.findChild<QWidget *>(QStringLiteral("chat.message.") + messageId);
    if (!row)
        return ages;
    for (const TWText *text : row->findChildren<TWText *>()) {
        if (text->text().contains(QLatin1String("ago")) || text->text() == "just now")
            ages << text->text();
    }
    return ages;
}

TEST(FeedAges, EveryRowsAgeFollowsTheClock)
{
    FeedWorld world;
    // The wall clock is fixed, so the ages do not depend on when the test runs.
    world.clock.setWallClock(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 10), Qt::UTC));
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
    feed.resize(420, 300);
    feed.show();
    QList<FeedItem> items;
    // One row per role; the list's size numbers the messages, so h1 gets 1 and a1 gets 2.
    for (const auto &[id, role, name] : {std::tuple {"h1", DiscussionRole::Human, "You"},
                                         std::tuple {"a1", DiscussionRole::Agent, "Codex"}}) {
        FeedItem item;
        item.row.message = message(id, items.size() + 1, role, name, QString("Hello there"));
        item.row.showsHeader = true;
        items.append(item);
    }
    items.last().row.isLatest = true;
    feed.setItems(items);
    QApplication::processEvents();
    ASSERT_EQ(agesShown(feed, "h1"), QStringList {"just now"});
    ASSERT_EQ(agesShown(feed, "a1"), QStringList {"just now"});

    // Five minutes on, the feed redrawn for any reason (a roster poll, a new event elsewhere).
    world.clock.advance(std::chrono::minutes(5));
    // The items are the same as before, so "just now" can turn into "5m ago" only through the
    // clock the feed was given.
    feed.setItems(items);
    QApplication::processEvents();
    EXPECT_EQ(agesShown(feed, "h1"), QStringList {"5m ago"});
    EXPECT_EQ(agesShown(feed, "a1"), QStringList {"5m ago"});
}

} // namespace

} // namespace feed_ages_test
