/*
 * Keeps the pen that SGR sequences change and converts its colours between packed form, SGR
 * arguments and plain RGB. setPen walks the arguments, gathers the changes in m_pen and ends in
 * applyPen, which hands the screen a packed copy; until that call the screen does not see a change
 * to m_pen. penArguments goes the other way and describes m_pen as arguments for a status report.
 * A colour is stored as the bytes of a VTermColor, so default, indexed and RGB colours stay
 * distinct until toRgb resolves them.
 */
#include "agents/terminal/terminal_state.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstring>

// The pen (select graphic rendition) and the colour palette of the state.

namespace {

uint32_t packColour(const VTermColor &colour)
{
    // The bytes are copied as they lie in memory, so the number depends on byte order: use it
    // through unpackColour or toRgb, not as 0xRRGGBB.
    uint32_t packed = 0;
    std::memcpy(&packed, &colour, sizeof packed);
    return packed;
}

VTermColor unpackColour(uint32_t packed)
{
    VTermColor colour;
    std::memcpy(&colour, &packed, sizeof colour);
    return colour;
}

// As libvterm: the colour changes in place, so the bytes an index leaves unused keep what the
// colour held before.
void setIndexedColour(uint32_t &packed, int index)
{
    VTermColor colour = unpackColour(packed);
    vterm_color_indexed(&colour, static_cast<uint8_t>(index));
    packed = packColour(colour);
}

uint32_t rgbColour(int red, int green, int blue)
{
    VTermColor colour;
    vterm_color_rgb(&colour, static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                    static_cast<uint8_t>(blue));
    return packColour(colour);
}

// The default is an ordinary RGB grey with a flag in its type. The flag tells it from the same
// grey set by a program, and it must be added last because vterm_color_rgb overwrites the type.
uint32_t defaultForegroundColour()
{
    VTermColor colour;
    vterm_color_rgb(&colour, 240, 240, 240);
    colour.type |= VTERM_COLOR_DEFAULT_FG;
    return packColour(colour);
}

uint32_t defaultBackgroundColour()
{
    VTermColor colour;
    vterm_color_rgb(&colour, 0, 0, 0);
    colour.type |= VTERM_COLOR_DEFAULT_BG;
    return packColour(colour);
}

// Palette entries 0 to 15: the eight normal colours, then the eight bright ones.
constexpr uint8_t ansiColours[16][3] = {
    {0, 0, 0},     {224, 0, 0},     {0, 224, 0},     {224, 224, 0},   {0, 0, 224},   {224, 0, 224},
    {0, 224, 224}, {224, 224, 224}, {128, 128, 128}, {255, 64, 64},   {64, 255, 64}, {255, 255, 64},
    {64, 64, 255}, {255, 64, 255},  {64, 255, 255},  {255, 255, 255},
};
// The six channel levels of the colour cube, palette entries 16 to 231.
constexpr uint8_t ramp6[] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
// The 24 greys of palette entries 232 to 255.
constexpr uint8_t ramp24[]
    = {0x00, 0x0B, 0x16, 0x21, 0x2C, 0x37, 0x42, 0x4D, 0x58, 0x63, 0x6E, 0x79,
       0x85, 0x90, 0x9B, 0xA6, 0xB1, 0xBC, 0xC7, 0xD2, 0xDD, 0xE8, 0xF3, 0xFF};

} // namespace

// --- Pen ---

void TerminalState::applyPen()
{
    // Built from nothing each time, so an attribute switched off in m_pen also goes from the
    // screen's pen.
    ScreenPen pen;
    uint32_t &a = pen.attributes;
    if (m_pen.bold)
        a |= ScreenPen::Bold;
    if (m_pen.italic)
        a |= ScreenPen::Italic;
    if (m_pen.blink)
        a |= ScreenPen::Blink;
    if (m_pen.reverse)
        a |= ScreenPen::Reverse;
    if (m_pen.strike)
        a |= ScreenPen::Strike;
    if (m_pen.faint)
        a |= ScreenPen::Faint;
    if (m_pen.concealed)
        a |= ScreenPen::Concealed;
    // The values setPen stores, underline 0 to 3 and font 0 to 9, fit the two and four bits kept
    // here.
    a |= static_cast<uint32_t>((m_pen.underline & 3) << ScreenPen::underlineShift);
    a |= static_cast<uint32_t>((m_pen.font & 15) << ScreenPen::fontShift);
    pen.foreground = m_pen.foreground;
    pen.background = m_pen.background;
    m_screen.setPen(pen);
}

void TerminalState::resetPen()
{
    m_pen = Pen {};
    m_pen.foreground = defaultForegroundColour();
    m_pen.background = defaultBackgroundColour();
    applyPen();
}

// Each argument is a number plus a flag that says a sub-parameter follows it after a colon.
// Unknown codes are skipped together with their sub-parameters, and the codes around them still
// count.
void TerminalState::setPen(const long *args, int argCount)
{
    int i = 0;
    while (i < argCount) {
        const long arg = CSI_ARG(args[i]);
        switch (arg) {
        // A missing argument counts as 0, so 1;;4 drops the bold again and leaves only the
        // underline.
        case CSI_ARG_MISSING:
        case 0:
            resetPen();
            break;
        case 1:
            m_pen.bold = true;
            break;
        case 2:
            m_pen.faint = true;
            break;
        case 3:
            m_pen.italic = true;
            break;
        case 4:
            m_pen.underline = 1;
            // 4:3 picks style 3 and 4:0 turns the underline off; a style past 3 leaves the single
            // underline.
            if (CSI_ARG_HAS_MORE(args[i])) {
                ++i;
                const long style = CSI_ARG(args[i]);
                if (style >= 0 && style <= 3)
                    m_pen.underline = static_cast<int>(style);
            }
            break;
        case 5:
            m_pen.blink = true;
            break;
        case 7:
            m_pen.reverse = true;
            break;
        case 8:
            m_pen.concealed = true;
            break;
        case 9:
            m_pen.strike = true;
            break;
        case 21:
            m_pen.underline = 2;
            break;
        case 22:
            m_pen.bold = false;
            m_pen.faint = false;
            break;
        case 23:
            m_pen.italic = false;
            break;
        case 24:
            m_pen.underline = 0;
            break;
        case 25:
            m_pen.blink = false;
            break;
        case 27:
            m_pen.reverse = false;
            break;
        case 28:
            m_pen.concealed = false;
            break;
        case 29:
            m_pen.strike = false;
            break;
        case 38:
        case 48: {
            if (argCount - i < 1)
                return;
            uint32_t &colour = arg == 38 ? m_pen.foreground : m_pen.background;
            // colonColour returns the index of the last sub-parameter, from which the skip at the
            // end of the loop moves on.
            if (CSI_ARG_HAS_MORE(args[i])) {
                i = colonColour(args, argCount, i, colour);
                break;
            }
            // In the semicolon form the colour's parts are parameters of their own and must be
            // stepped over here. For 38;5;196;1, used is 1 and i goes from 0 to 2; the skip below
            // makes it 3, where 1 is read as bold.
            const long palette = i + 1 < argCount ? CSI_ARG(args[i + 1]) : CSI_ARG_MISSING;
            const long *rest = args + i + 2;
            const int restCount = argCount - i - 2;
            int used = 0;
            if (palette == 2) {
                // With too few channels the colour stays and the remainder is consumed, so the end
                // of 38;2;1;4 is not taken for bold and underline.
                if (restCount < 3) {
                    used = std::max(restCount, 0);
                } else {
                    colour = rgbColour(static_cast<int>(CSI_ARG(rest[0])),
                                       static_cast<int>(CSI_ARG(rest[1])),
                                       static_cast<int>(CSI_ARG(rest[2])));
                    used = 3;
                }
            } else if (palette == 5) {
                if (restCount > 0 && !CSI_ARG_IS_MISSING(rest[0]))
                    setIndexedColour(colour, static_cast<int>(rest[0]));
                used = restCount > 0 ? 1 : 0;
            }
            i += 1 + used;
            break;
        }
        case 39:
            m_pen.foreground = defaultForegroundColour();
            break;
        case 49:
            m_pen.background = defaultBackgroundColour();
            break;
        default:
            if (arg >= 10 && arg <= 19)
                m_pen.font = static_cast<int>(arg - 10);
            else if (arg >= 30 && arg <= 37)
                setIndexedColour(m_pen.foreground, static_cast<int>(arg - 30));
            else if (arg >= 40 && arg <= 47)
                setIndexedColour(m_pen.background, static_cast<int>(arg - 40));
            else if (arg >= 90 && arg <= 97)
                setIndexedColour(m_pen.foreground, static_cast<int>(arg - 90 + 8));
            else if (arg >= 100 && arg <= 107)
                setIndexedColour(m_pen.background, static_cast<int>(arg - 100 + 8));
            break;
        }
        // Past the sub-parameters of the one just read.
        while (i < argCount && CSI_ARG_HAS_MORE(args[i++])) { }
        if (i >= argCount)
            break;
    }
    // One call covers all the changes of the sequence.
    applyPen();
}

int TerminalState::colonColour(const long *args, int argCount, int at, uint32_t &colour) const
{
    // As xterm: the colour's own sub-parameters, 38:2:space:r:g:b with its colour space (left
    // empty by terminfo's xterm-direct) or 38:2:r:g:b without it, and 38:5:index; a part left
    // empty is 0.
    int last = at;
    while (last + 1 < argCount && CSI_ARG_HAS_MORE(args[last]))
        ++last;
    // Counts the parts after the 38 or 48. 38:2::10:20:30 has five, so red is at + 3;
    // 38:2:10:20:30 has four, so red is at + 2.
    const int parts = last - at;
    const auto part = [&](int k) {
        return CSI_ARG_IS_MISSING(args[k]) ? 0 : static_cast<int>(CSI_ARG(args[k]) & 0xFF);
    };
    const long palette = parts >= 1 ? CSI_ARG(args[at + 1]) : CSI_ARG_MISSING;
    if (palette == 2 && parts >= 4) {
        const int red = parts >= 5 ? at + 3 : at + 2;
        colour = rgbColour(part(red), part(red + 1), part(red + 2));
    } else if (palette == 5 && parts >= 2 && !CSI_ARG_IS_MISSING(args[at + 2])) {
        setIndexedColour(colour, part(at + 2));
    }
    // Returned even when no colour was set, so a malformed colour is passed over whole.
    return last;
}

// Returns how many arguments were written and drops those past capacity. The longest pen needs 19:
// nine for attributes and font, five for each colour.
int TerminalState::penArguments(long *args, int capacity) const
{
    int n = 0;
    auto add = [&](long value) {
        if (n < capacity)
            args[n++] = value;
    };
    if (m_pen.bold)
        add(1);
    if (m_pen.italic)
        add(3);
    if (m_pen.underline == 1)
        add(4);
    // Style 3 exists only as the sub-parameter form 4:3, while single and double have codes of
    // their own, 4 and 21.
    if (m_pen.underline == 3) {
        add(4 | CSI_ARG_FLAG_MORE);
        add(3);
    }
    if (m_pen.blink)
        add(5);
    if (m_pen.reverse)
        add(7);
    if (m_pen.concealed)
        add(8);
    if (m_pen.strike)
        add(9);
    if (m_pen.font)
        add(10 + m_pen.font);
    if (m_pen.underline == 2)
        add(21);
    const VTermColor fg = unpackColour(m_pen.foreground);
    // A default colour adds nothing: the reader is expected to start from a reset pen.
    if (VTERM_COLOR_IS_INDEXED(&fg) && !VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        if (fg.indexed.idx < 8) {
            add(30 + fg.indexed.idx);
        } else if (fg.indexed.idx < 16) {
            add(90 + fg.indexed.idx - 8);
        } else {
            // The flag goes on every part but the last, which ends the group: index 196 gives
            // 38:5:196.
            add(CSI_ARG_FLAG_MORE | 38);
            add(CSI_ARG_FLAG_MORE | 5);
            add(fg.indexed.idx);
        }
    } else if (VTERM_COLOR_IS_RGB(&fg) && !VTERM_COLOR_IS_DEFAULT_FG(&fg)) {
        add(CSI_ARG_FLAG_MORE | 38);
        add(CSI_ARG_FLAG_MORE | 2);
        add(CSI_ARG_FLAG_MORE | fg.rgb.red);
        add(CSI_ARG_FLAG_MORE | fg.rgb.green);
        add(fg.rgb.blue);
    }
    const VTermColor bg = unpackColour(m_pen.background);
    if (VTERM_COLOR_IS_INDEXED(&bg) && !VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        if (bg.indexed.idx < 8) {
            add(40 + bg.indexed.idx);
        } else if (bg.indexed.idx < 16) {
            add(100 + bg.indexed.idx - 8);
        } else {
            add(CSI_ARG_FLAG_MORE | 48);
            add(CSI_ARG_FLAG_MORE | 5);
            add(bg.indexed.idx);
        }
    } else if (VTERM_COLOR_IS_RGB(&bg) && !VTERM_COLOR_IS_DEFAULT_BG(&bg)) {
        add(CSI_ARG_FLAG_MORE | 48);
        add(CSI_ARG_FLAG_MORE | 2);
        add(CSI_ARG_FLAG_MORE | bg.rgb.red);
        add(CSI_ARG_FLAG_MORE | bg.rgb.green);
        add(bg.rgb.blue);
    }
    return n;
}

// Default colours are stored as RGB, so they take the last path and give their own values.
void TerminalState::toRgb(uint32_t packed, int &red, int &green, int &blue) const
{
    VTermColor colour = unpackColour(packed);
    if (VTERM_COLOR_IS_INDEXED(&colour)) {
        const int index = colour.indexed.idx;
        if (index < 16) {
            red = ansiColours[index][0];
            green = ansiColours[index][1];
            blue = ansiColours[index][2];
        } else if (index < 232) {
            // The cube index is a number in base 6: 196 gives 180, whose digits 5, 0, 0 make pure
            // red (255, 0, 0).
            const int cube = index - 16;
            red = ramp6[cube / 36 % 6];
            green = ramp6[cube / 6 % 6];
            blue = ramp6[cube % 6];
        } else {
            // The index comes from a byte, so 255 is the highest and reads the last grey, entry
            // 23.
            red = green = blue = ramp24[index - 232];
        }
        return;
    }
    red = colour.rgb.red;
    green = colour.rgb.green;
    blue = colour.rgb.blue;
}
