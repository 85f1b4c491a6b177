#include "ui/terminal/terminal_selection.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Cells that make one word with their neighbours under a double press: letters and digits,
// and the marks of paths, addresses and options, so a path or a URL is taken whole.
enum class CellClass { Blank, Word, Other };

CellClass classOf(const TerminalCell &cell)
{
    if (cell.text.isEmpty() || cell.text == QLatin1String(" "))
        return CellClass::Blank;
    const QChar first = cell.text.front();
    if (first.isLetterOrNumber() || first.unicode() >= 0x80
        || QStringView(u"_-./~:@%+#?&=").contains(first))
        return CellClass::Word;
    return CellClass::Other;
}

// The cell that holds column `c`'s character (the left half of a wide one).
int ownerOf(const TerminalLine &cells, int c)
{
    while (c > 0 && cells[static_cast<size_t>(c)].width == 0)
        --c;
    return c;
}

int widthOf(const TerminalCell &cell)
{
    return std::max(1, cell.width);
}

// Where a line's text ends when it runs on into the next: a wide character that did not fit
// left the last cells unwritten, and they are no part of the text.
int textEnd(const TerminalTextLine &line)
{
    auto count = static_cast<int>(line.cells.size());
    if (line.wraps) {
        while (count > 0 && line.cells[static_cast<size_t>(count - 1)].text.isEmpty()
               && line.cells[static_cast<size_t>(count - 1)].width != 0)
            --count;
    }
    return count;
}

} // namespace

int TerminalSelection::boundaryAt(qreal cells)
{
    return std::max(0, static_cast<int>(std::lround(cells)));
}

std::pair<TerminalSelection::Point, TerminalSelection::Point>
TerminalSelection::unitAround(Point at, const LineAt &lineAt) const
{
    switch (m_unit) {
    case Unit::Cell:
        return {at, at};
    case Unit::Line: {
        // The rows a wrap made of one line are one line.
        qint64 first = at.line;
        while (lineAt(first - 1).wraps)
            --first;
        qint64 last = at.line;
        while (lineAt(last).wraps)
            ++last;
        return {{first, 0}, {last, INT_MAX}};
    }
    case Unit::Word:
        break;
    }
    const TerminalTextLine here = lineAt(at.line);
    const TerminalLine &cells = here.cells;
    const int count = static_cast<int>(cells.size());
    if (at.column >= count)
        return {{at.line, at.column}, {at.line, at.column + 1}};
    const int c = ownerOf(cells, at.column);
    const CellClass kind = classOf(cells[static_cast<size_t>(c)]);
    int first = c;
    int last = c + widthOf(cells[static_cast<size_t>(c)]);
    // A word, or a run of blanks, is taken whole; any other mark alone.
    if (kind == CellClass::Other)
        return {{at.line, first}, {at.line, std::min(last, count)}};
    while (first > 0 && classOf(cells[static_cast<size_t>(ownerOf(cells, first - 1))]) == kind)
        first = ownerOf(cells, first - 1);
    while (last < count && classOf(cells[static_cast<size_t>(last)]) == kind)
        last += widthOf(cells[static_cast<size_t>(last)]);
    Point from {at.line, first};
    Point to {at.line, std::min(last, count)};
    // A word a wrap cut goes on at the end of the row before and at the start of the next.
    while (from.column == 0) {
        const TerminalTextLine before = lineAt(from.line - 1);
        if (!before.wraps)
            break;
        const TerminalLine &row = before.cells;
        const int end = textEnd(before);
        int column = end;
        while (column > 0 && classOf(row[static_cast<size_t>(ownerOf(row, column - 1))]) == kind)
            column = ownerOf(row, column - 1);
        if (column == end)
            break;
        from = {from.line - 1, column};
    }
    for (TerminalTextLine line = here; line.wraps && to.column >= textEnd(line);) {
        line = lineAt(to.line + 1);
        const TerminalLine &row = line.cells;
        const int end = static_cast<int>(row.size());
        int column = 0;
        while (column < end && classOf(row[static_cast<size_t>(column)]) == kind)
            column += widthOf(row[static_cast<size_t>(column)]);
        if (column == 0)
            break;
        to = {to.line + 1, std::min(column, end)};
    }
    return {from, to};
}

void TerminalSelection::join(std::pair<Point, Point> free)
{
    m_range
        = std::pair(std::min(m_anchor.first, free.first), std::max(m_anchor.second, free.second));
}

void TerminalSelection::start(Point at, Unit unit, const LineAt &lineAt)
{
    m_unit = unit;
    m_anchor = unitAround(at, lineAt);
    m_range = m_anchor;
}

void TerminalSelection::extend(Point to, const LineAt &lineAt)
{
    if (!m_range)
        return;
    if (m_unit == Unit::Cell) {
        // A cell drag marks between the press and here, whichever comes first.
        m_range = std::pair(std::min(m_anchor.first, to), std::max(m_anchor.first, to));
        return;
    }
    join(unitAround(to, lineAt));
}

void TerminalSelection::clear()
{
    m_range.reset();
}

std::optional<std::pair<int, int>> TerminalSelection::columnsOn(qint64 line, int columns) const
{
    if (isEmpty() || line < m_range->first.line || line > m_range->second.line)
        return std::nullopt;
    const int first = line == m_range->first.line ? m_range->first.column : 0;
    const int last
        = line == m_range->second.line ? std::min(m_range->second.column, columns) : columns;
    if (first >= last)
        return std::nullopt;
    return std::pair(first, last);
}

QString TerminalSelection::cellsOn(qint64 line, const TerminalLine &cells) const
{
    const auto marked = columnsOn(line, static_cast<int>(cells.size()));
    if (!marked)
        return {};
    // Blanks that end the marked cells count for nothing: a line the scrollback takes keeps no
    // trailing blanks.
    int last = marked->second;
    while (last > marked->first && cells[static_cast<size_t>(last - 1)].text.isEmpty()
           && cells[static_cast<size_t>(last - 1)].width != 0)
        --last;
    QString out;
    for (int c = marked->first; c < last; ++c) {
        const TerminalCell &cell = cells[static_cast<size_t>(c)];
        out += cell.text.isEmpty() ? QString(QChar(u'\0')) : cell.text;
        // Cells of one character each keep their places apart.
        out += QChar(cell.width == 0 ? u'\x01' : u'\x02');
    }
    return out;
}

QString TerminalSelection::text(const LineAt &lineAt) const
{
    if (isEmpty())
        return {};
    QString out;
    for (qint64 line = m_range->first.line; line <= m_range->second.line; ++line) {
        const TerminalTextLine here = lineAt(line);
        const TerminalLine &cells = here.cells;
        // A row that wraps into the next row of the mark runs on into it as written.
        const bool runsOn = here.wraps && line < m_range->second.line;
        const int count = runsOn ? textEnd(here) : static_cast<int>(cells.size());
        int first = line == m_range->first.line ? std::min(m_range->first.column, count) : 0;
        const int last
            = line == m_range->second.line ? std::min(m_range->second.column, count) : count;
        if (first < count)
            first = ownerOf(cells, first);
        QString text;
        for (int c = first; c < last; ++c) {
            const TerminalCell &cell = cells[static_cast<size_t>(c)];
            if (cell.width == 0)
                continue; // a wide character's right half
            text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
        }
        if (runsOn) {
            out += text;
            continue;
        }
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
            --end;
        text.truncate(end);
        out += text;
        if (line < m_range->second.line)
            out += QLatin1Char('\n');
    }
    return out;
}
