// How low a floating card may reach over a screen: above every marked widget shown beneath its
// columns, and the marked widget's window told when one of them moves.
#include "ui/kit/keep_clear.h"

#include "task_runner.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

// The file's own namespace: test programs compile several files as one unit.
namespace keep_clear_test {

namespace {

using namespace std::chrono_literals;

struct KeepClearCase
{
    const char *name;
    // The composer's place in the area, whether it is marked and shown.
    QRect composer;
    bool marked;
    bool shown;
    // The card's columns.
    int left;
    int right;
    int lowest;
};

void PrintTo(const KeepClearCase &row, std::ostream *out)
{
    *out << row.name;
}

class LowestFreeY : public testing::TestWithParam<KeepClearCase>
{
};

// An area of 800x600 at (100, 50) in its host; the card may reach 568 by itself.
constexpr int ownBottom = 50 + 600 - 32;
constexpr int gap = 12;

} // namespace

TEST_P(LowestFreeY, StaysAboveTheMarkedWidgetsBeneathIt)
{
    const KeepClearCase &row = GetParam();
    QWidget host;
    host.resize(1000, 700);
    auto *area = new QWidget(&host);
    area->setGeometry(100, 50, 800, 600);
    auto *column = new QWidget(area);
    column->setGeometry(0, 0, 800, 600);
    auto *composer = new QWidget(column);
    composer->setGeometry(row.composer);
    if (row.marked)
        KeepClear::mark(composer);
    composer->setVisible(row.shown);
    host.show();
    const QRect span(row.left, 0, row.right - row.left + 1, 700);
    EXPECT_EQ(KeepClear::lowestFreeY(area, &host, span, ownBottom, gap), row.lowest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LowestFreeY,
    testing::Values(
        // The composer spans the area's width, 120 high at its foot: 530 in the host.
        KeepClearCase {"AboveAComposerBeneathTheCard",
                       {0, 480, 800, 120},
                       true,
                       true,
                       500,
                       880,
                       50 + 480 - gap},
        KeepClearCase {
            "AnUnmarkedWidgetIsNoConcern", {0, 480, 800, 120}, false, true, 500, 880, ownBottom},
        KeepClearCase {
            "AHiddenComposerIsNoConcern", {0, 480, 800, 120}, true, false, 500, 880, ownBottom},
        // In a room the composer holds the leading half; the card stands over the board.
        KeepClearCase {"AComposerBesideTheCardIsNoConcern",
                       {0, 480, 380, 120},
                       true,
                       true,
                       500,
                       880,
                       ownBottom},
        KeepClearCase {"AComposerUnderOneColumnOfTheCardCounts",
                       {0, 480, 401, 120},
                       true,
                       true,
                       500,
                       880,
                       50 + 480 - gap},
        // A composer lower than the card reaches by itself is no concern.
        KeepClearCase {"AComposerBelowTheCardsOwnBottomIsNoConcern",
                       {0, 580, 800, 20},
                       true,
                       true,
                       500,
                       880,
                       ownBottom},
        // A short composer whose top is lower than the card's own bottom less the gap.
        KeepClearCase {"AComposerJustBelowTheCardKeepsTheGap",
                       {0, 560, 800, 40},
                       true,
                       true,
                       500,
                       880,
                       50 + 560 - gap}),
    [](const testing::TestParamInfo<KeepClearCase> &info) { return info.param.name; });

TEST(KeepClear, AMarkedWidgetTellsItsWindowWhenItMoves)
{
    struct Window : QWidget
    {
        int told = 0;
        bool event(QEvent *event) override
        {
            if (event->type() == KeepClear::changedEvent())
                ++told;
            return QWidget::event(event);
        }
    };
    Window window;
    window.resize(400, 300);
    auto *composer = new QWidget(&window);
    composer->setGeometry(0, 200, 400, 100);
    KeepClear::mark(composer);
    window.show();
    TestSupport::processEventsFor(50ms);
    const int before = window.told;
    composer->setGeometry(0, 150, 400, 150);
    TestSupport::processEventsFor(50ms);
    EXPECT_GT(window.told, before);
    const int moved = window.told;
    composer->hide();
    TestSupport::processEventsFor(50ms);
    EXPECT_GT(window.told, moved);
}

// Cards that take their own room at an area's foot: the screen in the area ends above the most
// any card asks, and has its whole height back once every card gave its room back.
TEST(KeepClear, CardsTakeTheirOwnRoomAtTheAreasFoot)
{
    QWidget area;
    auto *column = new QVBoxLayout(&area);
    column->setContentsMargins(0, 0, 0, 0);
    auto *screen = new QWidget(&area);
    column->addWidget(screen);
    area.resize(400, 300);
    area.show();
    const QObject nudge;
    const QObject invite;
    const auto screenBottom = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return screen->geometry().bottom() + 1;
    };
    KeepClear::takeFootRoom(&area, &nudge, 120);
    EXPECT_EQ(screenBottom(), 180);
    KeepClear::takeFootRoom(&area, &invite, 160);
    EXPECT_EQ(screenBottom(), 140);
    KeepClear::takeFootRoom(&area, &invite, 0);
    EXPECT_EQ(screenBottom(), 180) << "the nudge keeps its room";
    KeepClear::takeFootRoom(&area, &nudge, 0);
    EXPECT_EQ(screenBottom(), 300);
}

} // namespace keep_clear_test
