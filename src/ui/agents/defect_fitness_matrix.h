#pragma once

#include "diagnostics/bug_reports/defect_fitness.h"
#include "ui/kit/tokens.h"

#include <QWidget>

class QVBoxLayout;

// A bar whose left half grows from the centre with the share of work that needed rework and whose
// right half grows with the share that landed clean; the clean half is faint and hatched while no
// card was reviewed. Any share above nothing shows at least 7 % of its half.
class GaugeBar final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int barHeight = 20;
    static constexpr double smallestShown = 0.07;

    GaugeBar(double badFraction, double goodFraction, bool unproven, QWidget *parent = nullptr);
    // The fractions as drawn: raised to the smallest shown share, capped at 1; 0 stays 0.
    static double shown(double fraction);
    double badFraction() const { return m_bad; }
    double goodFraction() const { return m_good; }
    bool unproven() const { return m_unproven; }
    QSize sizeHint() const override { return {200, barHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_bad;
    double m_good;
    bool m_unproven;
};

// Parallel strokes rising to the right, 6 apart; decorative, takes no clicks.
class DiagonalHatch final : public QWidget
{
    Q_OBJECT
public:
    static constexpr qreal spacing = 6;
    explicit DiagonalHatch(DynamicColor color, QWidget *parent = nullptr);
    static void paint(QPainter &painter, const QRectF &rect, const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_color;
};

// One agent's defect fitness: a row per kind of work it has cells for, in the kinds' order, each
// with how much landed clean and how much needed rework, or how far it is from being judged.
// Read-only; built again when given new cells.
class DefectFitnessMatrix final : public QWidget
{
    Q_OBJECT
public:
    using Cells = QHash<QString, DefectFitness::Cell>;
    explicit DefectFitnessMatrix(QWidget *parent = nullptr);

    // The rows shown: the known kinds of work that have a cell, in order.
    static QList<std::pair<QString, DefectFitness::Cell>> rows(const Cells &cells);
    void setCells(const Cells &cells);
    const Cells &cells() const { return m_cells; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *rowView(const QString &taskType, const DefectFitness::Cell &cell);

    Cells m_cells;
    QVBoxLayout *m_column;
    bool m_built = false;
};
