#include "rooms/room_task_counts.h"

#include "coordination/ports/room_board_index.h"
#include "rooms/rooms_nav.h"
#include "rooms/work_packages_view_model.h"

namespace RoomTaskCounts {

namespace {

// The cards of a board the model holds for the open room, none for any other board.
std::optional<WPTaskRollup> heldBoard(const WorkPackagesViewModel &model, const QString &boardId,
                                      const std::optional<QString> &openRoomId)
{
    // The model keeps the last room's detail after it closed; only the open room's is current.
    if (!openRoomId || model.selectedID() != openRoomId)
        return std::nullopt;
    const std::optional<WorkPackageDetailDTO> &room = model.detail();
    if (boardId == *openRoomId && room && room->workPackage.id == boardId)
        return WPTaskRollup::fromTasks(room->links);
    const std::optional<WorkPackageDetailDTO> &shown = model.boardDetail();
    if (model.selectedBoardID() == boardId && shown && shown->workPackage.id == boardId)
        return WPTaskRollup::fromTasks(shown->links);
    return std::nullopt;
}

} // namespace

WPTaskRollup board(const WorkPackagesViewModel &model, const QString &boardId,
                   const std::optional<QString> &openRoomId)
{
    if (const std::optional<WPTaskRollup> held = heldBoard(model, boardId, openRoomId))
        return *held;
    for (const WorkPackageSummaryDTO &summary : model.summaries()) {
        if (summary.id == boardId)
            return summary.tasks.value_or(WPTaskRollup());
    }
    return {};
}

WPTaskRollup room(const WorkPackagesViewModel &model, const QString &roomId,
                  const std::optional<QString> &openRoomId)
{
    QList<WPTaskRollup> children;
    for (const WorkPackageSummaryDTO &child :
         RoomBoardIndex::childBoards(roomId, model.summaries()))
        children.append(board(model, child.id, openRoomId));
    return combinedRollup(board(model, roomId, openRoomId), children);
}

} // namespace RoomTaskCounts
