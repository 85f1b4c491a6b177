/*
 * Feeds escape sequences straight into a session's surface and checks which rows of the attached
 * view get repainted. The fixture fills the screen, lets the first paints pass, and only then
 * starts recording paint regions. Each test feeds a change, runs the event loop so the repaint can
 * happen, and maps the recorded regions back to row numbers. Where setup steps paint too, the
 * recorded regions are cleared before the change under test.
 */
#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "task_runner.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_damage_test {

using namespace std::chrono_literals;

namespace {

// Records the region of every paint the view gets.
struct PaintRecorder : QObject
{
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        // False lets the paint go on to the view, so recording does not stop the drawing.
        return false;
    }
};

struct ShownView
{
    // Members are destroyed in reverse order, so the view goes before the session it points to,
    // and the session before the watch it was built with.
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    PaintRecorder paints;
    qreal rowHeight = TerminalSession::cellSize(TerminalSession::terminalFont()).height();

    ShownView()
    {
        // Ten lines that each end in a newline scroll a ten-row screen by one: "row 0" leaves the
        // top and the bottom row is blank.
        for (int row = 0; row < 10; ++row)
            session.surface().feed("\x1b[3" + QByteArray::number(row % 8) + "mrow "
                                   + QByteArray::number(row) + "\x1b[0m\r\n");
        // With the cursor hidden, its movements add no rows to the damage.
        session.surface().feed("\x1b[?25l");
        view.setSession(&session);
        view.show();
        TestSupport::processEventsFor(60ms);
        view.installEventFilter(&paints);
    }
    // The rows a region touches.
    QList<int> rowsOf(const QRegion &region) const
    {
        QList<int> rows;
        for (int row = 0; row < 10; ++row) {
            // The band is inset by a pixel or so, so a region that only grazes a neighbour's edge
            // does not count: at a row height of 17, row 3 spans 51 to 67 and its band 52 to 66.
            const QRect band(0, static_cast<int>(row * rowHeight) + 1, view.width(),
                             static_cast<int>(rowHeight) - 2);
            if (region.intersects(band))
                rows << row;
        }
        return rows;
    }
};

TEST(TerminalViewDamageTest, AChangedRowIsTheOnlyOneRepainted)
{
    ShownView shown;
    // The literal is split because a hex escape takes every hex digit after it, so the 7 would
    // join the escape character. The sequence saves the cursor, writes on row 4 (index 3, as the
    // terminal counts from 1) and restores it.
    shown.session.surface().feed("\x1b"
                                 "7\x1b[4;1Hchanged\x1b"
                                 "8");
    TestSupport::processEventsFor(80ms);
    ASSERT_EQ(shown.paints.regions.size(), 1);
    EXPECT_EQ(shown.rowsOf(shown.paints.regions.first()), QList<int> {3});
}

TEST(TerminalViewDamageTest, NothingChangedNothingRepainted)
{
    ShownView shown;
    shown.session.surface().feed("\x1b[?25l");
    TestSupport::processEventsFor(80ms);
    EXPECT_TRUE(shown.paints.regions.isEmpty());
}

TEST(TerminalViewDamageTest, ACursorThatMovesRepaintsItsOldAndNewRows)
{
    ShownView shown;
    shown.session.surface().feed("\x1b[?25h\x1b[2;1H");
    TestSupport::processEventsFor(80ms);
    shown.paints.regions.clear();
    shown.session.surface().feed("\x1b[6;3H");
    TestSupport::processEventsFor(80ms);
    ASSERT_EQ(shown.paints.regions.size(), 1);
    // Both rows arrive in one paint as a region with a gap: terminal rows 2 and 6 are indexes 1
    // and 5.
    EXPECT_EQ(shown.rowsOf(shown.paints.regions.first()), (QList<int> {1, 5}));
}

TEST(TerminalViewDamageTest, AScrolledBackViewRepaintsWhole)
{
    ShownView shown;
    shown.session.surface().feed("one more\r\n");
    TestSupport::processEventsFor(80ms);
    // An angle delta of 120 is one notch of a usual wheel; positive turns back into the
    // scrollback.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&shown.view, &wheel);
    ASSERT_GT(shown.view.scrollOffset(), 0);
    TestSupport::processEventsFor(80ms);
    shown.paints.regions.clear();
    shown.session.surface().feed("\x1b"
                                 "7\x1b[4;1Hchanged\x1b"
                                 "8");
    // Under load the repaint can come later than a fixed wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !shown.paints.regions.isEmpty(); }));
    EXPECT_EQ(shown.rowsOf(shown.paints.regions.last()).size(), 10);
}

} // namespace

} // namespace terminal_view_damage_test
