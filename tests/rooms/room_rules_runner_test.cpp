// The lane-rule runner over a real store in the test's data folder, on a manual clock, with an
// executor double: what each entry point fires, the once-only sets and latches, refusals, the
// activity log and the claims of rules that could not run.
#include "rooms/supervision/room_rules_runner.h"

#include "rooms/supervision/room_rules_store.h"

#include "hot_potato_fixtures.h"
#include "manual_clock.h"
#include "recording_claims.h"
#include "task_runner.h"

#include <gtest/gtest.h>

namespace room_rules_runner_test {

namespace {

using namespace std::chrono_literals;
using namespace RoomBoardRules;
using HotPotatoFixtures::board;
using HotPotatoFixtures::task;
using Outcome = RoomRulesRunner::Activity::Outcome;
using TestSupport::ManualClock;

// The one board all rules here are stored under. An empty scope instead of this one makes the
// runner do nothing.
const QString scope = "board-1";

// Builds a rule whose run shows up as one entry in posts. The 600 seconds are the limit the stale
// test steps up to, so changing them breaks its 599 and 1 second steps.
RoomRule postRule(const QString &id, RuleMoment moment, const QString &lane,
                  const QString &text = "Noted")
{
    return RoomRule {.id = id,
                     .moment = moment,
                     .lane = lane,
                     .action = {.verb = RuleAction::Verb::PostInChat, .text = text},
                     .durationSeconds = 600,
                     .createdAt = "2026-03-01T09:00:00Z"};
}

class RoomRulesRunnerTest : public ::testing::Test
{
protected:
    RoomRulesRunnerTest()
    {
        // Done in the body, when every member exists. Only this runner gets the handler; a runner
        // built inside a test starts without one.
        runner.executor().postInChat = [this](const QString &text) { return posted(text); };
    }
    // Takes the text by value so the coroutine holds its own copy instead of a reference to the
    // caller's string. Returning nullopt means the action worked; a string would be the reason it
    // failed.
    RoomRulesRunner::Executor::Answer posted(QString text)
    {
        posts.append(text);
        co_return std::nullopt;
    }
    // Reads the clock at each call, so a context built after an advance carries the new time.
    // Build a fresh one for each entry point rather than keeping one.
    Context context(const QList<RoomBoardColumn> &columns) const
    {
        return Context {.columns = columns, .now = clock.now()};
    }
    void observe(const QList<RoomBoardColumn> &columns)
    {
        runner.observe(columns, scope, context(columns));
    }
    void tick(const QList<RoomBoardColumn> &columns)
    {
        runner.tick(columns, scope, context(columns));
    }
    // Completion is judged from the flag alone in these tests, so the context has no columns.
    void complete(bool allDone) { runner.observeCompletion(allDone, scope, context({})); }
    QStringList ruleIDsRan() const
    {
        QStringList ids;
        for (const auto &entry : runner.activity())
            ids.prepend(entry.ruleID);
        return ids;
    }

    // Declaration order matters: the store uses the clock, and the runner uses the store, the
    // claims and the clock, so each must be built before the members that refer to it.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    RoomRulesStore store {RoomRulesStore::defaultPath(), clock, clock};
    TestSupport::RecordingClaims claims;
    RoomRulesRunner runner {RoomRulesRunner::Source::of(store), claims, clock};
    QStringList posts;
};

TEST_F(RoomRulesRunnerTest, FirstSightFiresNothingAndItsCardsNeverFireOnAdd)
{
    // Stored before the first observation, so the silence comes from first sight and not from a
    // missing rule.
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    observe(board({task("a"), task("b"), task("c")}));
    EXPECT_TRUE(posts.isEmpty());
    // b and c leave and come back. Cards known from first sight stay known after they leave, so
    // their return is not an add.
    observe(board({task("a")}));
    observe(board({task("a"), task("b"), task("c")}));
    EXPECT_TRUE(posts.isEmpty());
}

TEST_F(RoomRulesRunnerTest, ANewCardFiresOnAddOnceAndCountsTheRun)
{
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    observe(board({task("a")}));
    observe(board({task("a"), task("b")}));
    observe(board({task("a"), task("b")}));
    // b has fired once by now. Dropping it and bringing it back must not fire again, which is why
    // one post is expected after five observations.
    observe(board({task("a")}));
    observe(board({task("a"), task("b")}));
    EXPECT_EQ(posts, QStringList {"Noted"});
    ASSERT_EQ(runner.activity().size(), 1);
    EXPECT_EQ(runner.activity()[0].outcome, Outcome::Ran);
    EXPECT_EQ(runner.activity()[0].cardTitle, "Card b");
    // The count is read from the store, which shows that the runner reports each run back through
    // its source.
    EXPECT_EQ(store.rules(scope)[0].runCount, 1);
}

TEST_F(RoomRulesRunnerTest, AMoveFiresExitAndEnterInOneCall)
{
    store.append(postRule("left", RuleMoment::OnExitLane, "ready", "left"), scope);
    store.append(postRule("landed", RuleMoment::OnEnterLane, "progress", "landed"), scope);
    observe(board({task("a")}));
    // The card is gone from ready and present in progress within a single observation, so both
    // rules run in this call, with the exit's post before the enter's.
    observe(board({}, {task("a")}));
    EXPECT_EQ(posts, (QStringList {"left", "landed"}));
}

TEST_F(RoomRulesRunnerTest, AStaleCardFiresOnceAndAgainAfterItReturns)
{
    store.append(postRule("stale", RuleMoment::OnLaneStale, "ready"), scope);
    observe(board({task("a")}));
    // 599 seconds is one short of the rule's 600. The next second reaches the limit exactly, and
    // that is enough to fire. The tick after it adds nothing, because the card has already fired
    // for this stay.
    clock.advance(599s);
    tick(board({task("a")}));
    EXPECT_TRUE(posts.isEmpty());
    clock.advance(1s);
    tick(board({task("a")}));
    tick(board({task("a")}));
    EXPECT_EQ(posts.size(), 1);

    // Ten seconds in another lane end the stay. On return the time starts from zero: 599 seconds
    // are again too few, though the card has spent far longer in ready overall, and the 600th
    // fires a second time.
    observe(board({}, {task("a")}));
    clock.advance(10s);
    observe(board({task("a")}));
    clock.advance(599s);
    tick(board({task("a")}));
    EXPECT_EQ(posts.size(), 1);
    clock.advance(1s);
    tick(board({task("a")}));
    EXPECT_EQ(posts.size(), 2);
}

TEST_F(RoomRulesRunnerTest, ALaneEmptyAtFirstSightFiresOnlyAfterACardCameAndWent)
{
    store.append(postRule("empty", RuleMoment::OnLaneEmpty, "blocked"), scope);
    // The blocked lane is empty in this first observation, and that emptiness is only noted, so
    // the tick stays silent.
    observe(board({task("a")}));
    tick(board({task("a")}));
    EXPECT_TRUE(posts.isEmpty());

    // The third list is the blocked lane. A card arriving there arms the rule, and its leaving
    // lets the rule fire. Two ticks follow to show that a lane staying empty fires just once.
    observe(board({}, {}, {task("a")}));
    observe(board({task("a")}));
    tick(board({task("a")}));
    tick(board({task("a")}));
    EXPECT_EQ(posts.size(), 1);
}

TEST_F(RoomRulesRunnerTest, ABoardDoneAtFirstSightFiresOnlyWhenDoneAgain)
{
    // The lane is empty because this moment concerns the whole board.
    RoomRule finished = postRule("finished", RuleMoment::OnBoardComplete, "");
    store.append(finished, scope);
    // The first report sets the starting state, so a board already done is not news, and neither
    // is the repeat.
    complete(true);
    complete(true);
    EXPECT_TRUE(posts.isEmpty());
    // Only a report of not done arms the rule; the next done fires it, and the one after is a
    // repeat.
    complete(false);
    complete(true);
    complete(true);
    EXPECT_EQ(posts.size(), 1);
}

TEST_F(RoomRulesRunnerTest, EntryPointsWithoutScopeOrObservationDoNothing)
{
    // This rule would refuse the add below if the scope were given, so the missing refusal is due
    // to the empty scope alone.
    RoomRule stop {.id = "stop",
                   .moment = RuleMoment::BeforeAdd,
                   .lane = "ready",
                   .action = {.verb = RuleAction::Verb::Stop},
                   .words = "No"};
    store.append(stop, scope);
    store.append(postRule("empty", RuleMoment::OnLaneEmpty, "ready"), scope);
    EXPECT_FALSE(runner.refusal(BeforeChange::add("x"), "", context({})));
    // The ready lane is empty and has a rule for that, but without an earlier observation there is
    // nothing to compare with, so the tick does nothing.
    tick(board({}));
    runner.cardDeleted("a", scope, context({}));
    EXPECT_TRUE(runner.activity().isEmpty());
}

TEST_F(RoomRulesRunnerTest, ARefusalLogsTheTypedOrBoardTitleAndCountsTheRun)
{
    // The padded words show that the refusal hands them back trimmed, as "Not today".
    store.append(RoomRule {.id = "no-add",
                           .moment = RuleMoment::BeforeAdd,
                           .lane = "ready",
                           .action = {.verb = RuleAction::Verb::Stop},
                           .words = "  Not today \n"},
                 scope);
    store.append(RoomRule {.id = "no-done",
                           .moment = RuleMoment::BeforeMove,
                           .lane = "done",
                           .action = {.verb = RuleAction::Verb::Stop},
                           .words = "Attach it first"},
                 scope);
    // No observation comes first: a refusal is judged from the context passed in, so it also works
    // before the runner has seen the board.
    const auto columns = board({}, {task("a")});
    const auto added = runner.refusal(BeforeChange::add("Typed"), scope, context(columns));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->words, "Not today");
    // A move names its card only by id, so the logged title has to be looked up in the columns,
    // giving "Card a". An add has no card yet and logs the title typed.
    const auto moved
        = runner.refusal(BeforeChange::move("a", "progress", "done"), scope, context(columns));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->ruleID, "no-done");

    ASSERT_EQ(runner.activity().size(), 2);
    // The log is newest first, so the move, asked second, is at index 0.
    EXPECT_EQ(runner.activity()[0].cardTitle, "Card a");
    EXPECT_EQ(runner.activity()[1].cardTitle, "Typed");
    for (const auto &entry : runner.activity()) {
        EXPECT_EQ(entry.outcome, Outcome::Stopped);
        EXPECT_EQ(entry.detail, "");
    }
    // Stopping a change is the rule's action, so a refusal counts as a run just as a post does.
    EXPECT_EQ(store.rules(scope)[0].runCount, 1);
    EXPECT_EQ(store.rules(scope)[1].runCount, 1);
}

TEST_F(RoomRulesRunnerTest, WithoutAnExecutorARuleCouldNotRunAndFilesAClaim)
{
    // Shares the store and the claims with the fixture's runner but has no postInChat handler, so
    // the rule is due and cannot act.
    RoomRulesRunner bare(RoomRulesRunner::Source::of(store), claims, clock);
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    bare.observe(board({}), scope, context(board({})));
    bare.observe(board({task("a")}), scope, context(board({task("a")})));
    ASSERT_EQ(bare.activity().size(), 1);
    EXPECT_EQ(bare.activity()[0].outcome, Outcome::CouldntRun);
    EXPECT_EQ(bare.activity()[0].detail, "no executor");
    EXPECT_EQ(store.rules(scope)[0].runCount, 0);

    // The claim may arrive after observe has returned, so the test waits for it. The ASSERT keeps
    // the next line from indexing an empty list.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !claims.claims.isEmpty(); }));
    const BugClaim &claim = claims.claims[0];
    EXPECT_EQ(claim.kind, BugClaimKind::BoardRule);
    EXPECT_EQ(claim.summary, "a board rule was due to act and could not");
    // The detail is the rule's id, a space, then the reason also written to the log: "added" and
    // "no executor".
    EXPECT_EQ(claim.detail, "added no executor");
    EXPECT_FALSE(claim.agentId);
    EXPECT_FALSE(claim.scope);
}

TEST_F(RoomRulesRunnerTest, AnExecutorFailureIsLoggedAndNotCounted)
{
    // Replaces the fixture's handler. The return type is spelled out because a coroutine lambda
    // cannot have its type deduced from co_return. The returned string becomes the log entry's
    // detail, and the run is not counted.
    runner.executor().postInChat = [](const QString &) -> RoomRulesRunner::Executor::Answer {
        co_return QStringLiteral("the room is closed");
    };
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    observe(board({}));
    observe(board({task("a")}));
    ASSERT_EQ(runner.activity().size(), 1);
    EXPECT_EQ(runner.activity()[0].detail, "the room is closed");
    EXPECT_EQ(store.rules(scope)[0].runCount, 0);
}

TEST_F(RoomRulesRunnerTest, TheLogKeepsTheNewestTwoHundred)
{
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    QList<RoomBoardTask> cards;
    observe(board(cards));
    // The board was first seen empty, so each pass adds one new card and one entry. After 201
    // entries the oldest, Card 0, has been dropped, leaving Card 200 down to Card 1, which is 200.
    for (int i = 0; i < 201; ++i) {
        cards.append(task(QString::number(i)));
        observe(board(cards));
    }
    ASSERT_EQ(runner.activity().size(), RoomRulesRunner::activityLimit);
    EXPECT_EQ(runner.activity().first().cardTitle, "Card 200");
    EXPECT_EQ(runner.activity().last().cardTitle, "Card 1");
}

TEST_F(RoomRulesRunnerTest, CardTitlesAreLoggedOnOneLine)
{
    store.append(postRule("added", RuleMoment::OnAdd, "ready"), scope);
    observe(board({}));
    RoomBoardTask::Fields card = task("a").fields();
    // Each run of tabs, newlines or spaces becomes one space and the ends are trimmed, so a title
    // cannot break the log into several lines.
    card.title = "Fix\tthe\n\nlogin ";
    observe(board({card}));
    ASSERT_EQ(runner.activity().size(), 1);
    EXPECT_EQ(runner.activity()[0].cardTitle, "Fix the login");
}

TEST_F(RoomRulesRunnerTest, DeleteRulesFireOnlyOnceTheDeletionIsDone)
{
    store.append(postRule("gone", RuleMoment::OnDelete, "ready"), scope);
    observe(board({task("a"), task("b")}));
    // No deletion was requested for this id and no lane holds it, so there is no card to match
    // against the rule.
    runner.cardDeleted("unknown", scope, context(board({})));
    EXPECT_TRUE(posts.isEmpty());

    // A refused deletion fires nothing.
    runner.deletionRequested("a", scope);
    // Ends the request for a, so nothing is left waiting to fire.
    runner.deletionFailed("a");
    EXPECT_TRUE(posts.isEmpty());

    // A done one fires with the card as it stood, even once the board dropped it.
    runner.deletionRequested("b", scope);
    // The request must come before this observation: it is made while b is still in ready, and the
    // later contexts no longer hold the card. The title logged below therefore comes from what was
    // kept at the request.
    observe(board({task("a")}));
    runner.cardDeleted("b", scope, context(board({task("a")})));
    EXPECT_EQ(posts, QStringList {"Noted"});
    EXPECT_EQ(runner.activity()[0].cardTitle, "Card b");
    // The first report used up the request, so a second report of the same deletion finds nothing
    // to fire.
    runner.cardDeleted("b", scope, context(board({task("a")})));
    EXPECT_EQ(posts.size(), 1);
}

} // namespace

} // namespace room_rules_runner_test
