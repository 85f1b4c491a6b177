#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a top-level window inside its screen's available area (the screen less its panels)
// when it first shows: a window never placed is centred there, one placed (a saved frame, a
// cascade) keeps its place as far as it fits; either is made smaller where the area is smaller
// than the window, down to its minimum size. Places popovers inside their window too.
class WindowPlacement final : public QObject
{
    Q_OBJECT
public:
    // Watches `window` until its first show.
    static void keepInsideAvailableArea(QWidget *window);

    // The frame of a window of `frame` (with `margins` of decoration around its contents)
    // inside `available`: `placed` false centres it.
    static QRect fitted(const QRect &frame, const QSize &minimum, const QRect &available,
                        bool placed, const QMargins &margins);

    // The top-left corner of a popover of `size` opening beside `anchor` (both in screen
    // coordinates) inside `bounds`: `gap` past the anchor's trailing edge with its top level
    // with the anchor's, or before its leading edge when only that side has room, then moved up
    // or in as far as it must. Where `bounds` is smaller than the popover, its top-left corner
    // stays inside.
    static QPoint popoverOrigin(const QRect &anchor, const QSize &size, const QRect &bounds,
                                int gap);
    // Where a popover opened from `widget` may lie: the frame of the window the widget is in
    // (the one under any popup it sits in) within that window's screen's available area.
    static QRect popoverBounds(const QWidget *widget);
    // Places `popover` beside `anchor` inside the anchor's popover bounds, now and again each
    // time its size changes while the anchor lives.
    static void placePopover(QWidget *popover, QWidget *anchor, int gap);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
