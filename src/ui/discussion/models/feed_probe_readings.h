#pragma once

#include "discussion/feed_probe.h"

namespace TallowinKit {
class Clock;
}
class DiscussionScreenScope;
class StallContext;
class ReplyArcRegistry;
struct DiscussionFilterState;
struct DiscussionScrollFollow;
struct DiscussionScrollMetrics;
struct DiscussionTimelineSnapshot;

// The feed probe's readings of one conversation screen: a fresh reading at every scope load,
// then one after the feed built its rows from a projection and one after each geometry sample
// with the follow state it gave. Each content reading also
// marks the stall watchdog's record: the chat surface, the scope and its counts. Main thread.
class FeedProbeReadings
{
public:
    FeedProbeReadings(DiscussionFeedProbe &probe, const ReplyArcRegistry &replyArcs,
                      const TallowinKit::Clock &clock, const DiscussionScreenScope &scope,
                      StallContext &stall);

    void beginScope();
    void readFeedContent(const DiscussionTimelineSnapshot &drawn,
                         const DiscussionFilterState &filters, int rowsBuilt);
    void sampleScrollMetrics(const DiscussionScrollMetrics &metrics, double viewportHeight,
                             const DiscussionScrollFollow &follow);

private:
    DiscussionFeedProbe::Reading latestReading() const;

    DiscussionFeedProbe &m_probe;
    const ReplyArcRegistry &m_replyArcs;
    const TallowinKit::Clock &m_clock;
    const DiscussionScreenScope &m_scope;
    StallContext &m_stall;
};
