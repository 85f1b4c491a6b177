/*
 * Counts cache outcomes per tally, each under its own lock, and copies them into one flat array on
 * request.
 */
#include "diagnostics/loopback/debug_cache_counters.h"

void LoopbackCacheCounters::count(Tally tally, Outcome outcome)
{
    Counter &counter = m_counters[std::size_t(tally)];
    const std::lock_guard guard(counter.lock);
    ++counter.counts[std::size_t(outcome)];
}

std::array<qint64, 9> LoopbackCacheCounters::snapshot() const
{
    std::array<qint64, 9> counts {};
    for (std::size_t tally = 0; tally < m_counters.size(); ++tally) {
        const Counter &counter = m_counters[tally];
        const std::lock_guard guard(counter.lock);
        // Three places per tally: outcome 2 of tally 1 lands at 1 * 3 + 2 = 5.
        for (std::size_t outcome = 0; outcome < 3; ++outcome)
            counts[tally * 3 + outcome] = counter.counts[outcome];
    }
    return counts;
}
