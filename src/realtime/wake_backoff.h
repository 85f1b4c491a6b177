#pragma once

#include <algorithm>
#include <chrono>

// The wake socket's reconnect delay: 2 s, doubling after each connection that ended without a
// frame, capped at 60 s, back to 2 s after a frame or a restart.
struct WakeBackoff
{
    std::chrono::milliseconds initial {2000};
    std::chrono::milliseconds maximum {60000};
    int multiplier = 2;
    std::chrono::milliseconds current {2000};

    void reset() { current = initial; }
    void grow() { current = std::min(current * multiplier, maximum); }
};
