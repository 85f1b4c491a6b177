#pragma once

#include "agents/ports/agent_usage.h"
#include "agents/ports/agent_usage_recording.h"

// The usage meter: it takes the readings the panes' CLIs print and publishes each agent's
// latest snapshot. Not built yet: readings are kept nowhere, no agent has a snapshot and
// stopping it does nothing. Main thread.
class UsageMeter
    : public AgentUsageRecording
    , public AgentUsageSnapshots
{
public:
    // Ends the meter's refresh loop (live services stop before a reset).
    virtual void stop() { }
};
