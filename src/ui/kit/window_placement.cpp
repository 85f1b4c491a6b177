#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// What a window manager usually draws around a window before it says: a title bar and borders.
constexpr QMargins assumedDecoration {1, 30, 1, 1};

} // namespace

void WindowPlacement::keepInsideAvailableArea(QWidget *window)
{
    window->installEventFilter(new WindowPlacement(window));
}

QRect WindowPlacement::fitted(const QRect &frame, const QSize &minimum, const QRect &available,
                              bool placed, const QMargins &margins)
{
    const QSize room = available.size().shrunkBy(margins);
    QSize size = frame.size().boundedTo(room).expandedTo(minimum);
    QRect out(frame.topLeft(), size);
    if (!placed)
        out.moveCenter(available.center());
    // The whole frame, decoration included, inside the area where it fits; its top-left corner
    // (the title bar) inside it where it does not.
    const QRect inner = available.marginsRemoved(margins);
    out.moveLeft(std::clamp(out.left(), inner.left(),
                            std::max(inner.left(), inner.right() - size.width() + 1)));
    out.moveTop(std::clamp(out.top(), inner.top(),
                           std::max(inner.top(), inner.bottom() - size.height() + 1)));
    return out;
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto *window = static_cast<QWidget *>(watched);
    window->removeEventFilter(this);
    deleteLater();
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen || !window->isWindow())
        return false;
    const QRect frame = window->frameGeometry();
    const QRect contents = window->geometry();
    const QMargins known(contents.left() - frame.left(), contents.top() - frame.top(),
                         frame.right() - contents.right(), frame.bottom() - contents.bottom());
    const QMargins margins = known.isNull() ? assumedDecoration : known;
    const QRect placed = fitted(contents, window->minimumSize(), screen->availableGeometry(),
                                window->testAttribute(Qt::WA_Moved), margins);
    if (placed != contents)
        window->setGeometry(placed);
    return false;
}
