#pragma once

#include "coordination/pipeline/host_session_sync.h"
#include "discussion/discussion_agent.h"

#include <functional>
#include <optional>

namespace TestSupport {

// The agent lifecycle's starts and stops as the test carries them out: each call goes to the
// callback the test gives; without one a launch starts nothing and a stop stops nothing.
class AgentCommandsDouble final : public LocalAgentCommands
{
public:
    std::function<bool(const DiscussionAgent &agent, const std::optional<QString> &scope)> onLaunch;
    std::function<void(const DiscussionAgent &agent)> onShutdown;

    bool launch(const DiscussionAgent &agent, const std::optional<QString> &scope) override
    {
        return onLaunch ? onLaunch(agent, scope) : false;
    }
    void shutdown(const DiscussionAgent &agent) override
    {
        if (onShutdown)
            onShutdown(agent);
    }
};

} // namespace TestSupport
