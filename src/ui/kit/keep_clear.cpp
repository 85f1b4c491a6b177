#include "ui/kit/keep_clear.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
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
constexpr char footRoomAboveWidthProperty[] = "tallowin.footRoomAboveWidth";
constexpr char keptHeightProperty[] = "tallowin.keptHeight";
constexpr char inSightProperty[] = "tallowin.keepClearInSight";
constexpr char bannerProperty[] = "tallowin.keepClearBanner";
constexpr char settlesProperty[] = "tallowin.keepClearSettles";

struct MarkedBanner
{
    QPointer<QWidget> widget;
    KeepClear::Banner how;
    bool compact = false;
};

// The banners marked now, and the kept parts. Main thread.
QList<MarkedBanner> &markedBanners()
{
    static QList<MarkedBanner> marked;
    marked.removeIf([](const MarkedBanner &each) { return each.widget.isNull(); });
    return marked;
}

QList<QPointer<QWidget>> &keptParts()
{
    static QList<QPointer<QWidget>> kept;
    kept.removeIf([](const QPointer<QWidget> &each) { return each.isNull(); });
    return kept;
}

QRect windowRectOf(const QWidget *widget)
{
    return {widget->mapTo(widget->window(), QPoint(0, 0)), widget->size()};
}

// Whether `banner`, shown, lies above `part` in what holds them both: it takes the part's height.
bool bannerOver(const QWidget *banner, const QWidget *part)
{
    if (!banner->isVisible() || !banner->parentWidget()
        || !banner->parentWidget()->isAncestorOf(part))
        return false;
    return windowRectOf(banner).bottom() < windowRectOf(part).top();
}

// What the banners over `part` give it now by being compact, and could give it at most.
struct BannerSavings
{
    int now = 0;
    int most = 0;
};

BannerSavings savingsFor(const QWidget *part)
{
    BannerSavings savings;
    for (const MarkedBanner &banner : std::as_const(markedBanners())) {
        if (!bannerOver(banner.widget, part))
            continue;
        const int saving = std::max(0, banner.how.saving());
        savings.most += saving;
        if (banner.compact)
            savings.now += saving;
    }
    return savings;
}

// Each banner of `window` compact while, whole, the banners over a kept part leave it short of
// its height; whole otherwise. What a banner does depends only on the kept parts' heights with
// every banner whole, so making it compact or whole decides the same again.
void settleBanners(QWidget *window)
{
    QList<MarkedBanner> &banners = markedBanners();
    QList<bool> compact(banners.size(), false);
    for (const QPointer<QWidget> &part : std::as_const(keptParts())) {
        if (part->window() != window || !part->isVisible()
            || !part->property(keptHeightProperty).isValid())
            continue;
        const int kept = part->property(keptHeightProperty).toInt();
        if (part->height() - savingsFor(part).now >= kept)
            continue;
        for (qsizetype i = 0; i < banners.size(); ++i)
            if (bannerOver(banners.at(i).widget, part))
                compact[i] = true;
    }
    for (qsizetype i = 0; i < banners.size(); ++i) {
        MarkedBanner &banner = banners[i];
        if (banner.widget->window() != window || banner.compact == compact.at(i))
            continue;
        banner.compact = compact.at(i);
        banner.how.setCompact(banner.compact);
    }
}

// Settles a window's banners each time what the window keeps clear changes.
class BannerSettler final : public QObject
{
public:
    static BannerSettler &instance()
    {
        static auto *settler = new BannerSettler;
        return *settler;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == KeepClear::changedEvent() && watched->isWidgetType())
            settleBanners(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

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
    if (!window->property(settlesProperty).toBool()) {
        window->setProperty(settlesProperty, true);
        window->installEventFilter(&BannerSettler::instance());
    }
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
                || watched->property(keptHeightProperty).isValid()
                || watched->property(bannerProperty).toBool())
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

namespace {

// As much of `widget` as its ancestors leave in sight, in `host`'s coordinates.
QRect inSight(const QWidget *widget, const QWidget *host)
{
    QRect rect(widget->mapTo(host, QPoint(0, 0)), widget->size());
    for (const QWidget *up = widget->parentWidget(); up && up != host; up = up->parentWidget())
        rect &= QRect(up->mapTo(host, QPoint(0, 0)), up->size());
    return rect;
}

// Where a list's rows lie in its viewport: from its first row's top to its last row's bottom.
QRect rowsOf(const QAbstractItemView *view)
{
    const QAbstractItemModel *model = view->model();
    if (!model || model->rowCount(view->rootIndex()) == 0)
        return {};
    const int last = model->rowCount(view->rootIndex()) - 1;
    const QRect first = view->visualRect(model->index(0, 0, view->rootIndex()));
    const QRect end = view->visualRect(model->index(last, 0, view->rootIndex()));
    const QRect rows = first | end;
    return QRect(0, rows.top(), view->viewport()->width(), rows.height())
        & view->viewport()->rect();
}

bool hasLink(const QLabel *label)
{
    return (label->openExternalLinks()
            || label->textInteractionFlags().testFlag(Qt::LinksAccessibleByMouse))
        && label->text().contains(QLatin1String("<a "), Qt::CaseInsensitive);
}

} // namespace

QList<Pressed> pressedIn(const QWidget *area, const QWidget *host, const QWidget *except)
{
    QList<Pressed> pressed;
    for (const QWidget *part : area->findChildren<QWidget *>()) {
        if (!part->isVisible() || !part->isEnabled() || part == except
            || (except && except->isAncestorOf(part)))
            continue;
        QRect rect;
        if (const auto *view = qobject_cast<const QAbstractItemView *>(part)) {
            const QRect rows = rowsOf(view);
            if (!rows.isEmpty())
                rect = inSight(view->viewport(), host)
                    & rows.translated(view->viewport()->mapTo(host, QPoint(0, 0)));
        } else if (qobject_cast<const QAbstractButton *>(part)
                   || qobject_cast<const QLineEdit *>(part) || qobject_cast<const QComboBox *>(part)
                   || qobject_cast<const QAbstractSpinBox *>(part)
                   || qobject_cast<const QPlainTextEdit *>(part)
                   || qobject_cast<const QTextEdit *>(part)
                   || (qobject_cast<const QLabel *>(part)
                       && hasLink(static_cast<const QLabel *>(part)))
                   || (part->testAttribute(Qt::WA_SetCursor)
                       && part->cursor().shape() == Qt::PointingHandCursor)) {
            rect = inSight(part, host);
        }
        if (!rect.isEmpty())
            pressed.append({part, rect});
    }
    return pressed;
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
    const auto add = [&](const QRect &rect, Yield yield) {
        if (rect.isEmpty() || rect.left() > span.right() || rect.right() < span.left()
            || rect.top() >= bottom)
            return;
        marked.append({rect, yield});
    };
    for (const QPointer<QWidget> &widget : std::as_const(liveMarkedWidgets())) {
        if (!widget->isVisible() || widget == except || !area->isAncestorOf(widget))
            continue;
        add(inSight(widget, host),
            widget->property(inSightProperty).toBool() ? Yield::InSight : Yield::Never);
    }
    for (const Pressed &pressed : pressedIn(area, host, except))
        add(pressed.rect, Yield::Pressed);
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

void ask(QWidget *area, const char *property, const QString &key, int value)
{
    QVariantMap asked = area->property(property).toMap();
    if (value > 0)
        asked.insert(key, value);
    else
        asked.remove(key);
    area->setProperty(property, asked);
}

void askFootRoom(QWidget *area, const char *property, const QObject *card, int height)
{
    ask(area, property, QString::number(quintptr(card), 16), height);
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

void takeFootRoomAbove(QWidget *area, const QObject *card, int height, int width)
{
    ask(area, footRoomAboveWidthProperty, QString::number(quintptr(card), 16),
        height > 0 ? width : 0);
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
    const QVariant before = part->property(keptHeightProperty);
    part->setProperty(keptHeightProperty, height > 0 ? QVariant(height) : QVariant());
    if (height > 0 && !keptParts().contains(part))
        keptParts().append(part);
    if (height > 0 && !part->property(watchedProperty).toBool()) {
        part->setProperty(watchedProperty, true);
        new KeepClearWatch(part);
    }
    if (before != part->property(keptHeightProperty) && part->isVisible())
        tellWindow(part->window());
}

namespace {

// The most room the cards at the foot of `area` may take, the room above them included, that
// leaves each kept part shown in it its height, with the banners over it whole, and with them
// compact; and the room taken above the cards at the foot now.
struct FootRoomLeft
{
    int whole = std::numeric_limits<int>::max();
    int compactBanners = std::numeric_limits<int>::max();
    int above = 0;
    int aboveWidth = 0;
};

FootRoomLeft footRoomFor(const QWidget *area)
{
    FootRoomLeft room;
    for (const QVariant &taken : area->property(footRoomAboveProperty).toMap())
        room.above += taken.toInt();
    for (const QVariant &width : area->property(footRoomAboveWidthProperty).toMap())
        room.aboveWidth += width.toInt();
    const int taken = area->contentsMargins().bottom();
    for (const QPointer<QWidget> &part : std::as_const(keptParts())) {
        if (!part->isVisible() || !part->property(keptHeightProperty).isValid()
            || !area->isAncestorOf(part))
            continue;
        const BannerSavings savings = savingsFor(part);
        const int whole
            = part->height() - part->property(keptHeightProperty).toInt() + taken - savings.now;
        room.whole = std::min(room.whole, whole);
        room.compactBanners = std::min(room.compactBanners, whole + savings.most);
    }
    return room;
}

} // namespace

FootFit fitAtFoot(const QWidget *area, int whole, int compact, int width)
{
    const FootRoomLeft room = footRoomFor(area);
    // What takes room above the cards at the foot (the toast) sits beside a card whose strip is
    // as tall where the card leaves it the width, and above it otherwise.
    const bool besideFits = room.aboveWidth + width <= area->width();
    const auto needs
        = [&](int strip) { return besideFits && strip >= room.above ? strip : strip + room.above; };
    if (needs(whole) <= room.whole)
        return FootFit::Whole;
    // Compact beside whole banners; else beside compact ones (`settleBanners` makes them so).
    if (needs(compact) <= room.compactBanners)
        return FootFit::Compact;
    return FootFit::GiveWay;
}

std::optional<int> footRoomSpared(const QWidget *area)
{
    const FootRoomLeft room = footRoomFor(area);
    if (room.compactBanners == std::numeric_limits<int>::max())
        return std::nullopt;
    return std::max(0, room.compactBanners);
}

void markBanner(QWidget *banner, Banner how)
{
    if (banner->property(bannerProperty).toBool())
        return;
    banner->setProperty(bannerProperty, true);
    markedBanners().append({banner, std::move(how), false});
    if (!banner->property(watchedProperty).toBool()) {
        banner->setProperty(watchedProperty, true);
        new KeepClearWatch(banner);
    }
}

QList<QWidget *> banners(const QWidget *window)
{
    QList<QWidget *> found;
    for (const MarkedBanner &banner : std::as_const(markedBanners()))
        if (banner.widget->window() == window)
            found << banner.widget;
    return found;
}

bool isCompactBanner(const QWidget *banner)
{
    for (const MarkedBanner &each : std::as_const(markedBanners()))
        if (each.widget == banner)
            return each.compact;
    return false;
}

} // namespace KeepClear
