#pragma once

#include "discussion/discussion_agent.h"

#include <QList>

#include <functional>

class AgentLifecycleController;
class ShellNotificationHub;

// Feeds the lifecycle controller the three notifications it answers: a remote agent action, a
// context recycle and a refused launch. Payloads of another shape are ignored. Once per
// controller: a second call adds nothing.
void subscribeAgentLifecycle(ShellNotificationHub &hub, AgentLifecycleController &controller,
                             std::function<QList<DiscussionAgent>()> roster);
