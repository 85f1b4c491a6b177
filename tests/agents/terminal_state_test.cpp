#include "agents/terminal/terminal_character_width.h"
#include "agents/terminal/terminal_screen.h"
#include "agents/terminal/terminal_state.h"
#include "agents/terminal/terminal_surface.h"

#include "terminal_streams.h"
#include "test_environment.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

extern "C" {
#include <vterm.h>
}

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_state_test {

namespace {

uint32_t packed(const VTermColor &colour)
{
    uint32_t out = 0;
    std::memcpy(&out, &colour, sizeof out);
    return out;
}

// libvterm's own state layer driving a screen of ours, as panes ran before they kept their own
// state: the reference our state is compared with, cell, cursor, pen and reply. Its line marks
// are kept as xterm keeps them, with their lines (libvterm 0.1.4 keeps them on their rows): the
// rows a scroll leaves behind are made single-width lines, lines a shrinking grid sends up take
// their marks along, and the main screen's marks are put back when the alternate one is left (a
// cleared alternate screen's lines are single-width).
class ReferenceState final : public TerminalScreenState
{
public:
    ReferenceState(int rows, int columns)
        : screen(rows, columns)
        , m_vt(vterm_new(rows, columns))
        , m_otherLines(static_cast<size_t>(rows))
    {
        vterm_set_utf8(m_vt, 1);
        vterm_output_set_callback(m_vt, output, this);
        m_state = vterm_obtain_state(m_vt);
        static const VTermStateCallbacks callbacks = {
            putGlyph, moveCursor, scrollRect, moveRect, erase,    initPen,
            setPen,   setProp,    bell,       resize,   lineInfo,
        };
        screen.setState(this);
        vterm_state_set_callbacks(m_state, &callbacks, this);
        vterm_state_reset(m_state, 1);
    }
    ~ReferenceState() override
    {
        screen.setState(nullptr);
        vterm_free(m_vt);
    }

    void write(const QByteArray &bytes)
    {
        vterm_input_write(m_vt, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    void setSize(int rows, int columns)
    {
        const std::vector<VTermLineInfo> before = lines(0, m_rows);
        m_rowDelta = 0;
        vterm_set_size(m_vt, rows, columns);
        m_otherLines.resize(static_cast<size_t>(rows));
        m_rows = rows;
        for (int row = 0; m_rowDelta < 0 && row < rows; ++row) {
            const auto from = static_cast<size_t>(row - m_rowDelta);
            *line(row) = from < before.size() ? before[from] : VTermLineInfo {};
        }
    }
    VTerm *vt() { return m_vt; }
    VTermState *state() { return m_state; }

    int cursorRow() const override { return cursor().row; }
    int cursorColumn() const override { return cursor().col; }
    bool doubleWidthLine(int row) const override
    {
        return vterm_state_get_lineinfo(m_state, row)->doublewidth;
    }
    int doubleHeightLine(int row) const override
    {
        return vterm_state_get_lineinfo(m_state, row)->doubleheight;
    }

    TerminalScreen screen;
    QByteArray replies;

private:
    VTermPos cursor() const
    {
        VTermPos pos {};
        vterm_state_get_cursorpos(m_state, &pos);
        return pos;
    }
    // libvterm's own mark of a row, written where it keeps it with its lines.
    VTermLineInfo *line(int row)
    {
        return const_cast<VTermLineInfo *>(vterm_state_get_lineinfo(m_state, row));
    }
    std::vector<VTermLineInfo> lines(int from, int to)
    {
        std::vector<VTermLineInfo> out;
        for (int row = from; row < to; ++row)
            out.push_back(*line(row));
        return out;
    }
    static ReferenceState *of(void *user) { return static_cast<ReferenceState *>(user); }
    static void output(const char *bytes, size_t length, void *user)
    {
        of(user)->replies.append(bytes, static_cast<qsizetype>(length));
    }
    static int putGlyph(VTermGlyphInfo *info, VTermPos pos, void *user)
    {
        return of(user)->screen.putGlyph(info->chars, info->width, info->protected_cell, info->dwl,
                                         info->dhl, pos.row, pos.col);
    }
    static int moveCursor(VTermPos, VTermPos, int, void *user)
    {
        of(user)->screen.moveCursor();
        return 1;
    }
    static int scrollRect(VTermRect rect, int downward, int rightward, void *user)
    {
        ReferenceState *self = of(user);
        if (rect.start_col == 0 && rect.end_col == self->m_columns && rightward == 0) {
            const int left = std::min(std::abs(downward), rect.end_row - rect.start_row);
            const int from = downward > 0 ? rect.end_row - left : rect.start_row;
            for (int row = from; row < from + left; ++row)
                *self->line(row) = VTermLineInfo {};
        }
        self->screen.scrollRect(rect.start_row, rect.end_row, rect.start_col, rect.end_col,
                                downward, rightward);
        return 1;
    }
    // Only a full reset sets the pen up again: the other screen's marks go too.
    static int initPen(void *user)
    {
        std::fill(of(user)->m_otherLines.begin(), of(user)->m_otherLines.end(), VTermLineInfo {});
        return 1;
    }
    static int moveRect(VTermRect dest, VTermRect src, void *user)
    {
        of(user)->screen.moveRect(dest.start_row, dest.end_row, dest.start_col, dest.end_col,
                                  src.start_row, src.start_col);
        return 1;
    }
    static int erase(VTermRect rect, int selective, void *user)
    {
        of(user)->screen.erase(rect.start_row, rect.end_row, rect.start_col, rect.end_col,
                               selective != 0);
        return 1;
    }
    static void setBits(uint32_t &a, uint32_t mask, bool on) { a = on ? (a | mask) : (a & ~mask); }
    static void setField(uint32_t &a, int shift, int width, int value)
    {
        const auto mask = static_cast<uint32_t>(((1 << width) - 1) << shift);
        a = (a & ~mask) | (static_cast<uint32_t>(value << shift) & mask);
    }
    static int setPen(VTermAttr attribute, VTermValue *value, void *user)
    {
        ScreenPen pen = of(user)->screen.pen();
        uint32_t &a = pen.attributes;
        switch (attribute) {
        case VTERM_ATTR_BOLD:
            setBits(a, ScreenPen::Bold, value->boolean);
            break;
        case VTERM_ATTR_UNDERLINE:
            setField(a, ScreenPen::underlineShift, 2, value->number);
            break;
        case VTERM_ATTR_ITALIC:
            setBits(a, ScreenPen::Italic, value->boolean);
            break;
        case VTERM_ATTR_BLINK:
            setBits(a, ScreenPen::Blink, value->boolean);
            break;
        case VTERM_ATTR_REVERSE:
            setBits(a, ScreenPen::Reverse, value->boolean);
            break;
        case VTERM_ATTR_STRIKE:
            setBits(a, ScreenPen::Strike, value->boolean);
            break;
        case VTERM_ATTR_FONT:
            setField(a, ScreenPen::fontShift, 4, value->number);
            break;
        case VTERM_ATTR_FOREGROUND:
            pen.foreground = packed(value->color);
            break;
        case VTERM_ATTR_BACKGROUND:
            pen.background = packed(value->color);
            break;
        default:
            break;
        }
        of(user)->screen.setPen(pen);
        return 1;
    }
    static int setProp(VTermProp prop, VTermValue *value, void *user)
    {
        ReferenceState *self = of(user);
        const bool wasAlternate = self->screen.altScreenActive();
        const int taken = self->screen.setProperty(prop, value);
        if (taken && prop == VTERM_PROP_ALTSCREEN) {
            if (self->screen.altScreenActive() != wasAlternate) {
                for (int row = 0; row < self->m_rows; ++row)
                    std::swap(*self->line(row), self->m_otherLines[static_cast<size_t>(row)]);
            }
            // libvterm clears the alternate screen it shows.
            for (int row = 0; value->boolean && row < self->m_rows; ++row)
                *self->line(row) = VTermLineInfo {};
        }
        return taken;
    }
    static int bell(void *user)
    {
        of(user)->screen.ringBell();
        return 1;
    }
    static int resize(int rows, int columns, VTermPos *delta, void *user)
    {
        of(user)->screen.resize(rows, columns, &delta->row);
        of(user)->m_rowDelta = delta->row;
        of(user)->m_columns = columns;
        return 1;
    }
    static int lineInfo(int row, const VTermLineInfo *info, const VTermLineInfo *old, void *user)
    {
        of(user)->screen.setLineInfo(row, info->doublewidth, info->doubleheight, old->doublewidth,
                                     old->doubleheight);
        return 1;
    }

    VTerm *m_vt;
    VTermState *m_state;
    int m_rows = screen.rows();
    int m_columns = screen.columns();
    // The screen not shown's marks, and the rows the last resize moved the lines by.
    std::vector<VTermLineInfo> m_otherLines;
    int m_rowDelta = 0;
};

// Ours, the way the surface holds it.
struct OwnState
{
    OwnState(int rows, int columns)
        : screen(rows, columns)
        , state(screen, rows, columns)
    {
        state.setWriteCallback([this](const QByteArray &bytes) { replies += bytes; });
    }
    TerminalScreen screen;
    TerminalState state;
    QByteArray replies;
};

// The pen without dim and concealment, which libvterm's state drops.
ScreenPen withoutDim(ScreenPen pen)
{
    pen.attributes &= ~static_cast<uint32_t>(ScreenPen::Faint | ScreenPen::Concealed);
    return pen;
}

std::string describe(const TerminalScreen &screen, const ScreenCell &cell)
{
    return "'" + screen.textOf(cell.code).toStdString() + "' code "
        + std::to_string(static_cast<uint32_t>(cell.code)) + " attributes "
        + std::to_string(withoutDim(cell.pen).attributes) + " fg "
        + std::to_string(cell.pen.foreground) + " bg " + std::to_string(cell.pen.background);
}

std::string describePen(const ScreenPen &pen)
{
    const ScreenPen p = withoutDim(pen);
    return std::to_string(p.attributes) + "/" + std::to_string(p.foreground) + "/"
        + std::to_string(p.background);
}

std::string printable(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding(" ")).toStdString();
}

struct Resize
{
    int rows;
    int columns;
};
using Step = std::variant<QByteArray, Resize>;

struct StreamCase
{
    const char *name;
    int rows;
    int columns;
    std::vector<Step> steps;
};

// Where the pane answers as xterm and libvterm gives no answer or "not recognised" (the default
// colours, the cursor's and the palette, the version, the unit's id, DECRQM for the alternate
// screen and the ANSI modes, the device's attributes, the keyboard's, printer's, keys' and
// locator's status, the cursor's and the tab stops' reports), the answers are left out of both
// before they are compared; the sequences test checks them. So are the cursor position reports,
// which xterm gives relative to the margins in origin mode, DECXCPR's with its page: the cursor
// itself is compared after every piece. The pen's status string begins with a reset in the pane,
// as xterm's, and writes a direct colour with its colour space left empty: compared without.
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
        + "[0-9]+;[0-9]\\$y" + "|" + csi + "\\??[0-9]+;[0-9]+(;1)?R" + "|" + csi
        + "\\?(1;2|64;6;22)c" + "|" + csi + "\\?(13|20|27;1;0;0|50)n" + "|" + dcs
        + "[12]\\$u[^\\x1b\\x9c]*" + st);
    QString kept = QString::fromLatin1(replies).remove(xtermOnly);
    kept.replace(QStringLiteral("1$r0;"), QStringLiteral("1$r"));
    kept.replace(QStringLiteral("1$r0m"), QStringLiteral("1$rm"));
    kept.replace(QStringLiteral("8:2::"), QStringLiteral("8:2:"));
    return kept.toLatin1();
}

// Whether a cut at `at` falls between the escape and the backslash that may end a string (only
// controls, NULs and deletes between them): libvterm's parser, starting a write there, hands the
// string over with a length of -1 and reads past the write for what it kept of it, so the
// reference cannot be compared there.
bool cutsAStringEnd(const QByteArray &bytes, qsizetype at)
{
    auto passes = [](char c) {
        return (c >= 0 && c < 0x20 && c != 0x1b && c != 0x18 && c != 0x1a) || c == 0x7f;
    };
    qsizetype before = at - 1;
    while (before >= 0 && passes(bytes.at(before)))
        --before;
    qsizetype after = at;
    while (after < bytes.size() && passes(bytes.at(after)))
        ++after;
    return before >= 0 && bytes.at(before) == '\x1b' && after < bytes.size()
        && bytes.at(after) == '\\';
}

// Control sequences the pane takes as xterm does, where libvterm does otherwise, rewritten for the
// comparison into what both take alike, for a grid of `columns`: a sequence other than the pen's
// that has a sub-parameter is ignored (libvterm takes its numbers as parameters), so its colons
// are left out; left and right margins that hold no column are ignored (libvterm lets go of
// them), so they are left out. Inside left and right margins the pane begins lines at the left
// margin and wraps text at the right one, as xterm, where libvterm keeps to the grid's edges and
// cannot be told otherwise: the bytes end before the mode that lets them be set, and
// `sideMarginsMet` says the comparison ends there. As xterm, the pane runs no control inside a
// command or a device control string (libvterm runs it there), and a bell after a command's
// escape ends the command as a bell alone does: the controls are left out, the escape too; a bell
// is payload in a device control string, which libvterm ends there: a byte no request holds
// stands in for it, as the pane's parser is handed one. As xterm, the pane's repeat goes on past
// the margin and counts a wide character's repeats, not its columns: repeats are left out (the
// sequences test and the emulator's fuzz target compare them). The pen's colon form of a direct
// colour with its colour space (38:2:space:r:g:b) libvterm reads without it: it is left out.
// DECALN makes every line single-width in the pane, as xterm, and lets go of origin mode and
// the margins: libvterm is told so around it.
QByteArray asBothTakeThem(const QByteArray &bytes, int rows, int columns, bool &sideMarginsMet)
{
    QByteArray out;
    out.reserve(bytes.size());
    bool escape = false;
    qsizetype escapeAt = -1; // where the last escape is in `out`
    qsizetype start = -1; // where the control sequence being read begins in `out`, at its `[`
    enum class Inside { Nothing, Command, DeviceControl } inside = Inside::Nothing;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (inside != Inside::Nothing) {
            if (c == 0x07 && !escape && inside == Inside::DeviceControl) {
                out += '~';
                continue;
            }
            const bool ends = c == 0x07 || c == 0x18 || c == 0x1A || (escape && c >= 0x20);
            if (!escape && !ends && c != 0x1B && (c < 0x20 || c == 0x7F))
                continue;
            if (escape && c == 0x07 && inside == Inside::Command) {
                out.remove(escapeAt, 1);
                escape = false;
            }
            if (ends && !(escape && c == 0x07))
                inside = Inside::Nothing;
        }
        out += byte;
        if (c == 0x1B || c == 0x18 || c == 0x1A) {
            escape = c == 0x1B;
            if (escape)
                escapeAt = out.size() - 1;
            start = -1;
            continue;
        }
        if (c < 0x20)
            continue;
        if (escape) {
            if (c == '8' && out.endsWith("\x1b#8")) {
                out.chop(3);
                out += "\x1b[?6l";
                for (int row = 1; row <= rows; ++row)
                    out += "\x1b[" + QByteArray::number(row) + ";1H\x1b#5";
                out += "\x1b[H\x1b#8\x1b[r\x1b[s\x1b[H";
                escape = false;
                continue;
            }
            // `[` opens a control sequence after intermediates too, and so do `]` and `P` their
            // strings.
            escape = c <= 0x2F || c >= 0x7F;
            if (c == '[')
                start = out.size() - 1;
            if (c == ']' || c == 'P')
                inside = c == 'P' ? Inside::DeviceControl : Inside::Command;
            continue;
        }
        if (start < 0 || c < 0x40)
            continue;
        if (c >= 0x7F) {
            start = -1;
            continue;
        }
        const qsizetype at = std::exchange(start, -1);
        QByteArray sequence = out.mid(at);
        const char leader = sequence.size() > 2 ? sequence[1] : '\0';
        const bool intermediates = std::any_of(sequence.begin(), sequence.end(),
                                               [](char b) { return b >= 0x20 && b <= 0x2F; });
        const bool plain = !QByteArray("<=>?").contains(leader) && !intermediates;
        if (!(plain && c == 'm'))
            sequence.replace(':', "");
        if (plain && c == 'b')
            sequence.clear();
        if (plain && c == 'm') {
            QList<QByteArray> parts = sequence.mid(1).chopped(1).split(';');
            for (QByteArray &part : parts) {
                const QList<QByteArray> subs = part.split(':');
                if (subs.size() >= 6 && (subs[0] == "38" || subs[0] == "48") && subs[1] == "2")
                    part = subs[0] + ":2:" + (subs[3].isEmpty() ? "0" : subs[3]) + ":"
                        + (subs[4].isEmpty() ? "0" : subs[4]) + ":"
                        + (subs[5].isEmpty() ? "0" : subs[5]);
            }
            sequence = "[" + parts.join(';') + "m";
        }
        // The numbers, each kept within what the parser reads.
        QList<long> numbers;
        for (const QByteArray &part : sequence.mid(plain ? 1 : 2).chopped(1).split(';')) {
            bool ok = false;
            const long value = part.left(9).toLong(&ok);
            numbers.append(ok ? value : -1);
        }
        if (plain && c == 's') {
            const int left = std::clamp(int(std::max(1L, numbers.value(0, 1))) - 1, 0, columns);
            const long given = numbers.size() < 2 ? 0 : numbers[1];
            const int right = given <= 0 ? columns : int(std::min<long>(given, columns));
            if (right <= left)
                sequence.clear();
        }
        if (leader == '?' && !intermediates && c == 'h' && numbers.contains(69)) {
            sideMarginsMet = true;
            return out.left(escapeAt);
        }
        out = out.left(at) + sequence;
    }
    return out;
}

// Feeds the steps to both, cut at random points, and compares after every piece. Stops at the
// first difference.
void compareStreams(const StreamCase &c, uint64_t seed)
{
    OwnState ours(c.rows, c.columns);
    ReferenceState reference(c.rows, c.columns);
    TerminalStreams::UnfinishedCharacters unfinished;
    ours.screen.takeDamage();
    TerminalStreams::Random random(seed);
    int rows = c.rows;
    int columns = c.columns;
    int piece = 0;
    auto compare = [&](const std::string &where) {
        SCOPED_TRACE(where);
        ASSERT_EQ(ours.state.cursorRow(), reference.cursorRow());
        ASSERT_EQ(ours.state.cursorColumn(), reference.cursorColumn());
        ASSERT_EQ(printable(comparable(ours.replies)), printable(comparable(reference.replies)));
        ASSERT_EQ(describePen(ours.screen.pen()), describePen(reference.screen.pen()));
        ASSERT_EQ(ours.screen.altScreenActive(), reference.screen.altScreenActive());
        ASSERT_EQ(ours.screen.cursorVisible(), reference.screen.cursorVisible());
        ASSERT_EQ(ours.screen.cursorBlinking(), reference.screen.cursorBlinking());
        ASSERT_EQ(ours.screen.cursorShape(), reference.screen.cursorShape());
        ASSERT_EQ(ours.screen.reverseVideo(), reference.screen.reverseVideo());
        ASSERT_EQ(ours.screen.takeTitles(), reference.screen.takeTitles());
        ASSERT_EQ(ours.screen.takeBells(), reference.screen.takeBells());
        for (int r = 0; r < rows; ++r) {
            ASSERT_EQ(ours.state.doubleWidthLine(r), reference.doubleWidthLine(r)) << "row " << r;
            ASSERT_EQ(ours.state.doubleHeightLine(r), reference.doubleHeightLine(r)) << "row " << r;
            for (int col = 0; col < columns; ++col) {
                const ScreenCell &mine = ours.screen.row(r)[col];
                const ScreenCell &theirs = reference.screen.row(r)[col];
                if (ours.screen.textOf(mine.code) != reference.screen.textOf(theirs.code)
                    || (mine.code == ScreenCell::continuation)
                        != (theirs.code == ScreenCell::continuation)
                    || withoutDim(mine.pen) != withoutDim(theirs.pen))
                    ASSERT_EQ(describe(ours.screen, mine), describe(reference.screen, theirs))
                        << "row " << r << " column " << col;
            }
        }
        const TerminalScrollback &mine = ours.screen.scrollback();
        const TerminalScrollback &theirs = reference.screen.scrollback();
        // CSI 3 J lets go of the pane's scrollback, as xterm does, and not of libvterm's: the
        // lines pushed agree, and the pane keeps the newest of them.
        ASSERT_EQ(mine.pushedLines(), theirs.pushedLines());
        ASSERT_LE(mine.size(), theirs.size());
        if (mine.size() > 0) {
            const TerminalScrollback::Line &a = mine.line(mine.size() - 1);
            const TerminalScrollback::Line &b = theirs.line(theirs.size() - 1);
            ASSERT_EQ(a.text, b.text);
            ASSERT_EQ(a.cells, b.cells);
        }
    };
    for (const Step &step : c.steps) {
        if (const auto *resize = std::get_if<Resize>(&step)) {
            const bool smaller = resize->rows < rows || resize->columns < columns;
            ours.state.resize(resize->rows, resize->columns);
            reference.setSize(resize->rows, resize->columns);
            rows = resize->rows;
            columns = resize->columns;
            if (smaller) {
                // libvterm keeps margins that no longer fit and a saved cursor outside the
                // grid, and then writes outside its tables: they are dropped, as the pane does,
                // and the cursor kept and saved. libvterm also leaves the cursor above the grid
                // when its line went into the scrollback; the pane puts it on top.
                const QByteArray margins = "\x1b[r\x1b[s\x1b["
                    + QByteArray::number(std::max(0, reference.cursorRow()) + 1) + ";"
                    + QByteArray::number(reference.cursorColumn() + 1)
                    + "H\x1b"
                      "7";
                ours.state.write(margins.constData(), static_cast<size_t>(margins.size()));
                reference.write(unfinished.take(margins));
            }
            compare("after a resize to " + std::to_string(rows) + "x" + std::to_string(columns));
            if (::testing::Test::HasFatalFailure())
                return;
            continue;
        }
        bool sideMarginsMet = false;
        const QByteArray bytes
            = asBothTakeThem(std::get<QByteArray>(step), rows, columns, sideMarginsMet);
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype length = std::min<qsizetype>(1 + random.below(64), bytes.size() - at);
            while (at + length < bytes.size()
                   && (cutsAStringEnd(bytes, at + length)
                       || TerminalStreams::cutsACharacter(bytes, at + length)))
                ++length;
            const QByteArray chunk = bytes.mid(at, length);
            ours.state.write(chunk.constData(), static_cast<size_t>(chunk.size()));
            reference.write(unfinished.take(chunk));
            compare("after piece " + std::to_string(piece) + " ending at byte "
                    + std::to_string(at + length) + ": " + printable(chunk));
            if (::testing::Test::HasFatalFailure())
                return;
            at += length;
            ++piece;
        }
        if (sideMarginsMet)
            return;
    }
}

QByteArray lines(int count, const QByteArray &prefix)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += prefix + QByteArray::number(i) + " the quick brown fox\r\n";
    return out;
}

QByteArray recording(const char *name)
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Every query the state answers, and some it does not.
const QByteArray queries = "\x1b[c\x1b[0c\x1b[1c\x1b[>c\x1b[=c\x1b[5n\x1b[6n\x1b[?6n\x1b[3n"
                           "\x1b[?1$p\x1b[?5$p\x1b[?6$p\x1b[?7$p\x1b[?12$p\x1b[?25$p\x1b[?69$p"
                           "\x1b[?1000$p\x1b[?1002$p\x1b[?1003$p\x1b[?1004$p\x1b[?1005$p"
                           "\x1b[?1006$p\x1b[?1015$p\x1b[?1047$p\x1b[?1048$p\x1b[?1049$p"
                           "\x1b[?2004$p\x1b[?9999$p\x1b[4$p\x1b[20$p\x1b[2$p"
                           "\x1bP$qm\x1b\\\x1bP$qr\x1b\\\x1bP$qs\x1b\\\x1bP$q q\x1b\\"
                           "\x1bP$q\"q\x1b\\\x1bP$qx\x1b\\\x1bP+q544e\x1b\\"
                           "\x1b]10;?\x07\x1b]11;?\x1b\\\x1b]4;1;?\x07\x1b]12;?\x07";

// Designates every character set and shifts back: after a restored cursor, which brings back
// the sets saved with it as xterm does and libvterm does not, both then read text alike.
const QByteArray plainSets = "\x1b(B\x1b)B\x1b*B\x1b+B\x0f\x1b~";

// Pieces of every kind, in a random order.
QByteArray soup(int pieces, uint64_t seed)
{
    static const std::vector<QByteArray> vocabulary = {
        "plain text ",
        "more plain words that run on past the edge of a narrow screen ",
        "\r\n",
        "\n",
        "\r",
        "\b",
        "\t",
        "\x07",
        "\x0e",
        "\x0f",
        "\x1b[1m",
        "\x1b[2m",
        "\x1b[22m",
        "\x1b[3;4;9m",
        "\x1b[4:3m",
        "\x1b[21m",
        "\x1b[5;7m",
        "\x1b[12m",
        "\x1b[0m",
        "\x1b[m",
        "\x1b[31;42m",
        "\x1b[94;103m",
        "\x1b[38;5;208m",
        "\x1b[38:5:19m",
        "\x1b[48;2;10;20;30m",
        "\x1b[38:2:1:2:3m",
        "\x1b[39;49m",
        "\x1b[5;10H",
        "\x1b[H",
        "\x1b[20;1H",
        "\x1b[;7f",
        "\x1b[A",
        "\x1b[3B",
        "\x1b[10C",
        "\x1b[2D",
        "\x1b[2E",
        "\x1b[F",
        "\x1b[12G",
        "\x1b[5d",
        "\x1b[3e",
        "\x1b[4`",
        "\x1b[2a",
        "\x1b[2j",
        "\x1b[k",
        "\x1b[K",
        "\x1b[1K",
        "\x1b[2K",
        "\x1b[J",
        "\x1b[1J",
        "\x1b[2J",
        // A line insert or delete puts the cursor at the left margin in the pane, as in xterm,
        // and leaves it in its column in libvterm: both come from the first column.
        "\r\x1b[3L",
        "\r\x1b[2M",
        "\x1b[4@",
        "\x1b[3P",
        "\x1b[5X",
        "\x1b[2S",
        "\x1b[T",
        "\x1b[4;12r",
        "\x1b[2;5r",
        "\x1b[r",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b"
        "7",
        "\x1b"
        "8" + plainSets,
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[20h",
        "\x1b[20l",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[?25l",
        "\x1b[?25h",
        "\x1b[?12l",
        "\x1b[?1049h",
        "\x1b[?1049l" + plainSets,
        "\x1b[?1047h",
        "\x1b[?1047l",
        "\x1b[?1048h",
        "\x1b[?1048l" + plainSets,
        "\x1b[?2004h",
        "\x1b[?2004l",
        "\x1b[?1000h",
        "\x1b[?1002h",
        "\x1b[?1006h",
        "\x1b[?1000l",
        "\x1b[?1004h",
        "\x1b[?1004$p",
        "\x1b[?1006$p",
        "\x1b[?1h",
        "\x1b[?1l",
        "\x1b=",
        "\x1b>",
        "\x1b[1\"q",
        "\x1b[?1J",
        "\x1b[?2K",
        "\x1b[0\"q",
        "\x1b[3 q",
        "\x1b[6 q",
        "\x1b[0 q",
        "\x1b[3g",
        "\x1b[g",
        "\x1b"
        "H",
        "\x1b[2I",
        "\x1b[Z",
        "\x1b[?5h",
        "\x1b[?5l",
        "\x1b#6",
        "\x1b#3",
        "\x1b#4",
        "\x1b#5",
        "\x1b(0lqk\x1b(B",
        "\x1b)0\x0eqqx\x0f",
        "\x1b(A#\x1b(B#",
        "\x1b*0\x1bN`a",
        "\x1b+A\x1bO#",
        "\x1bn\x1bo",
        // With no wrap, a wide character past the edge is left out in the pane, as in xterm, and
        // wrapped in libvterm: wide characters come with the wrap on.
        "\x1b[?7h\xe4\xbd\xa0\xe5\xa5\xbd",
        "\x1b[?7h\xf0\x9f\x98\x80",
        "e\xcc\x81",
        "\xcc\x88",
        "\x1b[?7h\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb",
        "\xe2\x9d\xaf ",
        "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80",
        "\xc3",
        "\xa9",
        "\xed\xa0\x80",
        "\xff",
        "\x1b]0;a title\x07",
        "\x1b]2;another title\x1b\\",
        "\x1b]1;icon\x07",
        "\x1b[5;5;2;2;1$x",
        "\x1b[?69h\x1b[3;10s",
        "\x1b[?69l",
        "\x1b[!p",
        "\x1b[6n",
        "\x1b[c",
        "\x1bP$qm\x1b\\",
        "\x1b[?2004$p",
        "\x1b[2'}",
        "\x1b[1'~",
        "\x1b[?25l\x1b[?7l",
        "\x1b[?25h\x1b[?7h",
    };
    TerminalStreams::Random random(seed);
    QByteArray out;
    for (int i = 0; i < pieces; ++i)
        out += vocabulary[static_cast<size_t>(random.below(static_cast<int>(vocabulary.size())))];
    return out;
}

// Controls, cancels, escapes and bytes of other kinds inside sequences, sequences too long or
// of kinds the parser has its own ways with, and strings ended every way.
QByteArray oddBytesInsideSequences()
{
    static const char bytes[] = "a\x1b[3\r1mb\x1b[1\x1b[32mc\x1b[4\x18"
                                "d\x1b[5\x1a"
                                "e\x1b[1$2f"
                                "\x1b[1\xc3\xa9g\x1b[\x00\x7f"
                                "7mh\x1b[0m\x1b(\r0qq\x1b(Bi"
                                "\x1b\x1b[33mj\x1b\xc3\xa9k\x1b \x1b[0ml"
                                "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16mm"
                                "\x1b[31;1234567890123mn\x1b[38:5:196mo\x1b[?>1hp\x1b[0m"
                                "\x1bP+q\x07r\x1b\\s\x1b]0;t\x1b[1mu\x07v\x1b]2;w\x18x"
                                "\x1bXsos\x1b\\y\x1b^pm\x1b\\z\x1b_apc\x1b\\!\x1b]0;ok\x07"
                                "\x1b[2;5H\x1b[?25l\x1b[K\x1b[1;31m red\x7f\x00 \x1b[m\r\n";
    return {bytes, sizeof bytes - 1};
}

class StateComparisonTest : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(StateComparisonTest, EveryCellTheCursorThePenAndEveryReplyMatchLibvtermsState)
{
    for (uint64_t seed : {31u, 32u, 33u}) {
        SCOPED_TRACE("cut seed " + std::to_string(seed));
        compareStreams(GetParam(), seed);
        if (HasFatalFailure())
            return;
    }
}

const QByteArray coloured = "\x1b[1;38;5;196mred bold\x1b[0m \x1b[48;2;0;128;255;3mblue italic"
                            "\x1b[0m \x1b[4;7munder reverse\x1b[0m\r\n";

INSTANTIATE_TEST_SUITE_P(
    Streams, StateComparisonTest,
    ::testing::Values(
        StreamCase {"PlainScrolling", 10, 40, {lines(60, "line ")}},
        StreamCase {"LongPlainLinesWrap", 6, 20, {lines(30, "a longer line numbered ")}},
        StreamCase {"ColouredScrolling", 8, 50, {coloured.repeated(30)}},
        StreamCase {"Queries", 10, 40, {queries, "\x1b[?6h\x1b[3;8r\x1b[5;5H" + queries}},
        StreamCase {"Tabs",
                    6,
                    40,
                    {"a\tb\tc\r\n\x1b[3g\x1b[5G\x1bH\x1b[15G\x1bH\r\tx\ty\t\r\n\x1b[2I!\x1b[Z?\r\n"
                     "\x1b[0g\x1b[5g\t\t\t"}},
        StreamCase {"RegionScrollsAndOriginMode",
                    12,
                    30,
                    {lines(12, "base "),
                     "\x1b[3;9r\x1b[9;1H" + lines(8, "in region ")
                         + "\x1b[3;1H\x1bM\x1bM\x1b[2S\x1b[3T\x1b[?6h\x1b[H\x1b[20Bo\x1b[?6l"
                           "\x1b[r"
                         + lines(3, "after ")}},
        StreamCase {"InsertAndDelete",
                    12,
                    30,
                    {lines(12, "row "),
                     "\x1b[4;1H\x1b[2L\x1b[8;1H\x1b[3M\x1b[2;10r\x1b[5;1H\x1b[4L\x1b[3M\x1b[r"
                     "\x1b[1;5H\x1b[3@\x1b[2P\x1b[4X\x1b[4hINSERTED TEXT\x1b[4l\x1b[41m\x1b[40@"
                     "\x1b[0m\x1b[50P"}},
        StreamCase {"EraseVariants",
                    8,
                    30,
                    {lines(8, "full row of text "),
                     "\x1b[2;5H\x1b[K\x1b[3;5H\x1b[1K\x1b[4;5H\x1b[2K\x1b[42m\x1b[6;3H\x1b[J"
                     "\x1b[0m\x1b[1;4H\x1b[1J",
                     "\x1b[1\"qkept\x1b[0\"q gone\x1b[?2K\x1b[?J\x1b[45m\x1b[2J"}},
        StreamCase {"AlternateScreen",
                    8,
                    30,
                    {lines(5, "main "),
                     "\x1b[?1049h\x1b[H\x1b[44malt drawn\x1b[0m\r\n" + lines(10, "alt "),
                     "\x1b[?1049l" + lines(2, "main again "), "\x1b[?1047hmiddle\x1b[?1047l"}},
        StreamCase {"Charsets",
                    6,
                    40,
                    {"\x1b(0`abcdefghijklmnopqrstuvwx{|}~\x1b(B\r\n\x1b(A#1\x1b(B#2\r\n"
                     "\x1b)0a\x0eqqq\x0fa\x1b*0\x1bNq\x1b+A\x1bO#\r\n\x1bn\x1bo\x1b(B",
                     "\x1b[!p\x1b(0x\x1b"
                     "cx"}},
        StreamCase {"ModesForKeysPasteAndMouse",
                    6,
                    40,
                    {"\x1b[?1h\x1b=\x1b[?2004h\x1b[?1000h\x1b[?1006h\x1b[20h" + queries,
                     "\x1b[?1002h\x1b[?1005h\x1b[?1003h\x1b[?1015h\x1b[?1004h" + queries,
                     "\x1b[?1l\x1b>\x1b[?2004l\x1b[?1000l\x1b[?1006l\x1b[20l" + queries}},
        StreamCase {"WideCombiningAndInvalid",
                    6,
                    21,
                    {"\xe4\xbd\xa0\xe5\xa5\xbd world \xf0\x9f\x98\x80!\r\n",
                     "0123456789012345678\xe4\xbd\xa0\xe5\xa5\xbd\r\n",
                     "e\xcc\x81 a\xcc\x88\xcc\x83 o\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85\xcc\x86"
                     "\xcc\x87 \xcc\x81 alone\r\n",
                     "01234567890123456789e\xcc\x81x\r\n\xc3\x28 \xa0\xa1 \xe2\x82 \xf8\x88\x80\x80"
                     "\x80 \xed\xa0\x80 \xef\xbf\xbe ok"}},
        StreamCase {"DoubleWidthLines",
                    6,
                    30,
                    {"\x1b#6double wide and long enough to wrap\r\n\x1b#3top\r\n\x1b#4bottom\r\n"
                     // DECALN homes the cursor in the pane, as in xterm, not in libvterm.
                     "\x1b#5normal\x1b[H\x1b#8"}},
        // Marked lines that scroll up and off, are pushed down by reverse line feeds and line
        // inserts, scroll inside a region, stay behind on the main screen while the alternate
        // one is shown, and go up with a shrinking grid; text wraps past each row they leave.
        StreamCase {"DoubleWidthLinesAcrossScrolls",
                    6,
                    30,
                    {"\x1b[6;1H\x1b#6BIG\n" + lines(8, "after the wide line "),
                     "\x1b[3;1H\x1b#6mid\x1b[H\x1bM\x1bM" + lines(2, "over the top "),
                     "\x1b[2;1H\x1b#3top\x1b[1;1H\x1b[2Ltext that is long enough to wrap twice\r\n",
                     "\x1b[2;5r\x1b[3;1H\x1b#4in\x1b[5;1H\n\n\n\x1b[2S\x1b[3T\x1b[r"
                         + lines(3, "past the region "),
                     "\x1b[4;1H\x1b#6main\x1b[?1049h\x1b[4;1Halt text longer than half the row"
                     "\x1b[?1049l\x1b[4;1Hback on the main screen past half",
                     "\x1b[6;1H\x1b#6low\r\n\x1b#6lower", Resize {4, 30},
                     "\x1b[4;1Ha long line after the shrink past half\r\n", Resize {8, 24},
                     lines(6, "grown ")}},
        StreamCase {"NoAutowrap", 4, 10, {"\x1b[?7labcdefghijklmnop\r\nxy\x1b[?7h0123456789ab"}},
        StreamCase {"Repeats", 6, 20, {"ab\x1b[3b\r\n\xe4\xbd\xa0\x1b[2b\r\nx\x1b[40b\r\n"}},
        StreamCase {"Resizes",
                    10,
                    30,
                    {lines(7, "before "), Resize {6, 20}, lines(3, "small "), Resize {12, 40},
                     lines(4, "grown "), "\x1b[?1049h" + lines(3, "alt "), Resize {5, 25},
                     "\x1b[?1049l", Resize {9, 30}, "\x1b[1;1H" + queries}},
        StreamCase {"RecordedClaudeIdle", 40, 120, {recording("claude-2.1.351-idle")}},
        StreamCase {
            "RecordedClaudeFolderTrust", 40, 120, {recording("claude-2.1.351-folder-trust")}},
        StreamCase {"RecordedClaudeSignedOut", 40, 120, {recording("claude-2.1.351-signed-out")}},
        StreamCase {"RecordedCodexIdle", 40, 120, {recording("codex-0.177.3-idle")}},
        StreamCase {"RecordedCodexSignIn", 40, 120, {recording("codex-0.177.3-sign-in")}},
        StreamCase {"RecordedCodexFolderTrust", 40, 120, {recording("codex-0.177.3-folder-trust")}},
        StreamCase {"RecordedCodexWrappedDispatch",
                    20,
                    70,
                    {recording("codex-0.177.3-wrapped-dispatch-70x20")}},
        StreamCase {"GeneratedBase64", 50, 200, {TerminalStreams::base64Text(30000, 3)}},
        StreamCase {"GeneratedListing", 12, 60, {TerminalStreams::colouredListing(20000, 7)}},
        StreamCase {
            "GeneratedFullScreenRedraws", 24, 80, {TerminalStreams::tuiRedraws(20000, 24, 80, 5)}},
        StreamCase {"GeneratedLog", 20, 100, {TerminalStreams::colouredLog(20000)}},
        StreamCase {"OddBytesInsideSequences", 8, 40, {oddBytesInsideSequences().repeated(6)}},
        StreamCase {"FullResetClearsTheModes",
                    6,
                    40,
                    {"\x1b[?2004h\x1b[?1004h\x1b[?1h\x1b"
                     "c"
                     + queries}},
        StreamCase {"Soup", 12, 30, {soup(1500, 41)}},
        StreamCase {"NarrowSoup", 7, 17, {soup(1500, 42), Resize {9, 13}, soup(800, 43)}},
        StreamCase {"WideSoup", 30, 100, {soup(3000, 44)}},
        StreamCase {"SoupBetweenResizes",
                    10,
                    40,
                    {soup(600, 45), Resize {14, 25}, soup(600, 46), Resize {6, 60}, soup(600, 47),
                     Resize {10, 40}, soup(600, 48) + queries}}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Fuzzing: seeded inputs, a fixed number of them, so the work does not depend on the
// machine's speed ---

// Bytes the parser reads its own ways, alone or in sequences: every opener and terminator,
// controls, cancels, deletes and bytes from 0x80, separators and digits, intermediates, leaders
// and final bytes. Left out are the bytes of sequences where the pane does as xterm on purpose
// (modes, scroll regions, repeats, character sets and shifts, line inserts and deletes), which
// the recorded pieces bring in whole.
const std::vector<QByteArray> &oddBytes()
{
    static const std::vector<QByteArray> bytes = [] {
        std::vector<QByteArray> out;
        for (const char *weighted : {"\x1b", "[", ";"})
            out.insert(out.end(), 4, QByteArray(weighted));
        for (const char c :
             QByteArray("]P\\:01234569?><= \"$!'#mHABCDEFGJKSTX@deajk`IZgcqpxw"
                        "\r\n\a\b\t\x04\x0b\x0c\x18\x1a\x7f\x80\x9b\x9c\xff\xa9\xbd"))
            out.emplace_back(1, c);
        out.emplace_back(1, '\0');
        return out;
    }();
    return bytes;
}

// A double-width or double-height line, then what moves lines: line feeds at the bottom (a
// wrap's too), reverse ones at the top, line inserts and deletes, scrolls up and down, in a
// region and not, the alternate screen and back.
QByteArray markedLineThenMoves(TerminalStreams::Random &random)
{
    static const std::vector<QByteArray> marks = {"\x1b#6", "\x1b#3", "\x1b#4"};
    static const std::vector<QByteArray> moves = {
        "\r\n",
        "\n",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1bM",
        "\x1b[H\x1bM",
        "\x1b[99;1H\n",
        // As in the soup: a line insert or delete comes from the first column.
        "\r\x1b[2L",
        "\r\x1b[M",
        "\r\x1b[9L",
        "\x1b[3S",
        "\x1b[2T",
        "\x1b[3;8r",
        "\x1b[2;5r\x1b[5;1H\n",
        "\x1b[r",
        "text long enough to wrap at half of a narrow row ",
        "\x1b[?1049h",
        "\x1b[?1049l" + plainSets,
    };
    auto pick = [&random](const std::vector<QByteArray> &from) {
        return from[static_cast<size_t>(random.below(static_cast<int>(from.size())))];
    };
    QByteArray out
        = "\x1b[" + QByteArray::number(1 + random.below(30)) + ";1H" + pick(marks) + "mark";
    for (int i = 1 + random.below(6); i > 0; --i)
        out += pick(moves);
    return out;
}

QByteArray randomPiece(TerminalStreams::Random &random)
{
    if (random.below(8) == 0)
        return markedLineThenMoves(random);
    if (random.below(2) == 0)
        return soup(1, random.next());
    QByteArray out;
    for (int i = 1 + random.below(16); i > 0; --i)
        out += oddBytes()[static_cast<size_t>(random.below(static_cast<int>(oddBytes().size())))];
    return out;
}

// libvterm's own parser writes past its table at a seventeenth argument, which the pane drops:
// for the comparison, no run of separators after a `[` reaches that far.
QByteArray withinLibvtermsArguments(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    int separators = 0;
    for (const char c : bytes) {
        if (c == '[')
            separators = 0;
        if ((c == ';' || c == ':') && ++separators >= 16)
            continue;
        out += c;
    }
    return out;
}

// Random pieces and odd bytes, and marked lines with what moves them, cut at random, at random
// sizes with random resizes between them, read by our state and by libvterm's: every cell (its
// line's marks in its pen too), every row's marks, the cursor, the pen and the replies agree
// after every piece. Each resize comes after a cancel, as the comparison's margins after a
// smaller grid must reach both between two sequences, and after left and right margins are let
// go (libvterm then takes the save of the cursor there for margins).
TEST(StateFuzzTest, RandomOutputAtRandomSizesMatchesLibvtermsState)
{
    constexpr int inputs = 200;
    TerminalStreams::Random random(20261230);
    for (int input = 0; input < inputs; ++input) {
        StreamCase c {"random", 5 + random.below(26), 2 + random.below(99), {}};
        for (int part = 1 + random.below(4); part > 0; --part) {
            QByteArray bytes;
            for (int piece = 20 + random.below(60); piece > 0; --piece)
                bytes += randomPiece(random);
            c.steps.emplace_back(withinLibvtermsArguments(bytes) + "\x18\x1b[?69l");
            c.steps.emplace_back(Resize {5 + random.below(26), 2 + random.below(99)});
        }
        SCOPED_TRACE("input " + std::to_string(input) + " at " + std::to_string(c.rows) + "x"
                     + std::to_string(c.columns));
        compareStreams(c, random.next());
        if (HasFatalFailure())
            return;
    }
}

// Hostile bytes put into a recorded stream: openers, controls and stray bytes after an escape,
// long runs of separators and digits, cancels.
QByteArray withHostileBytes(QByteArray bytes, TerminalStreams::Random &random)
{
    static const std::vector<QByteArray> hostile = {
        "\x1b",
        "\x1b\r",
        "\x1b\n",
        "\x1b\a",
        "\x1b\x04",
        "\x1b\x7f",
        "\x1b\x80",
        "\x1b\xff",
        "\x1b[",
        "\x1b]",
        "\x1bP",
        "\x1b\"",
        "\x1b(",
        "\x18",
        "\x1a",
        "\x07",
        "\x1b\\",
        "\x1b[?",
        ";",
        ":",
        "\x1bX",
        "\x1b_",
        "\x1b^",
        "\x9b",
        "\xc3",
        "\x1b[1;2",
        "\x1b#8",
        "\x1b[?69h\x1b[5;30s",
        "\x1b[3;20r",
        "\x1b"
        "7",
        "\x1b"
        "8",
    };
    for (int i = 1 + random.below(30); i > 0 && !bytes.isEmpty(); --i) {
        QByteArray insert
            = hostile[static_cast<size_t>(random.below(static_cast<int>(hostile.size())))];
        if (random.below(4) == 0)
            insert += QByteArray(1 + random.below(40), random.below(2) ? ';' : '9');
        bytes.insert(random.below(static_cast<int>(bytes.size())), insert);
    }
    return bytes;
}

// Random bytes, and recorded streams of the agent CLIs with hostile bytes put in, cut at random
// through the surface at random sizes with random resizes between the reads (one row and one
// column among them): nothing takes it down, under the sanitizers, and the cursor and every
// row stay inside the grid.
TEST(StateFuzzTest, NoOutputCutAnywhereAtAnySizeTakesTheSurfaceDown)
{
    constexpr int inputs = 600;
    const std::vector<QByteArray> recorded = {
        recording("claude-2.1.351-idle"),
        recording("claude-2.1.351-folder-trust"),
        recording("claude-2.1.351-signed-out"),
        recording("claude-2.1.358-exit-at-start-97x28"),
        recording("claude-2.1.358-not-logged-in-97x28"),
        recording("codex-0.177.3-idle"),
        recording("codex-0.177.3-sign-in"),
        recording("codex-0.177.3-sign-in-97x28"),
        recording("codex-0.177.3-folder-trust"),
        recording("codex-0.177.3-wrapped-dispatch-70x20").left(8000),
        oddBytesInsideSequences(),
    };
    TerminalStreams::Random random(20261231);
    auto size = [&random] { return random.below(6) == 0 ? 1 : 1 + random.below(120); };
    for (int input = 0; input < inputs; ++input) {
        int rows = size();
        int columns = size();
        SCOPED_TRACE("input " + std::to_string(input));
        TerminalSurface surface(rows, columns);
        QByteArray bytes;
        if (random.below(3) == 0) {
            for (int i = 1 + random.below(200); i > 0; --i)
                bytes += static_cast<char>(random.below(256));
        } else if (random.below(2) == 0) {
            bytes = withHostileBytes(
                recorded[static_cast<size_t>(random.below(static_cast<int>(recorded.size())))],
                random);
        } else {
            for (int piece = 10 + random.below(100); piece > 0; --piece)
                bytes += randomPiece(random);
        }
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype length = 1 + random.below(random.below(2) ? 8 : 600);
            surface.feed(bytes.mid(at, length));
            at += length;
            if (random.below(6) == 0) {
                rows = size();
                columns = size();
                surface.resize(rows, columns);
            }
            ASSERT_GE(surface.cursorRow(), 0) << printable(bytes);
            ASSERT_LT(surface.cursorRow(), rows) << printable(bytes);
            ASSERT_GE(surface.cursorColumn(), 0) << printable(bytes);
            ASSERT_LT(surface.cursorColumn(), columns) << printable(bytes);
        }
        ASSERT_EQ(surface.visibleRows().size(), rows);
        for (int row = 0; row < rows; ++row)
            ASSERT_LE(surface.rowRuns(row).size(), static_cast<size_t>(columns));
    }
}

// A line's double width and height marks go with the line through every road that moves lines
// (a line feed at the bottom, a reverse one at the top, line inserts and deletes, scrolls, a
// region's, a shrinking grid, the alternate screen), and the rows left behind are single-width
// lines, as in xterm: in the state's marks and in the pens of the screen's cells alike. Each row's
// marks as a letter: "." single, "W" double width, "T" and "B" the top and bottom of double
// height.
struct LineMarkCase
{
    const char *name;
    QByteArray input;
    QByteArray expected; // one letter a row of the grid, 6 by 20 unless resized
    std::optional<Resize> resize = std::nullopt;
};

char markOf(bool doubleWidth, int doubleHeight)
{
    return doubleHeight == 1 ? 'T' : doubleHeight == 2 ? 'B' : doubleWidth ? 'W' : '.';
}

class LineMarkTest : public ::testing::TestWithParam<LineMarkCase>
{
};

TEST_P(LineMarkTest, MarksGoWithTheirLines)
{
    const LineMarkCase &c = GetParam();
    OwnState ours(6, 20);
    ours.state.write(c.input.constData(), static_cast<size_t>(c.input.size()));
    if (c.resize)
        ours.state.resize(c.resize->rows, c.resize->columns);
    QByteArray marks;
    QByteArray pens;
    for (int row = 0; row < ours.screen.rows(); ++row) {
        marks += markOf(ours.state.doubleWidthLine(row), ours.state.doubleHeightLine(row));
        // Every cell a double-width line shows carries its marks.
        QByteArray cells;
        for (int col = 0; col < ours.screen.columns() / 2; ++col) {
            const ScreenPen &pen = ours.screen.row(row)[col].pen;
            cells += markOf(pen.has(ScreenPen::DoubleWidthLine),
                            static_cast<int>(pen.attributes >> ScreenPen::doubleHeightShift) & 3);
        }
        pens += cells == QByteArray(cells.size(), cells.front()) ? cells.front() : '?';
    }
    EXPECT_EQ(marks.toStdString(), std::string(c.expected));
    EXPECT_EQ(pens.toStdString(), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, LineMarkTest,
    ::testing::Values(
        LineMarkCase {"LineFeedAtTheBottom", "\x1b[6;1H\x1b#6BIG\n", "....W."},
        LineMarkCase {"LineFeedsTakeTheMarkOff", "\x1b[6;1H\x1b#6BIG" + QByteArray(6, '\n'),
                      "......"},
        LineMarkCase {"WrapAtTheBottom", "\x1b[6;1H\x1b#6" + QByteArray(11, 'x'), "....W."},
        LineMarkCase {"IndexAndNextLine",
                      "\x1b[6;1H\x1b#3top\x1b"
                      "D\x1b"
                      "E",
                      "...T.."},
        LineMarkCase {"ReverseIndexAtTheTop", "\x1b#6BIG\x1bM", ".W...."},
        LineMarkCase {"InsertLines", "\x1b[2;1H\x1b#4low\x1b[2;1H\x1b[2L", "...B.."},
        LineMarkCase {"InsertLinesPastTheEnd", "\x1b[5;1H\x1b#6BIG\x1b[5;1H\x1b[9L", "......"},
        LineMarkCase {"DeleteLines", "\x1b[6;1H\x1b#6BIG\x1b[2;1H\x1b[M", "....W."},
        LineMarkCase {"ScrollUp", "\x1b[5;1H\x1b#6BIG\x1b[6;1H\x1b#3\x1b[2S", "..WT.."},
        LineMarkCase {"ScrollDown", "\x1b#6BIG\x1b[2;1H\x1b#4\x1b[T", ".WB..."},
        LineMarkCase {"RegionScroll", "\x1b[1;1H\x1b#6out\x1b[4;1H\x1b#6in\x1b[3;4r\x1b[4;1H\n",
                      "W.W..."},
        LineMarkCase {"AlternateScreenHasItsOwn", "\x1b[3;1H\x1b#6main\x1b[?1049h", "......"},
        LineMarkCase {"MainScreenMarksComeBack",
                      "\x1b[3;1H\x1b#6main\x1b[?1049h\x1b[5;1H\x1b#6alt\x1b[?1049l", "..W..."},
        LineMarkCase {"ShrinkingGridTakesTheMarkUp", "\x1b[5;1H\x1b#6BIG\r\nlast", "..W.",
                      Resize {4, 20}}),
    [](const auto &info) { return std::string(info.param.name); });

// Keys come out as libvterm encodes them, in every mode that changes them.
// libvterm's parser holds sixteen arguments and writes past them at a seventeenth: a program that
// prints more (whole, cut anywhere, or while the parser is inside a sequence of its own) gets the
// first sixteen, as from xterm, and the pane goes on.
TEST(StateParserTest, ArgumentsPastTheSixteenthAreDropped)
{
    const QByteArray plain = "\x1b[" + QByteArray("1;").repeated(15) + "1;22;22;22;22m";
    const QByteArray subparameters = "\x1b[1" + QByteArray(":1").repeated(15) + ":22:22:22m";
    // The sixteenth keeps its own digits: the bold, and not a number with those after it.
    const QByteArray lastKept = "\x1b[" + QByteArray("0;").repeated(15) + "1;22;22m";
    const QByteArray withIntermediate = "\x1b[" + QByteArray("1;").repeated(20) + "1$p";
    const struct
    {
        const char *name;
        QByteArray bytes;
        int piece; // bytes per write, 0 for all at once
        bool bold;
    } cases[] = {
        {"whole", plain, 0, true},
        {"a byte at a time", plain, 1, true},
        {"in pieces of seven", plain, 7, true},
        {"after a sequence the parser reads its own way", "\x1bXkept\x1b\\\r" + plain, 3, true},
        {"the sixteenth itself", lastKept, 0, true},
        {"the sixteenth itself, a byte at a time", lastKept, 1, true},
        {"with subparameters", subparameters, 0, true},
        {"with subparameters, a byte at a time", subparameters, 1, true},
        {"with an intermediate", "\x1b[1m" + withIntermediate, 5, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OwnState ours(4, 20);
        const QByteArray bytes = c.bytes + "x\x1b[0m y";
        const qsizetype piece = c.piece > 0 ? c.piece : bytes.size();
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            const QByteArray chunk = bytes.mid(at, piece);
            ours.state.write(chunk.constData(), static_cast<size_t>(chunk.size()));
        }
        EXPECT_EQ(ours.screen.textOf(ours.screen.row(0)[0].code), "x");
        EXPECT_EQ(ours.screen.row(0)[0].pen.has(ScreenPen::Bold), c.bold);
        EXPECT_EQ(ours.screen.textOf(ours.screen.row(0)[2].code), "y");
        EXPECT_FALSE(ours.screen.row(0)[2].pen.has(ScreenPen::Bold));
    }
}

// A string whose end is cut between its escape and its backslash: libvterm's parser, starting
// the next write there, hands the string over with a length of -1. The state reads nothing of
// it and goes on (the surface holds an escape that ends a read, so only a write of the state's
// own meets this).
TEST(StateParserTest, AStringEndCutAfterItsEscapeIsReadAsEmpty)
{
    const struct
    {
        const char *name;
        QByteArray opening;
    } cases[] = {
        {"a title", "\x1b]0;a title"},
        {"a colour query", "\x1b]11;?"},
        {"a status string query", "\x1bP$qm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OwnState ours(4, 20);
        const QByteArray first = "before" + c.opening + "\x1b";
        // Bytes with nothing after them, as a read into a buffer of its own length has.
        const std::vector<char> second = {'\\', 'a', 'f', 't', 'e', 'r'};
        ours.state.write(first.constData(), static_cast<size_t>(first.size()));
        ours.state.write(second.data(), second.size());
        EXPECT_EQ(ours.screen.textOf(ours.screen.row(0)[6].code), "a");
        EXPECT_EQ(ours.state.cursorColumn(), 11);
        EXPECT_EQ(printable(ours.replies), "");
    }
}

TEST(StateKeysTest, KeysAreEncodedAsLibvtermEncodesThem)
{
    const std::vector<QByteArray> modes
        = {"", "\x1b[?1h\x1b=", "\x1b[20h", "\x1b[?2004h", "\x1b[ G"};
    const std::vector<VTermKey> keys = {
        VTERM_KEY_ENTER,
        VTERM_KEY_TAB,
        VTERM_KEY_BACKSPACE,
        VTERM_KEY_ESCAPE,
        VTERM_KEY_UP,
        VTERM_KEY_DOWN,
        VTERM_KEY_LEFT,
        VTERM_KEY_RIGHT,
        VTERM_KEY_INS,
        VTERM_KEY_DEL,
        VTERM_KEY_HOME,
        VTERM_KEY_END,
        VTERM_KEY_PAGEUP,
        VTERM_KEY_PAGEDOWN,
        VTermKey(VTERM_KEY_FUNCTION(1)),
        VTermKey(VTERM_KEY_FUNCTION(4)),
        VTermKey(VTERM_KEY_FUNCTION(5)),
        VTermKey(VTERM_KEY_FUNCTION(10)),
        VTermKey(VTERM_KEY_FUNCTION(12)),
    };
    const std::vector<int> modifiers = {VTERM_MOD_NONE, VTERM_MOD_SHIFT, VTERM_MOD_ALT,
                                        VTERM_MOD_CTRL, VTERM_MOD_SHIFT | VTERM_MOD_CTRL};
    const std::vector<char32_t> characters
        = {'a', 'z', 'i', 'm', '[', '\\', ' ', '1', U'é', U'\x4f60'};
    for (const QByteArray &mode : modes) {
        OwnState ours(4, 20);
        ReferenceState reference(4, 20);
        ours.state.write(mode.constData(), static_cast<size_t>(mode.size()));
        reference.write(mode);
        for (const int mod : modifiers) {
            const auto m = static_cast<VTermModifier>(mod);
            for (const VTermKey key : keys) {
                ours.replies.clear();
                reference.replies.clear();
                ours.state.sendKey(key, m);
                vterm_keyboard_key(reference.vt(), key, m);
                EXPECT_EQ(printable(ours.replies), printable(reference.replies))
                    << "mode " << printable(mode) << " key " << key << " modifiers " << mod;
            }
            for (const char32_t character : characters) {
                ours.replies.clear();
                reference.replies.clear();
                ours.state.sendCharacter(character, m);
                vterm_keyboard_unichar(reference.vt(), character, m);
                EXPECT_EQ(printable(ours.replies), printable(reference.replies))
                    << "mode " << printable(mode) << " character " << uint32_t(character)
                    << " modifiers " << mod;
            }
        }
        ours.replies.clear();
        reference.replies.clear();
        ours.state.startPaste();
        ours.state.endPaste();
        vterm_keyboard_start_paste(reference.vt());
        vterm_keyboard_end_paste(reference.vt());
        EXPECT_EQ(printable(ours.replies), printable(reference.replies)) << printable(mode);
    }
}

// Every colour of the palette converts as libvterm converts it.
TEST(StateColourTest, ThePaletteIsLibvtermsPalette)
{
    OwnState ours(2, 2);
    ReferenceState reference(2, 2);
    for (int index = 0; index < 256; ++index) {
        VTermColor colour;
        vterm_color_indexed(&colour, static_cast<uint8_t>(index));
        int red = 0;
        int green = 0;
        int blue = 0;
        ours.state.toRgb(packed(colour), red, green, blue);
        vterm_state_convert_color_to_rgb(reference.state(), &colour);
        EXPECT_EQ(red, colour.rgb.red) << index;
        EXPECT_EQ(green, colour.rgb.green) << index;
        EXPECT_EQ(blue, colour.rgb.blue) << index;
    }
}

QByteArray utf8(char32_t code)
{
    QByteArray out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Every code point takes the width libvterm gives it and joins the glyph before it when
// libvterm joins it. The cursor after "a" and the code point tells both.
TEST(StateWidthTest, EveryCodePointHasLibvtermsWidth)
{
    ReferenceState reference(2, 20);
    for (char32_t code = 0xA0; code <= 0x10FFFF; ++code) {
        if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF)
            continue;
        reference.write("\x1b[H\x1b[2Ka" + utf8(code));
        const ScreenCell *row = reference.screen.row(0);
        const CharacterClass expected {reference.cursorColumn() - 1, row[0].code != U'a'};
        const CharacterClass ours = characterClass(code);
        if (ours.combining != expected.combining || ours.width != expected.width)
            FAIL() << "code point " << std::hex << uint32_t(code) << " ours " << ours.width << "/"
                   << ours.combining << " libvterm " << expected.width << "/" << expected.combining;
    }
}

} // namespace

} // namespace terminal_state_test
