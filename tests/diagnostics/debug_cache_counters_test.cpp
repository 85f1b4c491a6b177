/*
 * Checks that the cache counters keep a separate count for each pair of tally and outcome, also
 * when several threads count at once, and that the dashboard page is served without a write token
 * in it.
 */
#include "diagnostics/loopback/dashboard_page.h"
#include "diagnostics/loopback/debug_cache_counters.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace debug_cache_counters_test {

using Tally = DebugCacheCounters::Tally;
using Outcome = DebugCacheCounters::Outcome;

TEST(DebugCacheCounters, TheSnapshotHoldsTheNineCountsInOrder)
{
    LoopbackCacheCounters counters;
    EXPECT_EQ(counters.snapshot(), (std::array<qint64, 9> {}));
    counters.count(Tally::MarkdownContent, Outcome::Miss);
    counters.count(Tally::MarkdownContent, Outcome::Hit);
    counters.count(Tally::MarkdownContent, Outcome::Hit);
    counters.count(Tally::Linkify, Outcome::Bypass);
    counters.count(Tally::LinkableRanges, Outcome::Miss);
    counters.count(Tally::LinkableRanges, Outcome::Bypass);
    // Three counts per tally, in the order hit, miss, bypass: MarkdownContent has 2, 1, 0, Linkify
    // 0, 0, 1 and LinkableRanges 0, 1, 1.
    EXPECT_EQ(counters.snapshot(), (std::array<qint64, 9> {2, 1, 0, 0, 0, 1, 0, 1, 1}));
}

TEST(DebugCacheCounters, CountsFromManyThreadsAreNeverLost)
{
    LoopbackCacheCounters counters;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&counters, t] {
            for (int i = 0; i < 10000; ++i)
                counters.count(Tally(t % 3), Outcome(i % 3));
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        thread->wait();
    qint64 total = 0;
    for (const qint64 count : counters.snapshot())
        total += count;
    EXPECT_EQ(total, 40000);
    // Threads 0 and 3 both use tally 0, as 3 % 3 is 0. Of the values 0 to 9999, 3334 are divisible
    // by three, which gives 6668 hits.
    EXPECT_EQ(counters.snapshot()[0], 3334 * 2) << "two threads count the hits of one tally";
}

TEST(DashboardPage, TheServedPageCarriesNoTokenAndTakesItFromTheFragment)
{
    const QString served = dashboardPage();
    EXPECT_TRUE(served.contains("Tallowin Debug Mirror"));
    EXPECT_FALSE(served.contains("__TW_WRITE_TOKEN__"));
    EXPECT_TRUE(served.contains("location.hash"));
}

} // namespace debug_cache_counters_test
