/*
 * Keeps one declared horizon per canonical agent id, and turns an agent's live state into what its
 * row shows. Writes go through record, which compares with the stored value first, so changed
 * fires only when the map really changes; reads use the same canonical key. The AgentRowState
 * functions hold no state: each derives one part of the row from the same Inputs. A busy label
 * comes first for the label, the emphasis and the accessory, while the dot does not look at it.
 */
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
    // Two empty optionals compare equal, so removing an id that is not held ends here without a
    // signal.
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
    // With 500 ids held, a new one leaves the map with just this entry, while a new horizon for a
    // known id replaces the old one and keeps the rest.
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

namespace {

// False for a turn that still counts as working but is out of sight; in the Working state such an
// agent reads as thinking.
bool turnSeen(const Inputs &inputs)
{
    return inputs.isWorking && !inputs.isUnobserved;
}

} // namespace

QString needLabel(TerminalAttention::Need need)
{
    switch (need) {
    case TerminalAttention::Need::SignIn:
        return QStringLiteral("Needs sign-in");
    case TerminalAttention::Need::FolderTrust:
        return QStringLiteral("Needs folder trust");
    case TerminalAttention::Need::Answer:
    case TerminalAttention::Need::InputLine:
        break;
    }
    return QStringLiteral("Needs you");
}

QString label(const Inputs &inputs)
{
    if (inputs.busyLabel)
        return *inputs.busyLabel;
    switch (inputs.state) {
    case AgentLiveState::Exited:
        return endedLabel(inputs.end);
    case AgentLiveState::NeedsYou:
        // A missing need falls back to Answer, which reads "Needs you".
        return needLabel(inputs.need.value_or(TerminalAttention::Need::Answer));
    case AgentLiveState::Starting:
        return QStringLiteral("Waking\u2026");
    case AgentLiveState::Paused:
        return StopTexts::pausedLabel;
    case AgentLiveState::Stopped:
        return StopTexts::stoppedLabel;
    case AgentLiveState::Working:
        return turnSeen(inputs) ? QStringLiteral("Working\u2026")
                                : QStringLiteral("Thinking\u2026");
    case AgentLiveState::Ready:
        // agentLiveState gives Ready to an agent still marked working only when its turn is no
        // longer seen and it is not thinking, so the row does not claim plain presence.
        return inputs.isWorking ? QStringLiteral("Standing by") : inputs.presenceLabel;
    case AgentLiveState::Offline:
        // Paused before a quit: no pane runs it, and only its Resume starts it.
        if (inputs.isPaused)
            return StopTexts::pausedLabel;
        break;
    }
    return inputs.presenceLabel;
}

Emphasis emphasis(const Inputs &inputs)
{
    if (inputs.busyLabel)
        return Emphasis::Busy;
    switch (inputs.state) {
    case AgentLiveState::NeedsYou:
        return Emphasis::NeedsYou;
    case AgentLiveState::Starting:
        return Emphasis::Waking;
    case AgentLiveState::Paused:
        return Emphasis::Paused;
    case AgentLiveState::Working:
        // A permission asked in the middle of a turn still needs the person first.
        if (inputs.needsAttention)
            return Emphasis::NeedsYou;
        return turnSeen(inputs) ? Emphasis::Working : Emphasis::Thinking;
    case AgentLiveState::Ready:
        return inputs.isWorking ? Emphasis::Unobserved : Emphasis::Presence;
    case AgentLiveState::Offline:
        if (inputs.isPaused)
            return Emphasis::Paused;
        break;
    case AgentLiveState::Stopped:
    case AgentLiveState::Exited:
        break;
    }
    return Emphasis::Presence;
}

Dot dot(const Inputs &inputs)
{
    // A permission asked in the middle of a turn changes the emphasis but not the dot, which stays
    // online while the state is Working.
    if (inputs.state == AgentLiveState::Paused || inputs.state == AgentLiveState::NeedsYou
        || (inputs.state == AgentLiveState::Offline && inputs.isPaused))
        return Dot::Warning;
    return isPresent(inputs.state) ? Dot::Online : Dot::Muted;
}

Accessory accessory(const Inputs &inputs, bool hasAttentionAction, bool hasControlsMenu)
{
    if (inputs.busyLabel)
        return {inputs.busyLabel, false, false};
    if (inputs.state == AgentLiveState::Starting)
        return {QStringLiteral("Waking\u2026"), false, false};
    // Offline and Exited agents get an empty accessory whatever the two flags say; Starting has
    // already returned its own text.
    if (!isPresent(inputs.state))
        return {};
    return {std::nullopt, hasAttentionAction && inputs.needsAttention,
            hasControlsMenu && !inputs.isServerHosted};
}

} // namespace AgentRowState
