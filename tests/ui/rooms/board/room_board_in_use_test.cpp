// A board refreshed while a part of it is in use, on a real X display (only a window system runs
// a drag's own event loop): a card dragged while the refresh takes it out of its lane, a card's
// context menu open while the card leaves, the Steps menu open while the room's steps are read
// again. What is in use stays until its use ends, then goes; run under the sanitizers.
#include "board_view_world.h"

#include "coordination/ports/workflow_steps.h"
#include "ui/teams/room_steps_column.h"

#include <QPointer>
#include <QTimer>

namespace room_board_in_use_test {

using namespace board_view_world;

namespace {

// The visible menu of that object name, or null.
QMenu *shownMenu(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(widget);
        if (menu && menu->isVisible() && menu->objectName() == name)
            return menu;
    }
    return nullptr;
}

// Chooses the menu's item of that title with the pointer.
void choose(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    ADD_FAILURE() << "no item " << title.toStdString();
}

} // namespace

class BoardInUse : public BoardViewTest
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // The board takes its services when it is made.
        services.steps = &columns;
        BoardViewTest::SetUp();
    }

    // Another agent takes the card on the server, and the board reads the room again.
    void takenElsewhere(const QString &id, const QStringList &verbs)
    {
        for (const QString &verb : verbs)
            EXPECT_FALSE(tasks()
                             .act(state(), stand.ws, id, verb, "codex",
                                  QJsonObject {{"lease_seconds", 86400}})
                             .refusal)
                << verb.toStdString();
        load();
    }

    RoomStepsColumns columns {stand.clock};
};

TEST_F(BoardInUse, ACardDraggedWhileTheRefreshTakesItAwayDropsAndGoesAfterTheDrag)
{
    const QString id = card("Design the lanes");
    open();
    QPointer<RoomBoardCardRow> dragged = row(id);
    ASSERT_TRUE(dragged);
    bool refreshedDuringTheDrag = false;
    bool keptDuringTheDrag = false;
    // Inside the drag's own loop: the refresh moves the card away, the pointer goes on towards
    // Blocked and lets go there.
    QTimer::singleShot(100, &window, [&] {
        takenElsewhere(id, {"claim", "start"});
        refreshedDuringTheDrag = true;
        keptDuringTheDrag = dragged && !dragged->isVisible();
        RoomBoardLaneView *blocked = lane("blocked");
        for (int step = 0; step < 6; ++step) {
            QTest::mouseMove(blocked, blocked->rect().center() + QPoint(step * 3, step * 5));
            QTest::qWait(20);
        }
        QTest::mouseRelease(blocked, Qt::LeftButton, {}, blocked->rect().center());
    });
    const QPoint grip = dragged->rect().center();
    QTest::mousePress(dragged, Qt::LeftButton, {}, grip);
    QTest::mouseMove(dragged, grip + QPoint(QApplication::startDragDistance() + 8, 4));

    EXPECT_TRUE(refreshedDuringTheDrag) << "the drag ran its own loop";
    EXPECT_TRUE(keptDuringTheDrag) << "the row was out of sight but alive while dragged";
    // The drop from To Do into Blocked is one the lanes refuse.
    EXPECT_TRUE(refusalShown("Can't move to Blocked."));
    EXPECT_TRUE(waitUntil([&] { return dragged.isNull(); })) << "the row went once it was dropped";
    ASSERT_TRUE(row(id));
    EXPECT_EQ(row(id)->lane(), "progress");
}

TEST_F(BoardInUse, ACardsMenuStaysOpenWhileTheCardLeavesAndItsChoiceActsOnThatCard)
{
    const QString id = card("Fix the pager", {"claim", "start"});
    open();
    QPointer<RoomBoardCardRow> shown = row(id);
    ASSERT_TRUE(shown);
    const QPoint at = shown->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, shown->mapToGlobal(at));
    QApplication::sendEvent(shown, &click);
    QPointer<QMenu> menu = shownMenu(QStringLiteral("board.cardMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));

    takenElsewhere(id, {"complete"});
    TestSupport::processEventsFor(50ms);

    ASSERT_TRUE(menu && menu->isVisible()) << "the menu of a card that left stays open";
    EXPECT_EQ(row(id)->lane(), "done");
    choose(menu, QStringLiteral("Delete Task…"));
    EXPECT_EQ(model().pendingDelete().value_or(RoomBoardTask()).taskObjectId(), id);
    EXPECT_TRUE(waitUntil([&] { return shown.isNull() && menu.isNull(); }))
        << "the card's old row and its menu went once it closed";
}

TEST_F(BoardInUse, TheStepsMenuStaysOpenWhileTheStepsAreReadAgain)
{
    open();
    int restarts = 0;
    const auto steps = [&](int current) {
        RoomBoardSteps value {
            .onMark = [](int) {},
            .onRestart = [&] { ++restarts; },
            .onStop = [] {},
        };
        value.recipe.name = QStringLiteral("Ship it");
        value.recipe.phases
            = {{.title = QStringLiteral("Plan")}, {.title = QStringLiteral("Build")}};
        value.progress.current = current;
        return value;
    };
    view->setSteps(steps(2));
    QPointer<QWidget> column = view->stepsColumn();
    ASSERT_TRUE(column);
    auto *button = column->findChild<QAbstractButton *>(QStringLiteral("board.steps.menu"));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QPointer<QMenu> menu = shownMenu(QStringLiteral("board.steps.menu.items"));
    ASSERT_TRUE(menu);

    view->setSteps(steps(2));
    TestSupport::processEventsFor(50ms);

    ASSERT_TRUE(menu && menu->isVisible()) << "the menu of the column read again stays open";
    choose(menu, QStringLiteral("Restart from step 1"));
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(waitUntil([&] { return column.isNull(); })) << "the old column went after";
    EXPECT_TRUE(view->stepsColumn());
}

} // namespace room_board_in_use_test
