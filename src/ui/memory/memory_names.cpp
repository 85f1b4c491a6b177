/*
 * Turns the object name store and the agent roster into lookup functions for the memory screens,
 * and installs the same title reading in the shared store. The lookups query the stores at each
 * call, so a name that arrives later is found without building them again.
 */
#include "ui/memory/memory_names.h"

#include "discussion/object_naming_store.h"
#include "memory/memory_home.h"
#include "realtime/workspace_roster_store.h"

ObjectNames MemoryNames::objectNames() const
{
    ObjectNames names;
    // The lambdas capture pointers to the stores and not this, so the result may outlive the
    // MemoryNames it came from, but not the stores.
    const ObjectNamingStore *store = &objects;
    const WorkspaceRosterStore *agents = &roster;
    names.roomName = [store](const QString &roomId) -> std::optional<QString> {
        const std::optional<ObjectNamingStore::Naming> naming = store->naming(roomId);
        // Empty both while the room is unresolved and when its naming carries no title.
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

namespace {

// A title whose type is not known (a message's own word for what it links) is read as a fact
// when it is one of the keys the program keeps its facts under.
QString factOrStated(const QString &type, const QString &storedTitle)
{
    return type.isEmpty() && FactReading::isProgramKey(storedTitle.trimmed())
        ? QStringLiteral("fact")
        : type;
}

} // namespace

void MemoryNames::installTitling() const
{
    ObjectTitling &titling = objects.titling();
    // Captures a copy because the store keeps this function after the call ends.
    titling.title = [names = *this](const QString &type, const QString &storedTitle) {
        if (storedTitle.trimmed().isEmpty())
            return storedTitle;
        return ObjectNaming::title(factOrStated(type, storedTitle), storedTitle,
                                   names.objectNames());
    };
    // Names the rooms a title depends on; titles not read as facts depend on none.
    titling.namedBy = [](const QString &type, const QString &storedTitle) {
        return factOrStated(type, storedTitle) == QLatin1String("fact")
            ? FactReading::roomIds(MemoryFactDTO {.key = storedTitle.trimmed()})
            : QStringList();
    };
}
