// A room's board from its links (lanes, cards with their files and defects, order), the lane
// map, paging, search, the drag payload, and a move's patch.
#include "rooms/board/room_board_lanes.h"
#include "rooms/board/room_board_verbs.h"

#include "discussion/discussion_agent.h"

#include <gtest/gtest.h>

#include <memory>

namespace room_board_lanes_test {

namespace {

using TallowinKit::JSONValue;

// Builds the link that puts a card on the board. Calls that leave createdAt out share one time, so
// their cards tie and stay in link order, which many expected lists here depend on.
WorkPackageLinkDTO contains(const QString &id, const QString &status,
                            const QString &createdAt = "2026-01-01T00:00:00.000Z")
{
    WorkPackageLinkDTO link;
    link.edgeId = "e_" + id;
    link.edgeType = "contains";
    link.target = {.id = id, .title = "Card " + id, .task = WPTaskState {.status = status}};
    link.createdAt = createdAt;
    return link;
}

// Builds a link that is not a card, such as a file or a defect. The metadata is given as JSON text
// because the task_id in it decides which card the link belongs to; withTask gives the target a
// task state, which keeps a produced link from counting as a file.
WorkPackageLinkDTO edge(const QString &type, const QString &targetId, const QByteArray &metadata,
                        bool withTask = false)
{
    WorkPackageLinkDTO link;
    link.edgeType = type;
    link.target = {.id = targetId, .title = "Object " + targetId};
    if (withTask)
        link.target.task = WPTaskState {.status = "ready"};
    link.metadata = JSONValue::decode(metadata);
    return link;
}

// Flattens a board into one string per lane, such as "ready=a,b", so that a single comparison
// checks the order of the lanes, the order of the cards and which lanes are empty. An empty lane
// reads "ready=".
QStringList lanes(const QList<RoomBoardColumn> &columns)
{
    QStringList keys;
    for (const RoomBoardColumn &column : columns) {
        QStringList cards;
        for (const RoomBoardTask &task : column.tasks)
            cards << task.taskObjectId();
        keys << column.key + "=" + cards.join(",");
    }
    return keys;
}

TEST(RoomBoardColumns, WithoutCardsTheFourLanesStandEmpty)
{
    // The only link is a file, so no card exists. The four standard lanes are still there, but a
    // failed lane is not: it shows up only once a card has failed.
    const QList<RoomBoardColumn> columns = roomBoardTasks({edge("produced", "f", "{}")});
    EXPECT_EQ(lanes(columns), (QStringList {"ready=", "progress=", "blocked=", "done="}));
    EXPECT_EQ(columns.at(1).title, "In Progress");
}

TEST(RoomBoardColumns, PlacesEachCardByItsStatusAndKeepsTheRawWord)
{
    // Case and a trailing space do not matter, so "Running " lands in progress, but a trailing
    // line break does: "running\n" fits no lane and card b is left off the board, as is the
    // cancelled card c.
    const QList<RoomBoardColumn> columns = roomBoardTasks(
        {contains("a", "Running "), contains("b", "running\n"), contains("c", "cancelled"),
         contains("d", "failed"), contains("e", "claimed"), contains("f", "completed")});
    EXPECT_EQ(lanes(columns),
              (QStringList {"ready=", "progress=a,e", "blocked=", "done=f", "failed=d"}));
    // The lane is chosen from a normalized status, but the card itself still gives the text as it
    // came, with its capital and its space.
    EXPECT_EQ(columns.at(1).tasks.first().status(), "Running ");
}

// The board places a card where the lane table says its status belongs, whatever its case, its
// spaces and tabs, or letters past ASCII.
TEST(RoomBoardColumns, PlacesEveryCardInTheLaneOfItsStatus)
{
    const QStringList statuses {"ready",     " READY\t", "Claimed",  "rUnNiNg",   "blocked ",
                                "Completed", "FAILED",   "\tfailed", "cancelled", "",
                                " ",         "ready\n",  "réady",    "runnİng",   "compléted",
                                "done",      "progress"};
    QList<WorkPackageLinkDTO> links;
    // The position in the list serves as the card id, so that a failure points at one status and
    // statuses that look almost alike stay apart.
    for (qsizetype i = 0; i < statuses.size(); ++i)
        links.append(contains(QString::number(i), statuses.at(i)));
    QHash<QString, QString> laneOf;
    for (const RoomBoardColumn &column : roomBoardTasks(links)) {
        for (const RoomBoardTask &task : column.tasks)
            laneOf.insert(task.taskObjectId(), column.key);
    }
    // The expected lane comes from the lane table itself, so the board and the table cannot drift
    // apart unnoticed. A card left off the board has no entry in laneOf and gives an empty string,
    // the same value that stands in for a status without a lane.
    for (qsizetype i = 0; i < statuses.size(); ++i)
        EXPECT_EQ(laneOf.value(QString::number(i)),
                  TallowinKit::BoardLane::laneKey(statuses.at(i)).value_or(QString()))
            << statuses.at(i).toStdString();
}

TEST(RoomBoardColumns, NewestCardFirstAndEqualTimesInLinkOrder)
{
    // The two ties lie between an older and a newer card. They must come out as tie1, tie2, as in
    // the links, so the sort has to be stable; new moves from last to first.
    const QList<RoomBoardColumn> columns
        = roomBoardTasks({contains("old", "ready", "2026-01-01T00:00:00.000Z"),
                          contains("tie1", "ready", "2026-01-02T00:00:00.000Z"),
                          contains("tie2", "ready", "2026-01-02T00:00:00.000Z"),
                          contains("new", "ready", "2026-01-03T00:00:00.000Z")});
    EXPECT_EQ(lanes(columns).first(), "ready=new,tie1,tie2,old");
}

// Lanes filled in turn, with cards of equal times in several lanes, links that are no card
// between them and a card without a task: each lane keeps its own cards newest first and its
// ties in link order.
TEST(RoomBoardColumns, EachLaneOrdersOnlyItsOwnCardsWhateverLiesBetweenThem)
{
    // Both the card without a task and the file are dated later than the real cards. If either
    // were taken for a card, it would come first in its lane and the comparison would show it.
    WorkPackageLinkDTO stateless = contains("s", "ready", "2026-01-09T00:00:00.000Z");
    stateless.target.task.reset();
    WorkPackageLinkDTO file = edge("produced", "f", R"({"task_id": "r1"})");
    file.createdAt = "2026-01-09T00:00:00.000Z";
    // In ready, r3 is newest and r1, r2, r4 share a time, which gives r3,r1,r2,r4. In failed, the
    // dates of x1, x2 and x3 are the 2nd, 1st and 3rd, which gives x3,x1,x2. The cancelled c1 has
    // no lane.
    const QList<RoomBoardColumn> columns
        = roomBoardTasks({contains("r1", "ready", "2026-01-02T00:00:00.000Z"),
                          contains("x1", "failed", "2026-01-02T00:00:00.000Z"),
                          contains("p1", "running", "2026-01-03T00:00:00.000Z"), stateless, file,
                          contains("r2", "ready", "2026-01-02T00:00:00.000Z"),
                          contains("c1", "cancelled", "2026-01-05T00:00:00.000Z"),
                          contains("p2", "claimed", "2026-01-03T00:00:00.000Z"),
                          contains("r3", "ready", "2026-01-04T00:00:00.000Z"),
                          contains("x2", "failed", "2026-01-01T00:00:00.000Z"),
                          contains("r4", "ready", "2026-01-02T00:00:00.000Z"),
                          contains("p3", "running", "2026-01-01T00:00:00.000Z"),
                          contains("x3", "failed", "2026-01-03T00:00:00.000Z")});
    EXPECT_EQ(lanes(columns),
              (QStringList {"ready=r3,r1,r2,r4", "progress=p1,p2,p3",
                            "blocked=", "done=", "failed=x3,x1,x2"}));
}

// A card listed twice takes its files and defects both times, whether they come before or after
// it; those of a card the room does not list go nowhere.
TEST(RoomBoardColumns, FilesAndDefectsReachEveryListingOfTheirCardInTheirOrder)
{
    // Card c is listed as ready and again as completed, with links for it before, between and
    // after the two. Attaching files while reading the links in one pass would miss f3 for both
    // listings, so the attachments have to be matched by id over the whole list.
    const QList<RoomBoardColumn> columns = roomBoardTasks(
        {edge("has_defect", "d1", R"({"task_id": "c"})"),
         edge("produced", "f1", R"({"task_id": "c"})"),
         contains("c", "ready", "2026-01-01T00:00:00.000Z"),
         edge("produced", "f2", R"({"task_id": "ghost"})"),
         contains("c", "completed", "2026-01-02T00:00:00.000Z"),
         edge("produced", "f3", R"({"task_id": "c"})"), contains("plain", "ready")});
    const QList<RoomBoardFile> files {{"f1", "Object f1", QString(), std::nullopt},
                                      {"f3", "Object f3", QString(), std::nullopt}};
    // The metadata of d1 names neither a severity nor a class. The severity then falls back to
    // rework and the class to an empty string.
    const QList<RoomBoardDefect> defects {{"d1", "Object d1", "rework", ""}};
    ASSERT_EQ(lanes(columns), (QStringList {"ready=c,plain", "progress=", "blocked=", "done=c"}));
    EXPECT_EQ(columns.at(0).tasks.at(0).files(), files);
    EXPECT_EQ(columns.at(0).tasks.at(0).defects(), defects);
    EXPECT_EQ(columns.at(3).tasks.at(0).files(), files);
    EXPECT_EQ(columns.at(3).tasks.at(0).defects(), defects);
    EXPECT_TRUE(columns.at(0).tasks.at(1).files().isEmpty());
    EXPECT_TRUE(columns.at(0).tasks.at(1).defects().isEmpty());
}

TEST(RoomBoardColumns, FilesAndDefectsAttachByTheirTrimmedTaskId)
{
    // Of the four files only f1 attaches: its task_id is c1 once trimmed. f2 has a blank id, f3
    // has a number where a string is needed, and the target of f4 carries a task state, so it is
    // not read as a file.
    const QList<RoomBoardColumn> columns = roomBoardTasks(
        {contains("c1", "ready"), edge("produced", "f1", R"({"task_id": " c1 "})"),
         edge("produced", "f2", R"({"task_id": " "})"), edge("produced", "f3", R"({"task_id": 7})"),
         edge("produced", "f4", R"({"task_id": "c1"})", true),
         edge("has_defect", "d1", R"({"task_id": "c1"})"),
         edge("has_defect", "d2",
              R"({"task_id": "c1", "severity": "blocking", "defect_class": "wrong_output"})")});
    const RoomBoardTask &card = columns.first().tasks.first();
    EXPECT_EQ(card.files(), (QList<RoomBoardFile> {{"f1", "Object f1", QString(), std::nullopt}}));
    EXPECT_EQ(card.defects(),
              (QList<RoomBoardDefect> {{"d1", "Object d1", "rework", ""},
                                       {"d2", "Object d2", "blocking", "wrong_output"}}));
}

// A board's cards refer to the links they were read from: a card kept after its board and the
// detail's links are gone, or after those links were changed, still gives what it was read with
// (the sanitizers see any read of freed links).
TEST(RoomBoardColumns, ACardKeepsItsValuesAfterItsLinksAreChangedOrGone)
{
    // The optional task fields get values that are easy to tell from their defaults, so that a
    // field the card fails to carry over shows up in the comparison with expected.
    WorkPackageLinkDTO held = contains("c1", "blocked", "2026-01-03T00:00:00.000Z");
    held.target.task->agentID = "claude";
    held.target.task->blockerReason = "which day?";
    held.target.task->updatedAt = "2026-01-04T00:00:00.000Z";
    held.target.task->step = 2;
    held.target.task->held = true;
    held.target.task->ingestSource = WPIngestSource {.webhookID = "w1", .name = "Intake"};
    held.target.task->assigneeID = "codex";
    const RoomBoardTask::Fields expected {.taskObjectId = "c1",
                                          .title = "Card c1",
                                          .status = "blocked",
                                          .agentID = "claude",
                                          .createdAt = "2026-01-03T00:00:00.000Z",
                                          .blockerReason = "which day?",
                                          .updatedAt = "2026-01-04T00:00:00.000Z",
                                          .step = 2,
                                          .held = true,
                                          .ingestSource
                                          = WPIngestSource {.webhookID = "w1", .name = "Intake"},
                                          .assigneeID = "codex",
                                          .files = {{"f1", "Object f1", QString(), std::nullopt}},
                                          .defects = {{"d1", "Object d1", "cosmetic", ""}}};
    // Both cards are declared outside the block below so that they outlive the board and the links
    // they were read from.
    RoomBoardTask kept;
    RoomBoardTask changed;
    {
        // The list is held through a pointer so that the test can destroy it at a chosen moment,
        // before the cards are read again.
        auto links = std::make_unique<QList<WorkPackageLinkDTO>>(
            QList {held, edge("produced", "f1", R"({"task_id": "c1"})"),
                   edge("has_defect", "d1", R"({"task_id": "c1", "severity": "cosmetic"})"),
                   contains("c2", "ready")});
        const QList<RoomBoardColumn> columns = roomBoardTasks(*links);
        // Lane 2 is blocked, which holds c1, and lane 0 is ready, which holds c2. The cards are
        // copied out because columns ends with the block.
        kept = columns.at(2).tasks.at(0);
        changed = columns.at(0).tasks.at(0);
        (*links)[3].target.title = "Retitled";
        // The title of c2 was changed just before this, so the card is tested against a changed
        // link as well as against links that no longer exist.
        links->clear();
        links.reset();
    }
    // A card read from links equals one built directly from Fields, so equality goes by the values
    // and not by where they are stored.
    EXPECT_EQ(kept, RoomBoardTask(expected));
    EXPECT_EQ(kept.fields().ingestSource, expected.ingestSource);
    EXPECT_EQ(kept.files(), expected.files);
    EXPECT_EQ(kept.defects(), expected.defects);
    // The card still gives the title it was read with and not "Retitled".
    EXPECT_EQ(changed.title(), "Card c2");
    EXPECT_TRUE(changed.files().isEmpty());
    EXPECT_NE(changed, kept);
}

// The ids count from 1, so the last of five cards is "5". Fields turns into a RoomBoardTask by
// implicit conversion.
QList<RoomBoardTask> cards(int count)
{
    QList<RoomBoardTask> all;
    for (int i = 1; i <= count; ++i)
        all << RoomBoardTask::Fields {.taskObjectId = QString::number(i)};
    return all;
}

TEST(RoomBoardPaging, ClampsThePageAndCountsAtLeastOne)
{
    // Five cards at two a page fill pages 0 to 2. Page 7 is clamped to page 2, which holds card 5
    // alone, and page -1 is clamped to page 0 with its two cards.
    EXPECT_EQ(boardLanePage(cards(5), 7, 2),
              (QList<RoomBoardTask> {RoomBoardTask::Fields {.taskObjectId = "5"}}));
    EXPECT_EQ(boardLanePage(cards(5), -1, 2).size(), 2);
    // A page size of zero gives an empty page, and the page count for it is 1, so neither function
    // may divide by the size before checking it.
    EXPECT_TRUE(boardLanePage(cards(5), 0, 0).isEmpty());
    EXPECT_TRUE(boardLanePage({}, 0, 3).isEmpty());
    EXPECT_EQ(boardLanePageCount(0, 3), 1);
    // Seven cards at three a page need pages of 3, 3 and 1, so the division rounds up. No cards
    // still count as one page.
    EXPECT_EQ(boardLanePageCount(7, 3), 3);
    EXPECT_EQ(boardLanePageCount(7, 0), 1);
}

TEST(RoomBoardSearch, MatchesTitleIdFilesDefectsAndExtraNames)
{
    const RoomBoardTask task
        = RoomBoardTask::Fields {.taskObjectId = "obj_42",
                                 .title = "Fix Login",
                                 .files = {{"f", "report.PDF", {}, {}}},
                                 .defects = {{"d", "Crash on start", "rework", ""}}};
    // A query of nothing but whitespace matches the card, so an empty search box hides nothing.
    // Other queries are trimmed and compared without regard to case.
    EXPECT_TRUE(roomBoardTaskMatches(task, "  \n", {}));
    EXPECT_TRUE(roomBoardTaskMatches(task, " login ", {}));
    EXPECT_TRUE(roomBoardTaskMatches(task, "OBJ_4", {}));
    EXPECT_TRUE(roomBoardTaskMatches(task, "pdf", {}));
    EXPECT_TRUE(roomBoardTaskMatches(task, "crash", {}));
    // The word appears nowhere in the card itself; the match comes from the names the caller
    // passes in. The next check shows that such a name does not make other words match.
    EXPECT_TRUE(roomBoardTaskMatches(task, "claude", {"Claude"}));
    EXPECT_FALSE(roomBoardTaskMatches(task, "deploy", {"Claude"}));
}

TEST(RoomBoardDragPayload, SplitsIntoTheLaneAndTheCard)
{
    // The payload takes the lane first and the card second, while RoomBoardDragRef lists the card
    // first. Both are strings, so swapping them would still compile.
    EXPECT_EQ(roomBoardDragRef(roomBoardDragPayload("done", "obj_1")),
              (RoomBoardDragRef {"obj_1", "done"}));
    // A payload without a card id is refused, and so is one with three parts, rather than being
    // cut at its first or last bar.
    EXPECT_EQ(roomBoardDragRef("ready|"), std::nullopt);
    EXPECT_EQ(roomBoardDragRef("a|b|c"), std::nullopt);
}

TEST(RoomBoardDoneCards, AFirstLookAnnouncesNothing)
{
    const QList<RoomBoardColumn> columns
        = roomBoardTasks({contains("a", "completed"), contains("b", "ready")});
    EXPECT_EQ(doneTaskIDs(columns), QSet<QString> {"a"});
    // std::nullopt means that there was no earlier look to compare with. Cards already done when
    // the board is first shown are therefore not reported as new.
    EXPECT_TRUE(newlyAddedIDs(std::nullopt, {"a"}).isEmpty());
    EXPECT_EQ(newlyAddedIDs(QSet<QString> {"a"}, {"a", "c"}), QSet<QString> {"c"});
}

TEST(RoomBoardCompletions, NewestFirstWithTheRostersNames)
{
    // The roster knows the agent as claude while the card names claude-code, so the two match only
    // after both ids are brought to one form. The spaces around the display name have to go as
    // well.
    DiscussionAgent claude {.agentId = "claude", .displayName = "  Claude "};
    // Cards b and a share a time and are given in that order, yet a is expected first, so ties
    // here do not follow the list as they do in a lane. The limit of 2 then cuts off c, the
    // oldest.
    const QList<RoomBoardTask> done {
        RoomBoardTask::Fields {
            .taskObjectId = "b", .title = "B", .agentID = "claude-code", .createdAt = "2"},
        RoomBoardTask::Fields {
            .taskObjectId = "a", .title = "A", .agentID = "ghost", .createdAt = "2"},
        RoomBoardTask::Fields {.taskObjectId = "c", .title = "C", .createdAt = "1"}};
    const QList<RoomTaskCompletion> recent = recentCompletions(done, {claude}, 2);
    EXPECT_EQ(recent,
              (QList<RoomTaskCompletion> {{"a", "A", "ghost", std::nullopt},
                                          {"b", "B", "claude-code", "Claude"}}));
    // A limit of zero or less gives an empty list, so a negative number must not reach code that
    // takes it as a length.
    EXPECT_TRUE(recentCompletions(done, {claude}, 0).isEmpty());
    EXPECT_TRUE(recentCompletions(done, {claude}, -3).isEmpty());
}

// Fills the fields a move may touch as well as those it must leave alone, so that both clearing
// and keeping can be seen. Agent and assignee are the same on purpose: keep, set and clear each
// treat the pair in its own way.
WorkPackageLinkDTO heldCard(const QString &id)
{
    WorkPackageLinkDTO link = contains(id, "ready");
    link.target.task = WPTaskState {.status = "ready",
                                    .agentID = "codex",
                                    .blockerReason = "why",
                                    .reclaimCount = 2,
                                    .step = 3,
                                    .held = true,
                                    .assigneeID = "codex"};
    return link;
}

TEST(LinksAfterMove, PatchesEveryLinkOfTheCardAndNothingElse)
{
    WorkPackageLinkDTO stateless = contains("c", "ready");
    stateless.target.task.reset();
    // The card c appears at 0 and 2 with a task and at 3 without one. The first two must both
    // change; the last shares the id but has no state to patch and must not be given one.
    const QList<WorkPackageLinkDTO> links {heldCard("c"), heldCard("other"), heldCard("c"),
                                           stateless};
    const QList<WorkPackageLinkDTO> moved
        = linksAfterMove(links, "c", "running", BoardAgentChange::set("claude"));
    ASSERT_EQ(moved.size(), 4);
    for (int i : {0, 2}) {
        const WPTaskState &state = *moved.at(i).target.task;
        EXPECT_EQ(state.status, "running");
        EXPECT_EQ(state.agentID, QString("claude"));
        EXPECT_EQ(state.assigneeID, std::nullopt) << "set clears the assignee, even the same agent";
        // The blocker reason and the reclaim count outlive the move, while the step and the held
        // flag are reset. Building a fresh task state for the moved card would lose the first two.
        EXPECT_EQ(state.blockerReason, QString("why"));
        EXPECT_EQ(state.reclaimCount, 2);
        EXPECT_EQ(state.step, std::nullopt);
        EXPECT_FALSE(state.held);
    }
    EXPECT_EQ(moved.at(1), links.at(1));
    EXPECT_EQ(moved.at(3), stateless);
    EXPECT_TRUE(linksAfterMove({}, "c", "ready", BoardAgentChange::keep()).isEmpty());
}

TEST(LinksAfterMove, KeepHoldsAgentAndAssigneeAndClearDropsBoth)
{
    // The task state is copied out of a temporary list. Binding a reference to it instead would
    // leave it dangling once the statement ends.
    const WPTaskState kept
        = *linksAfterMove({heldCard("c")}, "c", "completed", BoardAgentChange::keep())
               .first()
               .target.task;
    EXPECT_EQ(kept.agentID, QString("codex"));
    EXPECT_EQ(kept.assigneeID, QString("codex"));
    // Clearing drops the assignee along with the agent, so the card does not go back to ready with
    // a name still attached to it.
    const WPTaskState cleared
        = *linksAfterMove({heldCard("c")}, "c", "ready", BoardAgentChange::clear())
               .first()
               .target.task;
    EXPECT_EQ(cleared.agentID, std::nullopt);
    EXPECT_EQ(cleared.assigneeID, std::nullopt);
}

} // namespace

} // namespace room_board_lanes_test
