/*
 * Describes a room's context menu as a list of plain items, turns that list into a QMenu, and
 * carries out the chosen entry. roomContextMenuItems decides wording, order, and which team is
 * checked; addItems walks the list and wires each action entry to performRoomMenuItem. Apart from
 * opening the room and copying its id, an entry does no work itself: it brings the Rooms screen
 * forward, stores a request in RoomsNav and announces it.
 */
#include "room_context_menu.h"

#include "ui/kit/icons.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/report_bug_menu.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

RoomMenuItem roomMenuAction(QString title, QString image, RoomMenuItem::Action action,
                            bool destructive = false)
{
    RoomMenuItem item;
    item.title = std::move(title);
    item.systemImage = std::move(image);
    item.action = action;
    item.destructive = destructive;
    return item;
}

RoomMenuItem roomMenuDivider()
{
    RoomMenuItem item;
    item.kind = RoomMenuItem::Kind::Divider;
    return item;
}

// An empty or unknown symbol name gives a null icon, so the entry still appears, with its title
// alone. The pixmap is drawn once, in the menu's text colour and pixel ratio at the time the menu
// is built.
QIcon symbolIcon(const QString &name, const QWidget *menu)
{
    if (name.isEmpty() || !hasKitIcon(name))
        return {};
    return QIcon(
        kitIconPixmap(name, 16, menu->palette().color(QPalette::Text), menu->devicePixelRatioF()));
}

// Appends the items in list order and calls itself for a submenu's children. `open` and
// `showRooms` are passed down unchanged, so an entry inside "Team" acts exactly as one at the top
// level.
void addItems(QMenu *menu, const QList<RoomMenuItem> &items, const WorkPackageSummaryDTO &room,
              RoomsNav &roomsNav, ReportBugMenu &reports, const std::function<void()> &open,
              const std::function<void()> &showRooms)
{
    for (const RoomMenuItem &item : items) {
        switch (item.kind) {
        case RoomMenuItem::Kind::Report:
            // makeItem may return null, in which case no entry is added and the dividers around it
            // become neighbours.
            if (QAction *report = reports.makeItem(
                    BugReportSubject::room(room.id, room.displayTitle()), std::nullopt, menu))
                menu->addAction(report);
            break;
        case RoomMenuItem::Kind::Divider:
            menu->addSeparator();
            break;
        case RoomMenuItem::Kind::Text: {
            QAction *text = menu->addAction(item.title);
            // A text entry only informs, so it is disabled and gets no connection.
            text->setEnabled(false);
            break;
        }
        case RoomMenuItem::Kind::Submenu: {
            QMenu *sub = menu->addMenu(symbolIcon(item.systemImage, menu), item.title);
            sub->setObjectName(QStringLiteral("roomMenu.team"));
            addItems(sub, item.children, room, roomsNav, reports, open, showRooms);
            break;
        }
        case RoomMenuItem::Kind::Action: {
            // Titles name rooms and teams: shown exactly as written.
            QAction *action = menu->addAction(symbolIcon(item.systemImage, menu),
                                              literalButtonText(item.title));
            action->setEnabled(item.enabled);
            // Only a checked entry is made checkable, so the others are not drawn as unticked
            // boxes.
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
            // The lambda runs long after this function has returned, so it holds copies of the
            // item, the room and both callbacks. The navigation is held by pointer and must
            // outlive the menu. With `menu` as the context object, the connection ends when that
            // menu is destroyed.
            RoomsNav *nav = &roomsNav;
            QObject::connect(action, &QAction::triggered, menu, [item, room, nav, open, showRooms] {
                performRoomMenuItem(item, room, *nav, open, showRooms);
            });
            break;
        }
        }
    }
}

} // namespace

QString roomClearConfirmTitle(bool boardOnly, const QString &name)
{
    return (boardOnly ? QStringLiteral("Clear “") : QStringLiteral("Clear conversation in “"))
        + name + QStringLiteral("”?");
}

RoomMenuItem roomArchiveItem(const WorkPackageSummaryDTO &room)
{
    return roomMenuAction(QStringLiteral("Archive “") + room.displayTitle() + QStringLiteral("”"),
                          QStringLiteral("archivebox"), RoomMenuItem::Action::Archive, true);
}

RoomMenuItem roomClearItem()
{
    return roomMenuAction(QStringLiteral("Clear conversation"), QStringLiteral("trash"),
                          RoomMenuItem::Action::Clear, true);
}

// Builds the list from its arguments alone, without touching the navigation or any widget. With
// teams A and B and B current, "Team" holds A, B checked, a divider, and "No team" enabled and
// unchecked.
QList<RoomMenuItem> roomContextMenuItems(const WorkPackageSummaryDTO &room,
                                         const QList<RoomTeamChoice> &teams,
                                         const std::optional<QString> &currentTeamId)
{
    using Action = RoomMenuItem::Action;
    RoomMenuItem team;
    team.kind = RoomMenuItem::Kind::Submenu;
    team.title = QStringLiteral("Team");
    team.systemImage = QStringLiteral("person.3");
    // The placeholder keeps the submenu from opening on nothing but a divider and "No team".
    if (teams.isEmpty()) {
        RoomMenuItem none;
        none.kind = RoomMenuItem::Kind::Text;
        none.title = QStringLiteral("No teams deployed");
        team.children.append(none);
    }
    for (const RoomTeamChoice &offered : teams) {
        RoomMenuItem choice = roomMenuAction(offered.name, {}, Action::ChangeTeam);
        choice.teamId = offered.id;
        // An empty optional never equals an id, so a room without a team has none of these
        // checked.
        choice.checked = currentTeamId == offered.id;
        team.children.append(choice);
    }
    team.children.append(roomMenuDivider());
    RoomMenuItem noTeam = roomMenuAction(QStringLiteral("No team"), {}, Action::ChangeTeam);
    // `teamId` stays unset here, and that is what makes the request mean "no team". The entry is
    // checked and disabled when the room has no team. If the room's team is missing from `teams`,
    // nothing is checked, but this entry is still enabled so that the team can be removed.
    noTeam.checked = !currentTeamId;
    noTeam.enabled = currentTeamId.has_value();
    team.children.append(noTeam);

    RoomMenuItem report;
    report.kind = RoomMenuItem::Kind::Report;
    return {
        roomMenuAction(QStringLiteral("Open Room"), QStringLiteral("door.left.hand.open"),
                       Action::Open),
        roomMenuDivider(),
        roomMenuAction(QStringLiteral("Rename…"), QStringLiteral("pencil.line"), Action::Rename),
        roomMenuAction(QStringLiteral("Edit purpose…"), QStringLiteral("text.alignleft"),
                       Action::Purpose),
        team,
        roomMenuAction(QStringLiteral("Remote agents…"), QStringLiteral("globe"),
                       Action::RemoteAgents),
        roomMenuAction(QStringLiteral("Incoming webhooks…"), QStringLiteral("tray.and.arrow.down"),
                       Action::Webhooks),
        roomMenuDivider(),
        roomMenuAction(QStringLiteral("Copy Room ID"), QStringLiteral("doc.on.doc"),
                       Action::CopyRoomID),
        roomMenuDivider(),
        report,
        roomMenuDivider(),
        roomArchiveItem(room),
        roomClearItem()};
}

void performRoomMenuItem(const RoomMenuItem &item, const WorkPackageSummaryDTO &room,
                         RoomsNav &roomsNav, const std::function<void()> &open,
                         const std::function<void()> &showRooms)
{
    using Action = RoomMenuItem::Action;
    // The field is written before announceRequest, so whoever reacts to the announcement already
    // finds the room id in place. Each request has its own field, and the room travels as an id,
    // not as a summary.
    const auto request = [&](std::optional<QString> &field) {
        showRooms();
        field = room.id;
        roomsNav.announceRequest();
    };
    switch (item.action) {
    case Action::None:
        return;
    case Action::Open:
        open();
        return;
    case Action::Rename:
        return request(roomsNav.renameRequested);
    case Action::Purpose:
        return request(roomsNav.purposeRequested);
    case Action::RemoteAgents:
        return request(roomsNav.remoteAgentsRequested);
    case Action::Webhooks:
        return request(roomsNav.webhooksRequested);
    case Action::Archive:
        return request(roomsNav.archiveRequested);
    case Action::Clear:
        return request(roomsNav.clearRequested);
    case Action::ChangeTeam:
        // Same order as `request`, but this field carries two values: the room and the chosen
        // team, which is none for "No team".
        showRooms();
        roomsNav.teamChangeRequested = RoomTeamChangeRequest {room.id, item.teamId};
        roomsNav.announceRequest();
        return;
    case Action::CopyRoomID:
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(room.id);
        return;
    }
}

// Returns the menu without showing it; that is left to the caller. `parent` owns it, and submenus
// and actions go with it.
QMenu *buildRoomContextMenu(const QList<RoomMenuItem> &items, const WorkPackageSummaryDTO &room,
                            RoomsNav &roomsNav, ReportBugMenu &reports, std::function<void()> open,
                            std::function<void()> showRooms, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("roomMenu"));
    // Without a report item its two dividers fall together.
    menu->setSeparatorsCollapsible(true);
    addItems(menu, items, room, roomsNav, reports, open, showRooms);
    return menu;
}
