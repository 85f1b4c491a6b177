#include "manual_clock.h"
#include "tallowin_kit/clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace clock_test {

using namespace std::chrono_literals;
using TallowinKit::Cancellation;
using TestSupport::ManualClock;
using TestSupport::runTask;

namespace {

// A loop that sleeps with doubling backoff, the shape of most of the application's loops.
QCoro::Task<int> backoffLoop(TallowinKit::Sleeper &sleeper, int turns, QList<int> *wokeAt,
                             TallowinKit::Clock &clock)
{
    auto delay = 2s;
    for (int i = 0; i < turns; ++i) {
        co_await sleeper.sleep(delay);
        wokeAt->append(int(clock.monotonicNow().count() / 1000));
        delay = std::min<std::chrono::seconds>(delay * 2, 60s);
    }
    co_return turns;
}

} // namespace

TEST(ManualClockTest, AdvanceWakesSleepersInDeadlineOrderIncludingNewOnes)
{
    ManualClock clock;
    QList<int> wokeAt;
    auto task = backoffLoop(clock, 7, &wokeAt, clock);
    EXPECT_EQ(clock.pendingSleepers(), 1);
    clock.advance(1s);
    EXPECT_TRUE(wokeAt.isEmpty());
    // One big step wakes each sleep in turn, the loop re-sleeping inside the step.
    clock.advance(200s);
    EXPECT_EQ(wokeAt, (QList<int> {2, 6, 14, 30, 62, 122, 182}));
    EXPECT_EQ(clock.sleepRequests(),
              (QList<std::chrono::milliseconds> {2s, 4s, 8s, 16s, 32s, 60s, 60s}));
    EXPECT_EQ(clock.pendingSleepers(), 0);
    EXPECT_EQ(runTask(std::move(task)), 7);
}

TEST(ManualClockTest, WallClockFollowsMonotonicTimeAndCanJump)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    clock.advance(90s);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 1), QTime(12, 1, 30), Qt::UTC));
    clock.setWallClock(QDateTime(QDate(2026, 3, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clock.monotonicNow(), 90s);
    clock.advance(1s);
    EXPECT_EQ(clock.now(), QDateTime(QDate(2026, 3, 2), QTime(0, 0, 1), Qt::UTC));
}

TEST(ManualClockTest, AutoAdvanceRunsLongLoopsAtOnce)
{
    ManualClock clock;
    clock.setAutoAdvance(true);
    QList<int> wokeAt;
    EXPECT_EQ(runTask(backoffLoop(clock, 5, &wokeAt, clock), 2s), 5);
    EXPECT_EQ(wokeAt, (QList<int> {2, 6, 14, 30, 62}));
}

TEST(ManualClockTest, CancellationCutsASleepShort)
{
    ManualClock clock;
    auto token = Cancellation::create();
    std::optional<bool> completed;
    auto sleeper
        = [](ManualClock &c, TallowinKit::CancellationToken t,
             std::optional<bool> *out) -> QCoro::Task<> { *out = co_await c.sleep(60s, t); };
    auto task = sleeper(clock, token, &completed);
    token->cancel();
    EXPECT_FALSE(completed.has_value()) << "resumes from the event loop, not inside cancel()";
    ASSERT_TRUE(runTask(std::move(task)));
    EXPECT_EQ(completed, false);
    EXPECT_EQ(clock.pendingSleepers(), 0);
    // An already cancelled token does not sleep at all.
    EXPECT_EQ(runTask(clock.sleep(60s, token)), false);
}

TEST(ManualClockTest, ASleeperStillWaitingWhenTheClockGoesIsResumedAsCutShort)
{
    std::optional<bool> completed;
    auto sleeper = [](ManualClock &c, std::optional<bool> *out) -> QCoro::Task<> {
        *out = co_await c.sleep(60s);
    };
    std::optional<QCoro::Task<>> task;
    {
        ManualClock clock;
        task.emplace(sleeper(clock, &completed));
        ASSERT_EQ(clock.pendingSleepers(), 1);
    }
    // Never left suspended: its frame would outlive the test.
    EXPECT_EQ(completed, false);
    EXPECT_TRUE(task->isReady());
}

TEST(SystemClockTest, SleepsOnTheEventLoopAndCanBeCancelled)
{
    TallowinKit::SystemClock clock;
    const auto start = clock.monotonicNow();
    EXPECT_EQ(runTask(clock.sleep(20ms)), true);
    EXPECT_GE(clock.monotonicNow() - start, 20ms);

    auto token = Cancellation::create();
    QTimer::singleShot(5, [token] { token->cancel(); });
    const auto before = clock.monotonicNow();
    EXPECT_EQ(runTask(clock.sleep(60s, token)), false);
    EXPECT_LT(clock.monotonicNow() - before, 5s);
    EXPECT_LE(qAbs(clock.now().msecsTo(QDateTime::currentDateTimeUtc())), 1000);
}

// An owner going cancels its loop's sleep, whose resume is then due on an event loop that may
// not run again: the clock's destruction resumes it as cut short and frees its timer.
TEST(SystemClockTest, ItsDestructionResumesACancelledSleepStillWaitingAsCutShort)
{
    auto clock = std::make_unique<TallowinKit::SystemClock>();
    auto token = Cancellation::create();
    const auto cancelled = TestSupport::startTask(clock->sleep(60s, token));
    token->cancel();
    EXPECT_FALSE(cancelled->has_value()) << "a cancel resumes from the event loop";
    clock.reset();
    ASSERT_TRUE(cancelled->has_value());
    EXPECT_FALSE(**cancelled);
    TestSupport::processEventsFor(20ms); // the late resume finds nothing to do
}

} // namespace clock_test
