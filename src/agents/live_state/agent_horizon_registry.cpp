#include "agent_horizon_registry.h"

#include "foundation/agent_id.h"

AgentHorizonRegistry::AgentHorizonRegistry(QObject *parent)
    : QObject(parent)
{ }

void AgentHorizonRegistry::record(const QString &agentId,
                                  const std::optional<AgentQuietWindow::DeclaredHorizon> &horizon)
{
    const QString key = canonicalAgentID(agentId);
    if (key.isEmpty())
        return;
    const auto found = m_horizons.constFind(key);
    const std::optional<AgentQuietWindow::DeclaredHorizon> stored
        = found == m_horizons.cend() ? std::nullopt : std::optional(*found);
    if (stored == horizon)
        return;
    if (!horizon) {
        m_horizons.remove(key);
        Q_EMIT changed();
        return;
    }
    // No one entry is chosen for eviction: the writers fill the map again as events arrive.
    if (!stored && m_horizons.size() >= maxEntries)
        m_horizons.clear();
    m_horizons.insert(key, *horizon);
    Q_EMIT changed();
}

std::optional<AgentQuietWindow::DeclaredHorizon>
AgentHorizonRegistry::horizon(const std::optional<QString> &agentId) const
{
    if (!agentId || agentId->isEmpty())
        return std::nullopt;
    const auto found = m_horizons.constFind(canonicalAgentID(*agentId));
    return found == m_horizons.cend() ? std::nullopt : std::optional(*found);
}

void AgentHorizonRegistry::clear()
{
    if (m_horizons.isEmpty())
        return;
    m_horizons.clear();
    Q_EMIT changed();
}

namespace AgentRowState {

QString label(const Inputs &inputs)
{
    if (inputs.busyLabel)
        return *inputs.busyLabel;
    if (inputs.isOnline) {
        if (inputs.isWorking)
            return inputs.isUnobserved ? QStringLiteral("Standing by")
                                       : QStringLiteral("Working\u2026");
        if (inputs.isThinking && !inputs.needsAttention)
            return QStringLiteral("Thinking\u2026");
        if (inputs.isPaused)
            return QStringLiteral("Paused");
        return inputs.presenceLabel;
    }
    return inputs.isWaking ? QStringLiteral("Waking\u2026") : inputs.presenceLabel;
}

Emphasis emphasis(const Inputs &inputs)
{
    if (inputs.busyLabel)
        return Emphasis::Busy;
    if (!inputs.isOnline)
        return inputs.isWaking ? Emphasis::Waking : Emphasis::Presence;
    if (inputs.needsAttention)
        return Emphasis::NeedsYou;
    if (inputs.isWorking)
        return inputs.isUnobserved ? Emphasis::Unobserved : Emphasis::Working;
    if (inputs.isThinking)
        return Emphasis::Thinking;
    return inputs.isPaused ? Emphasis::Paused : Emphasis::Presence;
}

Accessory accessory(const Inputs &inputs, bool hasAttentionAction, bool hasControlsMenu)
{
    if (inputs.busyLabel)
        return {inputs.busyLabel, false, false};
    if (inputs.isOnline)
        return {std::nullopt, hasAttentionAction && inputs.needsAttention,
                hasControlsMenu && !inputs.isServerHosted};
    return {inputs.isWaking ? std::optional(QStringLiteral("Waking\u2026")) : std::nullopt, false,
            false};
}

} // namespace AgentRowState
