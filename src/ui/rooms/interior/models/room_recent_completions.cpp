/*
 * Replaces the list and signals only when its contents differ.
 */
#include "ui/rooms/interior/models/room_recent_completions.h"

void RoomRecentCompletions::setRecent(QList<RoomTaskCompletion> completions)
{
    if (m_recent == completions)
        return;
    m_recent = std::move(completions);
    Q_EMIT recentChanged();
}
