// The Steps list a room's conversation follows: read under the board's key, stopped for this
// scope only, and moved only forward by the coordinator's step reports in chat.
#include "screen_parts_fixture.h"
#include "steps_store_double.h"

#include "ui/discussion/models/followed_steps_reader.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace followed_steps_reader_test {

using screen_parts::ScreenParts;
using FollowedSteps = ScreenParts;

TEST_F(FollowedSteps, TheRoomsCoordinatorMovesItsStepsFromChatOnlyForward)
{
    WorkflowRecipe list {"ship",
                         "Ship it",
                         {},
                         {{QUuid(), "Plan", {}}, {QUuid(), "Build", {}}, {QUuid(), "Review", {}}}};
    steps.lists = {list};
    steps.armed.insert("board_1", "ship");
    roster.roster.first().kind = QStringLiteral("claude-code");
    const auto say = [&](const QString &agent, const QString &text) {
        injectAsAgent(agent, {{"text", text}});
    };
    say("alpha", "Step 1/3: Plan");
    say("beta", "Step 3/3: Review"); // not the coordinator
    say("alpha", "Step 2/3: Build");

    // The Lobby reads nothing, but moves its high water.
    const DiscussionScreenScope &lobbyScope = scope();
    load(lobbyScope);
    FollowedStepsReader lobby(steps, clock, lobbyScope);
    lobby.scan();
    EXPECT_EQ(steps.writes, 0);
    EXPECT_GT(lobby.scanSeq(), 0);
    EXPECT_FALSE(lobby.followed());

    DiscussionScreenInputs inputs;
    inputs.roomID = "room_1";
    inputs.boardID = "board_1";
    inputs.coordinatorAgentId = "ALPHA";
    const DiscussionScreenScope &roomScope = scope(inputs);
    load(roomScope);
    FollowedStepsReader room(steps, clock, roomScope);
    room.scan();
    ASSERT_TRUE(room.followed());
    EXPECT_EQ(room.followed()->id, "ship");
    EXPECT_EQ(steps.progress("board_1").current, 2) << "step 1 changes nothing, step 2 moves";
    EXPECT_EQ(steps.progress("board_1").source, WorkflowStepProgress::Source::reported("alpha"));
    const int writes = steps.writes;
    room.scan();
    EXPECT_EQ(steps.writes, writes) << "each message is read once";

    // Backwards and beyond the list change nothing; the last step, then a new run.
    say("alpha", "Back to Step 1/3: Plan");
    say("alpha", "Step 3/3: Review");
    ASSERT_TRUE(pollNewer(roomScope));
    room.scan();
    EXPECT_EQ(steps.progress("board_1").current, 3);
    WorkflowStepProgress finished = steps.progress("board_1");
    finished.current = 4;
    steps.stored.insert("board_1", finished);
    clock.advance(std::chrono::minutes(5));
    say("alpha", "Step 1/3: Plan the next request");
    ASSERT_TRUE(pollNewer(roomScope));
    room.scan();
    EXPECT_EQ(steps.progress("board_1").current, 1);
    EXPECT_EQ(steps.progress("board_1").run, 2);
    EXPECT_EQ(steps.progress("board_1").runStartedAt, finished.at);

    // A server-hosted coordinator never moves them; stopping disarms only this scope.
    roster.roster.first().kind = QStringLiteral(" Tallowin ");
    roomScope.model().syncAgentsFromRoster();
    say("alpha", "Step 2/3: Build");
    ASSERT_TRUE(pollNewer(roomScope));
    room.scan();
    EXPECT_EQ(steps.progress("board_1").current, 1);
    steps.armed.insert("room_2", "ship");
    int changes = 0;
    QObject::connect(&room, &FollowedStepsReader::followingChanged, [&] { ++changes; });
    room.stopFollowing();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(steps.armed.contains("board_1"));
    EXPECT_TRUE(steps.armed.contains("room_2"));
    EXPECT_FALSE(room.followed());
}

} // namespace followed_steps_reader_test
