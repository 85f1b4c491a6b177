#include "window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// What a window manager usually draws around a window before it says: a title bar and borders.
constexpr QMargins assumedDecoration {1, 30, 1, 1};

// Places its popover again each time the popover is resized (a card that fills in later).
class PopoverFollower final : public QObject
{
public:
    PopoverFollower(std::function<void()> place, QObject *parent)
        : QObject(parent)
        , m_place(std::move(place))
    { }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_place();
        return false;
    }

private:
    std::function<void()> m_place;
};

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

QPoint WindowPlacement::popoverOrigin(const QRect &anchor, const QSize &size, const QRect &bounds,
                                      int gap)
{
    const int trailing = anchor.right() + 1 + gap;
    const int leading = anchor.left() - gap - size.width();
    int x = trailing;
    if (trailing + size.width() > bounds.right() + 1 && leading >= bounds.left())
        x = leading;
    x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width()));
    const int y = std::clamp(anchor.top(), bounds.top(),
                             std::max(bounds.top(), bounds.bottom() + 1 - size.height()));
    return {x, y};
}

QRect WindowPlacement::popoverBounds(const QWidget *widget)
{
    const QWidget *window = widget->window();
    while (window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect frame = window->frameGeometry();
    return screen ? frame.intersected(screen->availableGeometry()) : frame;
}

void WindowPlacement::placePopover(QWidget *popover, QWidget *anchor, int gap)
{
    const auto place = [popover, anchor = QPointer<QWidget>(anchor), gap] {
        if (!anchor)
            return;
        popover->move(popoverOrigin(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()),
                                    popover->size(), popoverBounds(anchor), gap));
    };
    place();
    popover->installEventFilter(new PopoverFollower(place, popover));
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
