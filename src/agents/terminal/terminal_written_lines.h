#pragma once

#include <QString>
#include <QStringList>

class TerminalSurface;

// What a pane's output wrote, as the terminal shows it rather than as the bytes that drew it:
// each reading gives the lines that changed since the one before (all of the screen's at the
// first), those scrolled off meanwhile first, each as its text followed by a line break, so no
// escape sequence or control character is left. A line that only moved up with a scroll, or was
// blanked, is not written. A full-screen program that redraws one line gives that line; one that
// prints line by line gives its lines once. Main thread, one per pane.
class TerminalWrittenLines
{
public:
    // The lines written since the last reading; empty when no text changed.
    QString take(const TerminalSurface &surface);
    // The next reading starts from an unseen screen.
    void reset() { m_seen = false; }

private:
    QStringList m_rows;
    quint64 m_scrolledOff = 0;
    int m_columns = 0;
    bool m_alternate = false;
    bool m_seen = false;
};
