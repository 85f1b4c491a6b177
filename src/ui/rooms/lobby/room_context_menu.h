#pragma once

#include "teams/room_team_choices.h"

#include "rooms/rooms_nav.h"
#include "teams/recipe_store.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;
class ReportBugMenu;

// One entry of a room's context menu, as data: the menu is built from this list.
struct RoomMenuItem
{
    enum class Kind { Action, Divider, Text, Submenu, Report };
    enum class Action {
        None,
        Open,
        Rename,
        Purpose,
        ChangeTeam,
        RemoteAgents,
        Webhooks,
        CopyRoomID,
        Archive,
        Clear
    };
    Kind kind = Kind::Action;
    QString title;
    QString systemImage;
    Action action = Action::None;
    bool destructive = false;
    bool enabled = true;
    bool checked = false;
    std::optional<QString> teamId; // changeTeam: the team, none for "No team"
    QList<RoomMenuItem> children; // the "Team" submenu

    bool operator==(const RoomMenuItem &) const = default;
};

// The title of the typed confirmations that clear a board ("Clear “name”?") or a room's
// conversation ("Clear conversation in “name”?").
QString roomClearConfirmTitle(bool boardOnly, const QString &name);
// The archive and clear items of a room's menus: "Archive “<display title>”" with "archivebox",
// and "Clear conversation" with "trash", both destructive. The room's own menu reuses them.
RoomMenuItem roomArchiveItem(const WorkPackageSummaryDTO &room);
RoomMenuItem roomClearItem();

// The items of a room's menu, the same wherever the room shows. `deployedTeams` in stored
// order; `currentTeamId` the room's team, none without one.
QList<RoomMenuItem> roomContextMenuItems(const WorkPackageSummaryDTO &room,
                                         const QList<RoomTeamChoice> &teams,
                                         const std::optional<QString> &currentTeamId);

// Carries out one item (both callbacks required): "Open Room" runs `open` alone; a request runs
// `showRooms` first, then writes the room id (or the team change) into the Rooms navigation;
// "Copy Room ID" puts the id alone on the clipboard as plain text.
void performRoomMenuItem(const RoomMenuItem &item, const WorkPackageSummaryDTO &room,
                         RoomsNav &roomsNav, const std::function<void()> &open,
                         const std::function<void()> &showRooms);

// A QMenu of the items, each action performing its item, with its symbol; the report item is
// the bug-report menu's for the room (none while it offers none).
QMenu *buildRoomContextMenu(const QList<RoomMenuItem> &items, const WorkPackageSummaryDTO &room,
                            RoomsNav &roomsNav, ReportBugMenu &reports, std::function<void()> open,
                            std::function<void()> showRooms, QWidget *parent);
