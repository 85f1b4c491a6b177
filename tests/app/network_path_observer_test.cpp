// Outage timelines of the network path observer, driven by scripted path updates on a manual
// clock.
#include "app/network_path_observer.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace network_path_observer_test {

using namespace std::chrono_literals;
using Verdict = NetworkPathDebouncer::Verdict;

namespace {

class ScriptedPathSource final : public NetworkPathSource
{
public:
    void start() override { }
    void report(bool satisfied) { Q_EMIT pathUpdated(satisfied); }
};

// The defaulted comparison covers both time and verdict, and lets the test compare whole vectors
// of these.
struct Heard
{
    qint64 atMs;
    Verdict verdict;
    bool operator==(const Heard &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Heard.
void PrintTo(const Heard &heard, std::ostream *out)
{
    *out << heard.atMs << "ms:" << verdictName(heard.verdict);
}

// A path update at a time; with no value the script only lets time pass until then.
struct Step
{
    // A point on the clock, not a gap since the last step, so the steps of a row must not go back
    // in time.
    qint64 atMs;
    // An empty pair of braces in a row is an empty optional, not false: {6000, {}} moves the clock
    // to 6000 ms and reports nothing.
    std::optional<bool> satisfied;
};

struct Timeline
{
    const char *name;
    std::vector<Step> steps;
    std::vector<Heard> expected;
};

class NetworkPathObserverTimeline : public testing::TestWithParam<Timeline>
{
};

TEST_P(NetworkPathObserverTimeline, DeliversTheVerdictsAtTheirTimes)
{
    TestSupport::ManualClock clock;
    auto source = std::make_unique<ScriptedPathSource>();
    ScriptedPathSource *path = source.get();
    std::vector<Heard> heard;
    NetworkPathObserver observer(std::move(source), clock, clock, [&](Verdict verdict) {
        // Stamped when the callback runs, so a verdict from the hold carries the hold's deadline
        // and not the time of the next step.
        heard.push_back({clock.monotonicNow().count(), verdict});
    });

    for (const Step &step : GetParam().steps) {
        // Advances by the difference: steps at 0, 1500 and 6000 move the clock by 0, 1500 and 4500
        // ms. One move may cross a hold's deadline, as from 0 to 3000, and the verdict is still
        // expected at 2000.
        clock.advance(TallowinKit::Milliseconds(step.atMs) - clock.monotonicNow());
        if (step.satisfied) {
            // Read after the advance, so a verdict already heard from a hold does not pass for the
            // answer to this update.
            const size_t before = heard.size();
            path->report(*step.satisfied);
            ASSERT_TRUE(TestSupport::waitUntil([&] { return heard.size() > before; }));
        }
        // Gives queued work a turn even when the step reported nothing.
        TestSupport::processEventsFor(0ms);
    }
    EXPECT_EQ(heard, GetParam().expected);
}

// An update while the path is down restarts the hold but not the outage. With updates at 0 and
// 1500 the hold ends at 3500, and WentOffline comes then. With updates at 0, 1000 and 2500 the
// hold would end at 3000, but the update at 2500 finds the outage already 2500 ms old and
// announces it itself.
INSTANTIATE_TEST_SUITE_P(
    Outages, NetworkPathObserverTimeline,
    testing::Values(
        Timeline {"SatisfiedAtStartGivesOneNone", {{0, true}}, {{0, Verdict::None}}},
        Timeline {"DropHealingWithinTwoSecondsIsNeverAnOutage",
                  {{0, false}, {1500, true}, {6000, {}}},
                  {{0, Verdict::None}, {1500, Verdict::None}}},
        Timeline {"DropOfThreeSecondsIsPublishedByTheHoldAndRestored",
                  {{0, false}, {3000, true}},
                  {{0, Verdict::None}, {2000, Verdict::WentOffline}, {3000, Verdict::Restored}}},
        Timeline {"UpdateDuringAPublishedOutageStartsNoNewHold",
                  {{0, false}, {2500, false}, {9000, {}}},
                  {{0, Verdict::None}, {2000, Verdict::WentOffline}, {2500, Verdict::None}}},
        Timeline {"HoldRestartsWhileTheOutageCountsFromItsStart",
                  {{0, false}, {1500, false}, {9000, {}}},
                  {{0, Verdict::None}, {1500, Verdict::None}, {3500, Verdict::WentOffline}}},
        Timeline {"UpdateTwoSecondsIntoTheOutagePublishesByItself",
                  {{0, false}, {1000, false}, {2500, false}},
                  {{0, Verdict::None}, {1000, Verdict::None}, {2500, Verdict::WentOffline}}},
        Timeline {"RestoredOnlyAfterWentOffline",
                  {{0, true}, {100, false}, {900, true}, {5000, true}},
                  {{0, Verdict::None},
                   {100, Verdict::None},
                   {900, Verdict::None},
                   {5000, Verdict::None}}}),
    [](const testing::TestParamInfo<Timeline> &info) { return std::string(info.param.name); });

TEST(NetworkPathObserverTest, ReleasingTheObserverCancelsAPendingHold)
{
    TestSupport::ManualClock clock;
    auto source = std::make_unique<ScriptedPathSource>();
    ScriptedPathSource *path = source.get();
    int verdicts = 0;
    // Held by pointer so that the test can destroy it while the hold is still waiting.
    auto observer = std::make_unique<NetworkPathObserver>(std::move(source), clock, clock,
                                                          [&](Verdict) { ++verdicts; });
    path->report(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 1; }));
    // Also destroys the source, so path must not be used from here on.
    observer.reset();
    clock.advance(5s);
    TestSupport::processEventsFor(10ms);
    EXPECT_EQ(verdicts, 1);
    // The sleeper must be cancelled, not left to wake up after its observer is gone.
    EXPECT_EQ(clock.pendingSleepers(), 0);
}

} // namespace

} // namespace network_path_observer_test
