#include "agent_attention_registry.h"

#include "foundation/agent_id.h"

void AgentAttentionRegistry::setNeedsAttention(const QString &agentId, const QString &paneId,
                                               bool on, Need need)
{
    const QString id = canonicalAgentID(agentId);
    QSet<QString> panes = m_panes.value(id);
    const bool changedSet = on ? !panes.contains(paneId) : panes.remove(paneId);
    const bool changedNeed = on && m_needs.value(paneId, need) != need;
    if (on)
        m_needs.insert(paneId, need);
    else
        m_needs.remove(paneId);
    if (!changedSet && !changedNeed)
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

std::optional<TerminalAttention::Need> AgentAttentionRegistry::need(const QString &agentId) const
{
    const auto panes = m_panes.constFind(canonicalAgentID(agentId));
    if (panes == m_panes.cend())
        return std::nullopt;
    const auto rank = [](Need need) {
        switch (need) {
        case Need::SignIn:
            return 3;
        case Need::FolderTrust:
            return 2;
        case Need::Answer:
            return 1;
        case Need::InputLine:
            break;
        }
        return 0;
    };
    Need strongest = Need::InputLine;
    for (const QString &pane : *panes) {
        const Need need = m_needs.value(pane, Need::Answer);
        if (rank(need) > rank(strongest))
            strongest = need;
    }
    return strongest;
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
    if (!paused)
        Q_EMIT resumed(id);
}

bool AgentPauseRegistry::toggle(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    const bool paused = !m_paused.remove(id);
    if (paused)
        m_paused.insert(id);
    Q_EMIT changed();
    if (!paused)
        Q_EMIT resumed(id);
    return paused;
}

bool AgentPauseRegistry::isPaused(const QString &agentId) const
{
    return m_paused.contains(canonicalAgentID(agentId));
}
