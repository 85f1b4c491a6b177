#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/journal/journal_records.h"

#include <QList>
#include <QWidget>

#include <optional>

class JournalDayChart;
class QHBoxLayout;
class QVBoxLayout;
class PersonaReading;
class TWDot;
class TWText;

// The narrow column beside the filled journal: the period, a card of totals with the
// produced-per-day bars and their axis, and who is working right now with the idle line.
class JournalSideColumn final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int width = 250;

    // `barHeight` and `floor`: the chart's height and a quiet day's bar.
    JournalSideColumn(int barHeight, int floor, const PersonaReading *recipes,
                      QWidget *parent = nullptr);

    void setSummary(const JournalSummary &summary, const JournalShape &shape);
    void setRightNow(const QList<JournalRightNowEntry> &entries,
                     const std::optional<QString> &idleLine, const QList<DiscussionAgent> &roster);

    // What the column shows (tests read it).
    QString periodTitle() const;
    QList<int> totals() const { return m_totalValues; }
    QStringList axisLabels() const { return m_axisLabels; }
    QStringList entryLines() const;
    JournalDayChart *chart() const { return m_chart; }

private:
    QWidget *buildTotals();
    QWidget *buildTeamStatus();
    void setAxis(const JournalShape &shape, JournalWindow window);

    const PersonaReading *m_recipes;
    TWText *m_period;
    QList<TWText *> m_totals;
    QList<int> m_totalValues;
    JournalDayChart *m_chart;
    QHBoxLayout *m_axis;
    QList<QWidget *> m_axisParts;
    QStringList m_axisLabels;
    TWDot *m_statusDot;
    QVBoxLayout *m_entries;
    QList<QWidget *> m_entryRows;
    QList<JournalRightNowEntry> m_shownEntries;
    TWText *m_noOne;
    TWText *m_idle;
};
