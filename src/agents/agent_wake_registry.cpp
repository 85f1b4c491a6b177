#include "agent_wake_registry.h"

#include "foundation/agent_id.h"

bool AgentWakeRegistry::isWaking(const QString &agentId) const
{
    return m_waking.contains(canonicalAgentID(agentId));
}

void AgentWakeRegistry::markWaking(const QString &agentId, TallowinKit::CancellationToken timeout)
{
    const QString id = canonicalAgentID(agentId);
    if (auto previous = m_timeouts.take(id))
        previous->cancel();
    if (timeout)
        m_timeouts.insert(id, timeout);
    if (!m_waking.contains(id)) {
        m_waking.insert(id);
        Q_EMIT changed();
    }
}

void AgentWakeRegistry::clear(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timeout = m_timeouts.take(id))
        timeout->cancel();
    if (m_waking.remove(id))
        Q_EMIT changed();
}
