#include "agents/terminal/terminal_scrollback.h"

#include <utility>

qsizetype TerminalScrollback::Line::bytes() const
{
    return static_cast<qsizetype>(sizeof(Line)) + text.capacity() * 2
        + static_cast<qsizetype>(cellEnds.capacity() * sizeof(uint16_t)
                                 + runs.capacity() * sizeof(Run));
}

QStringView TerminalScrollback::Line::cellText(int cell) const
{
    if (cellEnds.empty())
        return QStringView(text).mid(cell, 1);
    const qsizetype start = cell == 0 ? 0 : cellEnds[static_cast<size_t>(cell - 1)];
    return QStringView(text).mid(start, cellEnds[static_cast<size_t>(cell)] - start);
}

TerminalScrollback::TerminalScrollback(int lineLimit, qsizetype byteLimit)
    : m_lineLimit(lineLimit)
    , m_byteLimit(byteLimit)
{ }

void TerminalScrollback::push(Line &&line)
{
    const qsizetype bytes = line.bytes();
    ++m_pushed;
    m_bytes += bytes;
    // Moved once, into its place: a line scrolls off with every line a listing prints.
    m_lines.emplace_back(std::move(line), bytes);
    while (!m_lines.empty()
           && (static_cast<int>(m_lines.size()) > m_lineLimit || m_bytes > m_byteLimit)) {
        m_bytes -= m_lines.front().bytes;
        m_spare = std::move(m_lines.front().line);
        m_lines.pop_front();
    }
}

void TerminalScrollback::clear()
{
    m_lines.clear();
    m_bytes = 0;
}

TerminalScrollback::Line TerminalScrollback::spareLine()
{
    Line line = std::exchange(m_spare, {});
    // Emptied, its buffers kept.
    line.text.resize(0);
    line.cellEnds.clear();
    line.runs.clear();
    line.cells = 0;
    line.wraps = false;
    return line;
}
