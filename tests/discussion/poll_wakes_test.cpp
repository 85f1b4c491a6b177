/*
 * Checks how a poll loop's pause ends: by its interval, by a wake, by a stop, by the loop's own
 * cancellation or by the loss of its owner. Each test starts one wait on a manual clock and then
 * triggers one of these. The result says whether the loop may go on: true after an interval, a
 * wake or a stop, false once the loop is cancelled or the owner is gone.
 */
#include "discussion/poll_wakes.h"
#include "discussion_doubles.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace poll_wakes_test {

using TestSupport::waitUntil;

namespace {

constexpr TallowinKit::Milliseconds interval {3000};

class PollWakesTest : public testing::Test
{
protected:
    // Starts one wait; `finished` holds whether the loop goes on once it is over.
    void startWait()
    {
        // The lambda is a temporary that is gone after this statement, while the coroutine runs
        // on. A capture would dangle; a parameter is copied into the coroutine's frame, so the
        // fixture is passed in.
        [](PollWakesTest *test) -> QCoro::Task<> {
            QCoro::Task<bool> waiting = test->wakes->wait(interval, test->loop);
            test->finished = co_await std::move(waiting);
        }(this);
    }

    TestSupport::ManualClock clock;
    WakeDouble wake;
    std::unique_ptr<PollWakes> wakes = std::make_unique<PollWakes>(wake, clock);
    const TallowinKit::CancellationToken loop = TallowinKit::Cancellation::create();
    std::optional<bool> finished;
};

TEST_F(PollWakesTest, AWakeCutsTheWaitShortAndTheLoopGoesOn)
{
    wakes->subscribe();
    startWait();
    EXPECT_EQ(clock.pendingSleepers(), 1);
    wake.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
}

TEST_F(PollWakesTest, AWakeWithNoWaitUnderWayIsNotRemembered)
{
    wakes->subscribe();
    wake.wakeAll();
    startWait();
    EXPECT_EQ(clock.pendingSleepers(), 1) << "the next wait runs its whole interval";
    clock.advance(interval);
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
}

TEST_F(PollWakesTest, TheLoopsEndEndsTheWaitAndTheLoop)
{
    startWait();
    loop->cancel();
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(*finished);
}

TEST_F(PollWakesTest, StoppingUnsubscribesAndEndsTheWait)
{
    wakes->subscribe();
    wakes->subscribe();
    EXPECT_EQ(wake.callbacks.size(), 1) << "subscribed once";
    startWait();
    wakes->stop();
    EXPECT_TRUE(wake.callbacks.isEmpty());
    EXPECT_FALSE(wakes->token());
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished) << "a stopped wait is not the loop's end";
}

TEST_F(PollWakesTest, AWaitOutlivingItsOwnerEndsTheLoop)
{
    wakes->subscribe();
    startWait();
    wakes.reset();
    // Neither a wake nor the end of the interval may touch the destroyed owner; the wait must
    // still finish.
    wake.wakeAll();
    clock.advance(interval);
    ASSERT_TRUE(waitUntil([&] { return finished.has_value(); }));
    EXPECT_FALSE(*finished);
}

} // namespace

} // namespace poll_wakes_test
