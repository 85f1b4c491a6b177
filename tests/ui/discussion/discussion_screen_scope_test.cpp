// A conversation screen's scope: its names, the keys its state is filed under, the agents and
// messages it names, and what it hands to the model's send scope.
#include "screen_parts_fixture.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace discussion_screen_scope_test {

using screen_parts::ScreenParts;
using ScreenScope = ScreenParts;

// The scope's name comes from the first source that fits. The lobby is "Lobby" even when handed a
// name. A direct message takes its roster agent's display name, so "Alpha" wins over "Old name".
// With the agent gone the given name stands ("Ghost"), and with neither it reads "this DM".
TEST_F(ScreenScope, NamesItsScopeAndKeysItsState)
{
    struct Case
    {
        QString label;
        DiscussionMode mode;
        std::optional<QString> name;
        std::optional<QString> coordinator;
        QString scopeName;
        QString key;
        // Differs from the key in the lobby alone: the state key there is the empty string, while
        // the probe is filed under "general".
        QString probeKey;
        bool directMessage;
        // Set for a discussion that is not a direct message; the direct message, object and lobby
        // rows expect nothing here.
        std::optional<QString> orchestrated;
    };
    // Direct messages and discussions share one mode kind and are told apart by the id: "dm_1"
    // counts as a direct message, "disc_1" does not, though both carry the coordinator alpha.
    const QList<Case> cases = {
        {"lobby", DiscussionMode::workspace(), "Ignored", {}, "Lobby", "", "general", false, {}},
        {"dm with a roster agent",
         DiscussionMode::discussion("dm_1"),
         "Old name",
         "alpha",
         "Alpha",
         "dm_1",
         "dm_1",
         true,
         {}},
        {"dm with an agent gone",
         DiscussionMode::discussion("dm_2"),
         "Ghost",
         "nobody",
         "Ghost",
         "dm_2",
         "dm_2",
         true,
         {}},
        {"dm without a name",
         DiscussionMode::discussion("dm_3"),
         {},
         {},
         "this DM",
         "dm_3",
         "dm_3",
         true,
         {}},
        {"discussion",
         DiscussionMode::discussion("disc_1"),
         {},
         "alpha",
         "this thread",
         "disc_1",
         "disc_1",
         false,
         "disc_1"},
        {"named object",
         DiscussionMode::object("room_1"),
         "Harbour",
         {},
         "Harbour",
         "room_1",
         "room_1",
         false,
         {}},
        {"object without a name",
         DiscussionMode::object("mem_1"),
         {},
         {},
         "this object",
         "mem_1",
         "mem_1",
         false,
         {}},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        inputs.discussionName = c.name;
        inputs.coordinatorAgentId = c.coordinator;
        // The call needs "this->": the new variable hides the fixture's method of the same name
        // from its own initializer onwards.
        const DiscussionScreenScope &scope = this->scope(inputs);
        // No load runs in this test, so the roster is copied into the model by hand before the
        // scope looks an agent up by id.
        scope.model().syncAgentsFromRoster();
        // GoogleTest writes failure messages to a standard stream, which takes a std::string but
        // has no operator for a QString.
        const std::string label = c.label.toStdString();
        EXPECT_EQ(scope.name(), c.scopeName) << label;
        EXPECT_EQ(scope.key(), c.key) << label;
        EXPECT_EQ(scope.probeKey(), c.probeKey) << label;
        EXPECT_EQ(scope.isDirectMessage(), c.directMessage) << label;
        EXPECT_EQ(scope.orchestratedDiscussionId(), c.orchestrated) << label;
    }
}

// The coordinator is found in any mode as long as its id is on the roster, but it counts as the
// counterpart only in a direct message or an object. The discussion and lobby rows show the
// difference: "Alpha" coordinates there, yet there is no counterpart.
TEST_F(ScreenScope, DirectMessagesAndObjectsNameTheirAgentAsCounterpart)
{
    struct Case
    {
        QString label;
        DiscussionMode mode;
        std::optional<QString> coordinator;
        std::optional<QString> counterpart;
        std::optional<QString> coordinatorName;
    };
    // "ALPHA" is given where the roster has "alpha", so the lookup finds neither a counterpart nor
    // a coordinator.
    const QList<Case> cases = {
        {"dm", DiscussionMode::discussion("dm_1"), "alpha", "Alpha", "Alpha"},
        {"object", DiscussionMode::object("wp_1"), "beta", "Beta", "Beta"},
        {"discussion", DiscussionMode::discussion("disc_1"), "alpha", {}, "Alpha"},
        {"lobby", DiscussionMode::workspace(), "alpha", {}, "Alpha"},
        {"not on the roster", DiscussionMode::discussion("dm_2"), "ALPHA", {}, {}},
        {"no coordinator", DiscussionMode::discussion("dm_3"), {}, {}, {}},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.mode = c.mode;
        inputs.coordinatorAgentId = c.coordinator;
        const DiscussionScreenScope &scope = this->scope(inputs);
        scope.model().syncAgentsFromRoster();
        const std::optional<DiscussionAgent> counterpart = scope.dmCounterpart();
        const std::optional<DiscussionAgent> coordinator = scope.coordinatorAgent();
        // The agent is reduced to an optional display name, so a missing agent compares equal to
        // an empty expectation and is not dereferenced.
        EXPECT_EQ(counterpart ? std::optional(counterpart->displayName) : std::nullopt,
                  c.counterpart)
            << c.label.toStdString();
        EXPECT_EQ(coordinator ? std::optional(coordinator->displayName) : std::nullopt,
                  c.coordinatorName)
            << c.label.toStdString() << ": the id is compared exactly";
    }
}

// A board that is set takes the place of the room, even when it is the empty string: room_1 with
// board "" gives the steps key "__general__" and the room scope "", not room_1.
TEST_F(ScreenScope, StepsAndHoldsGoToTheBoardElseTheRoom)
{
    struct Case
    {
        QString label;
        std::optional<QString> room;
        std::optional<QString> board;
        QString stepsKey;
        // Needs a room to be set. With board_1 and no room the steps key is still "board_1", but
        // this stays empty.
        std::optional<QString> roomScope;
    };
    const QList<Case> cases = {
        {"outside rooms", {}, {}, "__general__", {}},
        {"a room", "room_1", {}, "room_1", "room_1"},
        {"a board in a room", "room_1", "board_1", "board_1", "board_1"},
        {"an empty board is no room", "room_1", "", "__general__", ""},
        {"a board without a room", {}, "board_1", "board_1", {}},
    };
    for (const Case &c : cases) {
        DiscussionScreenInputs inputs;
        inputs.roomID = c.room;
        inputs.boardID = c.board;
        const DiscussionScreenScope &scope = this->scope(inputs);
        EXPECT_EQ(scope.stepsKey(), c.stepsKey) << c.label.toStdString();
        EXPECT_EQ(scope.roomScope(), c.roomScope) << c.label.toStdString();
    }
}

TEST_F(ScreenScope, AnAgentIsOnlineOnlyWithExactlyThatStatus)
{
    // The statuses are written before the sync below, because the scope answers from the model's
    // agents and not from this list directly.
    roster.roster.first().effectiveStatus = QStringLiteral("online");
    roster.roster.last().effectiveStatus = QStringLiteral("Online");
    const DiscussionScreenScope &scope = this->scope();
    scope.model().syncAgentsFromRoster();
    EXPECT_TRUE(scope.isAgentOnline("alpha"));
    EXPECT_FALSE(scope.isAgentOnline("beta")) << "the status is compared exactly";
    EXPECT_FALSE(scope.isAgentOnline("gamma"));
}

TEST_F(ScreenScope, FindsAReplysParentAmongTheLoadedMessages)
{
    injectAsAgent("alpha", {{"text", "root"}});
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    // Stops the test here if the message was not loaded, since first() on an empty list is
    // undefined.
    ASSERT_EQ(scope.model().events().size(), 1);
    const QString rootId = scope.model().events().first().id;

    // A default event names no parent, which is the first case; the same event is then given an id
    // that is not loaded, and last the loaded root's id.
    TallowinKit::CoordinationEvent reply;
    EXPECT_FALSE(scope.parentEvent(reply)) << "no parent named";
    reply.parent_id = QStringLiteral("evt_not_loaded");
    EXPECT_FALSE(scope.parentEvent(reply));
    reply.parent_id = rootId;
    // Fatal on failure, because the next line dereferences the result.
    ASSERT_TRUE(scope.parentEvent(reply));
    EXPECT_EQ(scope.parentEvent(reply)->id, rootId);
}

// The hand-over has two levels. With false the model learns the mode, the name and the
// coordinator; with true it also gets the room, board, task and room coordinator that a send
// needs.
TEST_F(ScreenScope, HandsItsNamesToTheSendScopeAndTheRoomOnlyForASend)
{
    DiscussionScreenInputs inputs;
    inputs.mode = DiscussionMode::discussion("disc_1");
    inputs.discussionName = QStringLiteral("Design");
    inputs.coordinatorAgentId = QStringLiteral("alpha");
    inputs.roomID = QStringLiteral("room_1");
    inputs.boardID = QStringLiteral("board_1");
    inputs.taskID = QStringLiteral("card_1");
    inputs.roomCoordinatorAgentId = QStringLiteral("beta");
    DiscussionScreenScope &scope = this->scope(inputs);

    // The false hand-over must come first: the room and task are expected to be unset, and the
    // true hand-over below fills them in.
    scope.handOver(false);
    const SendScope &named = scope.model().scope();
    EXPECT_EQ(named.mode, inputs.mode);
    EXPECT_EQ(named.discussionName, "Design");
    EXPECT_EQ(named.coordinatorAgentId, "alpha");
    EXPECT_TRUE(named.coordinatorResolved);
    EXPECT_FALSE(named.roomID);
    EXPECT_FALSE(named.taskID);

    scope.handOver(true);
    const SendScope &sending = scope.model().scope();
    EXPECT_EQ(sending.roomID, "room_1");
    EXPECT_EQ(sending.boardID, "board_1");
    EXPECT_EQ(sending.taskID, "card_1");
    EXPECT_EQ(sending.roomCoordinatorAgentId, "beta");

    // Default inputs describe the lobby. Replacing returns the former inputs, so a caller can
    // compare the two, and the scope answers from the new ones at once.
    DiscussionScreenInputs lobby;
    EXPECT_EQ(scope.replaceInputs(lobby), inputs) << "the inputs before come back";
    EXPECT_EQ(scope.name(), "Lobby");
}

} // namespace discussion_screen_scope_test
