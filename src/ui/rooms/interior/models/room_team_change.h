#pragma once

#include "foundation/hook.h"
#include "rooms/room_cast_outcome.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class WorkPackagesViewModel;

// Changing the open room's team once the person confirmed: a team id casts that team into the
// room, none takes the room's team away. It runs after the room's sheet closed and may outlive
// the room's view; what goes wrong lands on the shared rooms model's error, worded as the
// Rooms shell words it. Main thread.
class RoomTeamChange
{
public:
    struct Services
    {
        // Held weakly: the rooms model may be replaced while a cast runs.
        QPointer<WorkPackagesViewModel> model;
        // Casts the deployed team into the room.
        Required<QCoro::Task<CastOutcome>(QString teamId, QString roomId)> castTeam;
        // Removes the room's team binding; the room reopens to the whole workspace.
        Required<void(const QString &roomId)> clearTeam;
    };

    // The services are copied into the change, so it runs on after the caller is gone.
    static QCoro::Task<> apply(Services services, QString roomID, std::optional<QString> teamID);
};
