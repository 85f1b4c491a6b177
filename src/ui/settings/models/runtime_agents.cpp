/*
 * Builds the launch caption for a terminal profile, and finds and restarts the agents running on
 * this computer whose tool takes its provider memory at launch. The list of running agents is not
 * cached: the title, the description and restart() each call agents(), which checks the roster
 * against the terminal registry. The one signal sent from here follows the roster's agentsChanged,
 * so a change in the registry alone announces nothing.
 */
#include "ui/settings/models/runtime_agents.h"

#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/coding_tools.h"
#include "agents/terminal/terminal_registry.h"
#include "app/remote_agent_action.h"
#include "app/shell_notifications.h"
#include "realtime/workspace_roster_store.h"

LaunchFlagsCaption LaunchFlagsCaption::of(TerminalProfile profile)
{
    // The raw profile name serves as both command and kind unless an adapter replaces them below.
    QString command = TerminalProfiles::rawValue(profile);
    QString kind = command;
    QStringList flags;
    if (const std::unique_ptr<CLIAgentAdapter> adapter = cliAgentAdapter(profile)) {
        const CLIAdapterCapabilities capabilities = adapter->capabilities();
        command = capabilities.displayCommand;
        kind = capabilities.kind;
        // The adapter's kind is already in place here, so the contract's flags are looked up by it
        // and not by the raw profile name.
        flags = CodingTools::fullAccessFlags(kind) + capabilities.builtInFlags;
    } else {
        flags = CodingTools::fullAccessFlags(kind);
    }
    const QString joined = flags.join(QLatin1Char(' '));
    QString caption = QStringLiteral("Always launched as: ") + command;
    if (!joined.isEmpty())
        caption += QLatin1Char(' ') + joined;
    // Only the contract's flags decide the note: a tool with nothing but built-in flags shows them
    // in the caption and gets no note.
    return {caption, !CodingTools::fullAccessFlags(kind).isEmpty()};
}

RunningProviderAgents::RunningProviderAgents(WorkspaceRosterStore &roster,
                                             TerminalRegistry &terminals,
                                             ShellNotificationHub &notifications, QObject *parent)
    : QObject(parent)
    , m_roster(roster)
    , m_terminals(terminals)
    , m_notifications(notifications)
{
    connect(&m_roster, &WorkspaceRosterStore::agentsChanged, this, &RunningProviderAgents::changed);
}

QList<DiscussionAgent> RunningProviderAgents::agents() const
{
    QList<DiscussionAgent> running;
    for (const DiscussionAgent &agent : m_roster.agents()) {
        // The kind as the tool writes it: a kind in other letters is not read as the tool.
        const CodingTool *tool = agent.kind ? CodingTools::find(*agent.kind) : nullptr;
        const bool providerKind = tool && tool->kind == *agent.kind && tool->providerMemoryAtLaunch;
        // An agent online on another computer has no runtime in this registry and is left out.
        if (agent.effectiveStatus == QStringLiteral("online") && providerKind
            && m_terminals.runtime(agent.agentId))
            running.append(agent);
    }
    return running;
}

QString RunningProviderAgents::restartTitle(int count)
{
    // 1 gives "Restart 1 agent"; 0 and 2 give "Restart 0 agents" and "Restart 2 agents".
    return QStringLiteral("Restart %1 agent%2")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString RunningProviderAgents::restartTitle() const
{
    return restartTitle(int(agents().size()));
}

QString RunningProviderAgents::description() const
{
    return agents().isEmpty()
        ? QStringLiteral("No Claude or Codex agent is running on this computer.")
        : QStringLiteral("Agents already running keep the memory settings they started with.");
}

void RunningProviderAgents::restart()
{
    // agents() returns a list of its own, so a roster change set off by a post does not disturb
    // the loop.
    for (const DiscussionAgent &agent : agents()) {
        const RemoteAgentAction action {agent, RemoteAgentAction::Action::Restart, std::nullopt};
        m_notifications.post(ShellNotification::remoteAgentAction, action.toPayload());
    }
}
