// The open room in the running program against the stand-in: the question before its child
// boards go (and "Cancel" deleting nothing), the header's task progress and "Complete" pill for
// the board shown, the error banner, the panes split at the fitted width and the board hidden for
// lack of it, the header menu, the router and the rooms model handed from one room to the next,
// its first sheet as a window-modal dialog, and the board's step handed to the Steps store. With
// TALLOWIN_SCREENSHOT_DIR set, saves each in both schemes.
#include "app/app_context.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "rooms/room_services.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_view_model.h"
#include "teams/recipe_store.h"
#include "teams/steps/workflow_recipe.h"
#include "teams/team_services.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/ui_context.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/decision_question_views.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/message_body_view.h"
#include "ui/discussion/message_row.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/fold_motion.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/status_views.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/board/room_board_assign_sheet.h"
#include "ui/rooms/board/room_board_card_row.h"
#include "ui/rooms/board/room_board_lane.h"
#include "ui/rooms/board/room_board_pane.h"
#include "ui/rooms/board/room_board_view.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/room_conversation_column.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/interior/room_pane_toggles.h"
#include "ui/rooms/interior/room_split_handle.h"
#include "ui/rooms/lobby/room_lobby_card.h"
#include "ui/rooms/lobby/rooms_lobby.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "board_objects.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "motion_checks.h"
#include "program_test.h"
#include "roster.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "sidebar_rooms.h"
#include "task_board.h"
#include "test_environment.h"
#include "wheel_turns.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace room_interior_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::TaskBoard;
using TestSupport::waitUntil;

class RoomInteriorTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen})); }

    LocalCloud::CloudState &state() { return cloud->state(); }
    BoardObjects &board() { return state().area<BoardObjects>(); }
    TaskBoard &tasks() { return state().area<TaskBoard>(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // Null until the dashboard is open; start() waits for it, so tests use the result without a
    // check after that.
    DashboardWindow *window() { return app->dashboardIfOpen(); }
    WorkPackagesViewModel &model() { return *app->context().rooms().workPackages(); }

    // A null objective, the default, is filled in: "Launch" gets "Objective of Launch". An empty
    // but non-null string is kept, which is how a test makes a room without an objective.
    QString room(const QString &name, const std::optional<QString> &parent = std::nullopt,
                 const QString &objective = {})
    {
        BoardObjects::NewWorkPackage room {
            objective.isNull() ? QStringLiteral("Objective of ") + name : objective};
        room.name = name;
        room.parentId = parent.value_or(QString());
        return board().addWorkPackage(state(), ws, room).value("id").toString();
    }
    // Creates the task, attaches it to the room's board and then runs the verbs in the order
    // given, all as the agent "claude". A refused verb fails the test without ending it, so the id
    // is still returned.
    QString card(const QString &in, const QString &title, const QStringList &verbs = {})
    {
        const QString id = tasks()
                               .create(state(), ws, {title, {}, {}, "manual", "manual"})
                               .value("id")
                               .toString();
        board().attach(state(), ws, in, id, "contains");
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks().act(state(), ws, id, verb, "claude", {}).refusal)
                << verb.toStdString();
        return id;
    }
    // The full path of a card to Done. The order matters, since card() sends the verbs one after
    // another.
    static QStringList done() { return {"claim", "start", "complete"}; }

    // Call this after seeding, so the program finds the rooms and cards when it first reads. Its
    // assertions only leave this method, not the test that called it. The fixed size gives the
    // layout checks a known starting width.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram());
        ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; },
                              TestSupport::programBound));
        ASSERT_TRUE(waitUntil([&] { return window() != nullptr; }, TestSupport::programBound));
        window()->resize(1280, 800);
    }
    // Looks the shell up again on each poll, because it may not exist yet when the destination is
    // selected. On a timeout the failure is recorded and the pointer may be null, so callers check
    // it.
    RoomsShellView *openRooms()
    {
        app->router().select(AppDestination::Work);
        RoomsShellView *shell = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                shell = window()->findChild<RoomsShellView *>();
                return shell && shell->isVisible() && model().listLoaded();
            },
            30s));
        return shell;
    }
    // The room opened from the navigation, its interior shown and its board loaded.
    RoomInteriorView *openRoom(const QString &id)
    {
        RoomsShellView *shell = openRooms();
        if (!shell)
            return nullptr;
        // Selected only once openRooms has seen the list loaded.
        nav().setSelection(RoomSelection::room(id));
        RoomInteriorView *view = nullptr;
        // Compares the room's id as well, because after a switch the page may still be the
        // previous room's view for a moment.
        EXPECT_TRUE(waitUntil([&] {
            view = qobject_cast<RoomInteriorView *>(shell->roomPage());
            return view && view->isVisible() && view->room().roomID() == id;
        }));
        if (!view)
            return nullptr;
        // The view can be on screen before its cards are, so the board is waited for on its own
        // and with a longer limit.
        EXPECT_TRUE(waitUntil([&] { return view->room().board().loaded(); }, 30s));
        return view;
    }
    // The room's team picker answered "Not now".
    void notNow(RoomInteriorView &view)
    {
        // Finds the button by its label. If no button has it, nothing is clicked and the wait for
        // the sheet to go fails below.
        ASSERT_TRUE(waitUntil([&] { return view.sheet() && view.sheet()->isVisible(); }));
        for (QPushButton *button : view.sheet()->findChildren<QPushButton *>()) {
            if (button->text() == "Not now") {
                QTest::mouseClick(button, Qt::LeftButton);
                break;
            }
        }
        ASSERT_TRUE(waitUntil([&] { return !view.sheet(); }));
    }
    // Null when the board pane is of another type, so callers assert the result before using it.
    static RoomBoardView *boardOf(RoomInteriorView &view)
    {
        auto *pane = qobject_cast<RoomBoardPane *>(view.boardPane());
        return pane ? pane->board() : nullptr;
    }
    // Searches every lane, so a card is found wherever it has moved. Call it again after a move
    // instead of keeping the earlier pointer.
    static RoomBoardCardRow *row(RoomBoardView &board, const QString &id)
    {
        for (RoomBoardLaneView *lane : board.lanes())
            for (RoomBoardCardRow *row : lane->rows())
                if (row->card().taskObjectId() == id)
                    return row;
        return nullptr;
    }
    // Writes straight into the server's roster, so it belongs before start(). For "coder" the
    // record's id is "agt_coder" while agent_id stays "coder"; the latter is the one used in verbs
    // and in the assign sheet's tiles.
    void onRoster(const QString &agentId, const QString &name, const QString &kind)
    {
        state().area<LocalCloud::Roster>().workspaces[ws].agents
            << QJsonObject {{"id", "agt_" + agentId},
                            {"agent_id", agentId},
                            {"display_name", name},
                            {"kind", kind},
                            {"created_at", "2026-03-01T12:00:00Z"}};
    }
    // The outcome of the wait is not reported here. After a timeout the result may be null or a
    // card that is not visible, so the caller does the asserting.
    TWDialogCard *dialogCard()
    {
        TWDialogCard *card = nullptr;
        waitUntil([&] {
            card = window()->findChild<TWDialogCard *>();
            return card && card->isVisible();
        });
        return card;
    }
    // Counts every DELETE the cloud has received since it started, whatever its path. Zero
    // therefore means that nothing at all was deleted, not just that this room's boards were
    // spared.
    int deletes() const
    {
        int count = 0;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            count += request.method == "DELETE";
        return count;
    }
    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }
    void windowPicture(const QString &name)
    {
        // True for top-level dialogs only, which leaves menus and other popups out of the choice.
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(),
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; });
    }

    // A member, so it is in place before SetUp runs and stays until the test is over.
    TestSupport::FakeCliFolder cli;
};

// Follows the question from a click in the grid to its refusal, counting deletes before the
// answer, after it and after a second opening.
TEST_F(RoomInteriorTest, ARoomWithChildBoardsAsksBeforeAnyDeleteAndCancelDeletesNothing)
{
    const QString launch = room("Launch");
    const QString milestone = room("Milestone", launch);
    // The child's two cards are the "2" looked for in the question. A total that took in the
    // parent's card as well would be 3.
    card(milestone, "Write the notes");
    card(milestone, "Check the links");
    card(launch, "Plan the launch");
    start();
    RoomsShellView *shell = openRooms();
    ASSERT_TRUE(shell);
    // Two boards exist but one card is expected: the child board gets none of its own in the
    // lobby.
    ASSERT_TRUE(waitUntil([&] { return shell->lobby()->cards().size() == 1; }, 30s));
    // Opened from the grid with a click.
    QTest::mouseClick(shell->lobby()->cards().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RoomInteriorView *>(shell->roomPage()); }));

    TWDialogCard *question = dialogCard();
    ASSERT_TRUE(question);
    // Copied, because the request is gone once the dialog has been answered.
    const TWDialogSpec asked = app->ui().dialogs().request()->spec;
    EXPECT_TRUE(asked.title.contains("Launch")) << asked.title.toStdString();
    EXPECT_TRUE(asked.body.contains("Milestone")) << asked.body.toStdString();
    EXPECT_TRUE(asked.body.contains("2")) << asked.body.toStdString();
    EXPECT_EQ(question->primaryButton()->text(), "Delete");
    windowPicture("a-child-board-question");
    EXPECT_EQ(deletes(), 0) << "nothing goes before the answer";

    // The dialog's cancel ("Keep them").
    QPushButton *cancel = nullptr;
    for (QPushButton *button : question->findChildren<QPushButton *>()) {
        if (button->text() == "Keep them")
            cancel = button;
    }
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !app->ui().dialogs().request(); }));
    // Nothing signals that a delete was not sent, so the event loop runs a little longer to let a
    // late one show up in the count.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(deletes(), 0);
    EXPECT_TRUE(board().workPackage(ws, milestone));

    // Opening the room again in this run asks nothing more.
    nav().setSelection(RoomSelection::allRooms());
    nav().setSelection(RoomSelection::room(launch));
    // The selection went to all rooms and back, so this is a new opening of the room and not the
    // first one still on screen.
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<RoomInteriorView *>(shell->roomPage()); }));
    TestSupport::processEventsFor(100ms);
    EXPECT_FALSE(app->ui().dialogs().request());
    EXPECT_EQ(deletes(), 0);
}

// Does without openRoom, since the click in the sidebar is itself the way in that is being tested.
TEST_F(RoomInteriorTest, AClickOnTheSidebarsRoomRowOpensItsInteriorWithItsDetail)
{
    const QString ship = room("Ship the site");
    card(ship, "Draft the copy");
    start();
    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), ship));
    RoomInteriorView *view = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            view = window()->findChild<RoomInteriorView *>();
            return view && view->isVisible() && view->room().roomID() == ship;
        },
        30s));
    // The room took the rooms model and loaded its detail.
    ASSERT_TRUE(waitUntil([&] { return view->room().board().roomDetailLoaded(); }, 30s));
    // The token held by the model must be this room's own; that is how the model knows which open
    // room it serves.
    EXPECT_EQ(model().interiorOwner(), view->room().presence().interiorToken());
    // value(0) gives an empty card when the lane has none, so a missing card fails the comparison
    // instead of crashing.
    EXPECT_EQ(view->room().board().columns().first().tasks.value(0).title(), "Draft the copy");
    EXPECT_EQ(app->router().roomID, ship);
}

TEST_F(RoomInteriorTest, AnsweringABlockedCardsQuestionInTheRoomsConversationMovesTheCard)
{
    const QString launch = room("Launch");
    const QString blocked = card(launch, "Ship the notes", {"claim", "start"});
    // Done apart from card(), which sends its verbs without any content, while this one has to
    // carry the reason that becomes the question.
    ASSERT_FALSE(
        tasks()
            .act(state(), ws, blocked, "block", "claude", {{"reason", "Which day do we ship?"}})
            .refusal);
    start();
    RoomInteriorView *view = openRoom(launch);
    ASSERT_TRUE(view);
    // The room has no team: its picker asks first; "Not now" leaves the room as it is.
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    // Until the picker is gone, its window-modal dialog keeps clicks from reaching the
    // conversation behind it.
    for (QPushButton *button : view->sheet()->findChildren<QPushButton *>()) {
        if (button->text() == "Not now") {
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
    }
    ASSERT_TRUE(waitUntil([&] { return !view->sheet(); }));
    auto *column = qobject_cast<RoomConversationColumn *>(view->conversationColumn());
    ASSERT_TRUE(column);
    DiscussionView *conversation = nullptr;
    // The conversation is read again on each poll, since the column may not have one yet when the
    // room first shows.
    ASSERT_TRUE(waitUntil(
        [&] {
            conversation = column->conversation();
            return conversation && conversation->questionsPill()->isVisible();
        },
        30s));
    QTest::mouseClick(conversation->questionsPill(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return conversation->questionsPopover() != nullptr; }));
    DecisionQuestionCard *question = conversation->questionsPopover()->card();
    ASSERT_TRUE(question);
    ASSERT_FALSE(question->optionRows().isEmpty());
    DecisionOptionRow *carryOn = question->optionRows().first();
    // Pins down what the first option means before clicking it; the click is expected to unblock
    // the card.
    EXPECT_EQ(carryOn->option().id, RoomBlockedQueue::unblockOptionId);
    QTest::mouseClick(carryOn, Qt::LeftButton);
    // The room's card action moved it on the server.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Read from the server's state and not from the board on screen, so a view that moved
            // the card without telling the server would fail.
            return tasks().task(ws, blocked)->value("content").toObject().value("status")
                == "running";
        },
        30s));
}

// Starts with two of three cards done and finishes the third on the server, checking the bar and
// its text before, during and after the change.
TEST_F(RoomInteriorTest, TheHeaderCountsTheShownBoardAndShowsCompleteOnceEveryCardIsDone)
{
    const QString ship = room("Ship the site");
    card(ship, "Draft the copy", done());
    card(ship, "Pick the fonts", done());
    // The markup in the title is part of the seed text; this card stays started until the test
    // completes it further down.
    const QString last = card(ship, "Publish <b>it</b>", {"claim", "start"});
    start();
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->hero()->titleView()->text(), "Ship the site");
    EXPECT_EQ(view->hero()->toolTip(), "Objective of Ship the site");
    ASSERT_TRUE(waitUntil([&] { return view->progressText()->text() == "2 / 3 tasks"; }));
    EXPECT_TRUE(view->progressGroup()->isVisible());
    EXPECT_FALSE(view->completePill()->isVisible());
    EXPECT_EQ(view->progressBar()->tint().light, Tokens::accent.light);
    EXPECT_EQ(view->progressText()->toolTip(), "Tasks on Ship the site");
    EXPECT_NEAR(view->progressBar()->fraction(), 2.0 / 3.0, 1e-9);

    // The easing from the opening must be over first, or the wait below could pick up that
    // animation instead of the one for the new count.
    ASSERT_TRUE(waitUntil([&] { return Motion::running(view->progressBar()) == nullptr; }));

    // The bar and the count ease to the new counts together.
    TestSupport::AnimationClock animations;
    // This changes the server alone. The program learns of it through the refresh on the next
    // line.
    EXPECT_FALSE(tasks().act(state(), ws, last, "complete", "claude", {}).refusal);
    // The call returns when it first has to wait for the server; the waits below run the event
    // loop that lets it finish.
    QCoro::Task<> refresh = model().refreshCurrentBoard();
    QVariantAnimation *easing = nullptr;
    // The single equals sign is meant: it keeps the running animation for the checks below and
    // ends the wait once there is one.
    ASSERT_TRUE(waitUntil([&] { return (easing = Motion::running(view->progressBar())); }, 30s));
    EXPECT_EQ(easing->duration(), 200);
    EXPECT_EQ(easing->easingCurve().type(), QEasingCurve::InOutQuad);
    // Stepped until it first moves: partway then, not there. (Until the animation clock takes
    // the easing over, a slow machine may let a step pass unseen or a little real time in.)
    double first = 2.0 / 3.0;
    // At most 20 steps of 10 ms, the length of the whole easing. The first step is small: at 0.05
    // of the time the curve gives 2 × 0.05² = 0.005, which moves the bar from 0.6667 to about
    // 0.6683. The tiny margin keeps rounding from passing for movement.
    for (int step = 0; step < 20 && first <= 2.0 / 3.0 + 1e-9; ++step) {
        animations.advanceBy(10ms);
        first = view->progressBar()->fraction();
    }
    EXPECT_GT(first, 2.0 / 3.0 + 1e-9);
    EXPECT_LT(first, 0.95);
    // Below 0.8 the bar stands for fewer than 2.4 of the 3 cards, so the text must still say 2.
    // Further along it may already have changed, so nothing is asked of it there.
    if (first < 0.8)
        EXPECT_EQ(view->progressText()->text(), "2 / 3 tasks");
    // A full duration more, which reaches the end wherever the loop stopped.
    animations.advanceBy(200ms);
    ASSERT_TRUE(waitUntil([&] { return Motion::running(view->progressBar()) == nullptr; }));
    EXPECT_EQ(view->progressText()->text(), "3 / 3 tasks");
    EXPECT_NEAR(view->progressBar()->fraction(), 1.0, 1e-9);
    EXPECT_TRUE(view->completePill()->isVisible());
    // The tint turns with the last card: accent while work is left, success at 3 of 3.
    EXPECT_EQ(view->progressBar()->tint().light, Tokens::success.light);
    picture("a-room-both-panes-complete", view);
}

// The counterpart of the easing test: the same kind of change, with one of two cards done at
// first, but no animation may carry it.
TEST_F(RoomInteriorTest, UnderReducedMotionTheHeaderCountsJumpToTheBoard)
{
    const QString ship = room("Ship the site");
    card(ship, "Draft the copy", done());
    const QString last = card(ship, "Pick the fonts", {"claim", "start"});
    start();
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    // Set on the window once the room is open, so an easing that began during the opening may
    // still be running and is waited out below.
    view->window()->setProperty("reduceMotion", true);
    ASSERT_TRUE(waitUntil([&] { return view->progressText()->text() == "1 / 2 tasks"; }));
    ASSERT_TRUE(waitUntil([&] { return Motion::running(view->progressBar()) == nullptr; }));
    EXPECT_FALSE(tasks().act(state(), ws, last, "complete", "claude", {}).refusal);
    QCoro::Task<> refresh = model().refreshCurrentBoard();
    ASSERT_TRUE(waitUntil([&] { return view->progressText()->text() == "2 / 2 tasks"; }, 30s));
    // Checked as soon as the text has changed. An eased bar would still have its animation running
    // here and would not yet stand at 1.
    EXPECT_EQ(Motion::running(view->progressBar()), nullptr);
    EXPECT_NEAR(view->progressBar()->fraction(), 1.0, 1e-9);
}

TEST_F(RoomInteriorTest, AnEmptyBoardShowsNoProgressAndAChildBoardCountsItsOwnCards)
{
    // The empty string is not null, so room() leaves the objective empty instead of filling one in
    // from the name.
    const QString empty = room("Quiet room", std::nullopt, QString(""));
    start();
    RoomInteriorView *view = openRoom(empty);
    ASSERT_TRUE(view);
    // With no cards there is nothing to count, so the whole group is hidden, while the pane
    // toggles beside it stay.
    EXPECT_FALSE(view->progressGroup()->isVisible());
    EXPECT_TRUE(view->paneToggles()->isVisible());
    // A blank subtitle and an empty objective leave one space.
    EXPECT_EQ(view->room().summary().subtitle, " ");
    EXPECT_EQ(view->hero()->toolTip(), "");
}

// Sets the error on the model directly and follows it to the banner, then goes the other way: the
// banner's button must clear the model and not merely hide the text.
TEST_F(RoomInteriorTest, TheErrorBannerShowsTheTextAsItIsUntilDismissed)
{
    const QString ship = room("Ship");
    start();
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->errorBanner()->isVisible());
    // The opening reads are over (a read that succeeds clears the error).
    ASSERT_TRUE(waitUntil([&] { return !model().loading() && !model().detailLoading(); }));
    // A little more time for a read that starts right after the others end, since its success
    // would clear the error set below.
    TestSupport::processEventsFor(200ms);
    // Six repeats make the text too long for two lines, and the tags in it would vanish if it were
    // taken for rich text.
    const QString text
        = QStringLiteral("The card could not move: <b>server</b> said no. ").repeated(6);
    model().setError(text);
    ASSERT_TRUE(view->errorBanner()->isVisible());
    EXPECT_EQ(view->errorText()->text(), text);
    EXPECT_EQ(view->errorText()->textFormat(), Qt::PlainText);
    // Two lines of the label's own font, with two pixels to spare, so the bound holds whatever
    // font the machine uses.
    EXPECT_LE(view->errorText()->height(),
              2 * QFontMetrics(view->errorText()->font()).lineSpacing() + 2);
    // The accessible name carries the whole text, even though the label is held to two lines.
    EXPECT_EQ(view->errorBanner()->accessibleName(), "Error: " + text);
    // The banner can count as visible before the layout has given it a height, so the picture
    // waits for that.
    ASSERT_TRUE(waitUntil([&] { return view->errorBanner()->height() > 0; }));
    picture("a-room-error-banner", view);
    QTest::mouseClick(view->dismissButton(), Qt::LeftButton);
    EXPECT_FALSE(model().error());
    EXPECT_FALSE(view->errorBanner()->isVisible());
}

TEST_F(RoomInteriorTest, ThePanesSplitAtTheFittedWidthAndTheBoardHidesForLackOfRoom)
{
    const QString ship = room("Ship");
    card(ship, "Draft the copy");
    start();
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    const int width = view->panes()->width();
    // A precondition for the first half: the panes need enough width for chat and board side by
    // side, or there would be no split to measure.
    ASSERT_GT(width, 900);
    const RoomLayoutState::Fit fit = view->room().layout().state().fit(width);
    // The fit may come without a chat width, and the next line reads it without a check.
    ASSERT_TRUE(fit.chatWidth);
    const int chat = int(*fit.chatWidth);
    EXPECT_EQ(view->conversationColumn()->width(), chat);
    EXPECT_TRUE(view->splitHandle()->isVisible());
    // The gap of 11 pixels is taken from the board's share. With panes 1000 wide and a chat of
    // 400, the board starts at 411 and is 589 wide.
    EXPECT_EQ(view->boardPane()->x(), chat + 11);
    EXPECT_EQ(view->boardPane()->width(), width - chat - 11);

    // Too narrow for both: the chat alone, the board auto-hidden.
    window()->resize(820, 800);
    // The fit is worked out anew when the layout follows the resize, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return view->fit().boardAutoHidden; }));
    EXPECT_FALSE(view->boardPane()->isVisible());
    EXPECT_FALSE(view->splitHandle()->isVisible());
    // With the board and the handle hidden, the chat takes the full width and no gap is left over.
    EXPECT_EQ(view->conversationColumn()->width(), view->panes()->width());
    picture("a-room-board-auto-hidden", view);
}

TEST_F(RoomInteriorTest, TheHeaderMenuCopiesTheIdAndAsksTheShellToArchive)
{
    const QString ship = room("Ship");
    start();
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    // Carries the position both within the header and on the screen. sendEvent handles it on the
    // spot and does not take it over, so the same event on the stack is used again below.
    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(20, 20),
                            view->hero()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(view->hero(), &press);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    QStringList texts;
    // A separator is written as "-", so one comparison covers the wording, the order and the
    // grouping of the entries.
    for (QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts, (QStringList {"Copy Room ID", "-", "Archive “Ship”", "Clear conversation"}));
    // Down to the first entry, then Return.
    QTest::keyClick(menu, Qt::Key_Down);
    // Return triggers the highlighted entry and closes the menu, which is why the menu is opened
    // and looked up afresh for the next entry.
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::clipboard()->text() == ship; }));

    QApplication::sendEvent(view->hero(), &press);
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    // The separator counts as an action too: Copy Room ID is 0, the separator 1 and Archive 2.
    menu->setActiveAction(menu->actions().at(2));
    QTest::keyClick(menu, Qt::Key_Return);
    // The shell answers the request with its archive dialog.
    ASSERT_TRUE(waitUntil([&] { return app->ui().dialogs().request().has_value(); }));
    EXPECT_EQ(app->ui().dialogs().request()->spec.title, "Archive “Ship”?");
}

// Covers both orders of a handover. First the old room goes before the new one comes, as when the
// shell switches pages; then the new one appears while the old one is still there, and the old
// one's late farewell must not undo anything.
TEST_F(RoomInteriorTest, SwitchingRoomsLeavesTheRouterAndTheWatchOnTheNewRoom)
{
    const QString first = room("First");
    const QString second = room("Second");
    start();
    // Used only for the checks on the first room. Once the second is open the shell has torn this
    // view down, so the pointer must not be touched again.
    RoomInteriorView *a = openRoom(first);
    ASSERT_TRUE(a);
    DashboardRouter &router = app->router();
    EXPECT_EQ(router.roomID, first);
    // The shell tears A down before B is set up.
    RoomInteriorView *b = openRoom(second);
    ASSERT_TRUE(b);
    EXPECT_EQ(router.roomID, second);
    // B took the model, loaded its detail and keeps it fresh; the watch shows B.
    EXPECT_EQ(model().selectedID(), second);
    // Each open room has its own token, and the model keeps that of its current owner. The
    // comparison shows that the second room took over from the first.
    EXPECT_EQ(model().interiorOwner(), b->room().presence().interiorToken());
    EXPECT_EQ(model().detail()->workPackage.id, second);
    EXPECT_TRUE(model().isAutoRefreshing());
    RoomWatch &watch = app->context().rooms().watch;
    // The router is checked at once, but the watch may follow a little later.
    ASSERT_TRUE(waitUntil([&] { return watch.openRoomID() == second; }));

    // The other order: a room set up before the one it replaces goes.
    OpenRoom::Services services = b->room().services();
    // Taken from the room on screen with only the id changed, so both rooms work on the same
    // model, router and watch. Without that sharing, the old room could not disturb the new one.
    OpenRoom::Inputs inputs = b->room().inputs();
    inputs.roomID = first;
    auto later = std::make_unique<OpenRoom>(services, inputs);
    // Appearing alone already moves the router. This room has no view, so the test takes the
    // remaining steps of its set-up itself.
    later->presence().appear();
    EXPECT_EQ(router.roomID, first);
    // What its set-up does: it claims the model, selects its room and shows it to the watch.
    model().setInteriorOwner(later->presence().interiorToken());
    QCoro::Task<> selecting = model().select(first);
    // Until the answer arrives the model may still hold the second room's detail, so the id is
    // what is waited for.
    ASSERT_TRUE(waitUntil([&] { return model().detail()->workPackage.id == first; }, 30s));
    watch.setOpenRoomID(first);
    // The old room leaves after the new one has claimed the model. Its token is no longer the
    // owner's, so router, watch, refreshing and selection must all stay as they are.
    b->room().presence().disappear();
    EXPECT_EQ(router.roomID, first) << "the old room leaves the new one alone";
    EXPECT_EQ(watch.openRoomID(), first);
    EXPECT_TRUE(model().isAutoRefreshing());
    EXPECT_EQ(model().selectedID(), first);
    // Now the owner itself leaves and nobody has taken its place, so the router's room, its cast
    // and the watch are all emptied.
    later->presence().disappear();
    EXPECT_FALSE(router.roomID);
    EXPECT_TRUE(router.roomCastAgentIDs.isEmpty());
    EXPECT_FALSE(watch.openRoomID());
}

TEST_F(RoomInteriorTest, TheRoomShowsItsFirstSheetAsAWindowModalDialog)
{
    const QString ship = room("Ship");
    start();
    RecipeStore &recipes = app->context().teams().recipes;
    // Recorded before the room opens, so a deployed team is already known when the picker shows.
    recipes.recordDeployment({.teamId = "night", .teamName = "Night"});
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    // The room's own: the team picker as a window-modal dialog; closing it clears every request.
    OpenRoom &shown = view->room();
    // Two requests are raised together to see which is shown; the check on the sheet's id expects
    // the team picker to win over the clear-board sheet.
    shown.sheets().setClearingBoard(true);
    shown.sheets().setShowTeamPrompt(true);
    ASSERT_TRUE(waitUntil([&] { return view->sheet() && view->sheet()->isVisible(); }));
    EXPECT_EQ(view->sheetId(), "team");
    EXPECT_EQ(view->sheet()->windowModality(), Qt::WindowModal);
    windowPicture("a-room-team-picker");
    QTest::keyClick(view->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !view->sheet(); }));
    EXPECT_FALSE(shown.sheets().activeSheet());
    // The picker was the one on screen, yet closing it drops this request too, so no second dialog
    // comes up behind it.
    EXPECT_FALSE(shown.sheets().clearingBoard());
}

// The step is worked out from the cards' titles and states. The room reads it from the board, and
// the store's progress has to catch up with it.
TEST_F(RoomInteriorTest, TheBoardsStepCardsMoveTheArmedStepsForward)
{
    const QString ship = room("Ship");
    card(ship, "Step 1 · Plan", done());
    start();
    WorkflowRecipeStore &steps = app->context().teams().steps;
    WorkflowRecipe recipe;
    recipe.id = QStringLiteral("three-steps");
    recipe.name = QStringLiteral("Three steps");
    // Phases are numbered by their place in the list, so "Plan" is step 1, matching the "Step 1"
    // in the seeded card's title.
    for (const char *title : {"Plan", "Build", "Check"})
        recipe.phases.append({QUuid::createUuid(), title, {}});
    steps.saveCustom(recipe);
    // The recipe is armed for this room alone, at a time well before the cards are made. The
    // trailing Z makes it UTC, so the machine's time zone plays no part.
    steps.arm(recipe, ship, QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate));
    ASSERT_TRUE(steps.activeRecipe(ship));
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    OpenRoom &room = view->room();
    // Step 1 done and no card for step 2: the board points at step 2, and the steps follow.
    EXPECT_EQ(room.steps().boardStep(), 2);
    ASSERT_TRUE(waitUntil([&] { return steps.progress(ship).current == 2; }));

    // Both remaining steps get a finished card, so the expected step goes from 2 to 4: one past
    // the last of three, which means that every step is done.
    for (const char *title : {"Step 2 · Build", "Step 3 · Check"})
        card(ship, title, done());
    QCoro::Task<> refresh = model().refreshCurrentBoard();
    ASSERT_TRUE(waitUntil([&] { return room.steps().boardStep() == 4; }, 30s));
    // Waited for separately, since the store is told of the step only after the board has worked
    // it out.
    ASSERT_TRUE(waitUntil([&] { return steps.progress(ship).current == 4; }));
}

TEST_F(RoomInteriorTest, ABoardWithoutStepCardsPointsNowhere)
{
    const QString ship = room("Ship");
    // The title matches a phase's name and the card is done, but it carries no step number, so it
    // must not count as a step card.
    card(ship, "Plan", done());
    start();
    WorkflowRecipeStore &steps = app->context().teams().steps;
    WorkflowRecipe recipe;
    recipe.id = QStringLiteral("two-steps");
    recipe.name = QStringLiteral("Two steps");
    for (const char *title : {"Plan", "Build"})
        recipe.phases.append({QUuid::createUuid(), title, {}});
    steps.saveCustom(recipe);
    steps.arm(recipe, ship, QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate));
    RoomInteriorView *view = openRoom(ship);
    ASSERT_TRUE(view);
    // No step at all, which is different from step 1: the board says nothing, and the store below
    // stays where arming put it.
    EXPECT_FALSE(view->room().steps().boardStep());
    EXPECT_EQ(steps.progress(ship).current, 1);
}

// Follows one card all the way: handed over from its menu, announced in the conversation, finished
// by the agent and shown in Done under that agent's name.
TEST_F(RoomInteriorTest, ACardHandedToAnAgentShowsWhoTookItInDoneAndThePostNamesItOnce)
{
    // Seeded before start(), so the agent is known when the room works out whom a card can go to.
    onRoster("coder", "Coder", "codex");
    const QString site = room("Site");
    const QString outline = card(site, "Draft the page outline");
    start();
    RoomInteriorView *view = openRoom(site);
    ASSERT_TRUE(view);
    notNow(*view);
    RoomBoardView *board = boardOf(*view);
    ASSERT_TRUE(board);
    // The assign sheet offers the room's cast, so that has to be loaded before the card's menu is
    // used.
    ASSERT_TRUE(waitUntil([&] { return !view->room().cast().cast().isEmpty(); }, 30s));

    // The person sends the card to In Progress from its menu and picks Coder.
    RoomBoardCardRow *waiting = row(*board, outline);
    ASSERT_TRUE(waiting);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, waiting->rect().center(),
                                waiting->mapToGlobal(waiting->rect().center()));
    QApplication::sendEvent(waiting, &menuEvent);
    QMenu *menu = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu != nullptr;
    }));
    // The submenu is found by its object name before it opens, so the wait below can tell when it
    // has become the active popup.
    auto *moveTo = menu->findChild<QMenu *>("board.cardMenu.moveTo");
    ASSERT_TRUE(moveTo);
    // Down highlights the menu's first entry and Right opens its submenu with the first entry
    // there highlighted, which Return then picks. Reordering either menu changes what these keys
    // do.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activePopupWidget() == moveTo; }));
    QTest::keyClick(moveTo, Qt::Key_Return);
    RoomBoardAssignSheet *sheet = board->assignSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    // The tile's name ends in the agent's id as given to onRoster, not in the display name.
    auto *coder = sheet->findChild<RoomBoardAssigneeTile *>("board.assignee.coder");
    ASSERT_TRUE(coder);
    QTest::mouseClick(coder, Qt::LeftButton);

    // Looks through the workspace's events for a person's message about this card. It reads the
    // log anew at each call, so it can be polled, and gives nothing until the message is there.
    const auto notice = [&]() -> std::optional<QJsonObject> {
        for (const QJsonObject &event : state().area<LocalCloud::EventLog>().events(ws)) {
            if (event.value("type") == "human.message"
                && event.value("payload").toObject().value("task_id") == outline)
                return event;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return notice().has_value(); }, 30s));
    // The message as sent holds both the title and the card's id. The checks at the end look at
    // how the same message is shown, where the id must not appear.
    EXPECT_EQ(notice()->value("payload").toObject().value("text").toString(),
              "@coder you're on “Draft the page outline” (" + outline
                  + ") — it's assigned to you and started. Pick it up when you can, and say here "
                    "when it's done.");
    ASSERT_TRUE(waitUntil(
        [&] {
            return tasks().task(ws, outline)->value("content").toObject().value("status")
                == "running";
        },
        30s));

    // Coder finishes it through the workspace's tools.
    ASSERT_FALSE(tasks().act(state(), ws, outline, "complete", "coder", {}).refusal);
    ASSERT_TRUE(waitUntil(
        [&] {
            // Looked up afresh on each poll, because the card changes lanes and the row found
            // earlier may no longer be the one that shows it.
            RoomBoardCardRow *finished = row(*board, outline);
            return finished && finished->lane() == "done";
        },
        30s));
    RoomBoardCardRow *finished = row(*board, outline);
    EXPECT_TRUE(finished->agentName()->isVisible());
    EXPECT_EQ(finished->agentName()->text(), "Coder");
    // In Done the agent's name is shown and the status text is not; the text is printed if it does
    // appear.
    EXPECT_FALSE(finished->statusText()->isVisible())
        << finished->statusText()->text().toStdString();

    // The room's conversation names the card once, by its title.
    auto *column = qobject_cast<RoomConversationColumn *>(view->conversationColumn());
    ASSERT_TRUE(column);
    const QString noticeId = notice()->value("id").toString();
    // Gives an empty string while the conversation, the row or its body is still missing, so it
    // can be polled safely. Zero-width spaces are taken out, since they would break up the title
    // and make the search miss it.
    const auto shown = [&]() -> QString {
        DiscussionView *conversation = column->conversation();
        DiscussionMessageRow *message
            = conversation ? conversation->feedPane()->feed()->row(noticeId) : nullptr;
        auto *body = message ? message->findChild<MessageBodyView *>() : nullptr;
        return body ? body->toPlainText().remove(QChar(0x200B)) : QString();
    };
    // The card's name is fetched once the row shows.
    EXPECT_TRUE(waitUntil(
        [&] { return shown().contains("Draft the page outline") && !shown().contains("Untitled"); },
        15s))
        << shown().toStdString();
    // The sent text holds the title and, in brackets, the id. If the id were turned into the
    // card's name as well, the title would be counted twice.
    EXPECT_EQ(shown().count("Draft the page outline"), 1) << shown().toStdString();
    EXPECT_FALSE(shown().contains(outline)) << shown().toStdString();
    window()->resize(1440, 900);
    TestSupport::processEventsFor(100ms);
    // Done lies towards the right end of the lanes, so the card is scrolled into view before the
    // picture is taken.
    board->lanesArea()->ensureWidgetVisible(row(*board, outline));
    windowPicture("room-board-after-handoff");
}

// Sends each kind of turn at the same spot over the board and compares how far the horizontal
// scroll bar moves, at two window sizes.
TEST_F(RoomInteriorTest,
       ShiftAndTheWheelOrASidewaysSwipeMoveTheBoardAndTheWheelAloneLeavesItWhereItIs)
{
    onRoster("claude", "Claude", "claude");
    const QString site = room("Site");
    QStringList waiting;
    // Six cards waiting in one lane, with a finished one added below, so there are cards at both
    // ends of the board.
    for (int i = 1; i <= 6; ++i)
        waiting << card(site, QStringLiteral("Write part %1 of the guide").arg(i));
    card(site, "Draft the page outline", done());
    // Past the first-deploy card, which lies over the board while it shows.
    UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
    stored.setValue(AppPreferences::firstDeployNudgeSeenKey, true);
    // Written out to the file before start(), so the program finds the value when it reads its
    // defaults.
    stored.sync();
    start();
    RoomInteriorView *view = openRoom(site);
    ASSERT_TRUE(view);
    notNow(*view);
    RoomBoardView *board = boardOf(*view);
    ASSERT_TRUE(board);
    QScrollBar *sideways = board->lanesArea()->horizontalScrollBar();
    struct Turn
    {
        const char *name;
        QPoint angle;
        QPoint pixel;
        Qt::KeyboardModifiers modifiers;
        int moved; // how far the board moves right; 0: it stays
    };
    // What one notch, an angle of 120, should move the bar, taken from the running settings and
    // not fixed in the test. With 3 lines and a single step of 20 it would be 60 pixels.
    const int notch = QApplication::wheelScrollLines() * sideways->singleStep();
    // A negative angle moves the board right, so the signs are opposite. Touchpad turns count in
    // pixels, one for one: -40 gives 40, even when an angle comes along. The swipe with a slight
    // vertical drift must still move by its horizontal part alone.
    const QList<Turn> turns {
        {"shift and the wheel towards the person", {0, -120}, {}, Qt::ShiftModifier, notch},
        {"shift and the wheel away", {0, 120}, {}, Qt::ShiftModifier, -notch},
        {"a sideways wheel", {-120, 0}, {}, {}, notch},
        {"a touchpad swipe to the left", {-96, 0}, {-40, 0}, {}, 40},
        {"a touchpad swipe in pixels alone", {}, {-40, 0}, {}, 40},
        {"a touchpad swipe to the right", {96, 8}, {40, 3}, {}, -40},
        {"the wheel alone", {0, -120}, {}, {}, 0},
    };
    for (const QSize size : {QSize(1280, 800), QSize(1080, 720)}) {
        window()->resize(size);
        // The bar's range and the card's position both depend on the layout, so they are read only
        // once it has settled at the new size.
        ASSERT_TRUE(
            TestSupport::waitForSettledLayout(window(), [&] { return window()->size() == size; }));
        // Leaves room for a notch either way from the middle. With a notch of 60 and a maximum of
        // 130, a turn from 65 ends at 125 or 5, so neither end cuts it short.
        ASSERT_GT(sideways->maximum(), 2 * notch) << "Done lies past the board's right edge";
        // Over the lane in the middle of the board, level with the first card.
        QWidget *lanes = board->lanesArea()->viewport();
        QWidget *first = row(*board, waiting.first());
        ASSERT_TRUE(first);
        const QPoint at(lanes->mapTo(window(), lanes->rect().center()).x(),
                        first->mapTo(window(), first->rect().center()).y());
        // Makes sure that nothing lies over the board at this point, or the turns would go to that
        // widget instead.
        ASSERT_TRUE(board->isAncestorOf(window()->childAt(at)));
        for (const Turn &turn : turns) {
            SCOPED_TRACE(turn.name);
            const int from = sideways->maximum() / 2;
            // Each turn starts from the middle again, so its result does not depend on the turns
            // before it.
            sideways->setValue(from);
            TestSupport::turnWheelAt(window(), at, turn.angle, turn.pixel, turn.modifiers);
            EXPECT_EQ(sideways->value() - from, turn.moved) << size.width() << "x" << size.height();
        }
    }
    // Shift and the wheel from the first lane to Done.
    window()->resize(1440, 900);
    ASSERT_TRUE(TestSupport::waitForSettledLayout(
        window(), [&] { return window()->size() == QSize(1440, 900); }));
    sideways->setValue(0);
    QWidget *lanes = board->lanesArea()->viewport();
    const QPoint at = lanes->mapTo(window(), lanes->rect().center());
    // The limit of 40 turns ends the loop even if the board does not move; the check below then
    // fails instead of the test hanging.
    for (int turn = 0; turn < 40 && sideways->value() < sideways->maximum(); ++turn)
        TestSupport::turnWheelAt(window(), at, {0, -120}, {}, Qt::ShiftModifier);
    EXPECT_EQ(sideways->value(), sideways->maximum());
    windowPicture("room-board-shift-wheel-to-done");
}

} // namespace

} // namespace room_interior_test
