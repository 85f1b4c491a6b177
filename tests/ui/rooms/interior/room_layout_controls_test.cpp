// The room's split handle and pane buttons under real pointer events: a short move is no drag,
// a drag sets the fitted share and is kept only at release, a double-click resets, the
// accessible actions step by 0.05; the pane buttons show, hide and lock the panes and explain
// the board hidden for lack of width.
#include "ui/rooms/interior/room_pane_toggles.h"
#include "ui/rooms/interior/room_split_handle.h"

#include "foundation/user_defaults.h"
#include "ui/kit/theme.h"

#include "screenshots.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace room_layout_controls_test {

namespace {

// A room's content 800 pt wide: the chat, the handle after it and the board, the layout kept at
// each commit as the room does.
class SplitHandle : public testing::Test
{
protected:
    // The handle sits at x 450 with nothing here to reposition it, so a handle-local x maps to
    // room x by adding 450 throughout a test: local 5 is 455.
    void SetUp() override
    {
        room.resize(800, 400);
        handle = new RoomSplitHandle(&room);
        handle->setContentWidth(800);
        handle->setLayoutState({});
        handle->setGeometry(450, 0, 11, 400);
        // Stands in for the room: the handle only emits committed, and the listener does the
        // storing. Storing under the same id that kept() loads lets a test see what reached the
        // settings, while the counter shows how often.
        QObject::connect(handle, &RoomSplitHandle::committed, handle, [this] {
            handle->layoutState().store("wp_1", defaults);
            ++commits;
        });
        room.show();
        // Waits until the window is really on screen before any pointer event is sent; the fatal
        // assertion keeps the test body from running without it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&room));
    }
    // Presses, moves and releases at handle-local x positions. The layout and commit count are
    // copied between the move and the release, so a test can tell what changed during the drag
    // from what the release did.
    void drag(int fromX, int toX)
    {
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(fromX, 200));
        QTest::mouseMove(handle, QPoint(toX, 200));
        moved = handle->layoutState();
        commitsWhileDragging = commits;
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(toX, 200));
    }
    // What a new settings object over the same file reads back.
    RoomLayoutState kept()
    {
        // Flushes the pending values first, because the second object knows only what is in the
        // file.
        defaults.sync();
        UserDefaults reopened(folder.filePath("defaults.ini"));
        return RoomLayoutState::load("wp_1", reopened);
    }

    // Declaration order matters. The folder must exist before defaults builds its path from it,
    // and since destruction runs in reverse, room deletes its child handle while defaults, which
    // the commit listener uses, is still alive.
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.ini")};
    QWidget room;
    RoomSplitHandle *handle = nullptr;
    RoomLayoutState moved;
    int commits = 0;
    int commitsWhileDragging = 0;
};

TEST_F(SplitHandle, AFivePointMoveIsNoDrag)
{
    QSignalSpy edits(handle, &RoomSplitHandle::layoutStateChanged);
    drag(5, 10);
    EXPECT_EQ(edits.count(), 0);
    EXPECT_EQ(commits, 0);
    EXPECT_FALSE(defaults.contains(RoomLayoutState::storageKey));
    // The state keeps the default 0.45 as it is, although that is 360 pt of 800 and under the
    // chat's 450 pt minimum: a press and release without a drag does not write the fitted share
    // back.
    EXPECT_DOUBLE_EQ(handle->layoutState().splitFraction, 0.45);
}

TEST_F(SplitHandle, AFortyPointDragKeepsTheFittedFractionAtRelease)
{
    drag(5, 45);
    // x 495 in the room: 495 / 800, already at least the chat's 450 pt.
    EXPECT_DOUBLE_EQ(moved.splitFraction, 495.0 / 800);
    EXPECT_EQ(commitsWhileDragging, 0) << "nothing is kept while dragging";
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(handle->dragging());
    EXPECT_DOUBLE_EQ(kept().splitFraction, 495.0 / 800);
}

TEST_F(SplitHandle, DraggingToTheLeftEdgeStillLeavesTheChatItsMinimum)
{
    // Local -445 is x 5 in the room, a share of 5 / 800 before fitting, which the chat's minimum
    // raises to 450 / 800.
    drag(5, -445);
    EXPECT_DOUBLE_EQ(kept().splitFraction, 450.0 / 800);
}

TEST_F(SplitHandle, ADoubleClickResetsToTheFittedDefault)
{
    drag(5, 200);
    // Makes sure the share has really left 450 / 800, or the reset below would prove nothing.
    ASSERT_GT(handle->layoutState().splitFraction, 0.6);
    // The drag above has already committed once. Starting again from zero makes the count below
    // cover just the double-click, whose whole press and release sequence must commit a single
    // time.
    commits = 0;
    QTest::mouseDClick(handle, Qt::LeftButton, {}, QPoint(5, 200));
    EXPECT_DOUBLE_EQ(handle->layoutState().splitFraction, 450.0 / 800) << "not 0.45: 360 pt";
    EXPECT_EQ(commits, 1);
    EXPECT_DOUBLE_EQ(kept().splitFraction, 0.5625);
}

TEST_F(SplitHandle, ShowsTheResizeCursorAndStepsByTheAccessibleActions)
{
    EXPECT_EQ(handle->cursor().shape(), Qt::SplitHCursor);
    // At 1400 pt the shares 0.5, 0.45 and 0.4 give the chat 700, 630 and 560 pt, all above 450, so
    // the plain 0.05 steps show without being fitted.
    handle->setContentWidth(1400);
    // Qt owns the returned interface, so the test must not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(handle);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Resize chat and board");
    QAccessibleActionInterface *actions = accessible->actionInterface();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(handle->layoutState().splitFraction, 0.5);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(handle->layoutState().splitFraction, 0.4);
    EXPECT_EQ(commits, 3);
    EXPECT_DOUBLE_EQ(kept().splitFraction, 0.4);
    // At 800 pt the same action meets the minimum: 0.4 less 0.05 is 280 pt, so the result is
    // 0.5625, and a decrease ends with a larger share than it began with.
    handle->setContentWidth(800);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(handle->layoutState().splitFraction, 450.0 / 800)
        << "0.35 of 800 is under the chat's minimum";
}

class PaneToggles : public testing::Test
{
protected:
    // The buttons are handed both the wanted layout and its fit for a width; the fit is worked out
    // here by the caller, so a test must call setFit again after a layout or width change.
    void show(const RoomLayoutState &layout, double width)
    {
        toggles.setLayoutState(layout);
        toggles.setFit(layout.fit(width));
        toggles.show();
    }
    // Looks the button up by object name and gives null when no child has it.
    QToolButton *button(const char *name) { return toggles.findChild<QToolButton *>(name); }

    RoomPaneToggles toggles;
};

TEST_F(PaneToggles, At720PointsTheBoardIsHiddenForLackOfWidthUntilTheWindowWidens)
{
    show({}, 720);
    QToolButton *board = button("room.pane.board");
    ASSERT_TRUE(board);
    EXPECT_FALSE(board->isEnabled());
    EXPECT_EQ(board->accessibleDescription(), "hidden — not enough width");
    EXPECT_EQ(board->toolTip(),
              "Not enough width for the board — the chat keeps its 450pt "
              "minimum. Widen the window to bring the board back.");

    // Refits the unchanged layout at a new width. The board was hidden by the fit alone, its own
    // flag still set, so it returns without a click.
    toggles.setFit(toggles.layoutState().fit(1200));
    EXPECT_TRUE(board->isEnabled());
    EXPECT_EQ(board->toolTip(), "Hide Board");
    EXPECT_EQ(toggles.layoutState(), RoomLayoutState {}) << "the layout did not change";
}

TEST_F(PaneToggles, HidingOnePaneLocksTheOtherAndAHiddenPaneShowsAgain)
{
    show({}, 1200);
    QSignalSpy edits(&toggles, &RoomPaneToggles::layoutStateChanged);
    QTest::mouseClick(button("room.pane.board"), Qt::LeftButton);
    ASSERT_EQ(edits.count(), 1);
    const RoomLayoutState chatOnly = toggles.layoutState();
    EXPECT_FALSE(chatOnly.boardVisible);
    // The click changed the layout only; passing the new fit is what locks the chat button as the
    // last visible pane.
    toggles.setFit(chatOnly.fit(1200));
    EXPECT_FALSE(button("room.pane.chat")->isEnabled());
    EXPECT_EQ(button("room.pane.chat")->toolTip(), "A room always shows at least one pane");
    EXPECT_EQ(button("room.pane.board")->toolTip(), "Show Board");
    EXPECT_EQ(button("room.pane.board")->accessibleDescription(), "hidden");

    QTest::mouseClick(button("room.pane.board"), Qt::LeftButton);
    EXPECT_TRUE(toggles.layoutState().boardVisible);
}

// Uses plain TEST with static functions and no widget. The suite name differs from PaneToggles
// because GoogleTest rejects a suite that mixes TEST and TEST_F.
TEST(PaneToggle, ALayoutWithNeitherFlagDrawsTheBoardAloneAndTheChatTurnsOnAlone)
{
    const RoomLayoutState neither {.chatVisible = false, .boardVisible = false};
    const RoomLayoutState::Fit fit = neither.fit(1200);
    EXPECT_EQ(RoomPaneToggles::helpText(RoomPane::Board, fit, neither),
              "A room always shows at least one pane");
    // The last argument says whether the pane is drawn now. The chat is not, so it turns on, and
    // the board, drawn only as the fallback, does not stay beside it.
    const RoomLayoutState chat = RoomPaneToggles::toggle(neither, RoomPane::Chat, false);
    EXPECT_EQ(chat.fit(1200).panes, QList<RoomPane> {RoomPane::Chat});
    EXPECT_EQ(RoomPaneToggles::toggle(chat, RoomPane::Chat, true), chat)
        << "the only visible pane stays";
}

TEST(RoomLayoutControls, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "TALLOWIN_SCREENSHOT_DIR not set";
    Theme theme {*qApp};
    QWidget strip;
    strip.setAutoFillBackground(true);
    strip.resize(150, 60);
    auto *toggles = new RoomPaneToggles(&strip);
    toggles->setLayoutState({});
    toggles->setFit(RoomLayoutState {}.fit(1200));
    toggles->move(10, 20);
    auto *idle = new RoomSplitHandle(&strip);
    idle->setGeometry(90, 0, 11, 60);
    auto *hovered = new RoomSplitHandle(&strip);
    hovered->setGeometry(120, 0, 11, 60);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    // Sends the enter event by hand so that one handle is drawn hovered wherever the real pointer
    // is.
    QEnterEvent enter(QPointF(5, 30), QPointF(5, 30), QPointF(5, 30));
    QApplication::sendEvent(hovered, &enter);
    TestSupport::saveInBothSchemes(theme, "handle-and-pane-buttons", [&strip](ColorScheme scheme) {
        QPalette palette = Theme::paletteFor(scheme);
        // The strip fills its own background from the Window role, so this puts the controls on
        // the card colour of the scheme being drawn.
        palette.setColor(QPalette::Window, Tokens::card.resolve(scheme));
        strip.setPalette(palette);
        // Lets the event loop run so that updates caused by the new palette are handled before
        // rendering.
        TestSupport::processEventsFor(std::chrono::milliseconds(100));
        // Three pixels per point: the 150 by 60 strip becomes a 450 by 180 picture, and the ratio
        // set next keeps the drawing at its logical size.
        QPixmap picture(strip.size() * 3);
        picture.setDevicePixelRatio(3);
        strip.render(&picture);
        return picture;
    });
}

} // namespace

} // namespace room_layout_controls_test
