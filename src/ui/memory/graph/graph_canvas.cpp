/*
 * Draws a memory graph as chips joined by lines on a map that can be panned and zoomed, beside a
 * panel explaining one inspected node. The inner map widget turns mouse, pinch and key events into
 * changes of the canvas's pan, zoom and selection, while the canvas owns that state and the
 * geometry. Painting and hit testing both go through chipRect(), so they agree on where a chip
 * sits. Pan and zoom each have a live value, which is drawn, and a committed one, from which the
 * next gesture starts. The focused node lives in the model and the inspected node here; select()
 * sets both.
 */
#include "graph_canvas.h"

#include "graph_surface.h"
#include "graph_why_panel.h"
#include "memory/graph/graph_view_model.h"
#include "ui/kit/icons.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/tokens.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>

namespace {

// Shared by chipSize(), which measures, and the map's paintEvent(), which draws; a literal in only
// one of them would make text and chip disagree.
constexpr double chipPaddingX = 12;
constexpr double chipPaddingY = 8;
constexpr double chipRadius = 12;
constexpr double badgeHeight = 16;

// Used for measuring and for drawing alike, so a label is elided only when it exceeds the maximum
// chip width.
QFont labelFont(const GraphNode &node)
{
    return node.isRoot ? kitFont(Tokens::typeCallout, QFont::DemiBold)
                       : kitFont(Tokens::typeCaption);
}

// The second line of a chip: the kind's word, "Unavailable" for a placeholder, else none.
std::optional<QString> captionOf(const GraphNode &node)
{
    // A memory kind takes precedence, so a placeholder that has one shows the kind's word.
    if (const std::optional<MemoryKind> kind = node.memoryKind())
        return memoryKindWord(*kind);
    if (node.isPlaceholder)
        return QStringLiteral("Unavailable");
    return std::nullopt;
}

// A borderless zoom button whose symbol is drawn in the ink of the scheme shown.
class ZoomButton final : public QToolButton
{
public:
    ZoomButton(const QString &symbol, QWidget *parent)
        : QToolButton(parent)
        , m_symbol(symbol)
    {
        setAutoRaise(true);
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Replaces the style's painting entirely, so the hover and pressed wash has to be drawn here.
    // The 16 by 16 symbol sits 4 in from each edge of the 24 by 24 button.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown())
            painter.fillRect(rect(), withAlpha(Tokens::ink.resolve(parentWidget()), 0.08));
        // The panel, not the button: a button's own palette keeps the style's window colour.
        const QColor ink = Tokens::ink.resolve(parentWidget());
        paintKitIcon(painter, QRectF(4, 4, 16, 16), m_symbol, ink);
    }

private:
    QString m_symbol;
};

} // namespace

// The painted surface: it takes every click, drag, pinch and key of the map.
class GraphCanvas::Map final : public QWidget
{
public:
    explicit Map(GraphCanvas &canvas)
        : QWidget(&canvas)
        , m_canvas(canvas)
    {
        setObjectName(QStringLiteral("graph.map"));
        // Lets the map take focus by Tab as well as by click; without focus keyPressEvent() gets
        // nothing.
        setFocusPolicy(Qt::StrongFocus);
        setMinimumSize(200, 200);
        setAttribute(Qt::WA_AcceptTouchEvents, false);
    }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *event) override
    {
        setFocus(Qt::MouseFocusReason);
        // A press is only remembered. Whether it becomes a click or a drag is decided by the moves
        // and the release that follow.
        m_press = event->position();
        m_dragging = false;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_press)
            return;
        const QPointF moved = event->position() - *m_press;
        // Smaller movements still count as a click. Once the distance is passed the drag stays a
        // drag, even if the pointer comes back to where it started.
        if (!m_dragging && std::hypot(moved.x(), moved.y()) < dragDistance)
            return;
        m_dragging = true;
        // Computed from the committed pan and the whole distance since the press, so moves do not
        // add up twice: a committed pan of (10, 0) and a pointer 5 right and 3 down give (15, 3).
        m_canvas.m_pan = m_canvas.m_committedPan + QSizeF(moved.x(), moved.y());
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A drag that ends on a chip keeps its pan and selects nothing.
        if (m_dragging) {
            m_canvas.m_committedPan = m_canvas.m_pan;
        } else if (const std::optional<QString> hit = chipAt(event->position())) {
            m_canvas.select(*hit);
        }
        m_press.reset();
        m_dragging = false;
    }
    bool event(QEvent *event) override
    {
        // QWidget has no handler of its own for native gestures, so they are picked out before the
        // general dispatch.
        if (event->type() == QEvent::NativeGesture) {
            pinch(*static_cast<QNativeGestureEvent *>(event));
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Left:
            m_canvas.moveFocus(-1);
            break;
        case Qt::Key_Right:
            m_canvas.moveFocus(1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Opens the focused node, whereas the panel's button opens the inspected one; the two
            // can differ.
            if (const std::optional<QString> &focused = m_canvas.m_model.focusedNodeId())
                m_canvas.m_onOpenObject(*focused);
            break;
        case Qt::Key_Space:
            if (const std::optional<QString> &focused = m_canvas.m_model.focusedNodeId()) {
                // Brings the panel to the focused node. This is needed when the focus was changed
                // through the model, which repaints the map but leaves the panel where it was.
                m_canvas.m_inspectedNodeId = focused;
                m_canvas.refreshPanel();
            }
            break;
        default:
            // The base class ignores the key, so it can travel on to the parent; returning here
            // skips the accept below.
            QWidget::keyPressEvent(event);
            return;
        }
        // Handled even when nothing changed.
        event->accept();
    }

private:
    void pinch(QNativeGestureEvent &event)
    {
        switch (event.gestureType()) {
        case Qt::BeginNativeGesture:
            m_magnification = 1;
            break;
        case Qt::ZoomNativeGesture: {
            // Each event carries the change since the last one.
            m_magnification += event.value();
            // The accumulated factor applies to the zoom from before the pinch. From a committed
            // 1.0, changes of 0.1 and 0.2 give a factor of 1.3 and a zoom of 1.3, if that is
            // within the limits.
            const double zoom
                = std::clamp(m_magnification * m_canvas.m_committedZoom, minimumZoom, maximumZoom);
            // Changes under one percent of the committed zoom cause no repaint. They are not lost,
            // because the factor keeps accumulating and is compared with the zoom last shown.
            if (std::abs(zoom - m_canvas.m_zoom) >= 0.01 * m_canvas.m_committedZoom) {
                m_canvas.m_zoom = zoom;
                update();
            }
            break;
        }
        case Qt::EndNativeGesture:
            // Commits the zoom on screen, which may lag the accumulated factor by less than that
            // one percent.
            m_canvas.m_committedZoom = m_canvas.m_zoom;
            break;
        default:
            break;
        }
        event.accept();
    }

    // The topmost chip under a point (nodes are drawn in layout order, so the last one wins).
    std::optional<QString> chipAt(const QPointF &point) const
    {
        const QList<GraphPlacedNode> placed = radialLayout(m_canvas.m_model.graph());
        for (auto node = placed.crbegin(); node != placed.crend(); ++node) {
            const std::optional<QRectF> rect = m_canvas.chipRect(node->node.id);
            if (rect && rect->contains(point))
                return node->node.id;
        }
        return std::nullopt;
    }

    GraphCanvas &m_canvas;
    std::optional<QPointF> m_press;
    bool m_dragging = false;
    double m_magnification = 1;
};

void GraphCanvas::Map::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // This clip rounds the map's corners and stays in force for the edges and chips drawn after
    // it.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 16, 16);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Tokens::cardRaised.resolve(this));

    const GraphContext &graph = m_canvas.m_model.graph();
    const QList<GraphPlacedNode> nodes = radialLayout(graph);
    const GraphMapTransform transform = m_canvas.transform();
    QPen edgePen(Tokens::hairline.resolve(this), 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    edgePen.setMiterLimit(10);
    // Edges come before the chips, so a line running to a chip's centre is covered by the chip's
    // fill.
    for (const GraphPlacedEdge &edge : placeEdges(graph, nodes)) {
        QPen pen = edgePen;
        if (edge.edge.confidence != GraphConfidence::Asserted)
            pen.setDashPattern({4 / 1.5, 4 / 1.5}); // dash lengths are in pen widths
        painter.setPen(pen);
        painter.drawLine(transform.map(edge.from), transform.map(edge.to));
    }

    const std::optional<QString> &focused = m_canvas.m_model.focusedNodeId();
    const QColor accent = Tokens::accent.resolve(this);
    for (const GraphPlacedNode &placed : nodes) {
        const GraphNode &node = placed.node;
        const std::optional<QRectF> found = m_canvas.chipRect(node.id);
        if (!found)
            continue;
        // Translation, scale and clip apply to one chip only; the restore at the end of the loop
        // body undoes them.
        painter.save();
        const QPointF centre = found->center();
        const double scale = m_canvas.chipScale(node.id);
        painter.translate(centre);
        painter.scale(scale, scale);
        // Centred on the origin, so that scaling enlarges the chip around its own centre instead
        // of shifting it.
        const QRectF chip(-found->width() / 2, -found->height() / 2, found->width(),
                          found->height());
        QPainterPath shape;
        shape.addRoundedRect(chip, chipRadius, chipRadius);
        painter.fillPath(shape,
                         node.isRoot ? withAlpha(accent, 0.14) : Tokens::surface.resolve(this));
        const bool inspected = m_canvas.m_inspectedNodeId == node.id;
        // Inspection wins over focus: a node that is both gets the full accent and the thicker
        // border.
        QPen border(inspected                ? accent
                        : focused == node.id ? withAlpha(accent, 0.6)
                                             : Tokens::hairline.resolve(this),
                    inspected ? 2 : 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        border.setMiterLimit(10);
        if (node.isPlaceholder)
            border.setDashPattern({3 / border.widthF(), 3 / border.widthF()});
        painter.setPen(border);
        // A pen is centred on its path, so the outline moves in by half its width to stay inside
        // the fill: a width of 2 gives an inset of 1 and a corner radius of 11.
        const double inset = border.widthF() / 2;
        painter.drawRoundedRect(chip.adjusted(inset, inset, -inset, -inset), chipRadius - inset,
                                chipRadius - inset);
        // Intersecting keeps the map's rounded clip; replacing it would let a chip near a corner
        // paint outside the map.
        painter.setClipPath(shape, Qt::IntersectClip);

        const QFont font = labelFont(node);
        const QFontMetricsF metrics(font);
        const double textWidth = chip.width() - 2 * chipPaddingX;
        const std::optional<QString> caption = captionOf(node);
        const double top = chip.top() + chipPaddingY;
        painter.setFont(font);
        painter.setPen(node.isPlaceholder ? Tokens::inkTertiary.resolve(this)
                                          : Tokens::ink.resolve(this));
        painter.drawText(QRectF(chip.left() + chipPaddingX, top, textWidth, metrics.height()),
                         Qt::AlignCenter,
                         metrics.elidedText(node.label, Qt::ElideRight, textWidth));
        if (caption) {
            const QRectF line(chip.left() + chipPaddingX, top + metrics.height() + 2, textWidth,
                              badgeHeight);
            const std::optional<MemoryKind> kind = node.memoryKind();
            const QColor tint
                = kind ? memoryKindTint(*kind).resolve(this) : Tokens::inkTertiary.resolve(this);
            const QFont captionFont = kitFont(Tokens::typeBadge);
            const QFontMetricsF captionMetrics(captionFont);
            // 12 for the symbol and 4 for the gap; chipSize() reserves the same 16, and the two
            // must change together.
            const double symbol = kind ? 12 + 4 : 0;
            const double width
                = std::min(symbol + captionMetrics.horizontalAdvance(*caption), textWidth);
            const double left = line.center().x() - width / 2;
            if (kind)
                paintKitIcon(painter, QRectF(left, line.center().y() - 6, 12, 12),
                             memoryKindSymbol(*kind), tint);
            painter.setFont(captionFont);
            painter.setPen(tint);
            painter.drawText(QRectF(left + symbol, line.top(), width - symbol, line.height()),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             captionMetrics.elidedText(*caption, Qt::ElideRight, width - symbol));
        }
        painter.restore();
    }
}

// The model is used by reference and must outlive the canvas. The map is created before the zoom
// panel, which is its child and floats over it.
GraphCanvas::GraphCanvas(GraphViewModel &model, Required<void(const QString &)> onOpenObject,
                         bool reduceMotion, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onOpenObject(std::move(onOpenObject))
    , m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("graph.canvas"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    m_map = new Map(*this);
    // The drawing says nothing to assistive technology; the list is its equivalent.
    m_map->setAccessibleName(QString());
    m_map->setAccessibleDescription(QString());
    row->addWidget(m_map, 1);
    m_panel = new GraphWhyPanel(
        [this] {
            if (m_inspectedNodeId)
                m_onOpenObject(*m_inspectedNodeId);
        },
        this);
    row->addWidget(m_panel);

    auto *zoomPanel = new GraphSurface(Tokens::surface, 12, m_map);
    zoomPanel->setObjectName(QStringLiteral("graph.zoomPanel"));
    auto *buttons = new QHBoxLayout(zoomPanel);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->setSpacing(4);
    const auto button = [&](const QString &symbol, const QString &label, auto action) {
        QToolButton *made = new ZoomButton(symbol, zoomPanel);
        made->setAccessibleName(label);
        made->setToolTip(label);
        connect(made, &QToolButton::clicked, this, action);
        buttons->addWidget(made);
        return made;
    };
    m_zoomOut = button(QStringLiteral("minus.magnifyingglass"), QStringLiteral("Zoom out"),
                       [this] { setCommittedZoom(m_committedZoom - zoomStep); });
    m_resetZoom = button(QStringLiteral("1.magnifyingglass"), QStringLiteral("Reset zoom"), [this] {
        setCommittedZoom(1);
        // Live and committed pan are reset together; otherwise the next drag would start from the
        // old offset.
        m_pan = m_committedPan = QSizeF(0, 0);
        m_map->update();
    });
    m_zoomIn = button(QStringLiteral("plus.magnifyingglass"), QStringLiteral("Zoom in"),
                      [this] { setCommittedZoom(m_committedZoom + zoomStep); });
    zoomPanel->adjustSize();
    // Keeps the panel 12 from the map's right and bottom edges: on a map 600 wide, a panel 100
    // wide sits at x 488.
    const auto placeZoomPanel = [this, zoomPanel] {
        zoomPanel->move(m_map->width() - zoomPanel->width() - 12,
                        m_map->height() - zoomPanel->height() - 12);
    };
    // The panel follows the map's corner.
    class CornerKeeper final : public QObject
    {
    public:
        CornerKeeper(QObject *parent, std::function<void()> place)
            : QObject(parent)
            , m_place(std::move(place))
        { }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                m_place();
            // Only observes: the map must still receive the event itself.
            return false;
        }

    private:
        std::function<void()> m_place;
    };
    m_map->installEventFilter(new CornerKeeper(this, placeZoomPanel));

    // A new graph can change or drop the inspected node, so the panel is filled again as well as
    // the map repainted.
    connect(&m_model, &GraphViewModel::graphChanged, this, [this] {
        m_map->update();
        refreshPanel();
    });
    connect(&m_model, &GraphViewModel::focusedNodeIdChanged, m_map, qOverload<>(&QWidget::update));
    // The panel opens on the focused node, normally the root.
    m_inspectedNodeId = m_model.focusedNodeId().value_or(m_model.rootId());
    refreshPanel();
}

QWidget *GraphCanvas::map() const
{
    return m_map;
}

// Built from the live pan and zoom, so painting and hit testing follow a gesture before it is
// committed.
GraphMapTransform GraphCanvas::transform() const
{
    return GraphMapTransform {QSizeF(m_map->size()), m_zoom, m_pan};
}

// Does not depend on the zoom: zooming spreads the chips apart or together but leaves their size
// and text alone.
QSizeF GraphCanvas::chipSize(const GraphNode &node) const
{
    const QFontMetricsF metrics(labelFont(node));
    const double inner = chipMaximumWidth - 2 * chipPaddingX;
    double width = std::min(metrics.horizontalAdvance(node.label), inner);
    double height = metrics.height();
    if (const std::optional<QString> caption = captionOf(node)) {
        const QFontMetricsF captionMetrics(kitFont(Tokens::typeBadge));
        const double symbol = node.memoryKind() ? 16 : 0;
        // The wider of the two lines decides, each limited to the inner width. A label of 30 and a
        // caption of 16 + 40 give 56, and 80 once the padding is added.
        width
            = std::max(width, std::min(symbol + captionMetrics.horizontalAdvance(*caption), inner));
        height += 2 + badgeHeight;
    }
    // Rounding up before adding the padding keeps a fractional text width from falling short and
    // eliding text that fits.
    return {std::ceil(width) + 2 * chipPaddingX, std::ceil(height) + 2 * chipPaddingY};
}

// Gives the unscaled rectangle in map coordinates, or nothing when the id is not in the layout;
// the painter then skips that node.
std::optional<QRectF> GraphCanvas::chipRect(const QString &nodeId) const
{
    const GraphMapTransform map = transform();
    for (const GraphPlacedNode &placed : radialLayout(m_model.graph())) {
        if (placed.node.id != nodeId)
            continue;
        const QSizeF size = chipSize(placed.node);
        const QPointF centre = map.map(placed.position);
        return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
                      size.height());
    }
    return std::nullopt;
}

// The focused chip is drawn 6 percent larger, unless motion is reduced.
double GraphCanvas::chipScale(const QString &nodeId) const
{
    return !m_reduceMotion && m_model.focusedNodeId() == nodeId ? 1.06 : 1;
}

void GraphCanvas::select(const QString &nodeId)
{
    m_model.setFocusedNodeId(nodeId);
    m_inspectedNodeId = nodeId;
    refreshPanel();
}

// Steps through the graph's node list, not by position on the map, and wraps at both ends.
void GraphCanvas::moveFocus(int delta)
{
    const QList<GraphNode> &nodes = m_model.graph().nodes;
    if (nodes.isEmpty())
        return;
    const QString current = m_model.focusedNodeId().value_or(m_model.rootId());
    // An id that is not in the list counts as the first node.
    qsizetype index = 0;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).id == current) {
            index = i;
            break;
        }
    }
    const qsizetype count = nodes.size();
    // Adding the count keeps the left side of % from going negative: with 5 nodes, left from index
    // 0 gives (0 - 1 + 5) % 5 = 4, and right from 4 gives 0.
    select(nodes.at((index + delta + count) % count).id);
}

// Sets both values, so the next pinch or button step starts from the zoom shown. Steps past a
// limit stop at it.
void GraphCanvas::setCommittedZoom(double zoom)
{
    m_zoom = m_committedZoom = std::clamp(zoom, minimumZoom, maximumZoom);
    m_map->update();
}

// Hides the panel when the inspected id has no node in the current graph. The id itself is kept,
// so the panel returns if a later graph contains that node again.
void GraphCanvas::refreshPanel()
{
    const GraphNode *node = m_inspectedNodeId ? m_model.graph().node(*m_inspectedNodeId) : nullptr;
    m_panel->setVisible(node != nullptr);
    if (node)
        m_panel->setNode(*node, m_model.graph());
    m_map->update();
}
