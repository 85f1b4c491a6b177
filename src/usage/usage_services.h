#pragma once

#include "usage/usage_meter.h"

// The usage meter's side of the program. Main thread.
struct UsageServices
{
    UsageServices() = default;
    UsageServices(const UsageServices &) = delete;
    UsageServices &operator=(const UsageServices &) = delete;

    // What the panes' output readers report, and the latest reading of each agent.
    UsageMeter meter;
};
