#include "agents/terminal/terminal_runtime.h"

#include "manual_clock.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace terminal_runtime_reading_test {

using namespace std::chrono_literals;

namespace {

struct ReadingPane
{
    TestSupport::ManualClock clock;
    TerminalRuntime runtime {"pane_r",
                             TerminalProfile::Claude,
                             std::nullopt,
                             {},
                             TerminalRuntimeServices::quiet(clock, clock)};
};

// A burst of output is read once when it starts and once after it ends, on the pane's clock.
TEST(RuntimeReadingTest, QuestionInsideABurstRaisesAttentionOnceTheIntervalPassed)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("building\r\n");
    pane.runtime.receiveOutput("Proceed? (y/n) ");
    pane.runtime.receiveOutput("\r\n");
    EXPECT_FALSE(pane.runtime.needsAttention());
    pane.clock.advance(TerminalRuntime::outputReadingInterval - 1ms);
    EXPECT_FALSE(pane.runtime.needsAttention());
    pane.clock.advance(1ms);
    EXPECT_TRUE(pane.runtime.needsAttention());
}

TEST(RuntimeReadingTest, OutputAfterAQuietIntervalIsReadAtOnce)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("building\r\n");
    pane.clock.advance(TerminalRuntime::outputReadingInterval);
    pane.runtime.receiveOutput("Proceed? (y/n) ");
    EXPECT_TRUE(pane.runtime.needsAttention());
}

TEST(RuntimeReadingTest, TheTailIsUpToDateBeforeItIsRead)
{
    ReadingPane pane;
    pane.runtime.receiveOutput("first ");
    pane.runtime.receiveOutput("second");
    EXPECT_EQ(pane.runtime.outputTail(), QStringLiteral("first second"));
    const QString flood(3 * TerminalRuntime::tailLimit, QLatin1Char('x'));
    pane.runtime.receiveOutput(flood.toUtf8());
    pane.runtime.receiveOutput("end");
    EXPECT_EQ(pane.runtime.outputTail().size(), TerminalRuntime::tailLimit);
    EXPECT_TRUE(pane.runtime.outputTail().endsWith(QStringLiteral("xxend")));
}

} // namespace

} // namespace terminal_runtime_reading_test
