// The index of rooms, sub-boards and cards: its rebuild from a room list, the bounded card map,
// the closed test one level up, and the stateless child-board and card maps.
#include "coordination/ports/room_board_index.h"
#include "rooms/board/room_board_entrance.h"

#include <gtest/gtest.h>

namespace room_board_index_test {

namespace {

// The objective is built from the id so that a test can predict a title. Without archivedAt the
// room is not archived, while an empty string is an archive date that is present.
WorkPackageSummaryDTO room(const QString &id, std::optional<QString> parent = std::nullopt,
                           WPStatus status = WPStatus::Active,
                           std::optional<QString> archivedAt = std::nullopt,
                           const QString &createdAt = "2026-01-01T00:00:00Z")
{
    return {.id = id,
            .objective = "Objective of " + id,
            .status = status,
            .createdAt = createdAt,
            .archivedAt = std::move(archivedAt),
            .parentId = std::move(parent)};
}

QList<WorkPackageSummaryDTO> rooms(int count)
{
    QList<WorkPackageSummaryDTO> all;
    for (int i = 0; i < count; ++i)
        all << room(QString("r%1").arg(i));
    return all;
}

QStringList ids(int count, const QString &prefix = "card")
{
    QStringList all;
    for (int i = 0; i < count; ++i)
        all << prefix + QString::number(i);
    return all;
}

// The rooms list is read to its end, so a list of a hundred rooms or more is whole too.
TEST(RoomBoardIndexRebuild, AListReadToItsEndIsCompleteHoweverLong)
{
    RoomBoardIndex index;
    EXPECT_FALSE(index.hasLoaded());
    index.rebuild(rooms(99));
    EXPECT_TRUE(index.hasLoaded());
    EXPECT_TRUE(index.listComplete());
    index.rebuild(rooms(1000));
    EXPECT_TRUE(index.listComplete());
}

TEST(RoomBoardIndexRebuild, AnEmptyListIsCompleteAndForgetsTheCards)
{
    RoomBoardIndex index;
    index.rebuild({room("r")});
    index.recordTasks({"c1"}, "r");
    // The new list no longer names r, yet the lookup still answers r: a recorded board without a
    // known parent stands for the room itself.
    index.rebuild({room("other")});
    EXPECT_EQ(index.roomForTask("c1"), QString("r")) << "a non-empty list keeps the cards";
    index.rebuild({});
    EXPECT_TRUE(index.listComplete());
    EXPECT_EQ(index.roomForTask("c1"), std::nullopt);
}

TEST(RoomBoardIndexRebuild, MapsParentsStatusesTitlesAndArchives)
{
    RoomBoardIndex index;
    // QString() fills the optional with an empty string, which differs from std::nullopt. An empty
    // parent is read as no parent, but an empty archive date still counts as archived, so the two
    // fields need different checks.
    index.rebuild({room("p"), room("c", "p", WPStatus::Blocked), room("blank", QString()),
                   room("old", std::nullopt, WPStatus::Active, QString())});
    EXPECT_EQ(index.parentBoard("c"), QString("p"));
    EXPECT_EQ(index.parentBoard("blank"), std::nullopt) << "an empty parent is none";
    EXPECT_EQ(index.parentBoard(""), std::nullopt);
    EXPECT_EQ(index.status("c"), WPStatus::Blocked);
    EXPECT_EQ(index.titleById("p"), QString("Objective of p"));
    EXPECT_TRUE(index.isArchived("old")) << "an empty archive date still archives";
    EXPECT_EQ(index.knownChildBoardIDs("p"), QStringList {"c"});
}

TEST(RoomBoardIndexCards, ABlankBoardRecordsNothing)
{
    RoomBoardIndex index;
    index.recordTasks({"c1"}, "   ");
    EXPECT_EQ(index.roomForTask("c1"), std::nullopt);
}

TEST(RoomBoardIndexCards, TheMapEmptiesBeforeItWouldPassTwoThousand)
{
    RoomBoardIndex index;
    // 1995 ids and then ten more make 2005, past the limit of 2000, so the map is emptied before
    // the ten are stored under b. Since card0 to card9 were there already, a count of distinct ids
    // would have stayed at 1995.
    index.recordTasks(ids(1995), "a");
    // Counted by the ids given, even ones already present.
    const QStringList ten = ids(10);
    index.recordTasks(ten, "b");
    EXPECT_EQ(index.roomForTask("card1994"), std::nullopt);
    for (const QString &card : ten)
        EXPECT_EQ(index.roomForTask(card), QString("b"));
    RoomBoardIndex big;
    // The 2500 ids pass the limit by themselves, but emptying comes before storing and this map is
    // still empty, so the last id is found.
    big.recordTasks(ids(2500), "a");
    EXPECT_EQ(big.roomForTask("card2499"), QString("a")) << "one big recording keeps all";
}

TEST(RoomBoardIndexCards, ACardIsFoundTrimmedAndLiesInItsBoardsParentRoom)
{
    RoomBoardIndex index;
    index.rebuild({room("room"), room("sub", "room")});
    // The board id is trimmed when it is recorded and the card id when it is looked up. Board sub
    // resolves to its parent, while room has no parent and answers for itself.
    index.recordTasks({"c1"}, " sub ");
    index.recordTasks({"c2"}, "room");
    EXPECT_EQ(index.roomForTask("  c1\n"), QString("room"));
    EXPECT_EQ(index.roomForTask("c2"), QString("room"));
}

TEST(RoomBoardIndexClosed, LooksOneParentUpOnlyOnceLoaded)
{
    RoomBoardIndex index;
    EXPECT_FALSE(index.isClosed("sub"));
    // The archived room gone closes child, its direct child. The parent of grandchild is child,
    // which is itself active and not archived, so grandchild stays open although its grandparent
    // is closed.
    index.rebuild({room("shipped", std::nullopt, WPStatus::Shipped), room("sub", "shipped"),
                   room("gone", std::nullopt, WPStatus::Active, "2026-02-01"),
                   room("child", "gone"), room("grandchild", "child")});
    EXPECT_TRUE(index.isClosed("shipped"));
    EXPECT_TRUE(index.isClosed("sub"));
    EXPECT_TRUE(index.isClosed("child"));
    EXPECT_FALSE(index.isClosed("grandchild")) << "only the parent is consulted";
    EXPECT_FALSE(index.isClosed(""));
}

TEST(RoomBoardIndexChildren, LeaveOutArchivedBoardsAndTheRoomItself)
{
    // Room r names itself as its parent. childBoards sorts by creation date and keeps r, giving
    // early, r, late; childBoardIDs drops r and keeps the order of the list, giving late before
    // early.
    const QList<WorkPackageSummaryDTO> list {
        room("late", "r", WPStatus::Active, std::nullopt, "2026-03-01"),
        room("archived", "r", WPStatus::Active, "2026-02-01"),
        room("early", "r", WPStatus::Active, std::nullopt, "2026-01-01"), room("r", "r"),
        room("other", "x")};
    QStringList sorted;
    for (const WorkPackageSummaryDTO &child : RoomBoardIndex::childBoards("r", list))
        sorted << child.id;
    EXPECT_EQ(sorted, (QStringList {"early", "r", "late"}));
    EXPECT_EQ(RoomBoardIndex::childBoardIDs("r", list), (QStringList {"late", "early"}));
    EXPECT_TRUE(RoomBoardIndex::childBoards("", list).isEmpty());
    EXPECT_TRUE(RoomBoardIndex::childBoardIDs("", list).isEmpty());
}

TEST(RoomBoardIndexCardMap, TakesTheContainedCardsWithAState)
{
    // Each copy differs from card in one respect: file has another edge type, and board has a new
    // target without a task. Either difference alone keeps a link out of the map.
    WorkPackageLinkDTO card;
    card.edgeType = "contains";
    card.target = {.id = "c1", .task = WPTaskState {}};
    WorkPackageLinkDTO file = card;
    file.edgeType = "produced";
    WorkPackageLinkDTO board = card;
    board.target = {.id = "b1"};
    const QHash<QString, QString> map = RoomBoardIndex::taskBoardMap({card, file, board}, " r ");
    EXPECT_EQ(map, (QHash<QString, QString> {{"c1", "r"}}));
    EXPECT_TRUE(RoomBoardIndex::taskBoardMap({card}, "  ").isEmpty());
}

TEST(RoomBoardEntranceArrivals, ANewCardOrAnotherLaneIsAnArrival)
{
    // The map leads from a card id to the lane the card was last seen in, so an unknown id and a
    // changed lane both count as arrivals.
    const QHash<QString, QString> seen {{"c1", "ready"}};
    EXPECT_TRUE(RoomBoardEntrance::isArrival("c2", "ready", seen));
    EXPECT_TRUE(RoomBoardEntrance::isArrival("c1", "progress", seen));
    EXPECT_FALSE(RoomBoardEntrance::isArrival("c1", "ready", seen));
}

} // namespace

} // namespace room_board_index_test
