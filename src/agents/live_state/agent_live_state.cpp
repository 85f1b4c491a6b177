#include "agents/live_state/agent_live_state.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "foundation/agent_id.h"

AgentLiveState agentLiveState(const AgentLiveStateInputs &inputs)
{
    if (!inputs.isOnline)
        return inputs.isStarting ? AgentLiveState::Starting : AgentLiveState::Offline;
    if (inputs.isPaused)
        return AgentLiveState::Paused;
    if (inputs.isStoppedByPerson)
        return AgentLiveState::Stopped;
    // A turn no longer seen (a dispatch that timed out) is not working.
    if ((inputs.isWorking && !inputs.isUnobserved) || inputs.isThinking)
        return AgentLiveState::Working;
    return AgentLiveState::Idle;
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
    out.isPaused = pauses && pauses->isPaused(id);
    out.isStoppedByPerson = working && working->isStoppedByPerson(id);
    out.isWorking = working && working->isWorking(id, now);
    out.isUnobserved = working && working->isUnobserved(id, now);
    out.isThinking = thinking && thinking->isThinking(id);
    return out;
}
