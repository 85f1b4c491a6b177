#include "feed_mentions.h"

#include "feed_labels.h"

#include "foundation/text_trimming.h"

#include "tallowin_kit/coordination_contract.h"

#include <QCollator>

#include <algorithm>

using TallowinKit::CoordinationEvent;
using TallowinKit::JSONValue;
namespace Contract = TallowinKit::CoordinationContract;

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-';
}

QString normalisedKind(const DiscussionAgent &agent)
{
    return agent.kind.value_or(QString()).trimmed().toLower();
}

bool hasCLIKind(const DiscussionAgent &agent)
{
    return agent.cliKind().has_value();
}

QString displayNameKey(const DiscussionAgent &agent)
{
    return agent.displayName.trimmed().toLower();
}

} // namespace

QStringList mentionIDs(const std::optional<JSONValue> &payload)
{
    if (!payload)
        return {};
    const std::optional<JSONValue> mentions = (*payload)[QStringLiteral("mentions")];
    return mentions ? mentions->stringArray() : QStringList();
}

QString replacingMentionIDs(const QString &piece,
                            const QList<std::pair<QString, QString>> &replacements)
{
    if (!piece.contains(QLatin1Char('@')))
        return piece;
    QString output;
    output.reserve(piece.size());
    qsizetype i = 0;
    while (i < piece.size()) {
        const QChar c = piece.at(i);
        const bool mentionStart = c == u'@' && (i == 0 || !isNameCharacter(piece.at(i - 1)));
        bool replaced = false;
        if (mentionStart) {
            for (const auto &[id, name] : replacements) {
                const qsizetype end = i + 1 + id.size();
                if (id.isEmpty() || end > piece.size())
                    continue;
                if (QStringView(piece).sliced(i + 1, id.size()).compare(id, Qt::CaseInsensitive)
                    != 0)
                    continue;
                if (end < piece.size() && isNameCharacter(piece.at(end)))
                    continue;
                output += QLatin1Char('@') + name;
                i = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            output += c;
            ++i;
        }
    }
    return output;
}

QString mentionDisplayText(const QString &body, const QStringList &mentions,
                           const AgentsByClientID &agentsByClientID,
                           const QHash<QString, QString> &names)
{
    if (mentions.isEmpty() || !body.contains(QLatin1Char('@')))
        return body;
    QStringList ids = mentions;
    std::stable_sort(ids.begin(), ids.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QList<std::pair<QString, QString>> replacements;
    for (const QString &id : std::as_const(ids)) {
        const QString key = canonicalClientID(id);
        QString name;
        if (const auto agent = agentsByClientID.constFind(key); agent != agentsByClientID.cend())
            name = agent->displayName;
        else
            name = names.value(key);
        name = trimSpacesAndTabs(name);
        if (!name.isEmpty())
            replacements.append({id, name});
    }
    if (replacements.isEmpty())
        return body;
    QStringList pieces = body.split(QLatin1Char('`'));
    for (qsizetype i = 0; i < pieces.size(); i += 2)
        pieces[i] = replacingMentionIDs(pieces.at(i), replacements);
    return pieces.join(QLatin1Char('`'));
}

std::optional<QString> coordinatorMention(const std::optional<QString> &candidate,
                                          const QList<DiscussionAgent> &agents)
{
    if (!candidate)
        return std::nullopt;
    const QString id = candidate->trimmed();
    if (id.isEmpty())
        return std::nullopt;
    if (agents.isEmpty())
        return id;
    const auto agent = std::find_if(agents.cbegin(), agents.cend(),
                                    [&id](const DiscussionAgent &a) { return a.agentId == id; });
    if (agent == agents.cend())
        return std::nullopt;
    const QString kind = normalisedKind(*agent);
    if (agent->kind && Contract::isRemoteKind(kind))
        return std::nullopt;
    if (agent->isOnline() || hasCLIKind(*agent)
        || (agent->kind && Contract::isServerHostedKind(kind)))
        return id;
    return std::nullopt;
}

bool mentionablePreference(const DiscussionAgent &newcomer, const DiscussionAgent &kept)
{
    if (newcomer.isOnline() != kept.isOnline())
        return newcomer.isOnline();
    if (hasCLIKind(newcomer) != hasCLIKind(kept))
        return hasCLIKind(newcomer);
    const auto inferred
        = [](const DiscussionAgent &a) { return a.id.startsWith(QLatin1String("inferred_")); };
    if (inferred(newcomer) != inferred(kept))
        return !inferred(newcomer);
    const bool newcomerColour = normalizedHexColor(newcomer.avatarColor).has_value();
    const bool keptColour = normalizedHexColor(kept.avatarColor).has_value();
    return newcomerColour && !keptColour;
}

void sortAgentsByDisplayName(QList<DiscussionAgent> &agents)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(agents.begin(), agents.end(),
                     [&collator](const DiscussionAgent &a, const DiscussionAgent &b) {
                         return collator.compare(a.displayName, b.displayName) < 0;
                     });
}

QList<DiscussionAgent> buildMentionableAgents(const QList<DiscussionAgent> &agents,
                                              const QList<CoordinationEvent> &events,
                                              const std::optional<QString> &currentUserId)
{
    // Roster rows by lower-cased agent id (a later row replaces an earlier one), in first-seen
    // order, then the senders the roster lacks.
    QList<DiscussionAgent> byId;
    QHash<QString, qsizetype> indexById;
    for (const DiscussionAgent &agent : agents) {
        const QString key = agent.agentId.toLower();
        if (const auto found = indexById.constFind(key); found != indexById.cend()) {
            byId[*found] = agent;
        } else {
            indexById.insert(key, byId.size());
            byId.append(agent);
        }
    }
    SenderDirectory directory;
    directory.agents = agentsByClientID(agents);
    directory.currentUserId = currentUserId;
    for (const CoordinationEvent &event : events) {
        const SenderAttribution sender = senderName(event, directory);
        if (sender.role != DiscussionRole::Agent)
            continue;
        const QString key = canonicalClientID(typeSender(event).value_or(event.source));
        if (key.isEmpty() || indexById.contains(key))
            continue;
        DiscussionAgent inferred;
        inferred.id = QStringLiteral("inferred_") + key;
        inferred.agentId = key;
        inferred.displayName = sender.name;
        indexById.insert(key, byId.size());
        byId.append(inferred);
    }

    QList<DiscussionAgent> kept;
    QHash<QString, qsizetype> indexByName;
    for (const DiscussionAgent &agent : std::as_const(byId)) {
        const QString name = displayNameKey(agent);
        if (const auto found = indexByName.constFind(name); found == indexByName.cend()) {
            indexByName.insert(name, kept.size());
            kept.append(agent);
        } else if (mentionablePreference(agent, kept.at(*found))) {
            kept[*found] = agent;
        }
    }
    sortAgentsByDisplayName(kept);
    return kept;
}
