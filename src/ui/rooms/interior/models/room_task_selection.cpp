/*
 * Replaces card id and title as a pair, signalling once after both are stored.
 */
#include "ui/rooms/interior/models/room_task_selection.h"

void RoomTaskSelection::select(std::optional<QString> id, std::optional<QString> title)
{
    if (m_taskID == id && m_taskTitle == title)
        return;
    m_taskID = std::move(id);
    m_taskTitle = std::move(title);
    Q_EMIT changed();
}
