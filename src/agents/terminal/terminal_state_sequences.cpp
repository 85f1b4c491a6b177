#include "agents/terminal/terminal_state.h"

extern "C" {
#include <vterm.h>
}

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

// The control sequences, modes and status reports of the state.

namespace {

constexpr int mouseClick = 0x01;
constexpr int mouseDrag = 0x02;
constexpr int mouseMove = 0x04;
enum MouseEncoding { MouseX10, MouseUtf8, MouseSgr, MouseRxvt };

// Counts and positions past any grid are taken as this many, so the sums made of them cannot
// overflow (libvterm's parser reads a number of any length, into its argument's 31 bits).
constexpr long largestNumber = 1L << 20;

long argumentOr(long argument, long fallback)
{
    return CSI_ARG_IS_MISSING(argument) ? fallback
                                        : std::min<long>(CSI_ARG(argument), largestNumber);
}

long argumentCount(long argument)
{
    return std::min<long>(CSI_ARG_COUNT(argument), largestNumber);
}

} // namespace

// --- Control sequences ---

bool TerminalState::onCsi(const char *leader, const long *args, int argCount,
                          const char *intermediates, char command)
{
    int leaderByte = 0;
    int intermediateByte = 0;
    bool cancelPhantom = true;
    // As xterm, a sub-parameter (after a colon) belongs to the pen alone: any other sequence that
    // has one is ignored whole (libvterm takes its numbers as parameters of their own). The
    // parser's own mark of one is no help: a number past 2^31 sets the same bit.
    const bool pen
        = command == 'm' && !(leader && leader[0]) && !(intermediates && intermediates[0]);
    if (!pen && m_subParameter)
        return true;
    if (leader && leader[0]) {
        if (leader[1])
            return false;
        if (leader[0] != '?' && leader[0] != '>' && leader[0] != '=')
            return false;
        leaderByte = leader[0];
    }
    if (intermediates && intermediates[0]) {
        if (intermediates[1])
            return false;
        if (intermediates[0] == '!' && command == 'p' && !leaderByte) {
            // A soft reset: libvterm ignores it, the dim and concealed pen it does not know are
            // cleared.
            m_pen.faint = false;
            m_pen.concealed = false;
            applyPen();
            return false;
        }
        switch (intermediates[0]) {
        case ' ':
        case '"':
        case '$':
        case '\'':
            intermediateByte = intermediates[0];
            break;
        default:
            return false;
        }
    }

    const Pos old = m_pos;
    auto leaderOf = [](int l, int b) { return (l << 8) | b; };
    auto intermediateOf = [](int i, int b) { return (i << 16) | b; };
    const int key = intermediateByte << 16 | leaderByte << 8 | static_cast<unsigned char>(command);
    int count = 0;
    switch (key) {
    case 0x40: // ICH
        count = static_cast<int>(argumentCount(args[0]));
        if (!cursorInScrollRegion())
            break;
        scroll(m_pos.row, m_pos.row + 1, m_pos.col,
               m_mode.leftRightMargin ? scrollRight() : thisRowWidth(), 0, -count);
        break;
    case 0x41: // CUU
        m_pos.row -= static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x42: // CUD
        m_pos.row += static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x43: // CUF
        m_pos.col += static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x44: // CUB
        m_pos.col -= static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x45: // CNL
        m_pos.col = lineStart();
        m_pos.row += static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x46: // CPL
        m_pos.col = lineStart();
        m_pos.row -= static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x47: // CHA
        m_pos.col = static_cast<int>(argumentOr(args[0], 1)) - 1;
        m_atPhantom = false;
        break;
    case 0x48: // CUP
    case 0x66: { // HVP
        const long row = argumentOr(args[0], 1);
        const long col = argCount < 2 ? 1 : argumentOr(args[1], 1);
        m_pos.row = static_cast<int>(row) - 1;
        m_pos.col = static_cast<int>(col) - 1;
        if (m_mode.origin) {
            m_pos.row += m_top;
            m_pos.col += scrollLeft();
        }
        m_atPhantom = false;
        break;
    }
    case 0x49: // CHT
        tab(static_cast<int>(argumentCount(args[0])), +1);
        break;
    case 0x4A: // ED
    case 0x3F4A: { // DECSED
        const bool selective = leaderByte == '?';
        switch (CSI_ARG(args[0])) {
        case CSI_ARG_MISSING:
        case 0:
            if (m_columns > m_pos.col)
                erase(m_pos.row, m_pos.row + 1, m_pos.col, m_columns, selective);
            for (int row = m_pos.row + 1; row < m_rows; ++row)
                setLineInfo(row, true, 0, 0);
            if (m_rows > m_pos.row + 1)
                erase(m_pos.row + 1, m_rows, 0, m_columns, selective);
            break;
        case 1:
            for (int row = 0; row < m_pos.row; ++row)
                setLineInfo(row, true, 0, 0);
            erase(0, m_pos.row, 0, m_columns, selective);
            erase(m_pos.row, m_pos.row + 1, 0, m_pos.col + 1, selective);
            break;
        case 2:
            for (int row = 0; row < m_rows; ++row)
                setLineInfo(row, true, 0, 0);
            erase(0, m_rows, 0, m_columns, selective);
            break;
        case 3:
            // As xterm: the scrollback goes (after `clear`), the screen stays.
            if (!selective)
                m_screen.clearScrollback();
            break;
        default:
            break;
        }
        break;
    }
    case 0x4B: // EL
    case 0x3F4B: { // DECSEL
        const bool selective = leaderByte == '?';
        int startCol = 0;
        int endCol = 0;
        switch (CSI_ARG(args[0])) {
        case CSI_ARG_MISSING:
        case 0:
            startCol = m_pos.col;
            endCol = thisRowWidth();
            break;
        case 1:
            endCol = m_pos.col + 1;
            break;
        case 2:
            endCol = thisRowWidth();
            break;
        default:
            return false;
        }
        if (endCol > startCol)
            erase(m_pos.row, m_pos.row + 1, startCol, endCol, selective);
        break;
    }
    case 0x4C: // IL
    case 0x4D: // DL
        count = static_cast<int>(argumentCount(args[0]));
        if (!cursorInScrollRegion())
            break;
        scroll(m_pos.row, scrollBottom(), scrollLeft(), scrollRight(),
               command == 0x4C ? -count : count, 0);
        // As xterm: the cursor goes to the left margin.
        m_pos.col = scrollLeft();
        m_atPhantom = false;
        break;
    case 0x50: // DCH
        count = static_cast<int>(argumentCount(args[0]));
        if (!cursorInScrollRegion())
            break;
        scroll(m_pos.row, m_pos.row + 1, m_pos.col,
               m_mode.leftRightMargin ? scrollRight() : thisRowWidth(), 0, count);
        break;
    case 0x53: // SU
    case 0x54: // SD
        count = static_cast<int>(argumentCount(args[0]));
        scroll(m_top, scrollBottom(), scrollLeft(), scrollRight(), command == 0x53 ? count : -count,
               0);
        break;
    case 0x58: { // ECH
        count = static_cast<int>(argumentCount(args[0]));
        erase(m_pos.row, m_pos.row + 1, m_pos.col, std::min(m_pos.col + count, thisRowWidth()),
              false);
        break;
    }
    case 0x5A: // CBT
        tab(static_cast<int>(argumentCount(args[0])), -1);
        break;
    case 0x60: // HPA
        m_pos.col = static_cast<int>(argumentOr(args[0], 1)) - 1;
        m_atPhantom = false;
        break;
    case 0x61: // HPR
        m_pos.col += static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x62: { // REP
        // As xterm: the last character again, as often as asked (a wide one too), wrapping as
        // text does. A glyph of no width would never get anywhere: nothing is repeated; nor is
        // what a repeat put. Past a screenful only where the cursor ends up changes.
        if (m_combineWidth <= 0 || !m_repeatable)
            break;
        m_repeatable = false;
        const long times = argumentCount(args[0]);
        const long perRow = std::max(1, (lineEnd() - lineStart()) / m_combineWidth);
        const long screenful = static_cast<long>(m_rows + 1) * perRow;
        const std::vector<uint32_t> chars = m_combineChars;
        for (long n = times > screenful ? screenful + (times - screenful) % perRow : times; n > 0;
             --n)
            putCharacter(chars.data(), m_combineWidth);
        cancelPhantom = false;
        break;
    }
    case 0x63: // DA
        // A VT420, the level DECSCL's report gives, with the features of xterm's list the pane
        // has: selective erase and colour.
        if (argumentOr(args[0], 0) == 0)
            replyControl(0x9B, "?64;6;22c");
        break;
    case 0x3E63: // secondary DA
        replyControl(0x9B, ">0;100;0c");
        break;
    case 0x3D63: // tertiary DA: the unit's id, as xterm gives it
        if (argumentOr(args[0], 0) == 0)
            replyString("!|00000000");
        break;
    case 0x3E71: { // XTVERSION
        if (argumentOr(args[0], 0) != 0)
            break;
        const QString version = QCoreApplication::applicationVersion();
        replyString(">|Tallowin"
                    + (version.isEmpty() ? QByteArray() : "(" + version.toUtf8() + ")"));
        break;
    }
    case 0x64: // VPA
        m_pos.row = static_cast<int>(argumentOr(args[0], 1)) - 1;
        if (m_mode.origin)
            m_pos.row += m_top;
        m_atPhantom = false;
        break;
    case 0x65: // VPR
        m_pos.row += static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x67: // TBC
        switch (argumentOr(args[0], 0)) {
        case 0:
            setTabStop(m_pos.col, false);
            break;
        case 3:
        case 5:
            std::fill(m_tabStops.begin(), m_tabStops.end(), false);
            break;
        case 1:
        case 2:
        case 4:
            break;
        default:
            return false;
        }
        break;
    case 0x68: // SM
        setModes(args, argCount, false, true);
        break;
    case 0x3F68: // DECSET
        setModes(args, argCount, true, true);
        break;
    case 0x6A: // HPB
        m_pos.col -= static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x6B: // VPB
        m_pos.row -= static_cast<int>(argumentCount(args[0]));
        m_atPhantom = false;
        break;
    case 0x6C: // RM
        setModes(args, argCount, false, false);
        break;
    case 0x3F6C: // DECRST
        setModes(args, argCount, true, false);
        break;
    case 0x6D: { // SGR
        // The parser marks an argument a colon follows with the bit a number past 2^31 sets
        // too: the marks are set again from the colons it was handed, and such a number is
        // read by its low 31 bits, as the parser reads every number.
        std::array<long, plainCsiArguments> pen {};
        const int count = std::min(argCount, plainCsiArguments);
        for (int i = 0; i < count; ++i) {
            const bool colon = ((m_colons >> i) & 1U) != 0;
            const long value = CSI_ARG(args[i]);
            pen[static_cast<size_t>(i)]
                = colon ? value | static_cast<long>(CSI_ARG_FLAG_MORE) : value;
        }
        setPen(pen.data(), count);
        break;
    }
    case 0x6E: // DSR
    case 0x3F6E: { // DECDSR
        const QByteArray mark = leaderByte == '?' ? "?" : "";
        switch (argumentOr(args[0], 0)) {
        case 5:
            replyControl(0x9B, mark + "0n");
            break;
        case 6: {
            // As xterm: in origin mode the position within the margins, and DECXCPR's with the
            // page (there is one).
            const int row = std::max(0, m_pos.row - (m_mode.origin ? m_top : 0));
            const int col = std::max(0, m_pos.col - (m_mode.origin ? scrollLeft() : 0));
            replyControl(0x9B,
                         mark + QByteArray::number(row + 1) + ";" + QByteArray::number(col + 1)
                             + (leaderByte == '?' ? ";1R" : "R"));
            break;
        }
        case 15: // the printer: there is none
            if (leaderByte == '?')
                replyControl(0x9B, "?13n");
            break;
        case 25: // the user-defined keys: unlocked, as xterm's
            if (leaderByte == '?')
                replyControl(0x9B, "?20n");
            break;
        case 26: // the keyboard: North American, ready, as xterm's
            if (leaderByte == '?')
                replyControl(0x9B, "?27;1;0;0n");
            break;
        case 53: // the locator: there is none
        case 55:
            if (leaderByte == '?')
                replyControl(0x9B, "?50n");
            break;
        default:
            break;
        }
        break;
    }
    default:
        if (key == intermediateOf('$', 0x77)) { // DECRQPSR
            requestPresentationState(static_cast<int>(argumentOr(args[0], 0)));
        } else if (key == (intermediateOf('$', 0x70) | leaderOf('?', 0))) { // DECRQM
            requestDecMode(static_cast<int>(CSI_ARG(args[0])));
        } else if (key == intermediateOf('$', 0x70)) { // DECRQM, ANSI modes
            requestMode(static_cast<int>(CSI_ARG(args[0])));
        } else if (key == intermediateOf(' ', 0x71)) { // DECSCUSR
            const long shape = argumentOr(args[0], 1);
            static constexpr int shapes[]
                = {VTERM_PROP_CURSORSHAPE_BLOCK, VTERM_PROP_CURSORSHAPE_UNDERLINE,
                   VTERM_PROP_CURSORSHAPE_BAR_LEFT};
            if (shape >= 0 && shape <= 6) {
                const int index = shape <= 1 ? 0 : static_cast<int>((shape - 1) / 2);
                const bool blink = shape <= 1 || shape % 2 == 1;
                setProperty(VTERM_PROP_CURSORBLINK, blink, 0);
                setProperty(VTERM_PROP_CURSORSHAPE, false, shapes[index]);
            }
        } else if (key == intermediateOf('"', 0x71)) { // DECSCA
            const long protection = argumentOr(args[0], 0);
            if (protection == 0 || protection == 2)
                m_protectedCell = false;
            else if (protection == 1)
                m_protectedCell = true;
        } else if (key == 0x72) { // DECSTBM
            const int top = std::clamp(static_cast<int>(argumentOr(args[0], 1)) - 1, 0, m_rows);
            const long given = argCount < 2 ? 0 : argumentOr(args[1], 0);
            int bottom = given <= 0 ? -1 : static_cast<int>(std::min<long>(given, m_rows));
            if (top == 0 && bottom == m_rows)
                bottom = -1;
            // As xterm, a region of fewer than two lines is ignored: margins and cursor stay.
            if ((bottom > -1 ? bottom : m_rows) <= top + 1)
                return true;
            m_top = top;
            m_bottom = bottom;
            m_pos = {m_mode.origin ? m_top : 0, m_mode.origin ? scrollLeft() : 0};
        } else if (key == 0x73) { // DECSLRM
            const int left = std::clamp(static_cast<int>(argumentOr(args[0], 1)) - 1, 0, m_columns);
            const long given = argCount < 2 ? 0 : argumentOr(args[1], 0);
            const int right
                = given <= 0 ? m_columns : static_cast<int>(std::min<long>(given, m_columns));
            // As xterm, margins that hold no column are ignored: margins and cursor stay.
            if (right <= left)
                return true;
            m_left = left;
            m_right = left == 0 && right == m_columns ? -1 : right;
            m_pos = {m_mode.origin ? m_top : 0, m_mode.origin ? scrollLeft() : 0};
        } else if (key == intermediateOf('\'', 0x7D) || key == intermediateOf('\'', 0x7E)) {
            // DECIC, DECDC
            count = static_cast<int>(argumentCount(args[0]));
            if (!cursorInScrollRegion())
                break;
            scroll(m_top, scrollBottom(), m_pos.col, scrollRight(), 0,
                   command == 0x7D ? -count : count);
        } else {
            return false;
        }
        break;
    }

    settleCursor(old, cancelPhantom);
    return true;
}

void TerminalState::settleCursor(const Pos &old, bool cancelPhantom)
{
    if (m_mode.origin) {
        m_pos.row = std::min(std::max(m_pos.row, m_top), scrollBottom() - 1);
        m_pos.col = std::min(std::max(m_pos.col, scrollLeft()), scrollRight() - 1);
    } else {
        m_pos.row = std::min(std::max(m_pos.row, 0), m_rows - 1);
        m_pos.col = std::min(std::max(m_pos.col, 0), thisRowWidth() - 1);
    }
    updateCursor(old, cancelPhantom);
}

bool TerminalState::setProperty(int property, bool boolean, int number, const char *string)
{
    if (property == VTERM_PROP_ALTSCREEN)
        return showAlternateScreen(boolean, true);
    VTermValue value {};
    if (property == VTERM_PROP_TITLE || property == VTERM_PROP_ICONNAME)
        value.string = const_cast<char *>(string);
    else if (property == VTERM_PROP_CURSORSHAPE || property == VTERM_PROP_MOUSE)
        value.number = number;
    else
        value.boolean = boolean;
    // Kept only when the screen took it, as libvterm does.
    if (!m_screen.setProperty(property, &value))
        return false;
    switch (property) {
    case VTERM_PROP_CURSORVISIBLE:
        m_mode.cursorVisible = boolean;
        break;
    case VTERM_PROP_CURSORBLINK:
        m_mode.cursorBlink = boolean;
        break;
    case VTERM_PROP_CURSORSHAPE:
        m_mode.cursorShape = number;
        break;
    case VTERM_PROP_REVERSE:
        m_mode.screenReverse = boolean;
        break;
    case VTERM_PROP_MOUSE:
        m_mouseFlags = 0;
        if (number)
            m_mouseFlags |= mouseClick;
        if (number == VTERM_PROP_MOUSE_DRAG)
            m_mouseFlags |= mouseDrag;
        if (number == VTERM_PROP_MOUSE_MOVE)
            m_mouseFlags |= mouseMove;
        break;
    default:
        break;
    }
    return true;
}

void TerminalState::setModes(const long *args, int argCount, bool dec, bool on)
{
    // Every mode listed, as xterm (libvterm took the first only): terminfo's mouse entry sets
    // 1006 and 1000 in one sequence.
    for (int i = 0; i < argCount; ++i) {
        if (CSI_ARG_IS_MISSING(args[i]))
            continue;
        const int mode = static_cast<int>(CSI_ARG(args[i]));
        if (dec)
            setDecMode(mode, on);
        else
            setMode(mode, on);
    }
}

void TerminalState::setMode(int mode, bool on)
{
    if (mode == 4)
        m_mode.insert = on;
    else if (mode == 20)
        m_mode.newline = on;
}

void TerminalState::setDecMode(int mode, bool on)
{
    switch (mode) {
    case 1:
        m_mode.cursor = on;
        break;
    case 5:
        setProperty(VTERM_PROP_REVERSE, on, 0);
        break;
    case 6: {
        const Pos old = m_pos;
        m_mode.origin = on;
        m_pos = {on ? m_top : 0, on ? scrollLeft() : 0};
        updateCursor(old, true);
        break;
    }
    case 7:
        m_mode.autowrap = on;
        break;
    case 12:
        setProperty(VTERM_PROP_CURSORBLINK, on, 0);
        break;
    case 25:
        setProperty(VTERM_PROP_CURSORVISIBLE, on, 0);
        break;
    case 69:
        m_mode.leftRightMargin = on;
        // As xterm, the left and right margins go with the mode (libvterm keeps them for the
        // next time it is set).
        if (!on) {
            m_left = 0;
            m_right = -1;
        }
        if (on) {
            for (int row = 0; row < m_rows; ++row)
                setLineInfo(row, true, 0, 0);
        }
        break;
    case 1000:
    case 1002:
    case 1003:
        setProperty(VTERM_PROP_MOUSE, false,
                    !on                ? VTERM_PROP_MOUSE_NONE
                        : mode == 1000 ? VTERM_PROP_MOUSE_CLICK
                        : mode == 1002 ? VTERM_PROP_MOUSE_DRAG
                                       : VTERM_PROP_MOUSE_MOVE);
        break;
    case 1004:
        m_mode.reportFocus = on;
        break;
    case 1005:
        m_mouseProtocol = on ? MouseUtf8 : MouseX10;
        break;
    case 1006:
        m_mouseProtocol = on ? MouseSgr : MouseX10;
        break;
    case 1015:
        m_mouseProtocol = on ? MouseRxvt : MouseX10;
        break;
    case 47:
        // The first alternate screen: switched to as it was left, without clearing.
        if (m_mode.altScreen != on)
            showAlternateScreen(on, false);
        break;
    case 1047:
        setProperty(VTERM_PROP_ALTSCREEN, on, 0);
        break;
    case 1048:
        saveCursor(on);
        break;
    case 1049:
        setProperty(VTERM_PROP_ALTSCREEN, on, 0);
        saveCursor(on);
        break;
    case 2004:
        m_mode.bracketPaste = on;
        break;
    default:
        break;
    }
}

bool TerminalState::showAlternateScreen(bool on, bool clear)
{
    const bool wasAlternate = m_screen.altScreenActive();
    VTermValue value {};
    value.boolean = on;
    // Kept only when the screen took it, as libvterm does.
    if (!m_screen.setProperty(VTERM_PROP_ALTSCREEN, &value))
        return false;
    // Each screen's lines keep their own marks, as each of xterm's screens does.
    if (m_screen.altScreenActive() != wasAlternate)
        std::swap(m_lineInfo, m_otherLineInfo);
    m_mode.altScreen = on;
    if (on && clear) {
        // As xterm: a cleared screen's lines are single-width.
        std::fill(m_lineInfo.begin(), m_lineInfo.end(), LineInfo {});
        erase(0, m_rows, 0, m_columns, false);
    }
    return true;
}

void TerminalState::requestMode(int mode)
{
    // As xterm answers DECRQM for the ANSI modes: 1 set, 2 reset, 4 reset for good, 0 unknown.
    int value = 0;
    switch (mode) {
    case 4:
        value = m_mode.insert ? 1 : 2;
        break;
    case 20:
        value = m_mode.newline ? 1 : 2;
        break;
    case 2: // KAM: the keyboard is never locked
    case 3: // CRM: controls are never shown
        value = 2;
        break;
    case 12: // SRM: nothing typed is echoed here
        value = 1;
        break;
    case 1:
    case 5:
    case 7:
    case 10:
    case 11:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
        value = 4;
        break;
    default:
        break;
    }
    replyControl(0x9B, QByteArray::number(mode) + ";" + QByteArray::number(value) + "$y");
}

void TerminalState::requestDecMode(int mode)
{
    bool value = false;
    switch (mode) {
    case 1:
        value = m_mode.cursor;
        break;
    case 5:
        value = m_mode.screenReverse;
        break;
    case 6:
        value = m_mode.origin;
        break;
    case 7:
        value = m_mode.autowrap;
        break;
    case 12:
        value = m_mode.cursorBlink;
        break;
    case 25:
        value = m_mode.cursorVisible;
        break;
    case 69:
        value = m_mode.leftRightMargin;
        break;
    case 1000:
        value = m_mouseFlags == mouseClick;
        break;
    case 1002:
        value = m_mouseFlags == (mouseClick | mouseDrag);
        break;
    case 1003:
        value = m_mouseFlags == (mouseClick | mouseMove);
        break;
    case 1004:
        value = m_mode.reportFocus;
        break;
    case 1005:
        value = m_mouseProtocol == MouseUtf8;
        break;
    case 1006:
        value = m_mouseProtocol == MouseSgr;
        break;
    case 1015:
        value = m_mouseProtocol == MouseRxvt;
        break;
    case 47:
    case 1047:
    case 1049:
        value = m_mode.altScreen;
        break;
    case 2004:
        value = m_mode.bracketPaste;
        break;
    default:
        replyControl(0x9B, "?" + QByteArray::number(mode) + ";0$y");
        return;
    }
    replyControl(0x9B, "?" + QByteArray::number(mode) + (value ? ";1$y" : ";2$y"));
}

// --- Strings ---

void TerminalState::onOsc(const char *command, size_t length)
{
    bool endsWithBell = false;
    if (!m_oscEndsWithBell.empty()) {
        endsWithBell = m_oscEndsWithBell.front();
        m_oscEndsWithBell.pop_front();
    }
    // A title ("0;", "1;", "2;") is most of what comes here, ten times a second from a CLI that
    // turns a spinner in it: one digit other than 4 before the ';' asks for no colour.
    const bool asksNoColour = length >= 2 && command[1] == ';' && command[0] >= '0'
        && command[0] <= '9' && command[0] != '4';
    if (!asksNoColour
        && answerColourQuery(QByteArray(command, static_cast<qsizetype>(length)), endsWithBell))
        return;
    if (length < 2)
        return;
    // Cut at 1023 bytes, and at a NUL as a C string would be.
    const char *const start = command + 2;
    const qsizetype most = std::min<qsizetype>(static_cast<qsizetype>(length - 2), 1023);
    const auto *nul = static_cast<const char *>(std::memchr(start, '\0', size_t(most)));
    const QByteArray value(start, nul ? nul - start : most);
    if (std::strncmp(command, "0;", 2) == 0) {
        setProperty(VTERM_PROP_ICONNAME, false, 0, value.constData());
        setProperty(VTERM_PROP_TITLE, false, 0, value.constData());
    } else if (std::strncmp(command, "1;", 2) == 0) {
        setProperty(VTERM_PROP_ICONNAME, false, 0, value.constData());
    } else if (std::strncmp(command, "2;", 2) == 0) {
        setProperty(VTERM_PROP_TITLE, false, 0, value.constData());
    }
}

bool TerminalState::answerColourQuery(const QByteArray &command, bool endsWithBell)
{
    // "10;?", "11;?" and "12;?" ask for the default text and background colours and the
    // cursor's ("10;?;?" for the first two, each "?" the next), "4;n;?" for palette entries; the
    // answer names each colour as xterm does.
    const QList<QByteArray> fields = command.split(';');
    bool ok = false;
    const int code = fields.front().toInt(&ok);
    if (!ok || (code != 4 && (code < 10 || code > 12)) || fields.size() < 2)
        return false;
    auto answer = [&](const QByteArray &what, uint32_t rgb) {
        auto channel = [](uint32_t value) {
            return QByteArray::number(value * 0x101, 16).rightJustified(4, '0');
        };
        const QByteArray body = what + ";rgb:" + channel((rgb >> 16) & 0xFF) + "/"
            + channel((rgb >> 8) & 0xFF) + "/" + channel(rgb & 0xFF);
        if (endsWithBell)
            replyControl(0x9D, body + "\a");
        else
            replyControl(0x9D, body + (m_ctrl8bit ? QByteArray("\x9c") : QByteArray("\x1b\\")));
    };
    if (code == 4) {
        for (qsizetype i = 1; i + 1 < fields.size(); i += 2) {
            const int index = fields[i].toInt(&ok);
            if (!ok || index < 0 || index > 255 || fields[i + 1] != "?")
                continue;
            VTermColor colour;
            vterm_color_indexed(&colour, static_cast<uint8_t>(index));
            uint32_t packed = 0;
            std::memcpy(&packed, &colour, sizeof packed);
            int red = 0;
            int green = 0;
            int blue = 0;
            toRgb(packed, red, green, blue);
            answer("4;" + QByteArray::number(index),
                   static_cast<uint32_t>(red << 16 | green << 8 | blue));
        }
        return true;
    }
    static constexpr uint32_t colours[] = {defaultForegroundRgb, defaultBackgroundRgb, cursorRgb};
    for (qsizetype i = 1; i < fields.size() && code + i - 1 <= 12; ++i) {
        if (fields[i] != "?")
            continue;
        const qsizetype which = code + i - 1;
        answer(QByteArray::number(which), colours[which - 10]);
    }
    return true;
}

void TerminalState::requestPresentationState(int which)
{
    if (which == 1) {
        // DECCIR: the cursor, its page, the pen's looks, the protection, the flags (origin mode,
        // a single shift waiting, a wrap waiting), the sets in GL and GR, their sizes (every set
        // the pane has is one of 94) and designations.
        const auto flags = [](int bits) { return static_cast<char>(0x40 | bits); };
        QByteArray body = "1$u" + QByteArray::number(m_pos.row + 1) + ";"
            + QByteArray::number(m_pos.col + 1) + ";1;";
        body += flags((m_pen.bold ? 1 : 0) | (m_pen.underline ? 2 : 0) | (m_pen.blink ? 4 : 0)
                      | (m_pen.reverse ? 8 : 0));
        body += ';';
        body += flags(m_protectedCell ? 1 : 0);
        body += ';';
        body += flags((m_mode.origin ? 1 : 0) | (m_single == 2 ? 2 : 0) | (m_single == 3 ? 4 : 0)
                      | (m_atPhantom ? 8 : 0));
        body += ";" + QByteArray::number(m_gl) + ";" + QByteArray::number(m_gr) + ";@;";
        for (const Decoder &set : m_sets) {
            switch (set.kind) {
            case Decoder::Kind::DecDrawing:
                body += '0';
                break;
            case Decoder::Kind::Uk:
                body += 'A';
                break;
            case Decoder::Kind::Utf8:
            case Decoder::Kind::UsAscii:
                body += 'B';
                break;
            }
        }
        replyString(body);
    } else if (which == 2) {
        // DECTABSR: the columns of the tab stops.
        QByteArray body = "2$u";
        for (int column = 0; column < m_columns; ++column) {
            if (m_tabStops[static_cast<size_t>(column)]) {
                if (!body.endsWith('u'))
                    body += '/';
                body += QByteArray::number(column + 1);
            }
        }
        replyString(body);
    }
}

void TerminalState::onDcs(const char *command, size_t length)
{
    if (length >= 2 && std::strncmp(command, "$q", 2) == 0)
        requestStatusString(command + 2, length - 2);
}

void TerminalState::requestStatusString(const char *command, size_t length)
{
    if (length == 1) {
        switch (command[0]) {
        case 'm': {
            // As xterm: from a reset, and a direct colour in the colon form with its colour
            // space left empty (38:2::r:g:b).
            long args[20];
            const int count = penArguments(args, 20);
            QByteArray body = "1$r0";
            bool separate = true;
            for (int i = 0; i < count; ++i) {
                const long value = CSI_ARG(args[i]);
                body += separate ? ';' : ':';
                body += QByteArray::number(static_cast<qlonglong>(value));
                const bool direct = !separate && value == 2 && i + 3 < count
                    && (CSI_ARG(args[i - 1]) == 38 || CSI_ARG(args[i - 1]) == 48);
                if (direct)
                    body += ':';
                separate = !CSI_ARG_HAS_MORE(args[i]);
            }
            replyString(body + "m");
            return;
        }
        case 't':
            // DECSLPP: the lines of a page, as xterm at least 24.
            replyString("1$r" + QByteArray::number(std::max(m_rows, 24)) + "t");
            return;
        case 'r':
            replyString("1$r" + QByteArray::number(m_top + 1) + ";"
                        + QByteArray::number(scrollBottom()) + "r");
            return;
        case 's':
            replyString("1$r" + QByteArray::number(scrollLeft() + 1) + ";"
                        + QByteArray::number(scrollRight()) + "s");
            return;
        default:
            break;
        }
    }
    if (length == 2) {
        if (std::strncmp(command, " q", 2) == 0) {
            int shape = 2;
            if (m_mode.cursorShape == VTERM_PROP_CURSORSHAPE_UNDERLINE)
                shape = 4;
            else if (m_mode.cursorShape == VTERM_PROP_CURSORSHAPE_BAR_LEFT)
                shape = 6;
            if (m_mode.cursorBlink)
                --shape;
            replyString("1$r" + QByteArray::number(shape) + " q");
            return;
        }
        if (std::strncmp(command, "\"q", 2) == 0) {
            replyString(m_protectedCell ? "1$r1\"q" : "1$r2\"q");
            return;
        }
        if (std::strncmp(command, "*|", 2) == 0) {
            // DECSNLS: the lines of the screen.
            replyString("1$r" + QByteArray::number(m_rows) + "*|");
            return;
        }
        if (std::strncmp(command, "\"p", 2) == 0) {
            // DECSCL: a VT400's level, as xterm's, with its controls' width.
            replyString(m_ctrl8bit ? "1$r64;0\"p" : "1$r64;1\"p");
            return;
        }
    }
    replyString("0$r");
}

TerminalMouseMode TerminalState::mouseMode() const
{
    using Tracking = TerminalMouseMode::Tracking;
    using Encoding = TerminalMouseMode::Encoding;
    TerminalMouseMode mode;
    mode.tracking = (m_mouseFlags & mouseMove) ? Tracking::Motion
        : (m_mouseFlags & mouseDrag)           ? Tracking::Drags
        : (m_mouseFlags & mouseClick)          ? Tracking::Clicks
                                               : Tracking::Off;
    mode.encoding = m_mouseProtocol == MouseSgr ? Encoding::Sgr
        : m_mouseProtocol == MouseUtf8          ? Encoding::Utf8
        : m_mouseProtocol == MouseRxvt          ? Encoding::Urxvt
                                                : Encoding::Default;
    return mode;
}
