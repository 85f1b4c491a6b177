#pragma once

#include "agents/terminal/terminal_attention.h"
#include "agents/terminal/terminal_exit_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

class AgentAttentionRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWakeRegistry;
class AgentWorkingRegistry;

// What one agent is doing now, in one word. Every place a person reads it from derives from
// this: the agent's participant row, its dot and its work line, its typing row, the caption
// under a message addressed to it and the notes the feed gets about it. So a stopped or paused
// agent never reads as working or thinking anywhere, neither does one whose dispatch timed out
// (its turn is no longer seen); a CLI still starting, waiting for the person or ended never
// reads as online and ready.
enum class AgentLiveState {
    Offline, // not present
    Starting, // being woken: its CLI is not ready yet
    NeedsYou, // its CLI waits for the person: a sign-in, its folder's trust, an answer
    Paused, // the person paused it: nothing is delivered to it
    Stopped, // the person stopped its turn, and no turn began since
    Working, // a turn seen running, or addressed and about to answer
    Ready, // present and ready, doing nothing anyone can see
    Exited, // its CLI ended by itself, at start or later; it is offline, with the reason
};

struct AgentLiveStateInputs
{
    bool isOnline = false;
    bool isStarting = false;
    // What a pane of the agent waits for the person for; none when none waits.
    std::optional<TerminalAttention::Need> need;
    // How its CLI last ended by itself; none since it was last started or stopped.
    std::optional<PaneEnd> end;
    bool isPaused = false;
    bool isStoppedByPerson = false;
    // A turn counts as working, possibly no longer seen (`isUnobserved`).
    bool isWorking = false;
    bool isUnobserved = false;
    bool isThinking = false;

    bool operator==(const AgentLiveStateInputs &) const = default;
};

AgentLiveState agentLiveState(const AgentLiveStateInputs &inputs);

// Whether the agent is here to talk to: a person sees it online (its CLI may wait for them).
bool isPresent(AgentLiveState state);

// What every place says of an agent whose CLI ended by itself: "Exited" once it had been ready,
// "Couldn’t start" before.
QString endedLabel(const std::optional<PaneEnd> &end);

// The inputs of one agent read from the shared registries at `now`; a registry left out reads
// as empty.
struct AgentLiveStateSources
{
    const AgentWorkingRegistry *working = nullptr;
    const AgentThinkingRegistry *thinking = nullptr;
    const AgentPauseRegistry *pauses = nullptr;
    const AgentWakeRegistry *wake = nullptr;
    const AgentAttentionRegistry *attention = nullptr;

    AgentLiveStateInputs inputs(const QString &agentId, bool isOnline, const QDateTime &now) const;
    AgentLiveState state(const QString &agentId, bool isOnline, const QDateTime &now) const
    {
        return agentLiveState(inputs(agentId, isOnline, now));
    }
};
