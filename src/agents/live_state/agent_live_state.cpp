#include "agents/live_state/agent_live_state.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "foundation/agent_id.h"

AgentLiveState agentLiveState(const AgentLiveStateInputs &inputs)
{
    // A CLI that ended here is gone, whatever the server still lists for a moment.
    if (inputs.end && !inputs.isStarting)
        return AgentLiveState::Exited;
    // A turn no longer seen (a dispatch that timed out) is not working.
    const bool turnSeen = inputs.isOnline && inputs.isWorking && !inputs.isUnobserved;
    // A pane waiting for the person waits whatever else is true, unless a turn is seen running
    // (a permission asked in the middle of it).
    if (inputs.need && !turnSeen)
        return AgentLiveState::NeedsYou;
    if (inputs.isStarting)
        return AgentLiveState::Starting;
    if (!inputs.isOnline)
        return AgentLiveState::Offline;
    if (inputs.isPaused)
        return AgentLiveState::Paused;
    if (inputs.isStoppedByPerson)
        return AgentLiveState::Stopped;
    if (turnSeen || inputs.isThinking)
        return AgentLiveState::Working;
    return AgentLiveState::Ready;
}

bool isPresent(AgentLiveState state)
{
    switch (state) {
    case AgentLiveState::Offline:
    case AgentLiveState::Starting:
    case AgentLiveState::Exited:
        return false;
    case AgentLiveState::NeedsYou:
    case AgentLiveState::Paused:
    case AgentLiveState::Stopped:
    case AgentLiveState::Working:
    case AgentLiveState::Ready:
        break;
    }
    return true;
}

QString endedLabel(const std::optional<PaneEnd> &end)
{
    return end && !end->beforeReady ? QStringLiteral("Exited")
                                    : QStringLiteral("Couldn\u2019t start");
}

AgentLiveStateInputs AgentLiveStateSources::inputs(const QString &agentId, bool isOnline,
                                                   const QDateTime &now) const
{
    const QString id = canonicalAgentID(agentId);
    AgentLiveStateInputs out;
    out.isOnline = isOnline;
    if (id.isEmpty())
        return out;
    out.isStarting = wake && wake->isWaking(id);
    out.end = wake ? wake->end(id) : std::nullopt;
    out.need = attention ? attention->need(id) : std::nullopt;
    out.isPaused = pauses && pauses->isPaused(id);
    out.isStoppedByPerson = working && working->isStoppedByPerson(id);
    out.isWorking = working && working->isWorking(id, now);
    out.isUnobserved = working && working->isUnobserved(id, now);
    out.isThinking = thinking && thinking->isThinking(id);
    return out;
}
