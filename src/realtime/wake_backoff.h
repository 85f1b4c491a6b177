#pragma once

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <functional>

// The wake socket's reconnect delay: 2 s, doubling after each connection that ended without a
// frame, capped at 60 s, back to 2 s after a frame or a restart. The relay spreads its waits by
// ±`jitter` (a fraction) so many programs do not reconnect in step.
struct WakeBackoff
{
    // A draw from [0, 1).
    using UnitRandom = std::function<double()>;

    std::chrono::milliseconds initial {2000};
    std::chrono::milliseconds maximum {60000};
    int multiplier = 2;
    std::chrono::milliseconds current {2000};
    double jitter = 0.0;
    // None draws from the process's random generator.
    UnitRandom random;

    void reset() { current = initial; }
    void grow() { current = std::min(current * multiplier, maximum); }

    // `current` times (1 + j), j drawn uniformly from [-jitter, +jitter); never negative.
    std::chrono::milliseconds jitteredWait() const
    {
        if (jitter <= 0.0)
            return current;
        const double unit = random ? random() : QRandomGenerator::global()->generateDouble();
        const double factor = 1.0 + jitter * (2.0 * unit - 1.0);
        const double wait = double(current.count()) * factor;
        return std::chrono::milliseconds(std::max<qint64>(0, qint64(wait)));
    }
};
