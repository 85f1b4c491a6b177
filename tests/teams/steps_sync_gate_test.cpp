// One Steps sync at a time, and the one further run that requests during it collapse into.
#include "teams/steps/steps_sync_gate.h"

#include "manual_clock.h"
#include "task_runner.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace steps_sync_gate_test {

using namespace std::chrono_literals;

TEST(StepsSyncGateTest, RequestsDuringARunGiveOneMoreRunForTheLatestWorkspace)
{
    TestSupport::ManualClock clock;
    QStringList synced;
    StepsSyncGate gate([&](QString workspaceId) -> QCoro::Task<> {
        synced << workspaceId;
        co_await clock.sleep(1s);
    });

    gate.request("ws_a");
    EXPECT_TRUE(gate.isRunning());
    gate.request("ws_b");
    gate.request("");
    gate.request("ws_c");
    gate.request("ws_b");
    EXPECT_TRUE(gate.runsAgain());
    EXPECT_EQ(synced, QStringList {"ws_a"});

    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return synced.size() == 2; }));
    EXPECT_EQ(synced.last(), "ws_b") << "the latest request's workspace";
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !gate.isRunning(); }));
    EXPECT_FALSE(gate.runsAgain());
    EXPECT_EQ(synced.size(), 2);

    // An empty id starts nothing; the next request runs at once.
    gate.request("");
    EXPECT_FALSE(gate.isRunning());
    gate.request("ws_a");
    EXPECT_EQ(synced.size(), 3);
    clock.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !gate.isRunning(); }));
}

} // namespace steps_sync_gate_test
