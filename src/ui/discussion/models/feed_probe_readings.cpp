/*
 * Turns the state of a conversation screen into probe readings. Content and geometry arrive at
 * different times, so each method starts from a copy of the latest reading, overwrites the fields
 * it knows and stores the result as the new latest before recording it. A recorded reading
 * therefore also carries the other method's last values. Row build counts are differences between
 * the probe's running total and the baselines it keeps, which makes the order of counting, reading
 * and marking matter.
 */
#include "ui/discussion/models/feed_probe_readings.h"

#include "ui/discussion/models/discussion_screen_scope.h"

#include "diagnostics/debug_mirror/stall_context.h"
#include "discussion/discussion_scroll_follow.h"
#include "discussion/discussion_view_model.h"
#include "discussion/feed_placeholder.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/timeline_snapshot.h"
#include "tallowin_kit/clock.h"

FeedProbeReadings::FeedProbeReadings(DiscussionFeedProbe &probe, const ReplyArcRegistry &replyArcs,
                                     const TallowinKit::Clock &clock,
                                     const DiscussionScreenScope &scope, StallContext &stall)
    : m_probe(probe)
    , m_replyArcs(replyArcs)
    , m_clock(clock)
    , m_scope(scope)
    , m_stall(stall)
{ }

void FeedProbeReadings::beginScope()
{
    m_probe.beginScope(m_scope.probeKey());
}

DiscussionFeedProbe::Reading FeedProbeReadings::latestReading() const
{
    // Returned by value, so the stored reading stays unchanged until `setLatest`. Before the first
    // reading a blank one is made for the current scope.
    if (const std::optional<DiscussionFeedProbe::Reading> &latest = m_probe.latest())
        return *latest;
    DiscussionFeedProbe::Reading fresh;
    fresh.scope = m_scope.probeKey();
    return fresh;
}

void FeedProbeReadings::readFeedContent(const DiscussionTimelineSnapshot &drawn,
                                        const DiscussionFilterState &filters, int rowsBuilt)
{
    m_stall.setSurface(QStringLiteral("chat"));
    m_stall.setFeed(m_scope.probeKey(), int(m_scope.model().events().size()), drawn.drawnRows, 0);
    // Noted before the total is read below, so the reading includes the rows whose building led to
    // it.
    for (int i = 0; i < rowsBuilt; ++i)
        m_probe.noteRowBuild();
    const DiscussionViewModel &model = m_scope.model();
    DiscussionFeedProbe::Reading reading = latestReading();
    const qsizetype raw = model.events().size();
    reading.scope = m_scope.probeKey();
    reading.rawEvents = int(raw);
    reading.visibleRows = int(drawn.visibleEvents.size());
    reading.drawnRows = drawn.drawnRows;
    reading.unknownDrops = drawn.unknownSenderDrops;
    reading.typingRows = 0;
    // Arcs are looked up under the scope's own key, while the reading itself is filed under the
    // probe key.
    reading.arcRows = m_replyArcs.unansweredCount(m_scope.key());
    reading.placeholder
        = FeedPlaceholder::of(drawn.drawnRows, drawn.unknownSenderDrops, raw, filters)
              .description();
    switch (model.phase().kind) {
    case DiscussionViewModel::Phase::Kind::Loading:
        reading.phase = QStringLiteral("loading");
        break;
    case DiscussionViewModel::Phase::Kind::Ready:
        reading.phase = QStringLiteral("ready");
        break;
    case DiscussionViewModel::Phase::Kind::Failed:
        reading.phase = QStringLiteral("failed");
        break;
    }
    reading.switchingScope = model.switchingScope();
    // Builds since the scope began: a total of 120 with a baseline of 90 gives 30.
    reading.rowBuildsThisScope = m_probe.totalRowBuilds() - m_probe.scopeBuildBaseline();
    reading.at = m_clock.now();
    m_probe.setLatest(reading);
    m_probe.record(reading);
}

void FeedProbeReadings::sampleScrollMetrics(const DiscussionScrollMetrics &metrics,
                                            double viewportHeight,
                                            const DiscussionScrollFollow &follow)
{
    DiscussionFeedProbe::Reading reading = latestReading();
    // Must be decided before scope, height and geometry flag are overwritten below. Growth is
    // measured only against an earlier sample of the same scope: from 1000 to 1240 gives 240,
    // while a first sample or one after a scope switch gives 0 and not the whole height.
    const bool continues = reading.hasGeometry && reading.scope == m_scope.probeKey();
    reading.contentDelta = continues ? metrics.contentHeight - reading.contentHeight : 0;
    reading.scope = m_scope.probeKey();
    reading.viewportHeight = viewportHeight;
    reading.sentinelInViewport = metrics.sentinelInViewport;
    reading.contentHeight = metrics.contentHeight;
    reading.hasGeometry = true;
    // Taken before `markSampled`, which closes the interval this difference measures.
    reading.rowBuildsSinceLastSample = m_probe.totalRowBuilds() - m_probe.lastSampleBuildCount();
    reading.rowBuildsThisScope = m_probe.totalRowBuilds() - m_probe.scopeBuildBaseline();
    reading.windowOccluded = m_probe.windowIsOccluded();
    m_probe.markSampled();
    reading.atBottom = follow.atBottom;
    reading.followTail = follow.followTail;
    reading.hasGap = follow.hasGap;
    reading.at = m_clock.now();
    // Stored as well as recorded: the next sample measures its height change from this one.
    m_probe.setLatest(reading);
    m_probe.record(reading);
}
