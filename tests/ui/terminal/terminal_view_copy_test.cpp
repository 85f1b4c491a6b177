#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "terminal_view_input.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_copy_test {

namespace {

using namespace TerminalViewInput;

// 60 characters: in a pane of 40 columns, "open " and its first 35 fill the first row and its
// last 25 begin the second.
const QString url = QStringLiteral("https://example.org/docs/terminals/wrapped-lines.html?page=2");
const QString urlLine = QStringLiteral("open ") + url + QStringLiteral(" now");
// 40 characters, the width of the pane, then a line break of the program's own.
const QString fullRow = QStringLiteral("/home/person/projects/tallowin/notes.txt");

QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int n = 1; n <= count; ++n)
        bytes += "line " + QByteArray::number(n) + '\n';
    return bytes;
}

void doublePress(TerminalView &view, QPointF position)
{
    press(view, position);
    release(view, position);
    mouse(view, QEvent::MouseButtonDblClick, position, Qt::LeftButton, {}, 1000);
    release(view, position);
}

void triplePress(TerminalView &view, QPointF position)
{
    mouse(view, QEvent::MouseButtonDblClick, position, Qt::LeftButton, {}, 1000);
    release(view, position);
    mouse(view, QEvent::MouseButtonPress, position, Qt::LeftButton, {}, 1100);
    release(view, position);
}

struct CopyCase
{
    const char *name;
    // What the program writes before it waits.
    QByteArray output;
    // Wheel notches back into the scrollback before marking.
    int wheelNotches;
    std::function<void(TerminalView &)> act;
    QString expected;
};

class ViewCopyTest : public ::testing::TestWithParam<CopyCase>
{
};

// A line the program wrote whole comes back whole, however the pane's width wrapped it, on the
// screen and in the scrollback; a line it ended itself stays ended.
TEST_P(ViewCopyTest, GivesBackWhatWasWritten)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, GetParam().output);
    ASSERT_EQ(session.surface().columns(), 40);
    wheel(view, at(0, 0), GetParam().wheelNotches);
    GetParam().act(view);
    EXPECT_EQ(view.selectedText(), GetParam().expected);
    QApplication::clipboard()->clear();
    key(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QApplication::clipboard()->text(), GetParam().expected);
}

const QByteArray wrappedUrl = urlLine.toLatin1() + '\n';
// The URL's rows are the first two lines of the scrollback.
const QByteArray wrappedUrlScrolledOff = wrappedUrl + numberedLines(20);
// The URL's first row is the scrollback's last line, its second the screen's first row.
const QByteArray wrappedUrlHalfScrolledOff = wrappedUrl + numberedLines(8);

INSTANTIATE_TEST_SUITE_P(
    Wraps, ViewCopyTest,
    ::testing::Values(
        CopyCase {"DragOverTheWrap", wrappedUrl, 0,
                  [](TerminalView &view) {
                      press(view, at(0, 5, true));
                      drag(view, at(1, 25, true));
                      release(view, at(1, 25, true));
                  },
                  url},
        CopyCase {"DoublePressOnTheFirstRow", wrappedUrl, 0,
                  [](TerminalView &view) { doublePress(view, at(0, 10)); }, url},
        CopyCase {"DoublePressOnTheSecondRow", wrappedUrl, 0,
                  [](TerminalView &view) { doublePress(view, at(1, 3)); }, url},
        CopyCase {"TriplePress", wrappedUrl, 0,
                  [](TerminalView &view) { triplePress(view, at(1, 3)); }, urlLine},
        CopyCase {"DragInTheScrollback", wrappedUrlScrolledOff, 10,
                  [](TerminalView &view) {
                      ASSERT_EQ(view.scrollOffset(), 13);
                      press(view, at(0, 5, true));
                      drag(view, at(1, 25, true));
                      release(view, at(1, 25, true));
                  },
                  url},
        CopyCase {"DoublePressInTheScrollback", wrappedUrlScrolledOff, 10,
                  [](TerminalView &view) { doublePress(view, at(1, 3)); }, url},
        CopyCase {"TriplePressInTheScrollback", wrappedUrlScrolledOff, 10,
                  [](TerminalView &view) { triplePress(view, at(0, 2)); }, urlLine},
        CopyCase {"DoublePressOnTheScreenTakesTheScrollbackHalf", wrappedUrlHalfScrolledOff, 0,
                  [](TerminalView &view) { doublePress(view, at(0, 3)); }, url},
        CopyCase {"TriplePressOnTheScreenTakesTheScrollbackHalf", wrappedUrlHalfScrolledOff, 0,
                  [](TerminalView &view) { triplePress(view, at(0, 3)); }, urlLine},
        // A line that fills the row and ends in its own line break is not joined to the next.
        CopyCase {"DragOverALineBreakAtTheLastColumn", fullRow.toLatin1() + "\nmore/words here\n",
                  0,
                  [](TerminalView &view) {
                      press(view, at(0, 22, true));
                      drag(view, at(1, 4, true));
                      release(view, at(1, 4, true));
                  },
                  QStringLiteral("tallowin/notes.txt\nmore")},
        CopyCase {"DoublePressBeforeALineBreakAtTheLastColumn",
                  fullRow.toLatin1() + "\nmore/words here\n", 0,
                  [](TerminalView &view) { doublePress(view, at(0, 38)); }, fullRow},
        CopyCase {"TriplePressBeforeALineBreakAtTheLastColumn",
                  fullRow.toLatin1() + "\nmore/words here\n", 0,
                  [](TerminalView &view) { triplePress(view, at(0, 38)); }, fullRow}),
    [](const auto &info) { return std::string(info.param.name); });

// Whether the cell at `row`, `column` is painted as marked: the mark's blue is over it, where
// the background and the default text are grey (a glyph's ink under the mark is blue too).
bool paintedMarked(TerminalView &view, int row, int column)
{
    const QImage image = view.grab().toImage();
    const QColor cellColour = image.pixelColor(at(row, column).toPoint());
    return cellColour.blue() > cellColour.red() + 40;
}

class ViewScreenSwitchTest : public ::testing::TestWithParam<const char *>
{
};

// A mark made on the main screen is let go of when a program switches to the alternate one
// (and stays gone when it switches back), as xterm does: it is not drawn over the program's
// text.
TEST_P(ViewScreenSwitchTest, LetsGoOfTheMark)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, "shell output here\n", RecordingChild::Echo::Back);
    press(view, at(0, 0, true));
    drag(view, at(0, 20, true));
    release(view, at(0, 20, true));
    ASSERT_EQ(view.selectedText(), QStringLiteral("shell output here"));
    ASSERT_TRUE(paintedMarked(view, 0, 18));
    // The child writes back what it is sent: the escape key and the mode's characters.
    const QByteArray mode = GetParam();
    auto sendMode = [&](char final) {
        key(view, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        for (const char c : "[?" + mode)
            key(view, Qt::Key_unknown, Qt::NoModifier, QString(QChar(c)));
        key(view, Qt::Key_unknown, Qt::NoModifier, QString(QChar(final)));
    };
    sendMode('h');
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session.surface().altScreenActive(); }));
    key(view, Qt::Key_V, Qt::NoModifier, QStringLiteral("v"));
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return session.visibleRows().join("").contains('v'); }));
    EXPECT_EQ(view.selectedText(), QString());
    EXPECT_FALSE(paintedMarked(view, 0, 18));
    sendMode('l');
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !session.surface().altScreenActive(); }));
    EXPECT_EQ(view.selectedText(), QString());
    EXPECT_FALSE(paintedMarked(view, 0, 18));
}

INSTANTIATE_TEST_SUITE_P(Modes, ViewScreenSwitchTest, ::testing::Values("1049", "47"),
                         [](const auto &info) { return std::string("Mode") + info.param; });

// What the program writes after a mark over " line" of "second line" (the second row), and what
// stays marked: as in xterm, the mark ends when any of its cells changes, and stays on its line
// while the line scrolls.
struct MarkChangeCase
{
    const char *name;
    QByteArray written;
    QString kept;
    // The row the kept mark is drawn on afterwards (none when it scrolled off or ended).
    int drawnRow;
};

class ViewMarkChangeTest : public ::testing::TestWithParam<MarkChangeCase>
{
};

TEST_P(ViewMarkChangeTest, AMarkEndsWhenItsCellsChange)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, "hello world\nsecond line\n", RecordingChild::Echo::Back);
    press(view, at(1, 6, true));
    drag(view, at(1, 11, true));
    release(view, at(1, 11, true));
    ASSERT_EQ(view.selectedText(), QStringLiteral(" line"));
    // The child writes back what it is sent, then a mark of the test's own on the last row.
    session.send(GetParam().written + "\x1b[10;30Hwritten");
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return session.visibleRows().join('\n').contains(QStringLiteral("written")); }));
    EXPECT_EQ(view.selectedText(), GetParam().kept);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    key(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QApplication::clipboard()->text(),
              GetParam().kept.isEmpty() ? QStringLiteral("before") : GetParam().kept);
    for (int row = 0; row < 9; ++row)
        EXPECT_EQ(paintedMarked(view, row, 8), row == GetParam().drawnRow) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Writes, ViewMarkChangeTest,
    ::testing::Values(
        MarkChangeCase {"WrittenOver", "\x1b[2;1HREPLACED-TEXT-HERE", {}, -1},
        MarkChangeCase {"OneCellWrittenOver", "\x1b[2;9HX", {}, -1},
        MarkChangeCase {"Erased", "\x1b[2;8H\x1b[K", {}, -1},
        MarkChangeCase {"ScreenCleared", "\x1b[H\x1b[2J", {}, -1},
        MarkChangeCase {"LinesInsertedAboveIt", "\x1b[1;1H\x1b[2L", {}, -1},
        MarkChangeCase {"TheSameTextWrittenAgain", "\x1b[2;1Hsecond line", QStringLiteral(" line"),
                        1},
        MarkChangeCase {"CellsBesideItWrittenOver", "\x1b[2;1HSECOND\x1b[1;1HHELLO",
                        QStringLiteral(" line"), 1},
        MarkChangeCase {"ScrolledUpALine", "\x1b[10;1H\n", QStringLiteral(" line"), 0},
        MarkChangeCase {"ScrolledIntoTheScrollback", "\x1b[10;1H" + QByteArray(12, '\n'),
                        QStringLiteral(" line"), -1}),
    [](const auto &info) { return std::string(info.param.name); });

// Fires the view's drag scroll once, as its interval passing would.
void dragScrollTick(TerminalView &view)
{
    auto *timer = view.findChild<QTimer *>(QStringLiteral("dragScroll"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QTimerEvent tick(timer->timerId());
    QApplication::sendEvent(timer, &tick);
}

bool dragScrolling(TerminalView &view)
{
    const auto *timer = view.findChild<QTimer *>(QStringLiteral("dragScroll"));
    return timer && timer->isActive();
}

// A drag held still above the pane goes on scrolling back, a line each interval, and the mark
// with it; held below, it scrolls back towards the live screen; back inside, it stops.
TEST(TerminalViewCopyTest, ADragHeldOutsideThePaneKeepsScrolling)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    // "line 1" to "line 39" and the child's "ready": lines 1 to 30 scrolled off.
    RecordingChild child(session, numberedLines(39));
    ASSERT_EQ(session.surface().scrollbackLines(), 30);
    press(view, at(1, 4, true));
    drag(view, QPointF(1, -4));
    EXPECT_EQ(view.scrollOffset(), 1);
    for (int i = 0; i < 4; ++i)
        dragScrollTick(view);
    EXPECT_EQ(view.scrollOffset(), 5);
    // Held there, the mark runs from the top row (line 26) to where the press was (line 32).
    EXPECT_EQ(view.selectedText(),
              QStringLiteral("line 26\nline 27\nline 28\nline 29\nline 30\nline 31\nline"));
    // Below the pane: back towards the live screen.
    drag(view, QPointF(1, view.height() + 4));
    EXPECT_EQ(view.scrollOffset(), 4);
    dragScrollTick(view);
    dragScrollTick(view);
    EXPECT_EQ(view.scrollOffset(), 2);
    drag(view, at(5, 2, true));
    EXPECT_FALSE(dragScrolling(view));
    release(view, at(5, 2, true));
    EXPECT_EQ(view.scrollOffset(), 2);
    // Released outside, nothing goes on.
    press(view, at(4, 0, true));
    drag(view, QPointF(1, -4));
    release(view, QPointF(1, -4));
    EXPECT_FALSE(dragScrolling(view));
}

} // namespace

} // namespace terminal_view_copy_test
