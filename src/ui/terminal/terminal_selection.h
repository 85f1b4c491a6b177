#pragma once

#include "agents/terminal/terminal_surface.h"

#include <QString>

#include <algorithm>
#include <compare>
#include <functional>
#include <optional>

// A place in a pane's whole output: a line counted as `TerminalSurface::linesScrolledOff`
// counts, and a column that is a boundary between cells (0 is before the first cell).
struct TerminalTextPoint
{
    qint64 line = 0;
    int column = 0;
    auto operator<=>(const TerminalTextPoint &) const = default;
};

// One line of a pane's whole output as a mark reads it: its cells, and whether it goes on in the
// next line by an automatic wrap (the two are one line of what the program wrote).
struct TerminalTextLine
{
    TerminalLine cells;
    bool wraps = false;
};

// The text a person marked in a pane with the mouse. Its lines are counted in the whole output,
// so the mark stays on its text while more output scrolls it into the scrollback.
class TerminalSelection
{
public:
    using Point = TerminalTextPoint;
    // What a drag extends by: cells (a press), words (a double press), lines (a triple one).
    enum class Unit { Cell, Word, Line };
    using LineAt = std::function<TerminalTextLine(qint64 line)>;

    // Starts a mark at `at`. A cell mark is empty until the drag leaves the press's boundary;
    // a word or line mark takes the word or line under `at` at once, across the rows a wrap
    // made of it.
    void start(Point at, Unit unit, const LineAt &lineAt);
    // Moves the mark's free end to `to`, in the start's unit; the start's unit stays marked.
    void extend(Point to, const LineAt &lineAt);
    void clear();

    Unit unit() const { return m_unit; }
    // The line the mark begins on (none when there is no mark).
    std::optional<qint64> firstLine() const
    {
        return m_range ? std::optional<qint64>(std::min(m_range->first, m_range->second).line)
                       : std::nullopt;
    }
    // The line it ends on (none when there is no mark).
    std::optional<qint64> lastLine() const
    {
        return m_range ? std::optional<qint64>(std::max(m_range->first, m_range->second).line)
                       : std::nullopt;
    }
    bool isEmpty() const { return !m_range || m_range->first == m_range->second; }
    // The marked cells of `line` as they read, one piece a cell (its characters, or a NUL for a
    // blank or a wide character's right half), blanks at the end left out: two readings differ
    // when any of them changed.
    QString cellsOn(qint64 line, const TerminalLine &cells) const;
    // The columns [first, second) of `line` that are marked, none when the line has none.
    std::optional<std::pair<int, int>> columnsOn(qint64 line, int columns) const;
    // The marked text: each line's cells, a wide character once, trailing blanks trimmed,
    // lines joined by line feeds; a row that wraps runs on into the next with neither.
    QString text(const LineAt &lineAt) const;

    // The boundary nearest `x` cells from the left, for a press between two cells.
    static int boundaryAt(qreal cells);

private:
    std::pair<Point, Point> unitAround(Point at, const LineAt &lineAt) const;
    void join(std::pair<Point, Point> free);

    Unit m_unit = Unit::Cell;
    std::pair<Point, Point> m_anchor;
    std::optional<std::pair<Point, Point>> m_range;
};
