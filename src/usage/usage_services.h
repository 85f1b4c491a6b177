#pragma once

#include "usage/agent_usage.h"
#include "usage/agent_usage_recording.h"

// The usage meter's side of the program. The meter is not built yet: the panes' readings are
// kept nowhere and no agent has a snapshot. Main thread.
struct UsageServices
{
    UsageServices() = default;
    UsageServices(const UsageServices &) = delete;
    UsageServices &operator=(const UsageServices &) = delete;

    // What the panes' output readers report.
    AgentUsageRecording recording;
    // The latest reading of each agent.
    AgentUsageSnapshots snapshots;
};
