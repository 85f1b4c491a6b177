/*
 * Turns task statuses into their wire words and back by linear search of one shared table, from
 * which the list of statuses is also built. Text that matches no word ends as Unknown or as no
 * value, depending on the function called.
 */
#include "task_status.h"

namespace TallowinKit {

namespace {

// Rows follow the enum's declaration order, which allTaskStatuses passes on to its callers. A new
// status needs its row here, or it reads back as "unknown".
const QList<std::pair<TaskStatus, QString>> &statusWords()
{
    static const QList<std::pair<TaskStatus, QString>> words = {
        {TaskStatus::Ready, QStringLiteral("ready")},
        {TaskStatus::Claimed, QStringLiteral("claimed")},
        {TaskStatus::Running, QStringLiteral("running")},
        {TaskStatus::Blocked, QStringLiteral("blocked")},
        {TaskStatus::Completed, QStringLiteral("completed")},
        {TaskStatus::Failed, QStringLiteral("failed")},
        {TaskStatus::Cancelled, QStringLiteral("cancelled")},
        {TaskStatus::Unknown, QStringLiteral("unknown")},
    };
    return words;
}

} // namespace

const QList<TaskStatus> &allTaskStatuses()
{
    static const QList<TaskStatus> all = [] {
        QList<TaskStatus> statuses;
        for (const auto &[status, word] : statusWords())
            statuses.append(status);
        return statuses;
    }();
    return all;
}

QString taskStatusRawValue(TaskStatus status)
{
    for (const auto &[candidate, word] : statusWords()) {
        if (candidate == status)
            return word;
    }
    return QStringLiteral("unknown");
}

std::optional<TaskStatus> taskStatusFromRawValue(const QString &raw)
{
    // The word "unknown" has a row too, so it gives TaskStatus::Unknown, not nullopt.
    for (const auto &[status, word] : statusWords()) {
        if (word == raw)
            return status;
    }
    return std::nullopt;
}

TaskStatus taskStatusOf(const QString &raw)
{
    return taskStatusFromRawValue(raw).value_or(TaskStatus::Unknown);
}

QString taskStatusLabel(TaskStatus status)
{
    if (status == TaskStatus::Unknown)
        return QStringLiteral("Unknown");
    // "running" becomes "R" + "unning", so "Running".
    const QString raw = taskStatusRawValue(status);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace TallowinKit
