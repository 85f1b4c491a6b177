/*
 * Works out whom a coordination event addresses, in two ways that read the same sources: the
 * task's owner, the payload's mentions, the suffix of the event type and the payload's target
 * keys. intendedTargets gathers the names from all of them unless an owner or "all" settles it
 * first. eligibleTargets instead goes down the sources in that order and stops at the first that
 * yields an eligible agent. Both are pure functions of the event and the directory.
 */
#include "agents/terminal/event_targets.h"

#include "foundation/agent_id.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The order matters to eligibleTargets, which takes the first key that leads to an eligible agent.
const char *const payloadTargetKeys[] = {"to", "assignee", "target_agent"};

// An owner that is blank after trimming counts as no owner, so the other sources are asked.
std::optional<QString> taskOwner(const EventAddress &event, const TargetDirectory &directory)
{
    if (!event.taskId)
        return std::nullopt;
    const auto it = directory.taskOwners.constFind(*event.taskId);
    if (it == directory.taskOwners.cend())
        return std::nullopt;
    const QString owner = it->trimmed();
    return owner.isEmpty() ? std::nullopt : std::optional<QString>(owner);
}

QStringList mentions(const EventAddress &event)
{
    QStringList out;
    if (!event.payload || !event.payload->isObject())
        return out;
    const QJsonValue value = event.payload->toObject().value(QLatin1String("mentions"));
    if (!value.isArray())
        return out;
    for (const QJsonValue &element : value.toArray()) {
        if (element.isString())
            out << element.toString();
    }
    return out;
}

std::optional<QString> payloadString(const EventAddress &event, const char *key)
{
    if (!event.payload || !event.payload->isObject())
        return std::nullopt;
    const QJsonValue value = event.payload->toObject().value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The type is lowercased first, so the suffix is too: "task.to_Claude" has ".to_" at 4, and the
// text from 8 on gives "claude".
QString typeSuffix(const EventAddress &event)
{
    const QString type = event.type.toLower();
    const qsizetype at = type.indexOf(QLatin1String(".to_"));
    return at < 0 ? QString() : type.mid(at + 4);
}

// A roster id goes before a display name, so an agent whose display name equals another's id
// cannot take its events. The text comes back as written, not in canonical form, and an unknown
// name is kept.
QString resolve(const QString &written, const TargetDirectory &directory)
{
    if (directory.rosterIds.contains(canonicalAgentID(written)))
        return written;
    const auto it = directory.nameIndex.constFind(written.toLower());
    return it == directory.nameIndex.cend() ? written : *it;
}

// Keeps the first of equal entries and their order, which a set would lose.
QStringList withoutDuplicates(const QStringList &list)
{
    QStringList out;
    for (const QString &entry : list) {
        if (!out.contains(entry))
            out << entry;
    }
    return out;
}

} // namespace

IntendedTargets intendedTargets(const EventAddress &event, const TargetDirectory &directory)
{
    // An owner settles the matter alone, even when the mentions say "all".
    if (const auto owner = taskOwner(event, directory))
        return {{*owner}, false};
    QStringList collected;
    for (const QString &mention : mentions(event)) {
        if (mention.toLower() == QLatin1String("all"))
            return {{}, true};
        collected << resolve(mention, directory);
    }
    if (const QString suffix = typeSuffix(event); !suffix.isEmpty())
        collected << suffix;
    for (const char *key : payloadTargetKeys) {
        if (const auto value = payloadString(event, key))
            collected << resolve(*value, directory);
    }
    // Catches an "all" that came from the type suffix or a payload key; the loop above saw only
    // the mentions.
    for (const QString &entry : collected) {
        if (canonicalAgentID(entry) == QLatin1String("all"))
            return {{}, true};
    }
    // Human addressees are not agents. An event meant only for them ends as an empty list with
    // addressesAll false, which differs from addressing everyone.
    collected.removeIf([](const QString &entry) {
        const QString id = canonicalAgentID(entry);
        return id == QLatin1String("human") || id == QLatin1String("human.message");
    });
    return {withoutDuplicates(collected), false};
}

QStringList eligibleTargets(const EventAddress &event, const QSet<QString> &eligible,
                            const TargetDirectory &directory)
{
    if (eligible.isEmpty())
        return {};
    // Unlike in intendedTargets, an owner who is not eligible does not end the search: the
    // mentions and the rest are still tried.
    if (const auto owner = taskOwner(event, directory)) {
        if (eligible.contains(*owner))
            return {*owner};
        if (eligible.contains(canonicalAgentID(*owner)))
            return {canonicalAgentID(*owner)};
    }
    const QStringList mentioned = mentions(event);
    for (const QString &mention : mentioned) {
        if (mention.toLower() == QLatin1String("all")) {
            const QString sender = canonicalAgentID(event.source);
            QStringList everyone;
            for (const QString &id : eligible) {
                // The sender does not get its own broadcast; canonical ids are compared so that
                // another spelling of the sender is left out too. The sort gives a stable order,
                // as a QSet has none.
                if (canonicalAgentID(id) != sender)
                    everyone << id;
            }
            everyone.sort();
            return everyone;
        }
    }
    QStringList taken;
    for (const QString &mention : mentioned) {
        if (eligible.contains(mention)) {
            // A mention that is the id of a roster agent means that agent, though it is not
            // eligible now. Looking it up as a display name could hand the event to someone else.
            taken << mention;
        } else if (directory.rosterIds.contains(canonicalAgentID(mention))) {
            continue;
        } else if (const auto it = directory.nameIndex.constFind(mention.toLower());
                   it != directory.nameIndex.cend() && eligible.contains(*it)) {
            taken << *it;
        }
    }
    if (!taken.isEmpty())
        return withoutDuplicates(taken);
    if (const QString suffix = typeSuffix(event); !suffix.isEmpty() && eligible.contains(suffix))
        return {suffix};
    for (const char *key : payloadTargetKeys) {
        const auto value = payloadString(event, key);
        if (!value)
            continue;
        // The same three steps as for mentions: an eligible id, then a roster id that is passed
        // over, then a display name.
        if (eligible.contains(*value))
            return {*value};
        if (directory.rosterIds.contains(canonicalAgentID(*value)))
            continue;
        if (const auto it = directory.nameIndex.constFind(value->toLower());
            it != directory.nameIndex.cend() && eligible.contains(*it))
            return {*it};
    }
    return {};
}
