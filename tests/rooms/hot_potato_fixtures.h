/*
 * Builds the smallest board a supervision test needs: a card made from an id and two time strings,
 * and four lanes in a fixed order that take lists of such cards.
 */
#pragma once

#include "discussion/discussion_agent.h"
#include "rooms/board/room_board_lanes.h"

// Cards, cast members and four-lane boards for the room supervision tests.
namespace HotPotatoFixtures {

// The title is derived from the id, and updatedAt stays unset unless passed; it does not fall back
// to createdAt.
inline RoomBoardTask task(const QString &id, const QString &createdAt = "2026-03-01T09:00:00Z",
                          std::optional<QString> updatedAt = std::nullopt)
{
    return RoomBoardTask::Fields {.taskObjectId = id,
                                  .title = "Card " + id,
                                  .createdAt = createdAt,
                                  .updatedAt = std::move(updatedAt)};
}

// A lane that gets no cards is still present, so a lane's position never depends on the arguments.
inline QList<RoomBoardColumn> board(QList<RoomBoardTask> ready, QList<RoomBoardTask> progress = {},
                                    QList<RoomBoardTask> blocked = {},
                                    QList<RoomBoardTask> done = {})
{
    return {{"ready", "To Do", std::move(ready)},
            {"progress", "In Progress", std::move(progress)},
            {"blocked", "Blocked", std::move(blocked)},
            {"done", "Done", std::move(done)}};
}

} // namespace HotPotatoFixtures
