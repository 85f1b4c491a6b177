/*
 * Converts a saved team to and from the content map of a workspace memory object, and reduces a
 * list of teams to one per identity. The writer stores its arguments as given; the checks sit in
 * decode, which drops unusable entries one by one and rejects the object only for a wrong type,
 * absent content or no agents. Deduplication then works on the decoded local id, name and update
 * time.
 */
#include "team_object.h"

#include "agent_routing.h"

#include <cmath>

namespace TallowinKit::TeamObject {

QVariantMap content(const QString &localId, const QString &name, const QStringList &agentIds,
                    const QStringList &roomIds, const QMap<QString, QStringList> &agentIdsByRoom,
                    const QMap<QString, qint64> &avatars,
                    const QMap<QString, QMap<QString, QString>> &personas)
{
    // These four keys are written even when empty. An empty agent list makes an object that decode
    // refuses.
    QVariantMap map {{Key::teamId, localId},
                     {Key::name, name},
                     {Key::agentIds, agentIds},
                     {Key::roomIds, roomIds}};
    if (!agentIdsByRoom.isEmpty()) {
        QVariantMap rooms;
        for (auto it = agentIdsByRoom.cbegin(); it != agentIdsByRoom.cend(); ++it)
            rooms.insert(it.key(), it.value());
        map.insert(Key::agentIdsByRoom, rooms);
    }
    if (!avatars.isEmpty()) {
        QVariantMap numbers;
        for (auto it = avatars.cbegin(); it != avatars.cend(); ++it)
            numbers.insert(it.key(), it.value());
        map.insert(Key::avatars, numbers);
    }
    if (!personas.isEmpty()) {
        QVariantMap all;
        for (auto it = personas.cbegin(); it != personas.cend(); ++it) {
            QVariantMap attributes;
            for (auto a = it.value().cbegin(); a != it.value().cend(); ++a)
                attributes.insert(a.key(), a.value());
            all.insert(it.key(), attributes);
        }
        map.insert(Key::personas, all);
    }
    return map;
}

std::optional<TeamDTO> decode(const MemoryObjectDTO &object)
{
    // Listings can mix object types, so a mismatch is an ordinary nullopt, not an error.
    if (object.type != type || !object.content)
        return std::nullopt;
    const auto &content = object.content;
    const auto member = [&](const QString &key) { return (*content)[key]; };
    TeamDTO team;
    if (const auto agents = member(Key::agentIds))
        team.agentIds = agents->stringArray();
    if (team.agentIds.isEmpty())
        return std::nullopt;
    // The name falls back from the content to the object's title, then to "Team".
    team.name
        = stringMember(content, Key::name).value_or(object.title.value_or(QStringLiteral("Team")));
    if (const auto avatars = member(Key::avatars)) {
        const auto members = avatars->objectDictionary().value_or(JSONValue::Object());
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            const auto number = it.value().intValue();
            // Zero, negative and non-integer numbers are skipped, leaving that agent without an
            // avatar entry. Keys that share a canonical kind share one entry, and the last one
            // read wins.
            if (number && *number > 0)
                team.avatars.insert(AgentRouting::canonicalKind(it.key()), *number);
        }
    }
    if (const auto rooms = member(Key::agentIdsByRoom)) {
        const auto members = rooms->objectDictionary().value_or(JSONValue::Object());
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            if (!it.value().arrayValue())
                continue;
            const QStringList agents = it.value().stringArray();
            // A room with an empty list gets no entry, so a stored {"r1": []} reads back like a
            // room never listed.
            if (!agents.isEmpty())
                team.agentIdsByRoom.insert(it.key(), agents);
        }
    }
    if (const auto personas = member(Key::personas)) {
        const auto members = personas->objectDictionary().value_or(JSONValue::Object());
        for (auto it = members.cbegin(); it != members.cend(); ++it) {
            QMap<QString, QString> attributes;
            const auto inner = it.value().objectDictionary().value_or(JSONValue::Object());
            for (auto a = inner.cbegin(); a != inner.cend(); ++a) {
                const auto text = a.value().stringValue();
                if (text && !text->isEmpty())
                    attributes.insert(a.key(), *text);
            }
            // Added only once some attribute has survived, so a persona whose values are all empty
            // or not text leaves no key.
            if (!attributes.isEmpty())
                team.personas.insert(AgentRouting::canonicalKind(it.key()), attributes);
        }
    }
    // Without a stored team id the object's own id stands in, which keeps such teams apart in
    // deduplicated.
    team.localId = stringMember(content, Key::teamId).value_or(object.id);
    if (const auto rooms = member(Key::roomIds))
        team.roomIds = rooms->stringArray();
    team.id = object.id;
    team.updatedAt = object.updated_at;
    return team;
}

// Each team keeps the position where its key first appeared, even when a later entry replaces its
// contents.
QList<TeamDTO> deduplicated(const QList<TeamDTO> &teams)
{
    QList<TeamDTO> kept;
    QHash<QString, qsizetype> slot;
    for (const auto &team : teams) {
        const QString local = team.localId.trimmed();
        // The prefixes keep the two kinds of key apart: a team with local id "ops" never merges
        // with one that has no local id and is named "Ops". Case and outer spaces are ignored in
        // both.
        const QString key = local.isEmpty()
            ? QStringLiteral("name:") + team.name.trimmed().toLower()
            : QStringLiteral("id:") + local.toLower();
        const auto it = slot.constFind(key);
        if (it == slot.constEnd()) {
            slot.insert(key, kept.size());
            kept.append(team);
        } else if (!(team.updatedAt.value_or(QString())
                     < kept[*it].updatedAt.value_or(QString()))) {
            // Times are compared as text, and a missing one counts as empty, so it loses to any
            // dated entry. On a tie the later entry in the list wins.
            kept[*it] = team;
        }
    }
    return kept;
}

} // namespace TallowinKit::TeamObject
