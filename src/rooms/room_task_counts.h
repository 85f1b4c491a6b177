#pragma once

#include "coordination/board/work_package_summary.h"

#include <QString>

#include <optional>

class WorkPackagesViewModel;

// The one count of a room's cards that every place showing it reads (the sidebar's row, the
// lobby's card, the open room's header), so that two places never disagree about one board.
namespace RoomTaskCounts {

// One board's cards. A board of the open room that the model holds (the room's own detail, the
// child board shown) is counted from its cards as the board shows them; any other board from
// the room list's roll-up, none when it is not listed.
WPTaskRollup board(const WorkPackagesViewModel &model, const QString &boardId,
                   const std::optional<QString> &openRoomId);

// A room's cards: its own board's with each of its child boards'.
WPTaskRollup room(const WorkPackagesViewModel &model, const QString &roomId,
                  const std::optional<QString> &openRoomId);

} // namespace RoomTaskCounts
