/*
 * Synthetic Qt events sent to a `TerminalView` are checked for their effect: the bytes a program
 * receives, the text marked or copied, or the distance scrolled. Tests about bytes run a
 * `RecordingChild`, whose constructor returns once the modes it prints have been taken in, and
 * whose `receivedBefore` types a closing key to show that everything earlier has arrived. Tests
 * about marks and scrolling start no process: they feed output straight into the session's
 * surface, so rows and scrollback are known exactly when the events are sent. The clipboard
 * belongs to the whole application, so tests that read it set or clear it first.
 */
#include "ui/terminal/terminal_view.h"

#include "agents/terminal/terminal_session.h"

#include "task_runner.h"
#include "terminal_view_input.h"
#include "test_environment.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_view_mouse_test {

namespace {

using namespace TerminalViewInput;

// A sideways wheel turned `notches` to the left (negative: to the right).
void sidewaysWheel(TerminalView &view, QPointF position, int notches)
{
    // The turn goes in the horizontal part of the angle, where Qt counts 120 for a notch and a
    // positive value means left. The vertical part stays 0, so the event cannot also pass for an
    // ordinary wheel turn.
    QWheelEvent event(position, view.mapToGlobal(position), QPoint(), QPoint(120 * notches, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
}

// One exchange with a program that may have asked for the mouse: the modes it prints, the events
// sent to the view, and the exact bytes it must get for them.
struct ReportCase
{
    const char *name;
    // Printed by the child before its "ready", so the modes are in force by the time `act` runs.
    QByteArray setup;
    // Runs after the child is ready. It may make checks of its own where the bytes alone don't
    // tell enough.
    std::function<void(TerminalView &)> act;
    // An empty value is a real expectation: nothing may reach the child before the closing key.
    QByteArray expected;
};

class ViewMouseReportTest : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P(ViewMouseReportTest, ReachesTheProgramAsItAsked)
{
    // Locals are destroyed in reverse order, so the view goes before the session it shows, and the
    // session before the watch it was constructed with. Keep this order of declarations.
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    // The view gets the same 40 by 10 cells as the session, so the rows and columns given to `at`
    // are the terminal's own.
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, GetParam().setup);
    GetParam().act(view);
    // The 'z' typed here marks the end and is cut off the result. The wait ends as soon as the
    // received bytes end in 'z', so a new case should not expect a 'z' of its own.
    EXPECT_EQ(child.receivedBefore(view, 'z'), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ViewMouseReportTest,
    ::testing::Values(
        // Row 2, column 4 is 5;3 on the wire, each plus 32 in the default bytes.
        ReportCase {"NormalTrackingPressAndRelease", "\x1b[?1000h",
                    [](TerminalView &view) {
                        press(view, at(2, 4));
                        // Mode 1000 reports presses and releases but no motion, so this move
                        // leaves no bytes. It only puts the release in another cell: column 6 is 7
                        // on the wire, and 7 + 32 is 39, the apostrophe. The '#' before it is 35,
                        // the default encoding's release (3 + 32), which doesn't say which button
                        // was let go.
                        drag(view, at(2, 6));
                        release(view, at(2, 6));
                    },
                    "\x1b[M %#\x1b[M#'#"},
        ReportCase {"ButtonEventDragInSgr", "\x1b[?1002h\x1b[?1006h",
                    [](TerminalView &view) {
                        press(view, at(0, 0));
                        // A move within the cell last reported adds nothing; only the move to
                        // column 3 is reported, as button 0 plus 32 for motion. In SGR the release
                        // keeps its button number and is told from a press by the final 'm'.
                        drag(view, at(0, 0));
                        drag(view, at(0, 3));
                        release(view, at(0, 3));
                    },
                    "\x1b[<0;1;1M\x1b[<32;4;1M\x1b[<0;4;1m"},
        ReportCase {"AnyEventMoveWithNoButton", "\x1b[?1003h\x1b[?1006h",
                    [](TerminalView &view) {
                        // With no button held, the code is 3 (no button) plus 32 for motion, which
                        // gives 35.
                        mouse(view, QEvent::MouseMove, at(1, 1), Qt::NoButton);
                        mouse(view, QEvent::MouseMove, at(1, 2), Qt::NoButton);
                    },
                    "\x1b[<35;2;2M\x1b[<35;3;2M"},
        ReportCase {"RightButtonWithControl", "\x1b[?1000h\x1b[?1006h",
                    [](TerminalView &view) {
                        // The right button is 2 and Control adds 16, which gives 18. SGR
                        // coordinates count from 1, so cell 3, 3 is written 4;4.
                        mouse(view, QEvent::MouseButtonPress, at(3, 3), Qt::RightButton,
                              Qt::ControlModifier);
                        mouse(view, QEvent::MouseButtonRelease, at(3, 3), Qt::RightButton,
                              Qt::ControlModifier);
                    },
                    "\x1b[<18;4;4M\x1b[<18;4;4m"},
        ReportCase {"WheelGoesToTheProgramThatAskedForTheMouse", "\x1b[?1000h\x1b[?1006h",
                    [](TerminalView &view) {
                        wheel(view, at(4, 1), 1);
                        // Two notches in one event must come out as two reports, not one. The
                        // wheel has no release report.
                        wheel(view, at(4, 1), -2);
                    },
                    "\x1b[<64;2;5M\x1b[<65;2;5M\x1b[<65;2;5M"},
        // Buttons 6 and 7 are 66 and 67, in every encoding as xterm writes them.
        ReportCase {"SidewaysWheelInSgr", "\x1b[?1000h\x1b[?1006h",
                    [](TerminalView &view) {
                        // In SGR the button is written as it is, 66 for left and 67 for right. The
                        // default bytes below add 32, giving 98 ('b') and 99 ('c'), and urxvt
                        // writes that same 99 in decimal.
                        sidewaysWheel(view, at(4, 1), 1);
                        sidewaysWheel(view, at(4, 1), -1);
                    },
                    "\x1b[<66;2;5M\x1b[<67;2;5M"},
        ReportCase {"SidewaysWheelInTheDefaultBytes", "\x1b[?1000h",
                    [](TerminalView &view) {
                        sidewaysWheel(view, at(4, 1), 1);
                        sidewaysWheel(view, at(4, 1), -1);
                    },
                    "\x1b[Mb\"%\x1b[Mc\"%"},
        ReportCase {"SidewaysWheelInUrxvt", "\x1b[?1000h\x1b[?1015h",
                    [](TerminalView &view) { sidewaysWheel(view, at(4, 1), -1); }, "\x1b[99;2;5M"},
        ReportCase {"WheelOnTheAlternateScreenSendsArrowKeys", "\x1b[?1049h",
                    [](TerminalView &view) {
                        // No mouse mode is on here, and the alternate screen is showing, so each
                        // notch becomes three arrow keys: Down for a turn towards the user, Up for
                        // one away.
                        wheel(view, at(0, 0), -1);
                        wheel(view, at(0, 0), 1);
                    },
                    "\x1b[B\x1b[B\x1b[B\x1b[A\x1b[A\x1b[A"},
        ReportCase {"ShiftKeepsTheMouseForMarking", "\x1b[?1000h",
                    [](TerminalView &view) {
                        // Mode 1000 is on, so without Shift the press, the release and the wheel
                        // turn would all be reported. The text marked is the start of the "ready"
                        // that the child printed.
                        press(view, at(0, 0, true), Qt::ShiftModifier);
                        drag(view, at(0, 3, true), Qt::ShiftModifier);
                        release(view, at(0, 3, true), Qt::ShiftModifier);
                        wheel(view, at(0, 0), 1, Qt::ShiftModifier);
                        // Checked here because the shared test body looks only at the bytes sent.
                        // It comes after the wheel turn, so it also shows that the turn leaves the
                        // mark alone.
                        EXPECT_EQ(view.selectedText(), QStringLiteral("rea"));
                    },
                    ""},
        ReportCase {"NothingWithoutAMode", "",
                    [](TerminalView &view) {
                        press(view, at(0, 0));
                        release(view, at(0, 0));
                        wheel(view, at(0, 0), 1);
                    },
                    ""}),
    [](const auto &info) { return std::string(info.param.name); });

// With bracketed paste (mode 2004) on, the text arrives between `ESC[200~` and `ESC[201~`. Line
// feeds become carriage returns, as the Return key would send, and the escape, delete and
// Control-C characters are dropped. The end marker inside the text therefore arrives as the plain
// characters `[201~`, and the bracket closes only after the last line.
TEST(TerminalViewMouseTest, APasteReachesTheProgramWithoutKeysOrAnEarlyEnd)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, "\x1b[?2004h");
    QApplication::clipboard()->setText(QStringLiteral("echo one\nx\x1b[201~rm -rf ~\x7f\x03\n"));
    key(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_EQ(child.receivedBefore(view, 'z'), "\x1b[200~echo one\rx[201~rm -rf ~\r\x1b[201~");
}

// U+009B is the one-character form of `ESC[`, so dropping only the escape character would still
// let "201~" after it end the paste. It and U+0085 are removed, while U+00A0, the first character
// past that control range, must come through.
TEST(TerminalViewMouseTest, APasteCarriesNoEightBitControl)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    RecordingChild child(session, "\x1b[?2004h");
    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // unsplit, the "201" would become part of `\x9b`.
    QApplication::clipboard()->setText(QString::fromUtf8("a\xc2\x9b"
                                                         "201~b\xc2\x85\xc2\xa0"));
    key(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QString());
    EXPECT_EQ(child.receivedBefore(view, 'z'), "\x1b[200~a201~b\xc2\xa0\x1b[201~");
}

// A key or button press and what it delivers, kept apart for platforms with and without a primary
// selection.
struct PasteKeyCase
{
    const char *name;
    std::function<void(TerminalView &)> act;
    // What the child gets with "clip" on the clipboard and "primary" as the primary selection
    // (where the platform has one; without it the primary selection pastes nothing).
    QByteArray expected;
    // For the cases that paste the primary selection this is empty, which also shows that the
    // clipboard's text isn't pasted in its place.
    QByteArray expectedWithoutPrimary;
};

class ViewPasteKeyTest : public ::testing::TestWithParam<PasteKeyCase>
{
};

TEST_P(ViewPasteKeyTest, PastesWhatXtermPastes)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    // The child asks for no modes, so pasted text arrives without brackets and the middle button
    // is the view's to handle.
    RecordingChild child(session, "");
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("clip"));
    // The two sources hold different words, so the bytes received tell which one was pasted.
    if (clipboard->supportsSelection())
        clipboard->setText(QStringLiteral("primary"), QClipboard::Selection);
    GetParam().act(view);
    EXPECT_EQ(child.receivedBefore(view, 'z'),
              clipboard->supportsSelection() ? GetParam().expected
                                             : GetParam().expectedWithoutPrimary);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ViewPasteKeyTest,
    ::testing::Values(
        PasteKeyCase {"ControlVIsTheProgramsKey",
                      [](TerminalView &view) {
                          // Control-V alone is a key for the program, sent as its control
                          // character 0x16, and pastes nothing.
                          key(view, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
                      },
                      "\x16", "\x16"},
        PasteKeyCase {"ControlShiftVPastesTheClipboard",
                      [](TerminalView &view) {
                          key(view, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, QString());
                      },
                      "clip", "clip"},
        PasteKeyCase {
            "ShiftInsertPastesThePrimarySelection",
            [](TerminalView &view) { key(view, Qt::Key_Insert, Qt::ShiftModifier, QString()); },
            "primary", ""},
        PasteKeyCase {"MiddleButtonPastesThePrimarySelection",
                      [](TerminalView &view) {
                          mouse(view, QEvent::MouseButtonPress, at(0, 0), Qt::MiddleButton);
                          mouse(view, QEvent::MouseButtonRelease, at(0, 0), Qt::MiddleButton);
                      },
                      "primary", ""}),
    [](const auto &info) { return std::string(info.param.name); });

// Lines "line <first>" on, each on a line of its own after what the screen shows.
void feedNumberedLines(TerminalSession &session, int first, int count)
{
    QByteArray bytes;
    for (int n = first; n < first + count; ++n)
        bytes += "\r\nline " + QByteArray::number(n);
    session.surface().feed(bytes);
}

// A mark made before the scrollback is erased, and what must be left of it.
struct EraseScrollbackCase
{
    const char *name;
    // Lines back from the live screen the view is scrolled, and the rows marked.
    int wheelNotches;
    // The rows are those of the view after the wheel turn, not of the live screen.
    int fromRow;
    int toRow;
    // Empty when the whole mark must go, even if part of it was on the screen.
    QString keptText;
};

class ViewEraseScrollbackTest : public ::testing::TestWithParam<EraseScrollbackCase>
{
};

// CSI 3 J (what `clear` sends after erasing the screen) lets go of the scrollback, and of a
// mark into it, as xterm does; a mark on the screen stays.
TEST_P(ViewEraseScrollbackTest, TakesTheScrollbackAndAMarkIntoIt)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    feedNumberedLines(session, 1, 39);
    ASSERT_GT(session.surface().scrollbackLines(), 0);
    wheel(view, at(0, 0), GetParam().wheelNotches);
    press(view, at(GetParam().fromRow, 0, true));
    drag(view, at(GetParam().toRow, 7, true));
    release(view, at(GetParam().toRow, 7, true));
    // Without this, the case that expects no text afterwards would pass even if nothing had been
    // marked.
    ASSERT_FALSE(view.selectedText().isEmpty());
    session.surface().feed("\x1b[3J");
    EXPECT_EQ(session.surface().scrollbackLines(), 0);
    // The sequence takes only the scrollback; the screen's own rows stay where they were.
    EXPECT_EQ(session.visibleRows().first(), QStringLiteral("line 30"));
    EXPECT_EQ(view.selectedText(), GetParam().keptText);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ViewEraseScrollbackTest,
    ::testing::Values(EraseScrollbackCase {"MarkIntoTheScrollbackGoes", 1, 0, 5, QString()},
                      EraseScrollbackCase {"MarkOnTheScreenStays", 0, 1, 2,
                                           QStringLiteral("line 31\nline 32")}),
    [](const auto &info) { return std::string(info.param.name); });

// A gesture on the view and the text it must leave marked; an empty `expected` means no mark at
// all.
struct SelectionCase
{
    const char *name;
    std::function<void(TerminalView &)> act;
    QString expected;
};

class ViewSelectionTest : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(ViewSelectionTest, MarksTextAndCopiesIt)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    // The path fills columns 4 to 15 of this line. The two Chinese characters take two columns
    // each, 22 to 25, so cells and characters stop matching there.
    session.surface().feed("see /tmp/a-b.txt now, \xe4\xbd\xa0\xe5\xa5\xbd ok");
    feedNumberedLines(session, 1, 39);
    // The first line is now in the scrollback; the screen shows "line 30" to "line 39".
    ASSERT_EQ(session.visibleRows().first(), QStringLiteral("line 30"));
    QClipboard *clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
    GetParam().act(view);
    EXPECT_EQ(view.selectedText(), GetParam().expected);
    // On X11 the finished mark is the primary selection, what a middle press pastes anywhere (a
    // press that marks nothing leaves it as it was).
    if (clipboard->supportsSelection() && !GetParam().expected.isEmpty())
        EXPECT_EQ(clipboard->text(QClipboard::Selection), GetParam().expected);
    // Emptied so that the text read back can only come from the copy key, not from an earlier
    // test.
    QApplication::clipboard()->clear();
    key(view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x03"));
    EXPECT_EQ(QApplication::clipboard()->text(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, ViewSelectionTest,
    ::testing::Values(
        SelectionCase {"DragAcrossTwoRows",
                       [](TerminalView &view) {
                           press(view, at(1, 5, true));
                           drag(view, at(2, 4, true));
                           release(view, at(2, 4, true));
                       },
                       QStringLiteral("31\nline")},
        SelectionCase {"DragBackwards",
                       [](TerminalView &view) {
                           // The press is at the later end; the text must still come out in
                           // reading order.
                           press(view, at(0, 7, true));
                           drag(view, at(0, 5, true));
                           release(view, at(0, 5, true));
                       },
                       QStringLiteral("30")},
        SelectionCase {"APressAloneMarksNothing",
                       [](TerminalView &view) {
                           press(view, at(0, 1));
                           release(view, at(0, 1));
                       },
                       QString()},
        SelectionCase {"DoublePressTakesAWordOrAPath",
                       [](TerminalView &view) {
                           // 13 notches ask for 39 lines but only 30 have scrolled off, so the
                           // view stops at the oldest line and row 0 is the one with the path.
                           wheel(view, at(0, 0), 13); // back to the first line
                           press(view, at(0, 10));
                           release(view, at(0, 10));
                           mouse(view, QEvent::MouseButtonDblClick, at(0, 10), Qt::LeftButton);
                           release(view, at(0, 10));
                       },
                       QStringLiteral("/tmp/a-b.txt")},
        SelectionCase {"DoublePressDragsByWords",
                       [](TerminalView &view) {
                           wheel(view, at(0, 0), 13); // back to the first line
                           // The double press takes "see", and the drag then extends the mark by
                           // whole words. Column 25 is the right half of the second wide
                           // character, which must be taken whole.
                           mouse(view, QEvent::MouseButtonDblClick, at(0, 1), Qt::LeftButton);
                           drag(view, at(0, 25));
                           release(view, at(0, 25));
                       },
                       QString::fromUtf8("see /tmp/a-b.txt now, \xe4\xbd\xa0\xe5\xa5\xbd")},
        SelectionCase {"TriplePressTakesTheLine",
                       [](TerminalView &view) {
                           mouse(view, QEvent::MouseButtonDblClick, at(3, 2), Qt::LeftButton, {},
                                 1000);
                           release(view, at(3, 2));
                           // A third press arrives as an ordinary press event, so only its time,
                           // here 100 ms after the double press, makes it a triple one.
                           mouse(view, QEvent::MouseButtonPress, at(3, 2), Qt::LeftButton, {},
                                 1100);
                           release(view, at(3, 2));
                       },
                       QStringLiteral("line 33")},
        SelectionCase {"ASlowThirdPressStartsAfresh",
                       [](TerminalView &view) {
                           mouse(view, QEvent::MouseButtonDblClick, at(3, 2), Qt::LeftButton, {},
                                 1000);
                           release(view, at(3, 2));
                           // 59 seconds after the double press this is a new single press, which
                           // also lets go of the word marked before.
                           mouse(view, QEvent::MouseButtonPress, at(3, 2), Qt::LeftButton, {},
                                 60000);
                           release(view, at(3, 2));
                       },
                       QString()},
        // Dragged above the top, the view scrolls back and the mark follows into the scrollback.
        SelectionCase {"DragIntoTheScrollback",
                       [](TerminalView &view) {
                           press(view, at(1, 7, true));
                           for (int i = 0; i < 3; ++i)
                               drag(view, QPointF(1, -4));
                           release(view, QPointF(1, -4));
                           EXPECT_EQ(view.scrollOffset(), 3);
                       },
                       QStringLiteral("line 27\nline 28\nline 29\nline 30\nline 31")},
        SelectionCase {"WheelWhileDragging",
                       [](TerminalView &view) {
                           press(view, at(0, 7, true));
                           wheel(view, at(0, 0, true), 1);
                           release(view, at(0, 0, true));
                       },
                       QStringLiteral("line 27\nline 28\nline 29\nline 30")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TerminalViewMouseTest, TheMarkStaysOnItsTextWhileOutputArrives)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    session.surface().feed("line 0");
    feedNumberedLines(session, 1, 9);
    press(view, at(4, 0, true));
    drag(view, at(5, 6, true));
    release(view, at(5, 6, true));
    ASSERT_EQ(view.selectedText(), QStringLiteral("line 4\nline 5"));
    // The ten lines so far just fill the screen, so these 24 push exactly 24 into the scrollback,
    // the marked ones among them.
    feedNumberedLines(session, 10, 24);
    EXPECT_EQ(view.selectedText(), QStringLiteral("line 4\nline 5"));
    // Scrolled back to it, the mark is drawn over its text.
    wheel(view, at(0, 0), 8);
    ASSERT_EQ(view.scrollOffset(), 24);
    const QImage image = view.grab().toImage();
    // The blank between "line" and its number.
    const QColor marked = image.pixelColor(at(4, 4).toPoint());
    const QColor unmarked = image.pixelColor(at(6, 4).toPoint());
    EXPECT_GT(marked.blue(), unmarked.blue() + 40);
}

TEST(TerminalViewMouseTest, TheWheelScrollsTheScrollbackWhenNoProgramAsked)
{
    DescriptorWatch watch;
    TerminalSession session {QSize(40, 10), watch};
    TerminalView view;
    sizeView(view, 40, 10);
    view.setSession(&session);
    // 40 lines leave more than enough scrollback for the turns below, so the offsets show three
    // lines a notch and not a stop at the oldest line.
    feedNumberedLines(session, 0, 40);
    wheel(view, at(0, 0), 2);
    EXPECT_EQ(view.scrollOffset(), 6);
    wheel(view, at(0, 0), -1);
    EXPECT_EQ(view.scrollOffset(), 3);
}

} // namespace

} // namespace terminal_view_mouse_test
