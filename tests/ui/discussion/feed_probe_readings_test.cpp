// The feed probe's readings of a conversation screen: a fresh one per scope, the content the
// feed drew from its projection, and each geometry sample with its follow state.
#include "screen_parts_fixture.h"

#include "diagnostics/debug_mirror/stall_context.h"
#include "discussion/discussion_scroll_follow.h"
#include "discussion/feed_probe.h"
#include "discussion/reply_arc_registry.h"
#include "ui/discussion/models/feed_probe_readings.h"
#include "ui/discussion/models/scope_wake_notes.h"
#include "ui/discussion/models/screen_timeline.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_probe_readings_test {

using screen_parts::ScreenParts;
using FeedProbeReadingsTest = ScreenParts;

// The readings object writes into the fixture's probe, and each check looks at the probe's latest
// reading, so the order of the calls matters throughout.
TEST_F(FeedProbeReadingsTest, LeavesTheScopesContentAndGeometryReadingsWithTheProbe)
{
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    FeedProbeReadings readings(probe, replyArcs, clock, scope, stall);
    ScopeWakeNotes notes(scope);
    ScreenTimeline timeline(scope.model(), notes, clock);

    // The scope is loaded already, yet the phase goes back to "loading": it turns "ready" only
    // once the feed's content is read.
    readings.beginScope();
    ASSERT_TRUE(probe.latest());
    EXPECT_EQ(probe.latest()->scope, "general");
    EXPECT_EQ(probe.latest()->phase, "loading") << "a fresh reading for the scope";

    injectAsAgent("alpha", {{"text", "one"}});
    ASSERT_TRUE(pollNewer(scope));
    readings.readFeedContent(timeline.snapshot(), {}, 3);
    EXPECT_EQ(probe.latest()->rawEvents, 1);
    EXPECT_EQ(probe.latest()->drawnRows, 1);
    EXPECT_EQ(probe.latest()->placeholder, "none");
    EXPECT_EQ(probe.latest()->phase, "ready");
    EXPECT_EQ(probe.latest()->rowBuildsThisScope, 3);

    DiscussionScrollFollow follow;
    // With no earlier sample to compare with, the change in height is 0 and not 400.
    readings.sampleScrollMetrics({400, 400}, 300, follow);
    EXPECT_TRUE(probe.latest()->hasGeometry);
    EXPECT_EQ(probe.latest()->contentDelta, 0) << "the first geometry of the scope";
    EXPECT_EQ(probe.latest()->rowBuildsSinceLastSample, 3);
    readings.readFeedContent(timeline.snapshot(), {}, 1);
    follow.followTail = false;
    // The change is taken from the heights, 520 - 400 = 120; the narrower width plays no part. The
    // row builds are 1 and not 4, because the first sample already used up the three before it.
    readings.sampleScrollMetrics({300, 520}, 300, follow);
    EXPECT_EQ(probe.latest()->contentDelta, 120);
    EXPECT_EQ(probe.latest()->rowBuildsSinceLastSample, 1);
    EXPECT_FALSE(probe.latest()->followTail);
    EXPECT_EQ(probe.latest()->drawnRows, 1) << "the content reading is kept";

    // Another scope's first sample is no continuation.
    DiscussionScreenInputs room;
    room.mode = DiscussionMode::object("room_1");
    FeedProbeReadings other(probe, replyArcs, clock, this->scope(room), stall);
    // Measured against the last sample this would be 900 - 520 = 380. The scope differs, so it
    // counts as a first one, even without a beginScope() call.
    other.sampleScrollMetrics({100, 900}, 300, follow);
    EXPECT_EQ(probe.latest()->scope, "room_1");
    EXPECT_EQ(probe.latest()->contentDelta, 0);
}

TEST_F(FeedProbeReadingsTest, MarksTheChatAndItsFeedForTheStallWatchdog)
{
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    ScopeWakeNotes notes(scope);
    ScreenTimeline timeline(scope.model(), notes, clock);
    // A context of the test's own, so what it holds can come only from these readings.
    SharedStallContext watchdog;
    FeedProbeReadings readings(probe, replyArcs, clock, scope, watchdog);
    injectAsAgent("alpha", {{"text", "one"}});
    injectAsAgent("alpha", {{"text", "two"}});
    ASSERT_TRUE(pollNewer(scope));
    readings.readFeedContent(timeline.snapshot(), {}, 2);
    EXPECT_EQ(watchdog.current(), (StallContext::Snapshot {"chat", "general", 2, 2, 0}));
    // The snapshot's last number is 0, and the summary leaves it out.
    EXPECT_EQ(watchdog.current().summary(), "surface=chat scope=general rawEvents=2 drawn=2");
}

TEST_F(FeedProbeReadingsTest, CountsTheScopesUnansweredArcs)
{
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    ScopeWakeNotes notes(scope);
    ScreenTimeline timeline(scope.model(), notes, clock);

    // An arc with an empty room belongs to the Lobby; the other names room_1 and must not be
    // counted in this scope.
    replyArcs.begin(QStringLiteral("evt_lobby"), QString(), 1, {});
    replyArcs.begin(QStringLiteral("evt_room"), QStringLiteral("room_1"), 2, {});
    FeedProbeReadings readings(probe, replyArcs, clock, scope, stall);
    readings.beginScope();
    // No message was injected, so the placeholder stays "nothingYet" although an arc is waiting:
    // arcs are counted apart from the drawn rows.
    readings.readFeedContent(timeline.snapshot(), {}, 0);
    EXPECT_EQ(probe.latest()->arcRows, 1) << "the Lobby's arc only";
    EXPECT_EQ(probe.latest()->placeholder, "nothingYet");
}

} // namespace feed_probe_readings_test
