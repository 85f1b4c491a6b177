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
    item.kind = RoomMenuItem::Kind::divider;
    return item;
}

QIcon symbolIcon(const QString &name, const QWidget *menu)
{
    if (name.isEmpty() || !hasKitIcon(name))
        return {};
    return QIcon(
        kitIconPixmap(name, 16, menu->palette().color(QPalette::Text), menu->devicePixelRatioF()));
}

void addItems(QMenu *menu, const QList<RoomMenuItem> &items, const WorkPackageSummaryDTO &room,
              RoomsNav &roomsNav, ReportBugMenu &reports, const std::function<void()> &open,
              const std::function<void()> &showRooms)
{
    for (const RoomMenuItem &item : items) {
        switch (item.kind) {
        case RoomMenuItem::Kind::report:
            if (QAction *report = reports.makeItem(
                    BugReportSubject::room(room.id, room.displayTitle()), std::nullopt, menu))
                menu->addAction(report);
            break;
        case RoomMenuItem::Kind::divider:
            menu->addSeparator();
            break;
        case RoomMenuItem::Kind::text: {
            QAction *text = menu->addAction(item.title);
            text->setEnabled(false);
            break;
        }
        case RoomMenuItem::Kind::submenu: {
            QMenu *sub = menu->addMenu(symbolIcon(item.systemImage, menu), item.title);
            sub->setObjectName(QStringLiteral("roomMenu.team"));
            addItems(sub, item.children, room, roomsNav, reports, open, showRooms);
            break;
        }
        case RoomMenuItem::Kind::action: {
            // Titles name rooms and teams: shown exactly as written.
            QAction *action = menu->addAction(symbolIcon(item.systemImage, menu),
                                              literalButtonText(item.title));
            action->setEnabled(item.enabled);
            if (item.checked) {
                action->setCheckable(true);
                action->setChecked(true);
            }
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
                          QStringLiteral("archivebox"), RoomMenuItem::Action::archive, true);
}

RoomMenuItem roomClearItem()
{
    return roomMenuAction(QStringLiteral("Clear conversation"), QStringLiteral("trash"),
                          RoomMenuItem::Action::clear, true);
}

QList<RoomMenuItem> roomContextMenuItems(const WorkPackageSummaryDTO &room,
                                         const QList<DeployedTeam> &deployedTeams,
                                         const std::optional<QString> &currentTeamId)
{
    using Action = RoomMenuItem::Action;
    RoomMenuItem team;
    team.kind = RoomMenuItem::Kind::submenu;
    team.title = QStringLiteral("Team");
    team.systemImage = QStringLiteral("person.3");
    if (deployedTeams.isEmpty()) {
        RoomMenuItem none;
        none.kind = RoomMenuItem::Kind::text;
        none.title = QStringLiteral("No teams deployed");
        team.children.append(none);
    }
    for (const DeployedTeam &deployed : deployedTeams) {
        RoomMenuItem choice = roomMenuAction(deployed.name, {}, Action::changeTeam);
        choice.teamId = deployed.id;
        choice.checked = currentTeamId == deployed.id;
        team.children.append(choice);
    }
    team.children.append(roomMenuDivider());
    RoomMenuItem noTeam = roomMenuAction(QStringLiteral("No team"), {}, Action::changeTeam);
    noTeam.checked = !currentTeamId;
    noTeam.enabled = currentTeamId.has_value();
    team.children.append(noTeam);

    RoomMenuItem report;
    report.kind = RoomMenuItem::Kind::report;
    return {
        roomMenuAction(QStringLiteral("Open Room"), QStringLiteral("door.left.hand.open"),
                       Action::open),
        roomMenuDivider(),
        roomMenuAction(QStringLiteral("Rename…"), QStringLiteral("pencil.line"), Action::rename),
        roomMenuAction(QStringLiteral("Edit purpose…"), QStringLiteral("text.alignleft"),
                       Action::purpose),
        team,
        roomMenuAction(QStringLiteral("Remote agents…"), QStringLiteral("globe"),
                       Action::remoteAgents),
        roomMenuAction(QStringLiteral("Incoming webhooks…"), QStringLiteral("tray.and.arrow.down"),
                       Action::webhooks),
        roomMenuDivider(),
        roomMenuAction(QStringLiteral("Copy Room ID"), QStringLiteral("doc.on.doc"),
                       Action::copyRoomID),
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
    const auto request = [&](std::optional<QString> &field) {
        showRooms();
        field = room.id;
        roomsNav.announceRequest();
    };
    switch (item.action) {
    case Action::none:
        return;
    case Action::open:
        open();
        return;
    case Action::rename:
        return request(roomsNav.renameRequested);
    case Action::purpose:
        return request(roomsNav.purposeRequested);
    case Action::remoteAgents:
        return request(roomsNav.remoteAgentsRequested);
    case Action::webhooks:
        return request(roomsNav.webhooksRequested);
    case Action::archive:
        return request(roomsNav.archiveRequested);
    case Action::clear:
        return request(roomsNav.clearRequested);
    case Action::changeTeam:
        showRooms();
        roomsNav.teamChangeRequested = RoomTeamChangeRequest {room.id, item.teamId};
        roomsNav.announceRequest();
        return;
    case Action::copyRoomID:
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(room.id);
        return;
    }
}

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
