// Every hot-potato note and nudge, byte for byte: plurals, the 8-card list and its tail, clipped
// titles and reasons, and the stall texts of a mostly blocked board and of any other.
#include "rooms/supervision/room_hot_potato_texts.h"

#include <gtest/gtest.h>

namespace room_hot_potato_texts_test {

namespace {

using namespace RoomHotPotato;

// The title follows from the id, so "t1" is shown as “Card t1” (t1) in the lists below. Everything
// after the id can be left out, and a text that needs a lane, a time or a reason has to be given
// it.
Card card(const QString &id, const QString &lane = {}, std::optional<QString> updatedAt = {},
          std::optional<QString> reason = {})
{
    // An empty lane becomes no lane at all, the state of a card that was not selected as an open
    // one.
    return Card {id, "Card " + id, std::move(updatedAt),
                 lane.isEmpty() ? std::nullopt : std::optional(lane), std::move(reason)};
}

// Cards "t1" to "tn" with no time, lane or reason: enough for counts and lists, where the order is
// simply the one given.
QList<Card> numbered(int n)
{
    QList<Card> cards;
    for (int i = 1; i <= n; ++i)
        cards.append(card("t" + QString::number(i)));
    return cards;
}

// The part shared by the blocked review, the general stall nudge and the unblock nudge. It is
// written out here instead of being taken from the code under test, so a change to any one of
// those texts still fails.
const QString pose = QStringLiteral(
    "if it needs the person, POSE it — never describe it in prose: tallowin_publish_event on "
    "topic \"agent.message\" with payload.decision_request {id, question, options, to: "
    "\"human\", task_id: \"<that card's id>\", needs, recommended}, the question its agent's "
    "reason put as a choice, 2-5 options that are the ways out, recommended your pick; one "
    "question per room at a time, oldest block first");

} // namespace

TEST(HotPotatoTexts, ACardListShowsEightCardsAndCountsTheRest)
{
    // Eight cards fill the list without a tail. The ninth is not shown but counted, as "; +1
    // more", and the joining "; " is the same before the tail as between cards.
    const QString eight = "“Card t1” (t1); “Card t2” (t2); “Card t3” (t3); “Card t4” (t4); "
                          "“Card t5” (t5); “Card t6” (t6); “Card t7” (t7); “Card t8” (t8)";
    EXPECT_EQ(cardList(numbered(8)), eight);
    EXPECT_EQ(cardList(numbered(9)), eight + "; +1 more");
    EXPECT_EQ(cardList({}), "");
}

TEST(HotPotatoTexts, TitlesAreClippedAt80AndWrittenOnOneLine)
{
    Card titled = card("x");
    // 80 characters is the longest title kept whole. With 81 the first 79 stay and the ellipsis
    // takes the last place, so a clipped title is 80 characters long as well.
    titled.title = QString(80, 'a');
    EXPECT_EQ(cardList({titled}), "“" + QString(80, 'a') + "” (x)");
    titled.title = QString(81, 'a');
    EXPECT_EQ(cardList({titled}), "“" + QString(79, 'a') + "…” (x)");
    // A carriage return and line feed together become one space, not two, so a title can't break
    // the one-line message or leave gaps in it.
    titled.title = "Fix\r\nthe\tlogin";
    EXPECT_EQ(cardList({titled}), "“Fix the login” (x)");
}

TEST(HotPotatoTexts, ABlockedLineSaysWhatTheCardWaitsOn)
{
    EXPECT_EQ(blockedLine(card("b", "blocked", {}, QString("the API key"))),
              "“Card b” (b) — waiting on: the API key");
    // A reason made only of spaces is treated like none; otherwise the line would end after
    // "waiting on:".
    EXPECT_EQ(blockedLine(card("b", "blocked", {}, QString("   "))),
              "“Card b” (b) — no reason given");
    EXPECT_EQ(blockedLine(card("b", "blocked")), "“Card b” (b) — no reason given");
    // Reasons have their own, longer limit: 201 characters come out as 199 and an ellipsis, 200 in
    // all.
    EXPECT_EQ(blockedLine(card("b", "blocked", {}, QString(201, 'r'))),
              "“Card b” (b) — waiting on: " + QString(199, 'r') + "…");
    // The blocked list has the same cut as the plain one: eight lines, then the count of the rest.
    QList<Card> nine;
    for (int i = 1; i <= 9; ++i)
        nine.append(card("b" + QString::number(i), "blocked"));
    EXPECT_TRUE(blockedList(nine).endsWith("(b8) — no reason given; +1 more"));
}

TEST(HotPotatoTexts, MostlyBlockedNeedsTwoBlockedAndNoMoreToDo)
{
    // Two blocked against two To Do is already enough, as a tie counts for the blocked side. The
    // card in progress is on neither side of the comparison.
    EXPECT_TRUE(mostlyBlocked({card("a", "blocked"), card("b", "blocked"), card("c", "ready"),
                               card("d", "ready"), card("e", "progress")}));
    // One blocked card is too few even with nothing in To Do to outweigh it.
    EXPECT_FALSE(mostlyBlocked({card("a", "blocked")}));
    // Three To Do cards outnumber the two blocked ones, so the general stall text applies.
    EXPECT_FALSE(mostlyBlocked({card("a", "blocked"), card("b", "blocked"), card("c", "ready"),
                                card("d", "ready"), card("e", "ready")}));
    EXPECT_FALSE(mostlyBlocked({card("a"), card("b")})) << "cards without a lane count for neither";
}

TEST(HotPotatoTexts, BlockedCardsWithoutATimeComeLastInTheirOrder)
{
    // "later" is no readable time and is treated like a missing one. "none1" and "junk" therefore
    // both go to the end and keep the order they were given in, which takes a stable sort. "r"
    // drops out because it is not blocked.
    const QList<Card> open {card("none1", "blocked"),
                            card("late", "blocked", QString("2026-03-01T10:00:00Z")),
                            card("r", "ready"), card("junk", "blocked", QString("later")),
                            card("early", "blocked", QString("2026-03-01T08:00:00Z"))};
    QStringList order;
    for (const Card &c : blockedOldestFirst(open))
        order.append(c.id);
    EXPECT_EQ(order, QStringList({"early", "late", "none1", "junk"}));
}

TEST(HotPotatoTexts, PickupNoteAndNudge)
{
    // The line break in the name must come out as a space, as must the tab in the board's name
    // below.
    const QList<Free> two {{"claude", "Claude\nCode"}, {"codex", "Codex"}};
    EXPECT_EQ(pickupNote("Launch\tplan", numbered(5), two, "Lead"),
              "🥔 5 cards waiting in To Do on “Launch plan” with 2 agents free (Claude Code, "
              "Codex). Asked Lead to hand them out.");
    // Card and agent each take their own singular, while "hand them out" stays the same for one
    // card.
    EXPECT_EQ(
        pickupNote("Launch", numbered(1), {two[1]}, "Lead"),
        "🥔 1 card waiting in To Do on “Launch” with 1 agent free (Codex). Asked Lead to "
        "hand them out.");
    // The number to hand out follows the free agents, not the waiting cards: five cards and two
    // agents give "hand out 2 cards". Each agent is listed by id with the name in brackets, since
    // the id is what a mention needs.
    EXPECT_EQ(
        pickupNudge("Launch", numbered(5), two),
        "Board check on “Launch” — 5 cards sitting in To Do, and these agents are free right now: "
        "claude (Claude Code), codex (Codex). A card in To Do is work nobody has started, so it "
        "should not stay there: hand out 2 cards NOW, one to each free agent, whoever fits each "
        "best, ONE CARD PER MESSAGE, by calling tallowin_publish_event with that agent "
        "@mentioned in the text and payload.task_id set to that card's id — naming the card in "
        "prose alone does not hand it over. Cards, oldest first: “Card t1” (t1); “Card t2” (t2); "
        "“Card t3” (t3); “Card t4” (t4); “Card t5” (t5). If a card genuinely has nobody suited "
        "to it, say so in the room rather than leaving it silent.");
    // With one agent free the same five cards give one hand-out, and "card" turns singular with
    // that number, not with the five.
    EXPECT_TRUE(pickupNudge("Launch", numbered(5), {two[1]}).contains("hand out 1 card NOW"));
}

TEST(HotPotatoTexts, BlockedReviewNoteAndNudge)
{
    // Verb and pronoun change with the count as well as the noun: "has" and "it is" here, "have"
    // and "they are" for two cards below.
    EXPECT_EQ(
        blockedReviewNote("Launch", numbered(1), "Lead"),
        "🧊 1 card has been sitting in Blocked on “Launch” for a while. Asked Lead to check "
        "whether it is still stuck.");
    EXPECT_EQ(
        blockedReviewNote("Launch", numbered(2), "Lead"),
        "🧊 2 cards have been sitting in Blocked on “Launch” for a while. Asked Lead to "
        "check whether they are still stuck.");
    // Nine cards make the nudge carry the list's "+1 more" tail. The expected list is built with
    // cardList, whose exact output has its own test above.
    EXPECT_EQ(blockedReviewNudge("Launch", numbered(9)),
              "Blocked review on “Launch” — 9 cards have been in Blocked a while, and a blocker "
              "that has gone stale looks exactly like one that is still real. For each, work out "
              "whether it still holds: if it can go on now, call tallowin_unblock_task with that "
              "card's id (or hand it to whoever can, ONE CARD PER MESSAGE, with payload.task_id "
              "set); if it is waiting on something that will never arrive, call "
              "tallowin_release_task so it goes back to To Do; "
                  + pose
                  + ". Do not leave a card blocked without an answer. Cards, longest wait first: "
                  + cardList(numbered(9)) + ".");
    EXPECT_TRUE(blockedReviewNudge("L", numbered(1)).contains("— 1 card has been in Blocked"));
}

TEST(HotPotatoTexts, StallTextsOfABoardThatIsNotMostlyBlocked)
{
    // One blocked card beside one To Do card is not mostly blocked, so both are counted together
    // as open and the general texts are used.
    const QList<Card> open {card("r1", "ready"), card("b1", "blocked")};
    EXPECT_EQ(
        stallNote("Launch", open, "Lead"),
        "🕰️ Nothing is moving on “Launch” and nobody is working — 2 cards still open. "
        "Asked Lead to take stock.");
    // The opening sign is spelled out in bytes because part of it is invisible in the literal
    // above; an editor could drop that part without anyone noticing.
    EXPECT_TRUE(stallNote("Launch", open, "Lead")
                    .startsWith(QString::fromUtf8("\xF0\x9F\x95\xB0\xEF\xB8\x8F ")));
    // One text covers all three open lanes, even though nothing is in progress here. The cards are
    // listed in the order passed in, so sorting them oldest first is up to the caller.
    EXPECT_EQ(stallNudge("Launch", open),
              "Board check on “Launch” — nothing is moving and nobody is working right now, but "
              "the board is not finished. Move it NOW, this turn: hand every To Do card to an "
              "agent who fits (ONE CARD PER MESSAGE, with the agent @mentioned and "
              "payload.task_id set — wake them with tallowin_wake_agents if nobody is online). "
              "For anything In Progress whose agent has gone quiet, first check whether it is "
              "genuinely stuck or just mid-turn; if it is stuck or gone, re-deal it the same way "
              "or block it with the reason. For anything Blocked, its agent is waiting on an "
              "answer: give it, hand the card to someone who can clear it, or "
                  + pose
                  + ". Do not end your turn with a To Do card that has no owner. Cards, oldest "
                    "first: “Card r1” (r1); “Card b1” (b1).");
    // The "3 times" is part of the sentence, not an argument. It has to agree with the number of
    // idle asks after which the stall decision gives up, which is also three.
    EXPECT_EQ(
        exhaustedNote("Launch", {card("r1", "ready")}, "Lead"),
        "🛑 Asked Lead 3 times to move “Launch” and 1 card still has not moved. Needs a "
        "human.");
    EXPECT_EQ(
        exhaustedNote("Launch", open, "Lead"),
        "🛑 Asked Lead 3 times to move “Launch” and 2 cards still have not moved. Needs a "
        "human.");
}

TEST(HotPotatoTexts, StallTextsOfAMostlyBlockedBoard)
{
    // Four open cards, two of them blocked against one To Do. "b2" has a time and "b1" has none,
    // so the nudge lists "b2" first although "b1" comes first here.
    const QList<Card> open {card("b1", "blocked", {}, QString("the key")), card("r1", "ready"),
                            card("b2", "blocked", QString("2026-03-01T08:00:00Z")),
                            card("p1", "progress")};
    EXPECT_EQ(
        stallNote("Launch", open, "Lead"),
        "🕰️ Nothing is moving on “Launch” and nobody is working — 4 cards still open, "
        "2 of them Blocked. Asked Lead to unblock them.");
    // Blocked cards are listed with their reasons and To Do cards without. "p1" is named in
    // neither list: it counts towards the 4 open cards and brings in the sentence about In
    // Progress.
    const QString unblock
        = "Unblock check on “Launch” — nothing is moving and nobody is working right now, and 2 "
          "of 4 open cards are Blocked. Unblock them NOW, this turn, one card at a time. Each "
          "blocked card's agent is waiting on an answer: read its reason; if the answer is "
          "yours, give it to that agent and call tallowin_unblock_task with the card's id; if "
          "someone else can clear it, hand it to them (ONE CARD PER MESSAGE, with the agent "
          "@mentioned and payload.task_id set); if it waits on something that will never "
          "arrive, call tallowin_release_task so it goes back to To Do, then deal it; "
        + pose
        + ". Then hand every To Do card to an agent who fits. For anything In Progress whose "
          "agent has gone quiet, first check whether it is genuinely stuck or just mid-turn "
          "before you re-deal it. Do not end your turn with a card still Blocked and no answer "
          "given. Blocked, longest wait first: “Card b2” (b2) — no reason given; “Card b1” (b1) "
          "— waiting on: the key. To Do, oldest first: “Card r1” (r1).";
    EXPECT_EQ(unblockNudge("Launch", open), unblock);
    // For a mostly blocked board the stall nudge is exactly the unblock nudge, so a caller doesn't
    // have to choose between them.
    EXPECT_EQ(stallNudge("Launch", open), unblock);
    // Only the two blocked cards are counted here, not the four open ones that the note above
    // mentions.
    EXPECT_EQ(
        exhaustedNote("Launch", open, "Lead"),
        "🛑 Asked Lead 3 times to unblock “Launch” and 2 cards are still Blocked. Needs a "
        "human.");
}

TEST(HotPotatoTexts, TheUnblockCheckLeavesOutWhatTheBoardLacks)
{
    // With nothing in progress the sentence about quiet agents goes, and with nothing in To Do so
    // does the closing list. The sentence about handing out To Do cards is fixed and stays.
    // Neither card has a time, so they keep the order given.
    const QList<Card> open {card("b1", "blocked"), card("b2", "blocked")};
    EXPECT_EQ(unblockNudge("L", open),
              "Unblock check on “L” — nothing is moving and nobody is working right now, and 2 of "
              "2 open cards are Blocked. Unblock them NOW, this turn, one card at a time. Each "
              "blocked card's agent is waiting on an answer: read its reason; if the answer is "
              "yours, give it to that agent and call tallowin_unblock_task with the card's id; if "
              "someone else can clear it, hand it to them (ONE CARD PER MESSAGE, with the agent "
              "@mentioned and payload.task_id set); if it waits on something that will never "
              "arrive, call tallowin_release_task so it goes back to To Do, then deal it; "
                  + pose
                  + ". Then hand every To Do card to an agent who fits. Do not end your turn with "
                    "a card still Blocked and no answer given. Blocked, longest wait first: “Card "
                    "b1” (b1) — no reason given; “Card b2” (b2) — no reason given.");
    // Called directly, the nudge accepts a single blocked card, and noun and verb both turn
    // singular. It doesn't test for a mostly blocked board itself; stallNudge makes that choice,
    // as the next line shows.
    EXPECT_TRUE(unblockNudge("L", {card("b1", "blocked")}).contains("1 of 1 open card is Blocked"));
    EXPECT_FALSE(stallNudge("L", {card("b1", "blocked")}).startsWith("Unblock"))
        << "one blocked card is not mostly blocked";
}

TEST(HotPotatoTexts, NotRunningNote)
{
    // Zero takes the plural, "0 cards still need", and gets the full sentence like any other
    // count.
    EXPECT_EQ(
        notRunningNote("Launch", 0, "Lead"),
        "⏸ Lead isn’t running, so nobody was asked to move “Launch” — 0 cards still need "
        "attention. Start Lead to continue.");
    EXPECT_EQ(
        notRunningNote("Launch", 1, "Lead"),
        "⏸ Lead isn’t running, so nobody was asked to move “Launch” — 1 card still needs "
        "attention. Start Lead to continue.");
    // The two spaces before "isn" are the ones on either side of the missing name. Comparing bytes
    // also shows that a plain space follows the sign directly.
    EXPECT_TRUE(notRunningNote("", 1, "").startsWith(QString::fromUtf8("\xE2\x8F\xB8  isn")))
        << "no variation selector; an empty name leaves its place empty";
}

} // namespace room_hot_potato_texts_test
