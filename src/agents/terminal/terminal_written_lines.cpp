#include "agents/terminal/terminal_written_lines.h"

#include "agents/terminal/terminal_surface.h"

#include <algorithm>

namespace {

// A scrolled-off line as the screen showed it: a wide character once, trailing blanks trimmed.
QString lineText(const TerminalLine &line)
{
    QString text;
    for (const TerminalCell &cell : line) {
        if (cell.width == 0)
            continue;
        text += cell.text.isEmpty() ? QStringLiteral(" ") : cell.text;
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

QString TerminalWrittenLines::take(const TerminalSurface &surface)
{
    const QStringList rows = surface.visibleRows();
    const bool alternate = surface.altScreenActive();
    const quint64 scrolledOff = surface.linesScrolledOff();
    // Another screen, another width or the first look: nothing on it was seen before.
    const bool fresh = !m_seen || alternate != m_alternate || surface.columns() != m_columns
        || scrolledOff < m_scrolledOff;
    const qsizetype shift = fresh ? 0 : qsizetype(scrolledOff - m_scrolledOff);
    const auto seenAt = [&](qsizetype oldRow, const QString &text) {
        return !fresh && oldRow >= 0 && oldRow < m_rows.size() && m_rows.at(oldRow) == text;
    };

    QString written;
    const auto write = [&](const QString &text) {
        if (text.isEmpty())
            return;
        written += text;
        written += QLatin1Char('\n');
    };
    if (shift > 0) {
        // The lines pushed off the top, oldest first; those the scrollback let go are lost.
        const int kept = surface.scrollbackLines();
        const qsizetype available = std::min<qsizetype>(shift, kept);
        for (qsizetype j = shift - available; j < shift; ++j) {
            const QString text = lineText(surface.scrollbackLine(int(kept - shift + j)));
            if (!seenAt(j, text))
                write(text);
        }
    }
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (!seenAt(row + shift, rows.at(row)))
            write(rows.at(row));
    }

    m_rows = rows;
    m_scrolledOff = scrolledOff;
    m_columns = surface.columns();
    m_alternate = alternate;
    m_seen = true;
    return written;
}
