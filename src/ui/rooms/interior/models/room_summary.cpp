/*
 * Builds the header's texts from the room's list row, falling back to the selected content and
 * then to a fixed title.
 */
#include "ui/rooms/interior/models/room_summary.h"

#include "rooms/work_packages_view_model.h"

RoomSummary roomSummary(const WorkPackagesViewModel &model, const QString &roomID)
{
    RoomSummary room;
    for (const WorkPackageSummaryDTO &summary : model.summaries()) {
        if (summary.id == roomID) {
            room.summary = summary;
            break;
        }
    }
    // Set first so that the branches replace it only when they have text; a room known by its
    // content alone keeps the space.
    room.subtitle = QStringLiteral(" ");
    if (room.summary) {
        room.title = room.summary->displayTitle();
        room.known = true;
        room.objective = room.summary->objective;
        // A subtitle of blanks counts as empty and gives way to the objective.
        const QString subtitle = room.summary->subtitle.value_or(QString()).trimmed();
        if (!subtitle.isEmpty())
            room.subtitle = subtitle;
        else if (!room.summary->objective.isEmpty())
            room.subtitle = room.summary->objective;
    } else if (const std::optional<WorkPackageContent> &content = model.selectedContent()) {
        room.title = content->displayTitle();
        room.known = true;
    } else {
        room.title = RoomSummary::untitled;
    }
    return room;
}
