/*
 * Turns the model's graph into a list of depth sections and paints its rows by hand. When the
 * model reports a changed graph, the view has its rows rebuilt whole, and the delegate reads them
 * back through the item roles as it paints. An activated row goes the other way: its node becomes
 * the model's focus and, unless it is the root or a placeholder, its id reaches the open callback.
 * The rows are copies of graph data, so changing them changes nothing in the graph.
 */
#include "graph_tree_view.h"

#include "memory/graph/graph_view_model.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/tokens.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

// NodeRole carries a whole GraphNode inside a QVariant; this registration is what lets data() pack
// it and the delegate unpack it with value<GraphNode>().
Q_DECLARE_METATYPE(GraphNode)

GraphTreeRows::GraphTreeRows(QObject *parent)
    : QAbstractListModel(parent)
{ }

void GraphTreeRows::setGraph(const GraphContext &graph)
{
    // The rows are built aside first, so only the swap happens inside the reset. Sections of 1 and
    // 3 nodes give 2 headers and 4 node rows, 6 in all.
    QList<Row> rows;
    for (const GraphTexts::DepthSection &section : GraphTexts::sections(graph)) {
        rows.append(Row {section.title, std::nullopt, std::nullopt, section.title});
        for (const GraphNode &node : section.nodes)
            rows.append(Row {{},
                             node,
                             GraphTexts::connectionSummary(graph, node),
                             GraphTexts::accessibilityText(graph, node)});
    }
    // A reset makes the view drop its selection and every index it held; pointers handed out by
    // node() end here too.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int GraphTreeRows::rowCount(const QModelIndex &parent) const
{
    // The list is flat: rows hang only under the invalid root index, so a valid parent has no
    // children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

const GraphNode *GraphTreeRows::node(int row) const
{
    // Headers and rows out of range both give null, including the -1 of an invalid index, so
    // callers need a single null test. The pointer leads into m_rows and dies with the next
    // setGraph.
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).node)
        return nullptr;
    return &*m_rows.at(row).node;
}

QVariant GraphTreeRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.node ? row.node->label : row.header;
    case Qt::AccessibleTextRole:
        return row.spoken;
    case Qt::AccessibleDescriptionRole:
        // The description says what activating the row does, so headers and the root, which do
        // nothing, have an empty one.
        if (!row.node || row.node->isRoot)
            return QString();
        return row.node->isPlaceholder ? QStringLiteral("This item is unavailable")
                                       : QStringLiteral("Opens this object");
    case NodeIdRole:
        return row.node ? row.node->id : QString();
    case IsHeaderRole:
        return !row.node.has_value();
    case SummaryRole:
        // An invalid variant, not an empty string, means there is no summary; paint() picks the
        // one-line or two-line layout by that.
        return row.summary ? QVariant(*row.summary) : QVariant();
    case NodeRole:
        return row.node ? QVariant::fromValue(*row.node) : QVariant();
    default:
        return {};
    }
}

Qt::ItemFlags GraphTreeRows::flags(const QModelIndex &index) const
{
    // activateRow applies the same test, so the rows that look inactive are the ones that do
    // nothing.
    const GraphNode *shown = node(index.row());
    if (!shown || shown->isRoot)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

namespace {

// Section headers and node rows: label, badge, chevron, and the summary below.
class GraphRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(GraphTreeRows::IsHeaderRole).toBool())
            return QSize(option.rect.width(), 32);
        // Node rows keep this height with or without a summary, and headers are shorter, which is
        // why the view can't use uniform item sizes.
        return QSize(option.rect.width(), 52);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QWidget *widget = option.widget;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(option.rect).adjusted(16, 0, -16, 0);
        if (index.data(GraphTreeRows::IsHeaderRole).toBool()) {
            painter->setFont(kitFont(Tokens::typeBadge, QFont::DemiBold));
            painter->setPen(Tokens::inkTertiary.resolve(widget));
            painter->drawText(area.adjusted(0, 8, 0, 0), Qt::AlignLeft | Qt::AlignBottom,
                              index.data().toString().toUpper());
            painter->restore();
            return;
        }
        const GraphNode node = index.data(GraphTreeRows::NodeRole).value<GraphNode>();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, withAlpha(Tokens::accent.resolve(widget), 0.12));
        const QVariant summary = index.data(GraphTreeRows::SummaryRole);
        const QFont font = kitFont(Tokens::typeBody, node.isRoot ? QFont::DemiBold : QFont::Normal);
        const QFontMetricsF metrics(font);
        // With a summary the label starts 8 below the top and the summary 20 lower, ending at 44
        // of 52. Without one the 18 high label is centred, from 17 to 35.
        const double lineTop = summary.isValid() ? area.top() + 8 : area.center().y() - 9;
        double right = area.right();
        if (!node.isRoot && !node.isPlaceholder) {
            paintKitIcon(*painter, QRectF(right - 10, lineTop + 4, 10, 10),
                         QStringLiteral("chevron.right"), Tokens::inkTertiary.resolve(widget));
            // The chevron takes 10 plus a gap of 8 from the space that the label and the kind word
            // share below.
            right -= 18;
        }
        double left = area.left();
        // Up to 90 is held back for the kind badge, but the limit stays at 40 or more. In a row
        // 400 wide with a chevron, left is 16 and right is 366, so a label may take 260 before it
        // is elided.
        const double labelWidth
            = std::min(metrics.horizontalAdvance(node.label), std::max(right - left - 90, 40.0));
        painter->setFont(font);
        painter->setPen(node.isPlaceholder ? Tokens::inkTertiary.resolve(widget)
                                           : Tokens::ink.resolve(widget));
        painter->drawText(QRectF(left, lineTop, labelWidth + 1, 18),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(node.label, Qt::ElideRight, labelWidth + 1));
        // The badge follows the end of the label as drawn, not a fixed column.
        left += labelWidth + 8;
        if (const std::optional<MemoryKind> kind = node.memoryKind()) {
            const QColor tint = memoryKindTint(*kind).resolve(widget);
            paintKitIcon(*painter, QRectF(left, lineTop + 3, 12, 12), memoryKindSymbol(*kind),
                         tint);
            painter->setFont(kitFont(Tokens::typeBadge));
            painter->setPen(tint);
            painter->drawText(QRectF(left + 16, lineTop, std::max(right - left - 16, 0.0), 18),
                              Qt::AlignLeft | Qt::AlignVCenter, memoryKindWord(*kind));
        }
        if (summary.isValid()) {
            const QFont small = kitFont(Tokens::typeCaption);
            painter->setFont(small);
            painter->setPen(Tokens::inkSecondary.resolve(widget));
            const QRectF line(area.left(), lineTop + 20, area.width(), 16);
            painter->drawText(
                line, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(small).elidedText(summary.toString(), Qt::ElideRight, line.width()));
        }
        painter->restore();
    }
};

} // namespace

GraphTreeView::GraphTreeView(GraphViewModel &model, Required<void(const QString &)> onOpenObject,
                             QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_onOpenObject(std::move(onOpenObject))
{
    setObjectName(QStringLiteral("graph.list"));
    setModel(&m_rows);
    setItemDelegate(new GraphRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    KeyedList::attach(this, [this](const QModelIndex &index) { activateRow(index); });
    connect(&m_model, &GraphViewModel::graphChanged, this, &GraphTreeView::refresh);
    // The signal reports only later changes, so the graph the model already holds is read here.
    refresh();
}

void GraphTreeView::paintEvent(QPaintEvent *event)
{
    {
        // The card goes under the rows, in a viewport whose own fill is off. The inner block ends
        // this painter before the base class opens its own on the same viewport, as Qt allows one
        // active painter per device.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(viewport()->rect()), 16, 16);
        painter.fillPath(shape, Tokens::cardRaised.resolve(this));
    }
    QListView::paintEvent(event);
}

void GraphTreeView::refresh()
{
    m_rows.setGraph(m_model.graph());
    setAccessibleName(GraphTexts::listAccessibleName(m_model.graph(), m_model.rootId()));
}

void GraphTreeView::activateRow(const QModelIndex &index)
{
    const GraphNode *node = m_rows.node(index.row());
    if (!node || node->isRoot)
        return;
    // The node pointer leads into m_rows, so a copy is taken before the focus change and the
    // callback, either of which may bring a rebuild.
    const GraphNode picked = *node;
    m_model.setFocusedNodeId(picked.id);
    if (!picked.isPlaceholder)
        m_onOpenObject(picked.id);
}
