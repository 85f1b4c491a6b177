#include "tallowin_kit/board.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace board_test {

using namespace TallowinKit;

namespace {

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
    std::optional<QString> lane;
};

class StatusLanes : public ::testing::TestWithParam<StatusLaneCase>
{
};

TEST_P(StatusLanes, PutACardWhereItsStatusBelongs)
{
    const auto columns = BoardLane::lanes({taskLink("t1", GetParam().status)});
    const auto byLane = cardsByLane(columns);
    QStringList holding;
    for (auto it = byLane.begin(); it != byLane.end(); ++it) {
        if (it.value().contains("t1"))
            holding << it.key();
    }
    EXPECT_EQ(holding, GetParam().lane ? QStringList {*GetParam().lane} : QStringList {});
    if (GetParam().status) {
        EXPECT_EQ(BoardLane::laneKey(*GetParam().status), GetParam().lane);
    }
}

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
    EXPECT_EQ(cardsByLane(columns).value("ready"), (QStringList {"b", "a", "c", "a"}));
    const BoardCard &card = columns[0].cards[0];
    EXPECT_EQ(card,
              (BoardCard {"b", "Card b", "ready", std::nullopt, std::nullopt,
                          "2026-01-02T09:00:00.000Z", 2}));
}

struct TitleCase
{
    const char *name;
    QString key;
    QString title;
    QString emptyCopy;
    std::optional<QString> landing;
};

class LaneTexts : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(LaneTexts, ComeFromTheLaneKey)
{
    EXPECT_EQ(BoardLane::title(GetParam().key), GetParam().title);
    EXPECT_EQ(BoardLane::emptyCopy(GetParam().key), GetParam().emptyCopy);
    EXPECT_EQ(BoardLane::landingStatus(GetParam().key), GetParam().landing);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, LaneTexts,
    ::testing::Values(TitleCase {"Ready", "ready", "To Do", "Nothing to do", "ready"},
                      TitleCase {"Progress", "progress", "In Progress", "Nothing in progress",
                                 "running"},
                      TitleCase {"Blocked", "blocked", "Blocked", "Nothing blocked", "blocked"},
                      TitleCase {"Done", "done", "Done", "Nothing done yet", "completed"},
                      TitleCase {"Failed", "failed", "Failed", "Nothing failed", "failed"},
                      TitleCase {"Unlisted", "archive", "archive", "Empty", std::nullopt},
                      TitleCase {"CapitalProgress", "Progress", "Progress", "Empty", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardLanes, ALandingStatusLandsInItsOwnLaneAgain)
{
    for (const QString &key : fixedLanes + QStringList {"failed"})
        EXPECT_EQ(BoardLane::laneKey(*BoardLane::landingStatus(key)), key);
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
    for (int i : {0, 2}) {
        EXPECT_EQ(applied[i].edge_id, blocked.edge_id);
        EXPECT_EQ(applied[i].target.title, blocked.target.title);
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
    EXPECT_EQ(applied[0].target.task->step, std::nullopt);

    const auto claimed = BoardLane::applying({card}, "t1", "running", BoardOwner::set("claude"));
    EXPECT_EQ(claimed[0].target.task->agentID, "claude");
}

TEST(BoardLocalEdits, UnknownIdsAndTasklessTargetsAreLeftAlone)
{
    const QList<WorkPackageLinkDTO> links {taskLink("t1", "ready"), taskLink("f1", std::nullopt)};
    EXPECT_EQ(BoardLane::applying(links, "nope", "running", BoardOwner::keep()), links);
    EXPECT_EQ(BoardLane::applying(links, "f1", "running", BoardOwner::keep()), links);
    EXPECT_EQ(BoardLane::dropping(links, "f1"), QList<WorkPackageLinkDTO> {links[0]});
    EXPECT_EQ(BoardLane::dropping({links[0], links[1], links[0]}, "t1"),
              QList<WorkPackageLinkDTO> {links[1]});
}

struct MoveCase
{
    const char *name;
    QString from;
    QString to;
    std::optional<QList<BoardVerb>> verbs;
};

class LaneMoves : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(LaneMoves, BecomeTheVerbsOfTheTable)
{
    const auto &c = GetParam();
    EXPECT_EQ(BoardTransition::verbs(c.from, c.to), c.verbs);
    EXPECT_EQ(BoardTransition::canDrop(c.from, c.to), c.verbs.has_value());
    EXPECT_EQ(BoardTransition::needsAgent(c.from, c.to),
              c.verbs && c.verbs->contains(BoardVerb::Claim));
}

using V = BoardVerb;
INSTANTIATE_TEST_SUITE_P(
    Tables, LaneMoves,
    ::testing::Values(MoveCase {"ReadyToProgress", "ready", "progress", {{V::Claim, V::Start}}},
                      MoveCase {"ProgressToBlocked", "progress", "blocked", {{V::Block}}},
                      MoveCase {"ProgressToDone", "progress", "done", {{V::Complete}}},
                      MoveCase {"ProgressToReady", "progress", "ready", {{V::Release}}},
                      MoveCase {"BlockedToProgress", "blocked", "progress", {{V::Unblock}}},
                      MoveCase {"BlockedToReady", "blocked", "ready", {{V::Release}}},
                      MoveCase {"FailedToReady", "failed", "ready", {{V::Reopen}}},
                      MoveCase {"SameLane", "ready", "ready", std::nullopt},
                      MoveCase {"IntoFailed", "progress", "failed", std::nullopt},
                      MoveCase {"OutOfDone", "done", "ready", std::nullopt},
                      MoveCase {"ReadyToBlocked", "ready", "blocked", std::nullopt},
                      MoveCase {"ReadyToDone", "ready", "done", std::nullopt},
                      MoveCase {"BlockedToDone", "blocked", "done", std::nullopt},
                      MoveCase {"FailedToProgress", "failed", "progress", std::nullopt},
                      MoveCase {"CapitalReady", "Ready", "progress", std::nullopt},
                      MoveCase {"UnknownLane", "archive", "ready", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BoardVerbs, ReadFromTheirWordsAndNothingElse)
{
    for (V verb : {V::Claim, V::Start, V::Block, V::Unblock, V::Complete, V::Release, V::Reopen})
        EXPECT_EQ(boardVerbFromRawValue(rawValue(verb)), verb);
    EXPECT_EQ(rawValue(V::Release), "release");
    EXPECT_EQ(boardVerbFromRawValue("heartbeat"), std::nullopt);
    EXPECT_EQ(boardVerbFromRawValue("Claim"), std::nullopt);
}

} // namespace board_test
