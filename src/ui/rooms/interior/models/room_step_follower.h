#pragma once

#include "ui/rooms/interior/models/room_board_reading.h"

#include <optional>

class WorkflowRecipeStore;
namespace TallowinKit {
class Clock;
} // namespace TallowinKit

// The open room's board and its armed Steps list: the step the board's step cards point at, and
// handing it to the Steps store.
class RoomStepFollower
{
public:
    RoomStepFollower(WorkflowRecipeStore &steps, const TallowinKit::Clock &clock,
                     RoomBoardReading board);

    // The step of the armed Steps list the shown board's step cards point at.
    std::optional<int> boardStep() const;
    // Hands the board's step to the Steps store (only forward; a finished run restarted at step
    // 1 starts the next).
    void follow(int step);

private:
    WorkflowRecipeStore &m_steps;
    const TallowinKit::Clock &m_clock;
    RoomBoardReading m_board;
};
