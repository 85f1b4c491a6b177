#pragma once

#include "agents/adapters/agent_history_cleanup.h"
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/agent_attention_registry.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_attention.h"
#include "agents/terminal_leaves.h"

#include <functional>

class APIClient;
class AgentUsageSnapshots;
class AgentWorkingState;
class CLICatalogSource;
class DispatchTelemetrySink;

// The agents' terminal panes and what runs beside them, one of each for the run, built in this
// order over the terminals' leaves (built before the areas that read them): what the CLI adapters
// take to read pane output, the children started, the login shell's PATH probe, the per-agent
// attention and pause registries, each agent's console model, what is known of each CLI, the
// agent-history clean-up, which panes need the person, and the context recycler. Main thread.
struct TerminalServices
{
    // What the panes report to and read around them.
    struct Around
    {
        TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        TerminalLeaves &leaves;
        DispatchTelemetrySink &telemetry;
        const CLICatalogSource &catalog;
        // The coding tools whose own files are on this computer, by kind (what this program
        // wrote never counts): with the login shell's answer, what the readiness store finds.
        LoginShellCLIProbes::ToolFiles toolFiles;
        // Where agent seats' sessions are kept out of the coding tools' history, and whether
        // the person asked for that ("tallowin.prefs.agentHistoryKeepOut"), read each time.
        AgentHistoryFolders historyFolders;
        std::function<bool()> keepHistoryOut;
        // Whether the application is the active one (the attention centre's banner test).
        std::function<bool()> isAppActive;
        // What each console's workspace model takes; read when a console is made.
        std::function<TerminalWorkspaceServices()> workspaceServices;
        // What the context recycler reads: the sessions launched here, the cloud, the usage
        // meter's readings, the working turns, the roster rows, the selected workspace and the
        // hand-off's sources.
        const AgentSessionScope &sessions;
        APIClient &api;
        AgentUsageSnapshots &usage;
        // The usage meter's assumed context windows, for the panes' output readers.
        std::shared_ptr<const ContextWindowTable> contextWindows;
        const AgentWorkingState &working;
        std::function<std::optional<ContextRecycler::RosterRow>(const QString &agentId)>
            rosterAgent;
        std::function<std::optional<QString>()> workspaceId;
        ContextHandoffSources handoffSources;
        // Who hears of the recycler's restarts, and where its refresh and cap are noted.
        ContextRecycler::Listeners recyclerListeners;
    };

    explicit TerminalServices(Around around);
    TerminalServices(const TerminalServices &) = delete;
    TerminalServices &operator=(const TerminalServices &) = delete;

    // The leaves', which outlive these services.
    TerminalRegistry &registry;
    AgentWakeRegistry &wake;
    AgentBusyRegistry &busy;
    CLIInvoke &cliInvoke;
    const AdapterDependencies adapters;
    // Reads every pane's terminal and child exit on the main thread; outlives the panes.
    DescriptorWatch descriptorWatch;
    TerminalChildLedger childLedger;
    // The login shell's PATH probe (started by the start-up bootstrap).
    LaunchEnvironment launchEnvironment;
    // Per-agent states the views redraw from.
    AgentAttentionRegistry attention;
    // The leaves': a pause outlives a quit.
    AgentPauseRegistry &pauses;
    // Each agent's console model.
    AgentTerminalSessions sessions;
    // What is known of each agent CLI on this computer (the setup screens share this one).
    LoginShellCLIProbes cliProbes;
    CLIReadinessStore cliReadiness;
    // Keeps agent seats' sessions out of the coding tools' history; told when a pane ends.
    AgentHistoryCleanup agentHistory;
    // Which panes need the person; the tray icon reads it.
    TerminalAttentionCenter attentionCenter;
    // Refreshes an agent's CLI session when its context fills; bound at each workspace start,
    // reset when live services stop. Its restarts are asked for with "twContextRecycle".
    ContextRecycler recycler;
};
