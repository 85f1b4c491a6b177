#pragma once

#include "ui/agents/models/agent_roster.h"

#include <QList>

#include <functional>

class AgentTerminalWindows;
class ShellNotificationHub;

// The inspector's seat buttons as the program carries them out: "Show console" brings the
// agent's console window forward; the power button asks the shell to stop the listed agent
// with that agent_id (an agent no longer listed is left alone).
std::function<void(const QString &agentId)> showSeatConsole(AgentTerminalWindows &windows);
std::function<void(const QString &agentId)>
stopListedAgent(ShellNotificationHub &hub, std::function<QList<DiscussionAgent>()> listedAgents);
