/*
 * Shows the activity feed as a stack of pages, one for each load outcome, above a list whose rows
 * a delegate paints by hand. Showing the page starts a load on the view model; its stateChanged
 * signal then picks the page through refreshState, while a reset of the rows model updates the cap
 * note through refreshRows. Hiding the page cancels the load. Activating a row goes through the
 * list's handler to m_onOpen with that entry's target. followNames is called separately, once the
 * name stores are at hand, and makes the rows reread their text as names resolve.
 */
#include "activity_view.h"

#include "discussion/object_naming_store.h"
#include "memory/collections/activity_view_model.h"
#include "realtime/workspace_roster_store.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/layouts.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/status_views.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/memory_status_labels.h"
#include "ui/memory/models/activity_rows_model.h"

#include <QCoroTask>
#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr int activityRowPadding = 12;
constexpr int activityIconWidth = 16;
constexpr int activityGap = 12;

// The number is set as a pixel size, so text height matches the pixel paddings used around it.
// paint and sizeHint must ask for the same sizes, or rows clip their text.
QFont activityFont(int points)
{
    QFont font;
    font.setPixelSize(points);
    return font;
}

} // namespace

// Draws within the height sizeHint reserved: title at the top, detail 2 px below it, divider on
// the last pixel row. A change to either line's font or gap belongs in both methods.
void ActivityRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    const QWidget *view = option.widget;
    const ColorScheme scheme = schemeOf(view);
    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, withAlpha(Tokens::accent.resolve(scheme), 0.06));
    const QRect row = option.rect.adjusted(0, activityRowPadding, 0, -activityRowPadding);
    const QFont titleFont = activityFont(14);
    const QFont captionFont = activityFont(12);
    const QString time = index.data(ActivityRowsModel::TimeRole).toString();
    const int timeWidth = QFontMetrics(captionFont).horizontalAdvance(time);
    // The pixmap is made for the device's pixel ratio, so it stays sharp on a scaled screen.
    const QPixmap icon = kitIconPixmap(index.data(ActivityRowsModel::SymbolRole).toString(), 13,
                                       Tokens::inkTertiary.resolve(scheme),
                                       painter->device()->devicePixelRatioF());
    // Centres the 13 px icon in its 16 px column: (16 - 13) / 2 gives 1 px at the left. The 2 px
    // drop lines it up with the title's text.
    painter->drawPixmap(QPoint(row.left() + (activityIconWidth - 13) / 2, row.top() + 2), icon);
    const int textLeft = row.left() + activityIconWidth + activityGap;
    // What is left between the icon column and the time. In a row from 0 to 399 with a time 40 px
    // wide, text starts at 28 and gets 399 - 40 - 8 - 12 - 28 = 311 px. In a very narrow row the
    // result would be negative, so it stops at 0.
    const int textWidth = std::max(0, row.right() - timeWidth - 8 - activityGap - textLeft);
    painter->setFont(titleFont);
    painter->setPen(Tokens::ink.resolve(scheme));
    const QFontMetrics titleMetrics(titleFont);
    painter->drawText(QRect(textLeft, row.top(), textWidth, titleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignTop,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, textWidth));
    const QVariant detail = index.data(ActivityRowsModel::DetailRole);
    painter->setFont(captionFont);
    const QFontMetrics captionMetrics(captionFont);
    // An invalid detail means a one-line row; sizeHint makes the same test, so no empty second
    // line is reserved.
    if (detail.isValid()) {
        painter->setPen(Tokens::inkSecondary.resolve(scheme));
        painter->drawText(QRect(textLeft, row.top() + titleMetrics.height() + 2, textWidth,
                                captionMetrics.height()),
                          Qt::AlignLeft | Qt::AlignTop,
                          captionMetrics.elidedText(detail.toString(), Qt::ElideRight, textWidth));
    }
    painter->setPen(Tokens::inkTertiary.resolve(scheme));
    painter->drawText(QRect(row.right() - timeWidth, row.top(), timeWidth, captionMetrics.height()),
                      Qt::AlignRight | Qt::AlignTop, time);
    painter->setPen(Tokens::hairline.resolve(scheme));
    // Uses the full item rectangle, not the padded one, so the line lies on the boundary between
    // rows.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    // Matches the save() above: the painter is shared by all rows, and a pen or font left set
    // would carry over to the next.
    painter->restore();
}

// The width is left at 0 because paint elides to whatever width it is given. With a 17 px title
// and a 15 px caption the height is 17 + 2 + 15 + 24 + 1 = 59, or 42 without a detail; the final 1
// is the divider.
QSize ActivityRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    int height = QFontMetrics(activityFont(14)).height();
    if (index.data(ActivityRowsModel::DetailRole).isValid())
        height += 2 + QFontMetrics(activityFont(12)).height();
    return {0, height + 2 * activityRowPadding + 1};
}

// Builds every page up front and only then connects and refreshes, since both refresh methods use
// widgets from all of them, the feed's included.
ActivityView::ActivityView(ActivityViewModel &model, Required<void(const ActivityTarget &)> onOpen,
                           ShimmerClock &shimmer, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_onOpen(std::move(onOpen))
    , m_rows(new ActivityRowsModel(model, this))
{
    setObjectName(QStringLiteral("destination.activity"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(24, 24, 24, 24);
    page->setSpacing(16);
    auto *title = new QHBoxLayout;
    title->addWidget(new TWText(QStringLiteral("Activity"), Tokens::typeTitle1, Tokens::ink, this),
                     0, Qt::AlignBottom);
    title->addStretch();
    m_signal = new TWPrivacySignalView(PrivacySignal::cloudWorkspace(), this);
    m_signal->setObjectName(QStringLiteral("activity.privacySignal"));
    title->addWidget(m_signal, 0, Qt::AlignBottom);
    page->addLayout(title);

    m_content = new QStackedWidget(this);
    TWListSkeleton::Options skeleton;
    skeleton.glyph = 16;
    skeleton.subtitle = true;
    skeleton.trailing = true;
    skeleton.rows = 8;
    skeleton.dividers = true;
    skeleton.spacing = 0;
    skeleton.rowHeight = std::nullopt;
    skeleton.verticalPadding = 12;
    skeleton.horizontalPadding = 0;
    skeleton.label = QStringLiteral("Loading activity");
    m_loading = new QWidget(m_content);
    m_loading->setObjectName(QStringLiteral("activity.loading"));
    auto *loading = new QVBoxLayout(m_loading);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->addWidget(new TWListSkeleton(shimmer, skeleton, m_loading));
    loading->addStretch();
    TWEmptyState::Options empty;
    empty.systemImage = QStringLiteral("clock.arrow.circlepath");
    empty.title = QStringLiteral("Nothing has happened yet.");
    empty.message = QStringLiteral(
        "When Claude, your team, or a connected source writes memory, it shows up here.");
    m_empty = new TWEmptyState(empty, m_content);
    m_empty->setObjectName(QStringLiteral("activity.empty"));
    m_offline = new TWErrorState(
        QStringLiteral("You're offline"),
        QStringLiteral(
            "Activity needs a connection and there's no cached copy on this computer yet."),
        QStringLiteral("Refresh"), [this] { reload(); }, m_content);
    m_offline->setObjectName(QStringLiteral("activity.offline"));
    // Refused access gets no button and an empty action: unlike the offline and failed pages, it
    // offers no retry.
    m_denied = new TWErrorState(
        QStringLiteral("No access"),
        QStringLiteral("You don't have permission to view this workspace's activity."),
        std::nullopt, {}, m_content);
    m_denied->setObjectName(QStringLiteral("activity.denied"));
    m_failed = new TWErrorState(
        QStringLiteral("Couldn't load activity"), QString(), QStringLiteral("Refresh"),
        [this] { reload(); }, m_content);
    m_failed->setObjectName(QStringLiteral("activity.failed"));
    // buildFeed() runs inside this list and sets m_feed, m_freshness, m_list and m_capNote, so
    // none of them may be used earlier. The cast gives the list one element type, as m_failed is
    // declared with its own class.
    for (QWidget *shown :
         {m_loading, m_empty, m_offline, m_denied, static_cast<QWidget *>(m_failed), buildFeed()})
        m_content->addWidget(shown);
    page->addWidget(m_content, 1);

    connect(&m_model, &ActivityViewModel::stateChanged, this, &ActivityView::refreshState);
    connect(m_rows, &QAbstractItemModel::modelReset, this, &ActivityView::refreshRows);
    // Both are run once by hand, because the signals report later changes only and the model may
    // already hold a state and entries.
    refreshState();
    refreshRows();
}

QWidget *ActivityView::buildFeed()
{
    m_feed = new QWidget(m_content);
    m_feed->setObjectName(QStringLiteral("activity.feed"));
    auto *column = new QVBoxLayout(m_feed);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_freshness = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_feed);
    m_freshness->setContentsMargins(0, 8, 0, 8);
    column->addWidget(m_freshness);
    m_list = new QListView(m_feed);
    m_list->setObjectName(QStringLiteral("activity.list"));
    m_list->setAccessibleName(QStringLiteral("Activity"));
    m_list->setModel(m_rows);
    // A view does not take ownership of its delegate, so the list is made its parent to have it
    // deleted along.
    m_list->setItemDelegate(new ActivityRowDelegate(m_list));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setCursor(Qt::PointingHandCursor);
    applyOverlayScrollers(m_list);
    // The row number is looked up in m_rows at the moment of activation, so the target is that of
    // the entry now in that row. An invalid index opens nothing.
    const auto open = [this](const QModelIndex &index) {
        if (index.isValid())
            m_onOpen(m_rows->entryAt(index.row()).target);
    };
    KeyedList::attach(m_list, open);
    column->addWidget(m_list, 1);
    m_capNote = new TWText(QString(), Tokens::typeCaption, Tokens::inkTertiary, m_feed);
    m_capNote->setObjectName(QStringLiteral("activity.capNote"));
    m_capNote->setWordWrap(true);
    m_capNote->setContentsMargins(12, 12, 12, 12);
    column->addWidget(m_capNote);
    return m_feed;
}

// Spontaneous events come from the window system, as when a minimised window is restored; they do
// not reload. Only a show made by the application, such as switching to this page, does.
void ActivityView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        reload();
}

// The same test as in showEvent, so minimising the window lets a running load finish.
void ActivityView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model.cancel();
}

// The continuation is empty because results reach the view through the model's signals, not
// through the returned task.
void ActivityView::reload()
{
    QCoro::connect(m_model.load(), this, [] {});
}

void ActivityView::refreshState()
{
    showLoadState(m_model.state(),
                  LoadStatePages {m_content, m_loading, m_feed, m_empty, m_offline, m_denied,
                                  m_failed, m_freshness, m_signal});
}

// Without a note the label is hidden as well as emptied, so its 12 px margins take no room under
// the list.
void ActivityView::refreshRows()
{
    const std::optional<QString> note
        = listCapNote(m_rows->hiddenCount(), QStringLiteral("entries"));
    m_capNote->setVisible(note.has_value());
    m_capNote->setText(note.value_or(QString()));
}

// Call it once: each call adds its own connections. The object store is held by plain pointer in
// the prefetch lambda and must outlive this view.
void ActivityView::followNames(const MemoryNames &names)
{
    m_rows->objectNames() = names.objectNames();
    ObjectNamingStore *store = &names.objects;
    const auto prefetch = [this, store] { store->prefetch(m_rows->factRoomIds()); };
    connect(&m_model, &ActivityViewModel::entriesChanged, this, prefetch);
    // Entries loaded before this call have already sent their signal, so their ids are fetched
    // here; later ones come through entriesChanged.
    prefetch();
    connect(store, &ObjectNamingStore::resolvedChanged, m_rows, &ActivityRowsModel::renamed);
    connect(&names.roster, &WorkspaceRosterStore::agentsChanged, m_rows,
            &ActivityRowsModel::renamed);
    // Rows already on show were worded without these names, so they are told to reread them at
    // once, after the new names are in place.
    m_rows->renamed();
}
