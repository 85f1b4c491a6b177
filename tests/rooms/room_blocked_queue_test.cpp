// The blocked lane's queue: which cards and in what order, its summary, the question and the
// unblock message, clipping by user-perceived characters, and source links.
#include "rooms/board/room_blocked_queue.h"
#include "rooms/setup/web_url.h"
#include "rooms/supervision/room_hot_potato.h"

#include <gtest/gtest.h>

namespace room_blocked_queue_test {

namespace {

using RoomBlockedQueue::BlockedCard;

// The moment from which the ages in the summaries are counted.
const QDateTime noon(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The status is set to "blocked" here regardless of the column the card is later put in.
RoomBoardTask blocked(const QString &id, std::optional<QString> reason,
                      std::optional<QString> updatedAt, std::optional<QString> agent = "codex")
{
    return RoomBoardTask::Fields {.taskObjectId = id,
                                  .title = "Card " + id,
                                  .status = "blocked",
                                  .agentID = std::move(agent),
                                  .blockerReason = std::move(reason),
                                  .updatedAt = std::move(updatedAt)};
}

// The empty "ready" column comes first, so the blocked one has to be found by its id and not by
// its position.
QList<RoomBoardColumn> withBlocked(QList<RoomBoardTask> cards)
{
    return {{"ready", "To Do", {}}, {"blocked", "Blocked", std::move(cards)}};
}

TEST(RoomBlockedQueue, TakesTheCardsWithAReasonOldestUpdateFirstThenById)
{
    // b has a blank reason and d has none, so both drop out. a is oldest; y and z share 11:00 and
    // fall back to their ids; c and e have no time and go last, again by id.
    const QList<BlockedCard> cards = RoomBlockedQueue::cards(withBlocked(
        {blocked("c", "Need a key", std::nullopt), blocked("b", " \n", "2026-03-01T10:00:00Z"),
         blocked("z", "\n Which API? \t", "2026-03-01T11:00:00Z"),
         blocked("y", "Same time", "2026-03-01T11:00:00Z"),
         blocked("a", "Early", "2026-03-01T09:00:00Z"), blocked("d", std::nullopt, std::nullopt),
         blocked("e", "No time", std::nullopt)}));
    QStringList ids;
    for (const BlockedCard &card : cards)
        ids << card.id;
    EXPECT_EQ(ids, (QStringList {"a", "y", "z", "c", "e"}));
    EXPECT_EQ(cards.at(2).reason, "Which API?");
    // The column decides, not the card's own status: a card marked blocked inside "ready" is not
    // taken.
    EXPECT_TRUE(RoomBlockedQueue::cards({{"ready", "To Do", {blocked("x", "R", {})}}}).isEmpty());
    EXPECT_FALSE(RoomBlockedQueue::summary({}, noon));
}

TEST(RoomBlockedQueue, SummarisesTheCountAndTheOldestAge)
{
    // Thirty seconds before noon is still too short to be given in minutes.
    const BlockedCard recent {"a", "A", "R", "codex", "2026-03-01T11:59:30Z"};
    EXPECT_EQ(RoomBlockedQueue::summary({recent}, noon),
              "1 card blocked on an answer · oldest just now");
    // Times with fractions of a second must be read too. This card is five minutes old and sets
    // the age, although it comes second in the list.
    const BlockedCard older {"b", "B", "R", std::nullopt, "2026-03-01T11:55:00.000Z"};
    EXPECT_EQ(RoomBlockedQueue::summary({recent, older}, noon),
              "2 cards blocked on an answer · oldest 5 minutes ago");
    // When no card has a time that can be read, the summary keeps the count and leaves the age
    // out.
    const BlockedCard unreadable {"c", "C", "R", std::nullopt, "yesterday-ish"};
    const BlockedCard undated {"d", "D", "R", std::nullopt, std::nullopt};
    EXPECT_EQ(RoomBlockedQueue::summary({unreadable, undated}, noon),
              "2 cards blocked on an answer");
}

TEST(RoomBlockedQueue, AsksEachCardOnceAndWordsTheUnblock)
{
    // The line break and the tab in the title each turn into a space, which keeps the question and
    // the unblock message on one line.
    const BlockedCard card {"obj_1", "Fix the\nlogin\tpage", "Which key?", std::nullopt,
                            std::nullopt};
    const ParsedDecisionRequest ask = RoomBlockedQueue::ask(card);
    // The id is built from the card's id and its update time. With no time the last part stays
    // empty, hence the closing colon.
    EXPECT_EQ(ask.requestId, "card:obj_1:");
    EXPECT_EQ(ask.question, "“Fix the login page” is blocked — Which key?");
    EXPECT_EQ(ask.agentId, "");
    EXPECT_EQ(ask.to, "human");
    EXPECT_EQ(ask.taskId, "obj_1");
    EXPECT_EQ(ask.needs, "decision");
    ASSERT_EQ(ask.options.size(), 2);
    EXPECT_EQ(ask.options.at(0).id, "__unblock");
    EXPECT_EQ(ask.options.at(0).label, "Let it continue");
    EXPECT_EQ(ask.options.at(1).detail,
              "Frees the card so the coordinator can hand it to someone.");
    EXPECT_EQ(RoomBlockedQueue::unblockMessage(card),
              "I unblocked “Fix the login page” (obj_1) — carry on with it, and say here if it "
              "is still stuck.");
    // obj_1 is named in the second argument and is skipped, which leaves obj_2. As its request id
    // holds the update time, a later update gives a different id.
    const BlockedCard other {"obj_2", "B", "R", "codex", "2026-03-01T10:00:00Z"};
    const QList<ParsedDecisionRequest> asks = RoomBlockedQueue::asks({card, other}, {"obj_1"});
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks.front().requestId, "card:obj_2:2026-03-01T10:00:00Z");
    EXPECT_EQ(asks.front().agentId, "codex");
}

TEST(RoomBlockedQueue, ClipsTheTitleAt80AndTheReasonAt240Characters)
{
    // The limits include the ellipsis: 100 characters become 79 and "…", 300 become 239 and "…".
    const QString title = QString(100, u'x');
    const QString reason = QString(300, u'y');
    const ParsedDecisionRequest ask
        = RoomBlockedQueue::ask({"id", title, reason, std::nullopt, std::nullopt});
    EXPECT_EQ(ask.question,
              "“" + QString(79, u'x') + "…” is blocked — " + QString(239, u'y') + "…");
}

TEST(RoomHotPotatoClip, CountsUserPerceivedCharacters)
{
    // Text exactly at the limit is left whole; one character more, and the last place goes to the
    // ellipsis.
    EXPECT_EQ(RoomHotPotato::clip("abc", 3), "abc");
    EXPECT_EQ(RoomHotPotato::clip("abcd", 3), "ab…");
    EXPECT_EQ(RoomHotPotato::clip("a\tb\nc", 5), "a b c");
    EXPECT_EQ(RoomHotPotato::clip(" \t a  b \n", 10), "a  b") << "inner runs of spaces stay";
    // Three people joined by zero-width joiners: several code points that a reader sees as one
    // character. Three of them therefore fit a limit of 3, though a count of code units would be
    // far higher.
    const QString family = QStringLiteral("👩‍👩‍👧");
    EXPECT_EQ(RoomHotPotato::clip(family + family + family, 3), family + family + family);
    EXPECT_EQ(RoomHotPotato::clip("ab" + family + family, 3), "ab…");
    // Four perceived characters against a limit of 3: "a" and the emoji stay, and the ellipsis
    // takes the third place.
    EXPECT_EQ(RoomHotPotato::clip("a" + family + "bc", 3), "a" + family + "…")
        << "a cut inside an emoji keeps it whole";
}

TEST(WebURL, AcceptsOnlyWebAddressesWithAHost)
{
    EXPECT_EQ(webURL("https://example.com/hooks/1"), QUrl("https://example.com/hooks/1"));
    // Scheme and host may be written in capitals.
    EXPECT_TRUE(webURL("HTTP://Example.com"));
    EXPECT_FALSE(webURL(std::nullopt));
    EXPECT_FALSE(webURL("mailto:someone@example.com"));
    EXPECT_FALSE(webURL("ftp://example.com/file"));
    // The third slash starts the path, so the host is empty although the scheme is right.
    EXPECT_FALSE(webURL("https:///nohost"));
    EXPECT_FALSE(webURL("file:///etc/passwd"));
    EXPECT_FALSE(webURL("not a url"));
}

} // namespace

} // namespace room_blocked_queue_test
