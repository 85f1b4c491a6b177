// The board's decisions without a window: the move gate with its refusals, claims and the
// assign sheet, stop rules on moves, deletes and adds, "Move to", paging and search, arrivals
// and their glow, the refusal's 8 s, adding cards, and what each card row shows.
#include "rooms/board/room_board_view_model.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/interrupted_work.h"

#include "manual_clock.h"
#include "recording_board_owner.h"
#include "recording_claims.h"
#include "roster_agents.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace room_board_view_model_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::ManualClock;
using VM = RoomBoardViewModel;

// The title is derived from the id, so card("a") is titled "Card a"; refusal titles, the delete
// question and the search for "Card" all count on that. The status says nothing about the lane:
// that is chosen by the list in board() the card is put into, and nothing here checks that the two
// agree.
RoomBoardTask card(const QString &id, const QString &status = "ready",
                   std::optional<QString> claimant = std::nullopt)
{
    return RoomBoardTask::Fields {.taskObjectId = id,
                                  .title = "Card " + id,
                                  .status = status,
                                  .agentID = std::move(claimant),
                                  .createdAt = "2026-03-01T09:00:00Z"};
}

// Lanes come in a fixed order that tests use by index: front() is To Do and at(1) is In Progress.
// Changing the order breaks the paging tests as well as the expected order of "Move to" targets.
QList<RoomBoardColumn> board(QList<RoomBoardTask> ready, QList<RoomBoardTask> progress = {},
                             QList<RoomBoardTask> blocked = {}, QList<RoomBoardTask> done = {},
                             std::optional<QList<RoomBoardTask>> failed = std::nullopt)
{
    QList<RoomBoardColumn> columns {{"ready", "To Do", std::move(ready)},
                                    {"progress", "In Progress", std::move(progress)},
                                    {"blocked", "Blocked", std::move(blocked)},
                                    {"done", "Done", std::move(done)}};
    // No value leaves the Failed lane out altogether, while an empty list would add it with no
    // cards. Most tests run on the four-lane board.
    if (failed)
        columns.append({"failed", "Failed", *failed});
    return columns;
}

using Move = TestSupport::RecordingBoardOwner::Move;

// The stop rules of a room: every asked change recorded, and one refusal when told.
struct ScriptedGate final : RoomRuleRefusalGate
{
    // Empty lets each change pass; a Stop refuses every change, whatever its kind, until a test
    // resets it.
    std::optional<RoomBoardRules::Stop> answer;
    // Holds the changes in the order they were asked, including those let through, so a test can
    // compare the whole sequence and notice a question too many or one left out.
    QList<RoomBoardRules::BeforeChange> asked;
    std::optional<RoomBoardRules::Stop> refusal(const RoomBoardRules::BeforeChange &change,
                                                const QString &,
                                                const RoomBoardRules::Context &) override
    {
        asked.append(change);
        return answer;
    }
};

// Hands out its rules for the scope "room" alone, the same string binding() passes. Asking for
// another scope gives an empty list, so a model that mixed up its scopes would count no rules.
struct RulesStore final : RoomRulesReading
{
    QList<RoomBoardRules::RoomRule> stored;
    QList<RoomBoardRules::RoomRule> rules(const QString &scope) const override
    {
        return scope == "room" ? stored : QList<RoomBoardRules::RoomRule> {};
    }
};

class BoardModelTest : public testing::Test
{
protected:
    // Cursor is in the roster but not in the cast. That difference carries several tests: Cursor
    // gets no assignee tile, yet can still be named as the coordinator who picks a card up. Codex
    // is given no status and is therefore the offline one.
    void SetUp() override
    {
        using Action = RoomBoardOwner::Action;
        // The offered actions are filled in before the owner is handed over, so the model finds
        // all three whether it reads them at once or later.
        owner.offered = {Action::Delete, Action::Move, Action::Add};
        model.setOwner(owner);
        model.setCast({rosterAgent("claude", "Claude",
                                   {.rowId = "row_claude", .kind = "claude", .status = "online"}),
                       rosterAgent("codex", "Codex", {.rowId = "row_codex", .kind = "claude"})});
        model.setRoster(
            {rosterAgent("claude", "Claude",
                         {.rowId = "row_claude", .kind = "claude", .status = "online"}),
             rosterAgent("codex", "Codex", {.rowId = "row_codex", .kind = "claude"}),
             rosterAgent("cursor", "Cursor",
                         {.rowId = "row_cursor", .kind = "claude", .status = "online"})});
    }

    // Tests change gate.answer and store.stored after setRules() and expect the model to notice,
    // so the binding has to reach these very objects rather than a snapshot of what they held.
    RoomRulesBinding binding()
    {
        return RoomRulesBinding {
            "room", store, gate, [] { return RoomBoardRules::Context {}; }, {}};
    }

    // Noon UTC is the base for the worked times: a card updated at 11:55 reads "Blocked 5 minutes
    // ago". The model and the interrupted work share this clock, so one advance() moves both.
    ManualClock clock {QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC)};
    DispatchTelemetrySink telemetry;
    InterruptedWork interrupted {clock, clock, telemetry};
    CardDispatchRegistry dispatches;
    TestSupport::RecordingClaims claims;
    // Members are initialised in the order they are declared, so the model must stay below the
    // clock, the interrupted work, the dispatches and the claims it is built from.
    VM model {{dispatches, interrupted, claims, clock, clock}};
    ScriptedGate gate;
    RulesStore store;
    TestSupport::RecordingBoardOwner owner;
    // These three are references into the owner, not copies: whatever the owner records can be
    // read here at once.
    QList<Move> &moves = owner.moves;
    QStringList &deleted = owner.deleted;
    QStringList &added = owner.added;
};

// In Progress to Done is legal and needs nobody picked, so the recorded move carries no agent. The
// payload is the source lane, a bar and the card id. attemptMove() itself ends the drag and clears
// the hover; no separate call for that is made here.
TEST_F(BoardModelTest, ALegalMoveIsHandedOnWithoutAnAgentAndEndsTheDrag)
{
    model.setColumns(board({}, {card("p", "running", "claude")}));
    EXPECT_EQ(model.dragPayload(card("p"), "progress"), "progress|p");
    model.setDropTargeted(true, "done");
    EXPECT_TRUE(model.isDropTarget("done"));
    EXPECT_FALSE(model.isDropTarget("progress"));
    model.setDropTargeted(false, "blocked");
    EXPECT_EQ(model.hoveredColumn(), "done") << "leaving another lane leaves this one's hover";
    EXPECT_TRUE(model.attemptMove("p", "progress", "done"));
    EXPECT_EQ(moves, (QList<Move> {{"p", "progress", "done", std::nullopt}}));
    EXPECT_FALSE(model.dragging());
    EXPECT_FALSE(model.hoveredColumn());
    EXPECT_TRUE(claims.claims.isEmpty());
    EXPECT_FALSE(model.refusal());
}

// One row of the table: the lanes handed to attemptMove() and the refusal title they must give.
// The words, help and claim summary are the same for all rows and so are checked in the test body.
struct IllegalCase
{
    const char *name;
    QString from;
    QString to;
    QString title;
};

class IllegalMoves
    : public BoardModelTest
    , public testing::WithParamInterface<IllegalCase>
{
};

// Card "a" lies in To Do in every case, even where the row says it comes from "progress" or
// "done". The refusal and the claim follow the lanes passed in, not the place where the card is
// found.
TEST_P(IllegalMoves, AreRefusedWithTheLaneOrderAndOneClaim)
{
    model.setColumns(board({card("a")}, {}, {}, {card("d", "completed")}));
    EXPECT_FALSE(model.attemptMove("a", GetParam().from, GetParam().to));
    EXPECT_TRUE(moves.isEmpty());
    ASSERT_TRUE(model.refusal());
    EXPECT_EQ(model.refusal()->title, GetParam().title);
    EXPECT_EQ(model.refusal()->words,
              "Work moves To Do to In Progress to Done. Move it into In "
              "Progress and pick who takes it.");
    EXPECT_EQ(model.refusal()->help, "board.illegalMove");
    ASSERT_EQ(claims.claims.size(), 1);
    const BugClaim &claim = claims.claims.front();
    EXPECT_EQ(claim.kind, BugClaimKind::BoardMove);
    EXPECT_FALSE(claim.agentId);
    EXPECT_EQ(claim.summary, "a card could not be moved between those lanes");
    EXPECT_EQ(claim.detail, GetParam().from + "→" + GetParam().to + " illegal transition");
    EXPECT_EQ(claim.scope, "a");
}

// "Failed" is named properly although this board has no such lane, whereas the unknown "review"
// falls back to its raw id. The row names become part of the test names, where GoogleTest accepts
// letters and digits but no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Table, IllegalMoves,
    testing::Values(IllegalCase {"OntoItsOwnLane", "ready", "ready", "Can't move to To Do."},
                    IllegalCase {"ToDoToDone", "ready", "done", "Can't move to Done."},
                    IllegalCase {"ToDoToBlocked", "ready", "blocked", "Can't move to Blocked."},
                    IllegalCase {"IntoFailed", "progress", "failed", "Can't move to Failed."},
                    IllegalCase {"OutOfDone", "done", "ready", "Can't move to To Do."},
                    IllegalCase {"ToAnUnknownLane", "ready", "review", "Can't move to review."}),
    [](const testing::TestParamInfo<IllegalCase> &info) { return std::string(info.param.name); });

// attemptMove() returns true here though nothing has moved yet: the card waits in pendingAssign()
// until chooseAssignee() hands the move on with the agent.
TEST_F(BoardModelTest, IntoInProgressTheAssignSheetPicksWhoTakesTheCard)
{
    model.setColumns(board({card("a")},
                           {card("p1", "running", "claude"), card("p2", "claimed", "Claude-Code"),
                            card("p3", "running", "codex")}));
    // "Claude-Code" has to be recognised as the cast member "claude", both as coordinator and as
    // the claimant of p2. p1 and p2 together make the "2 running" on the first tile; compared
    // letter by letter, it would be 1.
    model.setCoordinatorID("Claude-Code");
    QSignalSpy sheet(&model, &VM::pendingAssignChanged);
    EXPECT_TRUE(model.attemptMove("a", "ready", "progress"));
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(model.pendingAssign(), (RoomBoardDragRef {"a", "ready"}));
    EXPECT_EQ(model.pendingAssignTitle(), "Card a");
    const QList<VM::AssigneeTile> tiles = model.assigneeTiles();
    // Two tiles, because they are made from the cast; Cursor, known to the roster alone, is not
    // offered.
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_TRUE(tiles.at(0).coordinator);
    EXPECT_EQ(tiles.at(0).roleLine, "coordinator");
    EXPECT_EQ(tiles.at(0).runningLine, "2 running");
    EXPECT_EQ(tiles.at(0).help, "Assign to Claude");
    EXPECT_EQ(tiles.at(0).accessibleLabel, "Claude, coordinator, 2 running");
    EXPECT_FALSE(tiles.at(1).online);
    EXPECT_EQ(tiles.at(1).roleLine, "Claude Code") << "the tool by its name, never its stored kind";
    EXPECT_EQ(tiles.at(1).runningLine, "1 running");
    EXPECT_EQ(tiles.at(1).help, "Codex is offline — assigning wakes them");
    model.chooseAssignee("codex");
    EXPECT_EQ(moves, (QList<Move> {{"a", "ready", "progress", QString("codex")}}));
    EXPECT_FALSE(model.pendingAssign());
    // One signal for opening the sheet and one for closing it after the choice.
    EXPECT_EQ(sheet.count(), 2);
}

// The role line takes the first role with its dash turned into a space, and falls back to "agent"
// when there is neither a role nor a kind. With no running card the second line says "free" or
// "offline"; a running card wins over that, as the offline Codex with "1 running" shows in the
// test before.
TEST_F(BoardModelTest, AssigneeLinesForFreeOfflineAndRoles)
{
    DiscussionAgent reviewer = rosterAgent(
        "cursor", "Cursor", {.rowId = "row_cursor", .kind = "claude", .status = "online"});
    reviewer.roles = QStringList {"code-reviewer", "tester"};
    DiscussionAgent bare
        = rosterAgent("gemini", "Gemini", {.rowId = "row_gemini", .kind = "claude"});
    bare.kind.reset();
    model.setCast({reviewer, bare});
    const QList<VM::AssigneeTile> tiles = model.assigneeTiles();
    EXPECT_EQ(tiles.at(0).roleLine, "code reviewer");
    EXPECT_EQ(tiles.at(0).runningLine, "free");
    EXPECT_EQ(tiles.at(1).roleLine, "agent");
    EXPECT_EQ(tiles.at(1).runningLine, "offline");
}

// The waiting card is kept as id and source lane, apart from the columns. When a refresh takes the
// card away, its title can no longer be looked up, but the choice still produces the full move.
// After cancelAssign() the count stays at 1, the move from the first half.
TEST_F(BoardModelTest, AWaitingCardGoneFromTheBoardStillTakesItsAgentAndCancelMovesNothing)
{
    model.setColumns(board({card("a")}));
    ASSERT_TRUE(model.attemptMove("a", "ready", "progress"));
    model.setColumns(board({}));
    EXPECT_FALSE(model.pendingAssignTitle());
    model.chooseAssignee("claude");
    EXPECT_EQ(moves, (QList<Move> {{"a", "ready", "progress", QString("claude")}}));
    model.setColumns(board({card("b")}));
    ASSERT_TRUE(model.attemptMove("b", "ready", "progress"));
    model.cancelAssign();
    EXPECT_FALSE(model.pendingAssign());
    EXPECT_EQ(moves.size(), 1);
}

// Replaces the cast from SetUp() with an empty one. The lanes are legal, so this is no refusal:
// the call returns false, no sheet opens, and the claim is the one trace of it.
TEST_F(BoardModelTest, WithoutACastTheClaimSaysSoAndNothingShows)
{
    model.setCast({});
    model.setColumns(board({card("a")}));
    EXPECT_FALSE(model.attemptMove("a", "ready", "progress"));
    EXPECT_FALSE(model.pendingAssign());
    EXPECT_FALSE(model.refusal());
    ASSERT_EQ(claims.claims.size(), 1);
    EXPECT_EQ(claims.claims.front().detail, "ready→progress no cast");
}

TEST_F(BoardModelTest, StopRulesRefuseMovesDeletesAndAddsBeforeTheSheetOpens)
{
    model.setColumns(board({card("a")}, {}, {}, {card("d", "completed")}));
    model.setRules(binding());
    // The Stop's words reach the person unchanged, while the title is built from the target lane.
    // Unlike an illegal lane change, a stop by a rule carries no help and files no claim.
    gate.answer = RoomBoardRules::Stop {"r", "Name a reviewer first."};
    EXPECT_FALSE(model.attemptMove("a", "ready", "progress"));
    EXPECT_FALSE(model.pendingAssign()) << "the rules are asked before the sheet opens";
    ASSERT_TRUE(model.refusal());
    EXPECT_EQ(model.refusal()->title, "Can't move to In Progress.");
    EXPECT_EQ(model.refusal()->words, "Name a reviewer first.");
    EXPECT_FALSE(model.refusal()->help);
    EXPECT_TRUE(claims.claims.isEmpty());

    // The gate is asked at the request, not at the confirmation, so a refused delete never becomes
    // pending. Its refusal takes the place of the one left by the move above.
    model.requestDelete(card("d", "completed"));
    EXPECT_FALSE(model.pendingDelete());
    EXPECT_EQ(model.refusal()->title, "Can't delete “Card d”.");

    // A refused add answers through addRefusal(), beside the field, and keeps the field open with
    // the text as typed, blanks included, so it can be sent again.
    model.startComposing();
    model.setNewTitle("  Write the docs ");
    model.submitNewCard();
    EXPECT_EQ(model.addRefusal(), "Name a reviewer first.");
    EXPECT_EQ(model.newTitle(), "  Write the docs ") << "the typed title stays";
    EXPECT_TRUE(model.composing());
    EXPECT_TRUE(added.isEmpty());
    // The gate sees the title already trimmed, "Write the docs", the same text the owner receives
    // once the add passes. The three questions also show that each attempt asks once.
    EXPECT_EQ(gate.asked,
              (QList<RoomBoardRules::BeforeChange> {
                  RoomBoardRules::BeforeChange::move("a", "ready", "progress"),
                  RoomBoardRules::BeforeChange::remove("d"),
                  RoomBoardRules::BeforeChange::add("Write the docs")}));

    // The same text is submitted again without retyping. Success clears both the title and the old
    // refusal, and the move that was stopped before now gets as far as the sheet.
    gate.answer.reset();
    model.submitNewCard();
    EXPECT_EQ(added, QStringList {"Write the docs"});
    EXPECT_FALSE(model.addRefusal());
    EXPECT_EQ(model.newTitle(), "");
    EXPECT_TRUE(model.composing()) << "more cards can be typed in a row";
    EXPECT_TRUE(model.attemptMove("a", "ready", "progress"));
    EXPECT_TRUE(model.pendingAssign());
}

// A title of blanks, tabs and line breaks counts as empty. Submitting it closes the field and adds
// nothing, whereas a successful add leaves the field open.
TEST_F(BoardModelTest, AddingClosesOnAnEmptyTitleAndCancelForgetsTheText)
{
    model.startComposing();
    model.setNewTitle(" \n\t");
    model.submitNewCard();
    EXPECT_FALSE(model.composing());
    EXPECT_TRUE(added.isEmpty());
    model.startComposing();
    model.setNewTitle("Half typed");
    model.cancelNewCard();
    EXPECT_FALSE(model.composing());
    EXPECT_EQ(model.newTitle(), "");
}

// requestDelete() merely stores the card, and dismissing drops it without a word to the owner.
// confirmDelete() passes the id on and clears the pending card, which closes the question.
TEST_F(BoardModelTest, DeletingWaitsForTheConfirmation)
{
    model.setColumns(board({card("a")}));
    model.requestDelete(card("a"));
    ASSERT_TRUE(model.pendingDelete());
    EXPECT_EQ(VM::deleteTitle(*model.pendingDelete()), "Delete “Card a”?");
    model.dismissDelete();
    EXPECT_TRUE(deleted.isEmpty());
    model.requestDelete(card("a"));
    model.confirmDelete(*model.pendingDelete());
    EXPECT_EQ(deleted, QStringList {"a"});
    EXPECT_FALSE(model.pendingDelete());
}

// The lane argument decides the targets; the card keeps the status "ready" in each call. The board
// is given a Failed lane on purpose: it must not turn up as a target, though a card in it may go
// back to To Do.
TEST_F(BoardModelTest, MoveToListsExactlyTheLegalLanesInColumnOrder)
{
    model.setColumns(board({}, {}, {}, {}, QList<RoomBoardTask> {card("f", "failed")}));
    using Targets = QList<std::pair<QString, QString>>;
    EXPECT_EQ(model.cardMenu(card("a"), "ready").moveTo, (Targets {{"progress", "In Progress"}}));
    EXPECT_EQ(model.cardMenu(card("a"), "progress").moveTo,
              (Targets {{"ready", "To Do"}, {"blocked", "Blocked"}, {"done", "Done"}}));
    EXPECT_EQ(model.cardMenu(card("a"), "blocked").moveTo,
              (Targets {{"ready", "To Do"}, {"progress", "In Progress"}}));
    EXPECT_TRUE(model.cardMenu(card("a"), "done").moveTo.isEmpty());
    EXPECT_EQ(model.cardMenu(card("a"), "failed").moveTo, (Targets {{"ready", "To Do"}}));
    const VM::CardMenu menu = model.cardMenu(card("a"), "ready");
    EXPECT_TRUE(menu.deleteTask);
    EXPECT_FALSE(menu.fileDefect);
    EXPECT_FALSE(menu.sourceLink);
    // An owner that offers no actions empties the menu even for In Progress, the lane with the
    // most targets.
    model.setOwner(RoomBoardOwner::none());
    EXPECT_TRUE(model.cardMenu(card("a"), "progress").moveTo.isEmpty());
    EXPECT_FALSE(model.cardMenu(card("a"), "progress").deleteTask);
}

// A page holds six cards, so 13 make pages of 6, 6 and 1. The callers pass the page they are on
// and the page count; asking for an older page from index 2 of 3 stays at 2.
TEST_F(BoardModelTest, ThirteenCardsMakeThreePagesAndASearchStartsEveryLaneAgain)
{
    QList<RoomBoardTask> cards;
    for (int i = 1; i <= 13; ++i)
        cards << card(QString::number(i));
    model.setColumns(board(cards));
    const RoomBoardColumn ready = model.filteredColumns().front();
    EXPECT_EQ(model.lanePage(ready).pageCount, 3);
    model.showOlderPage("ready", 0, 3);
    model.showOlderPage("ready", 1, 3);
    model.showOlderPage("ready", 2, 3);
    EXPECT_EQ(model.lanePage(ready).page, 2);
    model.showNewerPage("ready", 0);
    EXPECT_EQ(model.lanePage(ready).page, 0);
    // Stores index 7, as if the lane had eight pages. With three pages the model still shows the
    // last one, holding card 13, but reports the stored index, so code that uses page must not
    // take it to be below pageCount.
    model.showOlderPage("ready", 6, 8);
    const VM::LanePage seventh = model.lanePage(ready);
    EXPECT_EQ(seventh.page, 7) << "the stored index";
    ASSERT_EQ(seventh.cards.size(), 1);
    EXPECT_EQ(seventh.cards.front().taskObjectId(), "13");
    // An empty lane has one page, not zero.
    EXPECT_EQ(model.lanePage(model.filteredColumns().at(1)).pageCount, 1);
    // "Card" matches all 13 titles, so the lane is as long as before; the return to page 0 comes
    // from the search itself and not from a shorter list.
    model.setSearch("Card");
    EXPECT_EQ(model.lanePage(model.filteredColumns().front()).page, 0);
}

// A card typed into the add-card field that opens a new page takes To Do there, where the field
// is; on any other page, or with the field closed, the lane stays where it was.
TEST_F(BoardModelTest, ACardThatOpensANewPageWhileOneIsTypedTakesToDoToItsLastPage)
{
    // Six cards fill the first page exactly, so the seventh is the one that opens page index 1.
    // The list grows in place with each <<, and every later board contains all the cards before
    // it.
    QList<RoomBoardTask> cards;
    for (int i = 1; i <= 6; ++i)
        cards << card(QString::number(i));
    model.setColumns(board(cards));
    const auto toDo = [&] { return model.lanePage(model.filteredColumns().front()); };
    model.startComposing();
    model.setColumns(board(cards << card("7")));
    EXPECT_EQ(toDo().pageCount, 2);
    EXPECT_EQ(toDo().page, 1);
    model.setColumns(board(cards << card("8")));
    EXPECT_EQ(toDo().page, 1) << "no new page";

    // Goes back to index 0 while the field is still open. Thirteen cards then open a third page,
    // but the lane was no longer on its last page, so it is left alone.
    model.showNewerPage("ready", 1);
    for (int i = 9; i <= 13; ++i)
        cards << card(QString::number(i));
    model.setColumns(board(cards));
    EXPECT_EQ(toDo().page, 0) << "the person had gone to another page";

    // Now the lane does stand on the last of three pages, index 2, and 19 cards open a fourth.
    // With the field closed that is not enough to carry it along.
    model.cancelNewCard();
    model.showOlderPage("ready", 0, 3);
    model.showOlderPage("ready", 1, 3);
    model.setColumns(board(cards << card("14") << card("15") << card("16") << card("17")
                                 << card("18") << card("19")));
    EXPECT_EQ(toDo().pageCount, 4);
    EXPECT_EQ(toDo().page, 2) << "no field open";
}

// The name is found in three ways: as assignee, as the agent a card was sent to, and as claimant.
// An assignee on a finished card no longer counts, so doneAssigned stays out. The query is trimmed
// for matching, but the "no match" text quotes it as typed.
TEST_F(BoardModelTest, TheSearchFindsTheAgentsCardsAndSaysWhenNothingMatches)
{
    RoomBoardTask::Fields assigned = card("assigned").fields();
    assigned.assigneeID = "cursor";
    RoomBoardTask::Fields doneAssigned = card("doneAssigned", "completed").fields();
    doneAssigned.assigneeID = "cursor";
    dispatches.record("sent", "cursor", clock.now());
    model.setColumns(board({assigned, card("sent"), card("other")},
                           {card("claimed", "running", "cursor")}, {}, {doneAssigned}));
    model.setSearch(" curs ");
    QStringList found;
    for (const RoomBoardColumn &column : model.filteredColumns())
        for (const RoomBoardTask &task : column.tasks)
            found << task.taskObjectId();
    EXPECT_EQ(found, (QStringList {"assigned", "sent", "claimed"}));
    EXPECT_FALSE(model.emptyText());
    model.setSearch("  zebra ");
    EXPECT_EQ(model.emptyText(), "No cards match “  zebra ”.");
    model.setSearch("");
    EXPECT_FALSE(model.emptyText());
    model.setColumns(board({}));
    EXPECT_EQ(model.emptyText(), "Tasks the team creates for this room appear here by state.");
}

// With "n" arriving at 0 ms and "a" at 500 ms, both still glow at 1300 ms and go together at 1400
// ms, 900 ms after the second. Each arrival restarts the wait for the whole set.
TEST_F(BoardModelTest, ArrivalsGlowUntilNineTenthsOfASecondAfterTheLastOne)
{
    model.setBoardID("room");
    model.setColumns(board({card("a")}, {card("b", "running", "claude")}));
    EXPECT_TRUE(model.glowingCards().isEmpty()) << "the first look at a board is silent";
    model.setColumns(board({card("a"), card("n")}, {card("b", "running", "claude")}));
    EXPECT_EQ(model.glowingCards(), QSet<QString> {"n"});
    EXPECT_EQ(model.bumpedLanes(), QSet<QString> {"ready"});
    EXPECT_EQ(model.lastArrivals(), QSet<QString> {"n"});
    clock.advance(500ms);
    // A card that changes lanes counts as an arrival too, and the lane bumped is the one it
    // enters. The earlier "n" and its lane stay in the sets.
    model.setColumns(board({card("n")}, {card("b", "running", "claude")}, {card("a", "blocked")}));
    EXPECT_EQ(model.glowingCards(), (QSet<QString> {"n", "a"}));
    EXPECT_EQ(model.bumpedLanes(), (QSet<QString> {"ready", "blocked"}));
    clock.advance(800ms);
    EXPECT_EQ(model.glowingCards().size(), 2) << "0.9 s counts from the second arrival";
    QSignalSpy cleared(&model, &VM::arrivalsChanged);
    clock.advance(100ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return model.glowingCards().isEmpty(); }));
    EXPECT_TRUE(model.bumpedLanes().isEmpty());

    // The new board id has to be set before its columns. Otherwise "x" would be compared with the
    // former room's cards and glow as new.
    model.setBoardID("other");
    model.setColumns(board({card("x")}));
    EXPECT_TRUE(model.glowingCards().isEmpty()) << "another room starts silently";
}

// Cards that come in silently still become part of what later boards are compared with. That is
// why "d" alone glows at the end, and not "b" or "c" as well.
TEST_F(BoardModelTest, UnderReduceMotionAndWhileLoadingNothingGlows)
{
    model.setBoardID("room");
    model.setColumns(board({card("a")}));
    model.setReduceMotion(true);
    model.setColumns(board({card("a"), card("b")}));
    EXPECT_TRUE(model.glowingCards().isEmpty());
    model.setReduceMotion(false);
    model.setLoading(true);
    model.setColumns(board({card("a"), card("b"), card("c")}));
    model.setLoading(false);
    EXPECT_TRUE(model.glowingCards().isEmpty());
    model.setColumns(board({card("a"), card("b"), card("c"), card("d")}));
    EXPECT_EQ(model.glowingCards(), QSet<QString> {"d"}) << "cards present when loading ended stay";
}

// The refusals come at 0 s and 5 s. At 8.1 s the time of the first is up, and a timer left over
// from it would wrongly clear the second, which is due at 13 s; the last step reaches 13.1 s.
// Events are run in between to give such a timer its chance.
TEST_F(BoardModelTest, ARefusalLeavesAfterEightSecondsAndANewOneStaysItsFullTime)
{
    model.setColumns(board({card("a")}));
    model.attemptMove("a", "ready", "done");
    const QString first = model.refusal()->id;
    clock.advance(5s);
    model.attemptMove("a", "ready", "done");
    ASSERT_TRUE(model.refusal());
    EXPECT_NE(model.refusal()->id, first) << "the same refusal again is a new one";
    clock.advance(3s + 100ms);
    TestSupport::processEventsFor(20ms);
    EXPECT_TRUE(model.refusal()) << "the second refusal stays its full 8 s";
    clock.advance(5s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !model.refusal(); }));
}

TEST_F(BoardModelTest, ARowShowsWhoHasTheCardAndWhatIsAmiss)
{
    model.setCoordinatorID("cursor");
    RoomBoardTask::Fields assigned = card("assigned").fields();
    assigned.assigneeID = "claude";
    RoomBoardTask::Fields blocked = card("blocked", "blocked", "claude").fields();
    // Line breaks, tabs and trailing blanks are folded, giving "Which API key?" on one line. A
    // reason of nothing but whitespace counts as none, and an empty updatedAt gives no "Blocked"
    // line.
    blocked.blockerReason = "Which\nAPI\tkey?  ";
    blocked.updatedAt = "2026-03-01T11:55:00Z";
    RoomBoardTask::Fields blank = card("blank", "blocked").fields();
    blank.blockerReason = " \n ";
    blank.updatedAt = "";
    RoomBoardTask::Fields held = card("held").fields();
    held.held = true;
    // The three ages mark the limit: a card sent 180 s ago is reported as not picked up, one sent
    // 179 s ago is not. "ghost" is not in the roster, so the notice for "stranger" leaves the name
    // out.
    dispatches.record("sent", "codex", clock.now().addSecs(-180));
    dispatches.record("fresh", "ghost", clock.now().addSecs(-179));
    dispatches.record("stranger", "ghost", clock.now().addSecs(-400));
    model.setColumns(
        board({assigned, card("open"), held, card("sent"), card("fresh"), card("stranger")},
              {card("solo", "running", "claude"), card("two1", "running", "codex"),
               card("two2", "running", "codex")},
              {blocked, blank}));
    const QDateTime now = clock.now();

    const VM::CardFacts handed = model.cardFacts(assigned, "ready", now);
    EXPECT_EQ(handed.agent->displayName, "Claude");
    EXPECT_TRUE(handed.handed);
    EXPECT_FALSE(handed.pickupName);
    EXPECT_EQ(handed.accessibleLabel, "Card assigned, Ready, handed to Claude, not claimed yet");

    // A free card in To Do names the coordinator as the one to pick it up. Cursor's name comes
    // from the roster, as the cast does not contain it. The label uses the words for the status,
    // "Ready", not the lane title "To Do".
    const VM::CardFacts open = model.cardFacts(card("open"), "ready", now);
    EXPECT_FALSE(open.agent);
    EXPECT_EQ(open.pickupName, "Cursor");
    EXPECT_EQ(open.accessibleLabel, "Card open, Ready");
    EXPECT_FALSE(model.cardFacts(held, "ready", now).pickupName) << "a held card waits for you";

    EXPECT_EQ(model.cardFacts(card("sent"), "ready", now).notPickedUp,
              "Sent to Codex — not picked up");
    EXPECT_FALSE(model.cardFacts(card("fresh"), "ready", now).notPickedUp);
    EXPECT_EQ(model.cardFacts(card("stranger"), "ready", now).notPickedUp, "Sent — not picked up");

    // Claude also has the blocked card and is assigned one in To Do, yet counts as having a single
    // card, since just the In Progress lane is counted. Codex has two there and gets no summary.
    const VM::CardFacts solo = model.cardFacts(card("solo", "running", "claude"), "progress", now);
    EXPECT_TRUE(solo.inProgressLane);
    EXPECT_EQ(solo.soleAgentID, "claude");
    EXPECT_FALSE(model.cardFacts(card("two1", "running", "codex"), "progress", now).soleAgentID)
        << "an agent on two cards gets no summary";
    EXPECT_EQ(model.cardFacts(card("solo", "running", "claude"), "progress", now).accessibleLabel,
              "Card solo, In progress");

    // The blocked card is passed with the lane "progress" on purpose, to show that the reason
    // depends on its status and inProgressLane on the argument.
    const VM::CardFacts reason = model.cardFacts(blocked, "progress", now);
    EXPECT_EQ(reason.blockerReason, "Which API key?");
    EXPECT_EQ(reason.blockedSince, "Blocked 5 minutes ago");
    EXPECT_TRUE(reason.inProgressLane) << "the section follows the status, the bar the lane";
    const VM::CardFacts none = model.cardFacts(blank, "blocked", now);
    EXPECT_FALSE(none.blockerReason);
    EXPECT_FALSE(none.blockedSince);
}

TEST_F(BoardModelTest, ACardHeldForTheResumePromptHasNoPickupUntilItIsSettled)
{
    model.setCoordinatorID("cursor");
    model.setColumns(board({card("open")}));
    QSignalSpy redraw(&model, &VM::boardChanged);
    // The summary lists the card "open", so its pickup is held back until resume() settles the
    // prompt. The model has to announce the change itself, because the columns are not set again
    // and a view would otherwise keep the old row.
    interrupted.beginPreparation();
    interrupted.finishPreparation(
        InterruptedWorkPolicy::Summary {{{"open", "claude", "Card open", std::nullopt}}, 0}, {});
    EXPECT_GE(redraw.count(), 1);
    EXPECT_FALSE(model.cardFacts(card("open"), "ready", clock.now()).pickupName);
    interrupted.resume();
    EXPECT_EQ(model.cardFacts(card("open"), "ready", clock.now()).pickupName, "Cursor");
}

// No binding gives no status at all, which differs from a binding without rules, whose status is
// {0, 0}. The store is filled after setRules(), so the counts must be read from it on each call
// and not kept from the binding.
TEST_F(BoardModelTest, TheLaneStatusCountsTheScopesRulesWhileTheBoardHasRules)
{
    EXPECT_FALSE(model.laneStatus("ready"));
    model.setRules(binding());
    EXPECT_EQ(model.laneStatus("ready"), (RoomBoardRules::LaneRuleStatus {0, 0}))
        << "a scope without rules still offers a first one";
    store.stored = {RoomBoardRules::RoomRule {
        .id = "r",
        .moment = RoomBoardRules::RuleMoment::OnAdd,
        .lane = "ready",
        .action = {.verb = RoomBoardRules::RuleAction::Verb::PostInChat, .text = "hi"}}};
    EXPECT_EQ(model.laneStatus("ready"), (RoomBoardRules::LaneRuleStatus {1, 0}));
    EXPECT_EQ(model.laneStatus("done"), (RoomBoardRules::LaneRuleStatus {0, 0}));
    model.setLaneHeaderHovered(true, "ready");
    EXPECT_EQ(model.hoveredLaneHeader(), "ready");
    model.openLaneRules(VM::RulesTab::Activity, "done");
    EXPECT_EQ(model.rulesLane(), "done");
    EXPECT_EQ(model.rulesTab(), VM::RulesTab::Activity);
    model.setRules(std::nullopt);
    EXPECT_FALSE(model.laneStatus("ready"));
    model.setLaneHeaderHovered(true, "ready");
    EXPECT_FALSE(model.hoveredLaneHeader()) << "without rules no header hover is kept";
}

// A card is listed with its present lane when it was absent before or was in another lane: "c" is
// new, "b" came from "progress", "a" stayed. An empty earlier state returns everything, so the
// silence on the first look at a board has to be kept by the model, not by this function.
TEST(BoardChangedEntries, AreTheNewAndMovedCards)
{
    const QHash<QString, QString> now {{"a", "ready"}, {"b", "done"}, {"c", "progress"}};
    EXPECT_EQ(VM::changedEntries(now, {}), now);
    EXPECT_EQ(VM::changedEntries(now, {{"a", "ready"}, {"b", "progress"}}),
              (QHash<QString, QString> {{"b", "done"}, {"c", "progress"}}));
}

} // namespace

} // namespace room_board_view_model_test
