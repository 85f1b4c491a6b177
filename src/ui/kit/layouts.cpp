/*
 * Lays out, fits, clears and paints widgets. Wrapping rests on one walk, flowArrange(): FlowLayout
 * turns its children into measuring callbacks and runs the walk both to report a size and to place
 * them, so the height it promises matches the rows it lays. A fitted scroll area measures its
 * content again when it is shown and when the content or the watched window resizes or asks for
 * layout, then fixes its own height. The overlay style is shared by the scroll areas that ask for
 * it, with one keeper object per area putting it back.
 */
#include "ui/kit/layouts.h"

#include "ui/kit/kit_style.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include <cmath>
#include <limits>

FlowResult flowArrange(const QList<FlowItem> &items, std::optional<qreal> width, qreal spacing,
                       qreal lineSpacing, const FlowOptions &options)
{
    // No proposed width becomes infinity, so the wrap test below can't succeed and only forced
    // breaks start a row.
    const qreal W = width.value_or(std::numeric_limits<qreal>::infinity());
    const bool finite = std::isfinite(W);
    FlowResult result;
    qreal x = 0;
    qreal lineHeight = 0;
    qreal above = 0;
    qreal widest = 0;
    // Closes the current row. `x` still includes the spacing after the row's last child, which is
    // taken off once at the end.
    auto breakLine = [&] {
        widest = qMax(widest, x);
        above += lineHeight + lineSpacing;
        x = 0;
        lineHeight = 0;
    };
    for (const FlowItem &item : items) {
        if (item.lineBreak) {
            breakLine();
            // The empty frame keeps `frames` index for index with `items`, which setGeometry()
            // relies on.
            result.frames.append(QRectF());
            continue;
        }
        QSizeF s = item.measure(std::nullopt);
        // The second measure lets a child trade width for height. The result is held to W because
        // a child may answer with its minimum width, which can exceed the row.
        if (options.narrowsWideChildren && finite && W > 0 && s.width() > W) {
            const QSizeF narrowed = item.measure(W);
            s = QSizeF(qMin(narrowed.width(), W), narrowed.height());
        }
        // A child that ends exactly at W stays on the row, and the first child of a row is placed
        // however wide it is, so no empty row comes before it. With W 100, spacing 10 and widths
        // 40, 50 and 30, the second starts at 50 and ends at 100; the third would start at 110 and
        // wraps to 0.
        if (x > 0 && x + s.width() > W)
            breakLine();
        result.frames.append(QRectF(QPointF(x, above), s));
        x += s.width() + spacing;
        lineHeight = qMax(lineHeight, s.height());
    }
    const qreal height = above + lineHeight;
    const qreal trailing = options.trailingSpacingInWidth ? 0 : spacing;
    // A proposed width is returned unchanged, even when the rows are narrower. Without one, widths
    // 40, 50 and 30 with spacing 10 bring `x` to 150, less the trailing 10 gives 140. The floor of
    // 0 covers an empty list, where the subtraction would go negative.
    result.size = QSizeF(width ? *width : qMax<qreal>(0, qMax(widest, x) - trailing), height);
    return result;
}

FlowLayout::FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent, FlowOptions options)
    : QLayout(parent)
    , m_spacing(spacing)
    , m_lineSpacing(lineSpacing)
    , m_options(options)
{
    // Explicit zeros replace the margins the style would otherwise supply.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items, and QLayout's destructor doesn't delete them. The widgets behind
    // them belong to their parent widget and stay.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // value() gives nullptr for an index out of range, which is how Qt's loops over a layout find
    // the end.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

QList<FlowItem> FlowLayout::flowItems() const
{
    QList<FlowItem> items;
    for (QLayoutItem *item : m_items) {
        QWidget *w = item->widget();
        // A hidden child keeps an entry of zero size so that indexes still match `m_items`. A line
        // break works even when its widget is hidden, hence the property test.
        if (w && w->isHidden() && !w->property(lineBreakProperty).toBool()) {
            items.append({[](std::optional<qreal>) { return QSizeF(0, 0); }, false});
            continue;
        }
        FlowItem flow;
        flow.lineBreak = w && w->property(lineBreakProperty).toBool();
        // The callback holds the bare item pointer, so the list must be used before the layout's
        // items change. The callers here run the walk on it at once.
        flow.measure = [item](std::optional<qreal> width) -> QSizeF {
            const QSize hint = item->sizeHint();
            if (!width)
                return QSizeF(hint);
            // The item's minimum width wins over a narrower row, and the height is asked for at
            // that same width.
            const int w = qMax(int(*width), item->minimumSize().width());
            const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
            return QSizeF(w, h);
        };
        items.append(flow);
    }
    return items;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The walk sees the width inside the margins, as in setGeometry(). Rounding up keeps a
    // fractional last row from being cut: 40.2 becomes 41.
    return qCeil(flowArrange(flowItems(), width - m.left() - m.right(), m_spacing, m_lineSpacing,
                             m_options)
                     .size.height())
        + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSizeF s
        = flowArrange(flowItems(), std::nullopt, m_spacing, m_lineSpacing, m_options).size;
    return QSize(qCeil(s.width()) + m.left() + m.right(), qCeil(s.height()) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Rows can wrap down to one child each, so the widest and the tallest child minimum set the
    // floor, not their sum.
    for (QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const FlowResult result
        = flowArrange(flowItems(), inner.width(), m_spacing, m_lineSpacing, m_options);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRectF frame = result.frames.at(i);
        // A hidden child's zero-sized frame is null too, so the property decides what is skipped
        // as a break.
        if (frame.isNull() && m_items[i]->widget()
            && m_items[i]->widget()->property(lineBreakProperty).toBool())
            continue;
        m_items[i]->setGeometry(QRect(inner.left() + qRound(frame.x()),
                                      inner.top() + qRound(frame.y()), qRound(frame.width()),
                                      qRound(frame.height())));
    }
}

qreal fittedScrollCap(std::optional<qreal> keyWindowContentHeight, qreal windowShare,
                      qreal fallbackCap)
{
    // The floor of 200 applies to the window's share, not to the fallback. With a share of 0.5, a
    // height of 900 gives 450, and 300 gives 150, raised to 200.
    if (keyWindowContentHeight && *keyWindowContentHeight > 0)
        return qMax(*keyWindowContentHeight * windowShare, 200.0);
    return fallbackCap;
}

std::optional<qreal> fittedScrollHeight(qreal contentHeight, qreal cap)
{
    // No value means "not measurable yet", which refit() answers by lifting the limits instead of
    // collapsing to 0.
    if (contentHeight <= 0)
        return std::nullopt;
    return qMin(contentHeight, cap);
}

TWFittedScroll::TWFittedScroll(qreal windowShare, qreal fallbackCap, QWidget *content,
                               QWidget *parent)
    : QScrollArea(parent)
    , m_windowShare(windowShare)
    , m_fallbackCap(fallbackCap)
{
    // The content follows the viewport's width, so with the horizontal bar off its height depends
    // on that width alone.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of `content`, which must not be null.
    setWidget(content);
    content->installEventFilter(this);
}

void TWFittedScroll::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // The cap depends on the active window's height, so that window is watched for resizes. The
    // filter moves when another window is active at a later show; the QPointer is null if the old
    // one has been destroyed.
    if (QWidget *w = QApplication::activeWindow(); w && w != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = w;
        w->installEventFilter(this);
    }
    refit();
}

bool TWFittedScroll::eventFilter(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type == QEvent::Resize || type == QEvent::LayoutRequest)
        refit();
    // QScrollArea watches its widget through this same method to update the scroll bars, so the
    // event is passed on.
    return QScrollArea::eventFilter(watched, event);
}

void TWFittedScroll::refit()
{
    QWidget *content = widget();
    if (!content)
        return;
    const int width = viewport()->width();
    m_contentHeight = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                   : content->sizeHint().height();
    std::optional<qreal> keyHeight;
    if (QWidget *key = QApplication::activeWindow())
        keyHeight = key->height();
    const auto height = fittedScrollHeight(
        m_contentHeight, fittedScrollCap(keyHeight, m_windowShare, m_fallbackCap));
    if (!height) {
        // Undoes an earlier setFixedHeight(), so the area can grow again until the content has a
        // height.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const int h = qCeil(*height);
    // Setting a height causes new layout and resize events that can lead back here; skipping an
    // unchanged value ends that round.
    if (minimumHeight() != h || maximumHeight() != h)
        setFixedHeight(h);
}

OverlayScrollersStyle::OverlayScrollersStyle()
    : QProxyStyle(new KitStyle)
{ }

int OverlayScrollersStyle::styleHint(StyleHint hint, const QStyleOption *option,
                                     const QWidget *widget, QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

namespace {
// One for all scroll areas, as the application's style serves all widgets; it lives as long
// as the application.
OverlayScrollersStyle *overlayScrollersStyle()
{
    // The pointer clears itself when the application deletes the style, and setStyle() doesn't
    // take ownership, so the parent set below is what frees it.
    static QPointer<OverlayScrollersStyle> style;
    if (!style) {
        style = new OverlayScrollersStyle;
        style->setParent(qApp);
    }
    return style;
}

// Child of the area it serves, so the bare `m_area` pointer lasts as long as the keeper.
class OverlayScrollersKeeper : public QObject
{
public:
    explicit OverlayScrollersKeeper(QAbstractScrollArea *area)
        : QObject(area)
        , m_area(area)
    {
        apply();
        area->installEventFilter(this);
    }
    void apply()
    {
        OverlayScrollersStyle *style = overlayScrollersStyle();
        for (QWidget *w :
             {static_cast<QWidget *>(m_area), static_cast<QWidget *>(m_area->verticalScrollBar()),
              static_cast<QWidget *>(m_area->horizontalScrollBar())}) {
            // setStyle() sends a StyleChange event, which comes back through the filter to
            // apply(). The comparison stops that from recursing.
            if (w && w->style() != style)
                w->setStyle(style);
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::Show)
            apply();
        return false;
    }

private:
    QAbstractScrollArea *m_area;
};
} // namespace

void applyOverlayScrollers(QAbstractScrollArea *area)
{
    if (!area || area->property("overlayScrollers").toBool())
        return;
    // Marks the area so that a second call adds no second keeper.
    area->setProperty("overlayScrollers", true);
    new OverlayScrollersKeeper(area);
}

void clearLayout(QLayout &layout, ClearedWidgets how)
{
    while (QLayoutItem *item = layout.takeAt(0)) {
        // A nested layout is emptied before it is deleted as an item below, since deleting a
        // layout leaves its widgets alive under their parent.
        if (QLayout *nested = item->layout())
            clearLayout(*nested, how);
        if (QWidget *widget = item->widget()) {
            switch (how) {
            case ClearedWidgets::DeleteNow:
                delete widget;
                break;
            case ClearedWidgets::DetachAndDeleteLater:
                // Hidden before it loses its parent, because a widget without one is a window of
                // its own.
                widget->hide();
                widget->setParent(nullptr);
                RowLifetime::retire(widget);
                break;
            case ClearedWidgets::DeleteLater:
                RowLifetime::retire(widget);
                break;
            }
        }
        delete item;
    }
}

std::optional<QString> listCapNote(int hidden, const QString &noun)
{
    if (hidden < 1)
        return std::nullopt;
    // The noun goes in as given, with no plural formed from the count: 50 and "rows" read "50 more
    // rows not shown". It is inserted last, so a percent sign in it isn't taken for a placeholder.
    return QStringLiteral("Showing the first 400. %1 more %2 not shown \u2014 narrow the list to "
                          "see them.")
        .arg(hidden)
        .arg(noun);
}

TWDivider::TWDivider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    // One pixel is fixed across the line, and the other direction expands to the room given.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void TWDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::hairline.resolve(this));
}

TWInsetSurface::TWInsetSurface(const DynamicColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{ }

void TWInsetSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Tokens::hairline.resolve(this), 1));
    painter.setBrush(m_fill.resolve(this));
    // A one-pixel pen is centred on its path, so the path runs half a pixel inside: at width 100
    // it goes from 0.5 to 99.5 and the stroke fills the first and last pixel columns.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}
