// The projection a conversation screen's feed and pills draw: its filters, the hidden wake
// notes left out, and a build only when what it reads changed.
#include "screen_parts_fixture.h"

#include "ui/discussion/models/scope_wake_notes.h"
#include "ui/discussion/models/screen_timeline.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace screen_timeline_test {

using screen_parts::ScreenParts;
using ScreenTimelineTest = ScreenParts;

QStringList shownIds(ScreenTimeline &timeline)
{
    QStringList ids;
    for (const auto &event : timeline.snapshot().visibleEvents)
        ids.append(event.id);
    return ids;
}

TEST_F(ScreenTimelineTest, LeavesOutHiddenNotesAndFilteredMessagesAndBuildsOnlyOnChange)
{
    roster.roster.first().effectiveStatus = QStringLiteral("online");
    const QString waking = wakeNote("waking", "alpha");
    injectAsAgent("beta", {{"text", "a needle here"}});
    injectAsAgent("beta", {{"text", "nothing"}});
    const DiscussionScreenScope &scope = this->scope();
    load(scope);
    ScopeWakeNotes notes(scope);
    ScreenTimeline timeline(scope.model(), notes, clock);
    int filterChanges = 0;
    QObject::connect(&timeline, &ScreenTimeline::filtersChanged, [&] { ++filterChanges; });

    EXPECT_EQ(shownIds(timeline).size(), 3);
    timeline.snapshot();
    EXPECT_EQ(timeline.builds(), 1) << "nothing it reads changed";

    notes.resolve();
    EXPECT_FALSE(shownIds(timeline).contains(waking)) << "a retired note is left out";
    EXPECT_EQ(timeline.builds(), 2) << "hiding a note rebuilds the projection";
    timeline.snapshot();
    EXPECT_EQ(timeline.builds(), 2);

    DiscussionFilterState filters;
    filters.query = QStringLiteral("needle");
    timeline.setFilters(filters);
    timeline.setFilters(filters);
    EXPECT_EQ(filterChanges, 1);
    EXPECT_EQ(timeline.filters(), filters);
    ASSERT_EQ(shownIds(timeline).size(), 1);
    EXPECT_EQ(timeline.builds(), 3);

    timeline.clearFilters();
    EXPECT_EQ(filterChanges, 1) << "a new scope's reset is quiet";
    EXPECT_EQ(timeline.filters(), DiscussionFilterState {});
    EXPECT_EQ(shownIds(timeline).size(), 2);

    // New neighbours start the memo over.
    timeline.setNeighbours({});
    EXPECT_EQ(timeline.builds(), 0);
    timeline.snapshot();
    EXPECT_EQ(timeline.builds(), 1);
}

} // namespace screen_timeline_test
