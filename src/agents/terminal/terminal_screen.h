#pragma once

#include "agents/terminal/terminal_scrollback.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// What the screen reads from the state that drives it: the cursor (the state can move it
// without telling the screen) and each row's double-width and double-height marks.
class TerminalScreenState
{
public:
    virtual ~TerminalScreenState() = default;
    virtual int cursorRow() const = 0;
    virtual int cursorColumn() const = 0;
    virtual bool doubleWidthLine(int row) const = 0;
    virtual int doubleHeightLine(int row) const = 0;
};

// One cell as the screen keeps it: a code (0 blank, a code point, or a character cluster) and
// its pen. 16 bytes, so a 200x50 screen is 160 KiB per buffer.
struct ScreenCell
{
    static constexpr char32_t blank = 0;
    // The right half of a wide character.
    static constexpr char32_t continuation = 0xFFFFFFFF;
    // Codes from here on name a cluster of the screen's cluster table.
    static constexpr char32_t firstCluster = 0x110000;

    char32_t code = blank;
    ScreenPen pen;
};

// The grid of one pane: the state (`TerminalState`) puts glyphs, scrolls, erases and sets the
// pen; this keeps the cells. Rows sit in a ring (a visible row
// names a stored row), so a full-width scroll turns indices instead of moving cells, and the
// lines leaving the top go to a compact scrollback. Each stored row knows how far it was
// written: past that mark it holds only blanks in the pen it was last erased with, so a line
// that scrolls off or is erased costs its length, not the screen's width; and whether its text
// went on in the next row by a wrap, which a copy joins (kept into the scrollback). Mirrors
// libvterm's own screen layer cell for cell, including its quirks (what an erase or a resize fills
// with, when a line counts as scrolled off), but for the half of a wide character that a write, an
// erase or a shift of cells (DCH, ICH, a scroll inside the side margins) leaves: that is blanked,
// as xterm does.
class TerminalScreen
{
public:
    TerminalScreen(int rows, int columns);
    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    // The state that drives the screen; it must live as long.
    void setState(const TerminalScreenState *state) { m_state = state; }

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    const ScreenCell *row(int index) const { return m_active->row(index, m_columns); }
    // The width a drawn cell covers: 2 when the next cell continues it, else 1.
    int widthAt(int rowIndex, int column) const;
    // The characters of a code (none for a blank or a continuation).
    QString textOf(char32_t code) const;
    void appendText(QString &out, char32_t code) const;

    // Read from the state: it can move the cursor without calling back (leaving the
    // alternate screen after a resize puts it back where it was saved, then clamps it).
    int cursorRow() const;
    int cursorColumn() const;
    bool cursorVisible() const { return m_cursorVisible; }
    bool cursorBlinking() const { return m_cursorBlink; }
    int cursorShape() const { return m_cursorShape; }
    bool altScreenActive() const { return m_active == &m_alt; }
    bool reverseVideo() const { return m_reverse; }

    // Bumped whenever a visible row changes; a view compares it with what it painted. A change
    // of every row (a scroll of the whole screen) is one bump that all rows read.
    quint64 rowVersion(int index) const
    {
        return std::max(m_rowVersions[static_cast<size_t>(index)], m_screenVersion);
    }
    // Whether a visible row goes on in the next one: the text reached the last column and went
    // on below by itself (an automatic wrap, not a line feed). Cleared when the row's end is
    // erased, as xterm does.
    bool wraps(int index) const
    {
        return m_active->wraps[static_cast<size_t>(m_active->order[static_cast<size_t>(index)])];
    }
    // Times the screen shown switched between the main and the alternate one.
    quint64 screenSwitches() const { return m_screenSwitches; }
    const TerminalScrollback &scrollback() const { return m_scrollback; }
    TerminalScrollback &scrollback() { return m_scrollback; }

    // What happened since the last call: titles set, bells rung, whether anything changed.
    QStringList takeTitles() { return std::exchange(m_titles, {}); }
    int takeBells() { return std::exchange(m_bells, 0); }
    bool takeDamage() { return std::exchange(m_damaged, false); }

    // What the state does to the grid.
    int putGlyph(const uint32_t *chars, int width, bool protectedCell, bool dwl, int dhl, int row,
                 int column);
    // Printable ASCII, one cell each, in the current pen: what `putGlyph` does per character.
    void putAscii(int row, int column, const char *text, int count, bool protectedCell, bool dwl,
                  int dhl);
    void moveCursor() { m_damaged = true; }
    void scrollRect(int startRow, int endRow, int startColumn, int endColumn, int downward,
                    int rightward);
    void moveRect(int destRow, int destEndRow, int destColumn, int destEndColumn, int srcRow,
                  int srcColumn);
    void erase(int startRow, int endRow, int startColumn, int endColumn, bool selective);
    // The pen of the glyphs that follow (and of what erases fill with).
    void setPen(const ScreenPen &pen) { m_pen = pen; }
    const ScreenPen &pen() const { return m_pen; }
    int setProperty(int property, const void *value);
    void ringBell() { ++m_bells; }
    void clearScrollback()
    {
        m_scrollback.clear();
        m_damaged = true;
    }
    void resize(int rows, int columns, int *rowDelta);
    void setLineInfo(int row, bool doubleWidth, int doubleHeight, bool wasDoubleWidth,
                     int wasDoubleHeight);
    // The text at the end of `row` goes on in the next row by itself.
    void setWraps(int row);

private:
    struct Grid
    {
        std::vector<ScreenCell> cells; // stored rows, one after the other
        std::vector<int> order; // visible row -> stored row
        // Per stored row: from this column on the row holds blanks in `tail` and nothing else.
        std::vector<int> written;
        std::vector<ScreenPen> tail;
        // Per stored row: it goes on in the next (see `wraps`).
        std::vector<char> wraps;
        ScreenCell *row(int index, int columns)
        {
            return cells.data() + static_cast<size_t>(order[static_cast<size_t>(index)]) * columns;
        }
        const ScreenCell *row(int index, int columns) const
        {
            return cells.data() + static_cast<size_t>(order[static_cast<size_t>(index)]) * columns;
        }
        void reset(int rows, int columns, const ScreenCell &fill);
    };

    ScreenCell *rowAt(int index) { return m_active->row(index, m_columns); }
    int &writtenAt(int index)
    {
        return m_active->written[static_cast<size_t>(m_active->order[static_cast<size_t>(index)])];
    }
    ScreenPen &tailAt(int index)
    {
        return m_active->tail[static_cast<size_t>(m_active->order[static_cast<size_t>(index)])];
    }
    void wrote(int index, int end)
    {
        int &written = writtenAt(index);
        written = std::max(written, std::min(end, m_columns));
    }
    void touch(int index) { m_rowVersions[static_cast<size_t>(index)] = ++m_version; }
    void touchRange(int from, int to);
    void touchAll() { touchRange(0, m_rows); }
    ScreenCell erasedCell(int row) const;
    void eraseCells(int startRow, int endRow, int startColumn, int endColumn, bool selective);
    void fillCells(ScreenCell *cells, int count, const ScreenCell &fill);
    // Blanks the half outside [start, end) of a wide character that the columns cut.
    void breakWideCharacters(ScreenCell *cells, int start, int end) const;
    // Blanks the half of a wide character on either side of `column`'s left edge whose other
    // half is gone (after a shift of cells).
    void mendWideCharacter(int row, int column);
    bool isWide(char32_t code) const;
    void pushToScrollback(int visibleRow);
    char32_t codeFor(const uint32_t *chars, int count);
    void collectClusters();

    int m_rows;
    int m_columns;
    const TerminalScreenState *m_state = nullptr;
    int m_eraseRowLimit;
    Grid m_primary;
    Grid m_alt;
    Grid *m_active = &m_primary;
    ScreenPen m_pen;
    bool m_cursorVisible = true;
    bool m_cursorBlink = false;
    int m_cursorShape = 1;
    bool m_reverse = false;
    quint64 m_screenSwitches = 0;
    std::vector<quint64> m_rowVersions;
    quint64 m_screenVersion = 0;
    quint64 m_version = 0;
    bool m_damaged = false;
    QStringList m_titles;
    int m_bells = 0;
    TerminalScrollback m_scrollback;
    // Cells that hold `m_fillRowCell`, the first `m_fillRowCells` of them: what a long erase
    // copies.
    std::vector<ScreenCell> m_fillRow;
    ScreenCell m_fillRowCell;
    int m_fillRowCells = 0;
    // Cells of more than one code point (a base and its combining marks, an emoji sequence).
    std::vector<std::u32string> m_clusters;
    std::unordered_map<std::u32string, char32_t> m_clusterCodes;
};
