/*
 * Keeps the latest usage readings and plan windows in hash maps and announces their changes.
 * Writers and readers both pass ids through canonicalAgentID, so a lookup finds its entry however
 * either side spelled the id. Updates merge into the map, and an empty update or a clear of an
 * empty map signals nothing.
 */
#include "usage/agent_usage_registry.h"

#include "foundation/agent_id.h"

std::optional<AgentUsageSnapshots::Snapshot>
AgentUsageRegistry::snapshot(const QString &agentId) const
{
    if (agentId.isEmpty())
        return std::nullopt;
    const auto it = m_byAgent.constFind(canonicalAgentID(agentId));
    return it == m_byAgent.cend() ? std::nullopt : std::optional(*it);
}

void AgentUsageRegistry::update(const QHash<QString, AgentUsageReading> &readings,
                                const QDateTime &at)
{
    if (readings.isEmpty())
        return;
    for (auto it = readings.cbegin(); it != readings.cend(); ++it)
        m_byAgent.insert(canonicalAgentID(it.key()), Snapshot {it.value(), at});
    // Published after the loop, so listeners see the whole batch rather than a half-merged map.
    publish();
}

void AgentUsageRegistry::clear()
{
    if (m_byAgent.isEmpty())
        return;
    // Emptied before publishing, so listeners reading back find no entries.
    m_byAgent.clear();
    publish();
}

void AgentUsageRegistry::publish()
{
    Q_EMIT changed();
    if (m_observer)
        m_observer(m_byAgent);
}

QList<PlanWindow> PlanLimitRegistry::windows(const QString &agentId) const
{
    if (agentId.isEmpty())
        return {};
    return m_byAgent.value(canonicalAgentID(agentId));
}

void PlanLimitRegistry::update(const QHash<QString, QList<PlanWindow>> &windows)
{
    if (windows.isEmpty())
        return;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it)
        m_byAgent.insert(canonicalAgentID(it.key()), it.value());
    Q_EMIT changed();
}

void PlanLimitRegistry::clear()
{
    if (m_byAgent.isEmpty())
        return;
    m_byAgent.clear();
    Q_EMIT changed();
}
