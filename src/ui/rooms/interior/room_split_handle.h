#pragma once

#include "rooms/room_layout_state.h"

#include <QWidget>

// The 11 px divider between a room's chat and board: a drag (past 10 px, x read from the panes'
// container) sets the chat's fitted share as it goes and commits at release, a double-click
// resets it to the fitted default, and the accessible increase and decrease actions move it by
// 0.05. It edits the layout it is given and tells each edit; the room keeps the layout at each
// commit. A QSplitter cannot do this: it neither hides the board for lack of width nor keeps a
// fitted fraction.
class RoomSplitHandle final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int dragThreshold = 10;

    explicit RoomSplitHandle(QWidget *parent = nullptr);

    // The room's content width, the one its fit uses.
    void setContentWidth(double width);
    double contentWidth() const { return m_width; }
    void setLayoutState(const RoomLayoutState &layout);
    const RoomLayoutState &layoutState() const { return m_layout; }
    bool dragging() const { return m_dragging; }
    bool hovering() const { return m_hovering; }

    // The accessible adjustments: the share moved by `step` (±0.05), fitted, then committed.
    void adjust(double step);

    QSize sizeHint() const override;

Q_SIGNALS:
    // Every edit of the layout, while dragging too.
    void layoutStateChanged(const RoomLayoutState &layout);
    // A drag ended, a double-click reset or an accessible adjustment: keep the layout.
    void committed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setSplit(double fraction);
    // x in the panes' container (the parent), from the room content's leading edge.
    double containerX(const QPointF &local) const;

    RoomLayoutState m_layout;
    double m_width = 0;
    bool m_dragging = false;
    bool m_hovering = false;
    bool m_pressed = false;
    QPointF m_pressAt;
};
