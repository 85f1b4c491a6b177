#pragma once

#include "discussion/discussion_agent.h"
#include "foundation/hook.h"

#include <functional>

namespace TallowinKit {
class Clock;
}
class AgentActivityRegistry;
class AgentAttentionRegistry;
class AgentPauseRegistry;
class AgentThinkingRegistry;
class AgentWorkingRegistry;
class BoardHoldRegistry;
class DiscussionScreenScope;
struct WorkStopped;

// The agents at work in one scope: who is busy now, and stopping their turns. Main thread.
class ScopeAgentWork
{
public:
    // The shared instances stopping acts through.
    struct Services
    {
        const TallowinKit::Clock &clock;
        BoardHoldRegistry &boardHolds;
        AgentPauseRegistry &pauses;
        AgentWorkingRegistry &working;
        AgentThinkingRegistry &thinking;
        // Agents whose panes wait on the person (not shown as busy).
        const AgentAttentionRegistry &attention;
        AgentActivityRegistry &activity;
        // The terminal panes of this computer: whether the agent has one, and interrupting its
        // turns (how many were interrupted).
        Required<bool(const QString &agentId)> hasTerminal;
        Required<int(const QString &agentId)> interruptTerminal;
        // Cancels the agent's in-app replies in flight (how many).
        Required<int(const QString &agentId)> cancelHostedReplies;
        // Announces stopped work to the shell.
        Required<void(const WorkStopped &)> workStopped;
    };

    ScopeAgentWork(Services services, const DiscussionScreenScope &scope);

    // The online agents working or thinking now, once each, in roster order; an agent waiting
    // on the person is not busy.
    QList<DiscussionAgent> busyOnlineAgents() const;
    // Stops the turns of the agents. In a room its board goes on hold and every agent working on
    // it with a pane here stops too; elsewhere the agents are paused.
    void stopWork(const QList<DiscussionAgent> &agents);

private:
    Services m_services;
    const DiscussionScreenScope &m_scope;
};
