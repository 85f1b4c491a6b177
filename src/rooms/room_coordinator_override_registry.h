#pragma once

#include "realtime/ports/room_coordinator_overrides.h"

#include <QString>

// The per-room coordinator overrides kept in the workspace facts, with the changes the person
// makes. Not built yet: this default pulls nothing, knows no override and keeps no change.
class RoomCoordinatorOverrideRegistry : public RoomCoordinatorOverrides
{
public:
    // Makes the agent the room's coordinator, or clears the room's override; the reason ("set",
    // "clear") goes with the synced fact. An empty room or agent id changes nothing.
    virtual void setCoordinator(const QString &roomId, const QString &agentId,
                                const QString &reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(agentId)
        Q_UNUSED(reason)
    }
    virtual void clearCoordinator(const QString &roomId, const QString &reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(reason)
    }
};
