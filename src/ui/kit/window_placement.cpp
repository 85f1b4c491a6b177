#include "window_placement.h"

#include "ui/kit/layouts.h"
#include "ui/kit/window_shape.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// What a window manager usually draws around a window before it says: a title bar and borders.
constexpr QMargins assumedDecoration {1, 30, 1, 1};

// How far a window is through its placement, kept on the window itself.
enum class Stage { Unplaced, AwaitingFrame, Done };
constexpr const char *stageProperty = "tallowinPlacementStage";
// Whether the window was last placed as a sheet over its owner: it is so again each time it shows.
constexpr const char *sheetProperty = "tallowinPlacedAsSheet";

Stage stageOf(const QWidget *window)
{
    return Stage(window->property(stageProperty).toInt());
}

void setStage(QWidget *window, Stage stage)
{
    window->setProperty(stageProperty, int(stage));
}

// Popups and tooltips open where their opener puts them; a splash or the desktop is no window
// a person moves.
bool placedHere(const QWidget *window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::SubWindow:
        return false;
    default:
        return true;
    }
}

// The decoration around the window's contents once the window manager has said it (none for a
// frameless window); nothing before.
std::optional<QMargins> knownDecoration(const QWidget *window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return QMargins();
    const QRect frame = window->frameGeometry();
    const QRect contents = window->geometry();
    const QMargins margins(contents.left() - frame.left(), contents.top() - frame.top(),
                           frame.right() - contents.right(), frame.bottom() - contents.bottom());
    if (margins.isNull())
        return std::nullopt;
    return margins;
}

// The window a sheet belongs to: the parent's window of a dialog or sheet, while it is on screen.
QWidget *sheetOwner(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Dialog && type != Qt::Sheet) || !window->parentWidget())
        return nullptr;
    QWidget *owner = window->parentWidget()->window();
    return owner->isVisible() ? owner : nullptr;
}

// The decoration around a window's contents, none where the window manager draws none.
QMargins decorationOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect contents = window->geometry();
    return {contents.left() - frame.left(), contents.top() - frame.top(),
            frame.right() - contents.right(), frame.bottom() - contents.bottom()};
}

// Places its popover again each time the popover is resized (a card that fills in later).
const QString followerName = QStringLiteral("popoverFollower");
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

WindowPlacement::WindowPlacement(QApplication &app)
{
    app.installEventFilter(this);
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
                                      int gap, Side side)
{
    int x = 0;
    int y = 0;
    if (side == Side::Trailing || side == Side::TrailingBottomsLevel) {
        const int trailing = anchor.right() + 1 + gap;
        const int leading = anchor.left() - gap - size.width();
        x = trailing + size.width() > bounds.right() + 1 && leading >= bounds.left() ? leading
                                                                                     : trailing;
        y = side == Side::Trailing ? anchor.top() : anchor.bottom() + 1 - size.height();
    } else {
        const int below = anchor.bottom() + 1 + gap;
        const int above = anchor.top() - gap - size.height();
        const bool roomBelow = below + size.height() <= bounds.bottom() + 1;
        const bool roomAbove = above >= bounds.top();
        if (side == Side::BelowLeading) {
            x = anchor.left();
            y = !roomBelow && roomAbove ? above : below;
        } else {
            x = anchor.right() + 1 - size.width();
            y = !roomAbove && roomBelow ? below : above;
        }
    }
    x = std::clamp(x, bounds.left(), std::max(bounds.left(), bounds.right() + 1 - size.width()));
    y = std::clamp(y, bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - size.height()));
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

void WindowPlacement::placePopover(QWidget *popover, QWidget *anchor, int gap, Side side)
{
    const auto place = [popover, anchor = QPointer<QWidget>(anchor), gap, side] {
        if (!anchor)
            return;
        popover->move(popoverOrigin(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()),
                                    popover->size(), popoverBounds(anchor), gap, side));
    };
    place();
    // A popover opened again (one kept hidden between openings) follows its latest opening.
    delete popover->findChild<QObject *>(followerName, Qt::FindDirectChildrenOnly);
    auto *follower = new PopoverFollower(place, popover);
    follower->setObjectName(followerName);
    popover->installEventFilter(follower);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A window manager may say how large its frame is only once the window is up, with no move
    // or resize to tell: the first paint and the activation look again.
    if ((type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize
         && type != QEvent::Paint && type != QEvent::WindowActivate)
        || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    if (!window->isWindow() || !placedHere(window))
        return false;
    const Stage stage = stageOf(window);
    if (type == QEvent::Resize && window->isVisible() && window->property(sheetProperty).toBool())
        keepCentred(window, static_cast<QResizeEvent *>(event)->oldSize());
    if (type == QEvent::Show
        && (stage == Stage::Unplaced
            || (window->property(sheetProperty).toBool() && sheetOwner(window))))
        place(window);
    else if (type != QEvent::Show && stage == Stage::AwaitingFrame)
        followFrame(window);
    return false;
}

QRect WindowPlacement::centredOver(const QRect &ownerFrame, const QSize &size,
                                   const QMargins &margins)
{
    QRect frame(QPoint(0, 0), size.grownBy(margins));
    frame.moveCenter(ownerFrame.center());
    return {frame.topLeft() + QPoint(margins.left(), margins.top()), size};
}

void WindowPlacement::place(QWidget *window)
{
    // A window its opener moved is where the opener wants it.
    QWidget *owner
        = !window->testAttribute(Qt::WA_Moved) || window->property(sheetProperty).toBool()
        ? sheetOwner(window)
        : nullptr;
    window->setProperty(sheetProperty, owner != nullptr);
    // A sheet is a transient dialog of its owner's, which the task bar leaves out.
    if (owner)
        WindowShape::keepOffTaskBar(window);
    QScreen *screen = owner && owner->screen() ? owner->screen()
        : window->screen()                     ? window->screen()
                                               : QGuiApplication::primaryScreen();
    // A maximised or full-screen window is the window manager's to size.
    if (!screen || window->isMaximized() || window->isFullScreen()) {
        setStage(window, Stage::Done);
        return;
    }
    const std::optional<QMargins> known = knownDecoration(window);
    setStage(window, known ? Stage::Done : Stage::AwaitingFrame);
    QRect contents = window->geometry();
    const QRect before = contents;
    // A sheet opens centred over the window it belongs to (the window manager draws its frame
    // as it draws its owner's), before Qt would put it anywhere else.
    if (owner)
        contents = centredOver(owner->frameGeometry(), contents.size(),
                               known.value_or(decorationOf(owner)));
    const bool placed = owner || window->testAttribute(Qt::WA_Moved);
    const QRect fit = fitted(contents, window->minimumSize(), screen->availableGeometry(), placed,
                             known.value_or(assumedDecoration));
    if (fit != before)
        window->setGeometry(fit);
}

void WindowPlacement::keepCentred(QWidget *window, const QSize &oldSize)
{
    QWidget *owner = sheetOwner(window);
    if (!owner || !oldSize.isValid() || oldSize == window->size())
        return;
    // Only a sheet still about where it opened: one the person moved stays where they put it.
    // (A window manager may shift the sheet a little as its size changes.)
    const QMargins margins = knownDecoration(window).value_or(decorationOf(owner));
    const QPoint wasCentredAt = centredOver(owner->frameGeometry(), oldSize, margins).center();
    const QPoint wasAt = QRect(window->geometry().topLeft(), oldSize).center();
    if ((wasCentredAt - wasAt).manhattanLength() > 48)
        return;
    const QRect centred = centredOver(owner->frameGeometry(), window->size(), margins);
    if (centred != window->geometry())
        window->setGeometry(centred);
}

void WindowPlacement::followFrame(QWidget *window)
{
    const std::optional<QMargins> known = knownDecoration(window);
    QScreen *screen = window->screen();
    if (!known || !screen)
        return;
    setStage(window, Stage::Done);
    const QRect available = screen->availableGeometry();
    // Some window managers put a maximised window's borders past the screen's edge.
    if (available.contains(window->frameGeometry()) || window->isMaximized()
        || window->isFullScreen())
        return;
    const QRect contents = window->geometry();
    const QRect fit = fitted(contents, window->minimumSize(), available, true, *known);
    if (fit != contents)
        window->setGeometry(fit);
}

PopoverScroll::PopoverScroll(QWidget *content, QWidget *anchor, QWidget *parent)
    : QScrollArea(parent)
    , m_anchor(anchor)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    applyOverlayScrollers(this);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->installEventFilter(this);
}

QSize PopoverScroll::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    const QSize wanted = content->sizeHint()
                             .expandedTo(content->minimumSizeHint())
                             .expandedTo(content->minimumSize())
                             .boundedTo(content->maximumSize());
    return m_anchor ? wanted.boundedTo(WindowPlacement::popoverBounds(m_anchor).size()) : wanted;
}

QSize PopoverScroll::minimumSizeHint() const
{
    return sizeHint();
}

bool PopoverScroll::eventFilter(QObject *watched, QEvent *event)
{
    // The content's new size reaches the popover's layout.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
