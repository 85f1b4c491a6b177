// A pane's emulator from any output: the input's bytes cut into the reads it decides, with the
// resizes it decides between them, fed to a surface, which libvterm's own state and screen
// layers read beside it as the oracle. After each read that ends between two sequences, every
// cell, the cursor, the title, the alternate screen, the replies and the newest lines of the
// scrollback agree. The pane does some things as xterm does on purpose; for each the reference is
// given what makes libvterm do the same, or the comparison ends there (each is named below, with
// why). A second surface takes the same reads and resizes with nothing added, and its cursor,
// cells, rows and scrollback stay inside their bounds, under the sanitizers.
#include "agents/terminal/terminal_character_width.h"
#include "agents/terminal/terminal_surface.h"
#include "tallowin_kit/text_rules.h"

#include "fuzz_support.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

namespace {

// --- libvterm, as panes used it before they kept their own state and screen ---

class Reference
{
public:
    Reference(int rows, int columns)
        : m_vt(vterm_new(rows, columns))
        , m_watch(vterm_new(rows, columns))
    {
        vterm_set_utf8(m_vt, 1);
        vterm_output_set_callback(m_vt, output, this);
        m_screen = vterm_obtain_screen(m_vt);
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, setTermProp, bell, nullptr, pushLine, nullptr,
        };
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
        // The screen layer tells a scroll as an erase where it moves the whole region (one row's,
        // or scrolls merged between two writes), and no scroll of the alternate screen's at
        // all: libvterm's state layer alone, over the same bytes, tells each one.
        vterm_set_utf8(m_watch, 1);
        vterm_output_set_callback(
            m_watch, [](const char *, size_t, void *) {}, nullptr);
        static const VTermStateCallbacks watching = {
            nullptr,
            nullptr,
            scrollRect,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            // The state keeps a line's marks only when told to.
            [](int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; },
        };
        vterm_state_set_callbacks(vterm_obtain_state(m_watch), &watching, this);
        vterm_state_reset(vterm_obtain_state(m_watch), 1);
    }
    ~Reference()
    {
        vterm_free(m_watch);
        vterm_free(m_vt);
    }
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    void write(const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        vterm_input_write(m_vt, bytes.constData(), size_t(bytes.size()));
        vterm_screen_flush_damage(m_screen);
        vterm_input_write(m_watch, bytes.constData(), size_t(bytes.size()));
    }
    void resize(int rows, int columns)
    {
        vterm_set_size(m_vt, rows, columns);
        vterm_screen_flush_damage(m_screen);
        vterm_set_size(m_watch, rows, columns);
    }
    VTermPos cursor() const
    {
        VTermPos pos {};
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
        return pos;
    }
    bool doubleWidth(int row) const
    {
        return vterm_state_get_lineinfo(vterm_obtain_state(m_vt), row)->doublewidth;
    }
    // Some row is a double-width or double-height line.
    bool anyMarks() const { return anyMarksIn(m_vt); }
    TerminalCell cell(int row, int column) const
    {
        VTermScreenCell in {};
        vterm_screen_get_cell(m_screen, VTermPos {row, column}, &in);
        return convert(in);
    }

    bool altScreen = false;
    bool cursorVisible = true;
    // A scroll moved or erased lines while some row was a double-width or double-height line.
    bool scrolledWithMarks = false;
    QString title;
    QByteArray replies;
    std::vector<TerminalLine> scrollback;
    quint64 pushed = 0;

private:
    static bool anyMarksIn(VTerm *vt)
    {
        int rows = 0;
        int columns = 0;
        vterm_get_size(vt, &rows, &columns);
        for (int row = 0; row < rows; ++row) {
            const VTermLineInfo *info = vterm_state_get_lineinfo(vterm_obtain_state(vt), row);
            if (info->doublewidth || info->doubleheight)
                return true;
        }
        return false;
    }
    TerminalCell convert(const VTermScreenCell &in) const
    {
        TerminalCell out;
        const bool continuation = in.chars[0] == 0xFFFFFFFF;
        for (int i = 0; !continuation && i < VTERM_MAX_CHARS_PER_CELL && in.chars[i] != 0; ++i)
            out.text += TallowinKit::TextRules::textOfCodePoint(in.chars[i]);
        out.width = continuation ? 0 : in.width;
        out.bold = in.attrs.bold;
        out.italic = in.attrs.italic;
        out.underline = in.attrs.underline != 0;
        out.reverse = in.attrs.reverse;
        out.strike = in.attrs.strike;
        out.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&in.fg);
        out.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&in.bg);
        VTermColor fg = in.fg;
        VTermColor bg = in.bg;
        vterm_screen_convert_color_to_rgb(m_screen, &fg);
        vterm_screen_convert_color_to_rgb(m_screen, &bg);
        out.foreground = QColor(fg.rgb.red, fg.rgb.green, fg.rgb.blue);
        out.background = QColor(bg.rgb.red, bg.rgb.green, bg.rgb.blue);
        return out;
    }
    static Reference *of(void *user) { return static_cast<Reference *>(user); }
    static void output(const char *bytes, size_t length, void *user)
    {
        of(user)->replies.append(bytes, qsizetype(length));
    }
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        Reference *self = of(user);
        if (prop == VTERM_PROP_ALTSCREEN)
            self->altScreen = value->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursorVisible = value->boolean;
        if (prop == VTERM_PROP_TITLE)
            self->title = QString::fromUtf8(value->string);
        return 1;
    }
    static int bell(void *) { return 1; }
    static int scrollRect(VTermRect, int, int, void *user)
    {
        Reference *self = of(user);
        self->scrolledWithMarks = self->scrolledWithMarks || anyMarksIn(self->m_watch);
        // Taken, as the screen layer takes it: the state has no cells to move.
        return 1;
    }
    static int pushLine(int columns, const VTermScreenCell *cells, void *user)
    {
        Reference *self = of(user);
        int used = columns;
        while (used > 0 && cells[used - 1].chars[0] == 0
               && VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg))
            --used;
        TerminalLine line;
        for (int c = 0; c < used; ++c)
            line.push_back(self->convert(cells[c]));
        self->scrollback.push_back(std::move(line));
        if (self->scrollback.size() > size_t(TerminalSurface::scrollbackLimit))
            self->scrollback.erase(self->scrollback.begin());
        ++self->pushed;
        return 1;
    }

    VTerm *m_vt;
    VTerm *m_watch;
    VTermScreen *m_screen;
};

// --- What the pane does as xterm does, told to the reference ---

// The four character sets a slot may hold, as the pane knows them.
enum class CharSet { Utf8, Ascii, DecDrawing, Uk };

// Reads the output the way libvterm 0.1.4's parser does (a NUL and a delete are dropped
// everywhere, a cancel ends anything, an escape opens a sequence, other controls run where the
// parser is, a bell ends a string), and hands the reference every sequence whole, with what
// makes libvterm do what the pane does. It keeps what libvterm's state does not tell: margins,
// modes, character sets and the saved cursor's sets. `diverged` says why the comparison ends
// (the rest of the input is then only fed, not compared).
class Translator
{
public:
    Translator(Reference &reference, const QByteArray &stream, int rows, int columns)
        : m_reference(reference)
        , m_stream(stream)
        , m_rows(rows)
        , m_columns(columns)
    { }

    // Reads the stream up to `end`; true when the reference then has everything the pane has
    // (no sequence or character open, and no mark about to join the last character).
    bool readTo(qsizetype end);
    // Bytes the pane is fed with no counterpart in the stream (a resize's fixes): read whole.
    void inject(const QByteArray &bytes);
    // The same for the pane's letting go of the top and bottom margins on a resize, which holds
    // on a grid of any size.
    void injectRegionLetGo(const QByteArray &bytes)
    {
        m_lettingGoOfRegion = true;
        inject(bytes);
        m_lettingGoOfRegion = false;
    }
    void resize(int rows, int columns);
    // An open string is known to be cut by a read here (the surface then holds it or, past its
    // limit, lets the parser drop it).
    void readEndsAt(qsizetype end);

    std::string diverged;

private:
    enum class At {
        Ground,
        Escape,
        CsiLeader,
        CsiArguments,
        CsiIntermediate,
        String,
        StringEscape,
        Payload,
        PayloadEscape
    };

    void step(char c, qsizetype index);
    // `ended`: a byte that is no text (a control, an escape, a NUL or a delete) follows.
    void text(qsizetype from, qsizetype to, bool ended);
    // Ends what `out` leaves unfinished as U+FFFD when `ended`, or keeps it back.
    void endOrHold(QByteArray &out, bool ended);
    void control(char c);
    void escape(const QByteArray &sequence);
    void csi(const QByteArray &sequence);
    void string(const QByteArray &sequence);
    // What the reference is given is written in as few writes as the comparison allows: libvterm
    // reads a character cut by a write otherwise than in one, where the pane reads it whole.
    void send(const QByteArray &bytes)
    {
        // Past a divergence libvterm is no longer compared, nor fed (what it is not given
        // cannot take it outside its tables).
        if (diverged.empty())
            m_pending += bytes;
    }

public:
    // Writes what is pending, before the reference is asked anything.
    void flush()
    {
        static const bool shown = qEnvironmentVariableIsSet("FUZZ_SHOW_REFERENCE");
        if (shown && !m_pending.isEmpty())
            std::fprintf(stderr, "reference <- %s\n", Fuzz::printable(m_pending, 100000).c_str());
        if (diverged.empty())
            m_reference.write(m_pending);
        m_pending.clear();
        // As xterm, the pane makes the rows a scroll leaves behind single-width lines; libvterm
        // leaves them their marks.
        if (m_reference.scrolledWithMarks)
            diverge("a scroll with double-width or double-height lines");
    }

private:
    void restoreSets();
    void saveSets();
    // A control sequence the pane reads and ignores, as xterm does, and libvterm would take: it
    // is given one it does not know instead, which ends what a character's marks join there as
    // any sequence does.
    // The pane keeps the cursor inside its row after some of the sequences it ignores (a mode
    // sequence that names no mode) and not after others; libvterm ignores the stand-in, and
    // leaves a cursor past a double-width line's end there.
    void ignoredSequence()
    {
        flush();
        const VTermPos pos = m_reference.cursor();
        if (m_reference.doubleWidth(pos.row) && pos.col >= m_columns / 2)
            diverge("an ignored sequence with the cursor past a double-width line's end");
        send("\x1b[>9Z");
    }
    // As xterm, the pane lets go of the left and right margins with their mode; libvterm keeps
    // them for the next time it is set, and lets go of them only by a DECSLRM, which puts the
    // cursor home: it is put back.
    void letGoOfSideMargins();
    bool cursorInRegion();
    // As xterm, inside side margins in force the pane begins a line (at a CR, a NEL, CNL, CPL,
    // a line feed in new-line mode, a wrap) at the left margin and ends it (where text wraps,
    // stops with no wrap, or is pushed out in insert mode) at the right one; libvterm 0.1.4
    // keeps to the grid's edges for all of these and cannot be told otherwise, so the comparison
    // ends where one of them may meet the margins.
    bool sideMarginsInForce() const
    {
        return m_leftRightMargins && (m_left > 0 || (m_right > -1 && m_right < m_columns));
    }
    void lineStartInsideSideMargins()
    {
        if (m_leftRightMargins && m_left > 0)
            diverge("a line begun inside side margins");
    }
    void textInsideSideMargins(qsizetype length);
    void diverge(const std::string &why)
    {
        if (diverged.empty())
            diverged = why;
    }

    Reference &m_reference;
    const QByteArray m_stream;
    QByteArray m_pending;
    qsizetype m_read = 0;
    int m_rows;
    int m_columns;
    At m_at = At::Ground;
    // The sequence being read, from its escape, without the controls that ran inside it.
    QByteArray m_sequence;
    qsizetype m_stringStart = 0;
    bool m_stringDropped = false;
    // Where the last escape began, and the controls after one inside a payload.
    qsizetype m_escapeStart = 0;
    QByteArray m_payloadControls;
    // Where the text not yet handed to the reference begins.
    qsizetype m_textStart = -1;

    // What libvterm's state keeps and does not tell, as the pane keeps it.
    int m_top = 0;
    int m_bottom = -1;
    bool m_lettingGoOfRegion = false;
    // The text handed over last, at the end of the stream, left a character unfinished, kept
    // back: what the pane is fed after the stream (a resize's fixes) ends it.
    bool m_heldUnfinished = false;
    int m_left = 0;
    int m_right = -1;
    bool m_origin = false;
    bool m_autowrap = true;
    bool m_leftRightMargins = false;
    bool m_insert = false;
    bool m_newline = false;
    bool m_altScreen = false;
    bool m_repeatable = false;
    // The last glyph handed over may be a combining mark that began its text.
    bool m_markAlone = false;
    // The width of the last character handed over (0 where it is not known).
    int m_lastWidth = 0;
    std::array<CharSet, 4> m_sets {CharSet::Utf8, CharSet::Utf8, CharSet::Utf8, CharSet::Utf8};
    int m_gl = 0;
    int m_gr = 1;
    bool m_singleShift = false;
    std::array<CharSet, 4> m_savedSets {CharSet::Utf8, CharSet::Utf8, CharSet::Utf8, CharSet::Utf8};
    int m_savedGl = 0;
    int m_savedGr = 1;
};

// The pane holds an open string of up to this many bytes for the rest of it to come.
constexpr qsizetype heldStringLimit = 4096;

// A byte an escape goes on past: one the parser drops (a byte from 0x80 among them) or runs
// inside it.
bool insideEscape(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && u != 0x18 && u != 0x1A && u != 0x1B) || u >= 0x7F;
}

bool isIntermediate(char c)
{
    return c >= 0x20 && c <= 0x2F;
}

// The bytes of a UTF-8 character starting at `at` that is whole in `bytes` (0 when it is not a
// valid one), and its code point.
int utf8Character(const QByteArray &bytes, qsizetype at, char32_t &code)
{
    const auto lead = static_cast<unsigned char>(bytes.at(at));
    int length = lead < 0x80 ? 1
        : lead < 0xC2        ? 0
        : lead < 0xE0        ? 2
        : lead < 0xF0        ? 3
        : lead < 0xF5        ? 4
                             : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(bytes.at(at + k));
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}

// How many bytes at the end of `bytes` are a character left unfinished (a start and fewer
// continuations than it takes), as libvterm's decoder reads them.
qsizetype unfinishedAtEnd(const QByteArray &bytes)
{
    for (qsizetype back = 1; back <= std::min<qsizetype>(4, bytes.size()); ++back) {
        const auto c = static_cast<unsigned char>(bytes.at(bytes.size() - back));
        if ((c & 0xC0) == 0x80)
            continue;
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        return back < length ? back : 0;
    }
    return 0;
}

// A control sequence (whole or cut) with the arguments past the sixteenth dropped: libvterm's
// parser writes past its table at a seventeenth, and the pane drops them (as xterm drops those
// past its own limit).
QByteArray withinArgumentTable(const QByteArray &sequence)
{
    if (!sequence.startsWith("\x1b["))
        return sequence;
    QByteArray out = sequence.left(2);
    int separators = 0;
    bool arguments = true;
    for (qsizetype i = 2; i < sequence.size(); ++i) {
        const char c = sequence[i];
        const bool argument = (c >= '0' && c <= '9') || c == ';' || c == ':';
        if (!argument && !(c >= 0x3C && c <= 0x3F))
            arguments = false;
        if (arguments && argument) {
            if ((c == ';' || c == ':') && ++separators >= 16)
                continue;
            if (separators >= 16)
                continue;
        }
        out += c;
    }
    return out;
}

bool isTextByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u != 0x7F;
}

void Translator::step(char c, qsizetype index)
{
    const auto u = static_cast<unsigned char>(c);
    // The payload of an application program command, privacy message or start of string: the
    // surface drops it before its state reads anything (libvterm prints it); it ends at ST, a
    // cancel or a substitute, and any other escape ends it too and opens a sequence of its own
    // (the controls the escape goes on past run in it).
    if (m_at == At::Payload) {
        if (c == '\x1b') {
            m_at = At::PayloadEscape;
            m_escapeStart = index;
            m_payloadControls.clear();
        } else if (u == 0x18 || u == 0x1A) {
            m_at = At::Ground;
        }
        return;
    }
    if (m_at == At::PayloadEscape) {
        if (insideEscape(c)) {
            m_payloadControls += c;
            return;
        }
        m_at = At::Ground;
        if (c == '\\')
            return;
        step('\x1b', m_escapeStart);
        for (const char control : std::exchange(m_payloadControls, {}))
            step(control, m_escapeStart);
        step(c, index);
        return;
    }
    // A NUL or a delete inside text is dropped there: the text goes on around it in one read.
    if (m_at == At::Ground && (isTextByte(c) || u == 0x00 || u == 0x7F)) {
        if (m_textStart < 0)
            m_textStart = index;
        return;
    }
    if (m_textStart >= 0) {
        text(m_textStart, index, true);
        m_textStart = -1;
    }
    if (u == 0x00 || u == 0x7F)
        return;
    if (u == 0x18 || u == 0x1A) {
        // A cancel ends what is open, which does nothing then (it is not handed over: an escape
        // left alone would open a sequence with what follows).
        m_sequence.clear();
        m_at = At::Ground;
        send(QByteArray(1, c));
        return;
    }
    if (u == 0x1B) {
        if (m_at == At::String) {
            m_sequence += c;
            m_at = At::StringEscape;
            return;
        }
        m_escapeStart = index;
        // An unfinished sequence is let go at the escape, and does nothing: a string too, when
        // its escape is followed by another (libvterm applies a string at ST or a bell alone).
        m_sequence = QByteArray(1, c);
        m_at = At::Escape;
        return;
    }
    // As xterm, a bell ends a command after its escape too, the escape dropped; in a device
    // control string it is payload (only ST ends one), which libvterm would end there: it is
    // handed the byte the pane's parser is handed in its place, which no request holds; after
    // the string's escape it is a control there, as any other.
    const bool dcs = m_sequence.startsWith("\x1bP");
    if (u == 0x07 && m_at == At::String && dcs) {
        m_sequence += '~';
        return;
    }
    const bool bellEnds = (m_at == At::String || m_at == At::StringEscape) && !dcs;
    if (u == 0x07 && m_at == At::StringEscape && bellEnds)
        m_sequence.chop(1);
    if (u < 0x20 && !(u == 0x07 && bellEnds)) {
        // A control runs where the parser is, the sequence going on around it; as xterm, the
        // pane runs none inside a string (libvterm would), but one between its escape and what
        // follows it.
        if (m_at != At::String)
            control(c);
        return;
    }
    switch (m_at) {
    case At::Ground:
        return;
    case At::StringEscape:
        if (c == '\\' || u == 0x07) {
            string(m_sequence + c);
            m_sequence.clear();
            m_at = At::Ground;
            return;
        }
        // The string is let go at the escape, which opens a sequence of its own (libvterm applies
        // a string at ST or a bell alone: not handed over, so that nothing reads on in it).
        m_sequence = "\x1b";
        m_at = At::Escape;
        [[fallthrough]];
    case At::Escape:
        // The parser (libvterm's, the pane's too) passes over a byte from 0x80 in an escape,
        // which goes on: ESC 0x80 8 restores the cursor.
        if (u >= 0x80)
            return;
        m_sequence += c;
        // `[`, `]` and `P` open their sequences after intermediates too, which are then lost.
        if (c == '[') {
            m_sequence = "\x1b[";
            m_at = At::CsiLeader;
        } else if (c == ']' || c == 'P') {
            m_sequence = QByteArray("\x1b") + c;
            m_at = At::String;
            m_stringStart = index - 1;
            m_stringDropped = false;
        } else if (m_sequence.size() == 2 && (c == '_' || c == '^' || c == 'X')) {
            m_sequence.clear();
            m_at = At::Payload;
        } else if (u >= 0x30 && u < 0x7F) {
            escape(m_sequence);
            m_sequence.clear();
            m_at = At::Ground;
        }
        return;
    case At::CsiLeader:
        if (u >= 0x3C && u <= 0x3F) {
            m_sequence += c;
            return;
        }
        [[fallthrough]];
    case At::CsiArguments:
        if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
            m_sequence += c;
            m_at = At::CsiArguments;
            return;
        }
        [[fallthrough]];
    case At::CsiIntermediate:
        m_sequence += c;
        if (isIntermediate(c)) {
            m_at = At::CsiIntermediate;
            return;
        }
        if (u >= 0x40 && u <= 0x7E)
            csi(m_sequence);
        else
            send(withinArgumentTable(m_sequence));
        m_sequence.clear();
        m_at = At::Ground;
        return;
    case At::String:
        if (u == 0x07) {
            string(m_sequence + c);
            m_sequence.clear();
            m_at = At::Ground;
            return;
        }
        m_sequence += c;
        return;
    case At::Payload:
    case At::PayloadEscape:
        return;
    }
}

void Translator::control(char c)
{
    if (c == '\r' || c == '\x85' || (m_newline && (c == '\n' || c == '\v' || c == '\f')))
        lineStartInsideSideMargins();
    switch (c) {
    case 0x0E:
        m_gl = 1;
        break;
    case 0x0F:
        m_gl = 0;
        break;
    default:
        break;
    }
    send(QByteArray(1, c));
}

void Translator::textInsideSideMargins(qsizetype length)
{
    if (!sideMarginsInForce())
        return;
    flush();
    const int right = m_right > -1 ? std::min(m_right, m_columns) : m_columns;
    // No more columns than bytes: text that cannot reach the right margin (or the edge, right
    // of it) neither wraps nor stops there.
    if (m_insert || m_reference.cursor().col + length >= right)
        diverge("text that may reach a side margin");
}

bool Translator::cursorInRegion()
{
    flush();
    const VTermPos pos = m_reference.cursor();
    const int bottom = m_bottom > -1 ? m_bottom : m_rows;
    const int left = m_leftRightMargins ? m_left : 0;
    const int right = m_leftRightMargins && m_right > -1 ? m_right : m_columns;
    return pos.row >= m_top && pos.row < bottom && pos.col >= left && pos.col < right;
}

void Translator::letGoOfSideMargins()
{
    flush();
    const VTermPos pos = m_reference.cursor();
    const int width = m_reference.doubleWidth(pos.row) ? m_columns / 2 : m_columns;
    // A wrap waiting at the row's end would be lost by the move back.
    if (pos.col >= width - 1)
        diverge("the side margins let go of with the cursor at the row's end");
    m_left = 0;
    m_right = -1;
    send("\x1b[s\x1b[" + QByteArray::number(pos.row - (m_origin ? m_top : 0) + 1) + ";"
         + QByteArray::number(pos.col + 1) + "H");
}

void Translator::saveSets()
{
    m_savedSets = m_sets;
    m_savedGl = m_gl;
    m_savedGr = m_gr;
}

// As xterm, the pane brings back the character sets and shifts saved with the cursor; libvterm
// keeps the ones in force. They are designated again for it.
void Translator::restoreSets()
{
    static const char slots[] = {'(', ')', '*', '+'};
    QByteArray again;
    for (size_t slot = 0; slot < 4; ++slot) {
        if (m_sets[slot] == m_savedSets[slot])
            continue;
        switch (m_savedSets[slot]) {
        case CharSet::Utf8:
            // libvterm has no designation back to UTF-8: a reset would lose the rest.
            diverge("a restored cursor brings back UTF-8 in a set libvterm holds otherwise");
            break;
        case CharSet::Ascii:
            again += QByteArray("\x1b") + slots[slot] + 'B';
            break;
        case CharSet::DecDrawing:
            again += QByteArray("\x1b") + slots[slot] + '0';
            break;
        case CharSet::Uk:
            again += QByteArray("\x1b") + slots[slot] + 'A';
            break;
        }
    }
    m_sets = m_savedSets;
    static const char *shiftsLeft[] = {"\x0f", "\x0e", "\x1bn", "\x1bo"};
    static const char *shiftsRight[] = {"", "\x1b~", "\x1b}", "\x1b|"};
    if (m_gl != m_savedGl)
        again += shiftsLeft[m_savedGl];
    if (m_gr != m_savedGr)
        again += shiftsRight[m_savedGr];
    m_gl = m_savedGl;
    m_gr = m_savedGr;
    send(again);
}

void Translator::escape(const QByteArray &sequence)
{
    const char final = sequence.back();
    const QByteArray intermediates = sequence.mid(1, sequence.size() - 2);
    if (intermediates.isEmpty() && final == 'E')
        lineStartInsideSideMargins();
    if (intermediates.size() == 1 && QByteArray("()*+").contains(intermediates[0])) {
        const int slot = int(QByteArray("()*+").indexOf(intermediates[0]));
        if (final == 'B')
            m_sets[size_t(slot)] = CharSet::Ascii;
        else if (final == '0')
            m_sets[size_t(slot)] = CharSet::DecDrawing;
        else if (final == 'A')
            m_sets[size_t(slot)] = CharSet::Uk;
        send(sequence);
        return;
    }
    if (intermediates == "#" && final == '8') {
        // As xterm, DECALN makes every line single-width first; libvterm keeps the marks.
        flush();
        send("\x1b[?6l");
        for (int row = 0; row < m_rows; ++row) {
            if (m_reference.doubleWidth(row))
                send("\x1b[" + QByteArray::number(row + 1) + ";1H\x1b#5");
        }
        send(sequence);
        // As xterm: DECALN lets go of the margins and origin mode and puts the cursor home.
        // libvterm keeps side margins set while their mode is off (and brings them back with
        // it): they are let go of too.
        send("\x1b[?6l\x1b[r\x1b[s\x1b[H");
        m_top = 0;
        m_bottom = -1;
        m_left = 0;
        m_right = -1;
        m_origin = false;
        return;
    }
    if (intermediates == "#" && final == '5') {
        // As xterm, a double-width line keeps the cells it does not show, and shows them again
        // once single-width; libvterm erases them when the line becomes double-width.
        flush();
        if (m_reference.doubleWidth(m_reference.cursor().row))
            diverge("a double-width line made single-width again");
    }
    if (intermediates == "#" && (final == '3' || final == '4' || final == '6') && m_columns < 4) {
        // A double-width line of one column: libvterm neither wraps in it nor keeps to it.
        diverge("a double-width line of one column");
        return;
    }
    if (!intermediates.isEmpty()) {
        send(sequence);
        return;
    }
    switch (final) {
    case '7':
        saveSets();
        break;
    case '8':
        send(sequence);
        restoreSets();
        return;
    case 'c':
        m_top = 0;
        m_bottom = -1;
        m_left = 0;
        m_right = -1;
        m_origin = false;
        m_autowrap = true;
        m_leftRightMargins = false;
        m_insert = false;
        m_newline = false;
        m_altScreen = false;
        m_sets.fill(CharSet::Utf8);
        m_gl = 0;
        m_gr = 1;
        saveSets();
        break;
    case 'n':
        m_gl = 2;
        break;
    case 'o':
        m_gl = 3;
        break;
    case '~':
        m_gr = 1;
        break;
    case '}':
        m_gr = 2;
        break;
    case '|':
        m_gr = 3;
        break;
    case 'N':
    case 'O':
        m_singleShift = true;
        break;
    default:
        break;
    }
    send(sequence);
}

void Translator::csi(const QByteArray &sequence)
{
    // The arguments, the leader and the intermediates.
    qsizetype at = 2;
    QByteArray leader;
    while (at < sequence.size() && sequence[at] >= 0x3C && sequence[at] <= 0x3F)
        leader += sequence[at++];
    QByteArray arguments;
    while (at < sequence.size()
           && ((sequence[at] >= '0' && sequence[at] <= '9') || sequence[at] == ';'
               || sequence[at] == ':'))
        arguments += sequence[at++];
    const QByteArray intermediates = sequence.mid(at, sequence.size() - at - 1);
    const char final = sequence.back();
    arguments = withinArgumentTable("\x1b[" + arguments).mid(2);
    // As xterm, the pane ignores a control sequence other than the pen's that has a
    // sub-parameter; libvterm takes its numbers as parameters of their own.
    if (arguments.contains(':') && !(leader.isEmpty() && intermediates.isEmpty() && final == 'm')) {
        ignoredSequence();
        return;
    }
    // Each number as the parser reads it (libvterm's, the pane's too): wrapping past its range,
    // then kept to 31 bits, the highest of which means none was given. libvterm adds a count or
    // a place that large to its cursor's and overflows, where the pane keeps to the grid: each
    // is handed over as at most 2^20 and its low byte (both take a colour's part by its low
    // byte), which no grid reaches, nor any mode or look.
    // A mode's report request is the exception: both answer with the number asked, which
    // neither adds to anything, and it is handed over as it came (within 31 bits).
    const bool modeRequest = intermediates == "$" && final == 'p';
    QByteArray within;
    for (qsizetype i = 0; i < arguments.size();) {
        if (arguments[i] == ';' || arguments[i] == ':') {
            within += arguments[i++];
            continue;
        }
        uint64_t value = 0;
        for (; i < arguments.size() && arguments[i] != ';' && arguments[i] != ':'; ++i)
            value = value * 10 + uint64_t(arguments[i] - '0');
        value &= 0x7FFFFFFF;
        if (value != 0x7FFFFFFF)
            within += QByteArray::number(qulonglong(
                value > (1u << 20) && !modeRequest ? (1u << 20) | (value & 0xFF) : value));
    }
    arguments = within;
    if (leader.isEmpty() && intermediates.isEmpty() && final == 'm' && arguments.contains(':')) {
        // As xterm, the pane reads a colour's colon form by its own sub-parameters: 38:2 with a
        // colour space (empty too) before red, green and blue or with none, a part left empty as
        // 0, and 38:5 with its index; one with too few parts, or of another kind, changes
        // nothing. libvterm reads no colour space: it is handed the colour as the pane took it,
        // or nothing for one the pane ignores.
        QList<QByteArray> parts = arguments.split(';');
        QList<QByteArray> kept;
        for (const QByteArray &part : parts) {
            const QList<QByteArray> subs = part.split(':');
            if (subs.size() < 2 || (subs[0] != "38" && subs[0] != "48")) {
                kept.append(part);
                continue;
            }
            auto value = [&](qsizetype k) { return subs[k].isEmpty() ? QByteArray("0") : subs[k]; };
            if (subs[1] == "2" && subs.size() >= 5) {
                const qsizetype red = subs.size() >= 6 ? 3 : 2;
                kept.append(subs[0] + ":2:" + value(red) + ":" + value(red + 1) + ":"
                            + value(red + 2));
            } else if (subs[1] == "5" && subs.size() >= 3 && !subs[2].isEmpty()) {
                kept.append(subs[0] + ":5:" + subs[2]);
            }
        }
        if (kept.isEmpty()) {
            ignoredSequence();
            return;
        }
        arguments = kept.join(';');
    }
    if (leader.isEmpty() && intermediates.isEmpty() && final == 'm' && !arguments.contains(':')) {
        // A colour at the end of a pen's list that lacks its arguments (`38`, `38;5`, `38;2;1;2`;
        // one with sub-parameters among them counts them as the pane does, and is handed over)
        // is ignored by the pane, as xterm ignores it; libvterm reads what it lacks from the
        // arguments of the sequence before, left in its table. It is not handed over (nor is
        // the pen's sequence, when it held nothing else: for libvterm that would reset the pen).
        QList<QByteArray> parts = arguments.split(';');
        for (qsizetype k = 0; k < parts.size(); ++k) {
            const QByteArray main = parts[k];
            if (main != "38" && main != "48")
                continue;
            const QByteArray palette = k + 1 < parts.size() ? parts[k + 1] : QByteArray();
            const qsizetype needs = palette == "5" ? 1 : palette == "2" ? 3 : 0;
            if (k + 1 >= parts.size() || k + 1 + needs >= parts.size() + (needs == 0 ? 1 : 0)) {
                parts = parts.mid(0, k);
                if (parts.isEmpty()) {
                    ignoredSequence();
                    return;
                }
                break;
            }
            k += 1 + needs;
        }
        arguments = parts.join(';');
    }
    const QByteArray rebuilt = "\x1b[" + leader + arguments + intermediates + final;
    QList<long> numbers;
    for (const QByteArray &part : arguments.split(';')) {
        const QByteArray digits = part.split(':').first();
        numbers.append(digits.isEmpty() ? -1 : digits.toLong());
    }
    auto number = [&](int i, long fallback) {
        return i < numbers.size() && numbers[i] >= 0 ? numbers[i] : fallback;
    };
    const bool plain = leader.isEmpty() && intermediates.isEmpty();
    const bool dec = leader == "?" && intermediates.isEmpty();

    if ((plain || dec) && (final == 'h' || final == 'l')) {
        // As xterm, every mode a sequence lists is set (libvterm took the first only).
        const bool on = final == 'h';
        bool any = false;
        for (int i = 0; i < numbers.size(); ++i) {
            if (numbers[i] < 0)
                continue;
            any = true;
            const long mode = numbers[i];
            if (dec && mode == 47 && m_altScreen != on) {
                // The pane switches the first alternate screen without clearing it, as xterm;
                // libvterm has no mode 47.
                diverge("mode 47 switches the screen");
                m_altScreen = on;
                continue;
            }
            if (dec && (mode == 47 || mode == 1047 || mode == 1049)
                && (m_altScreen != on || (on && mode != 47))) {
                // As xterm, each screen keeps its own line marks; libvterm keeps one set. The
                // alternate screen cleared again (1047 or 1049 set while it is shown) has
                // single-width lines in the pane and xterm, where libvterm keeps the marks.
                flush();
                if (m_reference.anyMarks())
                    diverge("a screen switch with double-width or double-height lines");
            }
            if (dec && mode == 69 && on) {
                // Setting the side margins' mode makes every line single-width, which shows the
                // cells a double-width line kept in the pane, as in xterm, where libvterm erased
                // them.
                flush();
                if (m_reference.anyMarks())
                    diverge("the side margins' mode set with double-width lines");
            }
            const QByteArray one = "\x1b[" + leader + QByteArray::number(mode) + final;
            if (dec && (mode == 1048 || mode == 1049) && on)
                saveSets();
            send(one);
            if (dec && (mode == 1048 || mode == 1049) && !on)
                restoreSets();
            if (dec && mode == 6)
                m_origin = on;
            else if (dec && mode == 7)
                m_autowrap = on;
            else if (dec && mode == 69)
                m_leftRightMargins = on;
            else if (plain && mode == 4)
                m_insert = on;
            else if (plain && mode == 20)
                m_newline = on;
            else if (dec && (mode == 1047 || mode == 1049))
                m_altScreen = on;
            if (dec && mode == 69 && !on && (m_left != 0 || m_right != -1))
                letGoOfSideMargins();
        }
        if (!any)
            ignoredSequence();
        return;
    }
    if (plain && final == 'r') {
        // As xterm, a region of fewer than two lines is ignored, the cursor left where it is
        // (libvterm takes it as the whole screen's and homes the cursor). What a resize tells
        // libvterm of the margins the pane let go of is taken whole.
        const int top = std::clamp(int(number(0, 1)) - 1, 0, m_rows);
        const long given = numbers.size() < 2 ? 0 : number(1, 0);
        int bottom = given <= 0 ? -1 : int(std::min<long>(given, m_rows));
        if (top == 0 && bottom == m_rows)
            bottom = -1;
        if ((bottom > -1 ? bottom : m_rows) <= top + 1 && !m_lettingGoOfRegion) {
            ignoredSequence();
            return;
        }
        m_top = top;
        m_bottom = bottom;
        // As xterm, a bottom of 0 is the screen's; libvterm takes it for a region of no line and
        // lets go of the margins: it is told the region as the pane took it.
        send("\x1b[" + QByteArray::number(top + 1)
             + (bottom > -1 ? ";" + QByteArray::number(bottom) : QByteArray()) + "r");
        return;
    }
    if (plain && final == 's') {
        // DECSLRM, whatever the mode (libvterm knows no SCOSC, nor the pane). As xterm, margins
        // that hold no column are ignored, the cursor left where it is (libvterm lets go of
        // them, or keeps a right margin past the grid): what the pane took is handed over.
        const int left = std::clamp(int(number(0, 1)) - 1, 0, m_columns);
        const long given = numbers.size() < 2 ? 0 : number(1, 0);
        const int right = given <= 0 ? m_columns : int(std::min<long>(given, m_columns));
        if (right <= left) {
            ignoredSequence();
            return;
        }
        m_left = left;
        m_right = left == 0 && right == m_columns ? -1 : right;
        send("\x1b[" + QByteArray::number(left + 1) + ";" + QByteArray::number(right) + "s");
        return;
    }
    if (plain && (final == 'L' || final == 'M')) {
        // As xterm, a line insert or delete inside the margins puts the cursor at the left
        // margin; libvterm leaves it in its column.
        const bool inside = cursorInRegion();
        send(rebuilt);
        if (inside)
            send("\x1b[" + QByteArray::number((m_leftRightMargins ? m_left : 0) + 1) + "G");
        return;
    }
    if (plain && (final == 'E' || final == 'F'))
        lineStartInsideSideMargins();
    if (plain && final == 'b') {
        if (sideMarginsInForce())
            diverge("a repeat inside side margins");
        // libvterm repeats a combining mark put with no character before it forever (its width
        // is none): the comparison ends there.
        if (m_markAlone)
            diverge("a repeat of a combining mark with no character before it");
        // As xterm, what a repeat put is not repeated again.
        if (!m_repeatable) {
            ignoredSequence();
            return;
        }
        m_repeatable = false;
        // As xterm, the pane repeats a wide character as often as asked, where libvterm counts
        // its columns, and goes on past the margin as text does, where libvterm stops there (and
        // takes no insert mode, and waits to wrap once the cursor ends within a character of
        // the margin): libvterm is told the columns of repeats that end short of that, and the
        // comparison ends at any other.
        flush();
        const VTermPos pos = m_reference.cursor();
        const long width = m_reference.doubleWidth(pos.row) ? m_columns / 2 : m_columns;
        const long times = std::max(1L, number(0, 1));
        if (m_lastWidth < 1 || m_insert || pos.col + (times + 1) * m_lastWidth >= width) {
            diverge("a repeat that reaches the margin, in insert mode or of a character whose "
                    "width is not known");
            return;
        }
        send("\x1b[" + QByteArray::number(static_cast<qlonglong>(times * m_lastWidth)) + "b");
        return;
    }
    send(rebuilt);
}

void Translator::string(const QByteArray &sequence)
{
    if (m_stringDropped)
        return;
    if (sequence.startsWith("\x1bP$q")) {
        // libvterm answers the status strings of the pen, the margins and the cursor's shape and
        // protection, and crashes on any other query: one it does not know is not handed over,
        // and the pane's answer to it (DECSCL's level, "not valid" for the rest) is left out.
        const qsizetype end = sequence.endsWith('\x07') ? 1 : 2;
        const QByteArray query = sequence.mid(4, sequence.size() - 4 - end);
        static const QList<QByteArray> known = {"m", "r", "s", " q", "\"q"};
        if (!known.contains(query)) {
            ignoredSequence();
            return;
        }
    }
    send(sequence);
}

void Translator::readEndsAt(qsizetype end)
{
    // The surface holds an escape that ends the read (with the controls after it) for the byte
    // that tells what it opens.
    qsizetype held = 0;
    for (qsizetype i = end - 1; i >= 0 && end - i <= heldStringLimit; --i) {
        if (m_stream.at(i) == '\x1b') {
            held = end - i;
            break;
        }
        if (!insideEscape(m_stream.at(i)))
            break;
    }
    if ((m_at == At::Escape && m_sequence.size() == 1) || m_at == At::PayloadEscape) {
        if (end - m_escapeStart > heldStringLimit)
            diverge("an escape followed by more controls than the surface holds");
    }
    if ((m_at == At::String || m_at == At::StringEscape) && !m_stringDropped) {
        // The surface holds an open string shorter than its limit; one past it goes to the
        // parser cut, and libvterm drops a string cut between two writes.
        const qsizetype open = end - m_stringStart;
        const qsizetype limit = heldStringLimit - std::min<qsizetype>(held, 1);
        if (open >= limit)
            m_stringDropped = true;
    }
}

// What is written ends with a character it leaves unfinished, if any, as U+FFFD.
void endUnfinished(QByteArray &out)
{
    if (const qsizetype open = unfinishedAtEnd(out); open > 0) {
        out.chop(open);
        out += "\xef\xbf\xbd";
    }
}

void Translator::endOrHold(QByteArray &out, bool ended)
{
    if (ended) {
        endUnfinished(out);
    } else if (const qsizetype open = unfinishedAtEnd(out); open > 0) {
        // The start kept back ended a character left unfinished before it, as U+FFFD.
        out.chop(open);
        endUnfinished(out);
        m_heldUnfinished = true;
    }
}

void Translator::text(qsizetype from, qsizetype to, bool ended)
{
    const QByteArray bytes = m_stream.mid(from, to - from);
    // As xterm, the pane ends a character left unfinished at the next byte that is no text (a
    // control, an escape, a NUL or a delete) and draws it as U+FFFD there; libvterm would keep
    // it open across the control (and finish it, or draw it, in the text after, a wide
    // character in a row of one column among them, where it crashes). The text is handed over
    // with the character so ended.
    for (const char c : bytes) {
        // libvterm still reads the five- and six-byte forms UTF-8 no longer has, and draws a
        // cell of uninitialised memory for what such a start and a byte from 0xFE leave.
        if (static_cast<unsigned char>(c) >= 0xF8)
            diverge("a byte from 0xF8 in text");
    }
    textInsideSideMargins(to - from);
    // After a single shift libvterm reads the first byte alone through the set shifted to, and
    // a byte from 0x80 there becomes a character of its own, where the pane and xterm go on
    // reading the character it starts. A NUL or a delete before it changes nothing: both drop
    // it, and so does a text split by one.
    const bool singleShift = std::exchange(m_singleShift, false);
    const auto first
        = std::find_if(bytes.begin(), bytes.end(), [](char c) { return c != '\0' && c != '\x7f'; });
    if (singleShift && first != bytes.end() && static_cast<unsigned char>(*first) >= 0x80)
        diverge("a single shift before a byte from 0x80");
    if (!diverged.empty())
        return;
    const bool split = bytes.contains('\0') || bytes.contains('\x7f');
    if (split) {
        // A NUL or a delete splits the text into calls of libvterm's state, each of which picks
        // its decoder by its first byte: across them the characters are the pane's, and what
        // needs to know them (a C1 control, a wide character with no wrap or in a row of one
        // column) ends the comparison.
        const bool high = std::any_of(bytes.begin(), bytes.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (high && (!m_autowrap || m_columns < 4 || bytes.contains('\xc2')))
            diverge("characters split by a NUL or a delete where their kind matters");
        if (!diverged.empty())
            return;
        // NULs and deletes alone put nothing to repeat.
        if (std::any_of(bytes.begin(), bytes.end(),
                        [](char c) { return c != '\0' && c != '\x7f'; }))
            m_repeatable = true;
        // Each piece between two NULs or deletes begins a text of its own: a mark may begin one.
        m_lastWidth = high ? 0 : 1;
        if (high)
            m_markAlone = true;
        else if (std::any_of(bytes.begin(), bytes.end(),
                             [](char c) { return c != '\0' && c != '\x7f'; }))
            m_markAlone = false;
        // Each NUL or delete ends a character left unfinished before it, as the end does.
        QByteArray out;
        for (const char c : bytes) {
            if (c == '\0' || c == '\x7f')
                endUnfinished(out);
            out += c;
        }
        endOrHold(out, ended);
        send(out);
        return;
    }
    const bool utf8 = m_sets[size_t(m_gl)] == CharSet::Utf8 && !singleShift;
    QByteArray out;
    bool anyGlyph = false;
    for (qsizetype i = 0; i < bytes.size();) {
        if (bytes[i] == '\0' || bytes[i] == '\x7f') {
            out += bytes[i++];
            continue;
        }
        char32_t code = 0;
        const int length = utf8Character(bytes, i, code);
        if (length == 0) {
            out += bytes[i++];
            anyGlyph = true;
            m_lastWidth = utf8 ? 0 : 1;
            m_markAlone = false;
            continue;
        }
        const CharacterClass kind = characterClass(code);
        if (code >= 0x80 && code <= 0x9F) {
            // As xterm, a C1 control written as UTF-8 is no text. A character left unfinished
            // before it is drawn as U+FFFD, in libvterm as in the pane: written so for libvterm.
            if (!utf8)
                diverge("a C1 control in UTF-8 while a 94-character set is in force");
            endUnfinished(out);
            i += length;
            continue;
        }
        // What is written before a wide character below ends with a character it leaves
        // unfinished, if any, as U+FFFD: the pane draws it so, and libvterm would go on with it
        // in the next write.
        if (kind.width == 2 && m_columns < 4) {
            endUnfinished(out);
            send(out);
            out.clear();
            flush();
            // libvterm writes the second half of a wide character outside a row of one column.
            if (m_columns < 2 || m_reference.doubleWidth(m_reference.cursor().row))
                diverge("a wide character in a row of one column");
        }
        if (kind.width == 2 && !m_autowrap) {
            if (!utf8) {
                diverge("a wide character with no wrap while a 94-character set is in force");
            } else {
                // As xterm, with no wrap a character too wide for what is left of the row is left
                // out (and its marks with it); libvterm wraps it.
                endUnfinished(out);
                send(out);
                out.clear();
                flush();
                const VTermPos pos = m_reference.cursor();
                const int width = m_reference.doubleWidth(pos.row) ? m_columns / 2 : m_columns;
                if (pos.col + 2 > width) {
                    i += length;
                    char32_t next = 0;
                    while (i < bytes.size()) {
                        const int markLength = utf8Character(bytes, i, next);
                        if (markLength == 0 || !characterClass(next).combining)
                            break;
                        i += markLength;
                    }
                    send(QByteArray());
                    continue;
                }
                if (pos.col + 2 == width) {
                    // As xterm, one that ends at the edge leaves the cursor on its right half,
                    // where libvterm leaves it on its left half: moved on for libvterm.
                    send(bytes.mid(i, length) + "\x1b[C");
                    i += length;
                    anyGlyph = true;
                    m_lastWidth = 2;
                    m_markAlone = false;
                    continue;
                }
            }
        }
        if (!kind.combining) {
            anyGlyph = true;
            m_lastWidth = kind.width;
        }
        m_markAlone = kind.combining ? m_markAlone || !anyGlyph : false;
        out += bytes.mid(i, length);
        i += length;
    }
    if (anyGlyph)
        m_repeatable = true;
    endOrHold(out, ended);
    send(out);
}

bool Translator::readTo(qsizetype end)
{
    for (; m_read < end; ++m_read)
        step(m_stream.at(m_read), m_read);
    if (m_at != At::Ground)
        return false;
    if (m_textStart < 0) {
        flush();
        return true;
    }
    // A read that ends inside text: the text goes to libvterm whole, once it ends. The pane
    // goes on in the decoder that took the read's text, where libvterm picks one for its next
    // write by the write's first byte (which differs where a character was left unfinished
    // before), and a character or a mark the read cuts joins what came before.
    if (end < m_stream.size())
        return false;
    const qsizetype cut = end;
    text(m_textStart, cut, false);
    m_textStart = -1;
    flush();
    return true;
}

void Translator::inject(const QByteArray &bytes)
{
    // The text read so far goes first, as the pane drew it (a character it cuts is cut).
    if (std::exchange(m_heldUnfinished, false))
        send("\xef\xbf\xbd");
    if (m_textStart >= 0) {
        text(m_textStart, m_read, true);
        m_textStart = -1;
    }
    for (const char c : bytes)
        step(c, m_read);
    if (m_textStart >= 0)
        diverge("text injected");
    flush();
}

void Translator::resize(int rows, int columns)
{
    m_rows = rows;
    m_columns = columns;
}

// --- The comparison ---

// Where the pane answers as xterm and libvterm gives no answer or "not recognised" (the default
// colours, the cursor's and the palette, the version, the unit's id, DECRQM for the alternate
// screen and the ANSI modes, the device's attributes, the keyboard's, printer's, keys' and
// locator's status, the cursor's and the tab stops' reports, the page's and the screen's lines),
// the answers are left out of both before they are compared. So are
// the cursor position reports, which xterm gives relative to the margins in origin mode, and
// DECXCPR's with its page: the cursor itself is compared. So are the answers to status string
// queries libvterm does not know. The pen's status string holds concealed text (8) as xterm's
// does, where libvterm's leaves it out: it is left out of both.
QByteArray comparable(QByteArray replies)
{
    // Each in 7-bit and in 8-bit controls.
    static const QString csi = QStringLiteral("(\\x1b\\[|\\x9b)");
    static const QString osc = QStringLiteral("(\\x1b\\]|\\x9d)");
    static const QString dcs = QStringLiteral("(\\x1bP|\\x90)");
    static const QString st = QStringLiteral("(\\x1b\\\\|\\x9c)");
    static const QRegularExpression xtermOnly(
        osc + "[0-9;]*;rgb:[0-9a-f/]*(\\x07|" + st + ")" + "|" + dcs + ">\\|[^\\x1b\\x9c]*" + st
        + "|" + dcs + "!\\|[0-9A-F]*" + st + "|" + csi + "\\?(47|1049);[0-9]\\$y" + "|" + csi
        + "[0-9]+;[0-9]\\$y" + "|" + csi + "\\??[0-9]+;[0-9]+(;1)?R" + "|" + dcs
        + "(0\\$r|1\\$r64;[01]\"p|1\\$r[0-9]+(t|\\*\\|)|[12]\\$u[^\\x1b\\x9c]*)" + st + "|" + csi
        + "\\?(1;2|64;6;22)c" + "|" + csi + "\\?(13|20|27;1;0;0|50)n");
    QString out = QString::fromLatin1(replies).remove(xtermOnly);
    // The pen's status string begins with a reset in the pane, as xterm's, and writes a direct
    // colour with its colour space left empty.
    out.replace(QStringLiteral("1$r0;"), QStringLiteral("1$r"));
    out.replace(QStringLiteral("1$r0m"), QStringLiteral("1$rm"));
    out.replace(QStringLiteral("8:2::"), QStringLiteral("8:2:"));
    // The pen's list is cut at its semicolons: a colour's own numbers are joined by colons, so an
    // 8 alone is the concealed text, wherever it stands in the list (its semicolon goes with it).
    static const QRegularExpression pen(dcs + "1\\$r([0-9;:]*)m" + st);
    for (qsizetype at = 0;;) {
        const QRegularExpressionMatch match = pen.match(out, at);
        if (!match.hasMatch())
            break;
        QStringList attributes = match.captured(2).split(u';');
        attributes.removeAll(QStringLiteral("8"));
        const QString kept
            = match.captured().replace(match.capturedStart(2) - match.capturedStart(),
                                       match.capturedLength(2), attributes.join(u';'));
        out.replace(match.capturedStart(), match.capturedLength(), kept);
        at = match.capturedStart() + kept.size();
    }
    return out.toLatin1();
}

// The DEC graphics glyphs the pane draws as xterm, where libvterm draws others: each pair
// (libvterm's, the pane's) found by drawing every glyph of the set in both.
const std::map<QString, QString> &decGlyphs()
{
    static const std::map<QString, QString> pairs = [] {
        std::map<QString, QString> out;
        QByteArray line = "\x1b(0";
        for (char c = 0x5F; c <= 0x7E; ++c)
            line += c;
        TerminalSurface surface(1, 40);
        surface.feed(line);
        Reference reference(1, 40);
        reference.write(line);
        for (int column = 0; column < 0x7E - 0x5F + 1; ++column) {
            const QString theirs = reference.cell(0, column).text;
            const QString ours = surface.cell(0, column).text;
            if (theirs != ours)
                out[theirs] = ours;
        }
        return out;
    }();
    return pairs;
}

std::string describe(const TerminalCell &c)
{
    return QStringLiteral("'%1' w%2 b%3 i%4 u%5 r%6 s%7 fg%8%9 bg%10%11")
        .arg(c.text)
        .arg(c.width)
        .arg(c.bold)
        .arg(c.italic)
        .arg(c.underline)
        .arg(c.reverse)
        .arg(c.strike)
        .arg(c.defaultForeground ? QStringLiteral("default") : c.foreground.name())
        .arg(QString())
        .arg(c.defaultBackground ? QStringLiteral("default") : c.background.name())
        .arg(QString())
        .toStdString();
}

bool sameCell(const TerminalCell &ours, const TerminalCell &theirs)
{
    const auto glyph = decGlyphs().find(theirs.text);
    // As xterm, the pane blanks a wide character that lost its right half; libvterm keeps its
    // left half, a cell of one column with the wide character in it.
    const bool leftHalf = ours.text.isEmpty() && theirs.width == 1 && !theirs.text.isEmpty()
        && characterClass(theirs.text.toUcs4().front()).width == 2;
    const bool text = ours.text == theirs.text
        || (glyph != decGlyphs().end() && glyph->second == ours.text) || leftHalf;
    return text && ours.width == theirs.width && ours.bold == theirs.bold
        && ours.italic == theirs.italic && ours.underline == theirs.underline
        && ours.reverse == theirs.reverse && ours.strike == theirs.strike
        && ours.defaultForeground == theirs.defaultForeground
        && ours.defaultBackground == theirs.defaultBackground
        && (ours.defaultForeground || ours.foreground == theirs.foreground)
        && (ours.defaultBackground || ours.background == theirs.background);
}

bool wideText(const TerminalCell &cell)
{
    return !cell.text.isEmpty() && characterClass(cell.text.toUcs4().front()).width == 2;
}

// As xterm, the pane blanks the half of a wide character that a write, an erase or a shift of
// cells leaves; libvterm keeps it (a right half with nothing on its left, whose left neighbour
// it then gives two columns, or a wide glyph in one cell). Such cells are compared as the blanks
// xterm shows.
void blankBrokenHalves(std::vector<TerminalCell> &line)
{
    std::vector<bool> broken(line.size(), false);
    for (size_t c = 0; c < line.size(); ++c) {
        if (line[c].width == 0)
            broken[c] = c == 0 || line[c - 1].width == 0 || !wideText(line[c - 1]);
        else if (wideText(line[c]))
            broken[c] = c + 1 == line.size() || line[c + 1].width != 0;
    }
    for (size_t c = 0; c < line.size(); ++c) {
        if (broken[c]) {
            line[c].text.clear();
            line[c].width = 1;
        }
        if (c + 1 < line.size() && broken[c + 1] && line[c].width == 2)
            line[c].width = 1;
    }
}

// Whether a row of libvterm's grid holds nothing but broken halves: a resize that takes rows
// away counts it as written (and sends the rows above it into the scrollback), where the pane and
// xterm see a blank row.
bool rowOfBrokenHalvesAlone(const Reference &reference, int rows, int columns)
{
    for (int row = 0; row < rows; ++row) {
        std::vector<TerminalCell> line;
        for (int column = 0; column < columns; ++column)
            line.push_back(reference.cell(row, column));
        std::vector<TerminalCell> blanked = line;
        blankBrokenHalves(blanked);
        const bool blank
            = std::all_of(blanked.begin(), blanked.end(),
                          [](const TerminalCell &cell) { return cell.text.isEmpty(); });
        bool changed = false;
        for (size_t column = 0; column < line.size(); ++column)
            changed = changed || line[column].text != blanked[column].text
                || line[column].width != blanked[column].width;
        if (blank && changed)
            return true;
    }
    return false;
}

struct Run
{
    const QByteArray &stream;
    std::string where;

    void fail(const std::string &what) const
    {
        Fuzz::fail(what + " " + where + " of " + Fuzz::printable(stream, 2000));
    }
};

// Both grids, for a person reading a failure.
std::string bothGrids(const TerminalSurface &surface, const Reference &reference, int rows,
                      int columns)
{
    std::string out = "\n  pane / libvterm:";
    for (int r = 0; r < rows; ++r) {
        QString ours;
        QString theirs;
        for (int c = 0; c < columns; ++c) {
            const QString a = surface.cell(r, c).text;
            const QString b = reference.cell(r, c).text;
            ours += a.isEmpty() ? QStringLiteral(".") : a;
            theirs += b.isEmpty() ? QStringLiteral(".") : b;
        }
        out += "\n  |" + ours.toStdString() + "|  |" + theirs.toStdString() + "|";
    }
    return out;
}

void compare(const TerminalSurface &surface, const QByteArray &replies, const Reference &reference,
             int rows, int columns, const Run &given)
{
    const Run run {given.stream, given.where + bothGrids(surface, reference, rows, columns)};
    const VTermPos cursor = reference.cursor();
    if (surface.cursorRow() != cursor.row || surface.cursorColumn() != cursor.col)
        run.fail("the cursor is at " + std::to_string(surface.cursorRow()) + ","
                 + std::to_string(surface.cursorColumn()) + " where libvterm has it at "
                 + std::to_string(cursor.row) + "," + std::to_string(cursor.col));
    for (int r = 0; r < rows; ++r) {
        std::vector<TerminalCell> ourRow;
        std::vector<TerminalCell> theirRow;
        for (int c = 0; c < columns; ++c) {
            ourRow.push_back(surface.cell(r, c));
            theirRow.push_back(reference.cell(r, c));
        }
        blankBrokenHalves(ourRow);
        blankBrokenHalves(theirRow);
        // A double-width line shows the first half of its cells: the pane keeps the others, as
        // xterm, where libvterm erases them.
        for (int c = 0; c < surface.shownColumns(r); ++c) {
            const TerminalCell &ours = ourRow[size_t(c)];
            const TerminalCell &theirs = theirRow[size_t(c)];
            if (!sameCell(ours, theirs))
                run.fail("the cell at " + std::to_string(r) + "," + std::to_string(c) + " is "
                         + describe(ours) + " where libvterm has " + describe(theirs));
        }
    }
    if (surface.altScreenActive() != reference.altScreen)
        run.fail("the alternate screen differs");
    if (surface.cursorVisible() != reference.cursorVisible)
        run.fail("the cursor's visibility differs");
    if (surface.title() != reference.title)
        run.fail("the title is '" + surface.title().toStdString() + "' where libvterm has '"
                 + reference.title.toStdString() + "'");
    if (comparable(replies) != comparable(reference.replies))
        run.fail("the replies are " + Fuzz::printable(replies) + " where libvterm's are "
                 + Fuzz::printable(reference.replies));
    // CSI 3 J lets go of the pane's scrollback, as xterm does, and not of libvterm's: the lines
    // pushed agree, and the pane keeps the newest of them.
    if (surface.linesScrolledOff() != reference.pushed)
        run.fail(std::to_string(surface.linesScrolledOff()) + " lines scrolled off where libvterm "
                 + "pushed " + std::to_string(reference.pushed));
    const int kept = surface.scrollbackLines();
    if (size_t(kept) > reference.scrollback.size())
        run.fail("the scrollback holds more lines than libvterm's");
    for (int back = 1; back <= std::min(kept, 3); ++back) {
        // A line keeps the broken halves it had on the grid, compared as the grid's are; a line
        // goes into the scrollback without its trailing blanks, a blanked half among them.
        TerminalLine ours = surface.scrollbackLine(kept - back);
        TerminalLine theirs = reference.scrollback[reference.scrollback.size() - size_t(back)];
        for (TerminalLine *line : {&ours, &theirs}) {
            blankBrokenHalves(*line);
            while (!line->empty() && line->back().text.isEmpty() && line->back().defaultBackground)
                line->pop_back();
        }
        bool same = ours.size() == theirs.size();
        for (size_t c = 0; same && c < ours.size(); ++c)
            same = sameCell(ours[c], theirs[c]);
        if (!same) {
            std::string both;
            for (const TerminalLine *line : {&ours, &theirs}) {
                both += "\n  |";
                for (const TerminalCell &cell : *line)
                    both += cell.text.isEmpty() ? "." : cell.text.toStdString();
                both += "|";
            }
            run.fail("the scrollback's line " + std::to_string(back)
                     + " from the newest differs (the pane's, then libvterm's):" + both);
        }
    }
}

// The surface's readers, everywhere, stay inside what it holds.
void checkBounds(const TerminalSurface &surface, int rows, int columns, const Run &run)
{
    if (surface.rows() != rows || surface.columns() != columns)
        run.fail("the surface is not the size it was given");
    if (surface.cursorRow() < 0 || surface.cursorRow() >= rows || surface.cursorColumn() < 0
        || surface.cursorColumn() >= columns)
        run.fail("the cursor is outside the grid at " + std::to_string(surface.cursorRow()) + ","
                 + std::to_string(surface.cursorColumn()));
    if (surface.visibleRows().size() != rows)
        run.fail("the visible rows are not the grid's");
    const int kept = surface.scrollbackLines();
    if (kept < 0 || kept > TerminalSurface::scrollbackLimit)
        run.fail("the scrollback holds " + std::to_string(kept) + " lines");
    for (int r = -kept; r < rows; ++r) {
        for (const TerminalRun &part : surface.rowRuns(r)) {
            if (part.column < 0 || part.look.width < 0)
                run.fail("a run of row " + std::to_string(r) + " starts outside it");
            if (r >= 0 && part.column + std::max(1, part.look.width) > columns)
                run.fail("a run of row " + std::to_string(r) + " ends outside the grid");
        }
        surface.rowWraps(r);
    }
    for (int i = 0; i < kept; ++i)
        surface.scrollbackLine(i);
    for (int r = 0; r < rows; ++r) {
        surface.rowText(r);
        for (int c = 0; c < columns; ++c)
            surface.cell(r, c);
    }
}

struct Step
{
    qsizetype length = 0; // bytes of the stream read
    int rows = 0; // a resize after the read, when not 0
    int columns = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::startApplication(Fuzz::App::Gui);
    decGlyphs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    auto dimension = [&](int most) {
        return input.ConsumeBool() ? input.ConsumeIntegralInRange(1, 3)
                                   : input.ConsumeIntegralInRange(1, most);
    };
    int rows = dimension(40);
    int columns = dimension(100);
    std::vector<Step> steps;
    for (int i = input.ConsumeIntegralInRange(0, 24); i > 0; --i) {
        Step step;
        step.length = input.ConsumeIntegralInRange<qsizetype>(1, 300);
        if (input.ConsumeIntegralInRange(0, 3) == 0) {
            step.rows = dimension(40);
            step.columns = dimension(100);
        }
        steps.push_back(step);
    }
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray stream(rest.data(), qsizetype(rest.size()));
    steps.push_back({stream.size(), 0, 0});

    TerminalSurface surface(rows, columns);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &bytes) { replies += bytes; });
    TerminalSurface free(rows, columns);
    free.setWriteCallback([](const QByteArray &) {});
    int freeRows = rows;
    int freeColumns = columns;
    Reference reference(rows, columns);
    Translator translator(reference, stream, rows, columns);

    qsizetype at = 0;
    int piece = 0;
    int compared = 0;
    static const bool told = qEnvironmentVariableIsSet("FUZZ_SHOW_REFERENCE");
    if (told)
        std::fprintf(stderr, "grid %dx%d\n", rows, columns);
    const auto tell = qScopeGuard([&] {
        if (!told)
            return;
        std::fprintf(stderr, "compared %d times; %s\n", compared,
                     translator.diverged.empty() ? "to the end"
                                                 : ("then " + translator.diverged).c_str());
        std::fprintf(stderr, "pane's cursor %d,%d%s\n", surface.cursorRow(), surface.cursorColumn(),
                     bothGrids(surface, reference, rows, columns).c_str());
    });
    for (const Step &step : steps) {
        if (at >= stream.size() && step.rows == 0)
            break;
        const qsizetype end = std::min(stream.size(), at + step.length);
        const QByteArray chunk = stream.mid(at, end - at);
        if (told)
            std::fprintf(stderr, "read %d <- %s\n", piece, Fuzz::printable(chunk, 100000).c_str());
        surface.feed(chunk);
        free.feed(chunk);
        if (end > at)
            translator.readEndsAt(end);
        at = end;
        const Run run {stream,
                       "after read " + std::to_string(piece++) + " (to byte " + std::to_string(end)
                           + ")"};
        checkBounds(free, freeRows, freeColumns, run);
        const bool whole = translator.readTo(end);
        if (whole && translator.diverged.empty()) {
            compare(surface, replies, reference, rows, columns, run);
            ++compared;
        }
        if (step.rows == 0)
            continue;
        if (told)
            std::fprintf(stderr, "resize %dx%d\n", step.rows, step.columns);
        free.resize(step.rows, step.columns);
        freeRows = step.rows;
        freeColumns = step.columns;
        checkBounds(free, freeRows, freeColumns, {stream, run.where + " and a resize"});
        if (!translator.diverged.empty())
            continue;
        // A resize comes between two sequences (a cancel ends one it would cut; the surface alone
        // above takes it as it comes), after the left and right margins are let go (libvterm
        // keeps margins that no longer fit and then writes outside its tables).
        const QByteArray before = "\x18\x1b[?69l";
        surface.feed(before);
        translator.inject(before);
        // As xterm, lines a shrinking grid sends up take their marks along; libvterm leaves the
        // marks on their rows.
        if (reference.anyMarks() && translator.diverged.empty())
            translator.diverged = "a resize with double-width or double-height lines";
        if (step.rows < rows && translator.diverged.empty()
            && rowOfBrokenHalvesAlone(reference, rows, columns))
            translator.diverged = "a resize that takes rows away from a row of broken halves";
        if (!translator.diverged.empty())
            continue;
        const bool smaller = step.rows < rows || step.columns < columns;
        surface.resize(step.rows, step.columns);
        // A resize to the size the grid has changes nothing in the pane (nor in xterm, which is
        // told of none); libvterm takes it as a resize and moves a cursor that waits to wrap
        // after a wide character at the row's end onto its right half.
        if (step.rows != rows || step.columns != columns)
            reference.resize(step.rows, step.columns);
        translator.resize(step.rows, step.columns);
        if (step.rows < rows) {
            // The surface lets go of the top and bottom margins when the screen loses rows, and
            // keeps its cursor; libvterm leaves a cursor whose line went into the scrollback
            // above the grid, where the pane puts it on top.
            const VTermPos cursor = reference.cursor();
            translator.injectRegionLetGo("\x1b[r\x1b["
                                         + QByteArray::number(std::max(0, cursor.row) + 1) + ";"
                                         + QByteArray::number(cursor.col + 1) + "H");
        }
        if (smaller) {
            // libvterm keeps a saved cursor outside a smaller grid and restores it there: both
            // save the cursor where it is now.
            surface.feed("\x1b"
                         "7");
            translator.inject("\x1b"
                              "7");
        }
        rows = step.rows;
        columns = step.columns;
        compare(surface, replies, reference, rows, columns,
                {stream,
                 run.where + " and a resize to " + std::to_string(rows) + "x"
                     + std::to_string(columns)});
    }
    return 0;
}
