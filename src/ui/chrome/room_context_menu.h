#pragma once

#include "rooms/rooms_nav.h"
#include "teams/recipe_store.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

// One entry of a room's context menu, as data: the menu is built from this list.
struct RoomMenuItem
{
    enum class Kind { action, divider, text, submenu };
    enum class Action {
        none,
        open,
        rename,
        purpose,
        changeTeam,
        remoteAgents,
        copyRoomID,
        archive,
        clear
    };
    Kind kind = Kind::action;
    QString title;
    QString systemImage;
    Action action = Action::none;
    bool destructive = false;
    bool enabled = true;
    bool checked = false;
    std::optional<QString> teamId; // changeTeam: the team, none for "No team"
    QList<RoomMenuItem> children; // the "Team" submenu

    bool operator==(const RoomMenuItem &) const = default;
};

// The items of a room's menu, the same wherever the room shows. `deployedTeams` in stored
// order; `currentTeamId` the room's team, none without one.
QList<RoomMenuItem> roomContextMenuItems(const WorkPackageSummaryDTO &room,
                                         const QList<DeployedTeam> &deployedTeams,
                                         const std::optional<QString> &currentTeamId);

// Carries out one item (both callbacks required): "Open Room" runs `open` alone; a request runs
// `showRooms` first, then writes the room id (or the team change) into the Rooms navigation;
// "Copy Room ID" puts the id alone on the clipboard as plain text.
void performRoomMenuItem(const RoomMenuItem &item, const WorkPackageSummaryDTO &room,
                         RoomsNav &roomsNav, const std::function<void()> &open,
                         const std::function<void()> &showRooms);

// A QMenu of the items, each action performing its item.
QMenu *buildRoomContextMenu(const QList<RoomMenuItem> &items, const WorkPackageSummaryDTO &room,
                            RoomsNav &roomsNav, std::function<void()> open,
                            std::function<void()> showRooms, QWidget *parent);
