#pragma once

#include "foundation/hook.h"
#include "ui/rooms/lobby/room_lobby_card.h"

#include <QList>
#include <QString>
#include <QWidget>

class HelpLinks;
class NewRoomTile;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class PersonaReading;
class ReportBugMenu;
class RoomGridLayout;
class RoomsGridSkeleton;
class RoomsNav;
class ShimmerClock;
class TWEmptyState;
class TWPageHero;
class AttentionCueTarget;

// The grid's eyebrow: "Your team's rooms" while nothing has loaded, else the count of rooms.
QString lobbyCountText(int rooms, bool loaded);

// The page of every room: the hero over a grid of room cards and the "New room" tile, the
// grid's skeleton while the list loads, or, once an empty list has loaded, the empty state
// inviting the first room. It loads nothing; the shell hands it what to show.
class RoomsLobby final : public QWidget
{
    Q_OBJECT
public:
    struct Services
    {
        RoomsNav &nav; // the room menus' requests go here
        const PersonaReading &recipes; // teams for the menus and the avatars
        ReportBugMenu &reports;
        ShimmerClock &shimmer;
        HelpLinks &help;
    };
    // What the page's clicks ask of the shell that shows it.
    struct Actions
    {
        Required<void(const QString &roomId)> onOpen;
        Required<void()> onNewRoom;
    };
    struct State
    {
        QList<RoomCardValue> cards; // in the list's order
        bool loaded = false;
        int skeletonCards = 6;
        // The first-room cue is wanted (a team is deployed).
        bool cueWanted = false;
        bool operator==(const State &) const = default;
    };

    RoomsLobby(Services services, Actions actions, QWidget *parent = nullptr);

    const State &state() const { return m_state; }
    void setState(State state);

    // What shows now.
    enum class Face { Grid, Skeleton, Empty };
    Face face() const;
    QList<RoomLobbyCard *> cards() const { return m_cards; }
    NewRoomTile *newRoomTile() const { return m_tile; }
    RoomsGridSkeleton *skeleton() const { return m_skeleton; }
    TWEmptyState *emptyState() const { return m_empty; }
    AttentionCueTarget *cue() const { return m_cue; }
    QString eyebrow() const;

private:
    QWidget *buildScrollPage();
    QWidget *buildEmptyPage();
    void refresh();
    void rebuildCards();
    void showMenu(const QString &roomId, const QPoint &at);

    Services m_services;
    Actions m_actions;
    State m_state;
    QStackedWidget *m_pages;
    QScrollArea *m_scroll;
    TWPageHero *m_gridHero;
    TWPageHero *m_emptyHero;
    QWidget *m_grid;
    RoomGridLayout *m_gridLayout;
    QVBoxLayout *m_scrollStack;
    RoomsGridSkeleton *m_skeleton = nullptr;
    NewRoomTile *m_tile;
    TWEmptyState *m_empty;
    AttentionCueTarget *m_cue;
    QList<RoomLobbyCard *> m_cards;
};
