#pragma once

#include "rooms/journal/journal_records.h"

#include <QList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class TWText;

// The produced-per-day bars, bottom-aligned and 2 px apart: today's in the info colour, a day
// without output at the floor height in the hairline colour, the busiest day full height.
class JournalDayChart final : public QWidget
{
    Q_OBJECT
public:
    // `barWidth` none: the bars share the width.
    JournalDayChart(int barHeight, int floor, std::optional<int> barWidth,
                    QWidget *parent = nullptr);

    void setDays(const QList<JournalShape::Day> &days);
    // The drawn height of each bar, in order.
    QList<qreal> barHeights() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const int m_barHeight;
    const int m_floor;
    const std::optional<int> m_barWidth;
    QList<JournalShape::Day> m_days;
};

// The window's headline counts, the comparison with the period before and the chart; when
// nothing was produced, the quiet sentence instead of the counts.
class JournalStatsRow final : public QWidget
{
    Q_OBJECT
public:
    explicit JournalStatsRow(QWidget *parent = nullptr);

    void setSummary(const JournalSummary &summary, const JournalShape &shape);
    // The words of the left side, in order (tests read them).
    QStringList texts() const;
    JournalDayChart *chart() const { return m_chart; }
    // Narrower than its words, the row drops the comparison with the period before.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int neededWidth(bool withComparison) const;
    void fitComparison();

    QWidget *m_left;
    QHBoxLayout *m_leftRow;
    QList<QWidget *> m_parts;
    QList<QWidget *> m_comparison; // its dot and its words, among the parts
    bool m_comparisonShown = true;
    QStringList m_shown;
    JournalDayChart *m_chart;
};

// How the window's defects were caught: the caught count, the reached-you line and the
// in-review, before-merge and escaped figures.
class JournalQualityCard final : public QWidget
{
    Q_OBJECT
public:
    explicit JournalQualityCard(QWidget *parent = nullptr);

    void setQuality(const JournalQuality &quality);
    TWText *lineView() const { return m_line; }
    // In order: caught, in review, before merge, escaped.
    QList<int> figures() const { return m_figures; }

private:
    TWText *m_caught;
    TWText *m_caughtWord;
    TWText *m_line;
    TWText *m_inReview;
    TWText *m_preMerge;
    TWText *m_escaped;
    QList<int> m_figures;
};
