#pragma once

#include "discussion/ports/debug_cache_counters.h"

#include <QtGlobal>

#include <array>
#include <mutex>

// The transcript caches' hits, misses and bypasses as the debug state reports them. Any thread
// counts; each tally has its own lock, so counting costs one lock and one addition.
class LoopbackCacheCounters final : public DebugCacheCounters
{
public:
    void count(Tally tally, Outcome outcome) override;
    // Markdown content hits, misses, bypasses; linkify; linkable ranges. The tallies are read
    // one after another, not as one picture.
    std::array<qint64, 9> snapshot() const;

private:
    struct Counter
    {
        mutable std::mutex lock;
        std::array<qint64, 3> counts {};
    };
    std::array<Counter, 3> m_counters;
};
