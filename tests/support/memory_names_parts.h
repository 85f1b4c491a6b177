#pragma once

#include "discussion/object_naming_store.h"
#include "manual_clock.h"
#include "quiet_roster_parts.h"
#include "realtime/workspace_roster_store.h"
#include "ui/memory/memory_names.h"

namespace TestSupport {

// Where a memory screen under test takes its names: the shared object names (bound to no
// workspace, so rooms stay unnamed until the test names them) and an empty roster, over the
// test's clock. Header-only: the screen test programs that use it link the screens.
struct MemoryNamesParts
{
    explicit MemoryNamesParts(ManualClock &clock)
        : namings(clock)
        , rosterParts(clock)
        , roster(clock, clock, rosterParts.collaborators())
    { }

    ObjectNamingStore namings;
    QuietRosterParts rosterParts;
    WorkspaceRosterStore roster;

    MemoryNames names() { return {namings, roster}; }
};

} // namespace TestSupport
