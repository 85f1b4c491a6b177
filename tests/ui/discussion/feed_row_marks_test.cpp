// What the feed's rows mark besides their messages: an age that follows the clock on every row,
// the person's as an agent's, an agent's persona picture, and the mark of a reply in a thread
// drawn away from its thread.
#include "conversation_events.h"
#include "feed_test_support.h"
#include "screenshots.h"
#include "task_runner.h"

#include "discussion/timeline_snapshot.h"
#include "ui/agents/agent_avatar.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace feed_row_marks_test {

using feed_test_support::FeedWorld;
using feed_test_support::message;

namespace {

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
    world.clock.setWallClock(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 10), Qt::UTC));
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
    feed.resize(420, 300);
    feed.show();
    QList<FeedItem> items;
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
    feed.setItems(items);
    QApplication::processEvents();
    EXPECT_EQ(agesShown(feed, "h1"), QStringList {"5m ago"});
    EXPECT_EQ(agesShown(feed, "a1"), QStringList {"5m ago"});
}

// A persona's agent shows in the feed the picture it shows in the dock and its lists, and an
// agent the roster gives no colour its persona's.
TEST(FeedAvatars, AnAgentsRowShowsItsPersonasPictureAndColour)
{
    FeedWorld world;
    world.recipes.avatars = {{"ada", 3}};
    AgentRecipe bo;
    bo.id = QStringLiteral("bo-p");
    bo.name = QStringLiteral("Bo");
    bo.colorHex = QStringLiteral("#A855F7");
    world.recipes.personas.insert(QStringLiteral("bo"), bo);
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
    feed.resize(420, 300);
    feed.show();
    QList<FeedItem> items;
    for (const auto &[id, agent, name] :
         {std::tuple {"a1", "ada", "Ada"}, std::tuple {"b1", "bo", "Bo"}}) {
        FeedItem item;
        item.row.message
            = message(id, items.size() + 1, DiscussionRole::Agent, name, QString("Ready."));
        item.row.message.agentID = QString::fromLatin1(agent);
        item.row.showsHeader = true;
        items.append(item);
    }
    items.last().row.isLatest = true;
    feed.setItems(items);
    QApplication::processEvents();
    const auto avatarOf = [&feed](const QString &id) -> AgentAvatar * {
        auto *row = feed.findChild<QWidget *>(QStringLiteral("chat.message.") + id);
        return row ? row->findChild<AgentAvatar *>() : nullptr;
    };
    ASSERT_TRUE(avatarOf("a1") && avatarOf("b1"));
    EXPECT_EQ(avatarOf("a1")->avatarIndex(), 3);
    EXPECT_EQ(avatarOf("b1")->grab().toImage().pixelColor(17, 2).rgb(), QColor("#A855F7").rgb());
    if (!qEnvironmentVariableIsEmpty("TALLOWIN_SCREENSHOT_DIR")) {
        Theme theme(*qobject_cast<QApplication *>(QCoreApplication::instance()));
        TestSupport::saveWidgetInBothSchemes(theme, "h135b-feed-persona-avatars", &feed);
    }
}

// A reply that lands in the feed under other messages says it is a reply in a thread, and opens
// the thread of the message it answers; one drawn right under that message is indented instead.
TEST(FeedThreadMarks, AReplyAwayFromItsThreadCarriesTheMark)
{
    using ConversationEvents::message;
    QList<TallowinKit::CoordinationEvent> events {
        message("root", 1, "human.message", "manual", "Can someone look at the build?"),
        message("under", 2, "agent.message", "codex", "Looking now."),
        message("other", 3, "agent.message", "claude", "Unrelated news."),
        message("away", 4, "agent.message", "codex", "The build is fixed.")};
    events[0].actor_id = QStringLiteral("u1");
    events[1].parent_id = QStringLiteral("root");
    events[3].parent_id = QStringLiteral("root");
    const DiscussionTimelineSnapshot snapshot = DiscussionTimelineSnapshot::build(
        events, {}, {}, {}, QString("u1"), {}, {}, QDateTime::currentDateTimeUtc());
    QStringList opened;
    const FeedRowHooks hooks {
        .onOpenObject = std::nullopt,
        .onOpenThread = [&opened](const DiscussionMessage &root) { opened << root.id; },
        .onInspectScope = std::nullopt,
        .onResend = std::nullopt,
        .currentUserId = std::nullopt,
        .onFold = [] {},
        .onDecidePermission
        = [](QString, QString, std::optional<QString>) -> QCoro::Task<PermissionDecisionResult> {
            co_return PermissionDecisionResult {};
        }};
    const QList<FeedItem> items = feedItems(snapshot, std::nullopt, {}, hooks);

    FeedWorld world;
    DiscussionFeedView feed {world.rows, world.typing, world.clock};
    feed.resize(480, 600);
    feed.show();
    feed.setItems(items);
    QApplication::processEvents();
    const auto markerOf = [&feed](const QString &id) -> QPushButton * {
        auto *row = feed.findChild<QWidget *>(QStringLiteral("chat.message.") + id);
        return row ? row->findChild<QPushButton *>(QStringLiteral("chat.threadMarker")) : nullptr;
    };
    EXPECT_EQ(markerOf("root"), nullptr);
    EXPECT_EQ(markerOf("under"), nullptr) << "drawn under its root, it is indented instead";
    EXPECT_EQ(markerOf("other"), nullptr);
    QPushButton *marker = markerOf("away");
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->isVisibleTo(&feed));
    QTest::mouseClick(marker, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList {"root"});
}

} // namespace

} // namespace feed_row_marks_test
