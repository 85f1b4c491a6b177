/*
 * Downgrades agents reported online to offline when this host's own knowledge contradicts the
 * report; remote kinds and agents already offline pass through unchanged. Before the first sync
 * liveIDs proves nothing, so only CLI kinds are treated as stale.
 */
#include "local_host_presence.h"

#include "agents/agent_id.h"
#include "api/realtime/contract_kinds.h"

QList<DiscussionAgent> LocalHostPresence::reconcile(const QList<DiscussionAgent> &agents) const
{
    QList<DiscussionAgent> result;
    result.reserve(agents.size());
    for (DiscussionAgent agent : agents) {
        const std::optional<QString> kind
            = agent.kind ? std::optional<QString>(agent.kind->trimmed().toLower()) : std::nullopt;
        if (agent.isOnline() && !(kind && ContractKinds::isRemoteKind(*kind))) {
            bool stale = false;
            if (hasSynced) {
                // A missing hostedBy counts as hosted here; an agent on another host keeps its
                // status although liveIDs lacks it.
                const bool hostedHere = !agent.hostedBy || agent.hostedBy->hostId == localHostId;
                stale = !liveIDs.contains(canonicalAgentID(agent.agentId)) && hostedHere;
            } else {
                stale = kind && ContractKinds::isCLIAgentKind(*kind);
            }
            if (stale)
                agent.effectiveStatus = QStringLiteral("offline");
        }
        result << agent;
    }
    return result;
}
