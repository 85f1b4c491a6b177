/*
 * Checks the bookkeeping of a paged event feed: how a page moves the cursors, how many events are
 * kept, which ones a trim drops, and when the view stays at its tail. FeedPagination carries state
 * from call to call, while the FeedWindow functions get everything they need as arguments. The
 * helpers build events with consecutive seq values, so that each expected cursor can be read off
 * the range in its row.
 */
#include "tallowin_kit/feed_window.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace feed_window_test {

using namespace TallowinKit;

namespace {
// Both ends are included: events(31, 40) gives ten events, evt_31 to evt_40. A `last` below
// `first` gives an empty list.
QList<CoordinationEvent> events(qint64 first, qint64 last)
{
    QList<CoordinationEvent> list;
    for (qint64 seq = first; seq <= last; ++seq) {
        CoordinationEvent e;
        e.id = QStringLiteral("evt_%1").arg(seq);
        e.seq = seq;
        list.append(e);
    }
    return list;
}

// Leaving out `oldest` or `hasOlder` stands for a page that does not state them, which is not the
// same as stating 0 or false.
EventListResult page(QList<CoordinationEvent> list, qint64 next, std::optional<qint64> oldest = {},
                     std::optional<bool> hasOlder = {})
{
    return {std::move(list), next, oldest, hasOlder};
}
} // namespace

struct PageCase
{
    const char *name;
    FeedPagination before;
    EventListResult page;
    FeedDirection direction;
    // The whole state is compared, so a row also pins the fields its page must leave alone: a
    // Forward page with oldest 1 and hasOlder true changes neither 12 nor false.
    FeedPagination after;
};

class FeedPaging : public ::testing::TestWithParam<PageCase>
{
};

// The forward cursor takes the largest of its old value, the page's next cursor and the last seq:
// next 3 with events 5 to 8 gives 8, and 50 survives a next of 10. A Latest page sets the oldest
// cursor anew, from the page's own value or else from its first event. An Older page can just
// lower it, so 12 stays when 20 arrives. An empty Older page ends paging even if it claims that
// there is more.
TEST_P(FeedPaging, MovesTheCursors)
{
    FeedPagination state = GetParam().before;
    state.apply(GetParam().page, GetParam().direction);
    EXPECT_EQ(state, GetParam().after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(FeedPagination, FeedPaging, ::testing::Values(
    PageCase{"LatestWithoutOldestCursor", {}, page(events(31, 40), 40, {}, true), FeedDirection::Latest, {40, 31, true}},
    PageCase{"LatestWithOldestCursor", {}, page(events(31, 40), 40, 12), FeedDirection::Latest, {40, 12, false}},
    PageCase{"LatestEmptyClearsOldest", {50, 9, true}, page({}, 10), FeedDirection::Latest, {50, std::nullopt, false}},
    PageCase{"LastEventBeyondNextCursor", {}, page(events(5, 8), 3), FeedDirection::Latest, {8, 5, false}},
    PageCase{"OlderKeepsTheSmaller", {40, 12, true}, page(events(20, 25), 25, 20, true), FeedDirection::Older, {40, 12, true}},
    PageCase{"OlderMovesBack", {40, 31, true}, page(events(21, 30), 30, {}, true), FeedDirection::Older, {40, 21, true}},
    PageCase{"EmptyOlderEndsPaging", {40, 12, true}, page({}, 0, {}, true), FeedDirection::Older, {40, 12, false}},
    PageCase{"ForwardLeavesHasOlder", {40, 12, false}, page(events(41, 42), 42, 1, true), FeedDirection::Forward, {42, 12, false}},
    PageCase{"CursorNeverMovesBack", {90, 12, false}, page({}, 70), FeedDirection::Forward, {90, 12, false}}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

TEST(FeedPaginationTest, LoadOlderNeedsACursorAndOlderEvents)
{
    FeedPagination state;
    EXPECT_FALSE(state.canLoadOlder());
    state.noteTrim(7, true);
    EXPECT_TRUE(state.canLoadOlder());
    state.noteTrim(7, false);
    EXPECT_FALSE(state.canLoadOlder());
}

TEST(FeedWindowTest, CapsAndTrimDecision)
{
    // The request is held between 0 and 200, then 50 is added: 120 gives 170, and 1000 gives 250.
    EXPECT_EQ(FeedWindow::retainedCap(-5), 50);
    EXPECT_EQ(FeedWindow::retainedCap(0), 50);
    EXPECT_EQ(FeedWindow::retainedCap(120), 170);
    EXPECT_EQ(FeedWindow::retainedCap(200), 250);
    EXPECT_EQ(FeedWindow::retainedCap(1000), 250);
    // With false as the last argument the window may exceed its cap by 50, so 150 stays and 151 is
    // trimmed. With true that slack is gone, though a window exactly at its cap still stays.
    EXPECT_TRUE(FeedWindow::shouldTrim(151, 100, false));
    EXPECT_FALSE(FeedWindow::shouldTrim(150, 100, false));
    EXPECT_TRUE(FeedWindow::shouldTrim(120, 100, true));
    EXPECT_FALSE(FeedWindow::shouldTrim(100, 100, true));
}

TEST(FeedWindowTest, Trims)
{
    const auto window = events(1, 160);
    QStringList firstTen, lastTen;
    for (int i = 0; i < 10; ++i) {
        firstTen.append(window[i].id);
        lastTen.append(window[150 + i].id);
    }
    // Keeping 150 of 160 drops seq 1 to 10, so the oldest cursor becomes 11. If nothing is left to
    // take a cursor from, the third argument (99) is used; a negative count removes nothing and
    // hands back the arguments.
    EXPECT_EQ(FeedWindow::trim(window, 150, 0, false), (FeedTrim {firstTen, 11, true}));
    QStringList all;
    for (const auto &e : window)
        all.append(e.id);
    EXPECT_EQ(FeedWindow::trim(window, 0, 99, false), (FeedTrim {all, 99, true}));
    EXPECT_EQ(FeedWindow::trim(window, -1, 99, false), (FeedTrim {{}, 99, false}));
    EXPECT_TRUE(FeedWindow::trim(window, 160, 99, false).isEmpty());
    EXPECT_EQ(FeedWindow::trimNewest(window, 150), (FeedTrim {lastTen, 0, true}));
    EXPECT_EQ(FeedWindow::trimNewest(window, 170), (FeedTrim {{}, 0, true}));
}

TEST(FeedWindowTest, FollowsTheTail)
{
    // Being 70 past the height of 600 counts as at the tail, while 100 past it does not. At 100,
    // following ends if the offset moved (-1000 to -990) and goes on if just the content grew. A
    // height that is zero or absent leaves the earlier answer as it was.
    EXPECT_TRUE(FeedWindow::nextFollowingTail(false, -1000, 670, std::nullopt, 600.0));
    EXPECT_FALSE(FeedWindow::nextFollowingTail(true, -990, 700, -1000.0, 600.0));
    EXPECT_TRUE(FeedWindow::nextFollowingTail(true, -1000, 700, -1000.0, 600.0));
    EXPECT_FALSE(FeedWindow::nextFollowingTail(false, -1000, 670, std::nullopt, 0.0));
    EXPECT_TRUE(FeedWindow::nextFollowingTail(true, -990, 700, -1000.0, std::nullopt));

    // Pinning again needs all of this at once: following, a known and unchanged offset, content
    // that grew (650 to 750), and an end too far off to count as the tail. Each line below breaks
    // one of these conditions.
    EXPECT_TRUE(FeedWindow::shouldRepinTail(true, -1000, 750, -1000.0, 650.0, 600.0));
    EXPECT_FALSE(FeedWindow::shouldRepinTail(true, -990, 750, -1000.0, 650.0, 600.0));
    EXPECT_FALSE(FeedWindow::shouldRepinTail(true, -1000, 670, -1000.0, 650.0, 600.0));
    EXPECT_FALSE(FeedWindow::shouldRepinTail(false, -1000, 750, -1000.0, 650.0, 600.0));
    EXPECT_FALSE(FeedWindow::shouldRepinTail(true, -1000, 750, -1000.0, 750.0, 600.0));
    EXPECT_FALSE(FeedWindow::shouldRepinTail(true, -1000, 750, std::nullopt, 650.0, 600.0));
}

} // namespace feed_window_test
