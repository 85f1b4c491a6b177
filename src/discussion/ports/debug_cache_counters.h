#pragma once

#include <QtGlobal>

// The tallies of the transcript's caches that the loopback server's debug state reports: hits,
// misses and bypasses of the Markdown content, linkify and linkable-range caches. Counted from
// any thread, so an implementation guards each tally. The default counts nothing.
class DebugCacheCounters
{
public:
    enum class Tally { MarkdownContent, Linkify, LinkableRanges };
    enum class Outcome { Hit, Miss, Bypass };

    virtual ~DebugCacheCounters() = default;
    virtual void count(Tally tally, Outcome outcome)
    {
        Q_UNUSED(tally)
        Q_UNUSED(outcome)
    }
};
