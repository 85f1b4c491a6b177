#pragma once

#include "tallowin_kit/json_value.h"
#include "tallowin_kit/task_status.h"
#include "tallowin_kit/wire_records.h"

#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// The records in which the task board and the event log travel between the cloud API and the
// application. Timestamps stay in the server's text; parseTimestamp() reads them when needed.

// The board's statuses are the shared library's closed set.
using TallowinKit::allTaskStatuses;
using TallowinKit::TaskStatus;
using TallowinKit::taskStatusFromRawValue;
using TallowinKit::taskStatusLabel;
using TallowinKit::taskStatusOf;
using TallowinKit::taskStatusRawValue;

enum class TaskPriority { Low, Normal, High };
QString taskPriorityRawValue(TaskPriority priority);
std::optional<TaskPriority> taskPriorityFromRawValue(const QString &raw);

// The card's body, read leniently: a missing or mistyped member takes its default, so a card
// the server has only partly filled still shows up.
struct TaskContent
{
    QString summary;
    TaskStatus status = TaskStatus::Unknown;
    TaskPriority priority = TaskPriority::Normal;
    std::optional<TallowinKit::JSONValue> details;
    std::optional<TallowinKit::JSONValue> result;
    qint64 reclaimCount = 0;
    std::optional<QString> blockerReason;
    bool isHeld = false; // "ingest_hold" present and not null, whatever its value

    // Fails only when the value is not a JSON object.
    static std::optional<TaskContent> fromJson(const QJsonValue &value);
    bool operator==(const TaskContent &) const = default;
};

// One card of the task board; strict at its top level. Only ever decoded.
struct CoordinationTask
{
    QString id;
    QString workspace_id;
    QString type;
    QString title;
    TaskContent content;
    std::optional<TallowinKit::JSONValue> metadata;
    QString created_at;
    QString updated_at;

    static std::optional<CoordinationTask> fromJson(const QJsonValue &value);
    // Why the card is blocked: the blocker reason, else details "blocked_on", else metadata
    // "context"; the first non-empty text. The status is not consulted.
    std::optional<QString> blockerText() const;
    bool operator==(const CoordinationTask &) const = default;
};

// Who holds a card and until when, read out of its metadata's "claim".
struct TaskClaim
{
    std::optional<QString> agentId;
    std::optional<QDateTime> leaseExpiresAt;
    std::optional<qint64> leaseSeconds;

    // None unless the claim names an agent or a readable expiry.
    static std::optional<TaskClaim>
    fromMetadata(const std::optional<TallowinKit::JSONValue> &metadata);
    bool operator==(const TaskClaim &) const = default;
};

// The event log's records are the shared library's; the board reads them more strictly (see
// BoardEventPage).
using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;

// An event page as the board decodes it: every event must also name its workspace and actor.
struct BoardEventPage
{
    EventListResult page;

    static std::optional<BoardEventPage> fromJson(const QJsonValue &value);
};

// A server timestamp as a UTC instant: the fixed 24-character form first, then ISO-8601 with
// and without fractional seconds.
std::optional<QDateTime> parseTimestamp(QStringView text);
// Only the server's own "YYYY-MM-DDTHH:MM:SS.mmmZ"; nothing for any other length or shape.
std::optional<QDateTime> parseFixedTimestamp(QStringView text);
