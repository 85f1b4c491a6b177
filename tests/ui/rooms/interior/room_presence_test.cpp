// The open room on screen, over the stand-in and the real stores: appearing publishes the room,
// its cast and its team to the router and reads the room's kept layout; a cast change while shown
// reaches the router and none while hidden; disappearing hands the router back only while it
// still names the room; and the narrow change signals follow only a value that changed.
#include "ui/rooms/interior/models/open_room.h"

#include "open_room_parts.h"
#include "roster_agents.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_presence_test {

namespace {

using TestSupport::runTask;

// The fixture adds nothing to OpenRoomParts: roster, router, recipes, defaults and model all come
// from there. gtest builds a new fixture object for each test, so the members one test writes to
// are made anew for the next.
class RoomPresenceTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
};

TEST_F(RoomPresenceTest, AppearingPublishesTheRoomAndDisappearingHandsItBack)
{
    // The agent's id is given with a capital letter on purpose: the cast expected on the router
    // below is canonicalAgentID("Claude"), so publishing the roster's id as it stands would not
    // do.
    roster.setAgents({rosterAgent("Claude", "Claude")});
    const QString ship = room("Ship");
    card(ship, "Plan", {"claim"});
    recipes.deployed.insert(ship, DeployedTeam {.id = "night", .name = "Night"});
    // Written straight to the defaults under the room's id, without going through a
    // RoomPaneLayout, so that appearing has something to read back.
    RoomLayoutState kept;
    kept.boardVisible = false;
    kept.store(ship, defaults);
    OpenRoom &room = open(ship);
    RoomPresence &presence = room.presence();
    QSignalSpy appeared(&presence, &RoomPresence::appeared);
    QSignalSpy disappearing(&presence, &RoomPresence::disappearing);
    EXPECT_FALSE(router.roomID) << "nothing is claimed before the room appears";

    // The second call must change nothing: one appeared signal is expected for the two.
    presence.appear();
    presence.appear();
    EXPECT_TRUE(presence.shown());
    EXPECT_EQ(appeared.count(), 1);
    EXPECT_EQ(router.roomID, ship);
    EXPECT_EQ(router.roomTeamID, "night");
    EXPECT_EQ(router.roomCastAgentIDs, QSet<QString> {canonicalAgentID("Claude")});
    EXPECT_EQ(room.layout().state(), kept);

    presence.disappear();
    EXPECT_FALSE(presence.shown());
    EXPECT_EQ(disappearing.count(), 1);
    EXPECT_FALSE(router.roomID);
    EXPECT_FALSE(router.roomTeamID);
    EXPECT_TRUE(router.roomCastAgentIDs.isEmpty());
}

TEST_F(RoomPresenceTest, ACastChangeReachesTheRouterOnlyWhileTheRoomIsShown)
{
    const QString ship = room("Ship");
    card(ship, "Plan", {"claim"});
    OpenRoom &room = open(ship);
    room.presence().appear();
    // The card is already claimed by claude, yet the cast is empty while the roster knows no
    // agent; setting the roster below is what fills it.
    EXPECT_TRUE(router.roomCastAgentIDs.isEmpty());
    roster.setAgents({rosterAgent("claude", "Claude")});
    EXPECT_EQ(router.roomCastAgentIDs, QSet<QString> {"claude"});

    room.presence().disappear();
    // A value this room would not publish marks the router. If the hidden room still followed its
    // cast, emptying the roster would overwrite it.
    router.roomCastAgentIDs = {QStringLiteral("someone")};
    roster.setAgents({});
    EXPECT_EQ(router.roomCastAgentIDs, QSet<QString> {"someone"});
}

TEST_F(RoomPresenceTest, ARoomLeavesTheRouterToTheRoomThatReplacedIt)
{
    const QString first = room("First");
    OpenRoom &room = open(first);
    room.presence().appear();
    // Plays the next room, which has claimed the router before this one disappears. The id no
    // longer matches, so neither the id nor the team may be cleared.
    router.roomID = QStringLiteral("wp_next");
    router.roomTeamID = QStringLiteral("day");
    room.presence().disappear();
    EXPECT_EQ(router.roomID, "wp_next");
    EXPECT_EQ(router.roomTeamID, "day");
}

TEST_F(RoomPresenceTest, TheNarrowSignalsFollowOnlyAValueThatChanged)
{
    const QString ship = room("Ship");
    card(ship, "Plan");
    OpenRoom &room = open(ship);
    RoomPresence &presence = room.presence();
    QSignalSpy derived(&presence, &RoomPresence::derivedChanged);
    QSignalSpy columns(&presence, &RoomPresence::boardColumnsChanged);
    QSignalSpy complete(&presence, &RoomPresence::boardCompleteChanged);
    QSignalSpy header(&presence, &RoomPresence::headerChanged);
    // The room has not appeared here, so these signals do not depend on its being shown. A new
    // roster changes the derived values and the header but moves no card, hence no column signal.
    roster.setAgents({rosterAgent("claude", "Claude")});
    EXPECT_EQ(derived.count(), 1);
    EXPECT_EQ(header.count(), 1);
    EXPECT_EQ(columns.count(), 0);

    const QString plan = room.board().cardIDs().value(0);
    tasks().act(state(), stand.ws, plan, "claim", "claude", {});
    tasks().act(state(), stand.ws, plan, "start", "claude", {});
    tasks().act(state(), stand.ws, plan, "complete", "claude", {});
    ASSERT_TRUE(runTask(model->refreshCurrentBoard()));
    // The columns may be announced more than once on the way, but completeness flips once, as the
    // only card is now done.
    EXPECT_GE(columns.count(), 1);
    EXPECT_EQ(complete.count(), 1);
    EXPECT_TRUE(room.board().complete());
}

} // namespace

} // namespace room_presence_test
