/*
 * Builds the sidebar column and redraws it from one source: every model change runs render(),
 * which copies the model's state into the widgets. The rooms are a QListView whose entries of
 * several kinds (rooms, labels, divider, placeholder, "Show all") are sized and painted by a
 * delegate, while the other destinations are real buttons in a two-column grid. Clicks and keys
 * only call the model, and the screen follows when the model signals its change. A timer animates
 * the working rooms and runs only while there are some; the list's scroll bar drives the "more
 * below" strip.
 */
#include "dizuri_sidebar.h"

#include "discussion/composer/artifact_milestone.h"
#include "teams/persona_reading.h"
#include "teams/room_team_choices.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/controls.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/next_paint.h"
#include "ui/kit/report_bug_menu.h"
#include "ui/kit/row_lifetime.h"
#include "ui/rooms/lobby/room_context_menu.h"

#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

using Kind = SidebarListItem::Kind;

constexpr int recentLabelHeight = 24;
constexpr int dividerHeight = 9;
constexpr int showAllHeight = 32;
// One pixel more than a painted row: the delegate takes it off the bottom again when it paints,
// which leaves the gap between neighbouring rooms. The placeholder uses the same stride, so its
// height matches that many real rows.
constexpr int roomRowStride = RoomRowPainting::roomRowHeight + 1;

void fillRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

QLabel *plainLabel(const QString &text, const TypeToken &type, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kitFont(type));
    return label;
}

// A destination row of the grid: symbol and title on the row chrome.
SidebarRowButton *destinationRow(SidebarModel &model, AppDestination destination, QWidget *parent)
{
    const bool teams = destination == AppDestination::Team;
    const QString label = placeName(destination);
    const QString symbol = teams ? QStringLiteral("person.3.fill") : symbolName(destination);
    // The painter and the click handler keep this pointer for the row's whole life, so the model
    // must outlive the row. The paint code reads the model afresh each time, and a plain update()
    // is therefore enough to show a new selection or warning.
    SidebarModel *shown = &model;
    auto *row = new SidebarRowButton(
        30,
        [shown, destination, label, symbol](QPainter &painter, const QRectF &rect, bool,
                                            QWidget *widget) {
            const ColorScheme scheme = schemeOf(widget);
            const bool selected = shown->highlighted() == destination;
            painter.setRenderHint(QPainter::Antialiasing);
            fillRoundedRect(painter, rect, 8,
                            selected ? withAlpha(Tokens::accent.resolve(scheme), 0.14)
                                     : Tokens::surface.resolve(scheme));
            // The Usage row's gauge turns amber while a plan is near its limit.
            const bool warns
                = destination == AppDestination::Usage && shown->stores().planLimitWarning();
            // Selection comes before the warning: a selected Usage row keeps the accent colour
            // even when a plan is near its limit. Its tooltip and accessible description still
            // carry the warning, as render() sets them separately.
            const QColor iconColour = selected ? Tokens::accent.resolve(scheme)
                : warns                        ? Tokens::warning.resolve(scheme)
                                               : Tokens::inkTertiary.resolve(scheme);
            // The 12-pixel icon is centred on the row: with a height of 30 the centre is at 15, so
            // the icon runs from 9 to 21.
            painter.drawPixmap(QPointF(rect.left() + 8, rect.center().y() - 6),
                               kitIconPixmap(symbol, 12, iconColour));
            painter.setFont(kitFont({13, selected ? QFont::DemiBold : QFont::Normal}));
            painter.setPen(selected ? Tokens::ink.resolve(scheme)
                                    : Tokens::inkSecondary.resolve(scheme));
            // The text starts at 28, past the margin, a 14-pixel icon slot and a gap. In a row 150
            // wide that leaves 150 - 28 - 8 = 114 pixels, and a longer title is elided to fit.
            const QRectF text = rect.adjusted(8 + 14 + 6, 0, -8, 0);
            painter.drawText(
                text, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(painter.font()).elidedText(label, Qt::ElideRight, text.width()));
        },
        parent);
    row->setObjectName(teams ? QStringLiteral("nav.teams")
                             : QStringLiteral("nav.dest.")
                               + accessibilitySlug(rawValue(destination)));
    row->setToolTip(label);
    row->setAccessibleName(label);
    QObject::connect(row, &QAbstractButton::clicked, row,
                     [shown, destination] { shown->navigate(destination); });
    return row;
}

// The amber "n more needs you" pill.
class RollupPill final : public QAbstractButton
{
public:
    explicit RollupPill(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("nav.needsYouRollup"));
        setToolTip(QStringLiteral("Jump to a room that needs you but isn't in the list"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        // Measured with the same font that paintEvent uses, so the text fits; the extra 10 pixels
        // leave 5 on each side. Change the font in both places together.
        const QFontMetrics metrics(kitFont({10, QFont::DemiBold}));
        return {metrics.horizontalAdvance(text()) + 10, 15};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor amber = Tokens::warning.resolve(this);
        // The pill stays 15 high and is centred if the layout gives more: at a height of 19 it
        // starts at y = 2. The radius of 7.5 is half its height, which makes the ends round.
        const QRectF pill(0, (height() - 15) / 2.0, width(), 15);
        fillRoundedRect(painter, pill, 7.5, withAlpha(amber, 0.16));
        painter.setPen(amber);
        painter.setFont(kitFont({10, QFont::DemiBold}));
        painter.drawText(pill, Qt::AlignCenter, text());
    }
};

} // namespace

RoomListModel::RoomListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void RoomListModel::setItems(QList<SidebarListItem> items)
{
    // A reset makes the view drop its index widgets, its current index and its layout. Since
    // render() runs on every model change, stopping here for an equal list keeps the keyboard
    // position and the shimmering placeholder undisturbed.
    if (items == m_items)
        return;
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

Qt::ItemFlags RoomListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return Qt::NoItemFlags;
    // A room opens and "Show all" unfolds; the labels, the divider and the placeholder are
    // passed over by the keys.
    const Kind kind = m_items.at(index.row()).kind;
    return kind == Kind::Room || kind == Kind::ShowAll ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

int RoomListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant RoomListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const SidebarListItem &item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return item.kind == Kind::Room ? item.row.name : item.text;
    case Qt::AccessibleTextRole:
    case AccessibilityRole:
        if (item.kind == Kind::Skeleton)
            return QStringLiteral("Loading rooms");
        return item.kind == Kind::Room ? item.accessibilityLabel : item.text;
    case KindRole:
        return int(item.kind);
    case RoomIdRole:
        return item.room.id;
    case WorkingRole:
        // A working room that also has a mark answers false, so it takes no part in the pulse.
        // This role alone decides both whether the timer runs and which rows it repaints.
        return item.kind == Kind::Room && item.row.working && !item.row.mark;
    case SkeletonRowsRole:
        return item.skeletonRows;
    case AccessibilityIdRole:
        // Other kinds answer with an invalid variant rather than an empty string, so only rooms
        // carry an identifier.
        return item.kind == Kind::Room
            ? QVariant(QStringLiteral("nav.room.") + accessibilitySlug(item.room.id))
            : QVariant();
    case Qt::ToolTipRole:
        // The status can name agents.
        return item.kind == Kind::Room ? QVariant(plainToolTip(item.row.status.text)) : QVariant();
    default:
        return {};
    }
}

RoomCardDelegate::RoomCardDelegate(QWidget *schemeSource, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_schemeSource(schemeSource)
{ }

QSize RoomCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    switch (Kind(index.data(RoomListModel::KindRole).toInt())) {
    case Kind::RecentLabel:
        return {120, recentLabelHeight};
    case Kind::Room:
        return {120, roomRowStride};
    case Kind::RecentDivider:
        return {120, dividerHeight};
    case Kind::Skeleton:
        // One entry stands for several rows: with skeletonRows at 4 it is four room strides high,
        // which makes room for the widget that placeSkeleton() lays over it.
        return {120, roomRowStride * index.data(RoomListModel::SkeletonRowsRole).toInt()};
    case Kind::ShowAll:
        return {120, showAllHeight};
    }
    return {120, roomRowStride};
}

void RoomCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const
{
    // The delegate reads whole items rather than roles, so it needs the list model itself; behind
    // a proxy model the cast gives null and nothing is drawn.
    const auto *model = qobject_cast<const RoomListModel *>(index.model());
    if (!model)
        return;
    const SidebarListItem &item = model->items().at(index.row());
    const ColorScheme scheme = schemeOf(m_schemeSource);
    const QRectF rect = option.rect;
    // The painter is shared by all the entries the view draws, so the pen and font set for one
    // kind are put back before the next.
    painter->save();
    switch (item.kind) {
    case Kind::Room:
        // The bottom pixel is left unpainted as the gap that roomRowStride adds. The pulse is a
        // single value for the whole delegate, so all working rows beat together.
        RoomRowPainting::paintRoomRow(*painter, rect.adjusted(0, 0, 0, -1), item.row, scheme,
                                      m_pulse);
        break;
    case Kind::RecentLabel:
        painter->setFont(kitFont({11, QFont::Medium}));
        painter->setPen(Tokens::inkTertiary.resolve(scheme));
        painter->drawText(rect.adjusted(8, 0, 0, -2), Qt::AlignLeft | Qt::AlignBottom, item.text);
        break;
    case Kind::RecentDivider:
        painter->setPen(QPen(Tokens::hairline.resolve(scheme), 1));
        painter->drawLine(QPointF(rect.left() + 8, rect.center().y()),
                          QPointF(rect.right(), rect.center().y()));
        break;
    case Kind::Skeleton:
        // The placeholder rows are a widget over this entry (they shimmer on their own).
        break;
    case Kind::ShowAll:
        painter->setFont(kitFont({13, QFont::Normal}));
        painter->setPen(Tokens::inkTertiary.resolve(scheme));
        painter->drawText(rect.adjusted(42, 2, 0, -2), Qt::AlignLeft | Qt::AlignVCenter, item.text);
        break;
    }
    painter->restore();
}

SidebarRowButton::SidebarRowButton(int height, Painter painter, QWidget *parent)
    : QAbstractButton(parent)
    , m_height(height)
    , m_painter(std::move(painter))
{
    setFixedHeight(height);
    setCursor(Qt::PointingHandCursor);
}

void SidebarRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The hover state is handed on to the paint function, which is free to ignore it; the lobby
    // and destination rows do.
    m_painter(painter, QRectF(rect()), m_hovered, this);
}

void SidebarRowButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRowButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The column is built from top to bottom in the order it shows, and only the list has a stretch,
// so it takes the height the fixed parts leave over. The signals of the model and the milestone
// are connected near the end, and render() then fills in the first state, because it needs the
// widgets made above. The model, the rooms, the recipes, the milestone and the shimmer clock are
// kept by reference and must outlive the sidebar.
TWDizuriSidebar::TWDizuriSidebar(SidebarModel &model, RoomsNav &roomsNav,
                                 const PersonaReading &recipes,
                                 const ArtifactMilestone &artifactMilestone, ShimmerClock &shimmer,
                                 QWidget *finishSetupRow, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_roomsNav(roomsNav)
    , m_recipes(recipes)
    , m_artifactMilestone(artifactMilestone)
    , m_shimmer(shimmer)
    , m_reports(&ReportBugMenu::none())
    , m_finishSetup(finishSetupRow)
{
    setObjectName(QStringLiteral("nav.sidebar"));
    setAccessibleName(QStringLiteral("Primary navigation"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Room focus pill, at the trailing end.
    m_focusRow = new QWidget(this);
    m_focusRow->setFixedHeight(32);
    auto *focusLine = new QHBoxLayout(m_focusRow);
    focusLine->setContentsMargins(12, 0, 12, 0);
    focusLine->addStretch();
    auto *pill = new QPushButton(QStringLiteral("FOCUS"), m_focusRow);
    pill->setObjectName(QStringLiteral("nav.focusPill"));
    pill->setToolTip(QStringLiteral("Leave room focus (Ctrl+Shift+F)"));
    pill->setAccessibleName(QStringLiteral("Room focus on, tap to leave"));
    pill->setFixedHeight(16);
    pill->setFont(kitFont({9, QFont::Bold}));
    pill->setStyleSheet(
        QStringLiteral("QPushButton { color: #3B82F6; background: rgba(59,130,246,0.16);"
                       " border: none; border-radius: 8px; padding: 0 6px; }"));
    connect(pill, &QPushButton::clicked, this, [this] { m_model.exitFocus(); });
    focusLine->addWidget(pill);
    column->addWidget(m_focusRow);

    m_lobbyGap = new QWidget(this);
    m_lobbyGap->setFixedHeight(12);
    column->addWidget(m_lobbyGap);
    // The lobby's paint function captures the model rather than the sidebar, and asks for the
    // active room on each paint; render() only has to call update() on the row.
    SidebarModel *shown = &m_model;
    m_lobby = new SidebarRowButton(
        RoomRowPainting::lobbyRowHeight,
        [shown](QPainter &painter, const QRectF &rect, bool, QWidget *widget) {
            RoomRowPainting::paintLobbyRow(painter, rect, shown->isActive(RoomSelection::lobby()),
                                           schemeOf(widget));
        },
        this);
    m_lobby->setObjectName(QStringLiteral("nav.lobby"));
    m_lobby->setAccessibleName(QStringLiteral("Lobby"));
    m_lobby->setToolTip(
        QStringLiteral("The standing workspace room — cross-cutting chat, no board."));
    connect(m_lobby, &QAbstractButton::clicked, this,
            [this] { m_model.openRooms(RoomSelection::lobby()); });
    column->addWidget(m_lobby);

    // The ROOMS header and its accessory.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("nav.dest.work"));
    header->setFixedHeight(26);
    auto *headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(16, 0, 16, 4);
    headerLine->setSpacing(8);
    m_headerTitle = plainLabel(QStringLiteral("ROOMS"), {11, QFont::Medium}, header);
    QFont titleFont = m_headerTitle->font();
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_headerTitle->setFont(titleFont);
    headerLine->addWidget(m_headerTitle, 0, Qt::AlignBottom);
    headerLine->addStretch();
    m_roomCount = plainLabel({}, {12, QFont::Normal}, header);
    m_roomCount->setObjectName(QStringLiteral("nav.roomCount"));
    headerLine->addWidget(m_roomCount, 0, Qt::AlignBottom);
    m_rollup = new RollupPill(header);
    connect(m_rollup, &QAbstractButton::clicked, this, [this] {
        // The list is asked for again at the click, not remembered from the last render, so the
        // press opens the room that is first now and does nothing if none is left.
        const QList<WorkPackageSummaryDTO> rooms = m_model.rollupRooms();
        if (!rooms.isEmpty())
            m_model.openRooms(RoomSelection::room(rooms.first().id));
    });
    headerLine->addWidget(m_rollup, 0, Qt::AlignBottom);
    m_newRoom = new TWNewRoomButton(header);
    m_newRoom->setObjectName(QStringLiteral("nav.newRoom"));
    connect(m_newRoom, &QAbstractButton::clicked, this, [this] { m_model.requestNewRoom(); });
    headerLine->addWidget(m_newRoom, 0, Qt::AlignBottom);
    column->addWidget(header);

    // The rooms list over the rest of the height.
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("nav.rooms"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view's own selection is off because the delegate paints each room's state from its item;
    // a second highlight kept by the view could disagree with the model.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    // The entries differ in height (a label 24, a divider 9, "Show all" 32), so the view has to
    // ask for each size instead of reusing the first.
    m_list->setUniformItemSizes(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setContentsMargins(0, 0, 0, 8);
    m_rooms = new RoomListModel(m_list);
    // The delegate is not a widget and has no colour scheme of its own; it takes the sidebar's at
    // each paint, so a change of scheme needs no new delegate.
    m_delegate = new RoomCardDelegate(this, m_list);
    m_list->setModel(m_rooms);
    m_list->setItemDelegate(m_delegate);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    KeyedList::attach(m_list, [this](const QModelIndex &index) { activateRow(index.row()); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position arrives in viewport coordinates, which is what indexAt() expects, and the
        // same viewport maps it to the screen for the popup below.
        const QModelIndex index = m_list->indexAt(at);
        if (!index.isValid() || index.row() >= m_rooms->items().size())
            return;
        const SidebarListItem &item = m_rooms->items().at(index.row());
        if (item.kind != Kind::Room)
            return;
        QMenu *menu = roomMenu(item.room, this);
        // The menu's parent is the sidebar, which lives on, so without this each right click would
        // leave another menu behind until the sidebar goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        RowLifetime::popupMenu(menu, m_list->viewport()->mapToGlobal(at), m_list);
    });
    column->addWidget(m_list, 1);

    // A child of the list rather than of its viewport, so it stays at the bottom edge while the
    // rows scroll beneath it. It starts hidden, and updateMoreBelow() shows it when there is
    // something to scroll to.
    m_moreBelow = new QToolButton(m_list);
    m_moreBelow->setObjectName(QStringLiteral("nav.moreBelow"));
    m_moreBelow->setAccessibleName(QStringLiteral("Scroll to more rooms"));
    m_moreBelow->setToolTip(QStringLiteral("Scroll to more rooms"));
    m_moreBelow->setAutoRaise(true);
    m_moreBelow->hide();
    connect(m_moreBelow, &QToolButton::clicked, this, [this] {
        QScrollBar *bar = m_list->verticalScrollBar();
        // The scroll bar owns the animation, so both go together if the list is deleted halfway.
        // The end value is fixed at the start: if the maximum is 400 now and 460 at the end, the
        // animation stops at 400 and the finished handler moves on to 460.
        auto *scroll = new QPropertyAnimation(bar, "value", bar);
        scroll->setDuration(200);
        scroll->setEasingCurve(QEasingCurve::InOutQuad);
        scroll->setEndValue(bar->maximum());
        // The list may still be laying out while it scrolls: land on the end it has by then.
        connect(scroll, &QAbstractAnimation::finished, bar,
                [bar] { bar->setValue(bar->maximum()); });
        scroll->start(QAbstractAnimation::DeleteWhenStopped);
    });
    QScrollBar *bar = m_list->verticalScrollBar();
    // Two signals are needed: the value changes when the person scrolls, and the range when rows
    // come or go or the list changes height.
    connect(bar, &QScrollBar::valueChanged, this, &TWDizuriSidebar::updateMoreBelow);
    connect(bar, &QScrollBar::rangeChanged, this, &TWDizuriSidebar::updateMoreBelow);

    // The other destinations, two to a line.
    m_destinations = new QWidget(this);
    auto *grid = new QGridLayout(m_destinations);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);
    column->addWidget(m_destinations);
    // The row is optional; when it is null no holder is made, and render() checks for that before
    // it touches the holder.
    if (m_finishSetup) {
        // The row decides itself whether it shows; the holder leaves it out on the teams home,
        // keeping its room, so the controls above stay where they were.
        auto *holder = new QWidget(this);
        QSizePolicy keeps = holder->sizePolicy();
        keeps.setRetainSizeWhenHidden(true);
        holder->setSizePolicy(keeps);
        auto *holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(m_finishSetup);
        column->addWidget(holder);
        m_finishSetupHolder = holder;
    }

    m_pulse.setInterval(50);
    connect(&m_pulse, &QTimer::timeout, this, &TWDizuriSidebar::pulseWorkingRows);
    connect(&m_model, &SidebarModel::changed, this, &TWDizuriSidebar::render);
    connect(&m_artifactMilestone, &ArtifactMilestone::hasOccurredChanged, this,
            &TWDizuriSidebar::updateFilesCue);
    render();
}

QMenu *TWDizuriSidebar::roomMenu(const WorkPackageSummaryDTO &room, QWidget *parent)
{
    const QHash<QString, QString> teams = m_recipes.teamByRoom();
    // A room missing from the map is passed as no team at all, which keeps it apart from a team
    // whose id is an empty string.
    const std::optional<QString> current
        = teams.contains(room.id) ? std::optional<QString>(teams.value(room.id)) : std::nullopt;
    SidebarModel *model = &m_model;
    // The id is copied because the actions run when the person picks an entry, by which time the
    // list item behind the room reference may have been replaced.
    const QString id = room.id;
    return buildRoomContextMenu(
        roomContextMenuItems(room, roomTeamChoices(m_recipes), current), room, m_roomsNav,
        *m_reports, [model, id] { model->openRooms(RoomSelection::room(id)); },
        [model] { model->openRooms(RoomSelection::allRooms()); }, parent);
}

void TWDizuriSidebar::activateRow(int row)
{
    if (row < 0 || row >= m_rooms->items().size())
        return;
    // A copy, not a reference: opening a room or unfolding the list can make the model signal a
    // change, and render() would then replace the items while this one is still in use.
    const SidebarListItem item = m_rooms->items().at(row);
    if (item.kind == Kind::Room)
        m_model.openRooms(RoomSelection::room(item.room.id));
    else if (item.kind == Kind::ShowAll)
        m_model.setShowingAll(!m_model.showingAll());
}

QList<QAbstractButton *> TWDizuriSidebar::picks() const
{
    // Hidden buttons are in the list too, such as the pill when no room needs it. The destination
    // buttons belong to the current render: a later one deletes those whose destination has gone,
    // so the pointers should not be kept.
    QList<QAbstractButton *> rows {m_lobby, m_rollup, m_newRoom};
    for (SidebarRowButton *row : m_destinationRows)
        rows << row;
    return rows;
}

// Brings the whole sidebar in line with the model and can run at any time, as often as the model
// signals. What would be costly or visible to redo (the list reset, the placeholder, the timer,
// the destination rows) is changed only when it differs.
void TWDizuriSidebar::render()
{
    const bool focus = m_model.roomFocus();
    m_focusRow->setVisible(focus);
    m_lobbyGap->setVisible(!focus);
    m_lobby->setAccessibleDescription(
        m_model.isActive(RoomSelection::lobby()) ? QStringLiteral("selected") : QString());
    m_lobby->update();
    m_headerTitle->setText(m_model.headerTitle());
    m_roomCount->setVisible(focus);
    m_roomCount->setText(SidebarRules::roomCountText(int(m_roomsNav.rooms().size())));
    // In room focus the pill and the new-room button give way to the room count, so the rollup is
    // treated as empty and not asked for.
    const QList<WorkPackageSummaryDTO> rollup
        = focus ? QList<WorkPackageSummaryDTO> {} : m_model.rollupRooms();
    m_rollup->setVisible(!rollup.isEmpty());
    m_rollup->setText(SidebarRules::rollupPillText(int(rollup.size())));
    m_rollup->setAccessibleName(SidebarRules::rollupAccessibilityLabel(int(rollup.size())));
    m_rollup->updateGeometry();
    m_newRoom->setVisible(!focus);

    QList<SidebarListItem> items = m_model.listItems();
    // The items go in before the placeholder, because a reset removes the index widgets and
    // placeSkeleton() has to put a new one on the new entry.
    m_rooms->setItems(items);
    placeSkeleton();
    // Happens once in the sidebar's life. Rooms that are present count as listed, and so does a
    // finished load that found none, so an empty workspace also leads to roomsDrawn. The signal
    // waits for the next paint, when the list is really on screen.
    if (!m_roomsListed && (m_roomsNav.hasLoadedAnyWorkspace() || !m_roomsNav.rooms().isEmpty())) {
        m_roomsListed = true;
        onNextPaint(m_list->viewport(), [this] { Q_EMIT roomsDrawn(); });
    }
    bool anyWorking = false;
    for (int row = 0; row < items.size(); ++row) {
        anyWorking = anyWorking || m_rooms->index(row).data(RoomListModel::WorkingRole).toBool();
    }
    // Starting a running timer would begin its 50 ms again, and frequent renders could then hold
    // the pulse back, so it is started only when idle.
    if (anyWorking && !m_pulse.isActive())
        m_pulse.start();
    else if (!anyWorking)
        m_pulse.stop();

    const QList<AppDestination> destinations = m_model.secondaryDestinations();
    if (destinations != m_shownDestinations) {
        // A destination that stays keeps its row (its focus, its cue); only those that come or
        // go are made or deleted, and the grid takes them in the new order.
        auto *grid = static_cast<QGridLayout *>(m_destinations->layout());
        for (SidebarRowButton *row : std::as_const(m_destinationRows))
            grid->removeWidget(row);
        QList<SidebarRowButton *> rows;
        for (int i = 0; i < destinations.size(); ++i) {
            // The old index finds the row to keep, and its old slot is emptied to mark it as
            // taken. Going from A, B, C to C, A, D moves C and A over, makes D, and leaves only B
            // in the old list for qDeleteAll below, which passes over the nulls. This relies on
            // each destination being listed once.
            const qsizetype shown = m_shownDestinations.indexOf(destinations.at(i));
            SidebarRowButton *row = nullptr;
            if (shown >= 0) {
                row = m_destinationRows.at(shown);
                m_destinationRows[shown] = nullptr;
            } else {
                row = destinationRow(m_model, destinations.at(i), m_destinations);
                // Files has Published beside it and other rows over and under it: the arrow
                // stands in its own row's free end.
                if (destinations.at(i) == AppDestination::Files)
                    m_filesCue = new AttentionCueTarget(row, QStringLiteral("files-firstArtifact"),
                                                        AttentionCue::Edge::TrailingInside, false);
            }
            grid->addWidget(row, i / 2, i % 2);
            rows.append(row);
        }
        qDeleteAll(m_destinationRows);
        m_destinationRows = rows;
        m_shownDestinations = destinations;
    }
    // Comes after the rows are settled, since the Files row and its cue may have been made just
    // above, and a milestone reached earlier sends no new signal for them.
    updateFilesCue();
    for (int i = 0; i < m_destinationRows.size(); ++i) {
        SidebarRowButton *row = m_destinationRows.at(i);
        QStringList description;
        if (m_model.highlighted() == destinations.at(i))
            description << QStringLiteral("selected");
        const bool warns
            = destinations.at(i) == AppDestination::Usage && m_model.stores().planLimitWarning();
        if (warns)
            description << QStringLiteral("a plan is near its limit");
        // Set on every pass, even when empty, so "selected" or the warning disappears once it no
        // longer holds. The tooltip likewise falls back to the accessible name, which stays the
        // plain title.
        row->setAccessibleDescription(description.join(QStringLiteral(", ")));
        row->setToolTip(warns ? QStringLiteral("Usage — a plan is near its limit")
                              : row->accessibleName());
        row->update();
    }
    if (m_finishSetupHolder)
        m_finishSetupHolder->setVisible(m_model.selection() != AppDestination::Team);
    updateMoreBelow();
}

// Points at Files once an artifact has arrived while the person is elsewhere; the cue kit plays
// the key only once.
void TWDizuriSidebar::updateFilesCue()
{
    // There is no cue until a Files row has been made, and the milestone can signal before that.
    if (m_filesCue)
        m_filesCue->setWanted(m_artifactMilestone.hasOccurred()
                              && m_model.selection() != AppDestination::Files);
}

void TWDizuriSidebar::placeMoreBelow()
{
    const QRect viewport = m_list->viewport()->geometry();
    // A strip 20 pixels high on the viewport's last lines. QRect's bottom() is the last line
    // inside: for a viewport from 0 with a height of 300 it is 299, so the strip covers 280 to
    // 299.
    m_moreBelow->setGeometry(viewport.left(), viewport.bottom() - 19, viewport.width(), 20);
    // Colours are resolved at each placement, so the strip follows the current scheme; its opaque
    // canvas background hides the row it lies over.
    m_moreBelow->setIcon(kitIcon(QStringLiteral("chevron.down"), 10, Tokens::inkTertiary));
    m_moreBelow->setStyleSheet(QStringLiteral("QToolButton { border: none; background: %1; }")
                                   .arg(Tokens::canvas.resolve(this).name()));
}

void TWDizuriSidebar::updateMoreBelow()
{
    // Shown while the list has more than a pixel below what is visible.
    const QScrollBar *bar = m_list->verticalScrollBar();
    // With a maximum of 100, a value of 98 shows the strip, while 99 already counts as the end.
    const bool overflows = bar->maximum() - bar->value() > 1;
    if (overflows)
        placeMoreBelow();
    m_moreBelow->setVisible(overflows);
    if (overflows)
        m_moreBelow->raise();
}

void TWDizuriSidebar::placeSkeleton()
{
    const QList<SidebarListItem> &items = m_rooms->items();
    for (int row = 0; row < items.size(); ++row) {
        if (items.at(row).kind != Kind::Skeleton)
            continue;
        const QModelIndex index = m_rooms->index(row);
        // The view owns the widget and deletes it on a reset, so one that is found here still
        // belongs to this entry. Keeping it lets its shimmer run on across renders that leave the
        // list unchanged.
        if (!m_list->indexWidget(index))
            m_list->setIndexWidget(
                index, new RoomCardSkeleton(m_shimmer, items.at(row).skeletonRows, m_list));
    }
}

void TWDizuriSidebar::pulseWorkingRows()
{
    // Only the working rows repaint, with the dot's pulse.
    ++m_pulseStep;
    const qreal seconds = m_pulseStep * m_pulse.interval() / 1000.0;
    // A cosine wave from 0 to 1 and back every 1.6 seconds. At 50 ms a tick, step 8 is 0.4 s and
    // gives 0.5, step 16 gives 1, and step 32 is back at 0. The step is not reset when the timer
    // stops, so the wave resumes where it was.
    m_delegate->setPulse((1 - std::cos(seconds * 2 * M_PI / 1.6)) / 2);
    for (int row = 0; row < m_rooms->rowCount(); ++row) {
        const QModelIndex index = m_rooms->index(row);
        if (index.data(RoomListModel::WorkingRole).toBool())
            m_list->viewport()->update(m_list->visualRect(index));
    }
}

void TWDizuriSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::canvas.resolve(this));
}

void TWDizuriSidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width need not change the scroll range or value, so neither signal would fire; the
    // strip is placed again here to keep spanning the list.
    updateMoreBelow();
}
