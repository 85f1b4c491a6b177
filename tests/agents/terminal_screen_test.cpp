#include "agents/terminal/terminal_character_width.h"
#include "agents/terminal/terminal_scrollback.h"
#include "agents/terminal/terminal_surface.h"

#include "terminal_streams.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

extern "C" {
#include <vterm.h>
}

#include <deque>
#include <optional>
#include <variant>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_screen_test {

namespace {

// libvterm's own screen layer, set up as panes used it before they kept their own screen: the
// reference every cell of ours is compared with.
class ReferenceScreen
{
public:
    ReferenceScreen(int rows, int columns)
        : m_vt(vterm_new(rows, columns))
    {
        vterm_set_utf8(m_vt, 1);
        m_screen = vterm_obtain_screen(m_vt);
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, setTermProp, nullptr, nullptr, pushLine, nullptr,
        };
        vterm_screen_set_callbacks(m_screen, &callbacks, this);
        vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
        vterm_screen_enable_altscreen(m_screen, 1);
        vterm_screen_reset(m_screen, 1);
    }
    ~ReferenceScreen() { vterm_free(m_vt); }

    void feed(const QByteArray &bytes)
    {
        vterm_input_write(m_vt, bytes.constData(), static_cast<size_t>(bytes.size()));
        vterm_screen_flush_damage(m_screen);
    }
    void resize(int rows, int columns)
    {
        vterm_set_size(m_vt, rows, columns);
        vterm_screen_flush_damage(m_screen);
    }

    TerminalCell cell(int row, int column) const
    {
        VTermScreenCell in {};
        vterm_screen_get_cell(m_screen, VTermPos {row, column}, &in);
        return convert(in);
    }
    VTermPos cursor() const
    {
        VTermPos pos {};
        vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &pos);
        return pos;
    }
    bool altScreen = false;
    bool cursorVisible = true;
    std::vector<TerminalLine> scrollback;

private:
    TerminalCell convert(const VTermScreenCell &in) const
    {
        TerminalCell out;
        const bool continuation = in.chars[0] == 0xFFFFFFFF;
        for (int i = 0; !continuation && i < VTERM_MAX_CHARS_PER_CELL && in.chars[i] != 0; ++i) {
            const char32_t ch = in.chars[i];
            out.text += QString::fromUcs4(&ch, 1);
        }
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
    static int setTermProp(VTermProp prop, VTermValue *value, void *user)
    {
        auto *self = static_cast<ReferenceScreen *>(user);
        if (prop == VTERM_PROP_ALTSCREEN)
            self->altScreen = value->boolean;
        if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursorVisible = value->boolean;
        return 1;
    }
    static int pushLine(int columns, const VTermScreenCell *cells, void *user)
    {
        auto *self = static_cast<ReferenceScreen *>(user);
        int used = columns;
        while (used > 0 && cells[used - 1].chars[0] == 0
               && VTERM_COLOR_IS_DEFAULT_BG(&cells[used - 1].bg))
            --used;
        TerminalLine line;
        for (int c = 0; c < used; ++c)
            line.push_back(self->convert(cells[c]));
        self->scrollback.push_back(std::move(line));
        if (self->scrollback.size() > TerminalSurface::scrollbackLimit)
            self->scrollback.erase(self->scrollback.begin());
        return 1;
    }

    VTerm *m_vt;
    VTermScreen *m_screen;
};

std::string describe(const TerminalCell &c)
{
    QString out = QStringLiteral("'%1' w%2").arg(c.text).arg(c.width);
    if (c.bold)
        out += " bold";
    if (c.italic)
        out += " italic";
    if (c.underline)
        out += " underline";
    if (c.reverse)
        out += " reverse";
    if (c.strike)
        out += " strike";
    out += c.defaultForeground ? QStringLiteral(" fg=default(%1)").arg(c.foreground.name())
                               : QStringLiteral(" fg=%1").arg(c.foreground.name());
    out += c.defaultBackground ? QStringLiteral(" bg=default(%1)").arg(c.background.name())
                               : QStringLiteral(" bg=%1").arg(c.background.name());
    return out.toStdString();
}

bool same(const TerminalCell &a, const TerminalCell &b)
{
    return a.text == b.text && a.width == b.width && a.bold == b.bold && a.italic == b.italic
        && a.underline == b.underline && a.reverse == b.reverse && a.strike == b.strike
        && a.defaultForeground == b.defaultForeground && a.defaultBackground == b.defaultBackground
        && a.foreground == b.foreground && a.background == b.background;
}

bool wideText(const TerminalCell &cell)
{
    return !cell.text.isEmpty() && characterClass(cell.text.toUcs4().first()).width == 2;
}

// The pane blanks the half of a wide character that a write or an erase leaves, as xterm does;
// libvterm keeps it (a wide glyph in one cell, or a right half with nothing on its left). Such
// cells, which a shift of cells leaves in both, are compared as the blanks xterm shows.
void blankBrokenHalves(TerminalLine &line)
{
    std::vector<bool> broken(line.size(), false);
    for (size_t c = 0; c < line.size(); ++c) {
        const bool continuation = line[c].width == 0;
        if (continuation)
            broken[c] = c == 0 || line[c - 1].width == 0 || !wideText(line[c - 1]);
        else if (wideText(line[c]))
            broken[c] = c + 1 == line.size() || line[c + 1].width != 0;
    }
    for (size_t c = 0; c < line.size(); ++c) {
        if (broken[c]) {
            line[c].text.clear();
            line[c].width = 1;
        }
        // libvterm gives a cell two columns when a right half follows it.
        if (c + 1 < line.size() && broken[c + 1] && line[c].width == 2)
            line[c].width = 1;
    }
}

// A resize between two pieces of output.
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

// Feeds the steps to both screens, output cut at random points (inside escape sequences and
// characters too), and compares everything after each piece. Stops at the first difference.
void compareStreams(const StreamCase &c, uint64_t seed)
{
    TerminalSurface ours(c.rows, c.columns);
    ReferenceScreen reference(c.rows, c.columns);
    TerminalStreams::UnfinishedCharacters unfinished;
    TerminalStreams::Random random(seed);
    int rows = c.rows;
    int columns = c.columns;
    int piece = 0;
    // Scrollback lines never change once pushed: their count is checked after every piece,
    // their cells after every step.
    auto compare = [&](const std::string &where, bool wholeScrollback) {
        SCOPED_TRACE(where);
        const VTermPos cursor = reference.cursor();
        ASSERT_EQ(ours.cursorRow(), cursor.row);
        ASSERT_EQ(ours.cursorColumn(), cursor.col);
        ASSERT_EQ(ours.altScreenActive(), reference.altScreen);
        ASSERT_EQ(ours.cursorVisible(), reference.cursorVisible);
        for (int r = 0; r < rows; ++r) {
            TerminalLine ourRow;
            TerminalLine referenceRow;
            for (int col = 0; col < columns; ++col) {
                ourRow.push_back(ours.cell(r, col));
                referenceRow.push_back(reference.cell(r, col));
            }
            blankBrokenHalves(ourRow);
            blankBrokenHalves(referenceRow);
            // A double-width line shows the first half of its cells (the pane keeps the rest, as
            // xterm, where libvterm erases them).
            for (int col = 0; col < ours.shownColumns(r); ++col) {
                const TerminalCell &mine = ourRow[static_cast<size_t>(col)];
                const TerminalCell &theirs = referenceRow[static_cast<size_t>(col)];
                if (!same(mine, theirs))
                    ASSERT_EQ(describe(mine), describe(theirs)) << "row " << r << " column " << col;
            }
        }
        ASSERT_EQ(ours.scrollbackLines(), static_cast<int>(reference.scrollback.size()));
        for (int i = 0; wholeScrollback && i < ours.scrollbackLines(); ++i) {
            TerminalLine line = ours.scrollbackLine(i);
            blankBrokenHalves(line);
            TerminalLine expected = reference.scrollback[static_cast<size_t>(i)];
            blankBrokenHalves(expected);
            // A line goes into the scrollback without its trailing blanks, a blanked half too.
            for (TerminalLine *kept : {&line, &expected}) {
                while (!kept->empty() && kept->back().text.isEmpty()
                       && kept->back().defaultBackground)
                    kept->pop_back();
            }
            ASSERT_EQ(line.size(), expected.size()) << "scrollback line " << i;
            for (size_t col = 0; col < line.size(); ++col)
                ASSERT_EQ(describe(line[col]), describe(expected[col]))
                    << "scrollback line " << i << " column " << col;
        }
    };
    for (const Step &step : c.steps) {
        if (const auto *resize = std::get_if<Resize>(&step)) {
            ours.resize(resize->rows, resize->columns);
            reference.resize(resize->rows, resize->columns);
            rows = resize->rows;
            columns = resize->columns;
            compare("after a resize to " + std::to_string(rows) + "x" + std::to_string(columns),
                    true);
            if (::testing::Test::HasFatalFailure())
                return;
            continue;
        }
        const QByteArray &bytes = std::get<QByteArray>(step);
        for (qsizetype at = 0; at < bytes.size();) {
            qsizetype length = std::min<qsizetype>(1 + random.below(48), bytes.size() - at);
            while (at + length < bytes.size()
                   && TerminalStreams::cutsACharacter(bytes, at + length))
                ++length;
            const QByteArray chunk = bytes.mid(at, length);
            ours.feed(chunk);
            reference.feed(unfinished.take(chunk));
            compare("after piece " + std::to_string(piece) + " ending at byte "
                        + std::to_string(at + length) + ": "
                        + QString::fromLatin1(chunk.toPercentEncoding(" ")).toStdString(),
                    at + length == bytes.size());
            if (::testing::Test::HasFatalFailure())
                return;
            at += length;
            ++piece;
        }
    }
}

QByteArray lines(int count, const QByteArray &prefix)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += prefix + QByteArray::number(i) + " the quick brown fox\r\n";
    return out;
}

// A recorded start of a real agent CLI (120x40).
QByteArray recording(const char *name)
{
    QFile file(TestSupport::buildTreePath(QStringLiteral(CLI_SCREENS_DIR)) + "/" + name + ".bytes");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Pieces of every kind, in a random order: the soup the other cases are made of.
QByteArray soup(int pieces, uint64_t seed)
{
    static const std::vector<QByteArray> vocabulary = {
        "plain text ",
        "\r\n",
        "\n",
        "\r",
        "\b",
        "\t",
        "\x1b[1m",
        "\x1b[3;4;9m",
        "\x1b[7m",
        "\x1b[0m",
        "\x1b[38;5;208m",
        "\x1b[48;2;10;20;30m",
        "\x1b[39;49m",
        "\x1b[5;10H",
        "\x1b[H",
        "\x1b[20;1H",
        "\x1b[A",
        "\x1b[3B",
        "\x1b[10C",
        "\x1b[2D",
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
        "\x1b[r",
        "\x1bM",
        "\x1b"
        "D",
        "\x1b"
        "E",
        "\x1b"
        "7",
        "\x1b"
        "8",
        "\x1b[?7l",
        "\x1b[?7h",
        "\x1b[4h",
        "\x1b[4l",
        "\x1b[?6h",
        "\x1b[?6l",
        "\x1b[?25l",
        "\x1b[?25h",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[1\"q",
        "\x1b[?1J",
        "\x1b[0\"q",
        "\x1b[3g",
        "\x1b"
        "H",
        "\x1b[2I",
        "\x1b[Z",
        "\x1b[?5h",
        "\x1b[?5l",
        // A scroll leaves its rows single-width lines in the pane, as in xterm, and with their
        // old marks in libvterm 0.1.4: a row is made double width and single again at once
        // (the state test compares marks across scrolls), once erased: the pane keeps the cells
        // a double-width line does not show, as xterm, and libvterm erases them.
        "\x1b[2K\x1b#6\x1b#5",
        "\x1b#5",
        "\x1b(0lqk\x1b(B",
        // With no wrap, a wide character past the edge is left out in the pane, as in xterm, and
        // wrapped in libvterm: wide characters come with the wrap on.
        "\x1b[?7h\xe4\xbd\xa0\xe5\xa5\xbd",
        "\x1b[?7h\xf0\x9f\x98\x80",
        "e\xcc\x81",
        "\x1b[?7h\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb",
        "\xe2\x9d\xaf ",
        "\x1b]0;a title\x07",
        "\x1b[5;5;2;2;1$x",
    };
    TerminalStreams::Random random(seed);
    QByteArray out;
    for (int i = 0; i < pieces; ++i)
        out += vocabulary[static_cast<size_t>(random.below(static_cast<int>(vocabulary.size())))];
    return out;
}

class ScreenComparisonTest : public ::testing::TestWithParam<StreamCase>
{
};

TEST_P(ScreenComparisonTest, EveryCellAndTheCursorMatchLibvtermsScreen)
{
    for (uint64_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("cut seed " + std::to_string(seed));
        compareStreams(GetParam(), seed);
        if (HasFatalFailure())
            return;
    }
}

const QByteArray coloured = "\x1b[1;38;5;196mred bold\x1b[0m \x1b[48;2;0;128;255;3mblue italic"
                            "\x1b[0m \x1b[4;7munder reverse\x1b[0m\r\n";

INSTANTIATE_TEST_SUITE_P(
    Streams, ScreenComparisonTest,
    ::testing::Values(
        StreamCase {"PlainScrolling", 10, 40, {lines(60, "line ")}},
        StreamCase {"ColouredScrolling", 8, 50, {coloured.repeated(30)}},
        StreamCase {"LinesLongerThanTheScreenWrap", 6, 20, {lines(20, "a longer line numbered ")}},
        StreamCase {"RegionScrolls",
                    12,
                    30,
                    {lines(12, "base "),
                     "\x1b[3;9r\x1b[9;1H" + lines(8, "in region ")
                         + "\x1b[3;1H\x1bM\x1bM\x1b[2S\x1b[3T\x1b[r" + lines(3, "after ")}},
        StreamCase {"RegionAtTheTopScrollsIntoTheScrollback",
                    10,
                    30,
                    {"\x1b[1;6r\x1b[6;1H" + lines(12, "top region ") + "\x1b[r"}},
        StreamCase {"InsertAndDeleteLines",
                    12,
                    30,
                    {lines(12, "row "),
                     "\x1b[4;1H\x1b[2L\x1b[8;1H\x1b[3M\x1b[2;10r\x1b[5;1H\x1b[4L"
                     "\x1b[3M\x1b[r\x1b[1;1H\x1b[20M"}},
        StreamCase {"InsertAndDeleteCharacters",
                    6,
                    30,
                    {"abcdefghijklmnopqrstuvwxyz0123\r\n\x1b[1;5H\x1b[3@\x1b[2P\x1b[4X"
                     "\x1b[4hINSERT\x1b[4l\x1b[2;1H\x1b[41m\x1b[40@\x1b[0m\x1b[50P"}},
        StreamCase {"WideCharactersAndEmoji",
                    6,
                    21,
                    {"\xe4\xbd\xa0\xe5\xa5\xbd world \xf0\x9f\x98\x80!\r\n",
                     "0123456789012345678\xe4\xbd\xa0\xe5\xa5\xbd\r\n",
                     "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xbd\xa0\x1b[1;2Hx\x1b[1;5H\xe5\xa5\xbd\x1b[1;3H"
                     "\x1b[P\x1b[2@",
                     "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb family\r\n"}},
        StreamCase {"CombiningMarks",
                    6,
                    30,
                    {"e\xcc\x81 a\xcc\x88\xcc\x83 o\xcc\x81\xcc\x82\xcc\x83\xcc\x84\xcc\x85\xcc\x86"
                     "\xcc\x87 \xcc\x81 alone\r\nn\xcc\x83o\r\n",
                     "\x1b[1;1H\x1b[2@\x1b[2;1H\x1b[1P"}},
        StreamCase {"AlternateScreenAndBack",
                    8,
                    30,
                    {lines(5, "main "),
                     "\x1b[?1049h\x1b[H\x1b[44malt drawn\x1b[0m\r\n" + lines(10, "alt "),
                     "\x1b[?1049l" + lines(2, "main again "), "\x1b[?1047hmiddle\x1b[?1047l"}},
        StreamCase {"EraseVariants",
                    8,
                    30,
                    {lines(8, "full row of text "),
                     "\x1b[2;5H\x1b[K\x1b[3;5H\x1b[1K\x1b[4;5H\x1b[2K\x1b[42m\x1b[6;3H\x1b[J"
                     "\x1b[0m\x1b[1;4H\x1b[1J",
                     // No CSI 3 J: the pane lets go of the scrollback there, as xterm does,
                     // and libvterm keeps it.
                     lines(4, "again "), "\x1b[45m\x1b[2J\x1b[0m",
                     "\x1b[1\"qkept\x1b[0\"q gone\x1b[?2K\x1b[?J"}},
        StreamCase {
            "Tabs",
            6,
            40,
            {"a\tb\tc\r\n\x1b[3g\x1b[5G\x1bH\x1b[15G\x1bH\r\tx\ty\t\r\n\x1b[2I!\x1b[Z?\r\n"}},
        StreamCase {"ReverseVideoScrollsIntoTheScrollback",
                    5,
                    20,
                    {"\x1b[?5h" + lines(8, "rv ") + "\x1b[?5l" + lines(2, "plain ")}},
        StreamCase {"DoubleWidthLines", 6, 30, {"\x1b#6double wide\r\n\x1b#3top\r\n\x1b#5normal"}},
        StreamCase {"ResizeShrinksAndGrows",
                    10,
                    30,
                    {lines(7, "before "), Resize {6, 20}, lines(3, "small "), Resize {12, 40},
                     lines(4, "grown "), "\x1b[?1049h" + lines(3, "alt "), Resize {5, 25},
                     "\x1b[?1049l", Resize {9, 30}}},
        // A row is read and cleared only as far as it was written: a short line then a longer
        // one in the same row, lines cut by erases, blanks erased in colour (the scrollback
        // keeps them) and in the default colour again, cells moved sideways, resizes.
        // A device control string ends at ST; what follows is drawn. (A bell is payload in one
        // in the pane, as in xterm, where libvterm ends it: the sequences test has those.)
        StreamCase {
            "DeviceControlStringEndedByItsTerminator", 4, 20, {"\x1bPx\x1b\\D", "\x1bP$q\x1b\\ok"}},
        StreamCase {"RowsWrittenShortThenLong",
                    6,
                    40,
                    {"short\r\n\x1b[1;1Ha much longer line than the first\r\n"
                     "\x1b[2;1Hanother long line that gets cut\x1b[2;10H\x1b[K\r\nx\x1b[3;30Hy"
                     "\x1b[1;1HA\x1b[1;3H\x1b[4X\x1b[4;1H"
                     + lines(8, "after ")}},
        StreamCase {
            "RowsErasedInColour",
            6,
            40,
            {"text\x1b[44m\x1b[K\x1b[0m\r\n\x1b[45m\x1b[2K\x1b[0mover colour\r\n"
             "\x1b[42m\x1b[5X\x1b[0m\r\ncoloured\x1b[41m\x1b[K\x1b[0m\x1b[K\r\n"
             "\x1b[43m\x1b[J\x1b[0m\x1b[5;1Hfive\x1b[1;1H\x1b[1J\x1b[4m\x1b[6;3H\x1b[K\x1b[0m"
                 + lines(8, "after "),
             "\x1b[44m" + lines(3, "on blue ") + "\x1b[0m\x1b[2J" + lines(8, "plain ")}},
        StreamCase {"RowsMovedSideways",
                    6,
                    40,
                    {"abcdefghij\r\n\x1b[1;3H\x1b[5P\x1b[2;1H\x1b[44m\x1b[3@\x1b[0mxy\x1b[1;1H"
                     "\x1b[10@\x1b[3;1H\x1b[44m\x1b[K\x1b[0mab\x1b[3;1H\x1b[2P\r\n"
                     + lines(8, "after ")}},
        StreamCase {"RowsAcrossResizes",
                    8,
                    40,
                    {"one that is long enough to be cut by the resize\r\n"
                     "\x1b[44mcoloured\x1b[K\x1b[0m\r\nshort\r\n\x1b[42m",
                     Resize {8, 20}, lines(2, "narrow "), Resize {8, 60}, "\x1b[J\x1b[1J\x1b[0m",
                     Resize {8, 30}, "\x1b[44m\x1b[2J\x1b[0m", Resize {8, 50},
                     "\x1b[1;1Hwide again" + lines(10, "after ")}},
        // Long erases one after another in the same look and in changing ones (a colour, the
        // default again, a colour back), whole rows and parts of them, with lines of runs of
        // several looks scrolling off between them.
        StreamCase {"LongErasesInChangingLooks",
                    6,
                    40,
                    {lines(6, "a full row of text to be erased again "),
                     "\x1b[44m\x1b[1;1H\x1b[2K\x1b[2;1H\x1b[2K\x1b[0m\x1b[3;1H\x1b[2K"
                     "\x1b[44m\x1b[4;1H\x1b[2K\x1b[41m\x1b[5;3H\x1b[K\x1b[44m\x1b[6;1H\x1b[30X"
                     "\x1b[0m\x1b[6;1H",
                     "\x1b[31mred \x1b[1mbold red\x1b[0m plain \x1b[44mon blue\x1b[0m\r\n"
                     "\x1b[43m\x1b[K\x1b[0m\r\n\x1b[43m"
                         + lines(4, "on yellow ") + "\x1b[0m"
                         + lines(6, "\x1b[32mgreen\x1b[0m and plain ") + "\x1b[42m\x1b[J"
                         + "\x1b[0m\x1b[J" + lines(7, "after ")}},
        StreamCase {"RecordedCodexStart", 40, 120, {recording("codex-0.177.3-idle")}},
        StreamCase {
            "RecordedClaudeFolderTrust", 40, 120, {recording("claude-2.1.351-folder-trust")}},
        StreamCase {
            "GeneratedFullScreenRedraws", 24, 80, {TerminalStreams::tuiRedraws(12000, 24, 80, 5)}},
        StreamCase {"GeneratedListing", 12, 60, {TerminalStreams::colouredListing(8000, 7)}},
        // Only repeats libvterm's own screen survives: it crashes on a wide one at the edge.
        // Repeats that stay inside the row: the pane's go on past the margin and count a wide
        // character's repeats, as xterm's (the sequences test), where libvterm's stop at the
        // margin and count columns.
        StreamCase {"Repeats", 6, 20, {"ab\x1b[3b\r\nx\x1b[15b\r\n\x1b[41me\xcc\x81\x1b[b"}},
        // Found by the fuzzer: a character left unfinished before a control, an escape, a NUL or
        // a delete is drawn as U+FFFD there, as xterm draws it, before the control runs (the
        // pane kept it open and drew it, or finished it, in the text after the control).
        StreamCase {"UnfinishedCharactersBeforeControls",
                    4,
                    12,
                    {"a\xc2\rb", "\r\n\xe4\xbd\x1b[Cx", "\r\n6\xf2\nrow\xda\xc7\xf2\xf5r",
                     "\x1b[4;1H\xe5\x1b[3r:", "\x1b[1;8H\xf0\x9f\x98\x00z\xc3\x7fy"}},
        // Found by the fuzzer: a lead byte before a control sequence that bytes from 0x80 end,
        // the rest of it after, was finished there into a wide character in a grid of one column.
        StreamCase {
            "UnfinishedCharacterAcrossASequenceInOneColumn", 1, 1, {"\xeb\x1b[\xab\xa3\xab"}},
        // A resize comes between the bytes of one character, which goes on after it.
        StreamCase {"ACharacterGoesOnAcrossAResize",
                    3,
                    10,
                    {"\x1b[3;1Hab\xe4\xbd", Resize {2, 8},
                     "\xa0"
                     "c\xf0\x9f",
                     Resize {3, 9},
                     "\x98\x80"
                     "d"}},
        // Found by the fuzzer: a sub-parameter is no mode of its own (reverse video, the
        // cursor's visibility, inserting): a mode sequence that has one sets none.
        StreamCase {
            "ASubParameterIsNoMode", 3, 10, {"\x1b[?:5hab", "\x1b[?7:25l", "\x1b[:4hcd\x1b[1Gx"}},
        StreamCase {"Soup", 12, 30, {soup(600, 21)}},
        StreamCase {"AnotherSoup", 7, 17, {soup(600, 22), Resize {9, 13}, soup(300, 23)}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RepeatCase
{
    const char *name;
    std::vector<QByteArray> chunks;
    QString firstRow;
};

class ScreenRepeatTest : public ::testing::TestWithParam<RepeatCase>
{
};

// libvterm loops for ever on a repeat request before any character; the surface drops it.
TEST_P(ScreenRepeatTest, RepeatBeforeAnyCharacterIsDroppedAndLaterOnesRepeat)
{
    TerminalSurface surface(3, 20);
    for (const QByteArray &chunk : GetParam().chunks)
        surface.feed(chunk);
    EXPECT_EQ(surface.visibleRows().first(), GetParam().firstRow);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ScreenRepeatTest,
    ::testing::Values(RepeatCase {"First", {"\x1b[10b", "a\x1b[3b"}, "aaaa"},
                      RepeatCase {"CutInTwo", {"\x1b[1", "0b", "z\x1b[", "2b"}, "zzz"},
                      RepeatCase {"CutAfterTheEscape", {"\x1b", "[4b", "ok"}, "ok"},
                      // The mark takes no column: the next character covers it.
                      RepeatCase {
                          "AfterALoneCombiningMark", {"\xcc\x88\x1b[5bok", "\x1b[b"}, "okk"},
                      // The count is in characters, as xterm's (libvterm's is in columns).
                      RepeatCase {"WideCharacter",
                                  {"\xe4\xbd\xa0\x1b[4b"},
                                  QString::fromUtf8("\xe4\xbd\xa0").repeated(5)}),
    [](const auto &info) { return std::string(info.param.name); });

// libvterm keeps a region's top past a shrink and then writes outside its line table; the
// surface drops the margins, as terminals do on a resize, and keeps the cursor.
TEST(ScreenResizeTest, ScrollingRegionIsDroppedWhenTheScreenShrinks)
{
    TerminalSurface surface(12, 20);
    surface.feed("\x1b[6;10r\x1b[7;3H");
    surface.resize(4, 20);
    EXPECT_EQ(surface.cursorRow(), 3);
    EXPECT_EQ(surface.cursorColumn(), 2);
    surface.feed("\r\na\r\nb\r\nc\r\nd");
    EXPECT_EQ(surface.visibleRows(), (QStringList {"a", "b", "c", "d"}));
}

std::string describeRuns(const std::vector<TerminalRun> &runs)
{
    std::string out;
    for (const TerminalRun &run : runs) {
        out += std::to_string(run.column) + ":" + run.look.text.toStdString() + "/"
            + std::to_string(run.look.width);
        if (run.look.bold)
            out += " bold";
        if (!run.look.defaultBackground)
            out += " bg=" + run.look.background.name().toStdString();
        out += "; ";
    }
    return out;
}

// Runs split where the look changes, keep ASCII together and every other character alone,
// and leave out blanks on the default background.
TEST(ScreenRunsTest, RowsDrawAsRunsOfEqualLook)
{
    TerminalSurface surface(3, 20);
    surface.feed("ab\x1b[1mcd\x1b[0m  \x1b[41m  \x1b[0m\xe4\xbd\xa0x \xe2\x9d\xaf ok\r\n");
    EXPECT_EQ(
        describeRuns(surface.rowRuns(0)),
        "0:ab/2; 2:cd/2 bold; 6:  /2 bg=#e00000; 8:\xe4\xbd\xa0/2; 10:x/1; 12:\xe2\x9d\xaf/1; "
        "14:ok/2; ");
    EXPECT_TRUE(surface.rowRuns(1).empty());
    surface.feed("\r\n\r\n");
    ASSERT_EQ(surface.scrollbackLines(), 1);
    EXPECT_EQ(
        describeRuns(surface.rowRuns(-1)),
        "0:ab/2; 2:cd/2 bold; 6:  /2 bg=#e00000; 8:\xe4\xbd\xa0/2; 10:x/1; 12:\xe2\x9d\xaf/1; "
        "14:ok/2; ");
    EXPECT_TRUE(surface.rowRuns(-2).empty());
}

TEST(ScreenRunsTest, RowVersionsMoveOnlyForChangedRows)
{
    TerminalSurface surface(4, 20);
    surface.feed("one\r\ntwo\r\nthree");
    const quint64 first = surface.rowVersion(0);
    const quint64 second = surface.rowVersion(1);
    surface.feed("\x1b[2;1HTWO");
    EXPECT_EQ(surface.rowVersion(0), first);
    EXPECT_NE(surface.rowVersion(1), second);
}

// A scroll of the whole screen moves every row's version at once; a scroll inside a region
// only the region's rows; a later write only its own row.
TEST(ScreenRunsTest, ScrollsMoveTheVersionsOfTheRowsTheyMove)
{
    TerminalSurface surface(5, 20);
    surface.feed("one\r\ntwo\r\nthree\r\nfour\r\nfive");
    auto versions = [&] {
        std::vector<quint64> all;
        for (int r = 0; r < surface.rows(); ++r)
            all.push_back(surface.rowVersion(r));
        return all;
    };
    std::vector<quint64> before = versions();
    surface.feed("\r\nsix");
    std::vector<quint64> after = versions();
    for (int r = 0; r < surface.rows(); ++r)
        EXPECT_NE(after[static_cast<size_t>(r)], before[static_cast<size_t>(r)]) << "row " << r;
    before = after;
    surface.feed("\x1b[2;4r\x1b[4;1H\r\nin region\x1b[r");
    after = versions();
    EXPECT_EQ(after[0], before[0]);
    for (int r = 1; r <= 3; ++r)
        EXPECT_NE(after[static_cast<size_t>(r)], before[static_cast<size_t>(r)]) << "row " << r;
    EXPECT_EQ(after[4], before[4]);
    before = after;
    surface.feed("\x1b[5;1HFIVE");
    after = versions();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(after[static_cast<size_t>(r)], before[static_cast<size_t>(r)]) << "row " << r;
    EXPECT_NE(after[4], before[4]);
}

TEST(ScreenScrollbackTest, KeepsLinesUpToItsLimit)
{
    TerminalSurface surface(4, 30);
    surface.feed(lines(TerminalSurface::scrollbackLimit + 50, "line "));
    ASSERT_EQ(surface.scrollbackLines(), TerminalSurface::scrollbackLimit);
    EXPECT_EQ(surface.scrollbackLine(0).at(5).text, QStringLiteral("4")); // "line 46 ..."
}

struct ScrollbackBoundsCase
{
    const char *name;
    int lineLimit;
    qsizetype byteLimit;
    // Lines pushed in turn; an empty one clears the scrollback.
    std::vector<QString> pushed;
    // How many lines are kept at the end, when the lines alone bound it.
    std::optional<int> kept;
};

class ScrollbackBoundsTest : public ::testing::TestWithParam<ScrollbackBoundsCase>
{
};

// The scrollback keeps the newest lines in order within both of its bounds (a line over the byte
// bound alone is not kept), its count of bytes is that of the lines it holds, and its count of
// pushed lines counts every line.
TEST_P(ScrollbackBoundsTest, KeepsTheNewestLinesInOrderWithinItsBounds)
{
    const ScrollbackBoundsCase &c = GetParam();
    TerminalScrollback scrollback(c.lineLimit, c.byteLimit);
    std::vector<QString> sinceClear;
    quint64 pushes = 0;
    for (const QString &text : c.pushed) {
        if (text.isEmpty()) {
            scrollback.clear();
            sinceClear.clear();
            continue;
        }
        TerminalScrollback::Line &line = scrollback.openLine();
        ASSERT_TRUE(line.text.isEmpty());
        ASSERT_TRUE(line.runs.empty());
        line.text = text;
        line.cells = static_cast<int>(text.size());
        line.runs.push_back({static_cast<uint16_t>(text.size()), ScreenPen {}});
        scrollback.closeLine();
        sinceClear.push_back(text);
        ++pushes;

        ASSERT_LE(scrollback.size(), c.lineLimit);
        qsizetype bytes = 0;
        for (int i = 0; i < scrollback.size(); ++i) {
            const TerminalScrollback::Line &kept = scrollback.line(i);
            EXPECT_EQ(kept.text,
                      sinceClear[sinceClear.size() - static_cast<size_t>(scrollback.size() - i)])
                << "line " << i << " after " << pushes << " pushes";
            EXPECT_EQ(kept.cells, kept.text.size());
            bytes += kept.bytes();
        }
        EXPECT_EQ(scrollback.bytes(), bytes);
        EXPECT_LE(bytes, c.byteLimit);
    }
    EXPECT_EQ(scrollback.pushedLines(), pushes);
    if (c.kept)
        EXPECT_EQ(scrollback.size(), *c.kept);
}

std::vector<QString> numberedLines(int count, const QString &prefix, int from = 0)
{
    std::vector<QString> out;
    for (int i = from; i < from + count; ++i)
        out.push_back(prefix + QString::number(i));
    return out;
}

std::vector<QString> joined(std::initializer_list<std::vector<QString>> parts)
{
    std::vector<QString> out;
    for (const std::vector<QString> &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const QString longText = QString(400, QLatin1Char('x'));

INSTANTIATE_TEST_SUITE_P(
    Bounds, ScrollbackBoundsTest,
    ::testing::Values(
        ScrollbackBoundsCase {"UnderTheLineLimit", 5, 1 << 20, numberedLines(3, "short "), 3},
        ScrollbackBoundsCase {"AtTheLineLimitTheOldestGo", 5, 1 << 20, numberedLines(12, "line "),
                              5},
        ScrollbackBoundsCase {"AOneLineLimit", 1, 1 << 20, numberedLines(4, "only "), 1},
        // Long lines pass the byte bound and let go of several short ones; the short ones that
        // follow fill the places again, and the scrollback grows once more past them.
        ScrollbackBoundsCase {"TheByteLimitLetsGoOfTheOldest", 12, 3000,
                              joined({numberedLines(6, "short "), numberedLines(3, longText),
                                      numberedLines(14, "after ")}),
                              std::nullopt},
        ScrollbackBoundsCase {"ALineOverTheByteLimitStaysAlone", 8, 500,
                              joined({numberedLines(3, "short "), numberedLines(2, longText),
                                      numberedLines(3, "short ", 3)}),
                              std::nullopt},
        ScrollbackBoundsCase {
            "ClearedAndFilledAgain", 5, 1 << 20,
            joined({numberedLines(7, "before "), {QString()}, numberedLines(3, "after ")}), 3}),
    [](const auto &info) { return std::string(info.param.name); });

// A line keeps, once scrolled off, exactly the cells it showed: its characters, widths and
// colours, pens changing before, at and after a character of more than one unit, up to its last
// marked cell. A short line in a row that held a longer one keeps only its own cells, and the
// row it leaves reads as blank.
TEST(ScreenScrollbackTest, ALineScrolledOffKeepsTheCellsItShowed)
{
    const std::vector<QByteArray> shownLines = {
        "plain ascii line",
        "\x1b[31mred\x1b[32mgreen\x1b[0m plain \x1b[44mon blue\x1b[0m",
        "\x1b[31mab\x1b[32m\xf0\x9f\x98\x80"
        "cd\x1b[1mef\x1b[0m gh",
        "wide \xe4\xb8\xad\xe6\x96\x87 and e\xcc\x81 combined \x1b[7mreversed\x1b[0m",
        "\x1b[42mcoloured blanks after\x1b[K\x1b[0m",
        "x",
    };
    TerminalSurface surface(3, 40);
    surface.feed("a line much longer than the short ones...\r\n\r\n\r\n");
    for (const QByteArray &shown : shownLines) {
        SCOPED_TRACE(shown.toStdString());
        surface.feed("\x1b[1;1H\x1b[2K" + shown + "\x1b[3;1H");
        TerminalLine onScreen;
        for (int c = 0; c < surface.columns(); ++c)
            onScreen.push_back(surface.cell(0, c));
        while (!onScreen.empty() && onScreen.back().text.isEmpty()
               && onScreen.back().defaultBackground)
            onScreen.pop_back();
        surface.feed("\r\n");
        const TerminalLine kept = surface.scrollbackLine(surface.scrollbackLines() - 1);
        ASSERT_EQ(kept.size(), onScreen.size());
        for (size_t c = 0; c < kept.size(); ++c)
            EXPECT_EQ(describe(kept[c]), describe(onScreen[c])) << "column " << c;
        EXPECT_EQ(surface.rowText(2), QString());
    }
    // The short line, scrolled once more into the row the long one had, reads as itself.
    surface.feed("\x1b[1;1H\x1b[2Kshort\x1b[3;1H\r\n\r\n");
    EXPECT_EQ(surface.scrollbackLine(surface.scrollbackLines() - 2).size(), 5u);
    EXPECT_EQ(surface.rowText(1), QString());
    EXPECT_EQ(surface.cell(1, 5).text, QString());
}

// What a screen shows and what it answered: every cell, the cursor, the scrollback's text.
std::string screenAfter(int rows, int columns, const QByteArray &bytes,
                        const std::vector<qsizetype> &cuts)
{
    TerminalSurface surface(rows, columns);
    QByteArray replies;
    surface.setWriteCallback([&](const QByteArray &reply) { replies += reply; });
    qsizetype at = 0;
    for (const qsizetype cut : cuts) {
        surface.feed(bytes.mid(at, cut - at));
        at = cut;
    }
    surface.feed(bytes.mid(at));
    std::string out = "cursor " + std::to_string(surface.cursorRow()) + ","
        + std::to_string(surface.cursorColumn()) + " replies "
        + QString::fromLatin1(replies.toPercentEncoding(" ")).toStdString() + "\n";
    for (int i = 0; i < surface.scrollbackLines(); ++i) {
        for (const TerminalCell &cell : surface.scrollbackLine(i))
            out += describe(cell) + "|";
        out += "\n";
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            out += describe(surface.cell(r, c)) + "|";
        out += "\n";
    }
    return out;
}

// Short streams of mixed UTF-8 (wide, combining, emoji, box drawing, a no-break space) among
// plain text, colours and line breaks.
QByteArray mixedUtf8(uint64_t seed)
{
    static const std::vector<QByteArray> pieces = {
        "ab",
        "plain words ",
        "\xe4\xb8\xad\xe6\x96\x87",
        "\xc3\xa9",
        "e\xcc\x81",
        "\xf0\x9f\x98\x80",
        "\xe2\x94\x80\xe2\x94\x80",
        "\xe2\x9d\xaf\xc2\xa0",
        "\x1b[31m",
        "\x1b[0m",
        "\r\n",
        "x",
        "\x1b[2;3H",
        "\xe2\x8e\xbf ",
        "\x1b[K",
        "1234567",
    };
    TerminalStreams::Random random(seed);
    QByteArray out;
    for (int i = 10 + random.below(20); i > 0; --i)
        out += pieces[static_cast<size_t>(random.below(static_cast<int>(pieces.size())))];
    return out;
}

struct CutCase
{
    const char *name;
    int rows;
    int columns;
    QByteArray bytes;
};

class ScreenCutTest : public ::testing::TestWithParam<CutCase>
{
};

// The same bytes draw the same screen and get the same answers however the reads cut them: at
// every offset into pieces of every size from 1 to 16 (the last of a piece of plain text and the
// first of a character cut in two among them), and for the short ones in two at every offset.
TEST_P(ScreenCutTest, TheSameBytesDrawTheSameScreenWhateverTheReads)
{
    const CutCase &c = GetParam();
    const std::string whole = screenAfter(c.rows, c.columns, c.bytes, {});
    const auto size = c.bytes.size();
    for (qsizetype piece = 1; piece <= 16; ++piece) {
        std::vector<qsizetype> cuts;
        for (qsizetype at = piece; at < size; at += piece)
            cuts.push_back(at);
        ASSERT_EQ(screenAfter(c.rows, c.columns, c.bytes, cuts), whole) << "pieces of " << piece;
    }
    if (size > 1024)
        return;
    for (qsizetype at = 1; at < size; ++at)
        ASSERT_EQ(screenAfter(c.rows, c.columns, c.bytes, {at}), whole) << "cut at " << at;
}

std::vector<CutCase> cutCases()
{
    std::vector<CutCase> out = {
        {"CharacterAfterPlainText", 4, 20, "ab\xe4\xb8\xad"},
        // A character left unfinished by the text after it (a read may begin with it and end
        // before that text) draws as U+FFFD there.
        {"UnfinishedCharactersBeforeText", 4, 20,
         "ab\xe4\xb8xy\xe2\x82 z\xf0\x9f\x98q\xc3\r\n\xe4\xb8\xad\xe4ok\xc3\x1b[1m!"},
        {"StatusStringQueries", 4, 20,
         "ab\x1bP$qm\x1b\\cd\x1bP$q\"q\x1b\\\x1bP$qr\x1b\\\xe4\xb8\xad"},
        {"ClaudeIdle", 40, 120, recording("claude-2.1.351-idle")},
        {"ClaudeFolderTrust", 40, 120, recording("claude-2.1.351-folder-trust")},
        {"ClaudeNotLoggedIn", 28, 97, recording("claude-2.1.358-not-logged-in-97x28")},
        {"CodexIdle", 40, 120, recording("codex-0.177.3-idle")},
        {"CodexFolderTrust", 40, 120, recording("codex-0.177.3-folder-trust")},
        {"CodexWrappedDispatch", 20, 70, recording("codex-0.177.3-wrapped-dispatch-70x20")},
        {"TuiRedraws", 24, 80, TerminalStreams::tuiRedraws(6000, 24, 80)},
    };
    for (int i = 0; i < 40; ++i) {
        static std::deque<std::string> names; // kept where they are: the cases point into them
        names.push_back("MixedUtf8_" + std::to_string(i));
        out.push_back({names.back().c_str(), 6, 24, mixedUtf8(static_cast<uint64_t>(100 + i))});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Streams, ScreenCutTest, ::testing::ValuesIn(cutCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Printable ASCII is taken sixteen or eight bytes at a time: a control, a DEL, a tilde, a space or
// the start of a UTF-8 character at every place of the first blocks still lands as a character
// would alone.
TEST(ScreenTextTest, AnyByteAmongPlainTextActsAtItsPlace)
{
    const QByteArray plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";
    struct Odd
    {
        QByteArray bytes;
        QString shown; // what the row shows in its place
    };
    const std::vector<Odd> odds
        = {{"\x1f", ""},           {"\x7f", ""},    {"~", "~"},   {" ", " "},
           {"\xc3\xa9", "\u00e9"}, {"\x1b[1m", ""}, {"\x01", ""}, {"\x7e", "~"}};
    for (const Odd &odd : odds) {
        for (qsizetype at = 0; at <= 33; ++at) {
            SCOPED_TRACE(QString::fromLatin1(odd.bytes.toPercentEncoding()).toStdString() + " at "
                         + std::to_string(at));
            TerminalSurface surface(2, 60);
            surface.feed(plain.left(at) + odd.bytes + plain.mid(at));
            EXPECT_EQ(surface.rowText(0),
                      QString::fromLatin1(plain.left(at)) + odd.shown
                          + QString::fromLatin1(plain.mid(at)));
        }
    }
}

// Text in looks that change at random places: runs of one look shorter and longer than a few
// cells, characters of one UTF-16 unit on both sides of the surrogates, wide ones, ones beyond
// the basic plane and marks among them, long runs of plain ASCII, erases and line ends.
QByteArray textInRandomLooks(TerminalStreams::Random &random)
{
    static const std::vector<QByteArray> pieces = {
        "a",
        "plain words ",
        "0123456789abcdefghijklmnopqrstuvwxyz",
        "~",
        " ",
        "\xc3\xa9",
        "\xe2\x94\x80",
        "\xed\x9f\xbf", // U+D7FF, the last code below the surrogates
        "\xee\x80\x80", // U+E000, the first above them
        "\xef\xbf\xbd",
        "\xef\xbc\xa1", // a wide letter
        "\xe4\xb8\xad",
        "\xf0\x9f\x98\x80", // wide, beyond the basic plane
        "\xf0\x90\x8d\x88", // narrow, beyond the basic plane
        "\xcc\x81",
        "\x1b[0m",
        "\x1b[1m",
        "\x1b[31m",
        "\x1b[42m",
        "\x1b[7m",
        "\x1b[4m",
        "\x1b[38;5;200m",
        "\x1b[48;2;1;2;3m",
        "\x1b[39;49m",
        "\x1b[K",
        "\x1b[5X",
        "\t",
        "\r\n",
        "\r\n",
        "\n",
    };
    QByteArray out;
    for (int piece = 20 + random.below(40); piece > 0; --piece) {
        const QByteArray &chosen
            = pieces[static_cast<size_t>(random.below(static_cast<int>(pieces.size())))];
        out += chosen.repeated(1 + random.below(random.below(4) == 0 ? 24 : 4));
    }
    return out;
}

// Such text at random sizes, cut at random, scrolled far into the scrollback: every cell of the
// screen and of every line kept, its look included, matches libvterm's screen.
TEST(ScreenFuzzTest, TextInRandomLooksScrollsOffAsLibvtermsScreenKeepsIt)
{
    constexpr int inputs = 30;
    TerminalStreams::Random random(20261231);
    for (int input = 0; input < inputs; ++input) {
        StreamCase c {"random", 2 + random.below(7), 8 + random.below(72), {}};
        for (int part = 1 + random.below(2); part > 0; --part) {
            c.steps.emplace_back(textInRandomLooks(random));
            c.steps.emplace_back(Resize {2 + random.below(7), 8 + random.below(72)});
        }
        SCOPED_TRACE("input " + std::to_string(input) + " at " + std::to_string(c.rows) + "x"
                     + std::to_string(c.columns));
        compareStreams(c, random.next());
        if (HasFatalFailure())
            return;
    }
}

} // namespace

} // namespace terminal_screen_test
