// The Claude usage probe: the windows read out of the CLI's usage text, and the query itself run
// through a real login shell with the fake claude on PATH: its windows reach every online Claude
// agent; without one, or within a minute of the last run, nothing runs; a failed run leaves the
// registry; a hanging one ends at its deadline.
#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"
#include "usage/agent_usage_registry.h"
#include "usage/claude_usage_probe.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace claude_usage_probe_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::FakeCliFolder;
using TestSupport::waitUntil;

// Checks the probe in two stages. First its parser alone turns lines of usage text into plan
// windows, row by row. Then the fixture wires a whole probe to a fake claude command, a manual
// clock and a registry: a call passes the time to the probe, which asks for the online agents,
// runs the command and writes the parsed windows to the registry. The fake's log tells how many
// runs really started.
struct ParseCase
{
    const char *name;
    QString output;
    QList<PlanWindow> windows;
};

class UsageText : public testing::TestWithParam<ParseCase>
{
};

TEST_P(UsageText, GivesTheWindowsOfItsLines)
{
    EXPECT_EQ(ClaudeUsageProbe::parse(GetParam().output), GetParam().windows);
}

// The dash is the reset text expected when a line gives none, so rows without a reset leave the
// argument out.
PlanWindow window(const char *label, qint64 percent, const char *resets = "—")
{
    return {label, percent, QString::fromUtf8(resets), std::nullopt};
}

// The percentage is the run of digits touching the sign: 12.5% gives 5, because the point ends the
// run, and "12 %" gives no window. Values over 100 are cut to 100. Punctuation after a reset is
// dropped, so "at noon," becomes "at noon" and "..." leaves nothing, which reads as the dash. Of
// two lines with one label the first is kept, 10 and not 90.
INSTANTIATE_TEST_SUITE_P(
    Lines, UsageText,
    testing::Values(
        ParseCase {
            "Session", "Current session 23% used, resets 3pm", {window("5-hour", 23, "3pm")}},
        ParseCase {
            "FiveHourWords", "5 hour limit: 8% · Resets 11:30am", {window("5-hour", 8, "11:30am")}},
        ParseCase {"AllModelsIsWeekly", "Current week (all models) 45%", {window("Weekly", 45)}},
        ParseCase {"NamedModelWeek",
                   "Current week (Opus) 12% used. Resets Tue 9am.",
                   {window("Weekly (Opus)", 12, "Tue 9am")}},
        ParseCase {"WeekWithoutParenthesis", "This week 30%", {window("Weekly", 30)}},
        ParseCase {"BlankParenthesis", "Week (  ) 31%", {window("Weekly", 31)}},
        ParseCase {"UnclosedParenthesis", "Week (Opus 32%", {window("Weekly", 32)}},
        ParseCase {"ClampedTo100", "Current week 150%", {window("Weekly", 100)}},
        ParseCase {"OnlyTheDigitsRightBeforeTheSign", "Current week 12.5%", {window("Weekly", 5)}},
        ParseCase {"ASpaceBeforeTheSign", "Current week 12 %", {}},
        ParseCase {"NoDigits", "Current week -%", {}},
        ParseCase {"NoLabel", "Extra usage 40% used", {}},
        ParseCase {"NoPercent", "Current session: resets 5pm", {}},
        ParseCase {"TheFirstLineOfALabelWins",
                   "Session 10%\nsession 90%\nWeek 20%",
                   {window("5-hour", 10), window("Weekly", 20)}},
        ParseCase {"EveryLineBreak",
                   QString::fromUtf8("Session 1%\r\nWeek (Opus) 2%\rWeek 3%\u2028Week (Sonnet) 4%"),
                   {window("5-hour", 1), window("Weekly (Opus)", 2), window("Weekly", 3),
                    window("Weekly (Sonnet)", 4)}},
        ParseCase {"ResetWithoutS", "Session 5% reset at noon,", {window("5-hour", 5, "at noon")}},
        ParseCase {"NothingAfterResets", "Session 5% resets ...", {window("5-hour", 5)}},
        ParseCase {"NoText", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The backslashes are doubled so that the escapes stay as text and the reply fills a single
// scenario line. A real line break would begin the next setting, as it does in the failed-run
// test.
const QString usageText = "Current session: 23% used \\u00b7 resets 3pm\\n"
                          "Current week (all models): 45% used\\n"
                          "Current week (Opus): 12% used \\u00b7 Resets Tue 9am.";

class Probe : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pinned so that the run does not depend on the shell of whoever starts the tests.
        TestSupport::setTestEnv("SHELL", "/bin/sh");
        fake.setScenario("claude", "oneshot.reply = " + usageText);
    }

    int runs() const
    {
        int count = 0;
        for (const FakeCliFolder::LogEntry &entry : fake.log("claude"))
            count += entry.kind == "argv" ? 1 : 0;
        return count;
    }

    // Probes and waits for the run's end.
    void probeNow(const QDateTime &now)
    {
        bool done = false;
        // The lambda needs a name that outlives the run: a coroutine reaches its captures through
        // the lambda object, which must still exist when it resumes.
        auto task = [&]() -> QCoro::Task<> {
            co_await probe.probe(now, registry);
            done = true;
        };
        auto running = task();
        ASSERT_TRUE(waitUntil([&] { return done; }, 30s));
    }

    FakeCliFolder fake;
    TestSupport::ManualClock clock;
    CLIInvoke invoke {clock};
    QList<OnlineAgent> online {{"ada", "claude"}, {"cody", "codex"}, {"bea", "Claude"}};
    PlanLimitRegistry registry;
    // The probe is built from two functions, one to run a command line and one to list agents.
    // Both reach back into the fixture, so the members they use are declared before it and
    // destroyed after it.
    ClaudeUsageProbe probe {[this](QString line, TallowinKit::Milliseconds timeout) {
                                return invoke.captureStatus(std::move(line), timeout);
                            },
                            [this] { return online; }};
    // Taken once and not moved by advancing the clock. The tests give the probe later or earlier
    // times as arguments, while the run's deadline follows the clock itself.
    const QDateTime now = clock.now();
};

TEST_F(Probe, ItsWindowsReachEveryOnlineClaudeAgent)
{
    probeNow(now);
    const QList<PlanWindow> windows {window("5-hour", 23, "3pm"), window("Weekly", 45),
                                     window("Weekly (Opus)", 12, "Tue 9am")};
    // One run serves both Claude agents, ada and bea, whatever the case of their kind; cody gets
    // no entry.
    EXPECT_EQ(registry.byAgent(),
              (QHash<QString, QList<PlanWindow>> {{"ada", windows}, {"bea", windows}}));
    EXPECT_TRUE(probe.hasCompletedProbe());
    EXPECT_EQ(probe.lastProbedAt(), now);
    const QList<FakeCliFolder::LogEntry> log = fake.log("claude");
    ASSERT_FALSE(log.isEmpty());
    // The log separates arguments with \x1f. Each escape is followed by a character that is no hex
    // digit, so it ends where it should.
    EXPECT_EQ(log.first().payload, QByteArray("-p\x1f--no-session-persistence\x1f/usage"));
}

TEST_F(Probe, WithoutAnOnlineClaudeAgentNothingRuns)
{
    online = {{"cody", "codex"}, {"ada", std::nullopt}};
    probeNow(now);
    EXPECT_EQ(runs(), 0);
    // A call with nobody to ask leaves no time behind, so it does not start the minute either.
    EXPECT_EQ(probe.lastProbedAt(), std::nullopt);
    EXPECT_FALSE(probe.hasCompletedProbe());
}

TEST_F(Probe, RunsAtMostOnceAMinute)
{
    probeNow(now);
    // At 59 seconds the call is turned away, and it does not restart the minute: the call at 60 is
    // measured from the first run and goes through.
    probeNow(now.addSecs(59));
    EXPECT_EQ(runs(), 1);
    probeNow(now.addSecs(60));
    EXPECT_EQ(runs(), 2);
}

TEST_F(Probe, AClockSetBackIsDueAtOnceAndTheMinuteCountsFromThere)
{
    probeNow(now);
    const QDateTime back = now.addSecs(-3600);
    probeNow(back);
    EXPECT_EQ(runs(), 2) << "not held until the clock passes the old time";
    EXPECT_EQ(probe.lastProbedAt(), back);
    // The minute now counts from the earlier time: 30 seconds after it is too soon, 60 is due.
    probeNow(back.addSecs(30));
    EXPECT_EQ(runs(), 2);
    probeNow(back.addSecs(60));
    EXPECT_EQ(runs(), 3);
}

TEST_F(Probe, AFailedRunLeavesTheRegistryAndCompletes)
{
    registry.update({{"ada", {window("5-hour", 7)}}});
    // The text is the same valid reply as before and just the exit status differs, so ada keeping
    // 7 instead of 23 shows that the status decides.
    fake.setScenario("claude", "oneshot.reply = " + usageText + "\noneshot.exit = 1");
    probeNow(now);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(registry.byAgent(),
              (QHash<QString, QList<PlanWindow>> {{"ada", {window("5-hour", 7)}}}));
    EXPECT_TRUE(probe.hasCompletedProbe());
    EXPECT_FALSE(probe.inFlight());
}

TEST_F(Probe, AHangingRunEndsAtItsDeadlineAndACallMeanwhileReturnsAtOnce)
{
    fake.setScenario("claude", "oneshot.ms = -1");
    bool done = false;
    auto task = [&]() -> QCoro::Task<> {
        co_await probe.probe(now, registry);
        done = true;
    };
    auto running = task();
    // The clock may move only once the command has started, so that the deadline under test is
    // that of a run under way.
    ASSERT_TRUE(waitUntil([&] { return runs() == 1; }, 30s));
    EXPECT_TRUE(probe.inFlight());
    // Two minutes on, the once-a-minute rule would allow a run, so what holds this one back is the
    // run in flight. That the call returns at all shows it does not wait for that run, whose
    // deadline has not come yet.
    probeNow(now.addSecs(120));
    EXPECT_EQ(runs(), 1) << "one run at a time";
    clock.advance(ClaudeUsageProbe::defaultTimeout);
    // Reaching the deadline may be enough to end the run. If it has not ended after two real
    // seconds, the grace before the kill is let pass as well.
    if (!waitUntil([&] { return done; }, 2s))
        clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(waitUntil([&] { return done; }, 30s));
    EXPECT_TRUE(registry.byAgent().isEmpty());
    // A timed-out run counts as completed although it brought no windows.
    EXPECT_TRUE(probe.hasCompletedProbe());
}

} // namespace

} // namespace claude_usage_probe_test
