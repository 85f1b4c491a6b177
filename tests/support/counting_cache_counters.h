/*
 * Keeps one atomic counter for each pair of tally and outcome, in a flat array.
 */
#pragma once

#include "discussion/ports/debug_cache_counters.h"

#include <array>
#include <atomic>

// Counts every tally from any thread.
class CountingCacheCounters final : public DebugCacheCounters
{
public:
    void count(Tally tally, Outcome outcome) override { ++m_counts[index(tally, outcome)]; }
    int value(Tally tally, Outcome outcome) const { return m_counts[index(tally, outcome)]; }

private:
    static std::size_t index(Tally tally, Outcome outcome)
    {
        // Three outcomes per tally: tally 2 with outcome 1 lands in slot 7 of 9.
        return std::size_t(tally) * 3 + std::size_t(outcome);
    }
    std::array<std::atomic<int>, 9> m_counts {};
};
