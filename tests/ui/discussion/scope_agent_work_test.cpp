// The agents at work in a conversation screen's scope: who counts as busy, and stopping them
// (a room's board on hold with every agent working on it; elsewhere the agents paused).
#include "screen_parts_fixture.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/ports/terminal_recorders.h"
#include "app/shell_notifications.h"
#include "coordination/supervision/board_hold_registry.h"
#include "ui/discussion/models/scope_agent_work.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace scope_agent_work_test {

using screen_parts::ScreenParts;

class AgentWork : public ScreenParts
{
protected:
    // Builds the object under test on the fixture's registries and the given scope. The tests make
    // a new one for a single stop, or keep one to ask repeatedly.
    ScopeAgentWork work(const DiscussionScreenScope &scope)
    {
        return ScopeAgentWork(agentWorkServices(), scope);
    }
};

TEST_F(AgentWork, StopHoldsTheRoomsBoardOrPausesTheAgentsElsewhere)
{
    // Gives alpha a reply in flight that can be cancelled. Beta has none, so the announcement must
    // say something different about each, yet both end up paused.
    inFlight.insert("alpha", 1);
    const DiscussionScreenScope &lobbyScope = scope();
    // The scope's model takes its agents from the roster at this call, so it has to come before
    // the stop.
    lobbyScope.model().syncAgentsFromRoster();
    work(lobbyScope).stopWork({rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta")});
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped.first().text,
              "\u23F9 Alpha: the in-flight reply was cancelled before it could post. \u26A0\uFE0F "
              "Beta: could not be reached, and may still be mid-turn. Alpha and Beta are now "
              "paused \u2014 resume from the participants list when ready.");
    EXPECT_FALSE(stopped.first().scope) << "the Lobby announces the text only";
    EXPECT_TRUE(pauses.isPaused("alpha"));
    EXPECT_TRUE(pauses.isPaused("beta"));

    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("board_1");
    inputs.roomID = "room_1";
    inputs.boardID = "board_1";
    const DiscussionScreenScope &roomScope = scope(inputs);
    // No agents are passed, and the board goes on hold all the same: here the stop acts on the
    // board of the scope. The count of announcements is 2 because the Lobby's is still in the
    // list.
    work(roomScope).stopWork({});
    ASSERT_EQ(stopped.size(), 2);
    EXPECT_TRUE(stopped.last().text.startsWith("\u23F8 This board is on hold"));
    EXPECT_EQ(stopped.last().scope, "board_1");
    EXPECT_TRUE(boardHolds.isHeld("board_1"));
}

// Nothing of a stopped turn reads on: its working mark and the thinking before it end with it.
TEST_F(AgentWork, StoppedAgentsNeitherWorkNorThinkAfterwards)
{
    panes.insert("alpha", 1);
    thinking.begin("alpha");
    // Despite the call's name, the true marks a turn as seen in this pane, and so alpha as
    // working. The false in the next call reports that sight of it was lost.
    working.stop("alpha", "pane-a", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    // Its pane's turn seen no more: the registry still counts it for a while.
    working.stop("alpha", "pane-a", false, clock.now(), WorkEndReason::LostSight, std::nullopt);
    const DiscussionScreenScope &lobbyScope = scope();
    lobbyScope.model().syncAgentsFromRoster();
    work(lobbyScope).stopWork({rosterAgent("alpha", "Alpha")});
    EXPECT_FALSE(thinking.isThinking("alpha"));
    EXPECT_FALSE(working.isWorking("alpha", clock.now()));
    EXPECT_TRUE(pauses.isPaused("alpha"));
}

TEST_F(AgentWork, InARoomEveryAgentWorkingOnItsBoardWithAPaneHereStopsToo)
{
    roster.roster.append(rosterAgent("gamma", "Gamma"));
    const QDateTime now = clock.now();
    // Beta works on the board in a pane here; gamma works elsewhere; alpha has no pane.
    working.stop("beta", "pane-b", true, now, WorkEndReason::ObservedIdle, QString("board_1"));
    working.stop("gamma", "pane-g", true, now, WorkEndReason::ObservedIdle, QString("board_2"));
    working.stop("alpha", "pane-a", true, now, WorkEndReason::ObservedIdle, QString("board_1"));
    panes.insert("beta", 1);
    panes.insert("gamma", 1);
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::object("board_1");
    inputs.roomID = "room_1";
    inputs.boardID = "board_1";
    const DiscussionScreenScope &room = scope(inputs);
    room.model().syncAgentsFromRoster();
    // The list is empty, so Beta's name in the announcement can come just from the lookup of who
    // works on this board.
    work(room).stopWork({});
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_TRUE(stopped.first().text.contains("Beta")) << stopped.first().text.toStdString();
    EXPECT_FALSE(stopped.first().text.contains("Gamma"));
    EXPECT_FALSE(stopped.first().text.contains("Alpha"));
    EXPECT_FALSE(pauses.isPaused("beta")) << "a room holds its board instead of pausing";
}

TEST_F(AgentWork, CountsOnlineAgentsWorkingOrThinkingOnceUnlessTheyWaitOnThePerson)
{
    // Two ids differ in case alone, "alpha" and "Alpha". "Alpha again" is online as well, yet it
    // must not appear beside Alpha in the busy list.
    roster.roster = {rosterAgent("alpha", "Alpha"), rosterAgent("beta", "Beta"),
                     rosterAgent("Alpha", "Alpha again"), rosterAgent("gamma", "Gamma"),
                     rosterAgent("delta", "Delta")};
    for (DiscussionAgent &agent : roster.roster)
        agent.effectiveStatus = QStringLiteral("online");
    // The leading space is deliberate input: the status is compared as it stands, without
    // trimming, so beta stays out although it is thinking.
    roster.roster[1].effectiveStatus = QStringLiteral(" online");
    const DiscussionScreenScope &lobbyScope = scope();
    lobbyScope.model().syncAgentsFromRoster();
    // One object serves all the checks. It looks at the registries on each call, so the changes
    // made below show up without building it again.
    const ScopeAgentWork lobby = work(lobbyScope);
    const auto busyNames = [&] {
        QStringList names;
        for (const DiscussionAgent &agent : lobby.busyOnlineAgents())
            names.append(agent.displayName);
        return names;
    };
    EXPECT_TRUE(busyNames().isEmpty());
    for (const QString id : {"alpha", "beta", "gamma"})
        thinking.begin(id);
    // Delta is busy through a working turn, the others through thinking. The names come out in
    // roster order, whichever of the two made them busy.
    working.stop("delta", "pane-d", true, clock.now(), WorkEndReason::ObservedIdle, std::nullopt);
    EXPECT_EQ(busyNames(), (QStringList {"Alpha", "Gamma", "Delta"}))
        << "beta is not exactly online";
    // Gamma is still thinking, but now also waits on the person, and that takes precedence: it
    // drops out and the other two stay.
    attention.setNeedsAttention("gamma", "pane-1", true);
    EXPECT_EQ(busyNames(), (QStringList {"Alpha", "Delta"}))
        << "an agent waiting on the person is not busy";
}

} // namespace scope_agent_work_test
