#pragma once

#include "memory/search/marrowql_result.h"

#include <QScrollArea>

#include <optional>

class QToolButton;
class SelectableTextView;
class TWText;

// One console answer, read-only: how it ran (operation, limit, depth, truncated, as of, the
// round trip), the entities, the trace chain, the relationships, the evidence, revisions and
// provenance lines, and the raw response behind a disclosure, built only while it is open.
// Built anew for each answer. Main thread.
class MarrowQLResultsView final : public QScrollArea
{
    Q_OBJECT
public:
    MarrowQLResultsView(MarrowQueryResult result, std::optional<double> clientDuration,
                        QWidget *parent = nullptr);

    // "43 ms" for 0.0427 s, and its spoken "Round trip 42 milliseconds".
    static QString durationText(double seconds);
    static QString durationSpoken(double seconds);

    // Every text the view shows, in order (tests and assistive technology read the same).
    QStringList shownTexts() const;
    QToolButton *rawToggle() const { return m_rawToggle; }
    SelectableTextView *rawText() const { return m_raw; }

private:
    const MarrowQueryResult m_result;
    QToolButton *m_rawToggle;
    SelectableTextView *m_raw;
};
