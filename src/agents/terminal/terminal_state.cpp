#include "agents/terminal/terminal_state.h"

#include "agents/terminal/terminal_character_width.h"

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint32_t invalidCode = 0xFFFD;
constexpr long missingArgument = CSI_ARG_MISSING;
// Code points libvterm's state takes from one text call (its 4 KiB scratch buffer).
constexpr int textCallCodes = 1024;
// Digits of a number read here: longer numbers are the parser's.
constexpr size_t plainDigits = 9;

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

// How many bytes from the start are printable ASCII, up to `limit`. Sixteen at a time where the
// processor has SSE2 (the first byte that is not such ends the run exactly), else eight at a
// time: a word holds only such bytes when none is below 0x20 and none above 0x7E (both tests
// are exact for the whole word, not per byte, which is all the scan needs).
size_t printableAsciiRun(const unsigned char *in, size_t limit)
{
    size_t run = 0;
#if defined(__SSE2__)
    // With the top bit turned, 0x20-0x7E become the signed bytes -96 to -2.
    const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i belowFirst = _mm_set1_epi8(-97);
    const __m128i pastLast = _mm_set1_epi8(-1);
    for (; run + 16 <= limit; run += 16) {
        const __m128i bytes
            = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in + run)), top);
        const __m128i printable
            = _mm_and_si128(_mm_cmpgt_epi8(bytes, belowFirst), _mm_cmplt_epi8(bytes, pastLast));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(printable));
        if (mask != 0xFFFF)
            return run + static_cast<size_t>(std::countr_one(mask));
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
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

// Where the first escape from `from` on stands that is not followed by `[` (one at the very
// end is not), or `length` when there is none.
size_t nextEscapeNotOpeningCsi(const char *bytes, size_t from, size_t length)
{
    size_t at = from;
#if defined(__SSE2__)
    // The library's search takes plain text with no escape at all fastest. From the first
    // escape on, sixteen places a turn, each escape matched with the byte after it: a listing in
    // colour has an escape every few bytes, too close for a search that stops at each.
    const void *first = std::memchr(bytes + at, '\x1b', length - at);
    if (!first)
        return length;
    at = static_cast<size_t>(static_cast<const char *>(first) - bytes);
    const __m128i escape = _mm_set1_epi8('\x1b');
    const __m128i bracket = _mm_set1_epi8('[');
    for (; at + 17 <= length; at += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + at + 1));
        const __m128i alone
            = _mm_andnot_si128(_mm_cmpeq_epi8(next, bracket), _mm_cmpeq_epi8(here, escape));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(alone)); mask != 0)
            return at + static_cast<size_t>(std::countr_zero(mask));
    }
#endif
    for (;;) {
        const void *found = std::memchr(bytes + at, '\x1b', length - at);
        if (!found)
            return length;
        at = static_cast<size_t>(static_cast<const char *>(found) - bytes);
        if (at + 1 == length || bytes[at + 1] != '[')
            return at;
        at += 2;
    }
}

} // namespace

struct TerminalStateParser
{
    static TerminalState *of(void *user) { return static_cast<TerminalState *>(user); }
    static int text(const char *bytes, size_t length, void *user)
    {
        return static_cast<int>(of(user)->onText(bytes, length));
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
    // libvterm hands a string whose end came right after a control (or at the start of a
    // write) over with a length of -1 when it kept nothing of it: it is read as empty, as its
    // own state finds nothing there either.
    static size_t kept(size_t length) { return length > size_t(PTRDIFF_MAX) ? 0 : length; }
    static int osc(const char *command, size_t length, void *user)
    {
        of(user)->onOsc(command, kept(length));
        return 1;
    }
    static int dcs(const char *command, size_t length, void *user)
    {
        of(user)->onDcs(command, kept(length));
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
    , m_otherLineInfo(static_cast<size_t>(m_rows))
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
    const bool inCommand = m_oscScan == OscScan::Command || m_oscScan == OscScan::CommandEscape;
    const size_t openStart = inCommand ? m_openCommandStart
        : m_oscScan == OscScan::Escape ? m_openEscapeStart
                                       : length;
    if (openStart < length && length - openStart < holdLimit) {
        parsed = openStart;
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
    // Text that ended the last write may have a character in progress.
    m_resumeCharacter = std::exchange(m_textEndedWrite, false);
    while (at < length) {
        if (m_parserAt != ParserAt::Ground) {
            m_resumeCharacter = false;
            at += handToParser(text + at, length - at);
            continue;
        }
        const unsigned char c = bytes[at];
        if (c >= 0x20 && c != 0x7F) {
            // As the parser hands text over: all that follows, of which the state takes what it
            // can; at least one byte goes.
            at += std::max<size_t>(onText(text + at, length - at), 1);
            m_resumeCharacter = false;
            m_textEndedWrite = at >= length;
            continue;
        }
        m_resumeCharacter = false;
        endUnfinishedCharacter();
        if (c == 0x1B) {
            if (const size_t end = plainCsi(bytes, at, length)) {
                at = end;
                continue;
            }
            at += handToParser(text + at, length - at);
            continue;
        }
        // Between sequences the parser drops a NUL and a delete, and a cancel does nothing.
        if (c != 0x00 && c != 0x7F && c != 0x18 && c != 0x1A)
            onControl(c);
        ++at;
    }
}

void TerminalState::drawUnfinishedCharacter()
{
    // As xterm: a byte below 0x80 (a control, an escape, a NUL or a delete) ends a character left
    // unfinished, which is drawn as U+FFFD where the text stopped, before the byte runs. libvterm
    // kept it open across the control and finished it, or drew it, in the text after.
    bool unfinished = false;
    for (Decoder *decoder : {&m_utf8, &m_sets[0], &m_sets[1], &m_sets[2], &m_sets[3]}) {
        if (decoder->kind == Decoder::Kind::Utf8 && decoder->remaining > 0) {
            decoder->remaining = 0;
            unfinished = true;
        }
    }
    if (!unfinished)
        return;
    static constexpr char replacement[] = "\xef\xbf\xbd";
    const int single = std::exchange(m_single, 0);
    onGeneralText(replacement, sizeof replacement - 1);
    m_single = single;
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
                // A longer number is read in the parser's own arithmetic, as libvterm reads it.
                if (i - first == plainDigits)
                    return 0;
                value = value * 10 + (c - '0');
                if (++i == length)
                    return 0;
                c = bytes[i];
            } while (static_cast<unsigned>(c - '0') < 10);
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
        if (c == 'm' && !leader[0]) {
            // A colour change, most of what a coloured output's sequences are: straight to the
            // pen, then the cursor kept in bounds as after any sequence.
            const Pos old = m_pos;
            setPen(args.data(), count);
            settleCursor(old, true);
            return i + 1;
        }
        m_subParameter = false;
        onCsi(leader[0] ? leader : nullptr, args.data(), count, nullptr, static_cast<char>(c));
        return i + 1;
    }
    return 0;
}

TerminalState::ParserAt TerminalState::parserStep(ParserAt at, unsigned char c)
{
    // libvterm 0.1.4's parser with UTF-8 on: a NUL and a delete are dropped everywhere, a
    // cancel ends anything, an escape opens one (inside a string, maybe its end), and every
    // other control runs where the parser is, except a bell that ends a string.
    if (c == 0x00 || c == 0x7F)
        return at;
    if (c == 0x18 || c == 0x1A)
        return ParserAt::Ground;
    if (c == 0x1B)
        return at == ParserAt::String ? ParserAt::StringEscape : ParserAt::Escape;
    if (c < 0x20 && !(c == 0x07 && at == ParserAt::String))
        return at;
    switch (at) {
    case ParserAt::Ground:
        return ParserAt::Ground;
    case ParserAt::StringEscape:
        if (c == '\\')
            return ParserAt::Ground;
        // Any other byte is read as it would be after an escape outside the string.
        [[fallthrough]];
    case ParserAt::Escape:
        // `[`, `]` and `P` open their sequences after intermediates too; an intermediate, or a
        // byte from 0x80, leaves the escape open.
        if (c == '[')
            return ParserAt::CsiLeader;
        if (c == ']' || c == 'P')
            return ParserAt::String;
        return c < 0x30 || c >= 0x7F ? ParserAt::Escape : ParserAt::Ground;
    case ParserAt::CsiLeader:
        if (c >= 0x3C && c <= 0x3F)
            return ParserAt::CsiLeader;
        [[fallthrough]];
    case ParserAt::CsiArguments:
        if ((c >= '0' && c <= '9') || c == ';' || c == ':')
            return ParserAt::CsiArguments;
        [[fallthrough]];
    case ParserAt::CsiIntermediate:
        // Anything but an intermediate ends the sequence: a final byte runs it.
        return c >= 0x20 && c <= 0x2F ? ParserAt::CsiIntermediate : ParserAt::Ground;
    case ParserAt::String:
        return c == 0x07 ? ParserAt::Ground : ParserAt::String;
    }
    return at;
}

size_t TerminalState::handToParser(const char *bytes, size_t length)
{
    // libvterm 0.1.4 writes past its argument table at a seventeenth argument (any program can
    // print one, and the pane would crash): the separators past the sixteenth argument and the
    // digits after them are dropped here, as xterm drops arguments past its own limit. What is
    // kept goes to the parser in one write: it hands a string over in the pieces its writes cut.
    std::string kept;
    size_t from = 0;
    size_t i = 0;
    while (i < length) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const ParserAt before = m_parserAt;
        if (before == ParserAt::String && c == 0x07 && m_stringIsDcs) {
            // As xterm, a bell is payload in a device control string, which only ST ends; the
            // parser, which would end the string there, is handed a byte no request holds in
            // its place.
            kept.append(bytes + from, i - from);
            kept += '~';
            from = ++i;
            continue;
        }
        m_parserAt = parserStep(before, c);
        if (m_parserAt == ParserAt::String && before != ParserAt::String)
            m_stringIsDcs = c == 'P';
        if (before == ParserAt::String && m_parserAt == ParserAt::String
            && (c < 0x20 || c == 0x7F)) {
            // As xterm, a control inside a command or a device control string does not run (nor
            // does a NUL or a delete count); libvterm's parser would run it there, and keep what
            // the string held around it in a buffer of 64 bytes. None reaches it.
            kept.append(bytes + from, i - from);
            from = ++i;
            continue;
        }
        if (before == ParserAt::StringEscape && m_parserAt == ParserAt::StringEscape) {
            // As xterm, a control between the escape and the backslash that end a string runs
            // and a NUL or a delete is dropped, and the string still ends there; libvterm's
            // parser would take the backslash into the string. Neither reaches it.
            kept.append(bytes + from, i - from);
            from = ++i;
            if (c == 0x00 || c == 0x7F)
                continue;
            if (c == 0x07 && !m_stringIsDcs) {
                // As xterm, a bell there ends a command as a bell alone does, the escape dropped.
                if (!kept.empty() && kept.back() == '\x1b')
                    kept.back() = '\x07';
                else
                    kept += '\\'; // the escape reached the parser with an earlier write
                m_parserAt = ParserAt::Ground;
                break;
            }
            // The controls kept for the parser (inside the sequence the string cut short) came
            // first: they run before this one. What is kept is cut just past the last of them,
            // where the parser goes on with the sequence it is in.
            const auto last = std::find_if(kept.rbegin(), kept.rend(), [](char k) {
                return static_cast<unsigned char>(k) < 0x20 && k != '\x1b';
            });
            if (last != kept.rend()) {
                const auto upTo = static_cast<size_t>(kept.rend() - last);
                vterm_input_write(m_parser.get(), kept.data(), upTo);
                kept.erase(0, upTo);
            }
            onControl(c);
            continue;
        }
        if (m_parserAt == ParserAt::CsiLeader && before != ParserAt::CsiLeader) {
            m_argumentSeparators = 0;
            m_subParameter = false;
            m_colons = 0;
        }
        if (m_parserAt == ParserAt::CsiArguments && c != 0x00 && c != 0x7F && c >= 0x20) {
            if (c == ';' || c == ':')
                ++m_argumentSeparators;
            if (c == ':' && m_argumentSeparators < plainCsiArguments) {
                m_subParameter = true;
                m_colons |= 1U << (m_argumentSeparators - 1);
            }
            if (m_argumentSeparators >= plainCsiArguments) {
                kept.append(bytes + from, i - from);
                from = i + 1;
            }
        }
        ++i;
        if (m_parserAt == ParserAt::Ground)
            break;
    }
    kept.append(bytes + from, i - from);
    if (!kept.empty())
        vterm_input_write(m_parser.get(), kept.data(), kept.size());
    return i;
}

void TerminalState::scanOscEnds(const char *bytes, size_t length)
{
    // The parser hands over a command without saying how it ended, and xterm answers a query in
    // the way it was asked: the ends are read here, ahead of the parser, as it reads them.
    // Between sequences, and inside a control sequence or a device control string, only an
    // escape can lead to a command.
    m_openCommandStart = length;
    // The escape the parser is in began here (past the end: in an earlier write).
    size_t escapeAt = length;
    for (size_t i = 0; i < length; ++i) {
        if (m_oscScan == OscScan::Text) {
            // Text is most of what a pane reads: on to the next escape at once, past those that
            // open a control sequence (most do).
            i = nextEscapeNotOpeningCsi(bytes, i, length);
            if (i == length)
                return;
            escapeAt = i;
            m_oscScan = OscScan::Escape;
            continue;
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x18 || c == 0x1A) {
            m_oscScan = OscScan::Text;
            continue;
        }
        if (c == 0x1B) {
            escapeAt = i;
            m_oscScan = m_oscScan == OscScan::Command ? OscScan::CommandEscape : OscScan::Escape;
            continue;
        }
        // A control runs where the parser is, and a NUL or a delete is dropped there; a bell
        // ends a command or a device control string, as the parser ends them, and a command
        // after its escape too.
        const bool bellEnds = (m_oscScan == OscScan::Command || m_oscScan == OscScan::CommandEscape)
            && !m_openIsDcs;
        if (c == 0x00 || c == 0x7F || (c < 0x20 && !(c == 0x07 && bellEnds)))
            continue;
        switch (m_oscScan) {
        case OscScan::Text:
            break;
        case OscScan::Command:
        case OscScan::CommandEscape:
            if (c == 0x07) {
                if (!m_openIsDcs)
                    m_oscEndsWithBell.push_back(true);
                m_oscScan = OscScan::Text;
                break;
            }
            if (m_oscScan == OscScan::Command)
                break;
            if (c == '\\') {
                if (!m_openIsDcs)
                    m_oscEndsWithBell.push_back(false);
                m_oscScan = OscScan::Text;
                break;
            }
            // Any other escape cancels the command and is read as an escape of its own.
            [[fallthrough]];
        case OscScan::Escape:
            // A device control string (a status string query) is held as a command is.
            if (c == ']' || c == 'P') {
                m_oscScan = OscScan::Command;
                m_openCommandStart = escapeAt;
                m_openIsDcs = c == 'P';
            } else if (c >= 0x30 && c < 0x7F) {
                m_oscScan = OscScan::Text;
            } else {
                m_oscScan = OscScan::Escape; // an intermediate, or a byte the parser ignores
            }
            break;
        }
    }
    m_openEscapeStart = escapeAt;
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
    if (m_gathered)
        *m_gathered += bytes;
    else
        m_write(bytes);
}

void TerminalState::inOneWrite(const std::function<void()> &send)
{
    if (m_gathered) {
        send();
        return;
    }
    QByteArray gathered;
    m_gathered = &gathered;
    send();
    m_gathered = nullptr;
    if (!gathered.isEmpty())
        m_write(gathered);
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
    // Text that goes on from the last read's, which UTF-8's own decoder took, goes on there, as
    // it would in one read: the general path takes it.
    const bool continuesUtf8 = m_resumeCharacter && m_textInUtf8;
    if (m_textBudget == 0 && m_single == 0 && !m_mode.insert && asciiSet && !continuesUtf8) {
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
    m_textInUtf8 = false;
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
        int width = lineEnd();
        if (m_atPhantom || m_pos.col + 1 > width) {
            m_screen.setWraps(m_pos.row);
            const int start = lineStart();
            lineFeed();
            m_pos.col = start;
            m_atPhantom = false;
            width = lineEnd();
        }
        const LineInfo &info = m_lineInfo[static_cast<size_t>(m_pos.row)];
        const int room = width - m_pos.col;
        if (room <= 0) {
            // A double-width row of a grid one column wide holds nothing: as glyph by glyph,
            // each character goes where the cursor stands, after a line feed of its own.
            m_screen.putAscii(m_pos.row, m_pos.col, bytes + at, 1, m_protectedCell,
                              info.doubleWidth, info.doubleHeight);
            last = m_pos;
            ++at;
            if (m_mode.autowrap)
                m_atPhantom = true;
            continue;
        }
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
    // As libvterm: text that begins with ASCII goes to the set's decoder, text that begins with
    // a byte from 0x80 to UTF-8's own (a character left unfinished before a control stays in
    // progress there). But text that goes on from where the last read's text ended goes on in
    // the decoder that took it, as one read's text would: a character cut there is finished, or
    // ended as U+FFFD, as in one read.
    Decoder &set = m_sets[static_cast<size_t>(m_gl)];
    const bool continuesWrite = std::exchange(m_resumeCharacter, false);
    Decoder &held = m_textInUtf8 ? m_utf8 : set;
    const bool resume = continuesWrite && !m_single && held.kind == Decoder::Kind::Utf8;
    Decoder &decoder = m_single ? m_sets[static_cast<size_t>(m_single)]
        : resume                ? held
        : !(in[0] & 0x80)       ? set
                                : m_utf8;
    m_textInUtf8 = &decoder == &m_utf8;
    // As libvterm: no more code points than bytes, so a character in progress that turns out
    // invalid leaves the last byte to the next call.
    capacity = static_cast<int>(std::min<size_t>(static_cast<size_t>(capacity), length));
    if (m_single)
        capacity = 1;
    uint32_t *codes = m_codes.data();
    int count = 0;
    size_t eaten = 0;
    decode(decoder, in, eaten, length, codes, count, capacity);
    // C1 controls are dropped, and each code's class is taken once in the same pass: the loops
    // below ask for most of them more than once.
    CharacterClass *classes = m_classes.data();
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        const uint32_t code = codes[k];
        if (isC1(code))
            continue;
        codes[kept] = code;
        classes[kept++] = characterClass(code);
    }
    count = kept;
    if (count == 0)
        return eaten;
    if (m_single)
        m_single = 0;

    int i = 0;
    if (classes[0].combining) {
        // A mark that continues the glyph put last, if the cursor has not moved since.
        // (A glyph in the last columns leaves the cursor on its first, a wide one too: a mark
        // cut from it by a read joins it there, as it would in one read.)
        if (m_pos.row == m_combinePos.row
            && (m_pos.col == m_combinePos.col + m_combineWidth
                || (continuesWrite && m_atPhantom && m_pos.col == m_combinePos.col))) {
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

        const std::optional<Pos> put = putCharacter(chars, width);
        if (put && i == count - 1) {
            // Kept for marks that arrive in the next call.
            m_combineChars.assign(chars, chars + (end - start) + 1);
            m_combineWidth = width;
            m_combinePos = *put;
            m_repeatable = true;
        }
    }
    updateCursor(old, false);
    return eaten;
}

std::optional<TerminalState::Pos> TerminalState::putCharacter(const uint32_t *chars, int width)
{
    if (width > 1 && !m_atPhantom && !m_mode.autowrap && m_pos.col + width > lineEnd()) {
        // As xterm: with no wrap, a character too wide for what is left of the row is left
        // out, and the cursor stays in the last column.
        m_pos.col = std::max(0, lineEnd() - 1);
        return std::nullopt;
    }
    if (m_atPhantom || m_pos.col + width > lineEnd()) {
        // The row goes on in the next: a copy joins the two.
        m_screen.setWraps(m_pos.row);
        const int start = lineStart();
        lineFeed();
        m_pos.col = start;
        m_atPhantom = false;
    }
    if (m_mode.insert)
        scroll(m_pos.row, m_pos.row + 1, m_pos.col, lineEnd(), 0, -1);
    putGlyph(chars, width, m_pos);
    const Pos put = m_pos;
    if (const int end = lineEnd(); m_pos.col + width >= end) {
        if (m_mode.autowrap)
            m_atPhantom = true;
        else if (width > 1 && m_pos.col + width == end)
            m_pos.col += width - 1; // as xterm: in the last column, past a wide one too
    } else {
        m_pos.col += width;
    }
    return put;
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
    // An empty rectangle (a double-width row narrower than where the cursor stands) moves
    // nothing.
    if ((!downward && !rightward) || endRow <= startRow || endCol <= startCol)
        return;
    const int rows = endRow - startRow;
    downward = std::clamp(downward, -rows, rows);
    const int cols = endCol - startCol;
    rightward = std::clamp(rightward, -cols, cols);
    if (startCol == 0 && endCol == m_columns && rightward == 0 && m_lineInfoSet) {
        // The marks go with their lines, and the rows left behind are single-width lines, as
        // in xterm (libvterm 0.1.4 left them their old marks, so every line scrolled into such
        // a row was drawn double again). Set before the screen moves its rows: it erases the
        // rows left behind in their marks.
        auto info = m_lineInfo.begin();
        if (downward > 0) {
            std::move(info + startRow + downward, info + endRow, info + startRow);
            std::fill(info + endRow - downward, info + endRow, LineInfo {});
        } else {
            std::move_backward(info + startRow, info + endRow + downward, info + endRow);
            std::fill(info + startRow, info + startRow - downward, LineInfo {});
        }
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
    if (info.doubleWidth || info.doubleHeight != 0)
        m_lineInfoSet = true;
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
            m_pos.col = lineStart();
        break;
    case 0x0D:
        m_pos.col = lineStart();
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
        m_pos.col = lineStart();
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
            // As xterm: every line single-width, then filled.
            const uint32_t e[] = {'E', 0};
            for (int row = 0; row < m_rows; ++row)
                setLineInfo(row, false, 0, 0);
            for (int row = 0; row < m_rows; ++row) {
                for (int col = 0; col < rowWidth(row); ++col)
                    putGlyph(e, 1, {row, col});
            }
            // As xterm: the margins and origin mode go, and the cursor goes home.
            m_top = 0;
            m_bottom = -1;
            m_left = 0;
            m_right = -1;
            m_mode.origin = false;
            const Pos old = m_pos;
            m_pos = {};
            m_atPhantom = false;
            updateCursor(old, true);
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
    m_mode.bracketPaste = false;
    m_mode.reportFocus = false;
    m_mouseFlags = 0;
    m_ctrl8bit = false;
    for (int col = 0; col < m_columns; ++col)
        m_tabStops[static_cast<size_t>(col)] = col % 8 == 0;
    for (int row = 0; row < m_rows; ++row)
        setLineInfo(row, true, 0, 0);
    std::fill(m_otherLineInfo.begin(), m_otherLineInfo.end(), LineInfo {});
    resetPen();
    m_sets.fill(Decoder {});
    m_gl = 0;
    m_gr = 2;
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

void TerminalState::letGoOfRegion()
{
    m_top = 0;
    m_bottom = -1;
    m_atPhantom = false;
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
    // The marks as they were: when the screen sends its top lines into the scrollback, the
    // lines left move up with theirs.
    const std::vector<LineInfo> oldLineInfo = m_lineInfoSet ? m_lineInfo : std::vector<LineInfo> {};
    if (rows != m_rows) {
        m_lineInfo.resize(static_cast<size_t>(rows));
        m_otherLineInfo.resize(static_cast<size_t>(rows));
    }
    m_rows = rows;
    m_columns = columns;
    if (m_bottom > -1)
        m_bottom = std::min(m_bottom, m_rows);
    if (m_right > -1)
        m_right = std::min(m_right, m_columns);
    // Margins that no longer hold a region (two lines, one column) on the new grid go, as a
    // region the program sets must hold one: scrolls and moves then stay inside the grid.
    if (scrollBottom() <= m_top + 1) {
        m_top = 0;
        m_bottom = -1;
    }
    if ((m_right > -1 ? m_right : m_columns) <= m_left) {
        m_left = 0;
        m_right = -1;
    }
    // The saved cursor comes back inside the grid.
    m_saved.pos.row = std::clamp(m_saved.pos.row, 0, rows - 1);
    m_saved.pos.col = std::min(m_saved.pos.col, columns - 1);
    int rowDelta = 0;
    m_screen.resize(rows, columns, &rowDelta);
    if (rowDelta < 0 && m_lineInfoSet) {
        for (int row = 0; row < rows; ++row) {
            const auto from = static_cast<size_t>(row - rowDelta);
            m_lineInfo[static_cast<size_t>(row)]
                = from < oldLineInfo.size() ? oldLineInfo[from] : LineInfo {};
        }
    }
    if (m_atPhantom && m_pos.col < columns - 1) {
        m_atPhantom = false;
        ++m_pos.col;
    }
    // The cursor's line may have gone into the scrollback with those above it: it stays on top.
    m_pos.row = std::clamp(m_pos.row + rowDelta, 0, rows - 1);
    m_pos.col = std::min(m_pos.col, columns - 1);
    updateCursor(old, true);
}
