// Room watch passes on a manual clock with doubles for the delivery (terminal, monitor, notes,
// resume question): which ask goes out, what is noted, and what the memory keeps between passes.
#include "rooms/supervision/room_watch.h"

#include "rooms/supervision/room_resume.h"

#include "hot_potato_fixtures.h"
#include "manual_clock.h"
#include "room_watch_doubles.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

namespace room_watch_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::ManualClock;

const QDateTime launch(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

using RoomWatchDoubles::Holds;
using RoomWatchDoubles::Log;
using RoomWatchDoubles::RecordingDelivery;
using RoomWatchDoubles::Usage;
using RoomWatchDoubles::Working;

// The card's creation at 09:00 lies three hours before the launch, so the update time decides
// whether the card counts as touched since then.
RoomBoardTask task(const QString &id, std::optional<QString> updatedAt = std::nullopt)
{
    return HotPotatoFixtures::task(id, "2026-03-01T09:00:00Z", std::move(updatedAt));
}

using HotPotatoFixtures::board;

// Cards updated after the launch, so no resume question holds them back.
QString fresh()
{
    return launch.addSecs(60).toString(Qt::ISODate);
}

class RoomWatchPass : public testing::Test
{
protected:
    RoomWatchPass()
    {
        resumes.launchedAt(); // the launch is now
        // Puts the first pass at launch + 120 s, so that fresh() at + 60 s is after the launch but
        // not in the future.
        clock.advance(120s);
    }

    RoomWatchServices services(bool withDelivery = true)
    {
        return {clock, working, usage, holds, resumes, log, withDelivery ? &delivery : nullptr};
    }

    RoomWatch::Input room(QList<RoomBoardColumn> columns)
    {
        RoomWatch::Input input;
        input.roomID = "wp_1";
        input.memoryKey = "wp_1|";
        input.scope = "wp_1";
        input.boardLabel = "Launch";
        input.columns = std::move(columns);
        input.cast = {rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"}),
                      rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
        // The cast knows the coordinator as claude while the id says claude-code: the pass matches
        // the two, and nudges go to claude, but the resume question carries the id as given.
        input.coordinatorID = "claude-code";
        input.boardLoaded = true;
        input.rosterKnown = true;
        return input;
    }

    // Someone of the room is seen working, so the board is not stalled.
    RoomWatch::Input withBusyBystander(RoomWatch::Input input)
    {
        // gemini stays in the fixture's working set for the later passes of the test, too. It is
        // busy, so claude and codex remain the free ones.
        input.cast.append(rosterAgent("gemini", "Gemini", {.kind = "claude", .status = "online"}));
        working.working.insert("gemini");
        return input;
    }

    void pass(const RoomWatch::Input &input, bool withDelivery = true)
    {
        // The services are built anew for each pass; what is remembered between passes lives in
        // watch.
        watch.tick(input, services(withDelivery));
    }

    ManualClock clock {launch};
    Working working;
    Usage usage;
    Holds holds;
    RoomResumeRegistry resumes {clock};
    Log log;
    RecordingDelivery delivery;
    RoomWatch watch;
};

} // namespace

TEST_F(RoomWatchPass, IdleToDoCardsWithAFreeAgentTypeOneNudgeAndPostOneNote)
{
    const RoomWatch::Input input = withBusyBystander(room(board({task("r1", fresh())})));
    pass(input);
    ASSERT_EQ(delivery.nudges.size(), 1);
    EXPECT_EQ(delivery.nudges[0][0], "claude");
    EXPECT_EQ(delivery.nudges[0][1], "wp_1");
    EXPECT_TRUE(
        delivery.nudges[0][2].startsWith("Board check on “Launch” — 1 card sitting in To Do"));
    ASSERT_EQ(delivery.notes.size(), 1);
    EXPECT_EQ(
        delivery.notes[0].text,
        "🥔 1 card waiting in To Do on “Launch” with 2 agents free (Claude, Codex). Asked "
        "Claude to hand them out.");
    EXPECT_EQ(delivery.notes[0].scope, "wp_1");
    // The whole object is compared, so an ask that may be repeated carries no "final" key, unlike
    // the closing notes further down.
    EXPECT_EQ(delivery.notes[0].payload,
              (QJsonObject {{"kind", "board_idle"},
                            {"target_agent_id", "claude"},
                            {"coordinator_agent_id", ""},
                            {"detail", "r1"}}));
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 1) << "the same cards wait 900 s";
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(RoomWatchPass, PickupReasksAfterTheCooldownOnNewCardsAndAfter900sOnTheSame)
{
    const RoomWatch::Input one = withBusyBystander(room(board({task("r1", fresh())})));
    RoomWatch::Input two = one;
    // Same cast and memory key as one, so the added card r2 is the sole difference the watch can
    // see.
    two.columns = board({task("r1", fresh()), task("r2", fresh())});
    pass(one);
    clock.advance(29s);
    pass(two);
    EXPECT_EQ(delivery.nudges.size(), 1) << "cooldown";
    clock.advance(1s);
    pass(two);
    EXPECT_EQ(delivery.nudges.size(), 2) << "other cards after 30 s";
    // The 900 s run from the second nudge, at 30 s, so the third falls at 930 s.
    clock.advance(899s);
    pass(two);
    EXPECT_EQ(delivery.nudges.size(), 2);
    clock.advance(1s);
    pass(two);
    EXPECT_EQ(delivery.nudges.size(), 3);
}

TEST_F(RoomWatchPass, ABoardNobodyWorksOnStallsWhilePickupWaits)
{
    // No bystander here: claude and codex are both idle. The first pass still asks for pickup; at
    // 30 s pickup is waiting out its 900 s for r1, which leaves the turn to the stall.
    const RoomWatch::Input input = room(board({task("r1", fresh())}));
    pass(input);
    clock.advance(30s);
    pass(input);
    ASSERT_EQ(delivery.nudges.size(), 2);
    EXPECT_TRUE(delivery.nudges[1][2].startsWith("Board check on “Launch” — nothing is moving"));
    EXPECT_TRUE(delivery.notes[1].text.startsWith("🕰️ Nothing is moving on “Launch”"));
    // Counted from the stall's own nudge at 30 s: silent at 209 s, asked again at 210 s.
    clock.advance(179s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 2);
    clock.advance(1s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 3) << "the stall asks again after 180 s";
}

TEST_F(RoomWatchPass, BlockedReviewReasksAfterFourHours)
{
    working.working = {"codex"}; // nobody free: pickup holds
    // 9000 s is two and a half hours before the launch. A card last touched before the launch
    // would raise the resume question first, so the answer "continue" is recorded beforehand.
    const QString old = launch.addSecs(-9000).toString(Qt::ISODate);
    RoomWatch::Input input = room(board({}, {}, {task("b1", old)}));
    resumes.recordAnswer(resumes.key("wp_1"), "continue");
    pass(input);
    ASSERT_EQ(delivery.nudges.size(), 1);
    EXPECT_TRUE(delivery.nudges[0][2].startsWith("Blocked review on “Launch”"));
    EXPECT_TRUE(delivery.notes[0].text.startsWith("🧊 1 card has been sitting in Blocked"));
    clock.advance(14399s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 1);
    clock.advance(1s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 2);
}

TEST_F(RoomWatchPass, ThreeStallAsksWithoutAnAnswerGiveOneExhaustedNote)
{
    // A card in progress whose agent went quiet: nobody free, nothing stale, nobody working.
    RoomBoardTask::Fields claimed = task("p1", fresh()).fields();
    claimed.agentID = "codex";
    const RoomWatch::Input input = room(board({}, {claimed}));
    working.working = {"claude"};
    working.unobserved = {"claude"};
    // Asks at 0, 180 and 360 s, spaced by the stall's own wait. seq stays empty, so none of them
    // counts as answered.
    for (int ask = 0; ask < 3; ++ask) {
        pass(input);
        clock.advance(180s);
    }
    EXPECT_EQ(delivery.nudges.size(), 3);
    // The first of these passes, at 540 s, posts the closing note; those at 720 and 900 s add
    // nothing.
    for (int later = 0; later < 3; ++later) {
        pass(input);
        clock.advance(180s);
    }
    EXPECT_EQ(delivery.nudges.size(), 3);
    ASSERT_EQ(delivery.notes.size(), 4);
    EXPECT_EQ(delivery.notes[3].text,
              "🛑 Asked Claude 3 times to move “Launch” and 1 card still "
              "has not moved. Needs a human.");
    EXPECT_EQ(delivery.notes[3].payload.value("final"), true);
    EXPECT_EQ(delivery.notes[3].payload.value("detail"), "p1");
}

TEST_F(RoomWatchPass, AnAnswerToTheLastStallAskWithACardInProgressHoldsTheNextOne)
{
    RoomBoardTask::Fields claimed = task("p1", fresh()).fields();
    claimed.agentID = "codex";
    const RoomWatch::Input input = room(board({}, {claimed}));
    working.working = {"claude"};
    working.unobserved = {"claude"};
    // The newest publish at the time of the ask. It is what the next pass compares with: 5 is
    // later than 4 and lies in wp_1, so the coordinator has answered and is left alone.
    delivery.seq = 4;
    pass(input);
    delivery.seq = 5; // the coordinator published into the room
    clock.advance(180s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 1);
    delivery.publishScope = "elsewhere";
    // Same instant as the pass before: a pass that was held does not start the 180 s again.
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 2) << "an answer elsewhere is no answer";
}

TEST_F(RoomWatchPass, AnOfflineCoordinatorWithoutATerminalIsNotedOncePerSetOfCards)
{
    delivery.terminalLive = false;
    RoomWatch::Input input = room(board({task("a", fresh()), task("b", fresh())}));
    // No status for claude, so the coordinator counts as offline; codex is online and free.
    input.cast = {rosterAgent("claude", "Claude", {.kind = "claude"}),
                  rosterAgent("codex", "Codex", {.kind = "claude", .status = "online"})};
    pass(input);
    // The log line is about the missing ask note; the note that nobody was asked is posted all the
    // same.
    EXPECT_EQ(log.lines,
              QStringList({"[hot-potato] claude could not be reached — no note published"}));
    ASSERT_EQ(delivery.notes.size(), 1);
    EXPECT_EQ(delivery.notes[0].text,
              "⏸ Claude isn’t running, so nobody was asked to move "
              "“Launch” — 2 cards still need attention. Start Claude to "
              "continue.");
    EXPECT_EQ(delivery.notes[0].payload.value("final"), true);
    clock.advance(900s);
    pass(input);
    EXPECT_EQ(delivery.notes.size(), 1) << "a and b were named already";
    input.columns = board({task("a", fresh()), task("c", fresh())});
    clock.advance(900s);
    pass(input);
    EXPECT_EQ(delivery.notes.size(), 2) << "c is new";
    // claude is reached now, which posts the usual ask note, the third, and clears the named
    // cards. When the terminal is gone again, a is reported anew in the fourth.
    delivery.terminalLive = true;
    input.columns = board({task("a", fresh())});
    clock.advance(900s);
    pass(input);
    delivery.terminalLive = false;
    clock.advance(900s);
    pass(input);
    EXPECT_EQ(delivery.notes.size(), 4) << "once reached, a may be named again";
    EXPECT_TRUE(delivery.notes[3].text.contains("1 card still needs attention"));
}

TEST_F(RoomWatchPass, InterruptedCardsGiveOneResumeQuestionAskedAgainAfterAFailedPost)
{
    const QString before = launch.addSecs(-60).toString(Qt::ISODate);
    const RoomWatch::Input input = room(board({task("r1", before)}));
    // The post fails, so the state falls back to Unasked and the next pass asks again, with no
    // time in between: the question is under no cooldown. The double never suspends, so the
    // outcome can be read right after pass().
    delivery.questionLands = false;
    pass(input);
    EXPECT_EQ(delivery.questions, QStringList({"wp_1@claude-code"}));
    EXPECT_TRUE(delivery.nudges.isEmpty());
    EXPECT_EQ(resumes.answerState(resumes.key("wp_1")), RoomResume::State::Unasked);
    EXPECT_EQ(log.lines.last(), "[resume] question for room wp_1 did not land — will ask again");
    delivery.questionLands = true;
    pass(input);
    EXPECT_EQ(delivery.questions.size(), 2);
    EXPECT_EQ(resumes.answerState(resumes.key("wp_1")), RoomResume::State::Pending);
    EXPECT_EQ(log.lines.last(), "[resume] asked room wp_1 whether interrupted work continues");
    pass(input);
    EXPECT_EQ(delivery.questions.size(), 2) << "pending: asked once";
    // The question has used up no nudge wait either: the card goes out at the same instant.
    resumes.recordAnswer(resumes.key("wp_1"), "continue");
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 1) << "continued: the card is handed out";
}

TEST_F(RoomWatchPass, WithoutACoordinatorIdNoResumeQuestionGoesOut)
{
    RoomWatch::Input input = room(board({task("r1", launch.addSecs(-60).toString(Qt::ISODate))}));
    input.coordinatorID.reset();
    pass(input);
    EXPECT_TRUE(delivery.questions.isEmpty());
}

TEST_F(RoomWatchPass, HeldCardsAreNeverNamed)
{
    RoomBoardTask::Fields waiting = task("held", fresh()).fields();
    waiting.held = true;
    pass(room(board({waiting, task("r1", fresh())})));
    ASSERT_EQ(delivery.nudges.size(), 1);
    EXPECT_FALSE(delivery.nudges[0][2].contains("held"));
    EXPECT_FALSE(delivery.notes[0].payload.value("detail").toString().contains("held"));
    // An hour and another workspace rule out the waits and the memory of the first ask, so the
    // silence comes from the held card alone.
    clock.advance(3600s);
    watch.setWorkspace("other");
    pass(room(board({waiting})));
    EXPECT_EQ(delivery.nudges.size(), 1) << "a board of held cards asks nobody";
}

TEST_F(RoomWatchPass, AHeldBoardAsksNobody)
{
    holds.scopes = {"wp_1"};
    pass(room(board({task("r1", fresh())})));
    EXPECT_TRUE(delivery.nudges.isEmpty());
}

TEST_F(RoomWatchPass, WithoutADeliveryNobodyIsAskedButTheCooldownStillCounts)
{
    const RoomWatch::Input input = withBusyBystander(room(board({task("r1", fresh())})));
    pass(input, false);
    // At 20 s the 30 s cooldown begun by the pass without a delivery still runs. At 920 s it is
    // over, and so are the 900 s for the same card.
    clock.advance(20s);
    pass(input);
    EXPECT_TRUE(delivery.nudges.isEmpty());
    // A missing delivery is not logged as an agent out of reach.
    EXPECT_TRUE(log.lines.isEmpty());
    clock.advance(900s);
    pass(input);
    EXPECT_EQ(delivery.nudges.size(), 1);
}

struct FillCase
{
    const char *name;
    qint64 used;
    qint64 window;
    bool resting;
};

class RoomWatchResting
    : public RoomWatchPass
    , public testing::WithParamInterface<FillCase>
{
};

TEST_P(RoomWatchResting, AnAgentWhoseContextIsFullEnoughIsNotOfferedCards)
{
    usage.fills.insert("codex", {GetParam().used, GetParam().window});
    // claude is full in every row, so codex alone decides whether anybody is free.
    usage.fills.insert("claude", {100, 100});
    pass(room(board({task("r1", fresh())})));
    ASSERT_EQ(delivery.nudges.size(), 1);
    // Nobody free, the board stalls instead.
    EXPECT_EQ(delivery.nudges[0][2].contains("sitting in To Do"), !GetParam().resting);
}

// The line is at 55 percent after rounding: 545 of 1000 is 54.5 and rounds up to 55. A window of 0
// gives no percentage and leaves the agent free, and 300 of 100 is simply full.
INSTANTIATE_TEST_SUITE_P(Table, RoomWatchResting,
                         testing::Values(FillCase {"At54", 54, 100, false},
                                         FillCase {"At55", 55, 100, true},
                                         FillCase {"AtHalfAbove54", 545, 1000, true},
                                         FillCase {"WindowZero", 900, 0, false},
                                         FillCase {"Overfull", 300, 100, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RoomWatchPass, ASubBoardKeepsAMemoryOfItsOwn)
{
    RoomWatch::Input own = room(board({task("r1", fresh())}));
    RoomWatch::Input sub = own;
    // Same card and same instant; the other memory key is what lets the second nudge through the
    // 30 s cooldown.
    sub.memoryKey = "wp_1|wp_1a";
    sub.scope = "wp_1a";
    pass(own);
    pass(sub);
    EXPECT_EQ(delivery.nudges.size(), 2);
    EXPECT_EQ(delivery.nudges[1][1], "wp_1a");
}

TEST(RoomWatchCandidates, NewestFirstWithoutTheOpenRoomAndAtMostTheLimit)
{
    const QStringList ten {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"};
    EXPECT_EQ(RoomWatch::visitedCandidates(ten, std::nullopt, 8),
              QStringList({"r9", "r8", "r7", "r6", "r5", "r4", "r3", "r2"}));
    // The open room is taken out before the limit is applied: without r9 there are still three.
    EXPECT_EQ(RoomWatch::visitedCandidates(ten, QString("r9"), 3), QStringList({"r8", "r7", "r6"}));
    EXPECT_TRUE(RoomWatch::visitedCandidates(ten, std::nullopt, 0).isEmpty());
}

} // namespace room_watch_test
