#include "ui/memory/memory_names.h"

#include "discussion/object_naming_store.h"
#include "realtime/workspace_roster_store.h"

ObjectNames MemoryNames::objectNames() const
{
    ObjectNames names;
    const ObjectNamingStore *store = &objects;
    const WorkspaceRosterStore *agents = &roster;
    names.roomName = [store](const QString &roomId) -> std::optional<QString> {
        const std::optional<ObjectNamingStore::Naming> naming = store->naming(roomId);
        return naming ? naming->title : std::nullopt;
    };
    names.agentName = [agents](const QString &agentId) {
        return WorkspaceRosterStore::displayName(agentId, agents->agents());
    };
    return names;
}

void MemoryNames::want(const QStringList &roomIds) const
{
    if (!roomIds.isEmpty())
        objects.prefetch(roomIds);
}

void MemoryNames::follow(QObject *context, const std::function<void()> &redraw) const
{
    QObject::connect(&objects, &ObjectNamingStore::resolvedChanged, context, redraw);
    QObject::connect(&roster, &WorkspaceRosterStore::agentsChanged, context, redraw);
}
