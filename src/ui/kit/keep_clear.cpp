#include "ui/kit/keep_clear.h"

#include <QCoreApplication>
#include <QRect>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char markProperty[] = "tallowin.keepClear";
constexpr char watchedProperty[] = "tallowin.keepClearWatched";
constexpr char footRoomProperty[] = "tallowin.footRoom";

// Lives as the marked widget's child and passes its changes on to its window.
class KeepClearWatch final : public QObject
{
public:
    explicit KeepClearWatch(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            // Posted: the window places its cards once the layouts have settled.
            QCoreApplication::postEvent(static_cast<QWidget *>(watched)->window(),
                                        new QEvent(KeepClear::changedEvent()));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace KeepClear {

void mark(QWidget *widget)
{
    if (widget->property(markProperty).toBool())
        return;
    widget->setProperty(markProperty, true);
    if (!widget->property(watchedProperty).toBool()) {
        widget->setProperty(watchedProperty, true);
        new KeepClearWatch(widget);
    }
    QCoreApplication::postEvent(widget->window(), new QEvent(KeepClear::changedEvent()));
}

void unmark(QWidget *widget)
{
    if (!widget->property(markProperty).toBool())
        return;
    widget->setProperty(markProperty, false);
    QCoreApplication::postEvent(widget->window(), new QEvent(KeepClear::changedEvent()));
}

QEvent::Type changedEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

int lowestFreeY(const QWidget *area, const QWidget *host, const QRect &span, int bottom, int gap,
                const QWidget *except)
{
    int lowest = bottom;
    for (const QWidget *widget : area->findChildren<QWidget *>()) {
        if (!widget->property(markProperty).toBool() || !widget->isVisible() || widget == except)
            continue;
        QRect rect(widget->mapTo(host, QPoint(0, 0)), widget->size());
        for (const QWidget *up = widget->parentWidget(); up && up != host; up = up->parentWidget())
            rect &= QRect(up->mapTo(host, QPoint(0, 0)), up->size());
        if (rect.isEmpty())
            continue;
        if (rect.left() > span.right() || rect.right() < span.left() || rect.top() >= bottom)
            continue;
        lowest = std::min(lowest, rect.top() - gap);
    }
    return lowest;
}

void takeFootRoom(QWidget *area, const QObject *card, int height)
{
    QVariantMap asked = area->property(footRoomProperty).toMap();
    const QString key = QString::number(quintptr(card), 16);
    if (height > 0)
        asked.insert(key, height);
    else
        asked.remove(key);
    area->setProperty(footRoomProperty, asked);
    int most = 0;
    for (const QVariant &room : std::as_const(asked))
        most = std::max(most, room.toInt());
    const QMargins margins = area->contentsMargins();
    if (margins.bottom() != most)
        area->setContentsMargins(margins.left(), margins.top(), margins.right(), most);
}

} // namespace KeepClear
