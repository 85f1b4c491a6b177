// Feed texts: ages, presence captions, times of day, sender styles, and window trimming.
#include "conversation_events.h"
#include "discussion/feed_filter.h"
#include "discussion/feed_labels.h"
#include "discussion/sender_avatar_style.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_labels_test {

namespace {

// Ten minutes past midnight UTC, so anything more than ten minutes old falls on the previous feed
// day.
const QDateTime now(QDate(2026, 3, 10), QTime(0, 10), Qt::UTC);

TEST(RelativeAgeText, CountsWholeUnits)
{
    // The rows sit on both sides of each threshold. From 45 to 59 seconds the text is "0m ago",
    // since whole minutes are counted and 45 / 60 gives 0. The -30 row is a time 30 seconds ahead
    // of now, which reads as "just now" and not as a negative age.
    const std::vector<std::pair<qint64, const char *>> rows {
        {44, "just now"},   {45, "0m ago"},    {59, "0m ago"},
        {60, "1m ago"},     {3599, "59m ago"}, {3600, "1h ago"},
        {86399, "23h ago"}, {86400, "1d ago"}, {-30, "just now"}};
    for (const auto &[seconds, text] : rows)
        EXPECT_EQ(relativeAgeText(now.addSecs(-seconds), now), text) << seconds;
    EXPECT_EQ(relativeAgeText(std::nullopt, now), "");
}

TEST(PresenceLine, SaysOnlineActiveOrOffline)
{
    // Last seen three days ago, yet online: the flag wins and the age is not mentioned.
    const PresenceLine online = presenceLine(AgentPresence {true, now.addDays(-3)}, now);
    EXPECT_EQ(online, (PresenceLine {true, presenceOnlineColor, "Online"}));
    EXPECT_EQ(presenceLine(AgentPresence {false, now.addSecs(-20)}, now).text, "Active just now");
    // 7200 seconds are two whole hours. The caption is "Active " followed by the same age text
    // that relativeAgeText gives.
    EXPECT_EQ(presenceLine(AgentPresence {false, now.addSecs(-7200)}, now).text, "Active 2h ago");
    const PresenceLine offline = presenceLine(AgentPresence {false, std::nullopt}, now);
    EXPECT_EQ(offline, (PresenceLine {false, std::nullopt, "Offline"}));
    // No presence record at all reads the same as one without a last-seen time.
    EXPECT_EQ(presenceLine(std::nullopt, now).text, "Offline");
}

TEST(FeedLabels, DayLabelsAroundUTCMidnight)
{
    // 23:30 UTC yesterday and 00:05 UTC today: one local evening, two feed days.
    const QDateTime lateYesterday = QDateTime(QDate(2026, 3, 9), QTime(23, 30), Qt::UTC);
    const QDateTime earlyToday = QDateTime(QDate(2026, 3, 10), QTime(0, 5), Qt::UTC);
    // At five hours behind UTC this is 18:30 on March 9.
    EXPECT_EQ(dayDividerLabel(lateYesterday.toOffsetFromUtc(-5 * 3600), now), "Yesterday");
    // The local clock shows 19:05 on March 9, but the UTC date is already March 10, so the label
    // is "Today".
    EXPECT_EQ(dayDividerLabel(earlyToday.toOffsetFromUtc(-5 * 3600), now), "Today");
    EXPECT_EQ(feedDayKey(earlyToday.toOffsetFromUtc(-5 * 3600)), "2026-03-10");
    // Less than 24 hours old and still yesterday; ages run on their own clock.
    EXPECT_EQ(relativeAgeText(lateYesterday, now), "40m ago");
    EXPECT_EQ(dayDividerLabel(QDateTime(QDate(2026, 3, 7), QTime(1, 0), Qt::UTC), now), "Mar 7");
    EXPECT_EQ(dayDividerLabel(QDateTime(QDate(2025, 3, 7), QTime(1, 0), Qt::UTC), now),
              "Mar 7, 2025");
}

TEST(ShortTimeText, FormatsInTheLocaleOrNothing)
{
    EXPECT_EQ(shortTimeText(std::nullopt), "");
    const QDateTime at = QDateTime(QDate(2026, 3, 10), QTime(15, 4), Qt::UTC);
    // The expected text is built with the locale and time zone of the machine that runs the test.
    // A fixed string such as "15:04" would fail elsewhere.
    EXPECT_EQ(shortTimeText(at),
              QLocale::system().toString(at.toLocalTime().time(), QLocale::ShortFormat));
}

TEST(HexColorComponents, WidensThreeDigits)
{
    const auto white = hexColorComponents(QString("#FFF"));
    // Stops the test here if there is no value, as the next line dereferences it.
    ASSERT_TRUE(white);
    EXPECT_EQ(*white, (FeedRgb {1.0, 1.0, 1.0}));
    const auto orange = hexColorComponents(QString(" #fa0 "));
    ASSERT_TRUE(orange);
    // Index 1 is green. Its single digit "a" is doubled to AA, which is 170 of 255 or about 0.667.
    EXPECT_NEAR((*orange)[1], 0xAA / 255.0, 1e-9);
    // Four digits are refused, not read as a colour with alpha.
    EXPECT_EQ(hexColorComponents(QString("#FFFF")), std::nullopt);
}

TEST(SenderAvatarStyle, FollowsTheRole)
{
    EXPECT_EQ(senderAvatarStyle("You", DiscussionRole::Human, std::nullopt).label, "You");
    // The label depends on the exact spelling "You"; the human role alone does not give it.
    EXPECT_EQ(senderAvatarStyle("you", DiscussionRole::Human, std::nullopt).label, std::nullopt);
    const SenderAvatarStyle system
        = senderAvatarStyle("Claude watcher", DiscussionRole::System, std::nullopt);
    // A system sender named after an agent gets a colour, while the plain "System" below gets
    // none, so the name is looked at even in this role.
    EXPECT_EQ(system.label, std::nullopt);
    ASSERT_TRUE(system.color);
    EXPECT_NEAR((*system.color)[0], 0.66, 1e-9);
    EXPECT_EQ(senderAvatarStyle("System", DiscussionRole::System, std::nullopt).color,
              std::nullopt);
    // Spaces and tabs are trimmed for the initial, line breaks are not.
    EXPECT_EQ(senderAvatarStyle(" \tada", DiscussionRole::Agent, std::nullopt).initial, "A");
    // The initial is a whole visible character: e plus its combining accent are two code points,
    // and both are kept when the letter is made a capital.
    EXPECT_EQ(senderAvatarStyle(QString::fromUtf8("e\u0301va"), DiscussionRole::Agent, std::nullopt)
                  .initial,
              QString::fromUtf8("E\u0301"));
}

TEST(WindowTrimming, DropsTheOldestOrTheNewestBeyondTheWindow)
{
    QList<TallowinKit::CoordinationEvent> events;
    // Event e1 has sequence number 101 and e260 has 360, so an id and its number always differ by
    // 100.
    for (int i = 1; i <= 260; ++i)
        events.append(
            ConversationEvents::event(QString("e%1").arg(i), 100 + i, "agent.message", "codex"));
    // A window of 50 out of 260 drops the first 210, which leaves e211 as the oldest.
    const OlderEventsTrim older = olderEventsToTrim(events, 50, 101, false);
    ASSERT_EQ(older.droppedIDs.size(), 210);
    EXPECT_EQ(older.droppedIDs.first(), "e1");
    EXPECT_EQ(older.oldestSeq, 100 + 211);
    // Passed in as false, it turns true because the dropped events now lie before the window.
    EXPECT_TRUE(older.hasOlder);
    const auto few = events.mid(0, 40);
    // 40 events fit into 50, so nothing is dropped and the given 7 and false come back unchanged.
    EXPECT_EQ(olderEventsToTrim(few, 50, 7, false), (OlderEventsTrim {{}, 7, false}));
    // A negative window trims nothing; it does not empty the feed.
    EXPECT_EQ(olderEventsToTrim(few, -1, 7, false), (OlderEventsTrim {{}, 7, false}));

    // 260 minus 250 leaves ten to drop from the new end, listed oldest first.
    const QStringList newer = newerEventIDsToTrim(events, 250);
    EXPECT_EQ(newer,
              QStringList({"e251", "e252", "e253", "e254", "e255", "e256", "e257", "e258", "e259",
                           "e260"}));
    // A feed exactly as long as its window is left alone.
    EXPECT_TRUE(newerEventIDsToTrim(few, 40).isEmpty());
    EXPECT_TRUE(newerEventIDsToTrim(few, -2).isEmpty());
}

} // namespace

} // namespace feed_labels_test
