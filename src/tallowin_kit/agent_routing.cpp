/*
 * Works out which agents a message is meant for and how mentions are typed and shown. Ids are
 * reduced to routing keys so that variants of one agent meet; duplicates are then settled by one
 * ranking, which also breaks ties between equally long names in typed text. Mention scanning, both
 * for finding ids and for splitting a body into segments, tries longer names before shorter ones
 * and steps past each match. Nothing is stored between calls, and agent lists are taken as given.
 */
#include "agent_routing.h"

#include "coding_tool_aliases.h"
#include "coordination_contract.h"
#include "text_rules.h"

#include <QCollator>

#include <algorithm>

namespace TallowinKit {

namespace {

bool isOnline(const AgentDTO &agent)
{
    return agent.isOnline();
}

// Case-insensitive match of "@" + name at `pos`, counted in characters of the text.
bool matchesAt(const QString &text, qsizetype pos, const QString &name)
{
    // The "@" itself isn't tested here, so callers check it before calling. An empty name would
    // match at any "@", which is why they leave empty names out.
    const qsizetype length = 1 + name.size();
    if (text.size() - pos < length)
        return false;
    return QStringView(text).mid(pos + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

namespace AgentRouting {

// Compares exactly, so the key should already be lowercased or folded.
bool namesAnAgent(const QString &key)
{
    return !key.isEmpty() && key != CoordinationContract::allAddressee
        && key != CoordinationContract::humanRole;
}

QString canonicalKind(const QString &kind)
{
    return CodingToolAliases::folded(kind);
}

// "Claude-Code" is lowercased, loses "-code" and goes on to canonicalKind as "claude". At most one
// suffix is removed, so "x-cli-agent" is passed on as "x-cli". The reserved addressees return
// early and are never folded.
QString routingKey(const QString &addressee)
{
    const QString key = addressee.trimmed().toLower();
    if (key == CoordinationContract::allAddressee || key == CoordinationContract::humanRole)
        return key;
    for (const auto *suffix : {u"-agent", u"-mcp", u"-code", u"-cli"}) {
        const auto s = QString::fromUtf16(suffix);
        if (key.endsWith(s))
            return canonicalKind(key.left(key.size() - s.size()));
    }
    return canonicalKind(key);
}

// Takes what follows the first ".to_" in lower case: "task.to_Codex" gives "codex", while a type
// that ends in ".to_" gives none.
std::optional<QString> addressee(const QString &type)
{
    const QString lower = type.toLower();
    const auto at = lower.indexOf(u".to_");
    if (at < 0)
        return std::nullopt;
    const QString rest = lower.mid(at + 4);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

std::optional<QString> resolveRecipient(const std::optional<QString> &addressee,
                                        const QList<AgentDTO> &agents)
{
    if (!addressee || TextRules::isBlank(*addressee))
        return std::nullopt;
    const QString id = addressee->trimmed();
    // With an empty roster there is nothing to check against, so the trimmed id is accepted as it
    // is.
    if (agents.isEmpty())
        return id;
    const auto it = std::find_if(agents.begin(), agents.end(),
                                 [&](const AgentDTO &a) { return a.agent_id == id; });
    if (it == agents.end())
        return std::nullopt;
    if (it->kind && CoordinationContract::remoteKinds().contains(it->kind->toLower()))
        return std::nullopt;
    // An offline agent still qualifies when it has a local or server-hosted kind; an agent with
    // neither must be online. Remote kinds were turned away above, even when online.
    if (it->isOnline() || it->localKind() || it->serverHostedKind())
        return id;
    return std::nullopt;
}

// An explicit list is returned unchecked. Otherwise the first of primary and fallback that
// resolves becomes the single recipient, and an empty result means that neither did and no
// broadcast was asked for.
QStringList recipients(const QStringList &explicitList, const std::optional<QString> &primary,
                       const std::optional<QString> &fallback, const QList<AgentDTO> &agents,
                       bool broadcastWhenUnresolved)
{
    if (!explicitList.isEmpty())
        return explicitList;
    if (auto resolved = resolveRecipient(primary, agents))
        return {*resolved};
    if (auto resolved = resolveRecipient(fallback, agents))
        return {*resolved};
    if (broadcastWhenUnresolved)
        return {CoordinationContract::allAddressee};
    return {};
}

// Each test decides only when the two agents differ in it, and the final comparison of ids gives
// distinct ids a fixed order. Used as a sort predicate, so it must stay false for two equal
// agents.
bool isOrderedBefore(const AgentDTO &a, const AgentDTO &b, const QSet<QString> &preferredKinds)
{
    if (a.kind.has_value() != b.kind.has_value())
        return a.kind.has_value();
    if (!preferredKinds.isEmpty()) {
        const bool aPreferred = preferredKinds.contains(canonicalKind(a.agent_id));
        const bool bPreferred = preferredKinds.contains(canonicalKind(b.agent_id));
        if (aPreferred != bPreferred)
            return aPreferred;
    }
    if (isOnline(a) != isOnline(b))
        return isOnline(a);
    // Compared as text, which follows time only while the stamps share one format and zone. A
    // missing stamp becomes the empty string and sorts last.
    const QString aSeen = a.last_seen_at.value_or(QString());
    const QString bSeen = b.last_seen_at.value_or(QString());
    if (aSeen != bSeen)
        return aSeen > bSeen;
    return a.agent_id < b.agent_id;
}

// Between two agents that share a key, having a kind counts first, then an id that already equals
// its routing key: where both reduce to "codex", the id "codex" beats "codex-cli". The general
// ranking settles the rest.
bool isPreferredDuplicate(const AgentDTO &a, const AgentDTO &b)
{
    if (a.hasKind() != b.hasKind())
        return a.hasKind();
    const bool aCanonical = a.agent_id.toLower() == routingKey(a.agent_id);
    const bool bCanonical = b.agent_id.toLower() == routingKey(b.agent_id);
    if (aCanonical != bCanonical)
        return aCanonical;
    return isOrderedBefore(a, b);
}

namespace {
// Keeps one agent per key at the place where the key first appeared. A better duplicate replaces
// the entry there: for A1, B, A2 with A2 preferred, the result is A2, B. The map holds indexes,
// which stay right when the list grows.
template<typename KeyOf> QList<AgentDTO> uniqueBy(const QList<AgentDTO> &agents, KeyOf keyOf)
{
    QList<AgentDTO> kept;
    QHash<QString, qsizetype> slot;
    for (const auto &agent : agents) {
        const QString key = keyOf(agent);
        const auto it = slot.constFind(key);
        if (it == slot.constEnd()) {
            slot.insert(key, kept.size());
            kept.append(agent);
        } else if (isPreferredDuplicate(agent, kept[*it])) {
            kept[*it] = agent;
        }
    }
    return kept;
}
} // namespace

QList<AgentDTO> uniqueByRoutingKey(const QList<AgentDTO> &agents)
{
    return uniqueBy(agents, [](const AgentDTO &a) { return routingKey(a.agent_id); });
}

QList<AgentDTO> uniqueByDisplayName(const QList<AgentDTO> &agents)
{
    return uniqueBy(agents, [](const AgentDTO &a) { return a.display_name.trimmed().toLower(); });
}

QStringList mentionedAgentIDs(const QString &text, const QList<AgentDTO> &agents,
                              const QSet<QString> &preferredKinds)
{
    if (!text.contains(u'@'))
        return {};
    struct Candidate
    {
        qsizetype agent;
        QString name;
        qsizetype length;
    };
    // Each agent can be mentioned by display name or by id, so it may appear twice; both entries
    // lead to the same id.
    QList<Candidate> candidates;
    for (qsizetype i = 0; i < agents.size(); ++i) {
        for (const auto &name : {agents[i].display_name, agents[i].agent_id}) {
            if (!name.isEmpty())
                candidates.append({i, name, TextRules::graphemeCount(name)});
        }
    }
    // Longer names come first, or "@Claude Code" would stop at an agent called "Claude". For names
    // of equal length the ranking decides, so of two agents with the same name the better ranked
    // is mentioned.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto &x, const auto &y) {
        if (x.length != y.length)
            return x.length > y.length;
        return isOrderedBefore(agents[x.agent], agents[y.agent], preferredKinds);
    });
    QStringList ids;
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] != u'@') {
            ++pos;
            continue;
        }
        const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const auto &c) {
            return matchesAt(text, pos, c.name);
        });
        if (match == candidates.end()) {
            ++pos;
            continue;
        }
        const QString &id = agents[match->agent].agent_id;
        // Ids are listed in the order of their first mention, each once.
        if (!ids.contains(id))
            ids.append(id);
        // Moves past the whole name, so an "@" inside it can't start another match.
        pos += 1 + match->name.size();
    }
    return ids;
}

} // namespace AgentRouting

namespace DiscussionMentions {

QStringList mentionIDs(const std::optional<JSONValue> &payload)
{
    if (!payload || !payload->isObject())
        return {};
    const auto mentions = (*payload)[QStringLiteral("mentions")];
    return mentions ? mentions->stringArray() : QStringList();
}

// Looks only at the last "@", which must open the text or follow a space: "hi @cl" gives "cl" and
// "a@b" gives none. A lone "@" gives an empty query, which is not the same as none, and a space
// typed after the name ends the query.
std::optional<QString> activeQuery(const QString &composerText)
{
    const auto at = composerText.lastIndexOf(u'@');
    if (at < 0)
        return std::nullopt;
    if (at > 0 && !composerText[at - 1].isSpace())
        return std::nullopt;
    const QString query = composerText.mid(at + 1);
    for (const QChar c : query) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            return std::nullopt;
    }
    return query;
}

QList<AgentDTO> suggestions(const QString &query, const QList<AgentDTO> &agents)
{
    const QString q = query.trimmed().toLower();
    QList<AgentDTO> candidates;
    for (const auto &agent : agents) {
        // An empty query lets every agent through, so a bare "@" offers the whole list.
        if (q.isEmpty() || agent.display_name.toLower().contains(q)
            || agent.agent_id.toLower().contains(q))
            candidates.append(agent);
    }
    // Runs after the filter, so a better-ranked duplicate that doesn't match the query can't push
    // out one that does.
    candidates = AgentRouting::uniqueByDisplayName(AgentRouting::uniqueByRoutingKey(candidates));
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Online agents come first, then names in the locale's order without regard to case; the
    // stable sort leaves equal names in their earlier order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const auto &a, const auto &b) {
        if (a.isOnline() != b.isOnline())
            return a.isOnline();
        return collator.compare(a.display_name, b.display_name) < 0;
    });
    return candidates;
}

// Only agents in mentionIDs can become mention segments; an "@name" of anyone else stays plain
// text. For "Hi @Ann!" with Ann mentioned, the result is the text "Hi ", the mention of Ann and
// the text "!".
QList<MentionSegment> segments(const QString &body, const QStringList &mentionIDs,
                               const QList<AgentDTO> &agents)
{
    QList<AgentDTO> mentioned;
    for (const auto &id : mentionIDs) {
        const auto it = std::find_if(agents.begin(), agents.end(),
                                     [&](const AgentDTO &a) { return a.agent_id == id; });
        if (it != agents.end() && !it->display_name.isEmpty())
            mentioned.append(*it);
    }
    if (mentioned.isEmpty()) {
        if (body.isEmpty())
            return {};
        return {MentionSegment::text(body)};
    }
    std::stable_sort(mentioned.begin(), mentioned.end(), [](const auto &a, const auto &b) {
        return TextRules::graphemeCount(a.display_name) > TextRules::graphemeCount(b.display_name);
    });
    QList<MentionSegment> result;
    QString pending;
    qsizetype pos = 0;
    while (pos < body.size()) {
        // Points into the mentioned list, which must not change during the scan.
        const AgentDTO *match = nullptr;
        if (body[pos] == u'@') {
            for (const auto &agent : mentioned) {
                if (matchesAt(body, pos, agent.display_name)) {
                    match = &agent;
                    break;
                }
            }
        }
        if (!match) {
            pending.append(body[pos]);
            ++pos;
            continue;
        }
        // Text gathered so far goes out before the mention to keep the body's order, and the
        // exchange empties the buffer for the next stretch.
        if (!pending.isEmpty())
            result.append(MentionSegment::text(std::exchange(pending, QString())));
        result.append(MentionSegment::mention(*match));
        pos += 1 + match->display_name.size();
    }
    if (!pending.isEmpty())
        result.append(MentionSegment::text(pending));
    return result;
}

} // namespace DiscussionMentions

} // namespace TallowinKit
