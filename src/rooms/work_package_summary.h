#pragma once

#include <QString>

// A room as the server's room list gives it. Only what is read so far; the work-package
// records complete it in place.
struct WorkPackageSummaryDTO
{
    QString id;

    bool operator==(const WorkPackageSummaryDTO &) const = default;
};
