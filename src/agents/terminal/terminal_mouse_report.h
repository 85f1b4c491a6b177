#pragma once

#include <QByteArray>
#include <Qt>

// What a program asked the mouse to report (DEC private modes 1000, 1002 and 1003) and how
// the reports are written (the default bytes, or modes 1005, 1006 and 1015).
struct TerminalMouseMode
{
    enum class Tracking { Off, Clicks, Drags, Motion };
    enum class Encoding { Default, Utf8, Sgr, Urxvt };
    Tracking tracking = Tracking::Off;
    Encoding encoding = Encoding::Default;

    bool reporting() const { return tracking != Tracking::Off; }
    bool operator==(const TerminalMouseMode &) const = default;
};

// One thing the mouse did over a pane, at a cell counted from 0 at the top left.
struct TerminalMouseEvent
{
    enum class Kind { Press, Release, Move };
    enum class Button { None, Left, Middle, Right, WheelUp, WheelDown, WheelLeft, WheelRight };
    Kind kind = Kind::Press;
    // The button pressed or released; for a move, the one held (None when none is).
    Button button = Button::None;
    int row = 0;
    int column = 0;
    Qt::KeyboardModifiers modifiers;
};

// The report a program in `mode` is sent for `event`, as xterm writes it; empty when the mode
// does not report it (a move under click tracking, a wheel's release, any event with tracking
// off). A cell beyond what the encoding can say is sent as its last cell.
QByteArray encodeMouseReport(const TerminalMouseMode &mode, const TerminalMouseEvent &event);
