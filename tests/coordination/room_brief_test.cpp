// The one-line room brief a dispatch carries: which events and decisions it shows, and how.
#include "coordination/delivery/room_brief.h"
#include "tallowin_kit/text_rules.h"

#include <gtest/gtest.h>

namespace room_brief_test {

using TallowinKit::CoordinationEvent;

namespace {

// The default source is not the agent the briefs are made for, so such an event is never left out
// as the agent's own. The id follows from the seq unless a test needs two events with the same
// seq.
CoordinationEvent event(qint64 seq, const QString &type, const QString &source = "ana",
                        const QString &id = {})
{
    CoordinationEvent e;
    e.id = id.isEmpty() ? QStringLiteral("ev_%1").arg(seq) : id;
    e.type = type;
    e.source = source;
    e.seq = seq;
    return e;
}

// Keeps the order of the selection, so a comparison checks the sorting as well as the choice.
QList<qint64> seqs(const BriefEvents &selected)
{
    QList<qint64> all;
    for (const CoordinationEvent &e : selected.events)
        all << e.seq;
    return all;
}

DecisionRecord decision(const QString &title, const QString &createdAt,
                        const QString &status = "active")
{
    DecisionRecord d;
    d.id = title;
    d.title = title;
    d.status = status;
    d.createdAt = createdAt;
    return d;
}

// Pads to two digits, as ISO dates need: day(7) is "2026-03-07T10:00:00Z". Meant for days 1 to 31.
QString day(int n)
{
    return QStringLiteral("2026-03-%1T10:00:00Z").arg(n, 2, 10, QLatin1Char('0'));
}

QStringList titles(const BriefDecisions &selected)
{
    QStringList all;
    for (const DecisionRecord &d : selected.decisions)
        all << d.title;
    return all;
}

// Leaves the parenthesis open; the expected texts add the sections and the closing one. A brief
// with nothing to say does not have this opening either, but is an empty string.
const QString opening
    = QStringLiteral("  (Room brief from Tallowin — the room's state as recorded, not your memory "
                     "of it.");

} // namespace

TEST(BriefEventsTest, KeepsTheNewestTwelveOfTheMessagesBetweenHighWaterAndTrigger)
{
    QList<CoordinationEvent> events;
    for (qint64 seq = 1; seq <= 20; ++seq)
        events << event(seq, "agent.message");
    // Both bounds are exclusive: above 2 and below 18 leaves 3 to 17. Of those fifteen the oldest
    // three are cut to fit the limit of twelve, and they are counted as omitted.
    const BriefEvents selected = selectBriefEvents(events, 2, 18, "claude", {}, 12);
    EXPECT_EQ(selected.omitted, 3); // 3..17 qualify: fifteen
    EXPECT_EQ(seqs(selected), (QList<qint64> {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));

    // Without a high-water mark the selection starts at the first event and still stops before the
    // trigger, 3.
    EXPECT_EQ(seqs(selectBriefEvents(events, std::nullopt, 3, "claude", {}, 12)),
              (QList<qint64> {1, 2}));
}

TEST(BriefEventsTest, ShowsMessageLikeTypesOnly)
{
    // The type is compared without regard to case. The trigger of 100 and the limit of twelve cut
    // nothing here, so the two missing events are left out for their type alone.
    const QList<CoordinationEvent> events {
        event(1, "agent.message"), event(2, "HUMAN.Message"),    event(3, "message"),
        event(4, "chatter"),       event(5, "cursor.to_claude"), event(6, "consult.reply"),
        event(7, "task.claimed"),  event(8, "coordinator.note")};
    EXPECT_EQ(seqs(selectBriefEvents(events, std::nullopt, 100, "claude", {}, 12)),
              (QList<qint64> {1, 2, 3, 4, 5, 6}));
}

TEST(BriefEventsTest, LeavesOutTheAgentsOwnAndExcludedEventsAndSortsBySeq)
{
    // Both "claude-mcp" and "Claude" count as the agent "claude", and event 3 goes because its id
    // is excluded, which leaves 5.
    const QList<CoordinationEvent> events {
        event(5, "agent.message", "bob"), event(2, "agent.message", "claude-mcp"),
        event(3, "agent.message", "bob", "skip"), event(1, "agent.message", "Claude")};
    EXPECT_EQ(seqs(selectBriefEvents(events, std::nullopt, 100, "claude", {"skip"}, 12)),
              (QList<qint64> {5}));
    // Events 4, 1 and 4 come out as 1, 4, 4. The two with equal seq keep the order they came in,
    // "x" before "z".
    const QList<CoordinationEvent> ordered {event(4, "message", "a", "x"),
                                            event(1, "message", "a", "y"),
                                            event(4, "message", "a", "z")};
    const BriefEvents sorted = selectBriefEvents(ordered, std::nullopt, 9, "claude", {}, 12);
    ASSERT_EQ(sorted.events.size(), 3);
    EXPECT_EQ(sorted.events.at(1).id, "x");
    EXPECT_EQ(sorted.events.at(2).id, "z");
}

TEST(BriefDecisionsTest, ShowsTheOldestFiveNewOnesNewestFirstAndMovesTheHighWater)
{
    QList<DecisionRecord> decisions;
    for (int n = 1; n <= 9; ++n)
        decisions << decision(QStringLiteral("d%1").arg(n), day(n));
    // The mark itself is excluded, so d3 to d9 are new. The oldest five of them are taken and then
    // shown newest first.
    const QDateTime mark = QDateTime::fromString(day(2), Qt::ISODate);
    const BriefDecisions first = selectBriefDecisions(decisions, false, mark, 5);
    EXPECT_EQ(titles(first), (QStringList {"d7", "d6", "d5", "d4", "d3"}));
    // The mark moves to the newest decision shown, d7, and not to the newest one known. Moving it
    // to d9 would mean that d8 and d9 were never shown.
    EXPECT_EQ(first.highWater, QDateTime::fromString(day(7), Qt::ISODate));
    const BriefDecisions second = selectBriefDecisions(decisions, false, first.highWater, 5);
    EXPECT_EQ(titles(second), (QStringList {"d9", "d8"}));

    const BriefDecisions none = selectBriefDecisions(decisions, false, second.highWater, 5);
    EXPECT_TRUE(none.decisions.isEmpty());
    // A brief with nothing new leaves the mark where it was.
    EXPECT_EQ(none.highWater, second.highWater);
    // A first brief ignores the high-water mark.
    EXPECT_EQ(titles(selectBriefDecisions(decisions, true, second.highWater, 5)),
              (QStringList {"d5", "d4", "d3", "d2", "d1"}));
}

TEST(BriefDecisionsTest, DropsSupersededAndUndatedDecisions)
{
    // The status is compared without regard to case, and a date that does not parse takes the
    // decision out, as it could not be placed against the mark.
    const QList<DecisionRecord> decisions {decision("old", day(1), "SuperSeded"),
                                           decision("undated", "yesterday"),
                                           decision("kept", day(2))};
    EXPECT_EQ(titles(selectBriefDecisions(decisions, true, std::nullopt, 5)),
              (QStringList {"kept"}));
}

TEST(RoomBriefTest, FirstBriefOfTheExample)
{
    RoomBriefInput input;
    input.isFirstBrief = true;
    input.waitingOn = {"review the login page"};
    input.messageLines = {"ana: hi", "bob: hello"};
    EXPECT_EQ(roomBriefText(input),
              opening
                  + " Still waiting on: review the login page. Recent room messages "
                    "(oldest→newest): ana: hi  |  bob: hello.)");
    EXPECT_EQ(roomBriefText({}), QString());
}

TEST(RoomBriefTest, LaterBriefNamesNewDecisionsAndOmittedMessages)
{
    RoomBriefInput input;
    // The line break inside the first message becomes a space, so the brief stays on one line. The
    // blank entry is dropped and does not add to the omitted count, which stays at 3.
    input.messageLines = {"ana:\nhi", "  ", "bob: hello"};
    input.omittedCount = 3;
    // A title is cut to 120 characters with the ellipsis included: 119 of the 130 remain, plus the
    // "…".
    input.decisionTitles = {"Use Postgres", QString(130, u'x')};
    EXPECT_EQ(roomBriefText(input),
              opening + " New binding decision(s): \"Use Postgres\"; \"" + QString(119, u'x')
                  + "…\". Room messages you have not been shown yet (oldest→newest): (3 earlier "
                    "not shown) ana: hi  |  bob: hello.)");
}

TEST(RoomBriefTest, ListsEightWaitingOnTextsAndFiveDecisions)
{
    RoomBriefInput input;
    input.isFirstBrief = true;
    for (int n = 1; n <= 9; ++n) {
        // Nine of each go in, and the ninth ask and the last four titles disappear without a note
        // in the text.
        input.waitingOn << QStringLiteral("w%1").arg(n);
        input.decisionTitles << QStringLiteral("t%1").arg(n);
    }
    EXPECT_EQ(roomBriefText(input),
              opening
                  + " Still waiting on: w1; w2; w3; w4; w5; w6; w7; w8. Binding decisions in "
                    "this room: \"t1\"; \"t2\"; \"t3\"; \"t4\"; \"t5\".)");
}

TEST(RoomBriefTest, CutsLongBriefsAtTheirLimitInCharacters)
{
    RoomBriefInput input;
    input.isFirstBrief = true;
    for (int n = 0; n < 8; ++n)
        input.waitingOn << QString(239, u'ä') + QStringLiteral("🇳🇿"); // 240 characters
    for (int n = 0; n < 5; ++n)
        input.decisionTitles << QString(120, u'é');
    for (int n = 0; n < 12; ++n)
        input.messageLines << QString(140, u'm');
    // The asks come to 8 × 240 and the titles to 5 × 120, 2520 characters before any message, so
    // both kinds of brief run over. The limit is 3200 for a first brief and 2600 for a later one,
    // and the closing "…)" counts toward it.
    const QString first = roomBriefText(input);
    EXPECT_EQ(TallowinKit::TextRules::graphemeCount(first), 3200);
    EXPECT_TRUE(first.endsWith(QStringLiteral("…)")));
    input.isFirstBrief = false;
    EXPECT_EQ(TallowinKit::TextRules::graphemeCount(roomBriefText(input)), 2600);
}

TEST(RoomMessagesBlockTest, CutsLinesAndDropsTheOldestUntilTheBlockFits)
{
    // A line of 300 is cut to 239 characters and an ellipsis, 240 in all; the last full stop
    // belongs to the block.
    const std::optional<QString> longLine = roomMessagesBlock(true, {QString(300, u'a')}, 0);
    ASSERT_TRUE(longLine);
    EXPECT_TRUE(longLine->endsWith(QString(239, u'a') + QStringLiteral("….")));

    QStringList lines;
    // Each line is 200 characters long and has its own letter, from "a" to "l", so the checks can
    // tell which ones were dropped.
    for (int n = 0; n < 12; ++n)
        lines << QString(199, QChar(u'a' + n)) + u'.';
    // Eight lines fit, "e" to "l". The four dropped here are added to the one already omitted,
    // which gives the "5 earlier not shown".
    const std::optional<QString> block = roomMessagesBlock(false, lines, 1);
    ASSERT_TRUE(block);
    // Nine lines of 200 and eight separators of 5 are 1840; eight lines are 1635.
    EXPECT_TRUE(block->contains(QStringLiteral("(5 earlier not shown) ") + QString(199, u'e')));
    EXPECT_FALSE(block->contains(QString(199, u'd')));

    EXPECT_TRUE(roomMessagesBlock(false, {QString(5000, u'z')}, 0)); // one line always stays
    // Blank lines leave nothing to show, so there is no block, even though four messages were
    // omitted.
    EXPECT_FALSE(roomMessagesBlock(true, {" ", "\n"}, 4));
}

} // namespace room_brief_test
