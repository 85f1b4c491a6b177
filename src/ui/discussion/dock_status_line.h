#pragma once

#include "models/dock_inline_line.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

// An agent's work line: its runs on one line 16 high that never wraps; a line wider than its
// room is cut there and fades over its last 14 %. A trailing view keeps its own width.
class DockStatusLine : public QWidget
{
    Q_OBJECT

public:
    DockStatusLine(QList<DockInlineLine::Run> runs, QColor tint, bool stalled,
                   QWidget *trailing = nullptr, QWidget *parent = nullptr);

    double lineWidth() const;
    DockInlineLine::Layout currentLayout() const;
    bool isFading() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont fontOf(DockInlineLine::Kind kind) const;
    QColor colorOf(DockInlineLine::Kind kind) const;
    double trailingWidth() const;

    QList<DockInlineLine::Run> m_runs;
    QColor m_tint;
    bool m_stalled;
    QPointer<QWidget> m_trailing;
};
