/*
 * Drives a ContextRecycler through scripted fakes and checks when it restarts an agent's context,
 * which refusal it gives otherwise, and what hand-off text goes with the restart. The fixture
 * wires the recycler to a manual clock, a fake usage source and a fake working state, so a test
 * moves time, publishes a reading and then reads back the posted causes, the log lines and the
 * last refusal. Decisions are made inside the call that triggers them, while posting needs a turn
 * of the event loop, so settle() has to run before posted is checked. The later tests call the
 * static text helpers directly and check their limits, clipping and filtering without a fixture.
 */
#include "agents/agent_working_state.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_text.h"
#include "api/api_client.h"

#include "manual_clock.h"
#include "quiet_handoff_sources.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace context_recycler_test {

using TestSupport::ManualClock;
using Refusal = ContextRecycler::Refusal;

// Collects the recycler's log in memory. Tests compare whole lists, so a line logged twice fails
// just as a missing one does.
class LoggedLines final : public DispatchTelemetrySink
{
public:
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
    // Returns the lines and leaves the list empty, so the next assertion sees only what was logged
    // since this call.
    QStringList take() { return std::exchange(lines, {}); }
};

// Answers every request with notFound, so a hand-off has to be put together without any server
// data.
class OfflineApi final : public APIClient
{
public:
    QCoro::Task<APIResult<QByteArray>> send(APIRequest) override { co_return APIError::notFound(); }
    QCoro::Task<APIResult<QByteArray>> getData(QString, bool,
                                               TallowinKit::CancellationToken) override
    {
        co_return APIError::notFound();
    }
};

// Keeps the observer it is given instead of watching anything, which lets a test deliver snapshots
// synchronously and at a chosen moment.
class ScriptedUsage final : public AgentUsageSnapshots
{
public:
    Observer observer;
    void observe(Observer next) override { observer = std::move(next); }
};

// Answers from plain containers that tests fill in. An agent in none of them is not working, is
// not unobserved, and has neither entry times nor an observed idle time.
class ScriptedWorking final : public AgentWorkingState
{
public:
    QSet<QString> working;
    QSet<QString> unobserved;
    QHash<QString, EntryTimes> entries;
    QHash<QString, QDateTime> idleAt;
    bool isWorking(const QString &id, const QDateTime &) const override
    {
        return working.contains(id);
    }
    // These two overrides do nothing, so what a test puts in the containers stays there until the
    // test itself changes it.
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
    bool isUnobserved(const QString &id, const QDateTime &) const override
    {
        return unobserved.contains(id);
    }
    std::optional<EntryTimes> entryTimes(const QString &id) const override
    {
        return entries.contains(id) ? std::optional(entries.value(id)) : std::nullopt;
    }
    std::optional<QDateTime> observedIdleAt(const QString &id) const override
    {
        return idleAt.contains(id) ? std::optional(idleAt.value(id)) : std::nullopt;
    }
};

AgentUsageSnapshots::Snapshot reading(double percent, const QDateTime &at)
{
    AgentUsageSnapshots::Snapshot snapshot;
    snapshot.reading.context = ContextFill {qint64(percent * 1000), 100000};
    snapshot.refreshedAt = at;
    return snapshot;
}

// Owns one recycler together with the fakes it talks to. A fresh fixture per test starts with the
// single agent "claude", rostered and in the workspace.
class Recycler : public testing::Test
{
protected:
    void SetUp() override
    {
        registry.registerWorkspace(&panes);
        ContextRecycler::Services services {
            clock,   registry, sessions, log, api, usage, TestSupport::quietHandoffSources(),
            &working};
        // The lookup is by exact id and the roster holds lower-case ids, so a test passing
        // "Claude" succeeds only if the recycler lower-cases the id before asking.
        services.rosterAgent
            = [this](const QString &id) -> std::optional<ContextRecycler::RosterRow> {
            if (!kinds.contains(id))
                return std::nullopt;
            return ContextRecycler::RosterRow {id, kinds.value(id), id.toUpper()};
        };
        // Must match the workspace that addAgent records, otherwise the agents would not count as
        // belonging here.
        services.workspaceId = [] { return std::optional<QString>(QStringLiteral("ws_1")); };
        recycler = std::make_unique<ContextRecycler>(
            std::move(services),
            ContextRecycler::Listeners {
                .onRecycle =
                    [this](const ContextRecycler::RosterRow &row, const QString &cause) {
                        // Records agent and cause in one string, so a single list comparison
                        // checks who was recycled, why, how often and in what order.
                        posted << row.agentId + QStringLiteral(" ") + cause;
                    },
                .onRecycleStarted = [](const QString &) {},
                .onCapReached = [this](const QString &id) { capNotes << id; }});
        // Has to come before the first publish, which asserts that an observer has been
        // registered.
        recycler->bind();
        addAgent(QStringLiteral("claude"), QStringLiteral("claude"));
    }

    // Fills both places an agent is looked up in. Tests that want a refusal fill just one: a kind
    // without a workspace gives NotLaunchedByUs, and a workspace without a kind gives
    // UnmeasuredKind.
    void addAgent(const QString &id, const QString &kind)
    {
        kinds.insert(id, kind);
        sessions.setWorkspace(id, QStringLiteral("ws_1"));
    }
    void publish(const QHash<QString, AgentUsageSnapshots::Snapshot> &byAgent)
    {
        // A failed ASSERT in a helper returns from the helper only. It keeps an empty observer
        // from being called, but the calling test goes on.
        ASSERT_TRUE(usage.observer);
        usage.observer(byAgent);
    }
    // The default of 75 lies above the arming threshold of 70, and the reading is stamped with the
    // current time so that it is fresh. Publishing also makes the recycler decide at once, so
    // anything the decision depends on must be set before this call.
    void arm(const QString &id, double percent = 75)
    {
        publish({{id, reading(percent, clock.now())}});
    }
    // Lets a started recycle's task store its hand-off and post.
    void settle() { QCoreApplication::processEvents(); }

    ManualClock clock;
    TerminalRegistry registry;
    FakeTerminalWorkspace panes;
    AgentSessionScope sessions;
    LoggedLines log;
    OfflineApi api;
    ScriptedUsage usage;
    ScriptedWorking working;
    QHash<QString, QString> kinds;
    // Declared after the clock, the registry and the fakes it is handed, so it is destroyed before
    // them.
    std::unique_ptr<ContextRecycler> recycler;
    QStringList posted;
    QStringList capNotes;
};

} // namespace context_recycler_test

using namespace context_recycler_test;

// Covers the two static checks that arming relies on: how a fill becomes a whole percentage, and
// how old a reading may be.
TEST(ContextRecyclerReading, PercentagesRoundHalfAwayAndStaleReadingsAreUnusable)
{
    const QDateTime now = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    const struct
    {
        qint64 used, window;
        // 695 of 1000 is 69.5 and rounds up to 70, while 894 gives 89 and 895 gives 90, so
        // rounding can lift a reading over a threshold. A window of 0 gives 0 instead of dividing
        // by it, and 2000 of 1000 is held at 100.
        int percent;
    } cases[] = {{695, 1000, 70}, {894, 1000, 89}, {895, 1000, 90}, {10, 0, 0}, {2000, 1000, 100}};
    for (const auto &c : cases) {
        AgentUsageSnapshots::Snapshot snapshot;
        snapshot.reading.context = ContextFill {c.used, c.window};
        EXPECT_EQ(ContextRecycler::contextPercent(snapshot), c.percent)
            << c.used << "/" << c.window;
    }
    // Sixty seconds is the last usable age; one second more makes the reading stale.
    EXPECT_TRUE(ContextRecycler::isUsable(reading(75, now.addSecs(-60)), now));
    EXPECT_FALSE(ContextRecycler::isUsable(reading(75, now.addSecs(-61)), now));
    AgentUsageSnapshots::Snapshot noFill;
    noFill.refreshedAt = now;
    // Being fresh is not enough: a snapshot without a context fill is unusable too.
    EXPECT_FALSE(ContextRecycler::isUsable(noFill, now));
}

// Follows an agent from unarmed to armed and back. Crossing the threshold is logged, staying above
// it is not, and losing the reading to age disarms without a line.
TEST_F(Recycler, ArmsAtSeventyPercentLogsOnceAndDropsStaleReadingsSilently)
{
    // 69.5 rounds to 70 and so arms claude, while codex at 40 stays out of the set.
    publish({{QStringLiteral("claude"), reading(69.5, clock.now())},
             {QStringLiteral("codex"), reading(40, clock.now())}});
    EXPECT_EQ(recycler->armed(), QSet<QString> {QStringLiteral("claude")});
    // Filtered because the same snapshot can also log a held decision, which this test is not
    // about.
    EXPECT_EQ(log.take().filter(QStringLiteral("armed")),
              QStringList {QStringLiteral("[recycle] armed claude at 70% context")});
    arm(QStringLiteral("claude"));
    EXPECT_TRUE(log.take().filter(QStringLiteral("armed")).isEmpty());
    // Taken before the clock moves, so the snapshot published below is 61 seconds old, just past
    // the limit.
    const QDateTime old = clock.now();
    clock.advance(Milliseconds(61000));
    publish({{QStringLiteral("claude"), reading(75, old)}});
    EXPECT_TRUE(recycler->armed().isEmpty());
    EXPECT_TRUE(log.take().isEmpty());
}

// Shows the normal path: arm, turn end, restart, hand-off. It then shows that the agent is locked
// against further decisions until finishRecycle, which this test does not call.
TEST_F(Recycler, AnObservedTurnEndRecyclesAnArmedAgentOnceWithTheBudgetCause)
{
    arm(QStringLiteral("claude"));
    log.take();
    recycler->workEnded(QStringLiteral("Claude"), WorkEndReason::ObservedIdle, std::nullopt);
    // Checked before settle(): the agent moves from armed to recycling inside workEnded itself, so
    // a second trigger cannot slip in before the task has run.
    EXPECT_TRUE(recycler->recycling().contains(QStringLiteral("claude")));
    EXPECT_FALSE(recycler->armed().contains(QStringLiteral("claude")));
    settle();
    EXPECT_EQ(posted, QStringList {QStringLiteral("claude context recycle (budget)")});
    EXPECT_EQ(log.take(),
              QStringList {QStringLiteral("[recycle] starting claude: context recycle (budget)")});
    // The hand-off is stored by the recycle's task, so it can be taken only after settle().
    const auto handoff = recycler->takePendingHandoff(QStringLiteral("claude"));
    ASSERT_TRUE(handoff);
    // With the API offline and quiet sources there is nothing to add, so the text is the bare lead
    // with no empty sections after it.
    EXPECT_EQ(*handoff, ContextHandoffInputs::recycleLead);

    // While recycling, every decision is refused, and logged once.
    arm(QStringLiteral("claude"));
    recycler->workEnded(QStringLiteral("claude"), WorkEndReason::ObservedIdle, std::nullopt);
    recycler->workEnded(QStringLiteral("claude"), WorkEndReason::ObservedIdle, std::nullopt);
    EXPECT_EQ(log.take().filter(QStringLiteral("held")),
              QStringList {QStringLiteral("[recycle] held claude: alreadyRecycling")});
    EXPECT_EQ(posted.size(), 1);
}

// Each row sets up one reason to refuse. The decision is asked for twice, to show that repeating
// the same refusal adds no second log line.
TEST_F(Recycler, RefusalsInTheirOrderAndEachLoggedOnce)
{
    addAgent(QStringLiteral("ollama"), QStringLiteral("ollama"));
    // Goes into the roster only, without a workspace, so the refusal is NotLaunchedByUs. The odd
    // spacing and capitals show that the kind is normalised first; otherwise it would be refused
    // as unmeasured.
    kinds.insert(QStringLiteral("cursor"), QStringLiteral(" Cursor "));
    // Queue heads are points on the monotonic clock, so their age is measured against this value
    // and not against the wall-clock time.
    const Milliseconds now = clock.monotonicNow();
    using Trigger = ContextRecycler::Trigger;
    const struct
    {
        QString agent;
        Trigger trigger;
        // The one row that sets this uses a head 119 seconds old, which still blocks. At 120
        // seconds the veto is waived, as the stale queue head test shows.
        std::optional<Milliseconds> queueHead;
        Refusal refusal;
    } cases[] = {
        {"claude", Trigger::workEnded(WorkEndReason::LostSight), std::nullopt,
         Refusal::NotATurnBoundary},
        {"claude", Trigger::workEnded(WorkEndReason::StoppedByHuman), std::nullopt,
         Refusal::NotATurnBoundary},
        {"claude", Trigger::evaluation(true), std::nullopt, Refusal::StillMidTurn},
        {"claude", Trigger::ceiling(89, Milliseconds(999999)), std::nullopt, Refusal::BelowCeiling},
        {"claude", Trigger::ceiling(95, Milliseconds(179999)), std::nullopt,
         Refusal::NotQuietEnough},
        {"claude", Trigger::usageSnapshot(false), std::nullopt, Refusal::NotATurnBoundary},
        {"claude", Trigger::usageSnapshot(true), now - Milliseconds(119000), Refusal::WorkQueued},
        {"ollama", Trigger::usageSnapshot(true), std::nullopt, Refusal::UnmeasuredKind},
        {"cursor", Trigger::usageSnapshot(true), std::nullopt, Refusal::NotLaunchedByUs},
    };
    for (const auto &c : cases) {
        // Clears the refusal remembered from the row before, since several rows share an agent and
        // would otherwise affect each other's logging.
        recycler->reset();
        // An agent that is not armed in some way is passed over silently, so without this no
        // refusal would be recorded.
        recycler->forceArm(c.agent, QStringLiteral("test"));
        // Drops whatever arming logged, leaving only the lines written by the two calls to
        // consider.
        log.take();
        recycler->consider(c.agent, c.trigger, c.queueHead, ContextRecycler::budgetCause, now);
        EXPECT_EQ(recycler->lastRefusal(c.agent), c.refusal) << c.agent.toStdString();
        // The second, identical decision must leave the log at one line, which the comparison
        // below checks.
        recycler->consider(c.agent, c.trigger, c.queueHead, ContextRecycler::budgetCause, now);
        const QStringList lines = log.take();
        EXPECT_EQ(lines,
                  QStringList {QStringLiteral("[recycle] held ") + c.agent + QStringLiteral(": ")
                               + ContextRecycler::refusalName(c.refusal)})
            << c.agent.toStdString();
    }
    EXPECT_TRUE(posted.isEmpty());

    // Neither armed, force-armed nor recycling: nothing recorded, nothing logged.
    recycler->clearForceArm(QStringLiteral("claude"));
    log.take();
    recycler->consider(QStringLiteral("claude"), Trigger::usageSnapshot(true), std::nullopt,
                       ContextRecycler::budgetCause, now);
    EXPECT_TRUE(log.take().isEmpty());
}

// A dispatch that has waited the full 120 seconds no longer holds up a recycle. The agent is armed
// by force rather than by its reading, so the cause is reported as loop and not budget.
TEST_F(Recycler, AStaleQueueHeadIsWaivedAndTheLoopCauseNeedsNoReading)
{
    TerminalRuntime *pane = panes.open(
        QStringLiteral("pane_1"), *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
        QStringLiteral("claude"), TerminalRuntimeServices::quiet(clock, clock));
    // Queued at the current monotonic time, so the advance below makes it exactly 120 seconds old,
    // the first age at which it is waived.
    pane->appendDispatch(
        {std::nullopt, QStringLiteral("old"), std::nullopt, {}, clock.monotonicNow()});
    clock.advance(Milliseconds(120000));
    recycler->forceArm(QStringLiteral("claude"), QStringLiteral("repeat loop"));
    // Gives the recycler an observed turn end. Without it a usage snapshot is no turn boundary and
    // the decision would be held.
    working.idleAt.insert(QStringLiteral("claude"), clock.now());
    log.take();
    // 40 percent is far below the arming threshold, so only the forced arm can explain the
    // recycle.
    publish({{QStringLiteral("claude"), reading(40, clock.now())}});
    settle();
    EXPECT_EQ(posted, QStringList {QStringLiteral("claude context recycle (loop)")});
    EXPECT_TRUE(log.lines.contains(
        QStringLiteral("[recycle] claude: queue head is stale past 120s \u2014 veto waived")));
}

// Even with an observed idle time, a working entry that ended too recently holds the recycle back.
// The rows differ in which of the three entry times are known.
TEST_F(Recycler, AWorkingEntryMustHaveEndedThreeMinutesAgo)
{
    // Set once for all rows. The clock stands still in this test, so the turn end and the readings
    // stay current throughout.
    working.idleAt.insert(QStringLiteral("claude"), clock.now());
    const QDateTime now = clock.now();
    const struct
    {
        ScriptedWorking::EntryTimes entry;
        // With the first time set, 100 seconds ago is too recent and 200 is enough. With only the
        // second and third, the limit falls between 1300 and 1400 seconds for the second. With the
        // third alone it falls between 200 and 400 seconds. A third time of now does not block a
        // row whose first or second time is old enough.
        bool decided;
    } cases[] = {
        {{std::nullopt, std::nullopt, now.addSecs(-200)}, false},
        {{std::nullopt, std::nullopt, now.addSecs(-400)}, true},
        {{std::nullopt, now.addSecs(-1300), now}, false},
        {{std::nullopt, now.addSecs(-1400), now}, true},
        {{now.addSecs(-100), std::nullopt, now}, false},
        {{now.addSecs(-200), std::nullopt, now}, true},
    };
    for (const auto &c : cases) {
        // Ends the recycle that an earlier row may have started; without it the next row would be
        // refused as already recycling.
        recycler->reset();
        posted.clear();
        // Must precede arm(), because publishing the reading already makes the decision that reads
        // this entry.
        working.entries.insert(QStringLiteral("claude"), c.entry);
        arm(QStringLiteral("claude"));
        settle();
        EXPECT_EQ(posted.size(), c.decided ? 1 : 0);
    }
}

// A nearly full context is recycled even when no turn end was seen, provided the pane has been
// quiet long enough. No idle time is set here, so the ordinary budget path cannot start it.
TEST_F(Recycler, TheCeilingRecyclesAQuietPaneWithoutATurnEnd)
{
    panes.open(QStringLiteral("pane_1"), *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
               QStringLiteral("claude"), TerminalRuntimeServices::quiet(clock, clock));
    // Exactly the required quiet time; the refusal table shows that 179999 ms is one too few. The
    // clock moves before the reading is taken, so the reading itself is fresh.
    clock.advance(Milliseconds(180000));
    publish({{QStringLiteral("claude"), reading(92, clock.now())}});
    settle();
    // The budget decision is held (no turn end), the ceiling one starts.
    EXPECT_EQ(posted, QStringList {QStringLiteral("claude context recycle (ceiling)")});
}

// Walks one agent along a timeline. Automatic recycles start at 0, 600 and 1200 seconds, the
// attempt at 599 is too soon, and the one at 1800 hits the hourly cap of three.
TEST_F(Recycler, SpacingAndTheHourlyCapAndManualRecycles)
{
    // Makes one complete attempt. finishRecycle runs even when the attempt was refused, so that
    // the next one is judged on spacing and cap and not refused as already recycling.
    const auto recycleOnce = [this] {
        arm(QStringLiteral("claude"));
        recycler->workEnded(QStringLiteral("claude"), WorkEndReason::ObservedIdle, std::nullopt);
        settle();
        recycler->finishRecycle(QStringLiteral("claude"));
    };
    recycleOnce();
    clock.advance(Milliseconds(599000));
    log.take();
    recycleOnce();
    EXPECT_EQ(recycler->lastRefusal(QStringLiteral("claude")), Refusal::TooSoon);
    // One more second completes the 600 second spacing, so this attempt starts. The refused one in
    // between did not restart the wait.
    clock.advance(Milliseconds(1000));
    recycleOnce();
    clock.advance(Milliseconds(600000));
    recycleOnce();
    EXPECT_EQ(posted.size(), 3);
    clock.advance(Milliseconds(600000));
    // Forced so that the test can show the cap clearing the forced arm too, rather than leaving
    // the agent to be retried on every evaluation.
    recycler->forceArm(QStringLiteral("claude"), QStringLiteral("repeat loop"));
    recycleOnce();
    EXPECT_EQ(recycler->lastRefusal(QStringLiteral("claude")), Refusal::TooManyRecycles);
    EXPECT_FALSE(recycler->forceArmed().contains(QStringLiteral("claude")));
    EXPECT_EQ(capNotes, QStringList {QStringLiteral("claude")});
    recycleOnce();
    // The cap is announced once; another refused attempt while it still holds adds no second note.
    EXPECT_EQ(capNotes.size(), 1);

    // A manual recycle ignores the cap, and counts for the spacing only.
    recycler->recycleManually(QStringLiteral("Claude"));
    settle();
    EXPECT_EQ(posted.last(), QStringLiteral("claude context recycle (manual)"));
    recycler->finishRecycle(QStringLiteral("claude"));

    // Once the hour has passed, the cap mark goes.
    clock.advance(Milliseconds(3600000));
    // Now at 5400 seconds, all earlier starts are at least an hour old. This becomes the fifth
    // post: three automatic, one manual, and this one.
    recycleOnce();
    EXPECT_EQ(posted.size(), 5);
    recycleOnce();
    // The cap count has started afresh, so an immediate repeat is refused for spacing and not for
    // the cap.
    EXPECT_EQ(recycler->lastRefusal(QStringLiteral("claude")), Refusal::TooSoon);
}

// Checks the order of the manual refusals: kind first, then whether the agent was launched here,
// then whether a recycle is running. The rest shows that the same kind check guards real calls.
TEST_F(Recycler, ManualRefusalsAndTheMissingRosterRow)
{
    EXPECT_EQ(ContextRecycler::manualRefusal(std::nullopt, true, false), Refusal::UnmeasuredKind);
    EXPECT_EQ(ContextRecycler::manualRefusal(QStringLiteral("ollama"), true, false),
              Refusal::UnmeasuredKind);
    // The capital letter shows that the kind is compared without regard to case: it passes as
    // measured and is refused for the next reason.
    EXPECT_EQ(ContextRecycler::manualRefusal(QStringLiteral("Codex"), false, false),
              Refusal::NotLaunchedByUs);
    EXPECT_EQ(ContextRecycler::manualRefusal(QStringLiteral("codex"), true, true),
              Refusal::AlreadyRecycling);
    EXPECT_FALSE(ContextRecycler::manualRefusal(QStringLiteral("codex"), true, false));

    // Rostered and in the workspace, so only its kind can be the reason for the refusal.
    addAgent(QStringLiteral("antigravity"), QStringLiteral("antigravity"));
    log.take();
    recycler->recycleManually(QStringLiteral("antigravity"));
    EXPECT_EQ(
        log.take(),
        QStringList {QStringLiteral("[recycle] manual refused for antigravity: unmeasuredKind")});

    // codex gets a workspace but no roster row. Its kind is therefore unknown, and it is refused
    // as unmeasured although the kind "codex" itself would be accepted.
    sessions.setWorkspace(QStringLiteral("codex"), QStringLiteral("ws_1"));
    recycler->forceArm(QStringLiteral("codex"), QStringLiteral("repeat loop"));
    log.take();
    recycler->evaluateNow(QStringLiteral("codex"));
    EXPECT_EQ(log.take(), QStringList {QStringLiteral("[recycle] held codex: unmeasuredKind")});
}

// A working mark blocks a recycle only while the agent can be observed. No reading is published in
// this test, so it also shows that the loop cause can start without one.
TEST_F(Recycler, WorkingButUnobservedIsNoMidTurnRefusal)
{
    recycler->forceArm(QStringLiteral("claude"), QStringLiteral("repeat loop"));
    working.working.insert(QStringLiteral("claude"));
    recycler->evaluateNow(QStringLiteral("claude"));
    EXPECT_EQ(recycler->lastRefusal(QStringLiteral("claude")), Refusal::StillMidTurn);
    working.unobserved.insert(QStringLiteral("claude"));
    recycler->evaluateNow(QStringLiteral("claude"));
    settle();
    EXPECT_EQ(posted, QStringList {QStringLiteral("claude context recycle (loop)")});
}

// The name is trimmed before use, and one made only of whitespace falls back to "an agent" so that
// the sentence still reads properly.
TEST(ContextRecyclerTexts, RefreshingNotice)
{
    EXPECT_EQ(ContextRecycler::refreshingNotice(QStringLiteral(" Nova ")),
              QStringLiteral("\u267B\uFE0F Refreshing Nova's context \u2014 briefly offline, back "
                             "in a moment."));
    EXPECT_EQ(ContextRecycler::refreshingNotice(QStringLiteral(" \n")),
              QStringLiteral("\u267B\uFE0F Refreshing an agent's context \u2014 briefly offline, "
                             "back in a moment."));
}

// Fills every section past its limit, then splits the prompt at blank lines to check order and
// limits together. The total stays under 1800 characters, so the overall budget does not cut
// anything here.
TEST(ContextHandoffPrompt, SectionsInOrderWithTheirLimits)
{
    ContextHandoffInputs inputs;
    // Lines are trimmed and joined with one space, giving "Ship the  release notes". The double
    // space inside a line is kept.
    inputs.objective = QStringLiteral("Ship\n the  release\r\nnotes");
    inputs.coordinatorScopeName = QStringLiteral(" Launch ");
    // Step 7 of a list of 5 is shown as step 5 of 5, so a counter that ran past the end still
    // reads sensibly.
    inputs.priorSteps = ContextHandoff::stepsLine({QStringLiteral("Review"), 2, 7, 5});
    // One more than the six that each list keeps. Cards and asks keep the first six, so number 7
    // must be missing from both.
    for (int i = 1; i <= 7; ++i) {
        inputs.openCards << QStringLiteral("Card %1").arg(i);
        inputs.priorCommitments << QStringLiteral("Ask %1").arg(i);
    }
    // A blank card must not leave an empty bullet behind.
    inputs.openCards << QStringLiteral("  ");
    for (int i = 1; i <= 9; ++i)
        inputs.recentMessages << QStringLiteral("Message %1").arg(i);
    // 600 characters including the ellipsis. The prompt clips it again to 400, which is 399
    // letters and a single ellipsis.
    inputs.priorHandoffNote = QString(599, u'n') + QStringLiteral("\u2026");
    const QString text = inputs.prompt(QStringLiteral("Lead."), 1800);
    const QStringList sections = text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(sections.size(), 8);
    EXPECT_EQ(sections[0], QStringLiteral("Lead."));
    EXPECT_EQ(sections[1], ContextHandoffInputs::coordinatorLine(QStringLiteral("Launch")));
    EXPECT_EQ(sections[2], QStringLiteral("Room objective: Ship the  release notes"));
    EXPECT_TRUE(sections[3].startsWith(QStringLiteral("Your open tasks:\n- Card 1\n")));
    EXPECT_TRUE(sections[3].endsWith(QStringLiteral("- Card 6")));
    EXPECT_EQ(sections[4],
              QStringLiteral("Your own hand-off note from last session: ") + QString(399, u'n')
                  + QStringLiteral("\u2026"));
    EXPECT_EQ(sections[5], QStringLiteral("Steps \"Review\": run 2, step 5 of 5."));
    EXPECT_TRUE(sections[6].startsWith(QStringLiteral("Before the restart you were waiting on")));
    EXPECT_TRUE(sections[6].endsWith(QStringLiteral("- Ask 6")));
    EXPECT_TRUE(sections[7].startsWith(
        QStringLiteral("Your recent messages (oldest first):\n- Message 2\n")));
    // Messages keep the newest eight, unlike the other lists: of nine, number 1 is dropped and 2
    // to 9 remain in order.
    EXPECT_TRUE(sections[7].endsWith(QStringLiteral("- Message 9")));
}

// Budgets are counted in characters as a reader sees them, not in UTF-16 units, and they apply to
// what follows the lead but not to the lead itself.
TEST(ContextHandoffPrompt, BudgetsCountCharactersAndNeverCutTheLead)
{
    ContextHandoffInputs inputs;
    // Flags are two code points each: a user-perceived character apiece.
    const QString flag = QStringLiteral("\U0001F1F3\U0001F1F4");
    inputs.objective = QString();
    // The last eight messages alone hold 8 times 239, or 1912 flags, which is past 1800, so the
    // text must be cut.
    for (int i = 0; i < 300; ++i)
        inputs.recentMessages << flag.repeated(239);
    const QString text = inputs.prompt(QStringLiteral("Lead."), 1800);
    // Exactly 1800 with the ellipsis included. Each flag takes four UTF-16 units, so text.size()
    // would give a much larger number.
    EXPECT_EQ(TerminalText::characterCount(text), 1800);
    EXPECT_TRUE(text.endsWith(QStringLiteral("\u2026")));

    const QString lead = QString(2000, u'l');
    // The lead is 200 characters over the budget and comes back whole, with nothing added after
    // it.
    EXPECT_EQ(ContextHandoffInputs {}.prompt(lead, 1800), lead);

    // The ellipsis counts towards the limit: 239 letters plus one makes 240.
    EXPECT_EQ(ContextHandoff::clipLine(QString(300, u'o'), 240), QString(239, u'o') + u'\u2026');
    // Runs of whitespace become one space and the ends are trimmed. This includes the line
    // separator U+2028 and the next-line character U+0085, which could otherwise still break the
    // line.
    EXPECT_EQ(ContextHandoff::clipLine(QStringLiteral(" a \t\n\u2028 b\u0085c "), 240),
              QStringLiteral("a b c"));
}

// Of nine links only two survive. The others are finished, held by someone else or by nobody,
// untitled, or not tasks at all.
TEST(ContextHandoffCards, OpenCardsOfTheAgentOnly)
{
    HandoffRoomDetail detail;
    const auto card
        = [](const QString &title, const QString &status, std::optional<QString> agent) {
              return HandoffRoomDetail::Link {title, HandoffRoomDetail::Task {status, agent}};
          };
    // "Claude" matches the agent "claude", and the statuses DONE, Failed and cancelled close a
    // card whatever their case. A card with an empty status stays open and is listed by title
    // alone, without the dash.
    detail.links = {card("Write docs", "claimed", "Claude"),
                    card("Done one", "DONE", "claude"),
                    card("Theirs", "claimed", "codex"),
                    card("No status", "", "claude"),
                    card("  ", "claimed", "claude"),
                    card("Unheld", "ready", std::nullopt),
                    HandoffRoomDetail::Link {"A note", std::nullopt},
                    card("Failed", "Failed", "claude"),
                    card("Cancelled", "cancelled", "claude")};
    EXPECT_EQ(
        ContextHandoff::openCards(detail, QStringLiteral("claude")),
        (QStringList {QStringLiteral("Write docs \u2014 claimed"), QStringLiteral("No status")}));
}
