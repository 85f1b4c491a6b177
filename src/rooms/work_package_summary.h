#pragma once

#include <QHash>
#include <QString>

#include <optional>

// The card counts of a room as the server rolls them up.
struct WPTaskRollup
{
    int total = 0;
    int done = 0;
    int active = 0;
    int blocked = 0;
    QHash<QString, int> byStatus; // status name -> count

    bool operator==(const WPTaskRollup &) const = default;
};

// A room as the server's room list gives it. Only what is read so far; the work-package
// records complete it in place.
struct WorkPackageSummaryDTO
{
    QString id;
    QString status; // the wire word: "shipped" and "abandoned" close a room
    std::optional<QString> archivedAt;
    std::optional<QString> parentId;
    std::optional<WPTaskRollup> tasks;

    bool operator==(const WorkPackageSummaryDTO &) const = default;

    // Shipped or abandoned.
    bool isClosed() const
    {
        return status == QLatin1String("shipped") || status == QLatin1String("abandoned");
    }
};
