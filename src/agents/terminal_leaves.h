#pragma once

#include "agents/adapters/cli_invoke.h"
#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/terminal/terminal_registry.h"

// What the terminals keep that needs nothing but the sleeper, one of each for the run, built
// before every area that reads it (the usage meter, the library's catalog, the roster, the
// publishing engine) and before the terminals' own services, so each of them takes it as a
// reference and it outlives them all: the index of live consoles, the per-agent wake and busy
// marks, and the short runs of the agent CLIs through the login shell. Main thread.
struct TerminalLeaves
{
    // `pausesFile`: where the person's pauses are kept (empty: in memory only).
    TerminalLeaves(TallowinKit::Sleeper &sleeper, const QString &pausesFile)
        : wake(sleeper)
        , busy(sleeper)
        , pauses(pausesFile)
        , cliInvoke(sleeper)
    { }
    TerminalLeaves(const TerminalLeaves &) = delete;
    TerminalLeaves &operator=(const TerminalLeaves &) = delete;

    // The index of live consoles and the shell's pane registry.
    TerminalRegistry registry;
    // Per-agent states the views and the roster redraw from.
    AgentWakeRegistry wake;
    AgentBusyRegistry busy;
    // Who the person paused, read by every pane's typing gate; kept in a file, so a pause
    // outlives a quit.
    AgentPauseRegistry pauses;
    // Short runs of the agent CLIs through the login shell.
    CLIInvoke cliInvoke;
};
