#include "agent_busy_registry.h"

#include "foundation/agent_id.h"

std::optional<AgentBusyRegistry::Entry> AgentBusyRegistry::entry(const QString &agentId) const
{
    const auto found = m_entries.constFind(canonicalAgentID(agentId));
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

void AgentBusyRegistry::mark(const QString &agentId, Entry entry,
                             TallowinKit::CancellationToken timeout)
{
    const QString id = canonicalAgentID(agentId);
    if (auto previous = m_timeouts.take(id))
        previous->cancel();
    if (timeout)
        m_timeouts.insert(id, timeout);
    m_entries.insert(id, entry);
    Q_EMIT changed();
}

void AgentBusyRegistry::markSawOpposite(const QString &agentId)
{
    const auto found = m_entries.find(canonicalAgentID(agentId));
    if (found != m_entries.end())
        found->sawOpposite = true;
}

void AgentBusyRegistry::clear(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timeout = m_timeouts.take(id))
        timeout->cancel();
    if (m_entries.remove(id))
        Q_EMIT changed();
}
