#pragma once

#include "rooms/board/room_board_rules.h"
#include "rooms/ports/room_rules_binding.h"

#include <functional>

// What a room's board column reads of the room's lane rules, made fresh at each call: the binding
// the lanes, the board rules button and its popover take, and the rule context of now.
struct RoomRulesReach
{
    std::function<RoomRulesBinding()> binding;
    std::function<RoomBoardRules::Context()> context;
};
