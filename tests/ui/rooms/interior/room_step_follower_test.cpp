// The open room's board and its armed Steps list over the stand-in and a real Steps store in a
// temporary folder: the board's step cards point at the step after the last one done, the step
// is handed on only forward at the room's clock's time, a board without step cards or a room
// without a list points nowhere, and a fresh step-1 card after a finished run starts the next.
#include "ui/rooms/interior/models/room_step_follower.h"

#include "teams/steps/workflow_recipe.h"

#include "open_room_parts.h"

#include <gtest/gtest.h>

namespace room_step_follower_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::runTask;

class RoomStepFollowerTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        ship = room("Ship");
        recipe.id = QStringLiteral("three-steps");
        recipe.name = QStringLiteral("Three steps");
        for (const char *title : {"Plan", "Build", "Check"})
            recipe.phases.append({QUuid::createUuid(), title, {}});
        steps.saveCustom(recipe);
    }
    void arm()
    {
        steps.arm(recipe, ship, QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate));
    }
    void load()
    {
        ASSERT_TRUE(runTask(model->load()));
        ASSERT_TRUE(runTask(model->select(ship)));
    }
    RoomStepFollower follower() { return {steps, stand.clock, RoomBoardReading(*model, ship)}; }
    static QStringList done() { return {"claim", "start", "complete"}; }

    QString ship;
    WorkflowRecipe recipe;
};

TEST_F(RoomStepFollowerTest, PointsPastTheDoneStepCardsAndHandsTheStepOnOnlyForward)
{
    card(ship, "Step 1 · Plan", done());
    arm();
    load();
    RoomStepFollower following = follower();
    EXPECT_EQ(following.boardStep(), 2);
    following.follow(2);
    EXPECT_EQ(steps.progress(ship).current, 2);
    EXPECT_EQ(steps.progress(ship).source, WorkflowStepProgress::Source::cards());
    EXPECT_EQ(steps.progress(ship).at, stand.clock.now());
    following.follow(1);
    EXPECT_EQ(steps.progress(ship).current, 2) << "never back";
}

TEST_F(RoomStepFollowerTest, ABoardWithoutStepCardsOrARoomWithoutAListPointsNowhere)
{
    card(ship, "Plan", done());
    load();
    EXPECT_FALSE(follower().boardStep()) << "no list armed";
    follower().follow(2);
    EXPECT_EQ(steps.progress(ship).current, 1);
    arm();
    EXPECT_FALSE(follower().boardStep()) << "no card names a step";
}

TEST_F(RoomStepFollowerTest, AFreshStepOneCardAfterAFinishedRunStartsTheNext)
{
    arm();
    // The last step marked done: the run is finished.
    steps.markStep(3, ship, stand.clock.now());
    ASSERT_EQ(steps.progress(ship).current, 4);
    ASSERT_EQ(steps.progress(ship).run, 1);
    stand.clock.advance(1s);
    card(ship, "Step 1 · Plan again");
    load();
    follower().follow(1);
    EXPECT_EQ(steps.progress(ship).run, 2);
    EXPECT_EQ(steps.progress(ship).current, 1);
}

} // namespace

} // namespace room_step_follower_test
