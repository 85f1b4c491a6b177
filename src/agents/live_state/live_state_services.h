#pragma once

#include "agents/live_state/agent_activity.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_pane_events.h"
#include "agents/terminal/session_environment.h"
#include "tallowin_kit/clock.h"

class BugReportRecording;

// The agents' live state, one registry of each for the run: who is in a turn, thinking after
// being addressed, on which task and step, on what declared horizon, the feed scope of each
// dispatch handed to a pane, and which workspace each agent's session was launched into from
// here. Main thread.
struct LiveStateServices
{
    // `claims`: where a work end the registry doubts is reported.
    LiveStateServices(BugReportRecording &claims, const TallowinKit::Clock &clock,
                      TallowinKit::Sleeper &sleeper);
    LiveStateServices(const LiveStateServices &) = delete;
    LiveStateServices &operator=(const LiveStateServices &) = delete;

    AgentWorkingRegistry working;
    AgentThinkingRegistry thinking;
    DispatchScopeIndex dispatchScopes;
    AgentActivityRegistry activity;
    AgentHorizonRegistry horizons;
    // The panes' working flags, waits and notes into the registries above.
    LiveStatePaneEvents paneEvents;
    AgentSessionScope sessionScope;
};
