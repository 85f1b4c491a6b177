/*
 * Checks how a feed without visible rows is explained, both to its reader and in a record of blank
 * spells. Two tables of cases drive the pure decisions: FeedPlaceholder picks the reason and
 * wording from counts and the filter, and a probe reading names its own blank reason from sizes,
 * counts and age. The remaining tests feed such readings to a live DiscussionFeedProbe in time
 * order, since an episode is opened, extended or closed by comparing a reading with what came
 * before. A manual clock supplies the times, so they can be compared exactly.
 */
#include "discussion/feed_filter.h"
#include "discussion/feed_placeholder.h"
#include "discussion/feed_probe.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_probe_test {

namespace {

using Kind = FeedPlaceholder::Kind;

struct PlaceholderCase
{
    const char *name;
    int drawnRows;
    int unknownDrops;
    int rawEvents;
    DiscussionFilterState filter;
    FeedPlaceholder expected;
    QString word;
    // Empty when the placeholder has no sentence of its own to show.
    std::optional<QString> text;
};

class FeedPlaceholderTest : public ::testing::TestWithParam<PlaceholderCase>
{
};

TEST_P(FeedPlaceholderTest, SaysWhyTheFeedIsEmpty)
{
    const PlaceholderCase &c = GetParam();
    // The kind is decided once, from the counts and the filter; the word and the sentence checked
    // below both follow from that result.
    const FeedPlaceholder placeholder
        = FeedPlaceholder::of(c.drawnRows, c.unknownDrops, c.rawEvents, c.filter);
    EXPECT_EQ(placeholder, c.expected);
    EXPECT_EQ(placeholder.description(), c.word);
    EXPECT_EQ(placeholder.emptyStateText(), c.text);
}

DiscussionFilterState queried(const QString &query)
{
    DiscussionFilterState filter;
    filter.query = query;
    return filter;
}

// The %1 is filled with "it isn't" or "they aren't", so one text serves the singular and the
// plural case.
const QString worth = QStringLiteral(
    " this workspace doesn't recognise, so %1 shown. That usually means an agent published under "
    "an identity nobody was cast as — worth reporting.");

// The order of the checks matters. A drawn row means no placeholder, even with dropped events and
// a query. No events at all comes next and beats the filter. An active filter then beats unknown
// senders, so its count stays 0 although 2 were dropped. Only after that is the number of unknown
// senders reported, and a query of blanks does not count as a filter.
INSTANTIATE_TEST_SUITE_P(
    Cases, FeedPlaceholderTest,
    ::testing::Values(
        PlaceholderCase {"RowsDrawn", 1, 3, 5, queried("x"), {}, "none", std::nullopt},
        PlaceholderCase {
            "NoEvents", 0, 0, 0, queried("x"), {Kind::NothingYet, 0}, "nothingYet", std::nullopt},
        PlaceholderCase {"Filtered",
                         0,
                         2,
                         4,
                         queried("x"),
                         {Kind::FilteredOut, 0},
                         "filteredOut",
                         "No messages match your filters."},
        PlaceholderCase {"BlankQueryIsNoFilter", 0, 0, 4, queried("   "),
                         FeedPlaceholder::hidden(0), "hidden(unknown: 0)",
                         "Nothing to show here yet."},
        PlaceholderCase {"OneUnknown",
                         0,
                         1,
                         4,
                         {},
                         FeedPlaceholder::hidden(1),
                         "hidden(unknown: 1)",
                         "1 message here is from a sender" + worth.arg("it isn't")},
        PlaceholderCase {"ThreeUnknown",
                         0,
                         3,
                         4,
                         {},
                         FeedPlaceholder::hidden(3),
                         "hidden(unknown: 3)",
                         "3 messages here are from senders" + worth.arg("they aren't")}),
    [](const auto &info) { return std::string(info.param.name); });

struct ReasonCase
{
    const char *name;
    double viewport;
    double content;
    // Where the end of the content lies, measured from the top of the viewport.
    double sentinel;
    int drawnRows;
    int rawEvents;
    int buildsThisScope;
    qint64 scopeAgeMs;
    std::optional<QString> reason;
};

class BlankReasonTest : public ::testing::TestWithParam<ReasonCase>
{
};

TEST_P(BlankReasonTest, NamesTheBlankFeed)
{
    const ReasonCase &c = GetParam();
    DiscussionFeedProbe::Reading reading;
    reading.viewportHeight = c.viewport;
    reading.contentHeight = c.content;
    reading.sentinelInViewport = c.sentinel;
    reading.drawnRows = c.drawnRows;
    reading.rawEvents = c.rawEvents;
    reading.rowBuildsThisScope = c.buildsThisScope;
    reading.at = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    // Counted back from the reading's own time, so the age is exactly the one in the table.
    reading.scopeOpenedAt = reading.at.addMSecs(-c.scopeAgeMs);
    EXPECT_EQ(reading.blankReason(), c.reason);
}

// The first case has content taller than the viewport, 800 against 500, and its end at 480, which
// is 20 above the bottom edge. At 495 the gap of 5 is within the margin. Being parked is tested
// before missing rows, and a viewport of height 1 gives no reason at all. Rows that were counted
// but not built are reported only after more than 750 ms: 751 counts, 750 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankReasonTest,
    ::testing::Values(ReasonCase {"Parked", 500, 800, 480, 3, 3, 1, 0, "parkedPastEnd"},
                      ReasonCase {"NotBelowTheMargin", 500, 800, 495, 3, 3, 1, 0, std::nullopt},
                      ReasonCase {"TinyViewport", 1, 800, 0, 0, 3, 0, 0, std::nullopt},
                      ReasonCase {"ParkedBeatsRows", 500, 800, 100, 0, 3, 0, 0, "parkedPastEnd"},
                      ReasonCase {"NothingDrawn", 500, 100, 100, 0, 3, 0, 0, "nothingDrawn"},
                      ReasonCase {"NotMaterialized", 500, 100, 100, 2, 3, 0, 751,
                                  "nothingMaterialized"},
                      ReasonCase {"JustOpened", 500, 100, 100, 2, 3, 0, 750, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

struct Probe
{
    // Must stay above the probe: members are built in the order they are declared, and the probe
    // is constructed with this clock.
    TestSupport::ManualClock clock;
    // The window list is empty, so no real window is needed to run these tests.
    DiscussionFeedProbe probe {clock, [] { return QList<QWindow *> {}; }};

    DiscussionFeedProbe::Reading sample(bool blank, bool parked = false)
    {
        DiscussionFeedProbe::Reading reading;
        reading.viewportHeight = 500;
        // A parked sample has its end 20 above the bottom of the viewport; otherwise the content
        // of 100 simply fits.
        reading.contentHeight = parked ? 800 : 100;
        reading.sentinelInViewport = parked ? 480 : 100;
        reading.drawnRows = blank ? 0 : 2;
        reading.rawEvents = 3;
        // One build keeps "nothingMaterialized" out of play, so a blank sample has just the two
        // reasons used here.
        reading.rowBuildsThisScope = 1;
        // The time is read before the clock moves on, so samples made in a row are one second
        // apart.
        reading.at = clock.now();
        clock.advance(std::chrono::seconds(1));
        return reading;
    }
};

TEST(DiscussionFeedProbe, GroupsBlankSamplesByReasonIntoEpisodes)
{
    Probe p;
    p.probe.record(p.sample(true));
    p.probe.record(p.sample(true));
    // Still blank but for another reason, so it ends the first episode and begins a second.
    const auto third = p.sample(true, true);
    p.probe.record(third);
    const auto fourth = p.sample(false);
    p.probe.record(fourth);
    const auto &episodes = p.probe.episodes();
    ASSERT_EQ(episodes.size(), 2);
    EXPECT_EQ(episodes[0].reason, "nothingDrawn");
    EXPECT_EQ(episodes[0].samples, 2);
    // An episode ends at the time of the sample that ended it, not at its own last sample.
    EXPECT_EQ(episodes[0].endedAt, third.at);
    EXPECT_EQ(episodes[1].reason, "parkedPastEnd");
    // 500 minus 480.
    EXPECT_EQ(episodes[1].worstOvershoot, 20);
    // A sample that is not blank closes the open episode without starting a new one.
    EXPECT_EQ(episodes[1].endedAt, fourth.at);
}

TEST(DiscussionFeedProbe, KeepsTheNewest20Episodes)
{
    Probe p;
    // The reason alternates, so each sample begins an episode of its own, 21 in all.
    for (int i = 0; i < 21; ++i) {
        p.probe.record(p.sample(true, i % 2 == 0));
    }
    ASSERT_EQ(p.probe.episodes().size(), 20);
    // The parked episode of i = 0 was pushed out, which leaves that of i = 1 in front.
    EXPECT_EQ(p.probe.episodes().first().reason, "nothingDrawn");
}

TEST(DiscussionFeedProbe, OpeningAScopeClosesTheOpenEpisodeAndRestartsTheCounts)
{
    Probe p;
    // Raises the build count to 1 before the scope changes, so that the new baseline is not just
    // zero.
    p.probe.noteRowBuild();
    p.probe.record(p.sample(true));
    p.probe.beginScope("ws|general");
    // The clock is already one second past the sample, so the end is the moment the scope was
    // opened.
    EXPECT_EQ(p.probe.episodes().last().endedAt, p.clock.now());
    // The running total is not reset; it is remembered, and builds in the new scope count from
    // there.
    EXPECT_EQ(p.probe.scopeBuildBaseline(), 1);
    // Opening a scope publishes a reading at once, before any sample is recorded for it.
    ASSERT_TRUE(p.probe.latest());
    EXPECT_EQ(p.probe.latest()->scope, "ws|general");
    EXPECT_EQ(p.probe.latest()->phase, "loading");
    EXPECT_EQ(p.probe.latest()->scopeOpenedAt, p.clock.now());
}

TEST(DiscussionFeedProbe, IsOccludedWithoutWindowsAndTracksOnce)
{
    Probe p;
    p.probe.refreshOcclusion();
    // With no windows there is nothing on screen, and that counts as hidden.
    EXPECT_TRUE(p.probe.windowIsOccluded());
    p.probe.startOcclusionTracking();
    EXPECT_TRUE(p.probe.windowIsOccluded());
    EXPECT_TRUE(p.probe.isTrackingOcclusion());
    // The child objects before and after show that a second start adds nothing to the probe.
    const QObjectList before = p.probe.children();
    p.probe.startOcclusionTracking();
    EXPECT_EQ(p.probe.children(), before);
}

} // namespace

} // namespace feed_probe_test
