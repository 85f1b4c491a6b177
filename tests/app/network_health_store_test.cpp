// The network-health rule and store, the path debouncer's bounds, and what reads the phase.
#include "app/connection_health.h"
#include "app/network_path_observer.h"
#include "app/status/network_health_store.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace network_health_store_test {

using namespace std::chrono_literals;
using Verdict = NetworkPathDebouncer::Verdict;
using Phase = NetworkPhase;

namespace {

// Spells a phase out for the failure message in ConnectionHealthFollowsTheStore, the one place
// that calls it.
const char *phaseName(Phase phase)
{
    // There is no default label, so a compiler that checks enum switches can point here when a
    // phase is added.
    switch (phase) {
    case Phase::Online:
        return "online";
    case Phase::Reconnecting:
        return "reconnecting";
    case Phase::Offline:
        return "offline";
    }
    // Reached only by a value outside the three enumerators. Without it such a value would run off
    // the end of a non-void function, which is undefined behaviour.
    return "?";
}

// One event fed to the store: a path verdict or a poll outcome.
struct Event
{
    enum class Kind { Path, PollOk, PollFailed };
    Kind kind;
    // Read for Path events only. The poll events keep the default, and the loop in the table test
    // does not look at it for them.
    Verdict verdict = Verdict::None;
};
const Event wentOffline {Event::Kind::Path, Verdict::WentOffline};
const Event restored {Event::Kind::Path, Verdict::Restored};
const Event noVerdict {Event::Kind::Path, Verdict::None};
const Event pollOk {Event::Kind::PollOk};
const Event pollFailed {Event::Kind::PollFailed};

// One row of the rule's table. events and phases pair up one to one, while published is usually
// shorter because an event that leaves the phase alone publishes nothing.
struct StoreCase
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, as GoogleTest requires.
    const char *name;
    std::vector<Event> events;
    // The phase after each event.
    std::vector<Phase> phases;
    // What the store published, in order.
    std::vector<Phase> published;
};

// Empty on purpose: it ties the parameter type to the name that TEST_P and the instantiation
// share.
class NetworkHealthStoreTable : public testing::TestWithParam<StoreCase>
{
};

TEST_P(NetworkHealthStoreTable, FollowsTheRuleAndPublishesOnlyChanges)
{
    // A new store for each row, so no failure count or phase carries over. A new store is Online,
    // as the NoVerdict row shows.
    NetworkHealthStore store;
    std::vector<Phase> published;
    // Connected before the first event so that no change is missed. A connection to a lambda
    // without a context object is direct, so the list is filled while the event is being applied
    // and the test needs no event loop.
    QObject::connect(&store, &NetworkHealthReading::phaseChanged,
                     [&](Phase phase) { published.push_back(phase); });
    std::vector<Phase> phases;
    for (const Event &event : GetParam().events) {
        switch (event.kind) {
        case Event::Kind::Path:
            store.applyPathVerdict(event.verdict);
            break;
        case Event::Kind::PollOk:
            store.recordPoll(true);
            break;
        case Event::Kind::PollFailed:
            store.recordPoll(false);
            break;
        }
        // The store's own reading and the rule it holds must agree after each event, including
        // those that publish nothing.
        EXPECT_EQ(store.phase(), store.rule().phase);
        phases.push_back(store.phase());
    }
    // Comparing whole vectors also checks their lengths, so an extra or missing publication fails
    // even if the phases before it are right.
    EXPECT_EQ(phases, GetParam().phases);
    EXPECT_EQ(published, GetParam().published);
}

// Failures are counted whatever the path says. In the row where the path is not satisfied,
// WentOffline and a good poll give Online, three failed polls leave it Online, Restored changes
// nothing, and only the next failure, the fourth in a row, gives Offline. In the outage row the
// three failures are likewise kept, so one more failed poll after Restored ends Reconnecting at
// once.
INSTANTIATE_TEST_SUITE_P(
    Edges, NetworkHealthStoreTable,
    testing::Values(
        StoreCase {"NoVerdictPublishesNothing", {noVerdict}, {Phase::Online}, {}},
        StoreCase {"WentOfflineThenRestoredReconnectsUntilAPollSucceeds",
                   {wentOffline, restored, pollOk},
                   {Phase::Offline, Phase::Reconnecting, Phase::Online},
                   {Phase::Offline, Phase::Reconnecting, Phase::Online}},
        StoreCase {"ThirdFailedPollGoesOffline",
                   {pollFailed, pollFailed, pollFailed, pollFailed},
                   {Phase::Online, Phase::Online, Phase::Offline, Phase::Offline},
                   {Phase::Offline}},
        StoreCase {"FailedPollsDuringAnOutageKeepCountingAndReturnOfflineAtOnce",
                   {wentOffline, pollFailed, pollFailed, pollFailed, restored, pollFailed},
                   {Phase::Offline, Phase::Offline, Phase::Offline, Phase::Offline,
                    Phase::Reconnecting, Phase::Offline},
                   {Phase::Offline, Phase::Reconnecting, Phase::Offline}},
        StoreCase {"SuccessfulPollDuringAnOutageIsOnlineAndRestoredKeepsIt",
                   {wentOffline, pollOk, restored},
                   {Phase::Offline, Phase::Online, Phase::Online},
                   {Phase::Offline, Phase::Online}},
        StoreCase {"FailedPollsGoOfflineOnlyWhileThePathIsSatisfied",
                   {wentOffline, pollOk, pollFailed, pollFailed, pollFailed, restored, pollFailed},
                   {Phase::Offline, Phase::Online, Phase::Online, Phase::Online, Phase::Online,
                    Phase::Online, Phase::Offline},
                   {Phase::Offline, Phase::Online, Phase::Offline}},
        StoreCase {"RestoredWhileOnlineChangesNothing", {restored}, {Phase::Online}, {}},
        StoreCase {"ASuccessResetsTheFailureCount",
                   {pollFailed, pollFailed, pollOk, pollFailed, pollFailed},
                   {Phase::Online, Phase::Online, Phase::Online, Phase::Online, Phase::Online},
                   {}},
        StoreCase {"WentOfflineEndsReconnecting",
                   {wentOffline, restored, wentOffline},
                   {Phase::Offline, Phase::Reconnecting, Phase::Offline},
                   {Phase::Offline, Phase::Reconnecting, Phase::Offline}}),
    [](const testing::TestParamInfo<StoreCase> &info) { return std::string(info.param.name); });

// Drives the rule without a store, since only the rule exposes the failure count next to the
// phase.
TEST(NetworkHealthRuleTest, PathVerdictsLeaveThePollCountAlone)
{
    NetworkHealthRule rule;
    rule.recordPoll(false);
    rule.recordPoll(false);
    rule.applyPathVerdict(Verdict::WentOffline);
    rule.applyPathVerdict(Verdict::Restored);
    // The two failures from before the outage are still counted after both verdicts. The outer
    // parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rule, (NetworkHealthRule {Phase::Reconnecting, true, 2}));
    rule.recordPoll(false);
    // The third failure brings the count to 3, and Reconnecting falls back to Offline.
    EXPECT_EQ(rule, (NetworkHealthRule {Phase::Offline, true, 3}));
}

// Observations of the debouncer, milliseconds from the start of the stretch.
struct DebounceCase
{
    const char *name;
    // Each pair is the offset in milliseconds and whether the path was satisfied then.
    std::vector<std::pair<qint64, bool>> observations;
    // One verdict for each observation, None included, because observe answers every call.
    std::vector<Verdict> verdicts;
};

class NetworkPathDebouncerTable : public testing::TestWithParam<DebounceCase>
{
};

TEST_P(NetworkPathDebouncerTable, GivesTheVerdicts)
{
    // A fixed instant in place of the wall clock, so the offsets land exactly on the bounds under
    // test.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    // One debouncer serves the whole row, as it has to remember between calls when the outage
    // began and whether it was announced.
    NetworkPathDebouncer debouncer;
    std::vector<Verdict> verdicts;
    for (const auto &[atMs, satisfied] : GetParam().observations)
        verdicts.push_back(debouncer.observe(satisfied, start.addMSecs(atMs)));
    EXPECT_EQ(verdicts, GetParam().verdicts);
}

// The bound is inclusive: 1900 ms is no outage, 2000 ms is one. In the last row the drop at 0 ends
// at 1500, so the next is measured from 1600: at 3500 it is 1900 ms old and gives None, at 3600 it
// is 2000 ms old and gives WentOffline. Restored answers only an announced outage, so the return
// at 1950 in the first row gives None.
INSTANTIATE_TEST_SUITE_P(
    Bounds, NetworkPathDebouncerTable,
    testing::Values(
        DebounceCase {"OnePointNineSecondsIsNoOutage",
                      {{0, false}, {1900, false}, {1950, true}},
                      {Verdict::None, Verdict::None, Verdict::None}},
        DebounceCase {"ExactlyTwoSecondsGoesOffline",
                      {{0, false}, {2000, false}},
                      {Verdict::None, Verdict::WentOffline}},
        DebounceCase {
            "NoSecondWentOfflineBeforeARestore",
            {{0, false}, {2000, false}, {5000, false}, {6000, true}, {6100, true}},
            {Verdict::None, Verdict::WentOffline, Verdict::None, Verdict::Restored, Verdict::None}},
        DebounceCase {
            "ANewStretchCountsFromItsOwnStart",
            {{0, false}, {1500, true}, {1600, false}, {3500, false}, {3600, false}},
            {Verdict::None, Verdict::None, Verdict::None, Verdict::None, Verdict::WentOffline}}),
    [](const testing::TestParamInfo<DebounceCase> &info) { return std::string(info.param.name); });

// Stands in for the platform's path monitor. It adds no signals of its own, so it can emit the
// inherited one without a Q_OBJECT macro.
class ScriptedPathSource final : public NetworkPathSource
{
public:
    void start() override { }
    void report(bool satisfied) { Q_EMIT pathUpdated(satisfied); }
};

// The observer feeding the store as the shell does: a 1.9 s drop publishes nothing and its
// re-check is cancelled; a longer one goes offline and comes back reconnecting.
TEST(NetworkHealthPathTest, ShortDropPublishesNothingAndCancelsTheRecheck)
{
    TestSupport::ManualClock clock;
    auto source = std::make_unique<ScriptedPathSource>();
    // Taken before the move below empties source. It is good only while the observer, which then
    // owns the source, is alive.
    ScriptedPathSource *path = source.get();
    NetworkHealthStore store;
    QSignalSpy published(&store, &NetworkHealthReading::phaseChanged);
    // Counts every callback, None included, which gives the test something to wait for after each
    // report.
    int verdicts = 0;
    // The same manual clock fills both clock parameters, so time moves for the observer only when
    // the test advances it. The clock and the store are declared earlier and so outlive the
    // observer.
    NetworkPathObserver observer(std::move(source), clock, clock, [&](Verdict verdict) {
        ++verdicts;
        store.applyPathVerdict(verdict);
    });

    path->report(false);
    // The verdict may arrive after report returns. Waiting for it makes sure the drop was seen at
    // time zero before the clock moves.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 1; }));
    // The one sleeper is the re-check that would announce the outage if no further update came.
    EXPECT_EQ(clock.pendingSleepers(), 1);
    clock.advance(1900ms);
    path->report(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 2; }));
    // The path came back after 1900 ms, so the pending re-check has to be gone and not merely
    // ignored later.
    EXPECT_EQ(clock.pendingSleepers(), 0);
    // Goes well past the old two-second deadline, and the event loop then gets a turn, so a
    // re-check that survived would show up as a third verdict.
    clock.advance(5s);
    TestSupport::processEventsFor(0ms);
    EXPECT_EQ(verdicts, 2);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(store.phase(), Phase::Online);

    path->report(false);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 3; }));
    // No update is reported here: the fourth verdict comes from the re-check alone, at exactly two
    // seconds.
    clock.advance(2s);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 4; }));
    EXPECT_EQ(store.phase(), Phase::Offline);
    path->report(true);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return verdicts == 5; }));
    // A restored path is not enough for Online; that takes a successful poll, and none is recorded
    // here.
    EXPECT_EQ(store.phase(), Phase::Reconnecting);
}

// The tray's and the settings' connection line reads the store's phase.
TEST(NetworkHealthPathTest, ConnectionHealthFollowsTheStore)
{
    NetworkHealthStore store;
    const NetworkHealthReading &reading = store;
    // Derives afresh on each call with the sign-in state and the last argument held fixed, so the
    // phase is the only thing that can change the result.
    const auto health = [&] {
        return ConnectionHealth::derive(AuthState::Kind::SignedIn, reading.phase(), std::nullopt)
            .kind;
    };
    EXPECT_EQ(health(), ConnectionHealth::Kind::Connected) << phaseName(reading.phase());
    store.applyPathVerdict(Verdict::WentOffline);
    EXPECT_EQ(health(), ConnectionHealth::Kind::OfflineCached);
    store.applyPathVerdict(Verdict::Restored);
    EXPECT_EQ(health(), ConnectionHealth::Kind::Syncing);
    // A good poll ends Reconnecting, which moves the line from Syncing back to Connected.
    store.recordPoll(true);
    EXPECT_EQ(health(), ConnectionHealth::Kind::Connected);
}

} // namespace

} // namespace network_health_store_test
