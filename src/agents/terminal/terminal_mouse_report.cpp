/*
 * Encodes a mouse event as the bytes a terminal program expects. The event is first filtered by
 * the tracking mode, then its button, modifiers and motion are summed into one code, and the
 * encoding decides how code and position are written. An empty result means there is nothing to
 * send.
 */
#include "agents/terminal/terminal_mouse_report.h"

#include <QString>

#include <algorithm>

namespace {

using Button = TerminalMouseEvent::Button;
using Kind = TerminalMouseEvent::Kind;
using Encoding = TerminalMouseMode::Encoding;
using Tracking = TerminalMouseMode::Tracking;

bool isWheel(Button button)
{
    return button == Button::WheelUp || button == Button::WheelDown || button == Button::WheelLeft
        || button == Button::WheelRight;
}

// The button's number in a report: 0-2 for the buttons, 64-67 for the wheel, 3 for none.
int buttonNumber(Button button)
{
    switch (button) {
    case Button::Left:
        return 0;
    case Button::Middle:
        return 1;
    case Button::Right:
        return 2;
    case Button::WheelUp:
        return 64;
    case Button::WheelDown:
        return 65;
    case Button::WheelLeft:
        return 66;
    case Button::WheelRight:
        return 67;
    case Button::None:
        break;
    }
    return 3;
}

int modifierBits(Qt::KeyboardModifiers modifiers)
{
    // These bits overlap neither the button numbers 0-3 and 64-67 nor the 32 for motion, so the
    // parts can simply be added.
    int bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= 4;
    if (modifiers & Qt::AltModifier)
        bits |= 8;
    if (modifiers & Qt::ControlModifier)
        bits |= 16;
    return bits;
}

bool reported(Tracking tracking, const TerminalMouseEvent &event)
{
    switch (event.kind) {
    case Kind::Press:
        return event.button != Button::None;
    case Kind::Release:
        // A wheel step is a press alone; it has no release to report.
        return event.button != Button::None && !isWheel(event.button);
    case Kind::Move:
        return tracking == Tracking::Motion
            || (tracking == Tracking::Drags && event.button != Button::None
                && !isWheel(event.button));
    }
    return false;
}

// A number as one byte of `value + 32`, the default encoding's limit.
void appendByte(QByteArray &out, int value)
{
    // Larger values stick at the limit: column number 301 is cut to 223 and sent as byte 255.
    out += static_cast<char>(std::min(value, 255 - 32) + 32);
}

// A number as the character `value + 32` in UTF-8, up to the two bytes xterm writes.
void appendUtf8(QByteArray &out, int value)
{
    // The cap is 2015, sent as U+07FF; 301 becomes U+014D, two bytes.
    out += QString(QChar(static_cast<char16_t>(std::min(value, 0x7FF - 32) + 32))).toUtf8();
}

} // namespace

QByteArray encodeMouseReport(const TerminalMouseMode &mode, const TerminalMouseEvent &event)
{
    if (!mode.reporting() || !reported(mode.tracking, event))
        return {};
    // Events count cells from 0, reports from 1; a negative position lands on 1.
    const int x = std::max(0, event.column) + 1;
    const int y = std::max(0, event.row) + 1;
    int code = modifierBits(event.modifiers);
    // Dragging with Ctrl and the left button gives 16 + 32 + 0 = 48; moving with no button gives
    // 32 + 3 = 35.
    if (event.kind == Kind::Move)
        code += 32;
    // Only SGR says which button was let go; the others say "released".
    if (event.kind == Kind::Release && mode.encoding != Encoding::Sgr)
        code += 3;
    else
        code += buttonNumber(event.button);

    QByteArray out;
    switch (mode.encoding) {
    case Encoding::Sgr:
        // The final letter alone tells press from release here: a left release at column 4, row 9
        // is "0;5;10m" after the prefix.
        out = "\x1b[<" + QByteArray::number(code) + ';' + QByteArray::number(x) + ';'
            + QByteArray::number(y) + (event.kind == Kind::Release ? 'm' : 'M');
        break;
    case Encoding::Urxvt:
        // Only the code gets the offset of 32; positions are plain decimals and need no cap.
        out = "\x1b[" + QByteArray::number(code + 32) + ';' + QByteArray::number(x) + ';'
            + QByteArray::number(y) + 'M';
        break;
    case Encoding::Utf8:
        out = "\x1b[M";
        appendByte(out, code);
        appendUtf8(out, x);
        appendUtf8(out, y);
        break;
    case Encoding::Default:
        out = "\x1b[M";
        appendByte(out, code);
        appendByte(out, x);
        appendByte(out, y);
        break;
    }
    return out;
}
