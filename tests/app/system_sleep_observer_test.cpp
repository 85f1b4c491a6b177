// Wake notices and the time asleep they report.
#include "app/system_sleep_observer.h"
#include "manual_clock.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace system_sleep_observer_test {

using namespace std::chrono_literals;

namespace {

// Lets the test raise the base class's signals at will. It declares no signals of its own.
class ScriptedSleepSource final : public SleepNoticeSource
{
public:
    void sleep() { Q_EMIT willSleep(); }
    void wake() { Q_EMIT didWake(); }
};

// ClockBack is not sent by the source: it moves the wall clock back an hour between notices.
enum class Notice { Sleep, Wake, ClockBack };

struct SleepScript
{
    const char *name;
    // Notices, each after the given seconds have passed.
    std::vector<std::pair<int, Notice>> notices;
    // One entry per wake, in order. A sleep or a clock change adds none.
    std::vector<std::chrono::milliseconds> expectedGaps;
};

class SystemSleepObserverScript : public testing::TestWithParam<SleepScript>
{
};

TEST_P(SystemSleepObserverScript, ReportsEachWakeWithTheTimeAsleep)
{
    TestSupport::ManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
    auto source = std::make_unique<ScriptedSleepSource>();
    // Taken before the move empties source. The observer owns the object from then on, so the
    // pointer is good while the observer lives.
    ScriptedSleepSource *notices = source.get();
    // Declared before the observer, whose callback writes to it by reference.
    std::vector<std::chrono::milliseconds> gaps;
    SystemSleepObserver observer(std::move(source), clock,
                                 [&](std::chrono::milliseconds gap) { gaps.push_back(gap); });

    for (const auto &[seconds, notice] : GetParam().notices) {
        // The time passes before the notice is sent, so {330, Wake} means a wake 330 seconds after
        // the previous entry.
        clock.advance(std::chrono::seconds(seconds));
        switch (notice) {
        case Notice::Sleep:
            notices->sleep();
            break;
        case Notice::Wake:
            notices->wake();
            break;
        case Notice::ClockBack:
            clock.setWallClock(clock.now().addSecs(-3600));
            break;
        }
    }
    // Read straight after the last notice with no event loop run, so gaps must be reported within
    // the wake call itself.
    EXPECT_EQ(gaps, GetParam().expectedGaps);
}

// In the third script the wake comes 160 seconds after the first sleep but 60 after the second,
// and 60 is expected. In the last one the wall clock goes 10 - 3600 + 10 = -3580 seconds between
// sleep and wake, and the gap must be zero rather than negative.
INSTANTIATE_TEST_SUITE_P(
    Notices, SystemSleepObserverScript,
    testing::Values(SleepScript {"WakeWithoutSleepGivesZero", {{5, Notice::Wake}}, {0s}},
                    SleepScript {"FiveAndAHalfMinutesAsleepThenASecondWake",
                                 {{0, Notice::Sleep}, {330, Notice::Wake}, {1, Notice::Wake}},
                                 {330s, 0s}},
                    SleepScript {"TwoSleepsMeasureFromTheLater",
                                 {{0, Notice::Sleep}, {100, Notice::Sleep}, {60, Notice::Wake}},
                                 {60s}},
                    SleepScript {"ClockSetBackAcrossSleepGivesZero",
                                 {{0, Notice::Sleep}, {10, Notice::ClockBack}, {10, Notice::Wake}},
                                 {0s}}),
    [](const testing::TestParamInfo<SleepScript> &info) { return std::string(info.param.name); });

} // namespace

} // namespace system_sleep_observer_test
