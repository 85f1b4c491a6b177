/*
 * Keeps a text copy of a surface's rows and fetches a row again only when its version differs from
 * the one stored. `text` runs `read` first, then rebuilds the joined string only if a row's text
 * changed. Both return references into this object, whose content later calls change.
 */
#include "agents/terminal/terminal_screen_rows.h"

#include "agents/terminal/terminal_surface.h"

const QStringList &TerminalScreenRows::read(const TerminalSurface &surface)
{
    const int rows = surface.rows();
    if (&surface != m_surface || surface.columns() != m_columns
        || static_cast<int>(m_versions.size()) != rows) {
        m_surface = &surface;
        m_columns = surface.columns();
        m_versions.assign(static_cast<size_t>(rows), 0);
        m_rows = QStringList(rows, QString());
        for (int r = 0; r < rows; ++r) {
            m_versions[static_cast<size_t>(r)] = surface.rowVersion(r);
            m_rows[r] = surface.rowText(r);
        }
        m_textStale = true;
        return m_rows;
    }
    for (int r = 0; r < rows; ++r) {
        const quint64 version = surface.rowVersion(r);
        if (version == m_versions[static_cast<size_t>(r)])
            continue;
        m_versions[static_cast<size_t>(r)] = version;
        QString row = surface.rowText(r);
        // A version can move while the text stays equal; the joined string then remains valid.
        if (row != m_rows.at(r)) {
            m_rows[r] = std::move(row);
            m_textStale = true;
        }
    }
    return m_rows;
}

const QString &TerminalScreenRows::text(const TerminalSurface &surface)
{
    read(surface);
    if (!m_textStale)
        return m_text;
    // The exact final length: rows of 3 and 5 characters reserve 4 + 6 = 10.
    qsizetype size = 0;
    for (const QString &row : m_rows)
        size += row.size() + 1;
    m_text.clear();
    m_text.reserve(size);
    for (const QString &row : m_rows) {
        m_text += row;
        m_text += QLatin1Char('\n');
    }
    m_textStale = false;
    return m_text;
}

void TerminalScreenRows::reset()
{
    // No surface has a null address, so the next `read` fetches every row.
    m_surface = nullptr;
    m_columns = 0;
    m_versions.clear();
    m_rows.clear();
    m_text.clear();
    m_textStale = true;
}
