// Runs per key: callers for the same key share one run, other keys run alongside.
#include "foundation/single_flight.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace single_flight_test {

using namespace std::chrono_literals;

namespace {

// Counts a caller only once its run has ended. The tests drop the returned task: a QCoro task
// starts at once, runs to its first suspension and carries on after the task object is gone. Key
// and body are taken by value so they live in the coroutine's frame; flight and returned are
// references and must outlive it.
QCoro::Task<> joinAndCount(SingleFlight &flight, QString key, std::function<QCoro::Task<>()> body,
                           int &returned)
{
    co_await flight.run(std::move(key), std::move(body));
    ++returned;
}

TEST(SingleFlightTest, CallersForTheSameKeyShareOneRunAndOtherKeysRunAlongside)
{
    TestSupport::ManualClock clock;
    SingleFlight flight;
    QStringList started;
    // The inner lambda copies key because this parameter is gone when the outer call returns; the
    // rest is captured by reference.
    auto body = [&](QString key) {
        return [&, key]() -> QCoro::Task<> {
            started << key;
            co_await clock.sleep(1s);
        };
    };
    int returned = 0;
    joinAndCount(flight, QStringLiteral("ws_1"), body(QStringLiteral("ws_1")), returned);
    joinAndCount(flight, QStringLiteral("ws_1"), body(QStringLiteral("ws_1")), returned);
    joinAndCount(flight, QStringLiteral("ws_2"), body(QStringLiteral("ws_2")), returned);
    // Three calls, two starts: the second ws_1 call joined the first, and ws_2 began while ws_1
    // was still asleep.
    EXPECT_EQ(started, QStringList({QStringLiteral("ws_1"), QStringLiteral("ws_2")}));
    EXPECT_TRUE(flight.isInFlight(QStringLiteral("ws_1")));
    EXPECT_EQ(returned, 0);

    clock.advance(1s);
    // One ws_1 run releases both of its callers, so two runs bring the count to three.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return returned == 3; }));
    EXPECT_FALSE(flight.isInFlight(QStringLiteral("ws_1")));

    // A call after the run finished starts a new one.
    joinAndCount(flight, QStringLiteral("ws_1"), body(QStringLiteral("ws_1")), returned);
    EXPECT_EQ(started.size(), 3);
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return returned == 4; }));
}

TEST(SingleFlightTest, SettledWaitsForEveryRunInFlight)
{
    TestSupport::ManualClock clock;
    SingleFlight flight;
    int returned = 0;
    auto sleeping = [&](std::chrono::seconds delay) {
        return [&, delay]() -> QCoro::Task<> { co_await clock.sleep(delay); };
    };
    // The differing delays let one advance of a second end ws_1 alone.
    joinAndCount(flight, QStringLiteral("ws_1"), sleeping(1s), returned);
    joinAndCount(flight, QStringLiteral("ws_2"), sleeping(2s), returned);
    bool settled = false;
    // The flag is set after the await through the closure's captures, so the lambda has to be a
    // named local that is still alive when the coroutine resumes.
    auto waitSettled = [&]() -> QCoro::Task<> {
        co_await flight.settled();
        settled = true;
    };
    waitSettled();

    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return returned == 1; }));
    EXPECT_FALSE(settled) << "ws_2 still runs";
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return settled; }));

    // Nothing in flight: it returns at once.
    EXPECT_TRUE(TestSupport::runTask(flight.settled()));
}

} // namespace

} // namespace single_flight_test
