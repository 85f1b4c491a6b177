// The cards of an open room that just reached "done": a first look announces nothing, cards
// done together come newest first, later ones go in front, at most three show, a card that
// comes back to done counts again and another board starts over.
#include "rooms/board/room_completions.h"

#include "hot_potato_fixtures.h"
#include "roster_agents.h"

#include <gtest/gtest.h>

namespace room_completions_test {

namespace {

using namespace HotPotatoFixtures;
using RoomCompletions::Look;
using RoomCompletions::Tracking;

RoomBoardTask made(const QString &id, int hour)
{
    RoomBoardTask::Fields card
        = task(id, QStringLiteral("2026-03-01T%1:00:00Z").arg(hour, 2, 10, QChar('0'))).fields();
    card.agentID = "claude";
    return card;
}

QStringList ids(const QList<RoomTaskCompletion> &completions)
{
    QStringList out;
    for (const RoomTaskCompletion &completion : completions)
        out.append(completion.id);
    return out;
}

// The room's looks in turn, as its board changes; what it shows after each.
class Room
{
public:
    QStringList look(const QString &scope, const QList<RoomBoardColumn> &columns)
    {
        const Look seen = RoomCompletions::look(tracking, scope, columns, roster);
        tracking = seen.tracking;
        if (!seen.completions.isEmpty())
            shown = RoomCompletions::merged(seen.completions, shown);
        return ids(shown);
    }
    Tracking tracking;
    QList<RoomTaskCompletion> shown;
    QList<DiscussionAgent> roster {
        rosterAgent("claude", "Claude", {.kind = "claude", .status = "online"})};
};

} // namespace

TEST(RecentCompletions, AFirstLookAtABoardAnnouncesNothing)
{
    Room room;
    EXPECT_TRUE(room.look("wp_1", board({}, {}, {}, {made("a", 1), made("b", 2)})).isEmpty());
    EXPECT_EQ(room.tracking.scopeID, "wp_1");
    EXPECT_EQ(room.tracking.seenDoneIDs, (QSet<QString> {"a", "b"}));
}

TEST(RecentCompletions, NewestFirstThreeAtMostAndEachWithItsAgentsName)
{
    Room room;
    room.look("wp_1", board({made("a", 1), made("b", 2), made("c", 3), made("d", 4)}));
    EXPECT_EQ(room.look("wp_1",
                        board({made("c", 3), made("d", 4)}, {}, {}, {made("a", 1), made("b", 2)})),
              QStringList({"b", "a"}));
    EXPECT_EQ(room.shown.first().displayName, "Claude");
    EXPECT_EQ(room.look("wp_1",
                        board({made("d", 4)}, {}, {}, {made("a", 1), made("b", 2), made("c", 3)})),
              QStringList({"c", "b", "a"}));
    EXPECT_EQ(
        room.look("wp_1",
                  board({}, {}, {}, {made("a", 1), made("b", 2), made("c", 3), made("d", 4)})),
        QStringList({"d", "c", "b"}));
}

TEST(RecentCompletions, ACardThatLeavesDoneAndComesBackCountsAgain)
{
    Room room;
    room.look("wp_1", board({}, {}, {}, {made("a", 1)}));
    room.look("wp_1", board({}, {made("a", 1)}));
    EXPECT_EQ(room.look("wp_1", board({}, {}, {}, {made("a", 1)})), QStringList {"a"});
}

TEST(RecentCompletions, AnotherBoardIsLearnedWithoutAnnouncingItsDoneCards)
{
    Room room;
    room.look("wp_1", board({made("a", 1)}));
    EXPECT_TRUE(room.look("wp_2", board({}, {}, {}, {made("x", 1), made("y", 2)})).isEmpty());
    EXPECT_EQ(room.tracking.scopeID, "wp_2");
    EXPECT_EQ(room.look("wp_2", board({}, {}, {}, {made("x", 1), made("y", 2), made("z", 3)})),
              QStringList {"z"});
}

} // namespace room_completions_test
