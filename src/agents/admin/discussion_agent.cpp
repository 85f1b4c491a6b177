/*
 * Decodes roster rows from JSON and decides which of them count as agents. fromJson rejects a
 * whole row on one malformed member it reads, so later code can rely on the types. dedupedRoster
 * drops rows that fail takesPart, groups the rest by canonicalAgentID and lets isPreferred settle
 * duplicates. Kinds are trimmed and lowercased before each lookup, while the stored kind stays as
 * received.
 */
#include "discussion_agent.h"

#include "agents/providers/provider_registry.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

#include <QHash>
#include <QJsonArray>

namespace {

// Reads an optional member: absent or null is none; a value of another type fails.
bool readOptionalString(const QJsonObject &json, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readString(const QJsonObject &json, const QString &key, QString &out)
{
    // An absent member is undefined and fails like a wrong type; an empty string passes.
    const QJsonValue value = json.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// Always returns a value, even a half-filled one after a failure, so the caller must check ok
// before using the row.
std::optional<DiscussionAgent::HostedBy> readHostedBy(const QJsonObject &json, bool &ok)
{
    DiscussionAgent::HostedBy host;
    ok = readString(json, QStringLiteral("host_id"), host.hostId)
        && readString(json, QStringLiteral("name"), host.name)
        && readOptionalString(json, QStringLiteral("platform"), host.platform);
    return host;
}

std::optional<DiscussionAgent::Remote> readRemote(const QJsonObject &json, bool &ok)
{
    DiscussionAgent::Remote remote;
    ok = readString(json, QStringLiteral("room_id"), remote.roomId)
        && readOptionalString(json, QStringLiteral("last_checked_in_at"), remote.lastCheckedInAt)
        && readString(json, QStringLiteral("state"), remote.state);
    return remote;
}

std::optional<QString> providerKindOf(const std::optional<QString> &kind,
                                      const ProviderRegistry &providers, ProviderKind wanted)
{
    if (!kind)
        return std::nullopt;
    const QString lowered = kind->trimmed().toLower();
    // A kind the registry doesn't list and a kind listed under the other provider type both give
    // none.
    const std::optional<ProviderDescriptor> row = providers.find(lowered);
    return row && row->kind == wanted ? std::optional<QString>(lowered) : std::nullopt;
}

} // namespace

std::optional<QString> DiscussionAgent::cliKind() const
{
    if (!kind)
        return std::nullopt;
    // The result is the normalised text, not the stored one, so callers can compare it directly.
    const QString normalised = kind->trimmed().toLower();
    return TallowinKit::CoordinationContract::isCLIAgentKind(normalised)
        ? std::optional<QString>(normalised)
        : std::nullopt;
}

std::optional<QString>
DiscussionAgent::embeddedProviderKind(const ProviderRegistry &providers) const
{
    return providerKindOf(kind, providers, ProviderKind::Embedded);
}

std::optional<QString> DiscussionAgent::cloudProviderKind(const ProviderRegistry &providers) const
{
    return providerKindOf(kind, providers, ProviderKind::Cloud);
}

std::optional<DiscussionAgent> DiscussionAgent::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    DiscussionAgent agent;
    // The chain stops at the first bad member; the partly filled agent is then discarded.
    bool ok = readString(json, QStringLiteral("id"), agent.id)
        && readString(json, QStringLiteral("agent_id"), agent.agentId)
        && readString(json, QStringLiteral("display_name"), agent.displayName)
        && readOptionalString(json, QStringLiteral("status"), agent.status)
        && readOptionalString(json, QStringLiteral("last_seen_at"), agent.lastSeenAt)
        && readOptionalString(json, QStringLiteral("checked_in_at"), agent.checkedInAt)
        && readOptionalString(json, QStringLiteral("effective_status"), agent.effectiveStatus)
        && readOptionalString(json, QStringLiteral("kind"), agent.kind)
        && readOptionalString(json, QStringLiteral("model"), agent.model)
        && readOptionalString(json, QStringLiteral("avatar_color"), agent.avatarColor)
        && readOptionalString(json, QStringLiteral("reasoning_effort"), agent.reasoningEffort);
    if (!ok)
        return std::nullopt;

    const QJsonValue roles = json.value(QStringLiteral("roles"));
    if (roles.isArray()) {
        // One entry that is not a string rejects the whole row. An empty array gives a present but
        // empty list, which differs from the none of an absent or null member.
        QStringList names;
        for (const QJsonValue &role : roles.toArray()) {
            if (!role.isString())
                return std::nullopt;
            names << role.toString();
        }
        agent.roles = names;
    } else if (!roles.isUndefined() && !roles.isNull()) {
        return std::nullopt;
    }

    const QJsonValue hostedBy = json.value(QStringLiteral("hosted_by"));
    if (hostedBy.isObject()) {
        agent.hostedBy = readHostedBy(hostedBy.toObject(), ok);
        if (!ok)
            return std::nullopt;
    } else if (!hostedBy.isUndefined() && !hostedBy.isNull()) {
        return std::nullopt;
    }

    const QJsonValue remote = json.value(QStringLiteral("remote"));
    if (remote.isObject()) {
        // ok is reused from the checks above; it was true on arrival, and readRemote overwrites
        // it.
        agent.remote = readRemote(remote.toObject(), ok);
        if (!ok)
            return std::nullopt;
    } else if (!remote.isUndefined() && !remote.isNull()) {
        return std::nullopt;
    }
    return agent;
}

bool DiscussionAgent::isPreferred(const DiscussionAgent &kept) const
{
    // Online status outranks the time: an online row beats an offline one that was seen later.
    if (isOnline() != kept.isOnline())
        return isOnline();
    // A missing time becomes an empty text, which sorts before any other. The times are compared
    // as text, so their order is the order in time only while they share one sortable format.
    const QString seen = lastSeenAt.value_or(QString());
    const QString keptSeen = kept.lastSeenAt.value_or(QString());
    if (seen != keptSeen)
        return keptSeen < seen;
    // Reached only on a full tie. A row with a canonical id replaces the kept one even if that is
    // canonical too, so the later of two such rows wins.
    return agentId == canonicalAgentID(agentId);
}

bool DiscussionAgent::takesPart(const ProviderKindCheck &isProviderKind) const
{
    // Normalised first, so " Human " is dropped like "human". A row without a kind never takes
    // part.
    const QString id = agentId.trimmed().toLower();
    if (id == QStringLiteral("all") || id == QStringLiteral("human") || !kind)
        return false;
    const QString lowered = kind->trimmed().toLower();
    return TallowinKit::CoordinationContract::isCLIAgentKind(lowered) || isProviderKind(lowered)
        || TallowinKit::CoordinationContract::isServerHostedKind(lowered);
}

QList<DiscussionAgent> DiscussionAgent::dedupedRoster(const QList<DiscussionAgent> &agents,
                                                      const ProviderKindCheck &isProviderKind)
{
    QList<DiscussionAgent> result;
    // Maps a canonical id to its position in result. Positions stay valid as the list grows, where
    // pointers to its elements might not.
    QHash<QString, qsizetype> indexByCanonical;
    for (const DiscussionAgent &agent : agents) {
        if (!agent.takesPart(isProviderKind))
            continue;
        const QString canonical = canonicalAgentID(agent.agentId);
        const auto found = indexByCanonical.constFind(canonical);
        if (found == indexByCanonical.cend()) {
            indexByCanonical.insert(canonical, result.size());
            result << agent;
        } else if (agent.isPreferred(result.at(*found))) {
            // The winner takes over the slot of the first row with its identity. Rows A offline,
            // B, A online give A online, then B.
            result[*found] = agent;
        }
    }
    return result;
}

QList<DiscussionAgent> filterAgents(const QList<DiscussionAgent> &agents,
                                    const std::optional<QSet<QString>> &allowed)
{
    // No set means no filter, while an empty set keeps nothing.
    if (!allowed)
        return agents;
    QList<DiscussionAgent> kept;
    for (const DiscussionAgent &agent : agents) {
        // Only the agent's side is made canonical here, so the set must already hold canonical
        // ids.
        if (allowed->contains(canonicalAgentID(agent.agentId)))
            kept.append(agent);
    }
    return kept;
}
