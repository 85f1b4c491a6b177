/*
 * Turns lists of task links into board columns and checks which cards appear, in which lane and in
 * what order, then checks the edits that rewrite or remove links in such a list. taskLink() builds
 * the input, and two helpers reduce columns to keys and card ids so that a whole board can be
 * compared at once. The edit tests work on the links, not on columns. Several of them compare
 * entire links, so a field changed by mistake fails them too.
 */
#include "tallowin_kit/board.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace board_test {

using namespace TallowinKit;

namespace {

// Without a status the target gets no task state at all, which differs from an empty status. A
// task always gets step 2, so that the edit tests can see the step being cleared.
WorkPackageLinkDTO taskLink(const QString &id, const std::optional<QString> &status,
                            const QString &createdAt = QStringLiteral("2026-01-01T00:00:00.000Z"),
                            const std::optional<QString> &agent = std::nullopt)
{
    WorkPackageLinkDTO link;
    link.edge_id = QStringLiteral("edge_") + id;
    link.edge_type = QStringLiteral("contains");
    link.created_at = createdAt;
    link.target.id = id;
    link.target.title = QStringLiteral("Card ") + id;
    link.target.kind = QStringLiteral("task");
    link.target.type = QStringLiteral("task");
    if (status) {
        WPTaskState task;
        task.status = *status;
        task.agentID = agent;
        task.step = 2;
        link.target.task = task;
    }
    return link;
}

// Keeps the order of the columns, which the map built by cardsByLane() loses.
QStringList laneKeys(const QList<BoardLaneColumn> &columns)
{
    QStringList keys;
    for (const auto &column : columns)
        keys << column.key;
    return keys;
}

// lane key -> card ids, in order
QMap<QString, QStringList> cardsByLane(const QList<BoardLaneColumn> &columns)
{
    QMap<QString, QStringList> map;
    for (const auto &column : columns) {
        QStringList ids;
        for (const auto &card : column.cards)
            ids << card.taskObjectID;
        // The map sorts by key, and a second column with the same key would replace the first, so
        // this helper tells what a lane holds but not where the lane stands.
        map.insert(column.key, ids);
    }
    return map;
}

const QStringList fixedLanes {"ready", "progress", "blocked", "done"};

} // namespace

TEST(BoardLanes, NoLinksGiveTheFourEmptyFixedLanes)
{
    const auto columns = BoardLane::lanes({});
    EXPECT_EQ(laneKeys(columns), fixedLanes);
    for (const auto &column : columns)
        EXPECT_TRUE(column.cards.isEmpty());
    EXPECT_EQ(columns[0].title, "To Do");
    EXPECT_EQ(columns[1].title, "In Progress");
}

struct StatusLaneCase
{
    const char *name;
    std::optional<QString> status;
    // No value means that the card must appear in no column.
    std::optional<QString> lane;
};

class StatusLanes : public ::testing::TestWithParam<StatusLaneCase>
{
};

TEST_P(StatusLanes, PutACardWhereItsStatusBelongs)
{
    const auto columns = BoardLane::lanes({taskLink("t1", GetParam().status)});
    const auto byLane = cardsByLane(columns);
    // Gathers all lanes that hold the card instead of looking only in the expected one, so a card
    // that also shows up in a wrong lane fails.
    QStringList holding;
    for (auto it = byLane.begin(); it != byLane.end(); ++it) {
        if (it.value().contains("t1"))
            holding << it.key();
    }
    EXPECT_EQ(holding, GetParam().lane ? QStringList {*GetParam().lane} : QStringList {});
    // laneKey() needs a status, so the row without task state is checked on the board alone. For
    // the others, the lookup and the board must agree.
    if (GetParam().status) {
        EXPECT_EQ(BoardLane::laneKey(*GetParam().status), GetParam().lane);
    }
}

// Case is ignored and spaces and tabs around the status are trimmed, so "  Running\t" lands in
// progress. A line break is not trimmed: "ready\n" matches no lane and its card is left off the
// board, as are cancelled cards and those with an empty status.
INSTANTIATE_TEST_SUITE_P(
    Tables, StatusLanes,
    ::testing::Values(StatusLaneCase {"Ready", "ready", "ready"},
                      StatusLaneCase {"Claimed", "claimed", "progress"},
                      StatusLaneCase {"RunningWithSpaces", "  Running\t", "progress"},
                      StatusLaneCase {"Blocked", "blocked", "blocked"},
                      StatusLaneCase {"Completed", "completed", "done"},
                      StatusLaneCase {"Failed", "Failed", "failed"},
                      StatusLaneCase {"Cancelled", "cancelled", std::nullopt},
                      StatusLaneCase {"Empty", "", std::nullopt},
                      StatusLaneCase {"LineBreakNotTrimmed", "ready\n", std::nullopt},
                      StatusLaneCase {"NoTaskState", std::nullopt, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardLanes, TheFailedLaneComesLastOnlyWhenItHoldsCards)
{
    // The failed link comes first in the input, so the lane's last place cannot stem from input
    // order.
    const auto columns = BoardLane::lanes({taskLink("t1", "failed"), taskLink("t2", "ready")});
    EXPECT_EQ(laneKeys(columns), fixedLanes + QStringList {"failed"});
    EXPECT_EQ(columns.last().title, "Failed");
}

TEST(BoardLanes, CardsRunNewestFirstAndTiesKeepInputOrder)
{
    const auto columns = BoardLane::lanes({
        taskLink("a", "ready", "2026-01-01T10:00:00.000Z"),
        taskLink("b", "ready", "2026-01-02T09:00:00.000Z"),
        taskLink("c", "ready", "2026-01-01T10:00:00.000Z"),
        taskLink("a", "ready", "2026-01-01T08:00:00.000Z"),
    });
    // "b" is the newest and leads. "a" and "c" share 10:00 and keep their input order, and the
    // second link to "a", from 08:00, comes last. Two links to one task give two cards; they are
    // not merged.
    EXPECT_EQ(cardsByLane(columns).value("ready"), (QStringList {"b", "a", "c", "a"}));
    const BoardCard &card = columns[0].cards[0];
    // The time on the card is the link's created_at, and the final 2 is the step set by
    // taskLink().
    EXPECT_EQ(card,
              (BoardCard {"b", "Card b", "ready", std::nullopt, std::nullopt,
                          "2026-01-02T09:00:00.000Z", 2}));
}

TEST(BoardLocalEdits, ApplyingReadyWithClearDropsHolderReasonAndStep)
{
    auto blocked = taskLink("t1", "blocked", "2026-01-01T00:00:00.000Z", "codex");
    blocked.target.task->blockerReason = "waiting on review";
    blocked.target.task->reclaimCount = 3;
    blocked.target.task->dueDate = "2026-02-01";
    const auto other = taskLink("t2", "ready");
    const auto applied
        = BoardLane::applying({blocked, other, blocked}, "t1", "ready", BoardOwner::clear());
    ASSERT_EQ(applied.size(), 3);
    EXPECT_EQ(applied[1], other);
    // The same task is linked twice, and both links must be edited while the one between them
    // stays equal.
    for (int i : {0, 2}) {
        EXPECT_EQ(applied[i].edge_id, blocked.edge_id);
        EXPECT_EQ(applied[i].target.title, blocked.target.title);
        // After the new status, holder and blocker reason are empty; the reclaim count and the due
        // date survive, and the step at the end is gone.
        EXPECT_EQ(
            applied[i].target.task,
            (WPTaskState {"ready", std::nullopt, std::nullopt, 3, "2026-02-01", std::nullopt}));
    }
}

TEST(BoardLocalEdits, ApplyingBlockedWithKeepKeepsHolderAndReason)
{
    auto card = taskLink("t1", "running", "2026-01-01T00:00:00.000Z", "codex");
    card.target.task->blockerReason = "old reason";
    const auto applied = BoardLane::applying({card}, "t1", "blocked", BoardOwner::keep());
    EXPECT_EQ(applied[0].target.task->agentID, "codex");
    EXPECT_EQ(applied[0].target.task->blockerReason, "old reason");
    // The step is dropped even though the holder and the reason are kept.
    EXPECT_EQ(applied[0].target.task->step, std::nullopt);

    const auto claimed = BoardLane::applying({card}, "t1", "running", BoardOwner::set("claude"));
    EXPECT_EQ(claimed[0].target.task->agentID, "claude");
}

TEST(BoardLocalEdits, UnknownIdsAndTasklessTargetsAreLeftAlone)
{
    const QList<WorkPackageLinkDTO> links {taskLink("t1", "ready"), taskLink("f1", std::nullopt)};
    EXPECT_EQ(BoardLane::applying(links, "nope", "running", BoardOwner::keep()), links);
    // "f1" is in the list but has no task state, and the edit must not create one for it.
    EXPECT_EQ(BoardLane::applying(links, "f1", "running", BoardOwner::keep()), links);
    // Dropping goes by id alone, so it removes a link without task state that applying() leaves
    // untouched. The next check shows that it removes repeated links to one id as well.
    EXPECT_EQ(BoardLane::dropping(links, "f1"), QList<WorkPackageLinkDTO> {links[0]});
    EXPECT_EQ(BoardLane::dropping({links[0], links[1], links[0]}, "t1"),
              QList<WorkPackageLinkDTO> {links[1]});
}

} // namespace board_test
