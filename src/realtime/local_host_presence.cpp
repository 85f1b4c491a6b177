/*
 * Corrects the server's roster against the agents known to run on this computer by overwriting the
 * status of stale ones in a copy. What counts as stale depends on whether a presence sync has
 * completed.
 */
#include "local_host_presence.h"

#include "foundation/agent_id.h"
#include "tallowin_kit/coordination_contract.h"

QList<DiscussionAgent> LocalHostPresence::reconcile(const QList<DiscussionAgent> &agents) const
{
    QList<DiscussionAgent> result;
    result.reserve(agents.size());
    for (DiscussionAgent agent : agents) {
        const std::optional<QString> kind
            = agent.kind ? std::optional<QString>(agent.kind->trimmed().toLower()) : std::nullopt;
        // A server-hosted seat runs in the cloud, like a remote agent: no pane here can vouch
        // for it, so the server's word stands.
        if (agent.isOnline() && !TallowinKit::CoordinationContract::isRemoteKind(kind)
            && !TallowinKit::CoordinationContract::isServerHostedKind(kind)) {
            bool stale = false;
            if (hasSynced) {
                // An agent without a host counts as hosted here. While this host's id is unknown,
                // an agent with a host does not match it and keeps its status.
                const bool hostedHere = !agent.hostedBy || agent.hostedBy->hostId == localHostId;
                stale = !liveIDs.contains(canonicalAgentID(agent.agentId)) && hostedHere;
            } else {
                // Before the first sync `liveIDs` proves nothing, so a CLI agent listed online is
                // taken as offline.
                stale = TallowinKit::CoordinationContract::isCLIAgentKind(kind);
            }
            if (stale)
                agent.effectiveStatus = QStringLiteral("offline");
        }
        result << agent;
    }
    return result;
}

bool LocalHostPresence::hostedElsewhere(const DiscussionAgent &agent) const
{
    return localHostId && agent.hostedBy && agent.hostedBy->hostId != *localHostId;
}
