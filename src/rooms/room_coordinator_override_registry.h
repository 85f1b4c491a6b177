#pragma once

#include "realtime/ports/room_coordinator_overrides.h"

#include <QString>

// Why a room's coordinator changed, carried by the synced record as its reason word.
enum class RoomCoordinatorChangeReason {
    Set, // the person picked the room's coordinator
    Clear, // the person removed the room's override
    Seed, // team casting set it from the room's team
    LeadEdit, // a team's lead changed and the room followed it
    CastFollow, // the room's cast or seats changed and the coordinator followed
    Unbind, // the room's team binding was removed
    Reseed, // the override named an agent no longer known
    Import, // the one-time import of the older local file
};

// The reason word: "set", "clear", "seed", "lead-edit", "cast-follow", "unbind", "reseed",
// "import".
inline QString roomCoordinatorReasonWord(RoomCoordinatorChangeReason reason)
{
    switch (reason) {
    case RoomCoordinatorChangeReason::Set:
        return QStringLiteral("set");
    case RoomCoordinatorChangeReason::Clear:
        return QStringLiteral("clear");
    case RoomCoordinatorChangeReason::Seed:
        return QStringLiteral("seed");
    case RoomCoordinatorChangeReason::LeadEdit:
        return QStringLiteral("lead-edit");
    case RoomCoordinatorChangeReason::CastFollow:
        return QStringLiteral("cast-follow");
    case RoomCoordinatorChangeReason::Unbind:
        return QStringLiteral("unbind");
    case RoomCoordinatorChangeReason::Reseed:
        return QStringLiteral("reseed");
    case RoomCoordinatorChangeReason::Import:
        return QStringLiteral("import");
    }
    return {};
}

// The per-room coordinator overrides kept in the workspace facts, with the changes the person
// and team casting make. The program's registry (`FactRoomCoordinatorOverrideRegistry`) syncs
// them; this default pulls nothing, knows no override and keeps no change. Main thread.
class RoomCoordinatorOverrideRegistry : public RoomCoordinatorOverrides
{
public:
    // Makes the agent (canonicalised) the room's coordinator. An empty room or agent id, or the
    // agent the room already names, changes nothing.
    virtual void setCoordinator(const QString &roomId, const QString &agentId,
                                RoomCoordinatorChangeReason reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(agentId)
        Q_UNUSED(reason)
    }
    // Clears the room's override; the room then follows the workspace coordinator.
    virtual void clearCoordinator(const QString &roomId, RoomCoordinatorChangeReason reason)
    {
        Q_UNUSED(roomId)
        Q_UNUSED(reason)
    }
};
