#pragma once

#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "realtime/managed_coordinator_name.h"
#include "realtime/ports/room_coordinator_overrides.h"
#include "realtime/workspace_roster_store.h"
#include "tallowin_kit/clock.h"

namespace TestSupport {

// What a roster store settles besides the roster, each of its own and read by nobody: the wake
// and busy registries, no room override and the managed coordinator's name. Outlives the store.
struct QuietRosterParts
{
    explicit QuietRosterParts(TallowinKit::Sleeper &sleeper)
        : wake(sleeper)
        , busy(sleeper)
    { }

    AgentWakeRegistry wake;
    AgentBusyRegistry busy;
    RoomCoordinatorOverrides overrides;
    ManagedCoordinatorName coordinatorName;

    RosterCollaborators collaborators()
    {
        return {.wakeRegistry = wake,
                .busyRegistry = busy,
                .roomOverrides = overrides,
                .managedCoordinatorName = coordinatorName};
    }
};

} // namespace TestSupport
