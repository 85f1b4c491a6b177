#pragma once

#include "coordination/board/work_package_summary.h"

#include <QString>

#include <optional>

class WorkPackagesViewModel;

// What the open room's header says of the room, read off the rooms model as it is now.
struct RoomSummary
{
    static inline const QString untitled = QStringLiteral("Untitled");

    // The room's row in the rooms list; none before the list has it.
    std::optional<WorkPackageSummaryDTO> summary;
    // The row's title, else the selected room's content's, else "Untitled".
    QString title;
    // The title is the model's word on the room (a row or content stands), not the "Untitled" said
    // while the model has neither.
    bool known = false;
    // The row's subtitle, else its objective, else a space that keeps the line's height.
    QString subtitle;
    // The row's objective (empty without a row).
    QString objective;
};

RoomSummary roomSummary(const WorkPackagesViewModel &model, const QString &roomID);
