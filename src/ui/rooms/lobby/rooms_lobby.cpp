/*
 * Shows the list of rooms as one of three faces, derived from the state that setState receives.
 * Two stacked pages are built once: a scrolling one holding the hero, the card grid and a skeleton
 * made on demand, and one with the empty state. setState either updates the cards in place or
 * rebuilds them, then refresh picks the page and what is visible on it. Clicks go out through
 * m_actions with a room's id, while a context-menu request is resolved against the current state
 * in showMenu.
 */
#include "ui/rooms/lobby/rooms_lobby.h"

#include "diagnostics/help/help_surface.h"
#include "teams/persona_reading.h"
#include "teams/room_team_choices.h"
#include "ui/kit/attention_cues.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/help_link.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/row_lifetime.h"
#include "ui/kit/tokens.h"
#include "ui/rooms/lobby/room_context_menu.h"
#include "ui/rooms/lobby/room_grid_layout.h"
#include "ui/rooms/lobby/rooms_grid_skeleton.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString heroTitle = QStringLiteral("Every room your team is on");
const QString heroLede = QStringLiteral("A room is one objective — with the board, the chat, and "
                                        "the cast working it. Walk into one to see where it "
                                        "stands.");

TWPageHero *makeHero(QWidget *parent)
{
    return new TWPageHero(lobbyCountText(0, false), heroTitle, heroLede, std::nullopt, 560, parent);
}

// The page background, painted in the kit's colour in either scheme.
class Canvas final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::canvas.resolve(this));
    }
};

} // namespace

QString lobbyCountText(int rooms, bool loaded)
{
    // Rooms that are present before loading has finished are counted all the same. Only zero
    // depends on the flag: not loaded gives the neutral text, loaded gives "0 rooms".
    if (rooms == 0 && !loaded)
        return QStringLiteral("Your team's rooms");
    if (rooms == 1)
        return QStringLiteral("1 room");
    return QString::number(rooms) + QStringLiteral(" rooms");
}

RoomsLobby::RoomsLobby(Services services, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("rooms.lobby"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    // The order fixes the indexes refresh uses: 0 for the scroll page, 1 for the empty page.
    m_pages->addWidget(buildScrollPage());
    m_pages->addWidget(buildEmptyPage());
    layout->addWidget(m_pages);
    // Has to come after both builders, because it uses the two heroes, the cue and the grid that
    // they create.
    refresh();
}

QWidget *RoomsLobby::buildScrollPage()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("rooms.lobby.scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new Canvas;
    m_scrollStack = new QVBoxLayout(content);
    m_scrollStack->setContentsMargins(24, 24, 24, 24);
    m_scrollStack->setSpacing(16);
    m_gridHero = makeHero(content);
    m_scrollStack->addWidget(m_gridHero);
    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("rooms.grid"));
    m_gridLayout = new RoomGridLayout(m_grid);
    m_tile = new NewRoomTile(m_grid);
    connect(m_tile, &QAbstractButton::clicked, this, [this] { m_actions.onNewRoom(); });
    m_gridLayout->addWidget(m_tile);
    m_scrollStack->addWidget(m_grid);
    m_scrollStack->addStretch(1);
    m_scroll->setWidget(content);
    return m_scroll;
}

QWidget *RoomsLobby::buildEmptyPage()
{
    auto *page = new Canvas;
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);
    m_emptyHero = makeHero(page);
    stack->addWidget(m_emptyHero);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(0);
    centre->addStretch(1);
    TWEmptyState::Options options;
    options.systemImage = QStringLiteral("door.left.hand.open");
    options.title = QStringLiteral("No rooms yet");
    options.message = QStringLiteral("A room is one objective — with a board, a chat, and the "
                                     "team on it. Start one to give your cast something to "
                                     "build.");
    options.actionTitle = QStringLiteral("New room");
    options.action = [this] { m_actions.onNewRoom(); };
    options.actionID = QStringLiteral("nav.newRoom");
    m_empty = new TWEmptyState(options, page);
    centre->addWidget(m_empty, 0, Qt::AlignHCenter);
    // Above it: the help link stands below.
    m_cue = new AttentionCueTarget(m_empty, QStringLiteral("rooms-newRoom"),
                                   AttentionCue::Edge::Top, false);
    // makeLink may return null, in which case the empty state stands without a link row.
    if (QWidget *link = m_services.help.makeLink(HelpSurface::RoomsLobbyEmpty,
                                                 QStringLiteral("What a room is"), page)) {
        // Pulled up under the empty state's own bottom margin.
        auto *row = new QVBoxLayout;
        row->setContentsMargins(0, -16, 0, 0);
        row->addWidget(link, 0, Qt::AlignHCenter);
        centre->addLayout(row);
    }
    centre->addStretch(1);
    stack->addLayout(centre, 1);
    return page;
}

void RoomsLobby::setState(State state)
{
    if (state == m_state)
        return;
    // True when the ids differ in number, value or position, so a swap of two rooms also counts.
    // It is worked out here because the old cards are overwritten by the move below.
    const bool reorder = [&] {
        if (state.cards.size() != m_state.cards.size())
            return true;
        for (qsizetype i = 0; i < state.cards.size(); ++i) {
            if (state.cards.at(i).room.id != m_state.cards.at(i).room.id)
                return true;
        }
        return false;
    }();
    const int oldSkeleton = m_state.skeletonCards;
    m_state = std::move(state);
    if (reorder)
        rebuildCards();
    else {
        // Both lists have the same length and ids at this point, so an index pairs a card with its
        // value. The ids captured by the cards' handlers stay right, and the widgets are kept.
        for (qsizetype i = 0; i < m_cards.size(); ++i)
            m_cards.at(i)->setValue(m_state.cards.at(i));
    }
    // The number of placeholder cards is fixed when the skeleton is built, so a new number means a
    // new skeleton. The pointer is reset because refresh builds one only when it is null, and only
    // if that face is showing.
    if (m_skeleton && oldSkeleton != m_state.skeletonCards) {
        delete m_skeleton;
        m_skeleton = nullptr;
    }
    refresh();
}

void RoomsLobby::rebuildCards()
{
    for (RoomLobbyCard *card : std::as_const(m_cards)) {
        RowLifetime::retire(card);
    }
    m_cards.clear();
    // The tile is only taken out of the layout and added again after the cards; the widget and its
    // click connection live on.
    m_gridLayout->removeWidget(m_tile);
    for (const RoomCardValue &value : std::as_const(m_state.cards)) {
        auto *card = new RoomLobbyCard(value, &m_services.recipes, m_grid);
        // The handlers keep the id, not the value or its index, so they still name the right room
        // after m_state has been replaced.
        const QString id = value.room.id;
        connect(card, &QAbstractButton::clicked, this, [this, id] { m_actions.onOpen(id); });
        card->setContextMenuHandler([this, id](const QPoint &at) { showMenu(id, at); });
        m_gridLayout->addWidget(card);
        // A child created under a parent that is already visible stays hidden until it is shown.
        card->show();
        m_cards.append(card);
    }
    // The tile stays the last cell.
    m_gridLayout->addWidget(m_tile);
}

// Cards win over the loaded flag: three cards with loaded false give Grid, so known rooms stay on
// screen. No cards gives Empty once loaded and Skeleton before that.
RoomsLobby::Face RoomsLobby::face() const
{
    if (m_state.loaded && m_state.cards.isEmpty())
        return Face::Empty;
    if (m_state.loaded || !m_state.cards.isEmpty())
        return Face::Grid;
    return Face::Skeleton;
}

QString RoomsLobby::eyebrow() const
{
    return lobbyCountText(int(m_state.cards.size()), m_state.loaded);
}

void RoomsLobby::refresh()
{
    const Face now = face();
    m_gridHero->eyebrowView()->setText(eyebrow());
    m_emptyHero->eyebrowView()->setText(eyebrow());
    // Set ahead of the early return, so the cue is also withdrawn when the page leaves the empty
    // face.
    m_cue->setWanted(now == Face::Empty && m_state.cueWanted);
    if (now == Face::Empty) {
        m_pages->setCurrentIndex(1);
        return;
    }
    m_pages->setCurrentIndex(0);
    m_grid->setVisible(now == Face::Grid);
    // Built the first time it is needed, then hidden and reused until setState drops it for a new
    // card count.
    if (now == Face::Skeleton && !m_skeleton) {
        m_skeleton = new RoomsGridSkeleton(m_services.shimmer, m_state.skeletonCards,
                                           QStringLiteral("Loading rooms"));
        m_skeleton->setMinimumHeight(220);
        // Position 2 follows the hero (0) and the grid (1) and comes before the closing stretch.
        // Adding a widget above them would shift it.
        m_scrollStack->insertWidget(2, m_skeleton);
    }
    if (m_skeleton)
        m_skeleton->setVisible(now == Face::Skeleton);
}

void RoomsLobby::showMenu(const QString &roomId, const QPoint &at)
{
    // The id is looked up when the menu is asked for, so the menu reflects the latest values. A
    // room that is no longer listed opens no menu.
    const RoomCardValue *value = nullptr;
    for (const RoomCardValue &card : std::as_const(m_state.cards)) {
        if (card.room.id == roomId)
            value = &card;
    }
    if (!value)
        return;
    // A copy, because value points into m_state.cards, which the next setState replaces.
    const WorkPackageSummaryDTO room = value->room;
    const PersonaReading &recipes = m_services.recipes;
    const QHash<QString, QString> teams = recipes.teamByRoom();
    // A room without an entry in the map yields no current team at all, which stays distinct from
    // an entry holding an empty string.
    const std::optional<QString> current
        = teams.contains(room.id) ? std::optional<QString>(teams.value(room.id)) : std::nullopt;
    const QList<RoomMenuItem> items = roomContextMenuItems(room, roomTeamChoices(recipes), current);
    QPointer<QMenu> menu = buildRoomContextMenu(
        items, room, m_services.nav, m_services.reports,
        [this, id = room.id] { m_actions.onOpen(id); }, [] {}, this);
    // The menu is made afresh for each request and deletes itself on closing; the QPointer turns
    // null when that happens.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RowLifetime::popupMenu(menu, at, this);
}
