#pragma once

#include "rooms/board/room_board_rules.h"
#include "rooms/ports/room_rules_binding.h"

#include <QString>

class QMenu;
class QWidget;
class RoomBoardViewModel;

// The lane rules' control in a lane header and its context-menu items. The lane-rule screens
// provide them; this default makes no control and adds no item, so the header's slot stays
// empty.
class RoomLaneRulesControls
{
public:
    RoomLaneRulesControls() = default;
    RoomLaneRulesControls(const RoomLaneRulesControls &) = delete;
    RoomLaneRulesControls &operator=(const RoomLaneRulesControls &) = delete;
    virtual ~RoomLaneRulesControls() = default;

    // The control of the lane's scope, made once while the board has rules; it follows the
    // board's binding, the lane's rule status, which lane's popover is open, its tab and the
    // header hover in `board`.
    virtual QWidget *makeControl(const RoomBoardRules::Scope &scope, RoomBoardViewModel &board,
                                 QWidget *parent)
    {
        Q_UNUSED(scope)
        Q_UNUSED(board)
        Q_UNUSED(parent)
        return nullptr;
    }
    virtual void addMenuItems(QMenu &menu, const RoomBoardRules::Scope &scope,
                              const RoomBoardRules::LaneRuleStatus &status,
                              RoomBoardViewModel &board)
    {
        Q_UNUSED(menu)
        Q_UNUSED(scope)
        Q_UNUSED(status)
        Q_UNUSED(board)
    }

    static RoomLaneRulesControls &none()
    {
        static RoomLaneRulesControls nothing;
        return nothing;
    }
};
