// The open room's Steps: the board's cards read as step cards (a table), the strip's compact
// width, the strip built over the room's real Steps store and its three actions, and the 8 s
// progress sync restarted for a child board's scope, on the stand-in's manual clock.
#include "ui/rooms/interior/models/room_steps_sync.h"

#include "open_room_parts.h"

#include <gtest/gtest.h>

namespace room_steps_sync_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::runTask;

// Makes a card whose title doubles as its id. The default createdAt is the same instant as `made`
// below, so a row that says nothing of time expects `made`.
RoomBoardTask task(const QString &title, std::optional<qint64> step = std::nullopt,
                   const QString &createdAt = QStringLiteral("2026-03-01T10:00:00.000Z"))
{
    return RoomBoardTask::Fields {
        .taskObjectId = title, .title = title, .createdAt = createdAt, .step = step};
}

// One row of the table: a card, the lane it lies in, how many steps the list has, and the step
// card that must come of them.
struct StepCardCase
{
    const char *name;
    RoomBoardTask card;
    QString lane;
    int steps;
    WorkflowStepCards::Card expected;
};

class StepCards : public testing::TestWithParam<StepCardCase>
{
};

TEST_P(StepCards, TakeTheCardsOwnStepElseItsTitlesAndDoneFromTheLane)
{
    const StepCardCase &row = GetParam();
    // The lane's name serves as both the column's id and its title, and the column holds just the
    // row's card, so exactly one step card must come back, even for a card without a step.
    const QList<WorkflowStepCards::Card> cards
        = roomStepCards({RoomBoardColumn {row.lane, row.lane, {row.card}}}, row.steps);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first(), row.expected);
}

// Given in UTC because the cards' time texts end in Z; a local time here would name another
// instant on most machines.
const QDateTime made = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// A step counts only from 1 to the list's length. With 5 steps, an own step of 9 is dropped and
// the title "step4: ship" gives 4; with 1 step, "Step 2 design" gives none. The own step of 1 <<
// 40 is 1099511627776, which must be ruled out as a 64-bit number, since narrowing it to a 32-bit
// int first would leave 0. A time that can't be read costs the card its time but not its step.
INSTANTIATE_TEST_SUITE_P(
    Table, StepCards,
    testing::Values(
        StepCardCase {"TitledStepTwoOfFive", task("Step 2 design"), "ready", 5, {2, false, made}},
        StepCardCase {
            "TitledStepTwoOfOne", task("Step 2 design"), "ready", 1, {std::nullopt, false, made}},
        StepCardCase {
            "OwnStepOverTitle", task("Step 1 design", 3), "progress", 5, {3, false, made}},
        StepCardCase {
            "OwnStepOutOfRangeFallsToTitle", task("step4: ship", 9), "ready", 5, {4, false, made}},
        StepCardCase {"OwnStepPastAnInt",
                      task("Write docs", qint64(1) << 40),
                      "ready",
                      5,
                      {std::nullopt, false, made}},
        StepCardCase {"DoneLane", task("Step 1 plan"), "done", 3, {1, true, made}},
        StepCardCase {"UnreadableTimeStillCounts",
                      task("Step 1 plan", std::nullopt, "yesterday"),
                      "ready",
                      3,
                      {1, false, std::nullopt}},
        StepCardCase {"ShortIsoTime",
                      task("Step 1 plan", std::nullopt, "2026-03-01T10:00:00Z"),
                      "blocked",
                      3,
                      {1, false, made}},
        StepCardCase {"NoStep", task("Write the docs"), "ready", 3, {std::nullopt, false, made}}),
    [](const testing::TestParamInfo<StepCardCase> &info) { return std::string(info.param.name); });

// The compact range is 1 to 511: no width, 0 and negative widths count as not measured and give
// the full strip, and 512 is the first width wide enough for it.
TEST(StepsStrip, IsCompactOnlyForAGivenWidthAboveNothingAndBelow512)
{
    const QList<std::pair<std::optional<int>, bool>> rows {
        {std::nullopt, false}, {0, false},  {-4, false},  {1, true},
        {300, true},           {511, true}, {512, false}, {600, false}};
    for (const auto &[width, compact] : rows)
        EXPECT_EQ(roomStepsCompact(width), compact) << width.value_or(-1);
}

// Fixture with a list of three steps saved in the store, a room and a child board under it.
// Nothing is armed yet: each test arms the scope it needs, because the moment of arming starts the
// run.
class RoomStepsTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        steps.saveCustom(list);
        roomId = room("Launch");
        childId = room("Milestone", roomId);
    }
    // The recipe is looked up by id and dereferenced unchecked, so SetUp must have saved the list
    // before this is called. The run starts at the manual clock's present time.
    void arm(const QString &scope) { steps.arm(*steps.recipe("ship"), scope, stand.clock.now()); }

    // Three steps, so a run with all of them done stands at step 4.
    WorkflowRecipe list {"ship",
                         "Ship",
                         {},
                         {{QUuid::createUuid(), "Plan", {}},
                          {QUuid::createUuid(), "Build", {}},
                          {QUuid::createUuid(), "Review", {}}}};
    QString roomId;
    QString childId;
};

TEST_F(RoomStepsTest, AStripComesOnlyWithAnArmedListAndCountsTheBoardsStepCards)
{
    // The room is opened before a list is armed and before it has cards; a width alone gives no
    // strip. The later select() reads the new cards.
    OpenRoom &room = open(roomId);
    EXPECT_FALSE(roomStepsStrip(room, 300));

    arm(roomId);
    card(roomId, "Step 1 plan", {"claim", "start", "complete"});
    card(roomId, "Step 2 build");
    card(roomId, "Write the notes");
    ASSERT_TRUE(runTask(model->select(roomId)));
    const std::optional<RoomBoardSteps> strip = roomStepsStrip(room, 300);
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->recipe.id, "ship");
    EXPECT_TRUE(strip->compact);
    // Both counts are keyed by step number: one done card for step 1 and one open card for step 2.
    // "Write the notes" names no step and adds no key, so the two sizes come to 2.
    EXPECT_EQ(strip->cards.done.value(1), 1);
    EXPECT_EQ(strip->cards.open.value(2), 1);
    EXPECT_EQ(strip->cards.open.size() + strip->cards.done.size(), 2);
    EXPECT_FALSE(roomStepsStrip(room, std::nullopt)->compact);
}

TEST_F(RoomStepsTest, TheStripsActionsActOnTheScopeItWasBuiltFor)
{
    arm(roomId);
    arm(childId);
    OpenRoom &room = open(roomId);
    // Built while the room's own board is on screen. Opening the child board afterwards changes
    // the scope of the next strip, but this one must go on acting on the room.
    const std::optional<RoomBoardSteps> roomStrip = roomStepsStrip(room, 600);
    ASSERT_TRUE(runTask(model->openBoard(childId)));
    ASSERT_EQ(room.board().stepsScopeID(), childId);
    const std::optional<RoomBoardSteps> childStrip = roomStepsStrip(room, 600);
    ASSERT_TRUE(roomStrip && childStrip);

    stand.clock.advance(1min);
    // Marking step 2 done moves the child's run to step 3, stamped with the clock's time, while
    // the room's run stays at 1.
    childStrip->onMark(2);
    EXPECT_EQ(steps.progress(childId).current, 3);
    EXPECT_EQ(steps.progress(childId).at, stand.clock.now());
    EXPECT_EQ(steps.progress(roomId).current, 1);

    // Moves the room's run to step 2, so that the restart has something to take back. The clock
    // advances in between to tell the new run's start from the old one's.
    roomStrip->onMark(1);
    stand.clock.advance(1min);
    roomStrip->onRestart();
    EXPECT_EQ(steps.progress(roomId).current, 1);
    EXPECT_EQ(steps.progress(roomId).runStartedAt, stand.clock.now());
    EXPECT_EQ(steps.progress(childId).current, 3);

    // Stopping disarms the child's list only; the room's stays armed under its own id.
    childStrip->onStop();
    EXPECT_FALSE(steps.activeRecipe(childId));
    EXPECT_TRUE(steps.activeRecipe(roomId));
}

TEST_F(RoomStepsTest, TheSyncPullsEvery8SecondsAndStartsOverAtOnceForANewScope)
{
    OpenRoom &room = open(roomId);
    QStringList pulls;
    // Records each pull instead of fetching. The scope is taken by value, so the coroutine holds
    // its own copy, and a QCoro task starts when called, so the entry is in the list as soon as
    // the pull is asked for.
    auto *made = new RoomStepsSync(room, [&pulls](QString scope) -> QCoro::Task<> {
        pulls << scope;
        co_return;
    });
    RoomStepsSync &sync = *made;
    room.presence().appear();
    sync.appear();
    EXPECT_EQ(pulls, QStringList {roomId});
    // Checks both sides of the 8 s period: nothing new at 7999 ms, the second pull at 8000 ms.
    stand.clock.advance(7999ms);
    EXPECT_EQ(pulls.size(), 1);
    stand.clock.advance(1ms);
    EXPECT_EQ(pulls, (QStringList {roomId, roomId}));

    // A child board on screen: the loop starts over for it, without waiting.
    const int generation = sync.task().generation();
    // Opening the board is enough to change the task's key from the room's id to the child's. The
    // generation going up by exactly 1 shows a single restart.
    ASSERT_TRUE(runTask(model->openBoard(childId)));
    EXPECT_EQ(pulls.last(), childId);
    EXPECT_EQ(sync.task().generation(), generation + 1);
    EXPECT_EQ(sync.task().key(), childId);
    // Counted from here, so that the check is about one pull for each further 8 s, whatever the
    // restart itself has added.
    const int before = pulls.size();
    stand.clock.advance(8s);
    EXPECT_EQ(pulls.size(), before + 1);
    EXPECT_EQ(pulls.last(), childId);

    // 30 s would hold three more periods, so an unchanged count shows that the loop has ended.
    sync.disappear();
    stand.clock.advance(30s);
    EXPECT_EQ(pulls.size(), before + 1);
}

// One board and the step it must point at; an empty step means that the board says nothing about
// the run.
struct BoardStepCase
{
    const char *name;
    // Titles, and whether each card is done.
    QList<std::pair<QString, bool>> cards;
    // Whether the cards are older than the run. Cards from before it belong to earlier work and
    // must not move it.
    bool madeBeforeTheRun;
    std::optional<int> step;
};

// RoomStepsTest is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second testing::Test base.
class BoardSteps
    : public RoomStepsTest
    , public testing::WithParamInterface<BoardStepCase>
{
};

TEST_P(BoardSteps, PointAtTheFirstStepStillOpenAndMoveTheRunThere)
{
    const BoardStepCase &row = GetParam();
    // The list is armed either here, before the cards, or after them below. The clock moves a
    // second on each side of making the cards, so their times never equal the run's start.
    if (!row.madeBeforeTheRun)
        arm(roomId);
    stand.clock.advance(1s);
    for (const auto &[title, done] : row.cards)
        card(roomId, title, done ? QStringList {"claim", "start", "complete"} : QStringList {});
    stand.clock.advance(1s);
    if (row.madeBeforeTheRun)
        arm(roomId);
    OpenRoom &room = open(roomId);
    // The board's step can be read before the room appears; it is appearing that hands the step to
    // the run.
    EXPECT_EQ(room.steps().boardStep(), row.step);
    room.presence().appear();
    // Only a step moves the run; none leaves it untouched.
    EXPECT_EQ(steps.progress(roomId).current, row.step.value_or(1));
    // A run still at step 1 has no time of progress, whether the board pointed at 1 or nowhere; a
    // run moved further must have one.
    EXPECT_EQ(steps.progress(roomId).at.has_value(), row.step.value_or(1) > 1);
    room.presence().disappear();
}

// A step without cards counts as still open: with only step 1 done the answer is 2. An open step 1
// holds the board at 1 although step 2 is done. All three done gives 4, one past the last.
INSTANTIATE_TEST_SUITE_P(
    Table, BoardSteps,
    testing::Values(
        BoardStepCase {"NoStepCards", {{"Write the docs", false}}, false, std::nullopt},
        BoardStepCase {"FirstDoneSecondWithoutCards", {{"Step 1 plan", true}}, false, 2},
        BoardStepCase {"OpenFirstStep", {{"Step 1 plan", false}, {"Step 2 build", true}}, false, 1},
        BoardStepCase {"EveryStepDone",
                       {{"Step 1 plan", true}, {"Step 2 build", true}, {"Step 3 review", true}},
                       false,
                       4},
        BoardStepCase {"CardsFromBeforeTheRun", {{"Step 1 plan", true}}, true, std::nullopt}),
    [](const testing::TestParamInfo<BoardStepCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace room_steps_sync_test
