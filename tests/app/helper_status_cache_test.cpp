#include "app/helper_status_cache.h"
#include "task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

// The file's own namespace: test programs compile several files as one unit.
namespace helper_status_cache_test {

using namespace std::chrono_literals;
using Verdict = HelperStatusCache::Verdict;
using TestSupport::waitUntil;

// A runtime that hangs holds only the worker: each read answers at once, one probe runs at a
// time, and its verdict is read once it has answered.
TEST(HelperStatusCache, AReadNeverWaitsForAHangingProbe)
{
    std::promise<void> release;
    const std::shared_future<void> gate = release.get_future().share();
    auto probes = std::make_shared<std::atomic<int>>(0);
    HelperStatusCache cache(
        [gate, probes] {
            ++*probes;
            gate.wait();
            return Verdict(true, false);
        },
        Verdict(false, false));

    EXPECT_FALSE(cache.probing());
    EXPECT_EQ(cache.current(), Verdict(false, false));
    ASSERT_TRUE(waitUntil([&] { return *probes == 1; }));
    EXPECT_EQ(cache.current(), Verdict(false, false)) << "answered while the probe hangs";
    TestSupport::processEventsFor(20ms);
    EXPECT_EQ(*probes, 1) << "no second probe while one runs";
    EXPECT_TRUE(cache.probing());

    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !cache.probing(); }));
    EXPECT_EQ(cache.current(), Verdict(true, false));
    ASSERT_TRUE(waitUntil([&] { return !cache.probing(); }));
    EXPECT_EQ(*probes, 2);
}

} // namespace helper_status_cache_test
