/*
 * Builds the new-room wizard and the team picker from their requests and keeps each in step with
 * the rooms model for as long as it is open.
 */
#include "ui/rooms/setup/room_setup_views.h"

#include "rooms/work_packages_view_model.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/rooms/setup/room_team_picker.h"

RoomSetupViews::RoomSetupViews(RoomIntegrationSheets integrations)
{
    useIntegrations(std::make_unique<RoomIntegrationSheets>(std::move(integrations)));
}

QDialog *RoomSetupViews::newRoomWizard(NewRoomWizardRequest request, QWidget *window)
{
    auto *wizard = new NewRoomWizard(request.onCreate, request.recipes, request.roster, window);
    const WorkPackagesViewModel *rooms = &request.rooms;
    // The wizard is the connection's context, so deleting it also drops the lambda that holds its
    // pointer.
    QObject::connect(rooms, &WorkPackagesViewModel::creatingChanged, wizard,
                     [wizard, rooms] { wizard->setCreating(rooms->creating()); });
    // The signal reports later changes only, so a creation already running has to be applied here.
    wizard->setCreating(rooms->creating());
    return wizard;
}

QDialog *RoomSetupViews::teamPicker(RoomTeamPickerRequest request, QWidget *window)
{
    auto *picker = new RoomTeamPicker(request.roomID, request.roomName(), request.onRecruit,
                                      request.onPick, request.recipes, request.roster, window);
    request.followName(picker, [picker](const QString &name) { picker->setRoomName(name); });
    return picker;
}
