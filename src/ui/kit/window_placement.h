#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

// Keeps a top-level window inside its screen's available area (the screen less its panels)
// when it first shows: a window never placed is centred there, one placed (a saved frame, a
// cascade) keeps its place as far as it fits; either is made smaller where the area is smaller
// than the window, down to its minimum size.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
