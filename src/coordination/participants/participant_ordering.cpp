/*
 * Reduces a participant list to one agent per persona and tests room membership through personas.
 * orderedParticipants asks participantPrecedes whether a later agent should replace the one
 * already kept. Lookups go through canonicalAgentID, so the keys of personaByAgent and the entries
 * of preferred must already be canonical, while isRoomMember converts its ids itself.
 */
#include "participant_ordering.h"

#include "coordination/board/coordination_records.h"
#include "foundation/agent_id.h"

#include <QDateTime>

namespace {

// A missing timestamp and an unparseable one both become an invalid QDateTime, which
// participantPrecedes ranks last.
QDateTime lastSeenOf(const DiscussionAgent &agent)
{
    if (!agent.lastSeenAt)
        return {};
    return parseTimestamp(*agent.lastSeenAt).value_or(QDateTime());
}

} // namespace

bool participantPrecedes(const DiscussionAgent &a, const DiscussionAgent &b,
                         const QSet<QString> &preferred)
{
    if (a.isOnline() != b.isOnline())
        return a.isOnline();
    const bool aPreferred = preferred.contains(canonicalAgentID(a.agentId));
    if (aPreferred != preferred.contains(canonicalAgentID(b.agentId)))
        return aPreferred;
    const QDateTime aSeen = lastSeenOf(a);
    const QDateTime bSeen = lastSeenOf(b);
    // Equal agents give false in both directions, so a tie in orderedParticipants keeps the
    // earlier agent.
    if (!aSeen.isValid())
        return false;
    return !bSeen.isValid() || aSeen > bSeen;
}

QList<DiscussionAgent> orderedParticipants(const QList<DiscussionAgent> &agents,
                                           const QHash<QString, QString> &personaByAgent,
                                           const QSet<QString> &preferred)
{
    QList<DiscussionAgent> result;
    QHash<QString, qsizetype> keptByPersona; // persona -> position in the result
    for (const DiscussionAgent &agent : agents) {
        const auto persona = personaByAgent.constFind(canonicalAgentID(agent.agentId));
        if (persona == personaByAgent.cend()) {
            result << agent;
            continue;
        }
        const auto kept = keptByPersona.constFind(*persona);
        if (kept == keptByPersona.cend()) {
            // The stored index stays valid because result is only appended to or overwritten in
            // place. Given an offline agent of a persona, an agent without one, then an online
            // agent of the first persona, the third replaces the first at index 0 and the list has
            // two entries.
            keptByPersona.insert(*persona, result.size());
            result << agent;
        } else if (participantPrecedes(agent, result.at(*kept), preferred)) {
            result[*kept] = agent;
        }
    }
    return result;
}

bool isRoomMember(const DiscussionAgent &agent, const QSet<QString> &ids,
                  const QHash<QString, QString> &personaByAgent)
{
    const QString key = canonicalAgentID(agent.agentId);
    QSet<QString> canon;
    for (const QString &id : ids)
        canon.insert(canonicalAgentID(id));
    if (canon.contains(key))
        return true;
    // The agent's own id has just failed to match, so without a persona it cannot be a member.
    const auto persona = personaByAgent.constFind(key);
    if (persona == personaByAgent.cend())
        return false;
    for (const QString &id : std::as_const(canon)) {
        if (personaByAgent.value(id) == *persona)
            return true;
    }
    return false;
}
