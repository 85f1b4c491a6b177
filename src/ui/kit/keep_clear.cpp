#include "ui/kit/keep_clear.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QTextEdit>
#include <QVariantMap>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

constexpr char watchedProperty[] = "tallowin.keepClearWatched";
constexpr char footRoomProperty[] = "tallowin.footRoom";
constexpr char footRoomAboveProperty[] = "tallowin.footRoomAbove";
constexpr char keptHeightProperty[] = "tallowin.keptHeight";
constexpr char inSightProperty[] = "tallowin.keepClearInSight";

// The widgets marked now, each once: what a placement looks at, rather than every widget of
// the window. Main thread.
QList<QPointer<QWidget>> &markedWidgets()
{
    static QList<QPointer<QWidget>> marked;
    return marked;
}

// The marked widgets still there.
QList<QPointer<QWidget>> &liveMarkedWidgets()
{
    QList<QPointer<QWidget>> &marked = markedWidgets();
    marked.removeIf([](const QPointer<QWidget> &each) { return each.isNull(); });
    return marked;
}

qsizetype markedIndex(const QWidget *widget)
{
    const QList<QPointer<QWidget>> &marked = liveMarkedWidgets();
    for (qsizetype i = 0; i < marked.size(); ++i) {
        if (marked.at(i) == widget)
            return i;
    }
    return -1;
}

// The windows told of a change that have not had it yet: however many changes a turn of the
// event loop brings, a window places its cards once, after them.
QSet<const QWidget *> &windowsToTell()
{
    static QSet<const QWidget *> waiting;
    return waiting;
}

class KeepClearChanged final : public QEvent
{
public:
    explicit KeepClearChanged(const QWidget *window)
        : QEvent(KeepClear::changedEvent())
        , m_window(window)
    {
        windowsToTell().insert(window);
    }
    // Delivered, or dropped with its window.
    ~KeepClearChanged() override { windowsToTell().remove(m_window); }

private:
    const QWidget *m_window;
};

// Posted: the window places its cards once the layouts have settled.
void tellWindow(QWidget *window)
{
    if (!windowsToTell().contains(window))
        QCoreApplication::postEvent(window, new KeepClearChanged(window));
}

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
            // A kept part shown or resized changes the room the cards at the foot may take.
            if (markedIndex(static_cast<QWidget *>(watched)) >= 0
                || watched->property(keptHeightProperty).isValid())
                tellWindow(static_cast<QWidget *>(watched)->window());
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
    if (markedIndex(widget) >= 0)
        return;
    markedWidgets().append(widget);
    if (!widget->property(watchedProperty).toBool()) {
        widget->setProperty(watchedProperty, true);
        new KeepClearWatch(widget);
    }
    tellWindow(widget->window());
}

void markInSight(QWidget *widget)
{
    widget->setProperty(inSightProperty, true);
    mark(widget);
}

void unmark(QWidget *widget)
{
    const qsizetype index = markedIndex(widget);
    if (index < 0)
        return;
    markedWidgets().removeAt(index);
    tellWindow(widget->window());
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
    for (const QPointer<QWidget> &widget : std::as_const(liveMarkedWidgets())) {
        if (!widget->isVisible() || widget == except || !area->isAncestorOf(widget))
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

std::optional<int> freeBottom(const QWidget *area, const QWidget *host, const QRect &span,
                              int height, int bottom, int gap, const QWidget *except,
                              bool overPressed)
{
    // What a card yields first where no place clears everything: the person's message kept in
    // sight, then what a person presses that is not marked; never what is marked.
    enum class Yield { InSight, Pressed, Never };
    struct Marked
    {
        QRect rect;
        Yield yield;
    };
    QList<Marked> marked;
    const auto add = [&](const QWidget *widget, Yield yield) {
        QRect rect(widget->mapTo(host, QPoint(0, 0)), widget->size());
        for (const QWidget *up = widget->parentWidget(); up && up != host; up = up->parentWidget())
            rect &= QRect(up->mapTo(host, QPoint(0, 0)), up->size());
        if (rect.isEmpty() || rect.left() > span.right() || rect.right() < span.left()
            || rect.top() >= bottom)
            return;
        marked.append({rect, yield});
    };
    for (const QPointer<QWidget> &widget : std::as_const(liveMarkedWidgets())) {
        if (!widget->isVisible() || widget == except || !area->isAncestorOf(widget))
            continue;
        add(widget, widget->property(inSightProperty).toBool() ? Yield::InSight : Yield::Never);
    }
    for (const QWidget *part : area->findChildren<QWidget *>()) {
        if (!part->isVisible() || !part->isEnabled() || (except && except->isAncestorOf(part)))
            continue;
        if (qobject_cast<const QAbstractButton *>(part) || qobject_cast<const QLineEdit *>(part)
            || qobject_cast<const QComboBox *>(part) || qobject_cast<const QAbstractSpinBox *>(part)
            || qobject_cast<const QPlainTextEdit *>(part) || qobject_cast<const QTextEdit *>(part))
            add(part, Yield::Pressed);
    }
    const int top = area == host ? 0 : area->mapTo(host, QPoint(0, 0)).y();
    // The bottoms worth trying: the lowest allowed, and just above each marked widget.
    QList<int> bottoms {bottom};
    for (const Marked &each : std::as_const(marked))
        bottoms.append(each.rect.top() - gap);
    std::sort(bottoms.begin(), bottoms.end(), std::greater<>());
    // Clear of everything, then over what is kept in sight, then over what is pressed too.
    const auto fits = [&](int at, int yielding) {
        if (at > bottom || at - height < top)
            return false;
        return std::none_of(marked.cbegin(), marked.cend(), [&](const Marked &each) {
            return int(each.yield) >= yielding && each.rect.top() - gap < at
                && each.rect.bottom() + gap >= at - height;
        });
    };
    for (const int yielding : {int(Yield::InSight), int(Yield::Pressed), int(Yield::Never)}) {
        if (yielding == int(Yield::Never) && !overPressed)
            break;
        for (const int at : std::as_const(bottoms))
            if (fits(at, yielding))
                return at;
    }
    return std::nullopt;
}

namespace {

void askFootRoom(QWidget *area, const char *property, const QObject *card, int height)
{
    QVariantMap asked = area->property(property).toMap();
    const QString key = QString::number(quintptr(card), 16);
    if (height > 0)
        asked.insert(key, height);
    else
        asked.remove(key);
    area->setProperty(property, asked);
    // The cards at the foot share its room; those above them add theirs on top.
    int most = 0;
    for (const QVariant &room : area->property(footRoomProperty).toMap())
        most = std::max(most, room.toInt());
    for (const QVariant &room : area->property(footRoomAboveProperty).toMap())
        most += room.toInt();
    const QMargins margins = area->contentsMargins();
    if (margins.bottom() != most)
        area->setContentsMargins(margins.left(), margins.top(), margins.right(), most);
}

} // namespace

void takeFootRoom(QWidget *area, const QObject *card, int height)
{
    askFootRoom(area, footRoomProperty, card, height);
}

void takeFootRoomAbove(QWidget *area, const QObject *card, int height)
{
    askFootRoom(area, footRoomAboveProperty, card, height);
}

int footRoomOfOthers(const QWidget *area, const QObject *card)
{
    const QString key = QString::number(quintptr(card), 16);
    const QVariantMap asked = area->property(footRoomProperty).toMap();
    int most = 0;
    for (auto each = asked.cbegin(); each != asked.cend(); ++each)
        if (each.key() != key)
            most = std::max(most, each.value().toInt());
    return most;
}

void keepHeight(QWidget *part, int height)
{
    part->setProperty(keptHeightProperty, height > 0 ? QVariant(height) : QVariant());
    if (height > 0 && !part->property(watchedProperty).toBool()) {
        part->setProperty(watchedProperty, true);
        new KeepClearWatch(part);
    }
}

int footRoomAllowed(const QWidget *area)
{
    // What the cards above the foot take is not theirs to share.
    int above = 0;
    for (const QVariant &room : area->property(footRoomAboveProperty).toMap())
        above += room.toInt();
    const int taken = area->contentsMargins().bottom() - above;
    int allowed = std::numeric_limits<int>::max();
    for (const QWidget *part : area->findChildren<QWidget *>()) {
        const QVariant kept = part->property(keptHeightProperty);
        if (!kept.isValid() || !part->isVisible())
            continue;
        allowed = std::min(allowed, part->height() - kept.toInt() + taken);
    }
    return std::max(0, allowed);
}

} // namespace KeepClear
