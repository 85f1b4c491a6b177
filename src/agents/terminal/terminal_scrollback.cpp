/*
 * Stores scrolled-off lines in a ring that grows one place at a time up to the line limit and then
 * reuses its oldest place. `openLine` prepares a place without counting it, and `closeLine`
 * measures it, counts it and enforces both bounds.
 */
#include "agents/terminal/terminal_scrollback.h"

#include <algorithm>
#include <utility>

qsizetype TerminalScrollback::Line::bytes() const
{
    // Capacities are counted, not sizes, because a reused line keeps its larger buffers.
    return static_cast<qsizetype>(sizeof(Line)) + text.capacity() * 2
        + static_cast<qsizetype>(cellEnds.capacity() * sizeof(uint16_t)
                                 + runs.capacity() * sizeof(Run));
}

QStringView TerminalScrollback::Line::cellText(int cell) const
{
    if (cellEnds.empty())
        return QStringView(text).mid(cell, 1);
    // With ends 1, 3, 3, cell 1 covers units 1 and 2, and cell 2 is empty, as the right half of a
    // wide character is.
    const qsizetype start = cell == 0 ? 0 : cellEnds[static_cast<size_t>(cell - 1)];
    return QStringView(text).mid(start, cellEnds[static_cast<size_t>(cell)] - start);
}

TerminalScrollback::TerminalScrollback(int lineLimit, qsizetype byteLimit)
    : m_lineLimit(lineLimit)
    , m_byteLimit(byteLimit)
{ }

TerminalScrollback::Line &TerminalScrollback::openLine(qsizetype units)
{
    Kept *place = nullptr;
    if (m_count > 0 && m_count == m_lineLimit && static_cast<size_t>(m_count) == m_ring.size()) {
        // At the limit the oldest line goes, and the new one takes its place and storage.
        place = &m_ring[m_head];
        m_bytes -= place->bytes;
        // In a full ring of 3 with head 0, the head moves to 1 and the count to 2, so `slot(2)`
        // wraps to place 0, the one just freed.
        m_head = slot(1);
        --m_count;
    } else {
        if (static_cast<size_t>(m_count) == m_ring.size()) {
            // Full below the limit: one place more, after the newest line.
            std::rotate(m_ring.begin(), m_ring.begin() + static_cast<std::ptrdiff_t>(m_head),
                        m_ring.end());
            m_head = 0;
            m_ring.emplace_back();
        }
        place = &m_ring[slot(m_count)];
    }
    Line &line = place->line;
    // Emptied, its buffers kept, and its text sized at once for what is written next.
    line.text.resize(units);
    line.cellEnds.clear();
    line.runs.clear();
    line.cells = 0;
    line.wraps = false;
    return line;
}

void TerminalScrollback::closeLine()
{
    // The count has not moved since `openLine`, so this is the place it gave out.
    Kept &kept = m_ring[slot(m_count)];
    kept.bytes = kept.line.bytes();
    ++m_count;
    ++m_pushed;
    m_bytes += kept.bytes;
    // A line that alone exceeds the byte limit is dropped too, though it still counts as pushed.
    while (m_count > 0 && (m_count > m_lineLimit || m_bytes > m_byteLimit))
        dropOldest();
}

void TerminalScrollback::dropOldest()
{
    Kept &oldest = m_ring[m_head];
    m_bytes -= oldest.bytes;
    oldest = {};
    m_head = slot(1);
    --m_count;
}

void TerminalScrollback::clear()
{
    m_ring.clear();
    m_head = 0;
    m_count = 0;
    m_bytes = 0;
}
