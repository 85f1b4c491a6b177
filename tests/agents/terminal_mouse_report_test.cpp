/*
 * Checks the exact bytes produced for a mouse event under each tracking mode and encoding. A table
 * pairs a mode and an event with the expected report, and one parameterized body encodes and
 * compares them. Tracking decides whether an event is reported at all, and the encoding decides
 * how its button and cell are written.
 */
#include "agents/terminal/terminal_mouse_report.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_mouse_report_test {

namespace {

using Button = TerminalMouseEvent::Button;
using Encoding = TerminalMouseMode::Encoding;
using Kind = TerminalMouseEvent::Kind;
using Tracking = TerminalMouseMode::Tracking;

struct ReportCase
{
    const char *name;
    TerminalMouseMode mode;
    // Written as kind, button, row, column, modifiers. Row and column count from zero, while the
    // report counts from one and puts the column first.
    TerminalMouseEvent event;
    // Empty means that the event sends nothing.
    QByteArray expected;
};

class MouseReportTest : public ::testing::TestWithParam<ReportCase>
{
};

TEST_P(MouseReportTest, WritesTheReportXtermWrites)
{
    EXPECT_EQ(encodeMouseReport(GetParam().mode, GetParam().event), GetParam().expected);
}

constexpr TerminalMouseMode clicks {Tracking::Clicks, Encoding::Default};
// Reports moves only while a button is held; motion below also reports those without one.
constexpr TerminalMouseMode drags {Tracking::Drags, Encoding::Default};
constexpr TerminalMouseMode motion {Tracking::Motion, Encoding::Default};
constexpr TerminalMouseMode sgrDrags {Tracking::Drags, Encoding::Sgr};

// The button number gets 4 for Shift, 8 for Alt, 16 for Control, 32 for a move and 64 for the
// wheel; 3 stands for no button. Default bytes add 32: all three modifiers on a left press give 32
// + 28 = 60, "<", and a move with no button gives 32 + 32 + 3 = 67, "C". SGR writes plain decimals
// and marks a release with a final "m", so it can keep the button. In UTF-8, column 300 becomes
// 300 + 32 = 332, the two bytes c5 8c. Urxvt adds 32 to the button only.
INSTANTIATE_TEST_SUITE_P(
    Reports, MouseReportTest,
    ::testing::Values(
        // Cell (row 4, column 9) is 10;5 on the wire, each number plus 32 in the default bytes.
        ReportCase {"LeftPress", clicks, {Kind::Press, Button::Left, 4, 9, {}}, "\x1b[M *%"},
        ReportCase {"MiddlePress", clicks, {Kind::Press, Button::Middle, 0, 0, {}}, "\x1b[M!!!"},
        ReportCase {"RightPress", clicks, {Kind::Press, Button::Right, 0, 0, {}}, "\x1b[M\"!!"},
        ReportCase {
            "ReleaseSaysNoButton", clicks, {Kind::Release, Button::Left, 0, 0, {}}, "\x1b[M#!!"},
        ReportCase {"ShiftAltControlBits",
                    clicks,
                    {Kind::Press, Button::Left, 0, 0,
                     Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier},
                    "\x1b[M<!!"},
        ReportCase {"WheelUp", clicks, {Kind::Press, Button::WheelUp, 0, 0, {}}, "\x1b[M`!!"},
        ReportCase {"WheelDown", clicks, {Kind::Press, Button::WheelDown, 0, 0, {}}, "\x1b[Ma!!"},
        ReportCase {"NoWheelRelease", clicks, {Kind::Release, Button::WheelUp, 0, 0, {}}, ""},
        ReportCase {"ClicksSayNothingOfADrag", clicks, {Kind::Move, Button::Left, 1, 1, {}}, ""},
        ReportCase {
            "DragWithTheButtonHeld", drags, {Kind::Move, Button::Left, 1, 1, {}}, "\x1b[M@\"\""},
        ReportCase {
            "DragsSayNothingOfAMoveWithNoButton", drags, {Kind::Move, Button::None, 1, 1, {}}, ""},
        ReportCase {
            "AnyMoveWithNoButton", motion, {Kind::Move, Button::None, 1, 1, {}}, "\x1b[MC\"\""},
        ReportCase {
            "NothingWhileOff", TerminalMouseMode {}, {Kind::Press, Button::Left, 0, 0, {}}, ""},
        ReportCase {"APressOfNoKnownButton", clicks, {Kind::Press, Button::None, 0, 0, {}}, ""},
        // Past column 223 the default bytes cannot count; the last cell they can is sent.
        ReportCase {"DefaultBytesStopAtTheirLimit",
                    clicks,
                    {Kind::Press, Button::Left, 0, 400, {}},
                    "\x1b[M \xff!"},
        ReportCase {"SgrPress", sgrDrags, {Kind::Press, Button::Left, 4, 9, {}}, "\x1b[<0;10;5M"},
        ReportCase {"SgrReleaseKeepsTheButton",
                    sgrDrags,
                    {Kind::Release, Button::Right, 4, 9, {}},
                    "\x1b[<2;10;5m"},
        ReportCase {"SgrDrag",
                    sgrDrags,
                    {Kind::Move, Button::Left, 0, 299, Qt::ControlModifier},
                    "\x1b[<48;300;1M"},
        ReportCase {
            "SgrWheelDown", sgrDrags, {Kind::Press, Button::WheelDown, 2, 2, {}}, "\x1b[<65;3;3M"},
        ReportCase {"Utf8PastItsByte",
                    TerminalMouseMode {Tracking::Clicks, Encoding::Utf8},
                    {Kind::Press, Button::Left, 0, 299, {}},
                    "\x1b[M \xc5\x8c!"},
        ReportCase {"Urxvt",
                    TerminalMouseMode {Tracking::Clicks, Encoding::Urxvt},
                    {Kind::Press, Button::Left, 4, 9, {}},
                    "\x1b[32;10;5M"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace terminal_mouse_report_test
