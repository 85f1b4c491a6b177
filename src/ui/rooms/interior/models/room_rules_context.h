#pragma once

#include "rooms/board/room_board_rules.h"

class AgentWorkingState;
class OpenRoom;
namespace TallowinKit {
class Clock;
}

// What the open room's lane rules see at the moment they are asked: its board, cast and
// coordinator, who of the cast works now, the room's seats and the persona names. Read fresh at
// every call. Main thread.
class RoomRulesContextReader
{
public:
    RoomRulesContextReader(const OpenRoom &room, const AgentWorkingState &working,
                           const TallowinKit::Clock &clock);

    RoomBoardRules::Context context() const;
    // The room's coordinator: its override, else the workspace's.
    std::optional<QString> coordinatorID() const;

private:
    const OpenRoom &m_room;
    const AgentWorkingState &m_working;
    const TallowinKit::Clock &m_clock;
};
