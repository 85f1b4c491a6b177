// Retrying a failed workspace load: the rule's table, and the controller's schedule, fixes and
// cancelled attempts on the injected clock.
#include "app/connection_recovery.h"
#include "app/status/network_health_store.h"

#include "api/workspace_session.h"
#include "foundation/user_defaults.h"
#include "manual_clock.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace connection_recovery_test {

using namespace std::chrono_literals;
using TestSupport::ManualClock;
using TestSupport::waitUntil;

namespace {

struct DecideCase
{
    // GoogleTest makes the name part of the test's name, so it has to be unique in the table and
    // hold only letters, digits and underscores.
    const char *name;
    bool sessionFailed;
    bool signedIn;
    bool online;
    qint64 failures;
    RecoveryDecision expected;
};

class RecoveryRuleTest : public testing::TestWithParam<DecideCase>
{
};

TEST_P(RecoveryRuleTest, Decides)
{
    const DecideCase &c = GetParam();
    // The rule holds nothing but the failure count; session, sign-in and network state are passed
    // in on each call, so a row needs no clock or controller.
    EXPECT_EQ(ConnectionRecoveryRule {c.failures}.decide(c.sessionFailed, c.signedIn, c.online),
              c.expected);
}

constexpr RecoveryDecision nothing {};
RecoveryDecision retry(TallowinKit::Milliseconds delay)
{
    // The reason is filled with the same value for every retry row; only the delay differs between
    // them.
    return {RecoveryDecision::Kind::Retry, delay, ConnectionFixReason::RetriesExhausted};
}
RecoveryDecision fix(ConnectionFixReason reason)
{
    return {RecoveryDecision::Kind::Fix, {}, reason};
}

// With a signed-in, online user, counts 1 to 4 give delays of 2, 5, 15 and 60 s, and the fifth
// failure gives the fix. A count of zero or below gives nothing. The Offline row also has five
// failures, so it shows that being offline holds back the fix as well as the retry.
INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryRuleTest,
    testing::Values(DecideCase {"SessionFailed", true, false, true, 3,
                                fix(ConnectionFixReason::SignInRequired)},
                    DecideCase {"SignedOut", false, false, true, 3, nothing},
                    DecideCase {"Offline", false, true, false, 5, nothing},
                    DecideCase {"NoFailure", false, true, true, 0, nothing},
                    DecideCase {"NegativeCount", false, true, true, -1, nothing},
                    DecideCase {"First", false, true, true, 1, retry(2s)},
                    DecideCase {"Second", false, true, true, 2, retry(5s)},
                    DecideCase {"Third", false, true, true, 3, retry(15s)},
                    DecideCase {"Fourth", false, true, true, 4, retry(60s)},
                    DecideCase {"Fifth", false, true, true, 5,
                                fix(ConnectionFixReason::RetriesExhausted)}),
    [](const testing::TestParamInfo<DecideCase> &info) { return info.param.name; });

// Wires the controller to callbacks that only count calls and return a chosen result, so a test
// sees the scheduling alone.
class RecoveryControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Reads the field at call time, so a test can change auth and evaluate again without
        // wiring the callback anew.
        recovery.authSnapshot = [this] { return auth; };
        recovery.loadWorkspace = [this]() -> QCoro::Task<bool> {
            ++loads;
            co_return loadSucceeds;
        };
        recovery.refreshContext = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
    }

    // Advances to the pending retry and lets its attempt run.
    void runPendingRetry(TallowinKit::Milliseconds expectedDelay)
    {
        // The sleep has to be registered before the clock moves, or the advance would pass before
        // the retry starts waiting. Only the newest request is compared, so requests left from
        // earlier delays do not matter.
        ASSERT_TRUE(waitUntil([&] {
            return !clock.sleepRequests().isEmpty()
                && clock.sleepRequests().last() == expectedDelay;
        }));
        const int before = loads;
        clock.advance(expectedDelay);
        // Returns once the load has started; the controller may still have to count its result.
        ASSERT_TRUE(waitUntil([&] { return loads == before + 1; }));
    }

    // The clock and the health store come before the controller that uses them, so they are built
    // first and destroyed after it.
    ManualClock clock;
    NetworkHealthStore health;
    ConnectionRecoveryController recovery {
        clock, [this] { return health.phase() == NetworkPhase::Online; }};
    // The order is signed in, then session failed, the reverse of the first two arguments of
    // decide().
    ConnectionRecoveryController::AuthSnapshot auth {true, false};
    bool loadSucceeds = false;
    int loads = 0;
    int refreshes = 0;
};

TEST_F(RecoveryControllerTest, FailedLoadsRetryOnTheScheduleThenOfferTheFix)
{
    recovery.rule.consecutiveFailures = 1; // the start-up load failed
    recovery.evaluate();
    EXPECT_EQ(recovery.fixReason(), std::nullopt);
    // Each failed attempt raises the count and so picks the next delay: 1 gives 2 s, 2 gives 5 s,
    // 3 gives 15 s, 4 gives 60 s. The attempt after 60 s brings the count to 5, which ends the
    // schedule.
    for (const TallowinKit::Milliseconds delay : {2s, 5s, 15s, 60s})
        runPendingRetry(delay);
    ASSERT_TRUE(waitUntil([&] { return recovery.fixReason().has_value(); }));
    EXPECT_EQ(recovery.fixReason(), ConnectionFixReason::RetriesExhausted);
    EXPECT_EQ(recovery.rule.consecutiveFailures, 5);
    EXPECT_FALSE(recovery.hasPendingRetry());

    // "Try Again" starts a fresh schedule; a success clears the fix and refreshes.
    loadSucceeds = true;
    recovery.tryAgain();
    ASSERT_TRUE(waitUntil([&] { return !recovery.fixReason().has_value(); }));
    EXPECT_EQ(recovery.rule.consecutiveFailures, 0);
    EXPECT_EQ(refreshes, 1);
}

TEST_F(RecoveryControllerTest, AFailedSessionAsksForSignInAndSignedOutAsksNothing)
{
    recovery.rule.consecutiveFailures = 3;
    // A failed session outranks the count, which would otherwise schedule a 15 s retry.
    auth = {false, true};
    recovery.evaluate();
    EXPECT_EQ(recovery.fixReason(), ConnectionFixReason::SignInRequired);
    EXPECT_FALSE(recovery.hasPendingRetry());
    // The count is still 3, so the fix can only go away because the user is now plainly signed
    // out.
    auth = {false, false};
    recovery.evaluate();
    EXPECT_EQ(recovery.fixReason(), std::nullopt);
    EXPECT_FALSE(recovery.hasPendingRetry());
}

TEST_F(RecoveryControllerTest, ASupersededAttemptIsNotCounted)
{
    // The token is never cancelled here; the one-second advance is what lets the held sleep
    // finish.
    std::shared_ptr<TallowinKit::Cancellation> release = TallowinKit::Cancellation::create();
    recovery.loadWorkspace = [this, release]() -> QCoro::Task<bool> {
        ++loads;
        co_await clock.sleep(1s, release); // held until released
        co_return false;
    };
    recovery.retryNow();
    // The second call comes while the first attempt is unfinished. Both enter the loader, hence
    // two loads, but only the later one may change the count.
    recovery.retryNow();
    ASSERT_TRUE(waitUntil([&] { return loads == 2; }));
    clock.advance(1s);
    ASSERT_TRUE(waitUntil([&] { return recovery.rule.consecutiveFailures > 0; }));
    // Gives a late result from the first attempt time to arrive, since the wait above ends at the
    // first count.
    TestSupport::processEventsFor(10ms);
    EXPECT_EQ(recovery.rule.consecutiveFailures, 1) << "only the second attempt counts";
}

TEST_F(RecoveryControllerTest, TheNetworkReturningRetriesOnlyWhileLoadsFail)
{
    recovery.networkCameOnline();
    TestSupport::processEventsFor(10ms);
    EXPECT_EQ(loads, 0);
    // Six failures are past the end of the schedule, where the rule alone offers the fix and no
    // retry. The returning network still causes one attempt, and its failure raises the count to
    // 7.
    recovery.rule.consecutiveFailures = 6;
    recovery.networkCameOnline();
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    EXPECT_EQ(recovery.rule.consecutiveFailures, 7);
    EXPECT_EQ(recovery.fixReason(), ConnectionFixReason::RetriesExhausted);
}

// The recovery reads the network-health store: no retry is scheduled while offline, and the
// return to online attempts at once.
TEST_F(RecoveryControllerTest, FollowsTheNetworkHealthStore)
{
    followNetworkHealth(recovery, health);
    recovery.rule.consecutiveFailures = 2;
    recovery.evaluate();
    // Two failures schedule a 5 s retry. The clock is never advanced in this test, so the load
    // seen later must come from the network's return.
    EXPECT_TRUE(recovery.hasPendingRetry());
    health.applyPathVerdict(NetworkPathDebouncer::Verdict::WentOffline);
    EXPECT_FALSE(recovery.hasPendingRetry()) << "offline cancels the retry";
    health.applyPathVerdict(NetworkPathDebouncer::Verdict::Restored);
    EXPECT_FALSE(recovery.hasPendingRetry()) << "reconnecting is not online";
    EXPECT_EQ(loads, 0);
    // A successful poll, not the restored path, brings the phase to online.
    health.recordPoll(true);
    ASSERT_TRUE(waitUntil([&] { return loads == 1; }));
    // A repeat of the same phase is not delivered.
    health.recordPoll(true);
    TestSupport::processEventsFor(10ms);
    EXPECT_EQ(loads, 1);
}

} // namespace

// The workspace list from a stand-in that refuses connections: the retries follow the schedule on
// the injected clock, then the fix is offered; "Try Again" and "Sign In" act as the dialog says.
TEST(RecoveryAgainstTheStandIn, ARefusedListIsRetriedThenOffersTheFix)
{
    TestSupport::StandInClient standIn;
    ASSERT_TRUE(standIn.cloud);
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.ini")));
    WorkspaceSession workspaces(*standIn.client, defaults);
    // The session was built while the server existed, so it keeps an address where connections now
    // fail.
    standIn.cloud.reset(); // nothing listens any more: every load is refused
    ManualClock &clock = standIn.clock;
    // Online is fixed at true, so refused loads count as failures to retry and not as a lost
    // network.
    ConnectionRecoveryController recovery(clock, [] { return true; });
    int loads = 0;
    int signIns = 0;
    recovery.authSnapshot = [] { return ConnectionRecoveryController::AuthSnapshot {true, false}; };
    recovery.loadWorkspace = [&]() -> QCoro::Task<bool> {
        ++loads;
        co_return bool(co_await workspaces.reload());
    };
    recovery.performSignIn = [&]() -> QCoro::Task<> {
        ++signIns;
        co_return;
    };
    recovery.rule.consecutiveFailures = 1;
    recovery.evaluate();
    for (const TallowinKit::Milliseconds delay : {2s, 5s, 15s, 60s}) {
        ASSERT_TRUE(waitUntil([&] {
            return !clock.sleepRequests().isEmpty() && clock.sleepRequests().last() == delay;
        }));
        const int before = loads;
        // Stops just short of the deadline, at 1999 ms for the first delay, to show that the retry
        // is not early; the last millisecond then makes it due.
        clock.advance(delay - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(loads, before) << "not before " << delay.count() << " ms";
        clock.advance(1ms);
        ASSERT_TRUE(waitUntil([&] { return loads == before + 1; }));
    }
    ASSERT_TRUE(waitUntil([&] { return recovery.fixReason().has_value(); }));
    EXPECT_EQ(recovery.fixReason(), ConnectionFixReason::RetriesExhausted);

    recovery.tryAgain();
    // Four scheduled loads plus this one make five. The count is 1 and not 6, so the old failures
    // were dropped before the attempt.
    ASSERT_TRUE(waitUntil([&] { return loads == 5 && recovery.rule.consecutiveFailures == 1; }))
        << loads << " loads, " << recovery.rule.consecutiveFailures << " failures";
    EXPECT_EQ(recovery.fixReason(), std::nullopt) << "a fresh schedule: the next retry in 2 s";
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().last() == 2s; }));

    recovery.signInAndRetry();
    // The clock has not moved since the 2 s sleep was requested, so the sixth load comes from the
    // sign-in path and not from the pending retry.
    ASSERT_TRUE(waitUntil([&] { return signIns == 1 && loads == 6; }));
}

} // namespace connection_recovery_test
