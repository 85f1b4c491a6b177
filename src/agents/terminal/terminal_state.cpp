#include "agents/terminal/terminal_state.h"

#include "agents/terminal/terminal_character_width.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t invalidCode = 0xFFFD;
constexpr long missingArgument = CSI_ARG_MISSING;
// Code points libvterm's state takes from one text call (its 4 KiB scratch buffer).
constexpr int textCallCodes = 1024;

// DEC special graphics from 0x5F to 0x7E, as xterm draws them (0x5F is a blank).
constexpr char16_t decDrawing[] = {
    0x0020, 0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B,
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C,
    0x2524, 0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

// C1 controls that arrive as UTF-8 (text mis-decoded from Windows-1252, say) are no text: as
// xterm and tmux, they leave nothing on screen and do not move the cursor.
bool isC1(uint32_t code)
{
    return code >= 0x80 && code <= 0x9F;
}

bool isPlainAscii(uint32_t code)
{
    return code >= 0x20 && code < 0x7F;
}

// How many bytes from the start are printable ASCII, up to `limit`. Eight at a time: a word
// holds only such bytes when none is below 0x20 and none above 0x7E (both tests are exact for
// the whole word, not per byte, which is all the scan needs).
size_t printableAsciiRun(const unsigned char *in, size_t limit)
{
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    size_t run = 0;
    for (; run + 8 <= limit; run += 8) {
        uint64_t word;
        std::memcpy(&word, in + run, sizeof word);
        const uint64_t below = (word - ones * 0x20) & ~word & highs;
        const uint64_t above = ((word + ones * (127 - 0x7E)) | word) & highs;
        if (below | above)
            break;
    }
    while (run < limit && isPlainAscii(in[run]))
        ++run;
    return run;
}

} // namespace

struct TerminalStateParser
{
    static TerminalState *of(void *user) { return static_cast<TerminalState *>(user); }
    static int text(const char *bytes, size_t length, void *user)
    {
        TerminalState *state = of(user);
        const size_t eaten = state->onText(bytes, length);
        state->m_parsedTextEnd = bytes + eaten;
        return static_cast<int>(eaten);
    }
    static int control(unsigned char control, void *user)
    {
        of(user)->onControl(control);
        return 1;
    }
    static int escape(const char *bytes, size_t length, void *user)
    {
        return of(user)->onEscape(bytes, length) ? 1 : 0;
    }
    static int csi(const char *leader, const long args[], int argCount, const char *intermediates,
                   char command, void *user)
    {
        return of(user)->onCsi(leader, args, argCount, intermediates, command) ? 1 : 0;
    }
    static int osc(const char *command, size_t length, void *user)
    {
        of(user)->onOsc(command, length);
        return 1;
    }
    static int dcs(const char *command, size_t length, void *user)
    {
        of(user)->onDcs(command, length);
        return 1;
    }
};

namespace {

const VTermParserCallbacks parserCallbacks = {
    TerminalStateParser::text,
    TerminalStateParser::control,
    TerminalStateParser::escape,
    TerminalStateParser::csi,
    TerminalStateParser::osc,
    TerminalStateParser::dcs,
    nullptr,
};

} // namespace

void TerminalState::VTermDeleter::operator()(VTerm *vt) const
{
    vterm_free(vt);
}

TerminalState::TerminalState(TerminalScreen &screen, int rows, int columns)
    : m_screen(screen)
    , m_parser(vterm_new(std::max(1, rows), std::max(1, columns)))
    , m_rows(std::max(1, rows))
    , m_columns(std::max(1, columns))
    , m_tabStops(static_cast<size_t>(m_columns), false)
    , m_lineInfo(static_cast<size_t>(m_rows))
    , m_combineChars(1, 0)
    , m_codes(textCallCodes + 2)
    , m_classes(textCallCodes + 2)
{
    vterm_set_utf8(m_parser.get(), 1);
    vterm_parser_set_callbacks(m_parser.get(), &parserCallbacks, this);
    m_screen.setState(this);
    reset(true);
}

TerminalState::~TerminalState()
{
    m_screen.setState(nullptr);
}

void TerminalState::write(const char *bytes, size_t length)
{
    writeHoldingOpenCommand(bytes, length, 0);
}

size_t TerminalState::writeHoldingOpenCommand(const char *bytes, size_t length, size_t holdLimit)
{
    if (length == 0)
        return 0;
    scanOscEnds(bytes, length);
    size_t parsed = length;
    if ((m_oscScan == OscScan::Command || m_oscScan == OscScan::CommandEscape)
        && m_openCommandStart < length && length - m_openCommandStart < holdLimit) {
        parsed = m_openCommandStart;
        // Its bytes are scanned again when they come back.
        m_oscScan = OscScan::Text;
    }
    parse(reinterpret_cast<const unsigned char *>(bytes), parsed);
    // Every command that ended in these bytes has been handed over by now.
    m_oscEndsWithBell.clear();
    return parsed;
}

void TerminalState::parse(const unsigned char *bytes, size_t length)
{
    const char *const text = reinterpret_cast<const char *>(bytes);
    size_t at = 0;
    while (at < length) {
        if (m_parserAt != ParserAt::Ground) {
            const size_t end = sequenceEnd(bytes, at, length);
            handToParser(text + at, end - at);
            at = end;
            continue;
        }
        const unsigned char c = bytes[at];
        if (c >= 0x20 && c != 0x7F) {
            // As the parser hands text over: all that follows, of which the state takes what it
            // can; at least one byte goes.
            at += std::max<size_t>(onText(text + at, length - at), 1);
            continue;
        }
        if (c == 0x1B) {
            if (const size_t end = plainCsi(bytes, at, length)) {
                at = end;
                continue;
            }
            m_parserAt = ParserAt::Escape;
            const size_t end = sequenceEnd(bytes, at + 1, length);
            handToParser(text + at, end - at);
            at = end;
            continue;
        }
        if (c == 0x18 || c == 0x1A) {
            // A cancel starts nothing, whatever the parser makes of it.
            handToParser(text + at, 1);
        } else if (c != 0x00 && c != 0x7F) {
            onControl(c); // the parser drops a NUL and a delete between sequences
        }
        ++at;
    }
}

size_t TerminalState::plainCsi(const unsigned char *bytes, size_t at, size_t length)
{
    // ESC [, at most one leader, numbers and semicolons, and the final byte, all in these bytes:
    // handed to onCsi as the parser would hand them. Anything else is the parser's.
    size_t i = at + 1;
    if (i >= length || bytes[i] != '[')
        return 0;
    ++i;
    char leader[2] = {};
    if (i < length && bytes[i] >= 0x3C && bytes[i] <= 0x3F)
        leader[0] = static_cast<char>(bytes[i++]);
    std::array<long, plainCsiArguments> args; // filled as far as onCsi reads them
    int count = 0;
    while (i < length) {
        unsigned char c = bytes[i];
        long value = missingArgument;
        if (static_cast<unsigned>(c - '0') < 10) {
            const size_t first = i;
            value = 0;
            do {
                value = value * 10 + (c - '0');
                if (++i == length)
                    return 0;
                c = bytes[i];
            } while (static_cast<unsigned>(c - '0') < 10);
            // The parser's own arithmetic on longer numbers is its own.
            if (i - first > 9)
                return 0;
        }
        if (c == ';') {
            if (count + 1 >= plainCsiArguments)
                return 0;
            args[static_cast<size_t>(count++)] = value;
            ++i;
            continue;
        }
        if (c < 0x40 || c > 0x7E)
            return 0;
        args[static_cast<size_t>(count++)] = value;
        onCsi(leader[0] ? leader : nullptr, args.data(), count, nullptr, static_cast<char>(c));
        return i + 1;
    }
    return 0;
}

size_t TerminalState::sequenceEnd(const unsigned char *bytes, size_t at, size_t length)
{
    // Follows the parser through a sequence as far as the end is certain; where it is not, the
    // parser takes everything until it is seen handing over text that reaches the end of what
    // it was given.
    for (; at < length; ++at) {
        const unsigned char c = bytes[at];
        const bool cancel = c == 0x18 || c == 0x1A;
        switch (m_parserAt) {
        case ParserAt::Ground:
            return at;
        case ParserAt::Escape:
        case ParserAt::EscapeIntermediate:
            if (c == 0x1B) {
                m_parserAt = ParserAt::Escape;
            } else if (cancel || c >= 0x80) {
                m_parserAt = ParserAt::Unknown;
            } else if (c < 0x20 || c == 0x7F) {
                // A control inside runs, a delete is dropped; the sequence goes on.
            } else if (c < 0x30) {
                m_parserAt = ParserAt::EscapeIntermediate;
            } else if (m_parserAt == ParserAt::Escape && c == '[') {
                m_parserAt = ParserAt::Csi;
            } else if (m_parserAt == ParserAt::Escape && c == ']') {
                m_parserAt = ParserAt::Command;
            } else if (m_parserAt == ParserAt::Escape && c == 'P') {
                m_parserAt = ParserAt::DeviceString;
            } else if (m_parserAt == ParserAt::Escape && (c == 'X' || c == '^' || c == '_')) {
                m_parserAt = ParserAt::Unknown;
            } else {
                m_parserAt = ParserAt::Ground;
                return at + 1;
            }
            break;
        case ParserAt::Csi:
            if (c == 0x1B) {
                m_parserAt = ParserAt::Escape;
            } else if (cancel || c >= 0x80) {
                m_parserAt = ParserAt::Unknown;
            } else if (c >= 0x40 && c != 0x7F) {
                m_parserAt = ParserAt::Ground;
                return at + 1;
            }
            break;
        case ParserAt::Command:
        case ParserAt::DeviceString:
            if (c == 0x07 && m_parserAt == ParserAt::Command) {
                m_parserAt = ParserAt::Ground;
                return at + 1;
            }
            if (c == 0x1B)
                m_parserAt = m_parserAt == ParserAt::Command ? ParserAt::CommandEscape
                                                             : ParserAt::DeviceStringEscape;
            else if (cancel || c == 0x07)
                m_parserAt = ParserAt::Unknown;
            break;
        case ParserAt::CommandEscape:
        case ParserAt::DeviceStringEscape:
            if (c == '\\') {
                m_parserAt = ParserAt::Ground;
                return at + 1;
            }
            m_parserAt = ParserAt::Unknown;
            break;
        case ParserAt::Unknown:
            return length;
        }
    }
    return length;
}

void TerminalState::handToParser(const char *bytes, size_t length)
{
    if (length == 0)
        return;
    m_parsedTextEnd = nullptr;
    // libvterm 0.1.4 writes past its argument table at a seventeenth argument (any program can
    // print one, and the pane would crash): arguments past the sixteenth are dropped here, as
    // xterm drops those past its own limit. Followed apart from the sequence tracking above,
    // so nothing that reaches the parser can open a seventeenth.
    size_t from = 0;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1B) {
            m_argumentGuard = ArgumentGuard::Escape;
            continue;
        }
        if (m_argumentGuard == ArgumentGuard::Escape) {
            m_argumentGuard = c == '[' ? ArgumentGuard::Leader : ArgumentGuard::Outside;
            m_argumentSeparators = 0;
            continue;
        }
        if (m_argumentGuard == ArgumentGuard::Outside)
            continue;
        const bool separator = c == ';' || c == ':';
        if (separator || (c >= '0' && c <= '9')) {
            // Once dropping, the digits of the arguments dropped go too.
            if (m_argumentGuard != ArgumentGuard::Dropping)
                m_argumentGuard = separator && ++m_argumentSeparators >= plainCsiArguments
                    ? ArgumentGuard::Dropping
                    : ArgumentGuard::Arguments;
            if (m_argumentGuard == ArgumentGuard::Dropping) {
                if (i > from)
                    vterm_input_write(m_parser.get(), bytes + from, i - from);
                from = i + 1;
            }
            continue;
        }
        if (c >= 0x3C && c <= 0x3F && m_argumentGuard == ArgumentGuard::Leader)
            continue;
        if ((c < 0x20 && c != 0x18 && c != 0x1A) || c == 0x7F)
            continue; // runs inside the sequence, or is dropped there
        m_argumentGuard = ArgumentGuard::Outside;
    }
    if (from < length)
        vterm_input_write(m_parser.get(), bytes + from, length - from);
    // Text is handed over only between sequences: text that reached the end leaves the parser
    // between two.
    if (m_parserAt == ParserAt::Unknown && m_parsedTextEnd == bytes + length)
        m_parserAt = ParserAt::Ground;
}

void TerminalState::scanOscEnds(const char *bytes, size_t length)
{
    // The parser hands over a command without saying how it ended, and xterm answers a query in
    // the way it was asked: the ends are read here, ahead of the parser, in the same order.
    m_openCommandStart = length;
    for (size_t i = 0; i < length; ++i) {
        if (m_oscScan == OscScan::Text) {
            // Text is most of what a pane reads: on to the next escape at once.
            const void *escape = std::memchr(bytes + i, '\x1b', length - i);
            if (!escape)
                return;
            i = static_cast<size_t>(static_cast<const char *>(escape) - bytes);
            // Most escapes open a control sequence: past it at once.
            if (i + 1 < length && bytes[i + 1] == '[') {
                ++i;
                continue;
            }
            m_oscScan = OscScan::Escape;
            continue;
        }
        const char c = bytes[i];
        switch (m_oscScan) {
        case OscScan::Text:
            break;
        case OscScan::Escape:
            m_oscScan = c == ']' ? OscScan::Command : c == '\x1b' ? OscScan::Escape : OscScan::Text;
            if (m_oscScan == OscScan::Command)
                m_openCommandStart = i > 0 ? i - 1 : length;
            break;
        case OscScan::Command:
            if (c == '\a') {
                m_oscEndsWithBell.push_back(true);
                m_oscScan = OscScan::Text;
            } else if (c == '\x1b') {
                m_oscScan = OscScan::CommandEscape;
            } else if (c == '\x18' || c == '\x1a') {
                m_oscScan = OscScan::Text;
            }
            break;
        case OscScan::CommandEscape:
            if (c == '\\') {
                m_oscEndsWithBell.push_back(false);
                m_oscScan = OscScan::Text;
            } else {
                // Any other escape cancels the command and starts a sequence of its own.
                m_oscScan = c == ']' ? OscScan::Command : OscScan::Text;
                if (m_oscScan == OscScan::Command)
                    m_openCommandStart = i > 0 ? i - 1 : length;
            }
            break;
        }
    }
}

bool TerminalState::doubleWidthLine(int row) const
{
    return row >= 0 && row < m_rows && m_lineInfo[static_cast<size_t>(row)].doubleWidth;
}

int TerminalState::doubleHeightLine(int row) const
{
    return row >= 0 && row < m_rows ? m_lineInfo[static_cast<size_t>(row)].doubleHeight : 0;
}

bool TerminalState::cursorInScrollRegion() const
{
    return m_pos.row >= m_top && m_pos.row < scrollBottom() && m_pos.col >= scrollLeft()
        && m_pos.col < scrollRight();
}

void TerminalState::reply(const QByteArray &bytes)
{
    m_write(bytes);
}

void TerminalState::replyControl(unsigned char c1, const QByteArray &rest)
{
    QByteArray out;
    if (m_ctrl8bit) {
        out += static_cast<char>(c1);
    } else {
        out += '\x1b';
        out += static_cast<char>(c1 - 0x40);
    }
    reply(out + rest);
}

void TerminalState::replyString(const QByteArray &body)
{
    reply((m_ctrl8bit ? QByteArray("\x90") : QByteArray("\x1bP")) + body
          + (m_ctrl8bit ? QByteArray("\x9c") : QByteArray("\x1b\\")));
}

// --- Text ---

size_t TerminalState::onText(const char *bytes, size_t length)
{
    const Decoder &set = m_sets[static_cast<size_t>(m_gl)];
    const bool asciiSet = set.kind == Decoder::Kind::UsAscii
        || (set.kind == Decoder::Kind::Utf8 && set.remaining == 0);
    if (m_textBudget == 0 && m_single == 0 && !m_mode.insert && asciiSet) {
        if (const size_t eaten = onAsciiRun(bytes, length); eaten > 0)
            return eaten;
    }
    return onGeneralText(bytes, length);
}

size_t TerminalState::onAsciiRun(const char *bytes, size_t length)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    const size_t limit = std::min<size_t>(length, textCallCodes);
    size_t run = printableAsciiRun(in, limit);
    if (run < limit && in[run] >= 0x80) {
        // The last character stays for the general path, so marks after it join it.
        if (run < 2)
            return 0;
        --run;
        m_textBudget = textCallCodes - static_cast<int>(run);
    }
    if (run == 0)
        return 0;

    const Pos old = m_pos;
    const Pos last = putAsciiRun(bytes, run);
    m_combineChars.resize(2);
    m_combineChars[0] = static_cast<unsigned char>(bytes[run - 1]);
    m_combineChars[1] = 0;
    m_combineWidth = 1;
    m_combinePos = last;
    m_repeatable = true;
    updateCursor(old, false);
    return run;
}

TerminalState::Pos TerminalState::putAsciiRun(const char *bytes, size_t run)
{
    size_t at = 0;
    Pos last = m_pos;
    while (at < run) {
        int width = thisRowWidth();
        if (m_atPhantom || m_pos.col + 1 > width) {
            lineFeed();
            m_pos.col = 0;
            m_atPhantom = false;
            width = thisRowWidth();
        }
        const LineInfo &info = m_lineInfo[static_cast<size_t>(m_pos.row)];
        const int room = width - m_pos.col;
        const int left = static_cast<int>(run - at);
        if (left <= room || m_mode.autowrap) {
            const int count = std::min(left, room);
            m_screen.putAscii(m_pos.row, m_pos.col, bytes + at, count, m_protectedCell,
                              info.doubleWidth, info.doubleHeight);
            at += static_cast<size_t>(count);
            last = {m_pos.row, m_pos.col + count - 1};
            if (m_pos.col + count >= width) {
                m_pos.col = width - 1;
                if (m_mode.autowrap)
                    m_atPhantom = true;
            } else {
                m_pos.col += count;
            }
        } else {
            // No wrap: what does not fit lands on the last column, the final one stays.
            m_screen.putAscii(m_pos.row, m_pos.col, bytes + at, room, m_protectedCell,
                              info.doubleWidth, info.doubleHeight);
            m_screen.putAscii(m_pos.row, width - 1, bytes + run - 1, 1, m_protectedCell,
                              info.doubleWidth, info.doubleHeight);
            at = run;
            m_pos.col = width - 1;
            last = m_pos;
        }
    }
    return last;
}

void TerminalState::decode(Decoder &decoder, const unsigned char *bytes, size_t &pos, size_t length,
                           uint32_t *codes, int &count, int capacity)
{
    if (decoder.kind != Decoder::Kind::Utf8) {
        const unsigned char high = bytes[pos] & 0x80;
        for (; pos < length && count < capacity; ++pos) {
            const unsigned char c = bytes[pos] ^ high;
            if (c < 0x20 || c == 0x7F || c >= 0x80)
                return;
            uint32_t code = c;
            if (decoder.kind == Decoder::Kind::DecDrawing && c >= 0x5F && c <= 0x7E)
                code = decDrawing[c - 0x5F];
            else if (decoder.kind == Decoder::Kind::Uk && c == '#')
                code = 0xA3;
            codes[count++] = code;
        }
        return;
    }
    for (; pos < length && count < capacity; ++pos) {
        const unsigned char c = bytes[pos];
        if (c < 0x20 || c == 0x7F)
            return;
        if (c < 0x7F) {
            if (decoder.remaining)
                codes[count++] = invalidCode;
            codes[count++] = c;
            decoder.remaining = 0;
        } else if (c < 0xC0) {
            if (!decoder.remaining) {
                codes[count++] = invalidCode;
                continue;
            }
            decoder.code = (decoder.code << 6) | (c & 0x3F);
            if (--decoder.remaining)
                continue;
            static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
            uint32_t code = decoder.code;
            if (decoder.total >= 2 && decoder.total <= 6
                && code < least[static_cast<size_t>(decoder.total)])
                code = invalidCode;
            if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
                code = invalidCode;
            codes[count++] = code;
        } else if (c >= 0xFE) {
            // As libvterm: a character in progress stays in progress.
            codes[count++] = invalidCode;
        } else {
            if (decoder.remaining)
                codes[count++] = invalidCode;
            int total = 0;
            if (c < 0xE0)
                total = 2;
            else if (c < 0xF0)
                total = 3;
            else if (c < 0xF8)
                total = 4;
            else if (c < 0xFC)
                total = 5;
            else
                total = 6;
            decoder.code = c & (0x7F >> total);
            decoder.total = total;
            decoder.remaining = total - 1;
        }
    }
}

size_t TerminalState::onGeneralText(const char *bytes, size_t length)
{
    const auto *in = reinterpret_cast<const unsigned char *>(bytes);
    const Pos old = m_pos;
    int capacity = m_textBudget > 0 ? m_textBudget : textCallCodes;
    m_textBudget = 0;
    Decoder &decoder = m_single ? m_sets[static_cast<size_t>(m_single)]
        : !(in[0] & 0x80)       ? m_sets[static_cast<size_t>(m_gl)]
                                : m_utf8;
    // As libvterm: no more code points than bytes, so a character in progress that turns out
    // invalid leaves the last byte to the next call.
    capacity = static_cast<int>(std::min<size_t>(static_cast<size_t>(capacity), length));
    if (m_single)
        capacity = 1;
    uint32_t *codes = m_codes.data();
    int count = 0;
    size_t eaten = 0;
    decode(decoder, in, eaten, length, codes, count, capacity);
    count = static_cast<int>(std::remove_if(codes, codes + count, isC1) - codes);
    if (count == 0)
        return eaten;
    if (m_single)
        m_single = 0;

    // Each code's class once: the loops below ask for most of them more than once.
    CharacterClass *classes = m_classes.data();
    for (int k = 0; k < count; ++k)
        classes[k] = characterClass(codes[k]);

    int i = 0;
    if (classes[0].combining) {
        // A mark that continues the glyph put last, if the cursor has not moved since.
        if (m_pos.row == m_combinePos.row && m_pos.col == m_combinePos.col + m_combineWidth) {
            m_combineChars.pop_back();
            while (i < count && classes[i].combining)
                m_combineChars.push_back(codes[i++]);
            m_combineChars.push_back(0);
            putGlyph(m_combineChars.data(), m_combineWidth, m_combinePos);
        }
    }

    for (; i < count; ++i) {
        if (!m_mode.insert && isPlainAscii(codes[i])) {
            // A run of plain ASCII goes in as one; its last character stays for the glyph path
            // when it ends the text or a mark follows it.
            int end = i + 1;
            while (end < count && end - i < textCallCodes && isPlainAscii(codes[end]))
                ++end;
            if (end == count || classes[end].combining)
                --end;
            if (end - i >= 2) {
                char run[textCallCodes];
                for (int k = i; k < end; ++k)
                    run[k - i] = static_cast<char>(codes[k]);
                putAsciiRun(run, static_cast<size_t>(end - i));
                i = end - 1;
                continue;
            }
        }
        const int start = i;
        int end = i + 1;
        for (; end < count && end < start + VTERM_MAX_CHARS_PER_CELL; ++end) {
            if (!classes[end].combining)
                break;
        }
        int width = 0;
        uint32_t chars[VTERM_MAX_CHARS_PER_CELL + 1];
        for (; i < end; ++i) {
            chars[i - start] = codes[i];
            const int w = classes[i].width;
            if (i == start || w > 0)
                width += w;
        }
        while (i < count && classes[i].combining)
            ++i;
        chars[end - start] = 0;
        --i;

        if (m_atPhantom || m_pos.col + width > thisRowWidth()) {
            lineFeed();
            m_pos.col = 0;
            m_atPhantom = false;
        }
        if (m_mode.insert)
            scroll(m_pos.row, m_pos.row + 1, m_pos.col, thisRowWidth(), 0, -1);
        putGlyph(chars, width, m_pos);
        if (i == count - 1) {
            // Kept for marks that arrive in the next call.
            m_combineChars.assign(chars, chars + (end - start) + 1);
            m_combineWidth = width;
            m_combinePos = m_pos;
            m_repeatable = true;
        }
        if (m_pos.col + width >= thisRowWidth()) {
            if (m_mode.autowrap)
                m_atPhantom = true;
        } else {
            m_pos.col += width;
        }
    }
    updateCursor(old, false);
    return eaten;
}

void TerminalState::putGlyph(const uint32_t *chars, int width, Pos pos)
{
    const LineInfo &info = m_lineInfo[static_cast<size_t>(std::clamp(pos.row, 0, m_rows - 1))];
    m_screen.putGlyph(chars, width, m_protectedCell, info.doubleWidth, info.doubleHeight, pos.row,
                      pos.col);
}

// --- Movement, scrolling, erasing ---

void TerminalState::updateCursor(const Pos &old, bool cancelPhantom)
{
    if (m_pos.row == old.row && m_pos.col == old.col)
        return;
    if (cancelPhantom)
        m_atPhantom = false;
    m_screen.moveCursor();
}

void TerminalState::scroll(int startRow, int endRow, int startCol, int endCol, int downward,
                           int rightward)
{
    if (!downward && !rightward)
        return;
    const int rows = endRow - startRow;
    downward = std::clamp(downward, -rows, rows);
    const int cols = endCol - startCol;
    rightward = std::clamp(rightward, -cols, cols);
    if (startCol == 0 && endCol == m_columns && rightward == 0) {
        // The rows moved keep their marks; as libvterm, the rows left behind keep theirs too.
        const int height = rows - std::abs(downward);
        auto info = m_lineInfo.begin();
        if (downward > 0)
            std::move(info + startRow + downward, info + startRow + downward + height,
                      info + startRow);
        else
            std::move_backward(info + startRow, info + startRow + height,
                               info + startRow - downward + height);
    }
    m_screen.scrollRect(startRow, endRow, startCol, endCol, downward, rightward);
}

void TerminalState::erase(int startRow, int endRow, int startCol, int endCol, bool selective)
{
    m_screen.erase(startRow, endRow, startCol, endCol, selective);
}

void TerminalState::lineFeed()
{
    if (m_pos.row == scrollBottom() - 1)
        scroll(m_top, scrollBottom(), scrollLeft(), scrollRight(), 1, 0);
    else if (m_pos.row < m_rows - 1)
        ++m_pos.row;
}

void TerminalState::tab(int count, int direction)
{
    while (count > 0) {
        if (direction > 0) {
            if (m_pos.col >= thisRowWidth() - 1)
                return;
            ++m_pos.col;
        } else if (direction < 0) {
            if (m_pos.col < 1)
                return;
            --m_pos.col;
        }
        if (m_pos.col >= 0 && m_pos.col < m_columns && m_tabStops[static_cast<size_t>(m_pos.col)])
            --count;
    }
}

void TerminalState::setTabStop(int column, bool on)
{
    // The cursor can stand left of the first column (see the text path); nothing is set there.
    if (column >= 0 && column < m_columns)
        m_tabStops[static_cast<size_t>(column)] = on;
}

void TerminalState::setLineInfo(int row, bool force, int doubleWidth, int doubleHeight)
{
    LineInfo &current = m_lineInfo[static_cast<size_t>(row)];
    LineInfo info = current;
    if (doubleWidth >= 0)
        info.doubleWidth = doubleWidth != 0;
    if (doubleHeight >= 0)
        info.doubleHeight = doubleHeight;
    m_screen.setLineInfo(row, info.doubleWidth, info.doubleHeight, current.doubleWidth,
                         current.doubleHeight);
    (void)force;
    current = info;
}

// --- Controls and escapes ---

void TerminalState::onControl(unsigned char control)
{
    const Pos old = m_pos;
    switch (control) {
    case 0x07:
        m_screen.ringBell();
        break;
    case 0x08:
        if (m_pos.col > 0)
            --m_pos.col;
        break;
    case 0x09:
        tab(1, +1);
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        lineFeed();
        if (m_mode.newline)
            m_pos.col = 0;
        break;
    case 0x0D:
        m_pos.col = 0;
        break;
    case 0x0E:
        m_gl = 1;
        break;
    case 0x0F:
        m_gl = 0;
        break;
    case 0x84:
        lineFeed();
        break;
    case 0x85:
        lineFeed();
        m_pos.col = 0;
        break;
    case 0x88:
        setTabStop(m_pos.col, true);
        break;
    case 0x8D:
        if (m_pos.row == m_top)
            scroll(m_top, scrollBottom(), scrollLeft(), scrollRight(), -1, 0);
        else if (m_pos.row > 0)
            --m_pos.row;
        break;
    case 0x8E:
        m_single = 2;
        break;
    case 0x8F:
        m_single = 3;
        break;
    default:
        return;
    }
    updateCursor(old, true);
}

bool TerminalState::onEscape(const char *bytes, size_t length)
{
    switch (bytes[0]) {
    case ' ':
        if (length != 2)
            return false;
        if (bytes[1] == 'F')
            m_ctrl8bit = false;
        else if (bytes[1] == 'G')
            m_ctrl8bit = true;
        else
            return false;
        return true;
    case '#':
        if (length != 2)
            return false;
        switch (bytes[1]) {
        case '3':
            if (!m_mode.leftRightMargin)
                setLineInfo(m_pos.row, false, 1, 1);
            break;
        case '4':
            if (!m_mode.leftRightMargin)
                setLineInfo(m_pos.row, false, 1, 2);
            break;
        case '5':
            if (!m_mode.leftRightMargin)
                setLineInfo(m_pos.row, false, 0, 0);
            break;
        case '6':
            if (!m_mode.leftRightMargin)
                setLineInfo(m_pos.row, false, 1, 0);
            break;
        case '8': {
            const uint32_t e[] = {'E', 0};
            for (int row = 0; row < m_rows; ++row) {
                for (int col = 0; col < rowWidth(row); ++col)
                    putGlyph(e, 1, {row, col});
            }
            break;
        }
        default:
            return false;
        }
        return true;
    case '(':
    case ')':
    case '*':
    case '+': {
        if (length != 2)
            return false;
        Decoder &set = m_sets[static_cast<size_t>(bytes[0] - '(')];
        switch (bytes[1]) {
        case '0':
            set = {Decoder::Kind::DecDrawing};
            break;
        case 'A':
            set = {Decoder::Kind::Uk};
            break;
        case 'B':
            set = {Decoder::Kind::UsAscii};
            break;
        default:
            break;
        }
        return true;
    }
    case '7':
        saveCursor(true);
        return true;
    case '8':
        saveCursor(false);
        return true;
    case '<':
        return true;
    case '=':
        m_mode.keypad = true;
        return true;
    case '>':
        m_mode.keypad = false;
        return true;
    case 'c': {
        reset(true);
        m_screen.moveCursor();
        return true;
    }
    case 'n':
        m_gl = 2;
        return true;
    case 'o':
        m_gl = 3;
        return true;
    case '~':
        m_gr = 1;
        return true;
    case '}':
        m_gr = 2;
        return true;
    case '|':
        m_gr = 3;
        return true;
    default:
        return false;
    }
}

void TerminalState::saveCursor(bool save)
{
    if (save) {
        m_saved.pos = m_pos;
        m_saved.cursorVisible = m_mode.cursorVisible;
        m_saved.cursorBlink = m_mode.cursorBlink;
        m_saved.cursorShape = m_mode.cursorShape;
        m_saved.pen = m_pen;
        // As xterm, the character sets and the shift state go with the cursor.
        for (size_t slot = 0; slot < m_sets.size(); ++slot)
            m_saved.sets[slot] = m_sets[slot].kind;
        m_saved.gl = m_gl;
        m_saved.gr = m_gr;
        return;
    }
    const Pos old = m_pos;
    m_pos = m_saved.pos;
    setProperty(VTERM_PROP_CURSORVISIBLE, m_saved.cursorVisible, 0);
    setProperty(VTERM_PROP_CURSORBLINK, m_saved.cursorBlink, 0);
    setProperty(VTERM_PROP_CURSORSHAPE, false, m_saved.cursorShape);
    m_pen = m_saved.pen;
    applyPen();
    for (size_t slot = 0; slot < m_sets.size(); ++slot) {
        if (m_sets[slot].kind != m_saved.sets[slot])
            m_sets[slot] = {m_saved.sets[slot]};
    }
    m_gl = m_saved.gl;
    m_gr = m_saved.gr;
    updateCursor(old, true);
}

void TerminalState::reset(bool hard)
{
    m_top = 0;
    m_bottom = -1;
    m_left = 0;
    m_right = -1;
    m_mode.keypad = false;
    m_mode.cursor = false;
    m_mode.autowrap = true;
    m_mode.insert = false;
    m_mode.newline = false;
    m_mode.altScreen = false;
    m_mode.origin = false;
    m_mode.leftRightMargin = false;
    m_mouseFlags = 0;
    m_ctrl8bit = false;
    for (int col = 0; col < m_columns; ++col)
        m_tabStops[static_cast<size_t>(col)] = col % 8 == 0;
    for (int row = 0; row < m_rows; ++row)
        setLineInfo(row, true, 0, 0);
    resetPen();
    m_sets.fill(Decoder {});
    m_gl = 0;
    m_gr = 1;
    m_single = 0;
    m_protectedCell = false;
    setProperty(VTERM_PROP_CURSORVISIBLE, true, 0);
    setProperty(VTERM_PROP_CURSORBLINK, true, 0);
    setProperty(VTERM_PROP_CURSORSHAPE, false, VTERM_PROP_CURSORSHAPE_BLOCK);
    if (hard) {
        m_pos = {};
        m_atPhantom = false;
        erase(0, m_rows, 0, m_columns, false);
    }
}

void TerminalState::resize(int rows, int columns)
{
    rows = std::max(1, rows);
    columns = std::max(1, columns);
    vterm_set_size(m_parser.get(), rows, columns);
    const Pos old = m_pos;
    if (columns != m_columns) {
        std::vector<bool> stops(static_cast<size_t>(columns));
        for (int col = 0; col < columns; ++col)
            stops[static_cast<size_t>(col)]
                = col < m_columns ? m_tabStops[static_cast<size_t>(col)] : col % 8 == 0;
        m_tabStops = std::move(stops);
    }
    if (rows != m_rows)
        m_lineInfo.resize(static_cast<size_t>(rows));
    m_rows = rows;
    m_columns = columns;
    if (m_bottom > -1)
        m_bottom = std::min(m_bottom, m_rows);
    if (m_right > -1)
        m_right = std::min(m_right, m_columns);
    int rowDelta = 0;
    m_screen.resize(rows, columns, &rowDelta);
    if (m_atPhantom && m_pos.col < columns - 1) {
        m_atPhantom = false;
        ++m_pos.col;
    }
    m_pos.row = std::min(m_pos.row + rowDelta, rows - 1);
    m_pos.col = std::min(m_pos.col, columns - 1);
    updateCursor(old, true);
}
