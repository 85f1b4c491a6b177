/*
 * Stores the popover's open flag and signals only real changes.
 */
#include "ui/rooms/interior/models/room_rules_popover_state.h"

void RoomRulesPopoverState::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    Q_EMIT openChanged();
}
