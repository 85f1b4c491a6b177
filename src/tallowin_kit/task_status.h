#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace TallowinKit {

// A card's status: the closed set of words the board's tasks carry on the wire. Every reader of
// a task's status turns its text into one of these here; nothing else compares the words.
enum class TaskStatus { Ready, Claimed, Running, Blocked, Completed, Failed, Cancelled, Unknown };

// Every status, in declaration order (Unknown included).
const QList<TaskStatus> &allTaskStatuses();
QString taskStatusRawValue(TaskStatus status);
// None for any text but the eight raw values, compared exactly.
std::optional<TaskStatus> taskStatusFromRawValue(const QString &raw);
// The status a text names exactly; Unknown for any other text.
TaskStatus taskStatusOf(const QString &raw);
// "Ready", "Claimed", ... "Unknown".
QString taskStatusLabel(TaskStatus status);
inline size_t qHash(TaskStatus status, size_t seed = 0) noexcept
{
    return ::qHash(int(status), seed);
}

} // namespace TallowinKit
