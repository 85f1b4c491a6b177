#pragma once

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The card counts of a room as the server rolls them up.
struct WPTaskRollup
{
    int total = 0;
    int done = 0;
    int active = 0;
    int blocked = 0;
    QHash<QString, int> byStatus; // status name -> count
    QStringList agentIds; // the agents with cards on the board

    bool operator==(const WPTaskRollup &) const = default;

    // Lenient: a missing or mistyped count reads 0.
    static std::optional<WPTaskRollup> fromJson(const QJsonValue &value);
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
    QString name;
    std::optional<QString> objectiveTitle;

    bool operator==(const WorkPackageSummaryDTO &) const = default;

    // The name, else the objective's title, else "Untitled" (blank ones skipped).
    QString displayTitle() const
    {
        if (!name.trimmed().isEmpty())
            return name.trimmed();
        if (objectiveTitle && !objectiveTitle->trimmed().isEmpty())
            return objectiveTitle->trimmed();
        return QStringLiteral("Untitled");
    }

    // Needs a text "id"; every other member is read leniently.
    static std::optional<WorkPackageSummaryDTO> fromJson(const QJsonValue &value);

    // Shipped or abandoned.
    bool isClosed() const
    {
        return status == QLatin1String("shipped") || status == QLatin1String("abandoned");
    }
};
