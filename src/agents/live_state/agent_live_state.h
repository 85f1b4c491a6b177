#pragma once

#include <QDateTime>
#include <QString>

class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWakeRegistry;
class AgentWorkingRegistry;

// What one agent is doing now, in one word. Every place a person reads it from derives from
// this: the agent's participant row and its work line, its typing row, and the caption under a
// message addressed to it. So a stopped or paused agent never reads as working or thinking
// anywhere, and neither does one whose dispatch timed out (its turn is no longer seen) or waits
// in the queue for it to come back.
enum class AgentLiveState {
    Offline, // not present
    Starting, // being woken
    Paused, // the person paused it: nothing is delivered to it
    Stopped, // the person stopped its turn, and no turn began since
    Working, // a turn seen running, or addressed and about to answer
    Idle, // present, doing nothing anyone can see
};

struct AgentLiveStateInputs
{
    bool isOnline = false;
    bool isStarting = false;
    bool isPaused = false;
    bool isStoppedByPerson = false;
    // A turn counts as working, possibly no longer seen (`isUnobserved`).
    bool isWorking = false;
    bool isUnobserved = false;
    bool isThinking = false;

    bool operator==(const AgentLiveStateInputs &) const = default;
};

AgentLiveState agentLiveState(const AgentLiveStateInputs &inputs);

// The inputs of one agent read from the shared registries at `now`; a registry left out reads
// as empty.
struct AgentLiveStateSources
{
    const AgentWorkingRegistry *working = nullptr;
    const AgentThinkingRegistry *thinking = nullptr;
    const AgentPauseRegistry *pauses = nullptr;
    const AgentWakeRegistry *wake = nullptr;

    AgentLiveStateInputs inputs(const QString &agentId, bool isOnline, const QDateTime &now) const;
    AgentLiveState state(const QString &agentId, bool isOnline, const QDateTime &now) const
    {
        return agentLiveState(inputs(agentId, isOnline, now));
    }
};
