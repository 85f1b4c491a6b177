#pragma once

#include "ui/rooms/setup/room_setup_sheets.h"

// Room setup's own sheets: the two-step new-room wizard and the room team picker. The
// integrations' sheets (webhooks, remote agents) are added here beside them.
class RoomSetupViews : public RoomSetupSheets
{
public:
    QDialog *newRoomWizard(NewRoomWizardRequest request, QWidget *window) override;
    QDialog *teamPicker(RoomTeamPickerRequest request, QWidget *window) override;
};
