#pragma once

#include "usage/agent_usage_registry.h"
#include "usage/application_activity.h"
#include "usage/claude_usage_probe.h"
#include "usage/native_usage_provider.h"
#include "usage/usage_readings.h"
#include "usage/usage_store.h"

#include <functional>
#include <memory>

class TerminalRegistry;
class UserDefaults;

// The usage meter, one of each for the run, built in this order: the registries the panes, the
// recycler, the presence sync and the screens observe, the table of assumed context windows,
// the application's activity, the provider over the CLIs' logs, the Claude probe and the store
// that schedules them. It reads the terminals' leaves (the panes' index and the login shell's
// runs), built before it; the roster, an area above, is reached through the composition root.
// Main thread.
struct UsageServices
{
    struct Around
    {
        const TallowinKit::Clock &clock;
        TallowinKit::Sleeper &sleeper;
        const UserDefaults &defaults;
        UsageLogRoots roots;
        // One source per agent with an open pane, and the login shell's runs the probe takes.
        TerminalRegistry &panes;
        CLIInvoke &invoke;
        ClaudeUsageProbe::OnlineAgents onlineAgents;
    };

    explicit UsageServices(Around around);
    UsageServices(const UsageServices &) = delete;
    UsageServices &operator=(const UsageServices &) = delete;

    // Every agent's latest reading (what the panes record and what the recycler watches) and
    // every agent's plan windows.
    AgentUsageRegistry registry;
    PlanLimitRegistry planLimits;
    const std::shared_ptr<const UsageContextWindows> windows
        = std::make_shared<const UsageContextWindows>();
    GuiApplicationActivity activity;
    NativeUsageProvider provider;
    ClaudeUsageProbe probe;
    // Started by each workspace's bootstrap, stopped with the live services.
    UsageStore store;
};
