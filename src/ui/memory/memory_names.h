#pragma once

#include "ui/kit/object_naming.h"

#include <QStringList>

#include <functional>

class ObjectNamingStore;
class QObject;
class WorkspaceRosterStore;

// Where the memory screens take the names of what memory stores by key: rooms' titles from the
// shared object names (asked for as the screens need them), agents' names from the workspace
// roster. A screen redraws its names as either changes.
struct MemoryNames
{
    ObjectNamingStore &objects;
    const WorkspaceRosterStore &roster;

    // The names, read from both while they live.
    ObjectNames objectNames() const;
    // Asks for the titles of these rooms.
    void want(const QStringList &roomIds) const;
    // Calls `redraw` while `context` lives, whenever a name became known.
    void follow(QObject *context, const std::function<void()> &redraw) const;
    // Makes the shared object names read every title as these screens do (`ObjectNaming`), so
    // a conversation that mentions an object names it as Objects and Memory do.
    void installTitling() const;
};
