// The factory reset's plan and runner over recording steps: the orders, the log lines, the abort,
// the warnings that hold for a restart, and the one relaunch of a clean run.
#include "agents/terminal/dispatch_telemetry.h"
#include "app/reset/factory_reset_runner.h"
#include "signal_gate.h"
#include "task_runner.h"

#include <QCoroSignal>

#include <gtest/gtest.h>

namespace factory_reset_runner_test {

namespace {

class RecordingLog final : public DispatchTelemetrySink
{
public:
    QStringList lines;
    void diag(const QString &line) override { lines.append(line); }
};

// Each step records its raw value; what a step answers comes from the fields.
struct RecordingSteps
{
    // The names of the steps in the order they ran, spelled as FactoryResetSteps::rawValue spells
    // them, so they compare directly with a plan's steps.
    QStringList calls;
    QStringList disconnectFailures;
    // Text here makes the remote deletion fail, which aborts the run. Text in folderFailure adds a
    // warning and the run goes on.
    std::optional<QString> deleteFailure;
    std::optional<QString> folderFailure;
    // When set, the live-services stop waits until it opens.
    SignalGate *stopGate = nullptr;
    int relaunches = 0;
    // How many steps had run each time the program's workspace work was held.
    QList<int> holds;

    // The callbacks capture this, so the object must outlive the runner and stay where it is. They
    // read the fields when a step runs, not when deps() is called, so a test can change an answer
    // between two runs.
    FactoryResetDependencies deps()
    {
        FactoryResetDependencies d;
        d.disconnectExternalClients = [this]() -> QCoro::Task<QStringList> {
            calls << QStringLiteral("disconnectExternalClients");
            co_return disconnectFailures;
        };
        d.deleteRemoteWorkspace = [this]() -> QCoro::Task<std::optional<QString>> {
            calls << QStringLiteral("deleteRemoteWorkspace");
            co_return deleteFailure;
        };
        // The hold is not a step of the plan, so it goes into its own list and leaves calls equal
        // to the plan's steps. With both options it records 1: the deletion has run and the
        // disconnecting has not.
        d.holdWorkspaceWork = [this]() -> QCoro::Task<> {
            holds << int(calls.size());
            co_return;
        };
        d.stopLiveServices = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("stopLiveServices");
            // This waits for the next opened signal, so the gate has to be opened after the step
            // has begun; an earlier signal would be missed.
            if (stopGate)
                co_await qCoro(stopGate, &SignalGate::opened);
        };
        d.signOut = [this]() -> QCoro::Task<> {
            calls << QStringLiteral("signOut");
            co_return;
        };
        d.purgeKeychain = [this] { calls << QStringLiteral("purgeKeychain"); };
        d.purgeApplicationSupport = [this] {
            calls << QStringLiteral("purgeApplicationSupport");
            return folderFailure;
        };
        d.purgeUserDefaults = [this] { calls << QStringLiteral("purgeUserDefaults"); };
        d.relaunch = [this] {
            calls << QStringLiteral("relaunch");
            ++relaunches;
        };
        return d;
    }
};

// The six steps that each plan ends with, as the START line prints them. The two optional steps
// come before them, which makes eight in all.
const QString local = QStringLiteral(
    "stopLiveServices,signOut,purgeKeychain,purgeApplicationSupport,purgeUserDefaults,relaunch");

QStringList rawValues(const QList<FactoryResetStep> &steps)
{
    QStringList names;
    for (FactoryResetStep step : steps)
        names << FactoryResetSteps::rawValue(step);
    return names;
}

} // namespace

// One combination of options, with the full first log line it must give and the number of
// sentences in its summary.
struct PlanCase
{
    const char *name;
    FactoryResetPlan plan;
    QString start;
    int summarySentences;
};

class FactoryResetPlanOrder : public testing::TestWithParam<PlanCase>
{
};

// Runs each combination without failures and holds the plan, the steps that really ran, the first
// log line and the summary against each other.
TEST_P(FactoryResetPlanOrder, RunsTheRemoteDeletionFirstAndTheRelaunchLast)
{
    const PlanCase &c = GetParam();
    RecordingSteps steps;
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    ASSERT_TRUE(TestSupport::runTask(runner.run(c.plan)));

    EXPECT_EQ(log.lines.value(0), c.start);
    EXPECT_EQ(steps.calls, rawValues(c.plan.steps()));
    EXPECT_EQ(steps.calls.last(), QStringLiteral("relaunch"));
    // Once, after the remote deletion and before anything local.
    EXPECT_EQ(steps.holds, QList<int>({c.plan.deletesRemoteWorkspace ? 1 : 0}));
    // Disconnecting adds a sentence, from 5 to 6. Deleting the remote workspace does not, because
    // its sentence takes the place of the one that says the workspace stays intact.
    EXPECT_EQ(c.plan.summaryLines().size(), c.summarySentences);
    EXPECT_EQ(c.plan.summaryLines().last(),
              QStringLiteral("Restarts the app, which then runs setup from scratch."));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryResetPlanOrder,
    testing::Values(
        PlanCase{"NeitherOption", {false, false},
                 QStringLiteral("[reset] START deleteRemote=false disconnect=false steps=") + local, 5},
        PlanCase{"RemoteOnly", {true, false},
                 QStringLiteral("[reset] START deleteRemote=true disconnect=false "
                                "steps=deleteRemoteWorkspace,") + local, 5},
        PlanCase{"DisconnectOnly", {false, true},
                 QStringLiteral("[reset] START deleteRemote=false disconnect=true "
                                "steps=disconnectExternalClients,") + local, 6},
        PlanCase{"BothOptions", {true, true},
                 QStringLiteral("[reset] START deleteRemote=true disconnect=true "
                                "steps=deleteRemoteWorkspace,disconnectExternalClients,") + local, 6}),
    [](const testing::TestParamInfo<PlanCase> &info) { return std::string(info.param.name); });
// clang-format on

TEST(FactoryResetPlanTest, SummaryFollowsTheOptions)
{
    const QStringList both = FactoryResetPlan {true, true}.summaryLines();
    EXPECT_EQ(
        both.value(2),
        QStringLiteral(
            "Removes Tallowin's MCP setup from Claude Code, Claude Desktop, Cursor and Codex."));
    EXPECT_TRUE(both.value(3).startsWith(QStringLiteral("Schedules this workspace for deletion")));
    // Without the disconnect sentence the one about the workspace moves up, from index 3 to index
    // 2.
    EXPECT_EQ(
        FactoryResetPlan {}.summaryLines().value(2),
        QStringLiteral(
            "Leaves your workspace on the server intact; signing back in downloads it again."));
    EXPECT_FALSE(FactoryResetPlan {}.summaryLines().join(QString()).contains(QLatin1String("MCP")));
}

TEST(FactoryResetPlanTest, RawValuesNameTheStepsAndNothingElse)
{
    for (FactoryResetStep step : FactoryResetSteps::all())
        EXPECT_EQ(FactoryResetSteps::fromRawValue(FactoryResetSteps::rawValue(step)), step);
    EXPECT_EQ(FactoryResetSteps::all().size(), 8);
    // Matching is exact: the step is "relaunch", so a capital letter finds nothing, and neither
    // does an empty name.
    EXPECT_EQ(FactoryResetSteps::fromRawValue(QStringLiteral("Relaunch")), std::nullopt);
    EXPECT_EQ(FactoryResetSteps::fromRawValue(QString()), std::nullopt);
}

TEST(FactoryResetRunnerTest, ACleanRunRelaunchesOnceWithEveryLine)
{
    RecordingSteps steps;
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    QList<std::optional<FactoryResetStep>> seen;
    // Keeps the current step at each change, since after the run current() is empty again and the
    // way there could not be checked.
    QObject::connect(&runner, &FactoryResetRunner::currentChanged, &runner,
                     [&] { seen << runner.current(); });
    ASSERT_TRUE(TestSupport::runTask(runner.run({false, false})));

    EXPECT_EQ(steps.relaunches, 1);
    // A clean run stays at Running, because its last act is the relaunch. AwaitingRestart is for
    // runs with warnings.
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Running);
    EXPECT_EQ(runner.current(), std::nullopt);
    EXPECT_TRUE(runner.warnings().isEmpty());
    EXPECT_EQ(seen.value(0), FactoryResetStep::StopLiveServices);
    // The last change clears the current step, so the relaunch is the one before it.
    EXPECT_EQ(seen.value(seen.size() - 2), FactoryResetStep::Relaunch);
    EXPECT_EQ(seen.last(), std::nullopt);
    // The whole log is compared, so an extra line fails too. The relaunch has a BEGIN line but no
    // OK line; the COMPLETE line follows in its place.
    EXPECT_EQ(
        log.lines,
        QStringList(
            {QStringLiteral("[reset] START deleteRemote=false disconnect=false steps=") + local,
             QStringLiteral("[reset] step BEGIN stopLiveServices"),
             QStringLiteral("[reset] step OK stopLiveServices"),
             QStringLiteral("[reset] step BEGIN signOut"),
             QStringLiteral("[reset] step OK signOut"),
             QStringLiteral("[reset] step BEGIN purgeKeychain"),
             QStringLiteral("[reset] step OK purgeKeychain"),
             QStringLiteral("[reset] step BEGIN purgeApplicationSupport"),
             QStringLiteral("[reset] step OK purgeApplicationSupport"),
             QStringLiteral("[reset] step BEGIN purgeUserDefaults"),
             QStringLiteral("[reset] step OK purgeUserDefaults"),
             QStringLiteral("[reset] step BEGIN relaunch"),
             QStringLiteral("[reset] COMPLETE clean \u2014 relaunching")}));
}

// Both options are on, yet the deletion is the one step that runs. A refusal therefore leaves the
// AI tools, the sign-in and the local files as they were.
TEST(FactoryResetRunnerTest, ARefusedDeletionAbortsBeforeAnythingLocal)
{
    RecordingSteps steps;
    steps.deleteFailure = errorDescription(FactoryResetError::NoWorkspaceSelected);
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    ASSERT_TRUE(TestSupport::runTask(runner.run({true, true})));

    // The runner puts the step's own failure text in the middle, between a fixed opening that says
    // nothing was changed and fixed advice on what to do next.
    const QString message = QStringLiteral(
        "The workspace couldn't be deleted on the server, so nothing on this computer was "
        "changed. No workspace is selected on this computer, so there is nothing to delete on "
        "the server. Fix that and run Reset again, or delete the workspace from the web app "
        "first.");
    EXPECT_EQ(steps.calls, QStringList({QStringLiteral("deleteRemoteWorkspace")}))
        << "the AI tools keep their entries";
    EXPECT_TRUE(steps.holds.isEmpty()) << "the workspace's own work goes on";
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Aborted);
    EXPECT_EQ(runner.warnings(), QStringList({message}));
    EXPECT_EQ(runner.current(), std::nullopt);
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("[reset] ABORTED before any destruction: ") + message);
    EXPECT_EQ(steps.relaunches, 0);
}

// Failures after the point of no return do not stop the reset. They are collected, and the
// relaunch waits so that the user can read them.
TEST(FactoryResetRunnerTest, WarningsHoldForARestartTheUserAsksFor)
{
    RecordingSteps steps;
    // Two failures from the tools and one from the folder make the three warnings counted in the
    // log lines below.
    steps.disconnectFailures
        = {QStringLiteral("Cursor (IDE & Agent): locked"), QStringLiteral("Codex: unreadable")};
    steps.folderFailure = QStringLiteral("agents couldn't be removed: Permission denied");
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    ASSERT_TRUE(TestSupport::runTask(runner.run({false, true})));

    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::AwaitingRestart);
    // The failures from disconnecting are passed on word for word, one warning each, while the
    // folder's failure is set into a sentence. They stand in the order in which the steps ran.
    EXPECT_EQ(
        runner.warnings(),
        QStringList({QStringLiteral("Cursor (IDE & Agent): locked"),
                     QStringLiteral("Codex: unreadable"),
                     QStringLiteral("Some local files couldn't be deleted (agents couldn't be "
                                    "removed: Permission denied).")}));
    EXPECT_EQ(steps.relaunches, 0);
    EXPECT_TRUE(log.lines.contains(QStringLiteral("[reset] WARNING Codex: unreadable")));
    // Failed disconnects still end the step with an OK line that carries their number. The folder
    // step writes no OK line when it fails.
    EXPECT_TRUE(
        log.lines.contains(QStringLiteral("[reset] step OK disconnectExternalClients failures=2")));
    EXPECT_FALSE(log.lines.contains(QStringLiteral("[reset] step OK purgeApplicationSupport")));
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("[reset] COMPLETE with 3 warning(s) \u2014 holding for user restart"));

    // Relaunches without running any step again, and the outcome stays AwaitingRestart.
    runner.restartAfterReview();
    EXPECT_EQ(steps.relaunches, 1);
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::AwaitingRestart);
    EXPECT_EQ(log.lines.last(),
              QStringLiteral("[reset] user restart after reviewing 3 warning(s)"));
}

TEST(FactoryResetRunnerTest, ASecondRunWhileOneRunsChangesNothing)
{
    SignalGate gate;
    RecordingSteps steps;
    steps.stopGate = &gate;
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    // A QCoro task starts at once and runs to its first real wait, so when run() returns here the
    // first run is already standing at the gate.
    QCoro::Task<> first = runner.run({false, false});
    ASSERT_EQ(runner.current(), FactoryResetStep::StopLiveServices);
    const QStringList linesBefore = log.lines;

    // The second run ends at once, though the gate is still shut. It asks for other options, so a
    // step or log line of its own would show below.
    EXPECT_TRUE(TestSupport::runTask(runner.run({true, true})));
    EXPECT_EQ(log.lines, linesBefore);
    EXPECT_EQ(steps.calls, QStringList({QStringLiteral("stopLiveServices")}));
    runner.dismissAbort();
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Running) << "no dismissal mid-run";

    // The first run can now go on to its end. Its task is handed to runTask, which waits for it.
    gate.open();
    EXPECT_TRUE(TestSupport::runTask(std::move(first)));
    EXPECT_EQ(steps.relaunches, 1);
}

// Dismissing is checked from Idle, from Aborted and from AwaitingRestart. From the last it must do
// nothing, or the user would lose the warnings and the restart still owed after the local data was
// purged.
TEST(FactoryResetRunnerTest, DismissingReturnsToIdleOnlyFromAnAbort)
{
    RecordingLog log;
    RecordingSteps steps;
    FactoryResetRunner runner(steps.deps(), log);
    runner.dismissAbort();
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Idle);

    // Aborts directly, without a run, to reach the state with no step involved.
    runner.abort(QStringLiteral("stopped"));
    ASSERT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Aborted);
    runner.dismissAbort();
    EXPECT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Idle);
    EXPECT_TRUE(runner.warnings().isEmpty());

    steps.folderFailure = QStringLiteral("busy");
    FactoryResetRunner held(steps.deps(), log);
    ASSERT_TRUE(TestSupport::runTask(held.run({false, false})));
    ASSERT_EQ(held.outcome(), FactoryResetRunner::Outcome::AwaitingRestart);
    held.dismissAbort();
    EXPECT_EQ(held.outcome(), FactoryResetRunner::Outcome::AwaitingRestart);
    EXPECT_EQ(held.warnings().size(), 1);
}

TEST(FactoryResetRunnerTest, ANewRunAfterAnAbortStartsAfresh)
{
    RecordingSteps steps;
    steps.deleteFailure = QStringLiteral("Forbidden.");
    RecordingLog log;
    FactoryResetRunner runner(steps.deps(), log);
    ASSERT_TRUE(TestSupport::runTask(runner.run({true, false})));
    ASSERT_EQ(runner.outcome(), FactoryResetRunner::Outcome::Aborted);
    // The runner keeps its old callbacks; they find the field empty on the next run, so the
    // deletion now succeeds.
    steps.deleteFailure.reset();
    ASSERT_TRUE(TestSupport::runTask(runner.run({true, false})));
    // The message of the aborted run must be gone, because a warning left over would make this
    // clean run hold and not relaunch.
    EXPECT_TRUE(runner.warnings().isEmpty());
    EXPECT_EQ(steps.relaunches, 1);
}

// The box makes its runner when first asked and keeps it, so later callers reach the same runner
// and see the state of a run already under way.
TEST(FactoryResetRunnerBoxTest, HandsOutTheRunnerItMadeFirst)
{
    RecordingLog log;
    FactoryResetRunnerBox box;
    EXPECT_EQ(box.cached(), nullptr);
    int made = 0;
    // Counts how often a runner is built. The dependencies can stay empty because this test starts
    // no run.
    const auto make = [&] {
        ++made;
        return std::make_unique<FactoryResetRunner>(FactoryResetDependencies(), log);
    };
    FactoryResetRunner &first = box.runner(make);
    // The factory is passed again but must not be called: a second runner would have a state of
    // its own, and the reference handed out first would no longer be the one in the box.
    EXPECT_EQ(&box.runner(make), &first);
    EXPECT_EQ(box.cached(), &first);
    EXPECT_EQ(made, 1);
}

} // namespace factory_reset_runner_test
