#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TerminalSurface;

// The visible rows of a pane's screen as text (as `TerminalSurface::visibleRows` gives them,
// dim text kept), kept between readings: a row is read from its cells again only once its
// version moved, so a screen whose spinner line alone redraws costs one row per reading.
class TerminalScreenRows
{
public:
    // The rows now; another surface or a new grid reads every row again.
    const QStringList &read(const TerminalSurface &surface);
    // The rows joined, each followed by a line break.
    const QString &text(const TerminalSurface &surface);
    // Forgets what was read (a new session).
    void reset();

private:
    const TerminalSurface *m_surface = nullptr;
    int m_columns = 0;
    std::vector<quint64> m_versions;
    QStringList m_rows;
    QString m_text;
    bool m_textStale = true;
};
