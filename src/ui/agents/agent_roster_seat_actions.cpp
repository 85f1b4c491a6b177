#include "ui/agents/agent_roster_seat_actions.h"

#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "ui/terminal/agent_terminal_windows.h"

#include <QPointer>

#include <algorithm>

std::function<void(const QString &agentId)> showSeatConsole(AgentTerminalWindows &windows)
{
    QPointer<AgentTerminalWindows> consoles(&windows);
    return [consoles](const QString &agentId) {
        if (consoles)
            consoles->reveal(agentId, TerminalConsoleVisibility::RevealReason::Reattach);
    };
}

std::function<void(const QString &agentId)>
stopListedAgent(ShellNotificationHub &hub, std::function<QList<DiscussionAgent>()> listedAgents)
{
    QPointer<ShellNotificationHub> shell(&hub);
    return [shell, listedAgents = std::move(listedAgents)](const QString &agentId) {
        if (!shell)
            return;
        const QList<DiscussionAgent> agents = listedAgents();
        const auto agent
            = std::find_if(agents.cbegin(), agents.cend(), [&](const DiscussionAgent &listed) {
                  return listed.agentId == agentId;
              });
        if (agent == agents.cend())
            return;
        const RemoteAgentAction stop {*agent, RemoteAgentAction::Action::Stop, std::nullopt};
        shell->post(ShellNotification::remoteAgentAction, stop.toPayload());
    };
}
