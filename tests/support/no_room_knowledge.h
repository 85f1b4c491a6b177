#pragma once

#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/supervision/coordinator_directory.h"
#include "realtime/ports/room_coordinator_overrides.h"

namespace TestSupport {

// A room index of its own (empty until a room list is fetched), no seated persona and no room
// override: for a coordinator directory whose test looks at none of them. Outlives the directory.
struct NoRoomKnowledge
{
    RoomBoardIndex boardIndex;
    SeatReading seats;
    RoomCoordinatorOverrides overrides;

    CoordinatorDirectoryCollaborators collaborators()
    {
        return {.boardIndex = boardIndex, .recipes = seats, .roomOverrides = overrides};
    }
};

} // namespace TestSupport
