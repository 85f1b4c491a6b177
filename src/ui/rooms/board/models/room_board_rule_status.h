#pragma once

#include "rooms/board/room_board_rules.h"

#include <QList>
#include <QString>

#include <optional>

// What the board toolbar's rules button says of the board-level rules (those run when the whole
// board is done): its help text and the colour of its status dot. Pure.
struct RoomBoardRuleStatus
{
    enum class Dot { Accent, Amber };

    QString help;
    // None: no dot.
    std::optional<Dot> dot;

    bool operator==(const RoomBoardRuleStatus &) const = default;

    // "Board rules" without an enabled board rule; "Board rules — active" while they can all
    // run; "Board rules — one is waiting on a person" once one names an agent the room lacks.
    static RoomBoardRuleStatus of(const QList<RoomBoardRules::RoomRule> &rules,
                                  const RoomBoardRules::Context &context);
};
