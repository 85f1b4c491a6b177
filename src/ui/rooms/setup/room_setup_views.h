#pragma once

#include "ui/rooms/setup/room_integration_sheets.h"
#include "ui/rooms/setup/room_setup_sheets.h"

// Room setup's own sheets: the two-step new-room wizard and the room team picker, with the
// integrations' sheets (webhooks, remote agents) it is made with beside them.
class RoomSetupViews final : public RoomSetupSheets
{
public:
    explicit RoomSetupViews(RoomIntegrationSheets integrations);
    QDialog *newRoomWizard(NewRoomWizardRequest request, QWidget *window) override;
    QDialog *teamPicker(RoomTeamPickerRequest request, QWidget *window) override;
};
