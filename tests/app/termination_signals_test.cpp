// Termination signals against the real process: one the event loop takes becomes a quit request;
// one a busy main thread cannot take still ends the process.
#include "app/termination_signals.h"

#include "task_runner.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace termination_signals_test {

using namespace std::chrono_literals;

TEST(TerminationSignals, ASignalTheEventLoopTakesBecomesAQuitRequestAndNothingMore)
{
    TerminationSignals signals(nullptr, 50ms);
    int requested = 0;
    QObject::connect(&signals, &TerminationSignals::quitRequested, &signals,
                     [&requested](int number) { requested = number; });
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return requested != 0; }));
    EXPECT_EQ(requested, SIGTERM);
    // Past the grace the process is still here: the signal was taken.
    TestSupport::processEventsFor(150ms);
    EXPECT_EQ(requested, SIGTERM);
}

TEST(TerminationSignalsDeathTest, ASignalEndsTheProcessWhileTheMainThreadIsBusy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationSignals signals(nullptr, 50ms);
            ::kill(::getpid(), SIGTERM);
            // The main thread never comes back to its event loop (a layout that does not end).
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (std::chrono::steady_clock::now() < until) { }
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

} // namespace termination_signals_test
