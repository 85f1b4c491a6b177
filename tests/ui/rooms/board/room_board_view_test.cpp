// A room's board over a stand-in room's detail, offscreen: drops sent as drag events with the
// card's payload, the refusals and their claims, the assign sheet, stop rules on moves, deletes
// and adds, "Move to", paging, search, the arrival glow, the refusal's 8 s, the cards' work
// summaries and marks. With TALLOWIN_SCREENSHOT_DIR set, saves the board in every state, the
// assign sheet, the delete dialog, a refusal, the empty and no-match boards and the skeleton in
// both schemes.
#include "ui/rooms/board/room_board_view.h"

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/providers/system_model_one_shot.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "coordination/delivery/interrupted_work.h"
#include "rooms/board/card_dispatch_registry.h"
#include "rooms/board/card_work_summary_store.h"
#include "rooms/work_packages_service.h"
#include "roster_agents.h"
#include "teams/persona_reading.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/theme.h"
#include "ui/rooms/board/card_work_bar.h"
#include "ui/rooms/board/card_work_summary_line.h"
#include "ui/rooms/board/room_board_assign_sheet.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_skeleton.h"
#include "ui/rooms/board/room_card_marks.h"
#include "ui/rooms/board/room_rule_refusal_panel.h"

#include "../../fake_help_links.h"
#include "board_objects.h"
#include "board_view_world.h"
#include "deferred_completions.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "recording_board_owner.h"
#include "recording_claims.h"
#include "screenshots.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"

#include "ui/diagnostics/defect_card_styles.h"
#include <QApplication>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QTest>

#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace room_board_view_test {

namespace {

using namespace board_view_world;

// The payload a card carries is its lane id and its task id joined by "|", and the drop helper
// returns whether the target lane accepted it. A legal drop reaches the room as one move. The
// board itself records no claim for it.
TEST_F(BoardViewTest, ALegalDropHandsTheMoveToTheRoom)
{
    // The steps given to card() decide its lane: claim and start put it in "progress", while a
    // card without steps waits in "ready", the lane titled To Do.
    const QString running = card("Write the docs", {"claim", "start"});
    open();
    ASSERT_EQ(lane("progress")->rows().size(), 1);
    EXPECT_EQ(lane("progress")->objectName(), "board.lane.progress");
    EXPECT_EQ(row(running)->objectName(), "board.card." + running);
    EXPECT_TRUE(drop("progress|" + running, "done"));
    // The whole list is compared, so a move sent twice or with the wrong source lane fails too.
    // The last field is the chosen agent, and it stays empty because a move to Done asks for
    // nobody.
    EXPECT_EQ(moves, (QList<Move> {{running, "progress", "done", std::nullopt}}));
    EXPECT_FALSE(model().hoveredColumn());
    EXPECT_TRUE(claims.claims.isEmpty());
}

// A card in "ready" may not skip In Progress. The refusal has two outputs: a panel in words for
// the person, and one claim for the record.
TEST_F(BoardViewTest, AnIllegalDropShowsTheLaneOrderWithItsHelpAndRecordsOneClaim)
{
    const QString waiting = card("Design the lanes");
    open();
    EXPECT_FALSE(drop("ready|" + waiting, "done"));
    ASSERT_TRUE(refusalShown("Can't move to Done."));
    EXPECT_EQ(view->refusalPanel()->wordsText()->text(),
              "Work moves To Do to In Progress to Done. Move it into In Progress and pick who "
              "takes it.");
    ASSERT_TRUE(view->refusalPanel()->helpLink());
    EXPECT_EQ(view->refusalPanel()->helpLink()->objectName(), "help.board.illegalMove");
    ASSERT_EQ(claims.claims.size(), 1);
    // The claim names lanes by id, "ready" and "done", whereas the panel uses their titles, To Do
    // and Done. Renaming a lane's title should leave this text alone.
    EXPECT_EQ(claims.claims.front().detail, "ready→done illegal transition");
    EXPECT_TRUE(moves.isEmpty());
    // These payloads lack the separator, have one too many, name no lane or name no card. The
    // target is "progress", which a waiting card may enter, so the refusal can come from the
    // payload alone.
    for (const QString &payload :
         QStringList {"ready" + waiting, "ready|a|b", "|" + waiting, "ready|"})
        EXPECT_FALSE(drop(payload, "progress")) << payload.toStdString();
    EXPECT_EQ(claims.claims.size(), 1) << "an undecodable payload is refused without a claim";
}

// The drop is accepted at once, but the move waits for a tile in the sheet. The single entry in
// moves at the end, with codex in it, shows that no move without an agent went out before the
// click.
TEST_F(BoardViewTest, IntoInProgressTheSheetAsksWhoAndATileMovesTheCardWithThatAgent)
{
    const QString waiting = card("Design the lanes");
    // This second card is what gives codex its "1 running" in the tile's accessible name below.
    card("Fix the pager", {"claim", "start"}, "codex");
    open();
    EXPECT_TRUE(drop("ready|" + waiting, "progress"));
    RoomBoardAssignSheet *sheet = view->assignSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->objectName(), "board.assignSheet");
    // A window manager's title bar and task list name the sheet by its question.
    EXPECT_EQ(sheet->windowTitle(), "Who takes this?");
    EXPECT_EQ(sheet->cardTitle()->text(), "Design the lanes");
    ASSERT_EQ(sheet->tiles().size(), 4);
    auto *codex = sheet->findChild<RoomBoardAssigneeTile *>("board.assignee.codex");
    ASSERT_TRUE(codex);
    EXPECT_EQ(codex->accessibleName(), "Codex, Claude Code, 1 running");
    auto *cursor = sheet->findChild<RoomBoardAssigneeTile *>("board.assignee.cursor");
    // The expected text goes through plainToolTip as well, because a tooltip is stored in an
    // escaped form and would not equal the bare sentence.
    EXPECT_EQ(cursor->toolTip(), plainToolTip("Cursor is offline — assigning wakes them"));
    QTest::mouseClick(codex, Qt::LeftButton);
    EXPECT_EQ(moves, (QList<Move> {{waiting, "ready", "progress", QString("codex")}}));
    EXPECT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
}

// With nobody to offer, the sheet would have no tiles, so the drop is refused before it opens. The
// claim is the one trace of the attempt, since neither sheet nor panel appears.
TEST_F(BoardViewTest, WithoutACastTheMoveRecordsNoCastAndShowsNothing)
{
    const QString waiting = card("Design the lanes");
    model().setCast({});
    open();
    EXPECT_FALSE(drop("ready|" + waiting, "progress"));
    // There is no signal to wait for when nothing should happen, so events run for 50 ms to give a
    // late sheet or panel its chance to show.
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(view->assignSheet()->isVisible());
    EXPECT_FALSE(view->refusalPanel()->isVisible());
    ASSERT_EQ(claims.claims.size(), 1);
    EXPECT_EQ(claims.claims.front().detail, "ready→progress no cast");
}

// One scripted verdict is met on three paths: a drop, the delete button and the add field. The
// rule's own words appear on both panels, and in the end the same field succeeds once the verdict
// is withdrawn.
TEST_F(BoardViewTest, AStopRuleRefusesAMoveADeleteAndAnAddKeepingTheTitle)
{
    const QString running = card("Write the docs", {"claim", "start"});
    RoomRulesReading store;
    ScriptedGate gate;
    gate.answer = RoomBoardRules::Stop {"r1", "Review it first."};
    // The binding refers to this gate and does not copy its answer: resetting gate.answer further
    // down changes the next verdict without a second setRules.
    model().setRules(
        RoomRulesBinding {"room", store, gate, [] { return RoomBoardRules::Context {}; }, {}});
    open();
    // Progress to done is legal by lane order, so what refuses here is the rule. That is why the
    // panel shows the rule's words and has no help link about the order of lanes.
    EXPECT_FALSE(drop("progress|" + running, "done"));
    ASSERT_TRUE(refusalShown("Can't move to Done."));
    EXPECT_EQ(view->refusalPanel()->wordsText()->text(), "Review it first.");
    EXPECT_FALSE(view->refusalPanel()->helpLink());

    RoomBoardCardRow *card = row(running);
    // The delete button is shown while the pointer is over the card, so the hover has to come
    // first and its effect has to be awaited before the click.
    hover(card);
    ASSERT_TRUE(waitUntil([&] { return card->deleteButton()->isVisible(); }));
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(refusalShown("Can't delete “Write the docs”."));
    // The rule is asked before the confirmation, so nobody confirms a delete that is then refused.
    EXPECT_FALSE(dialogs.hasRequest());

    QTest::mouseClick(lane("ready")->addCardButton(), Qt::LeftButton);
    QLineEdit *field = lane("ready")->addCardField();
    ASSERT_TRUE(waitUntil([&] { return field->isVisible(); }));
    // The spaces at both ends are deliberate. A refused title stays in the field exactly as typed,
    // while an accepted one reaches the room trimmed.
    QTest::keyClicks(field, " Write the release notes ");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return lane("ready")->addRefusalPanel()->isVisible(); }));
    EXPECT_EQ(lane("ready")->addRefusalPanel()->titleText()->text(), "Not added.");
    EXPECT_EQ(lane("ready")->addRefusalPanel()->wordsText()->text(), "Review it first.");
    EXPECT_EQ(field->text(), " Write the release notes ");
    EXPECT_TRUE(added.isEmpty());
    EXPECT_TRUE(moves.isEmpty());

    gate.answer.reset();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(added, QStringList {"Write the release notes"});
    ASSERT_TRUE(waitUntil([&] { return field->text().isEmpty(); }));
    EXPECT_FALSE(lane("ready")->addRefusalPanel()->isVisible());
    // A successful add empties the field but leaves it open for the next title. Escape closes it
    // and brings the add button back.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return lane("ready")->addCardButton()->isVisible(); }));
}

// For a card in progress the submenu holds To Do, Blocked and Done: its own lane is left out.
// Choosing an entry ends in the same move as a drop does.
TEST_F(BoardViewTest, MoveToListsExactlyTheLegalLanesAndGoesThroughTheGate)
{
    const QString running = card("Write the docs", {"claim", "start"});
    open();
    RoomBoardCardRow *card = row(running);
    // The context menu event is sent straight to the row with a local and a global position, so
    // the test does not depend on how a platform turns a right click into a menu request.
    QContextMenuEvent event(QContextMenuEvent::Mouse, card->rect().center(),
                            card->mapToGlobal(card->rect().center()));
    QApplication::sendEvent(card, &event);
    QMenu *menu = nullptr;
    // The popup is looked up by polling, since the menu need not be on screen when sendEvent
    // returns.
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    auto *moveTo = menu->findChild<QMenu *>("board.cardMenu.moveTo");
    ASSERT_TRUE(moveTo);
    QStringList lanes;
    for (const QAction *action : moveTo->actions())
        lanes << action->text();
    EXPECT_EQ(lanes, (QStringList {"To Do", "Blocked", "Done"}));
    QStringList items;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList {"Move to", "File Defect…", "Delete Task…"}));
    // Down highlights "Move to" and Right opens its submenu. Up then wraps round to the last
    // entry, Done, so adding a lane after Done would change what this picks.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == moveTo; }));
    QTest::keyClick(moveTo, Qt::Key_Up);
    QTest::keyClick(moveTo, Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !moves.isEmpty(); }));
    EXPECT_EQ(moves, (QList<Move> {{running, "progress", "done", std::nullopt}}));
}

// Thirteen cards at six a page give 6 + 6 + 1. The pager appears with more than one page, and its
// buttons are disabled at the ends.
TEST_F(BoardViewTest, ThirteenCardsMakeThreePagesOfSix)
{
    for (int i = 1; i <= 13; ++i)
        card(QStringLiteral("Card %1").arg(i));
    open();
    RoomBoardLaneView *ready = lane("ready");
    ASSERT_TRUE(ready->pager()->isVisible());
    EXPECT_EQ(ready->pageText()->text(), "1 of 3");
    EXPECT_EQ(ready->rows().size(), 6);
    EXPECT_FALSE(ready->newerButton()->isEnabled());
    EXPECT_FALSE(ready->addCardButton()->isVisible()) << "the add control is on the last page";
    // Two clicks go from page 1 to page 3, the last, where the one remaining card and the add
    // button are.
    QTest::mouseClick(ready->olderButton(), Qt::LeftButton);
    QTest::mouseClick(ready->olderButton(), Qt::LeftButton);
    EXPECT_EQ(ready->pageText()->text(), "3 of 3");
    EXPECT_EQ(ready->rows().size(), 1);
    EXPECT_FALSE(ready->olderButton()->isEnabled());
    EXPECT_TRUE(ready->addCardButton()->isVisible());
    EXPECT_EQ(ready->countBadge()->accessibleName(), "13 tasks");
    EXPECT_FALSE(lane("done")->pager()->isVisible());
    EXPECT_TRUE(lane("done")->emptyPlaceholder()->isVisible());
    // "Card 1" matches Card 1 and Cards 10 to 13, five cards that fit on one page. The lane stood
    // on page 3, so this also checks that the page number is pulled back into range when the list
    // shrinks.
    model().setSearch("Card 1");
    EXPECT_EQ(ready->pageText()->text(), "1 of 1");
}

// The same text widget serves two situations with different words: a board that has no cards, and
// one whose cards are all filtered out by the search.
TEST_F(BoardViewTest, ASearchWithoutMatchSaysSoAndAnEmptyBoardSaysWhereCardsGo)
{
    open();
    EXPECT_EQ(view->emptyText()->text(),
              "Tasks the team creates for this room appear here by state.");
    card("Write the docs");
    load();
    EXPECT_FALSE(view->emptyText()->isVisible());
    // The message quotes the search as typed, including its outer spaces, so the person can see
    // what was searched for.
    model().setSearch(" zebra ");
    EXPECT_TRUE(view->emptyText()->isVisible());
    EXPECT_EQ(view->emptyText()->text(), "No cards match “ zebra ”.");
}

// The glow depends on comparing two loads: the first fills the board silently, and a card that is
// new in a later load glows. Time comes from the manual clock, so each stage is reached by
// advancing it.
TEST_F(BoardViewTest, AnArrivingCardGlowsAndClearsAfterNineTenthsOfASecondAndItsFade)
{
    card("Write the docs");
    open();
    EXPECT_TRUE(model().glowingCards().isEmpty()) << "opening a board glows nothing";
    const QString arriving = card("Fix the pager");
    load();
    RoomBoardCardRow *glowing = row(arriving);
    ASSERT_TRUE(glowing);
    EXPECT_EQ(model().glowingCards(), QSet<QString> {arriving});
    EXPECT_TRUE(lane("ready")->countBadge()->bumped());
    // rolled() runs from 0 to 1 as the new number takes the old one's place. It is read before the
    // clock is advanced, so the roll cannot have finished.
    EXPECT_LT(lane("ready")->countBadge()->rolled(), 1.0) << "the new count rolls in";
    advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return glowing->glowLevel() > 0.5; }));
    EXPECT_GT(lane("ready")->countBadge()->scale(), 1.2);
    EXPECT_TRUE(waitUntil([&] { return lane("ready")->countBadge()->rolled() == 1.0; }));
    // With the 500 ms before it, this makes 950 ms since the arrival, just past the 900 ms after
    // which the model forgets the card.
    advance(450ms);
    ASSERT_TRUE(waitUntil([&] { return model().glowingCards().isEmpty(); }))
        << "cleared 0.9 s after it arrived";
    EXPECT_FALSE(lane("ready")->countBadge()->bumped());
    // The model's set and the row's glow level are separate: the set is emptied at once, while the
    // level falls gradually to 0 afterwards.
    ASSERT_TRUE(waitUntil([&] { return glowing->glowLevel() < 1 && glowing->glowLevel() > 0; }))
        << "then it fades";
    advance(1s);
    EXPECT_TRUE(waitUntil([&] { return glowing->glowLevel() == 0; }));
}

// Two refusals share one panel, so the second has to restart the eight seconds. If the first one's
// time still counted, the second would vanish early.
TEST_F(BoardViewTest, ARefusalLeavesAfterEightSecondsAndASecondStaysItsFullTime)
{
    const QString waiting = card("Design the lanes");
    open();
    drop("ready|" + waiting, "done");
    ASSERT_TRUE(refusalShown("Can't move to Done."));
    advance(5s);
    drop("ready|" + waiting, "blocked");
    ASSERT_TRUE(refusalShown("Can't move to Blocked."));
    // This is 8.1 s after the first refusal but 3.1 s after the second. A panel still running on
    // the first one's time would be gone here.
    advance(3100ms);
    EXPECT_TRUE(view->refusalPanel()->isVisible());
    advance(5s);
    // By now the second refusal is 8.4 s old, 3.1 + 5 + 0.3, so its own time has run out as well.
    advance(300ms);
    EXPECT_TRUE(waitUntil([&] { return !view->refusalPanel()->isVisible(); }));
}

// Titles and reasons come from outside, so markup in them must appear as characters. Labels and
// tooltips need different care: a label can be set to plain text, whereas a tooltip is read as
// rich text and needs escaping.
TEST_F(BoardViewTest, TitlesReasonsAndNamesFromTheServerAreShownAsWritten)
{
    const QString markup = QStringLiteral("<b>Ship</b> & <a href='x'>tell</a>");
    const QString id = card(markup, {"claim", "start", "block"}, "claude",
                            QJsonObject {{"reason", "<i>Which</i> key?"}});
    open();
    RoomBoardCardRow *row = this->row(id);
    EXPECT_EQ(row->titleText()->text(), markup);
    EXPECT_EQ(row->blockerReason()->text(), "<i>Which</i> key?");
    // The matching string would not be enough on its own, because a label that guesses its format
    // keeps the same text() and still draws the tags as formatting.
    EXPECT_EQ(row->blockerReason()->textFormat(), Qt::PlainText);
    // What the tooltip shows, read as the tooltip reads it.
    QTextDocument shown;
    shown.setHtml(row->deleteButton()->toolTip());
    EXPECT_EQ(shown.toPlainText(), "Delete “" + markup + "” — asks first");
}

// Follows a delete through all its stages: the card's button files a dialog request, the host
// draws it over a scrim, and the primary button sends the task id to the room and clears the
// pending delete.
TEST_F(BoardViewTest, ConfirmingTheDeleteDialogDeletesTheCard)
{
    const QString waiting = card("Design the lanes");
    open();
    RoomBoardCardRow *card = row(waiting);
    hover(card);
    ASSERT_TRUE(waitUntil([&] { return card->deleteButton()->isVisible(); }));
    EXPECT_EQ(card->deleteButton()->toolTip(),
              plainToolTip("Delete “Design the lanes” — asks first"));
    QTest::mouseClick(card->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(dialogs.hasRequest());
    const TWDialogSpec spec = dialogs.request()->spec;
    EXPECT_EQ(spec.title, "Delete “Design the lanes”?");
    EXPECT_EQ(spec.key, "deleteTask");
    EXPECT_EQ(spec.scope, "Board");
    EXPECT_EQ(spec.primary.title, "Delete task");
    // The request exists as soon as the button is clicked, but the dialog is drawn by the host, so
    // the click on its button has to wait for the scrim.
    ASSERT_TRUE(waitUntil([&] { return host->scrim() && host->scrim()->isVisible(); }));
    QTest::mouseClick(host->scrim()->card()->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(deleted, QStringList {waiting});
    EXPECT_FALSE(model().pendingDelete());
}

// The same card is tried with a room that offers these actions and then with one that offers none.
// Without an offer, the file chip stays but is disabled, and the delete button, menu entries and
// add button are gone.
TEST_F(BoardViewTest, ACardOffersOnlyWhatItsRoomDoes)
{
    const QString waiting = card("Draw the lanes");
    const QString file = state()
                             .area<LocalCloud::MemoryObjects>()
                             .create(state(), stand.ws, "artifact", "lanes.png", QJsonObject())
                             .value("id")
                             .toString();
    // The file is attached to the room, not to the card. The task_id in the attachment's data is
    // what places its chip on this card.
    board().attach(state(), stand.ws, room, file, "produced", QJsonObject {{"task_id", waiting}});
    open();
    RoomBoardCardRow *card = row(waiting);
    ASSERT_TRUE(card);
    // A click without a position lands in the middle of the row. A point near the corner does not
    // depend on what the row's contents put there.
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    EXPECT_EQ(owner.selected, QStringList {waiting});
    EXPECT_EQ(card->accessibleDescription(), "Shows this task's thread in chat");
    ASSERT_EQ(card->fileChips().size(), 1);
    QTest::mouseClick(card->fileChips().front(), Qt::LeftButton);
    EXPECT_EQ(owner.opened, QStringList {file});

    owner.offered.clear();
    // Clearing the offers changes nothing on the board by itself; handing the owner over again
    // does. The row is looked up afresh afterwards, as the old pointer may no longer be the card
    // on screen.
    model().setOwner(owner);
    TestSupport::processEventsFor(50ms);
    card = row(waiting);
    EXPECT_FALSE(card->fileChips().front()->isEnabled());
    EXPECT_EQ(card->accessibleDescription(), QString());
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
    EXPECT_EQ(owner.selected.size(), 1) << "a room that shows no thread selects nothing";
    hover(card);
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(card->deleteButton()->isVisible());
    // The menu is built without being opened, and the caller owns it, hence the delete below.
    QMenu *menu = card->makeContextMenu();
    for (const QAction *action : menu->actions())
        EXPECT_TRUE(action->isSeparator() || action->text().isEmpty())
            << action->text().toStdString();
    delete menu;
    EXPECT_FALSE(lane("ready")->addCardButton()->isVisible());
}

// Follows one summary line from interest to text, to a changed text, to blank after a quiet time,
// and finally to nothing when the agent has a second card in progress. The model's answers are
// completed by hand, so their timing is fixed.
TEST_F(BoardViewTest, TheOneCardOfAWorkingAgentGetsItsSummaryLineUntilItGoesQuiet)
{
    const QString running = card("Write the docs", {"claim", "start"});
    const QDateTime started = stand.clock.now();
    working.stop("claude", "pane-1", true, started, WorkEndReason::ObservedIdle, std::nullopt);
    open();
    CardWorkSummaryLine *line = row(running)->summaryLine();
    EXPECT_FALSE(line->isVisible());
    // Interest counts cards, not visible lines: the line is still hidden because it has no text,
    // yet the agent must already be wanted or no summary would ever be asked for.
    EXPECT_EQ(summaries.interest("claude"), 1) << "the card on screen wants its agent summarised";
    stand.clock.setWallClock(started.addSecs(20));
    summaries.look("claude",
                   "Reading docs/board.md and rewriting the section on lanes\n> still working",
                   started, stand.clock.now());
    systemModel.answers.complete("answer", "Editing the board documentation in docs/board.md.");
    ASSERT_TRUE(waitUntil([&] { return line->isVisible(); }));
    EXPECT_EQ(line->shown()->text, "Editing the board documentation in docs/board.md.");
    EXPECT_EQ(line->toolTip(),
              "Written on this computer from what the agent's terminal is showing.");
    // A sweep of 1 means finished. The first text has no predecessor to sweep over, so it starts
    // there, while a replacing text starts below 1.
    EXPECT_EQ(line->sweep(), 1) << "the first line shows without a sweep";

    stand.clock.setWallClock(started.addSecs(50));
    summaries.look("claude", "Running the board tests now with the new lanes in place\n> ok",
                   started, stand.clock.now());
    systemModel.answers.complete("answer", "Running the board tests after the lane change.");
    ASSERT_TRUE(waitUntil([&] { return line->shown()->text.startsWith("Running"); }));
    EXPECT_LT(line->sweep(), 1) << "a new line sweeps";

    // The last answer belongs to the look at 50 s. The clock is put 148 s past that, and the two
    // single seconds that follow bring it to 149 s, still shown, and 150 s, blank.
    stand.clock.setWallClock(started.addSecs(50 + 148));
    advance(1s);
    EXPECT_FALSE(line->shown()->blank) << "149 s after it was confirmed";
    advance(1s);
    EXPECT_TRUE(waitUntil([&] { return line->shown()->blank; }));
    EXPECT_TRUE(line->isVisible()) << "the blank line keeps its space";
    EXPECT_EQ(line->toolTip(), QString());

    // One terminal cannot tell which of two cards the agent is working on, so neither gets the
    // line. Interest falls to 0, which also ends the asking.
    card("Second card", {"claim", "start"});
    load();
    EXPECT_FALSE(row(running)->summaryLine()->isVisible())
        << "an agent on two cards gets no summary";
    EXPECT_EQ(summaries.interest("claude"), 0);
}

// Uses the plain SystemModelOneShot, which gives no answers here. The look is taken in as usual,
// but no call starts and the line stays without content.
TEST(CardWorkSummaryOnThisComputer, NoCallIsMadeAndNoLineIsDrawn)
{
    TestSupport::ManualClock clock;
    SystemModelOneShot none;
    CardWorkSummaryStore store(none, clock);
    BugReportRecording claims;
    AgentWorkingRegistry working(claims, clock);
    ShimmerClock frames(clock);
    CardWorkSummaryLine line(store, working, frames);
    // Interest follows the line's visibility: show() raises the count to 1 and hide() takes it
    // back to 0, so a card that is off screen costs nothing.
    CardWorkSummaryInterest interest(store, &line);
    const QDateTime started = clock.now();
    working.stop("claude", "pane", true, started, WorkEndReason::ObservedIdle, std::nullopt);
    line.setAgentID("claude");
    interest.setAgentID("claude");
    line.show();
    EXPECT_EQ(store.interest("claude"), 1);
    clock.setWallClock(started.addSecs(60));
    store.look("claude", "Reading docs/board.md and rewriting the section on lanes", started,
               clock.now());
    line.refresh(clock.now());
    EXPECT_FALSE(store.inFlight());
    EXPECT_FALSE(line.hasContent());
    line.hide();
    EXPECT_EQ(store.interest("claude"), 0);
}

TEST(WorkHorizonBars, FillHighlightAndTheCardBarsHorizon)
{
    TestSupport::ManualClock clock;
    ShimmerClock frames(clock);
    // The arguments are a percentage and the bar's width. 30 % of 200 is 60. 1 % of 100 would be 1
    // but is drawn as 2 so that it can be seen, 0 stays empty, and 250 % is held to the full 100.
    EXPECT_EQ(WorkHorizonBar::filledWidth(0, 100), 0);
    EXPECT_EQ(WorkHorizonBar::filledWidth(1, 100), 2);
    EXPECT_EQ(WorkHorizonBar::filledWidth(30, 200), 60);
    EXPECT_EQ(WorkHorizonBar::filledWidth(250, 100), 100);
    BugReportRecording claims;
    AgentWorkingRegistry working(claims, clock);
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    const QDateTime start = clock.now();
    working.stop("codex", "pane", true, start, WorkEndReason::ObservedIdle, std::nullopt);
    working.noteProgress("codex", start.addSecs(170));
    // The horizon is 10 minutes from the start. At 180 s that is 180 of 600, the 30 in the
    // expected look. At 600 s it is used up and content() returns nothing.
    horizons.record("codex", AgentQuietWindow::DeclaredHorizon {10, start});
    EXPECT_EQ(CardWorkBar::content(working, activity, horizons, "codex", start.addSecs(180)),
              (CardWorkBar::Look {30, false, false, true}));
    EXPECT_FALSE(CardWorkBar::content(working, activity, horizons, "codex", start.addSecs(600)))
        << "past its horizon the bar is gone";
    EXPECT_FALSE(CardWorkBar::content(working, activity, horizons, "nobody", start));
    // The moving segment begins 35 left of a bar 100 wide, out of sight, and enters from there.
    // With the last argument true it sits at 0, even at phase 0.8.
    EXPECT_EQ(CoordinatorPickupBar::segmentOffset(100, 0, false), -35);
    EXPECT_EQ(CoordinatorPickupBar::segmentOffset(100, 0.8, true), 0);
}

// The expected phases fit 0.62 × (lane + row) / 6, so the shimmer runs diagonally: lane 1, row 0
// gives about 0.103 and lane 3, row 3 the full 0.62. The 6 matches the last lane index, 3, plus
// the longest lane's 3 cards.
TEST(RoomBoardSkeletonPhases, RiseAcrossLanesAndRows)
{
    const QList<int> cards {3, 2, 1, 2};
    EXPECT_EQ(RoomBoardSkeleton::phase(0, 0, 4, cards), 0);
    EXPECT_NEAR(RoomBoardSkeleton::phase(1, 0, 4, cards), 0.62 / 6, 1e-9);
    EXPECT_NEAR(RoomBoardSkeleton::phase(3, 3, 4, cards), 0.62, 1e-9);
    // The widths fit 6.5 for each character with a floor of 48: "To Do" would be 32.5 and is
    // raised, while the 11 characters of "In Progress" give 71.5.
    EXPECT_EQ(RoomBoardSkeleton::titleWidth("To Do"), 48);
    EXPECT_EQ(RoomBoardSkeleton::titleWidth("In Progress"), 71.5);
}

// Marks come from two sources: the card's own data says where it came in from and that it is held,
// and the interrupted work says whether it is paused.
TEST_F(BoardViewTest, CardMarksFollowTheCard)
{
    board().fileIngestedCard(state(), stand.ws, room, "Customer report",
                             {{"webhook_id", "wh_1"},
                              {"name", "Support desk"},
                              {"url", "https://support.example.com/tickets/42"}});
    // This source is a mail link, not a web page. The card gets neither a tooltip with the address
    // nor an "Open Source Link" entry, unlike the card above.
    board().fileIngestedCard(state(), stand.ws, room, "Mailed in",
                             {{"inbox_id", "in_1"}, {"name", "Inbox"}, {"url", "mailto:x@y.z"}});
    const QString paused = card("Resume me", {"claim", "start"});
    // The interrupted work goes through begin, then finish with its summary. The summary's entry
    // carries the task id, which ties the pause mark to this one card.
    interrupted.beginPreparation();
    interrupted.finishPreparation(
        InterruptedWorkPolicy::Summary {{{paused, "claude", "Resume me", room}}, 0}, {});
    open();
    RoomBoardCardRow *customer = titled("Customer report");
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->incomingMark()->isVisible());
    EXPECT_TRUE(customer->incomingMark()->heldRow()->isVisible());
    EXPECT_EQ(customer->incomingMark()->sourceText()->text(), "Via Support desk");
    EXPECT_EQ(customer->incomingMark()->sourceRow()->toolTip(),
              plainToolTip("https://support.example.com/tickets/42"));
    EXPECT_FALSE(customer->pickupBar()->isVisible()) << "a held card waits for you";
    RoomBoardCardRow *mailed = titled("Mailed in");
    EXPECT_EQ(mailed->incomingMark()->sourceRow()->toolTip(), QString());
    QMenu *menu = mailed->makeContextMenu();
    for (const QAction *action : menu->actions())
        EXPECT_NE(action->text(), "Open Source Link");
    delete menu;
    menu = customer->makeContextMenu();
    QStringList items;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList {"Move to", "Open Source Link", "File Defect…", "Delete Task…"}));
    delete menu;

    EXPECT_TRUE(row(paused)->pauseMark()->isVisible());
    interrupted.resume();
    // There is no wait here, so the mark has to be gone by the time resume() returns.
    EXPECT_FALSE(row(paused)->pauseMark()->isVisible());
}

// The pictures build on one another: skeleton, empty board, full board, then the passing states.
// Each step clears away what it showed, so changing the order changes the later pictures.
TEST_F(BoardViewTest, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    // The 100 ms of events let the window repaint in the scheme just set before it is grabbed. The
    // scheme itself is not needed here.
    const auto shot = [this](ColorScheme) {
        TestSupport::processEventsFor(100ms);
        return window.grab();
    };

    model().setLoading(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TestSupport::saveInBothSchemes(theme, "board-skeleton", shot);
    model().setLoading(false);
    load();
    TestSupport::saveInBothSchemes(theme, "board-empty", shot);

    // Every card state at once.
    const QString designed = card("Design the lane rules composer");
    const QString handed = card("Write the onboarding copy for the board");
    const QString sent = card("Sweep the stale fixtures");
    TaskBoard::NewCard review {"Review the pull request for the pager", {}, {}, "manual", "manual"};
    review.assigneeAgentId = "claude";
    // This task is created directly, since card() does not take these fields. It appears on the
    // board once it is attached to the room as contained in it.
    board().attach(state(), stand.ws, room,
                   tasks().create(state(), stand.ws, review).value("id").toString(), "contains");
    board().fileIngestedCard(state(), stand.ws, room, "Customer: export is broken",
                             {{"webhook_id", "wh_1"},
                              {"name", "Support desk"},
                              {"url", "https://support.example.com/tickets/42"}});
    card("Build the card work bars", {"claim", "start"});
    card("Wire the summary store", {"claim", "start"}, "codex");
    const QString paused = card("Resume the delivery loop", {"claim", "start"}, "cursor");
    card("Pick the icon set", {"claim", "start", "block"}, "claude",
         QJsonObject {{"reason", "Which licence can we ship the icons under?"}});
    const QString done = card("Ship the board view", {"claim", "start", "complete"});
    const QString justDone = card("Draw the pickup bar", {"claim", "start", "complete"}, "codex");
    card("Migrate the old boards", {"claim", "start", "fail"}, "claude",
         QJsonObject {{"error", "schema mismatch"}});
    auto &memory = state().area<LocalCloud::MemoryObjects>();
    const QString file
        = memory.create(state(), stand.ws, "artifact", "board-view.png", QJsonObject())
              .value("id")
              .toString();
    board().attach(state(), stand.ws, room, file, "produced", QJsonObject {{"task_id", done}});
    const QString defect
        = memory.create(state(), stand.ws, "defect", "Count does not bump", QJsonObject())
              .value("id")
              .toString();
    board().attach(state(), stand.ws, room, defect, "has_defect",
                   QJsonObject {{"task_id", done},
                                {"severity", "rework"},
                                {"defect_class", "motion_missing"}});
    // The times below count back from this moment. Claude started 180 s ago with a 10 minute
    // horizon, so its bar stands at 30 %; codex started 120 s ago with 20 minutes, so 10 %.
    const QDateTime now = stand.clock.now().addSecs(300);
    stand.clock.setWallClock(now);
    dispatches.record(handed, "codex", now);
    // One card was handed over just now and the other 400 s ago, so the picture holds a fresh and
    // an old dispatch side by side.
    dispatches.record(sent, "codex", now.addSecs(-400));
    interrupted.beginPreparation();
    interrupted.finishPreparation(
        InterruptedWorkPolicy::Summary {{{paused, "cursor", "Resume", room}}, 0}, {});
    working.stop("claude", "p1", true, now.addSecs(-180), WorkEndReason::ObservedIdle,
                 std::nullopt);
    working.noteProgress("claude", now.addSecs(-5));
    horizons.record("claude", AgentQuietWindow::DeclaredHorizon {10, now.addSecs(-180)});
    working.stop("codex", "p2", true, now.addSecs(-120), WorkEndReason::ObservedIdle, std::nullopt);
    working.noteProgress("codex", now.addSecs(-5));
    horizons.record("codex",
                    AgentQuietWindow::DeclaredHorizon {20, now.addSecs(-120), {}, "ondrel"});
    load();
    model().setSelectedTaskID(designed);
    model().setJustCompletedIDs({justDone});
    summaries.look("codex", "Editing src/rooms/board/card_work_summary_store.cpp now\n> go",
                   now.addSecs(-120), now);
    systemModel.answers.complete("answer",
                                 "Editing card_work_summary_store.cpp to confirm unchanged "
                                 "screens.");
    // Completing the answer does not yet mean the store has taken it, and a picture taken sooner
    // could miss the line.
    ASSERT_TRUE(waitUntil([&] { return !summaries.inFlight(); }));
    advance(1s);
    ASSERT_TRUE(lane("failed"));
    TestSupport::saveInBothSchemes(theme, "board-every-state", shot);

    // A card arriving: its glow and its lane's bump.
    card("Just arrived");
    load();
    // 350 ms is well inside the 900 ms glow. The two seconds after the picture let it end, so it
    // does not show in the refusal's picture.
    advance(350ms);
    TestSupport::saveInBothSchemes(theme, "board-arrival", shot);
    advance(2s);

    drop("ready|" + designed, "done");
    ASSERT_TRUE(refusalShown("Can't move to Done."));
    advance(300ms);
    TestSupport::saveInBothSchemes(theme, "board-refusal", shot);
    // Longer than the refusal's eight seconds, so the panel is gone before the sheet opens.
    advance(9s);

    drop("ready|" + designed, "progress");
    ASSERT_TRUE(waitUntil([&] { return view->assignSheet()->isVisible(); }));
    // The sheet is a window of its own, so grabbing the board's window would not include it.
    TestSupport::saveInBothSchemes(theme, "board-assign-sheet", [this](ColorScheme) {
        TestSupport::processEventsFor(100ms);
        return view->assignSheet()->grab();
    });
    view->assignSheet()->reject();

    // Asked through the model, which leads to the same dialog as the card's button without a hover
    // first.
    model().requestDelete(*find(designed));
    ASSERT_TRUE(waitUntil([&] { return host->scrim() && host->scrim()->isVisible(); }));
    TestSupport::saveInBothSchemes(theme, "board-delete-dialog", shot);
    dialogs.endRequest();

    model().setSearch("zebra");
    TestSupport::saveInBothSchemes(theme, "board-no-match", shot);
}

// The board over the program's defect styles: each severity's chip on one card.
class DefectStyledBoardTest : public BoardViewTest
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the styles are already in services when the base
        // class puts the board together.
        services.defects = &styles;
        BoardViewTest::SetUp();
    }
    DefectCardStyles styles;
};

// The defects are written into the model's columns directly, one for each severity, so the chips
// are tested without filing anything on the server.
TEST_F(DefectStyledBoardTest, ACardShowsEachSeverityInItsOwnStyle)
{
    const QString id = card("Persist the lane rules", {"claim"});
    load();
    QList<RoomBoardColumn> columns = model().columns();
    for (RoomBoardColumn &column : columns)
        for (RoomBoardTask &task : column.tasks)
            if (task.taskObjectId() == id) {
                // fields() hands out a copy, so the change takes effect through the assignment
                // back to the task, and on the board through setColumns, since columns is a copy
                // too.
                RoomBoardTask::Fields filed = task.fields();
                filed.defects = {{"d1", "Rules lost on restart", "blocking", "missed_requirement"},
                                 {"d2", "Half the lanes saved", "rework", "silent_shortfall"},
                                 {"d3", "Chip misaligned", "cosmetic", "scope_drift"}};
                task = filed;
            }
    model().setColumns(columns);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    RoomBoardCardRow *shown = row(id);
    ASSERT_NE(shown, nullptr);
    QStringList names;
    for (RoomBoardChip *chip : shown->defectChips())
        names.append(chip->accessibleName());
    // The name is made of the severity and the title, in the order the defects were given. The
    // defect class is not read out.
    EXPECT_EQ(
        names,
        (QStringList {"Blocking defect: Rules lost on restart",
                      "Rework defect: Half the lanes saved", "Cosmetic defect: Chip misaligned"}));
    // A plain return, not a skip: the checks above have already run and should count as passed
    // when no pictures are wanted.
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        return;
    Theme theme {*qApp};
    TestSupport::saveInBothSchemes(theme, "board-card-defect-severities", [&](ColorScheme) {
        TestSupport::processEventsFor(100ms);
        return shown->grab();
    });
}

// One change of a lane's count and the digit pairs it should give.
struct DigitsCase
{
    const char *name;
    int from;
    int to;
    // Each pair is the old digit and the new one, from the highest place down. An empty QChar
    // stands for a place that one of the two numbers does not have.
    QList<LaneCountDigit> places;
};

class LaneCountDigits : public testing::TestWithParam<DigitsCase>
{
};

// A place rolls when its two digits differ, so the pairs alone say what moves: 12 to 13 gives 1/1,
// which rests, and 2/3, which rolls.
TEST_P(LaneCountDigits, OnlyThePlacesWhoseDigitChangesRoll)
{
    EXPECT_EQ(laneCountDigits(GetParam().from, GetParam().to), GetParam().places);
}

// Numbers are lined up at the units. From 0 to 100, the 1 and the first 0 are new places and the
// last 0 stays. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Counts, LaneCountDigits,
    testing::Values(DigitsCase {"Units", 12, 13, {{'1', '1'}, {'2', '3'}}},
                    DigitsCase {"Carry", 19, 20, {{'1', '2'}, {'9', '0'}}},
                    DigitsCase {"Grows", 9, 10, {{QChar(), '1'}, {'9', '0'}}},
                    DigitsCase {"Shrinks", 10, 9, {{'1', QChar()}, {'0', '9'}}},
                    DigitsCase {"Same", 7, 7, {{'7', '7'}}},
                    DigitsCase {"FromZero", 0, 100, {{QChar(), '1'}, {QChar(), '0'}, {'0', '0'}}}),
    [](const auto &info) { return std::string(info.param.name); });

// How many pixels of the left half of two images of one size differ visibly.
int leftHalfDifference(const QImage &a, const QImage &b)
{
    int differing = 0;
    // Half the width is rounded down, so in an image of odd width the middle column is not
    // counted. Both images must have the same size, as b is read at a's coordinates.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() / 2; ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            // The differences of the four channels are added up, and a sum over 60 counts. A pixel
            // that is off by 15 in each channel reaches exactly 60 and is ignored, so faint edge
            // differences do not matter.
            if (qAbs(p.red() - q.red()) + qAbs(p.green() - q.green()) + qAbs(p.blue() - q.blue())
                    + qAbs(p.alpha() - q.alpha())
                > 60)
                ++differing;
        }
    return differing;
}

// A count rolling from 12 to 13 is compared with one resting at 13. The left halves, with the 1,
// must match while the right halves must not.
TEST(LaneCount, ATensDigitThatStaysStandsStillWhileTheUnitsRoll)
{
    // The clock and the frames are declared before the window, so they are destroyed after it and
    // after the two counts it owns.
    TestSupport::ManualClock clock;
    ShimmerClock frames {clock};
    QWidget window;
    // Set on the parent so that the roll takes place even where the computer asks for reduced
    // motion.
    window.setProperty("reduceMotion", false);
    auto *rolling = new RoomBoardLaneCount(frames, &window);
    auto *resting = new RoomBoardLaneCount(frames, &window);
    rolling->setCount(12, false);
    resting->setCount(13, false);
    window.show();
    // The change comes after the window is shown, with 12 already in place, so there is an old
    // number on screen to roll away from.
    rolling->setCount(13, false);
    // No layout sizes these two, so each takes its own size hint. Equal sizes are needed for the
    // comparison pixel by pixel.
    rolling->resize(rolling->sizeHint());
    resting->resize(resting->sizeHint());
    clock.advance(100ms);
    // Near either end of the roll the units could look almost at rest, so the picture is taken
    // while it is between a fifth and four fifths done.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return rolling->rolled() > 0.2 && rolling->rolled() < 0.8; }));
    const QImage moving = rolling->grab().toImage();
    const QImage still = resting->grab().toImage();
    ASSERT_EQ(moving.size(), still.size());
    EXPECT_LE(leftHalfDifference(moving, still), 2) << "the 1 does not move";
    // Mirroring both images from left to right brings the units into the left half, so the same
    // helper can measure them.
    EXPECT_GT(leftHalfDifference(moving.mirrored(true, false), still.mirrored(true, false)), 5)
        << "the units are on their way";
}

} // namespace

} // namespace room_board_view_test
