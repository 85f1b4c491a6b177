#pragma once

#include "api/list_records.h"

#include <QString>

// The workspace's memory lists as the memory screens read them, each from its start up to the
// screen's limit (`readFirstRecords`): the objects (by the last object's id) and the facts (by
// the server's cursor).
namespace MemoryLists {

// The workspace's objects, task cards among them when `includeTasks`.
CursorList objects(const QString &workspaceId, bool includeTasks);
// The workspace's facts, by key.
CursorList facts(const QString &workspaceId);

} // namespace MemoryLists
