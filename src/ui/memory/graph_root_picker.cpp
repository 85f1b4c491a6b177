/*
 * Shows a workspace's objects as a searchable list of cards and hands the picked one to the
 * caller. The search field sets the model's query, and the model's signals lead back to
 * refreshRows(), which brings the rows up to date, and to refresh(), which chooses the page for
 * the model's phase. Coming on screen starts a load, whose outcome arrives through the same
 * signals. Names that become known later cause another pass over the rows. Each row keeps its id
 * and type in item roles, so a pick is answered from the row itself, without a lookup in the
 * model.
 */
#include "graph_root_picker.h"

#include "memory/memory_words.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"

#include <QCoroTask>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

using enum GraphRootPicker::Roles;

// The gap below a card is part of the row: sizeHint() adds it and paint() cuts it off again, so
// both must use the same value.
constexpr int rowSpacing = 4;

// One object as a rounded card: the document symbol, the title on one line, its type label.
class PickerRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The paddings and line heights here must match those in sizeHint(). With a title line of 17
    // px and a label line of 14 px, a row is 8 + 17 + 1 + 14 + 8 + 4 = 52 px high, which leaves a
    // card of 48, an inner box of 32 and a text block of 32, so the block fills the box exactly.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const ColorScheme scheme = schemeOf(option.widget);
        const QRect card = option.rect.adjusted(0, 0, 0, -rowSpacing);
        // The painter is shared with the rest of the view, so the render hint, font and pen set
        // below are undone by restore() at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(card), 12, 12);
        QColor fill = Tokens::cardRaised.resolve(scheme);
        // Under the mouse the translucent accent replaces the card colour; it is not painted on
        // top of it.
        if (option.state & QStyle::State_MouseOver)
            fill = withAlpha(Tokens::accent.resolve(scheme), 0.12);
        painter->fillPath(shape, fill);
        const QRect inner = card.adjusted(12, 8, -12, -8);
        paintKitIcon(*painter, QRectF(inner.left(), inner.center().y() - 5, 10, 10),
                     QStringLiteral("doc.text"), Tokens::inkTertiary.resolve(scheme));
        // The icon takes 10 px and the gap after it 12. In a row 300 px wide that starts at 0, the
        // inner box runs from 12 to 287, so the text starts at 34 and is elided to 253 px.
        const int left = inner.left() + 10 + 12;
        const int width = inner.right() - left;
        const QFont titleFont = kitFont(Tokens::typeBody);
        const QFont labelFont = kitFont(Tokens::typeCaption);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics labelMetrics(labelFont);
        const QString label = index.data(TypeLabelRole).toString();
        // A row without a label counts neither the second line nor its 1 px gap, which centres the
        // title alone.
        const int block = titleMetrics.height() + (label.isEmpty() ? 0 : 1 + labelMetrics.height());
        int y = inner.top() + (inner.height() - block) / 2;
        painter->setFont(titleFont);
        painter->setPen(Tokens::ink.resolve(scheme));
        painter->drawText(QRect(left, y, width, titleMetrics.height()), Qt::AlignVCenter,
                          titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, width));
        if (!label.isEmpty()) {
            y += titleMetrics.height() + 1;
            painter->setFont(labelFont);
            painter->setPen(Tokens::inkTertiary.resolve(scheme));
            painter->drawText(QRect(left, y, width, labelMetrics.height()), Qt::AlignVCenter,
                              labelMetrics.elidedText(label, Qt::ElideRight, width));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int title = QFontMetrics(kitFont(Tokens::typeBody)).height();
        const int label = index.data(TypeLabelRole).toString().isEmpty()
            ? 0
            : 1 + QFontMetrics(kitFont(Tokens::typeCaption)).height();
        // Width 0 leaves the width to the view: a long title does not widen the list, because
        // paint() elides it.
        return {0, 8 + title + label + 8 + rowSpacing};
    }
};

} // namespace

GraphRootPicker::GraphRootPicker(APIClient &api, const QString &workspaceId,
                                 const QSet<QString> &excluding, const QString &title,
                                 MemoryNames names, Required<void(const PickedObject &)> onPick,
                                 QWidget *parent)
    : QWidget(parent)
    , m_names(names)
    , m_model(new GraphObjectPickerModel(api, workspaceId, excluding, this))
    , m_onPick(std::move(onPick))
{
    // titleOf and kindOf are set before refreshRows() can run, since it calls them to fill the
    // rows.
    const ObjectNames named = m_names.objectNames();
    m_model->titleOf
        = [named](const MemoryObjectDTO &object) { return ObjectNaming::title(object, named); };
    // An object without a type gets an empty label, and the delegate then leaves out the second
    // line and makes the row shorter.
    m_model->kindOf = [](const MemoryObjectDTO &object) {
        return object.type.isEmpty() ? QString() : MemoryWords::kind(object.type, object.kind);
    };
    setObjectName(QStringLiteral("graphRootPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto *heading = new TWText(title, Tokens::typeHeadline, Tokens::ink, this);
    heading->setObjectName(QStringLiteral("graphRootPicker.title"));
    heading->setWordWrap(true);
    column->addWidget(heading);
    m_search = new TWSearchField(QStringLiteral("Search objects…"), false, this);
    m_search->setObjectName(QStringLiteral("graphRootPicker.search"));
    connect(m_search, &TWSearchField::queryChanged, m_model, &GraphObjectPickerModel::setQuery);
    column->addWidget(m_search);

    m_content = new QStackedWidget(this);
    m_loading = new TWLoadingState(QStringLiteral("Loading objects"), m_content);
    // The continuation after load() is empty because the result shows through the model's phase
    // and object signals.
    m_failed = new TWErrorState(
        QStringLiteral("Couldn't load objects"),
        QStringLiteral("Check your connection and try again."), QStringLiteral("Refresh"),
        [this] { QCoro::connect(m_model->load(), this, [] {}); }, m_content);
    m_failed->setObjectName(QStringLiteral("graphRootPicker.failed"));
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("text.magnifyingglass");
    empty.title = QStringLiteral("No objects match");
    empty.message = noMatchText(QString());
    empty.size = TWEmptyState::Size::Embedded;
    m_empty = new TWEmptyState(empty, m_content);
    m_empty->setObjectName(QStringLiteral("graphRootPicker.empty"));
    m_list = new QListWidget(m_content);
    m_list->setObjectName(QStringLiteral("graphRootPicker.list"));
    m_list->setAccessibleName(QStringLiteral("Objects"));
    m_list->setItemDelegate(new PickerRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    applyOverlayScrollers(m_list);
    KeyedList::attach(m_list, [this](const QModelIndex &index) {
        // item() returns null for a row outside the list, and such a pick is ignored.
        const QListWidgetItem *item = m_list->item(index.row());
        if (!item)
            return;
        m_onPick(PickedObject {item->data(IdRole).toString(), item->text(),
                               item->data(TypeSlugRole).toString()});
    });
    // The casts give the braced list a single element type, QWidget pointer, which the loop needs
    // to deduce it.
    for (QWidget *page :
         {m_loading, m_failed, static_cast<QWidget *>(m_empty), static_cast<QWidget *>(m_list)})
        m_content->addWidget(page);
    column->addWidget(m_content, 1);

    // A new phase only swaps the page. New objects or a new query can change the rows as well, so
    // they go to refreshRows(), which calls refresh() at its end.
    connect(m_model, &GraphObjectPickerModel::phaseChanged, this, &GraphRootPicker::refresh);
    connect(m_model, &GraphObjectPickerModel::objectsChanged, this, &GraphRootPicker::refreshRows);
    connect(m_model, &GraphObjectPickerModel::queryChanged, this, &GraphRootPicker::refreshRows);
    // A fact reads with its room's title once that is known.
    connect(m_model, &GraphObjectPickerModel::objectsChanged, this, [this] {
        // Only objects that read as facts contribute room ids. The rows have already been
        // refreshed for this signal, because that slot was connected first; they are titled again
        // when the names come in through follow().
        QStringList rooms;
        for (const MemoryObjectDTO &object : m_model->objects()) {
            if (const std::optional<MemoryFactDTO> fact = MemoryFactDTO::ofObject(object))
                rooms << FactReading::roomIds(*fact);
        }
        m_names.want(rooms);
    });
    m_names.follow(this, [this] { refreshRows(); });
    // Sets the starting page and the empty state's text before any signal has come.
    refreshRows();
}

QString GraphRootPicker::noMatchText(const QString &query)
{
    if (query.isEmpty())
        return QStringLiteral("This workspace has no objects yet.");
    return QStringLiteral("Nothing matches \"") + query + QStringLiteral("\".");
}

void GraphRootPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and do not reload. Being shown by the program does, which includes returning to
    // this page in a stacked widget.
    if (!event->spontaneous())
        QCoro::connect(m_model->load(), this, [] {});
}

void GraphRootPicker::refreshRows()
{
    // The rows change only with the list they show.
    const QList<MemoryObjectDTO> objects = m_model->filteredObjects();
    // Rows count as unchanged when number, order, ids and titles all agree, and then the list is
    // left alone. The size test comes first, so item(i) exists for every index the loop reaches.
    bool same = objects.size() == m_list->count();
    for (int i = 0; same && i < objects.size(); ++i)
        same = m_list->item(i)->data(IdRole).toString() == objects.at(i).id
            && m_list->item(i)->text() == m_model->titleOf(objects.at(i));
    if (!same) {
        m_list->clear();
        for (const MemoryObjectDTO &object : objects) {
            const QString title = m_model->titleOf(object);
            // Constructing the item with the list as parent appends it and gives the list
            // ownership; clear() above deletes the old ones.
            auto *item = new QListWidgetItem(title, m_list);
            item->setData(IdRole, object.id);
            item->setData(TypeSlugRole, object.type);
            item->setData(TypeLabelRole, m_model->kindOf(object));
            item->setData(Qt::AccessibleTextRole, title);
        }
    }
    m_empty->setMessage(noMatchText(m_model->query()));
    // Has to follow the row update, because refresh() reads the list's count. If a query cuts
    // three rows to none, the sizes 0 and 3 differ, the list is cleared, and refresh() then finds
    // a count of 0 and shows the empty state.
    refresh();
}

void GraphRootPicker::refresh()
{
    switch (m_model->phase()) {
    case GraphObjectPickerModel::Phase::Loading:
        m_content->setCurrentWidget(m_loading);
        return;
    case GraphObjectPickerModel::Phase::Failed:
        m_content->setCurrentWidget(m_failed);
        return;
    case GraphObjectPickerModel::Phase::Ready:
        break;
    }
    // Reached only in the Ready phase, so an empty list during loading or after a failure is not
    // presented as "no match".
    m_content->setCurrentWidget(m_list->count() == 0 ? static_cast<QWidget *>(m_empty) : m_list);
}
