/*
 * Turns the board-scoped counts from laneStatus into help text and a dot, testing for no rules
 * first, because a paused count of zero alone would read as active.
 */
#include "room_board_rule_status.h"

#include "rooms/board/room_board_rule_evaluation.h"

RoomBoardRuleStatus RoomBoardRuleStatus::of(const QList<RoomBoardRules::RoomRule> &rules,
                                            const RoomBoardRules::Context &context)
{
    const RoomBoardRules::LaneRuleStatus status
        = RoomBoardRules::laneStatus(rules, RoomBoardRules::Scope::board(), context);
    if (status.total == 0)
        return {QStringLiteral("Board rules"), std::nullopt};
    if (status.paused == 0)
        return {QStringLiteral("Board rules \u2014 active"), Dot::Accent};
    return {QStringLiteral("Board rules \u2014 one is waiting on a person"), Dot::Amber};
}
