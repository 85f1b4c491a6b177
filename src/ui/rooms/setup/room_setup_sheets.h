#pragma once

#include "coordination/board/work_package_summary.h"
#include "rooms/room_cast_outcome.h"
#include "rooms/work_package_draft.h"

#include <QString>

#include <functional>

class QDialog;
class QWidget;
class WorkPackagesViewModel;

// What the new-room sheet is given: the rooms model (whose `creating` it follows) and what it
// hands on; cancelling is closing the sheet.
struct NewRoomWizardRequest
{
    const WorkPackagesViewModel &rooms;
    std::function<void(const WorkPackageDraft &form, const NewRoomTeamChoice &team)> onCreate;
};

// The room-setup sheets the Rooms destination presents: the new-room wizard and a room's
// incoming webhooks and remote agents. Each answers a window-modal dialog (the caller shows it
// and deletes it once closed), or none where there is nothing to show. This default offers the
// full create-room form with no team as the wizard, and no webhook or remote-agent sheet.
class RoomSetupSheets
{
public:
    virtual ~RoomSetupSheets() = default;
    virtual QDialog *newRoomWizard(NewRoomWizardRequest request, QWidget *window);
    virtual QDialog *webhooks(const WorkPackageSummaryDTO &room, QWidget *window)
    {
        Q_UNUSED(room)
        Q_UNUSED(window)
        return nullptr;
    }
    virtual QDialog *remoteAgents(const WorkPackageSummaryDTO &room, QWidget *window)
    {
        Q_UNUSED(room)
        Q_UNUSED(window)
        return nullptr;
    }
};
