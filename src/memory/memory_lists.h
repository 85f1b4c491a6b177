#pragma once

#include "api/list_records.h"

#include <QString>

// The workspace's memory lists as the memory screens read them, each from its start up to the
// screen's limit (`readFirstRecords`): the objects (by the last object's id), the facts (by the
// server's cursor) and the sources' write activity (by position).
namespace MemoryLists {

// The workspace's objects, task cards among them when `includeTasks`.
CursorList objects(const QString &workspaceId, bool includeTasks);
// The workspace's facts, by key.
CursorList facts(const QString &workspaceId);
// Every source's write activity (a row per source), as Activity and the sources view read it.
RecordsReading sourceActivity(const QString &workspaceId);

// The rows one page of the sources' activity asks for at most.
inline constexpr int sourceActivityPage = 100;

} // namespace MemoryLists
