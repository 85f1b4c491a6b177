/*
 * Maps each id through canonicalAgentID, so two spellings of one agent can give equal entries.
 */
#include "coordinator_observation.h"

#include "foundation/agent_id.h"

QStringList canonicalAgentIDs(const QSet<QString> &agentIds)
{
    QStringList canonical;
    canonical.reserve(agentIds.size());
    for (const QString &agentId : agentIds)
        canonical << canonicalAgentID(agentId);
    return canonical;
}
