#pragma once

#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace TestSupport {

// A wheel or touchpad turn at `at` (in `window`'s coordinates) delivered as the window system's
// is: to the widget under the pointer, then up its parents, each at its own position, until one
// takes it or a window is reached. (An event a test sends itself is not spontaneous, so Qt
// would stop at the first widget.) True when a widget took it.
inline bool turnWheelAt(QWidget *window, const QPoint &at, const QPoint &angleDelta,
                        const QPoint &pixelDelta = {}, Qt::KeyboardModifiers modifiers = {})
{
    QWidget *widget = window->childAt(at);
    if (!widget)
        widget = window;
    const QPoint global = window->mapToGlobal(at);
    for (; widget; widget = widget->parentWidget()) {
        QWheelEvent wheel(widget->mapFromGlobal(QPointF(global)), QPointF(global), pixelDelta,
                          angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        wheel.setAccepted(true);
        const bool handled = QApplication::sendEvent(widget, &wheel);
        if (handled && wheel.isAccepted())
            return true;
        if (widget->isWindow() || widget->testAttribute(Qt::WA_NoMousePropagation))
            break;
    }
    return false;
}

} // namespace TestSupport
