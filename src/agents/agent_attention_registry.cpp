#include "agent_attention_registry.h"

#include "foundation/agent_id.h"

void AgentAttentionRegistry::setNeedsAttention(const QString &agentId, const QString &paneId,
                                               bool on)
{
    const QString id = canonicalAgentID(agentId);
    QSet<QString> panes = m_panes.value(id);
    const bool changedSet = on ? !panes.contains(paneId) : panes.remove(paneId);
    if (!changedSet)
        return;
    if (on)
        panes.insert(paneId);
    if (panes.isEmpty())
        m_panes.remove(id);
    else
        m_panes.insert(id, panes);
    Q_EMIT changed();
}

bool AgentAttentionRegistry::needsAttention(const QString &agentId) const
{
    return m_panes.contains(canonicalAgentID(agentId));
}

void AgentPauseRegistry::setPaused(const QString &agentId, bool paused)
{
    const QString id = canonicalAgentID(agentId);
    if (m_paused.contains(id) == paused)
        return;
    if (paused)
        m_paused.insert(id);
    else
        m_paused.remove(id);
    Q_EMIT changed();
}

bool AgentPauseRegistry::toggle(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    const bool paused = !m_paused.remove(id);
    if (paused)
        m_paused.insert(id);
    Q_EMIT changed();
    return paused;
}

bool AgentPauseRegistry::isPaused(const QString &agentId) const
{
    return m_paused.contains(canonicalAgentID(agentId));
}
