#pragma once

#include <QString>

// The marks of agents thinking about a message the person sent. The live-state registries
// implement it; the default marks nobody.
class AgentThinkingState
{
public:
    virtual ~AgentThinkingState() = default;
    // Marks the agent (its canonical id) thinking until it answers or the mark times out;
    // "all", "human" and an empty id mark nobody.
    virtual void begin(const QString &agentId) { Q_UNUSED(agentId) }
    // The agent answered.
    virtual void end(const QString &agentId) { Q_UNUSED(agentId) }
};
