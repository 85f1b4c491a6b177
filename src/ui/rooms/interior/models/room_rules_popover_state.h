#pragma once

#include "ui/rooms/lane_rules/room_lane_rules_popover.h"

#include <QObject>

// Whether the open room's board shows its lane rules popover, and on which tab; the tab stays
// as the person left it between openings. Main thread.
class RoomRulesPopoverState final : public QObject
{
    Q_OBJECT
public:
    bool open() const { return m_open; }
    void setOpen(bool open);
    RoomLaneRulesPopover::Tab tab() const { return m_tab; }
    void setTab(RoomLaneRulesPopover::Tab tab) { m_tab = tab; }

Q_SIGNALS:
    void openChanged();

private:
    bool m_open = false;
    RoomLaneRulesPopover::Tab m_tab = RoomLaneRulesPopover::Tab::Rules;
};
