// What the open room reads of its board over the stand-in: the room's own board until a child
// board is selected, then that one (its links, scope, Steps scope, title, counts and card ids),
// the room's counts with its child boards', and "done without files".
#include "ui/rooms/interior/models/room_board_reading.h"

#include "open_room_parts.h"
#include "rooms/room_task_counts.h"
#include "rooms/work_packages_view_model.h"

#include <gtest/gtest.h>

namespace room_board_reading_test {

namespace {

using TestSupport::runTask;

class RoomBoardReadingTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    static QStringList done() { return {"claim", "start", "complete"}; }
};

TEST_F(RoomBoardReadingTest, ReadsNothingBeforeTheRoomsDetailIsLoaded)
{
    const QString ship = room("Ship");
    card(ship, "Plan");
    const RoomBoardReading board(*model, ship);
    EXPECT_FALSE(board.roomDetailLoaded());
    EXPECT_FALSE(board.loaded());
    EXPECT_TRUE(board.links().isEmpty());
    EXPECT_TRUE(board.cardIDs().isEmpty());
    EXPECT_EQ(board.scopeID(), ship);
    EXPECT_EQ(board.stepsScopeID(), ship);
    EXPECT_EQ(RoomBoardReading(*model, QString()).stepsScopeID(), "__general__");
}

TEST_F(RoomBoardReadingTest, ShowsTheRoomsBoardThenTheSelectedChildBoard)
{
    const QString ship = room("Ship");
    const QString milestone = room("Milestone", ship);
    const QString plan = card(ship, "Plan", done());
    const QString build = card(ship, "Build");
    const QString notes = card(milestone, "Write the notes", done());
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_TRUE(runTask(model->select(ship)));
    const RoomBoardReading board(*model, ship);
    EXPECT_TRUE(board.roomDetailLoaded());
    EXPECT_TRUE(board.loaded());
    EXPECT_EQ(board.cardIDs(), (QStringList {plan, build}));
    EXPECT_EQ(board.progress().done, 1);
    EXPECT_EQ(board.progress().total, 2);
    EXPECT_FALSE(board.complete());
    EXPECT_EQ(board.title(), "Ship");
    EXPECT_FALSE(board.selectedBoardSummary());
    EXPECT_EQ(board.childBoardIDs(), QStringList {milestone});
    // The room's counts take in its child board's.
    EXPECT_EQ(board.rollup().total, 3);
    EXPECT_EQ(board.rollup().done, 2);

    ASSERT_TRUE(runTask(model->openBoard(milestone)));
    EXPECT_TRUE(board.loaded());
    EXPECT_EQ(board.scopeID(), milestone);
    EXPECT_EQ(board.stepsScopeID(), milestone);
    EXPECT_EQ(board.cardIDs(), QStringList {notes});
    EXPECT_TRUE(board.complete());
    EXPECT_EQ(board.title(), "Milestone");
    ASSERT_TRUE(board.selectedBoardSummary());
    EXPECT_EQ(board.selectedBoardSummary()->id, milestone);
    EXPECT_FALSE(board.doneWithoutFiles()) << "the room still has a card to do";
}

TEST_F(RoomBoardReadingTest, ARoomWhoseEveryCardIsDoneWithoutAFileSaysSo)
{
    const QString ship = room("Ship");
    card(ship, "Plan", done());
    ASSERT_TRUE(runTask(model->load()));
    const QString other = room("Other");
    ASSERT_TRUE(runTask(model->select(other)));
    const RoomBoardReading board(*model, ship);
    EXPECT_EQ(board.rollup().done, 1);
    EXPECT_FALSE(board.doneWithoutFiles()) << "the room's links are not read yet";
    ASSERT_TRUE(runTask(model->select(ship)));
    EXPECT_TRUE(board.complete());
    EXPECT_TRUE(board.doneWithoutFiles());
}

// The sidebar's row and the lobby's card count a room through `RoomTaskCounts`; the open room's
// header counts its shown board the same way. A card the open room has read, and the room list
// has not yet, is counted by both: before, the row read the list's "1 of 2" under a header's
// "1 / 3".
TEST_F(RoomBoardReadingTest, TheRoomsRowAndItsHeaderCountTheOpenBoardAlike)
{
    const QString ship = room("Ship");
    card(ship, "Plan", done());
    card(ship, "Build");
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_TRUE(runTask(model->select(ship)));
    const RoomBoardReading board(*model, ship);
    EXPECT_EQ(RoomTaskCounts::room(*model, ship, ship), board.progress());

    // A third card lands; the open room reads its board again, the list is not read yet.
    card(ship, "Ship it");
    ASSERT_TRUE(runTask(model->select(ship)));
    ASSERT_EQ(model->summaries().first().tasks->total, 2) << "the list is still the old one";
    EXPECT_EQ(board.progress().total, 3);
    EXPECT_EQ(board.progress().done, 1);
    EXPECT_EQ(RoomTaskCounts::room(*model, ship, ship), board.progress());
    EXPECT_EQ(board.rollup(), board.progress());

    // Once the room is left, its held board is no longer the one on screen: the list counts it.
    EXPECT_EQ(RoomTaskCounts::room(*model, ship, std::nullopt).total, 2);
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(RoomTaskCounts::room(*model, ship, std::nullopt).total, 3);
}

// A room with a child board: the row counts the room with its boards, the header the board it
// shows, each board counted once and the same way whether it is shown or not.
TEST_F(RoomBoardReadingTest, AChildBoardCountsTheSameShownOrNot)
{
    const QString ship = room("Ship");
    const QString milestone = room("Milestone", ship);
    card(ship, "Plan", done());
    card(milestone, "Write the notes");
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_TRUE(runTask(model->select(ship)));
    const RoomBoardReading board(*model, ship);
    const WPTaskRollup before = RoomTaskCounts::room(*model, ship, ship);
    EXPECT_EQ(before.total, 2);
    EXPECT_EQ(before.done, 1);
    ASSERT_TRUE(runTask(model->openBoard(milestone)));
    EXPECT_EQ(RoomTaskCounts::room(*model, ship, ship), before);
    EXPECT_EQ(board.progress(), RoomTaskCounts::board(*model, milestone, ship));
    EXPECT_EQ(board.progress().total, 1);
}

} // namespace

} // namespace room_board_reading_test
