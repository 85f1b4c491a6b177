#pragma once

#include "json_value.h"
#include "task_status.h"
#include "wire_records.h"

#include <optional>

namespace TallowinKit {

// The state of a task card as a work package's link reports it. Lenient: a member that is
// missing, null or of another type takes its default; only a non-object fails.
struct WPTaskState
{
    QString status;
    std::optional<QString> agentID;
    std::optional<QString> blockerReason;
    qint64 reclaimCount = 0;
    std::optional<QString> dueDate;
    std::optional<qint64> step;

    // "claimed" or "running", exactly.
    bool isActive() const;
    // "completed", exactly.
    bool isDone() const;

    static std::optional<WPTaskState> fromJson(const QJsonValue &value);
    friend bool operator==(const WPTaskState &, const WPTaskState &) = default;
};

// One edge of a work package (a room) to another object.
struct WorkPackageLinkDTO
{
    struct Target
    {
        QString id;
        QString title;
        QString kind;
        QString type;
        std::optional<WPTaskState> task;

        // Fails only without a text "id".
        static std::optional<Target> fromJson(const QJsonValue &value);
        friend bool operator==(const Target &, const Target &) = default;
    };

    QString edge_id;
    QString edge_type;
    std::optional<JSONValue> metadata;
    Target target;
    QString created_at;

    QString id() const { return edge_id; }

    // Fails without a text "edge_id" or a readable "target".
    static std::optional<WorkPackageLinkDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const WorkPackageLinkDTO &, const WorkPackageLinkDTO &) = default;
};

// The detail of one work package: the package object and its links.
struct WorkPackageDetailDTO
{
    std::optional<MemoryObjectDTO> work_package;
    QList<WorkPackageLinkDTO> links;

    // Fails without "links", with a bad link, or with a present "work_package" that does not read.
    static std::optional<WorkPackageDetailDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const WorkPackageDetailDTO &, const WorkPackageDetailDTO &) = default;
};

} // namespace TallowinKit
