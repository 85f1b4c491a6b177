#pragma once

#include "rooms/room_cast_outcome.h"
#include "rooms/work_package_draft.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class DashboardRouter;
class RoomTeamCasting;
class RoomsNav;
class WorkPackagesViewModel;

// The rooms shell's create action, without a window: the room sent (only its objective
// trimmed), the list reloaded and the new room selected, then for an existing team the cast and
// the kickoff question (none after an incomplete cast, whose names the model's error carries),
// and the way on: the new room, or the Team destination with the room waiting to be bound.
// `wizardClosed` tells the shell to close the wizard once the server answered (or nothing was
// sent). Main thread.
class RoomCreation final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        WorkPackagesViewModel &rooms;
        RoomsNav &nav;
        RoomTeamCasting &casting;
        DashboardRouter &router;
        QString workspaceId;
    };

    explicit RoomCreation(Services services, QObject *parent = nullptr);

    // The new room's id; none when nothing was sent or the server refused.
    QCoro::Task<std::optional<QString>> create(WorkPackageDraft form, NewRoomTeamChoice choice);

Q_SIGNALS:
    void wizardClosed();

private:
    Services m_services;
};
