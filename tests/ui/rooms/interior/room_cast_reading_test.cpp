// Who the open room's cast is over the stand-in's board and the roster: the workspace's
// coordinator first, then the agents on the room's cards, each once, and only those the roster
// knows; the team and the names the team change card shows.
#include "ui/rooms/interior/models/room_cast_reading.h"

#include "open_room_parts.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

namespace room_cast_reading_test {

namespace {

using TestSupport::runTask;

class RoomCastReadingTest
    : public testing::Test
    , public TestSupport::OpenRoomParts
{
protected:
    RoomCastReading castOf(const QString &roomId, std::optional<QString> coordinator = {})
    {
        return RoomCastReading({recipes, roster, overrides}, RoomBoardReading(*model, roomId),
                               roomId, std::move(coordinator));
    }
};

TEST_F(RoomCastReadingTest, TheCoordinatorLeadsTheAgentsOnTheRoomsCards)
{
    roster.setAgents({rosterAgent("claude", "Claude"), rosterAgent("ondrel", "Ondrel")});
    const QString ship = room("Ship");
    card(ship, "Plan", {"claim"});
    card(ship, "Build", {"claim", "start"});
    ASSERT_TRUE(runTask(model->load()));
    ASSERT_TRUE(runTask(model->select(ship)));
    EXPECT_EQ(castOf(ship).castAgentIDs(), QStringList {"claude"});
    EXPECT_EQ(castOf(ship, QStringLiteral("ondrel")).castAgentIDs(),
              (QStringList {"ondrel", "claude"}));
    // An agent the roster does not know stays out.
    EXPECT_EQ(castOf(ship, QStringLiteral("ghost")).castAgentIDs(), QStringList {"claude"});
}

TEST_F(RoomCastReadingTest, NamesTheRoomsTeamElseTheWholeWorkspace)
{
    const QString ship = room("Ship");
    recipes.deployedInRooms = {DeployedTeam {.id = "night", .name = "Night"}};
    EXPECT_FALSE(castOf(ship).deployedTeam());
    EXPECT_EQ(castOf(ship).currentTeamName(), "the whole workspace");
    EXPECT_FALSE(castOf(ship).teamName(std::nullopt));
    EXPECT_FALSE(castOf(ship).teamName(QStringLiteral("day")));
    EXPECT_EQ(castOf(ship).teamName(QStringLiteral("night")), "Night");

    recipes.deployed.insert(ship, DeployedTeam {.id = "night", .name = "Night"});
    ASSERT_TRUE(castOf(ship).deployedTeam());
    EXPECT_EQ(castOf(ship).currentTeamName(), "Night");
}

} // namespace

} // namespace room_cast_reading_test
