#pragma once

#include "coordination/ports/room_board_index.h"
#include "rooms/rooms_nav.h"
#include "rooms/supervision/room_pulse.h"
#include "rooms/supervision/room_resume.h"

// The rooms' shared state, one of each for the run. Main thread.
struct RoomServices
{
    RoomServices() = default;
    RoomServices(const RoomServices &) = delete;
    RoomServices &operator=(const RoomServices &) = delete;

    // The Rooms area's navigation, shared by the sidebar, the detail pane and the Rooms screens.
    RoomsNav nav;
    // Every room's pulse, shown over its conversation.
    RoomPulseRegistry pulses;
    // The index of rooms, boards and cards; knows nothing until the room board fills it.
    RoomBoardIndex boardIndex;
    // Which rooms were asked and answered in this run.
    RoomResumeRegistry resumes;
};
