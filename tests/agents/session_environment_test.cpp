/*
 * Tests how a terminal pane gets its environment and its child process, from finding the user's
 * PATH through a login shell to starting, keeping and ending the child. The early tests check pure
 * pieces such as parsing, stored settings and variable lists; the later ones start real shells
 * whose start-up files lie in the test home. Time limits run on a manual clock, so a timeout
 * strikes when the test advances the clock, while waitUntil and processEventsFor let real
 * processes make progress. Where both are used, the process must first reach the wanted state and
 * the clock move after that.
 */
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/pty_process.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"

#include "fake_cli_folder.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace session_environment_test {

using namespace std::chrono_literals;
using TestSupport::FakeCliFolder;

namespace {

struct ProbeOutputCase
{
    const char *name;
    QString output;
    std::optional<QString> path;
};

class ProbeOutputTest : public ::testing::TestWithParam<ProbeOutputCase>
{
};

TEST_P(ProbeOutputTest, FindsTheMarkedPath)
{
    EXPECT_EQ(pathFromProbeOutput(GetParam().output), GetParam().path);
}

// The last marker decides even when it is blank: a path on an earlier marker line is not used in
// its place. Blanks around the value are trimmed, and a value without a slash is refused as no
// path.
INSTANTIATE_TEST_SUITE_P(
    Table, ProbeOutputTest,
    ::testing::Values(ProbeOutputCase {"BannerThenMarker", "Welcome!\nTWPATH:/usr/bin:/bin\nbye\n",
                                       QString("/usr/bin:/bin")},
                      ProbeOutputCase {"LastMarkerWins", "TWPATH:/a\nTWPATH: /b \n", QString("/b")},
                      ProbeOutputCase {"LastMarkerBlank", "TWPATH:/a\nTWPATH:  \t\n", std::nullopt},
                      ProbeOutputCase {"NoSlash", "TWPATH:word\n", std::nullopt},
                      ProbeOutputCase {"NoMarker", "PATH=/usr/bin\n", std::nullopt},
                      ProbeOutputCase {"Empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(LoginShellTest, FallsBackFromUnusableShellValues)
{
    TestSupport::setTestEnv("SHELL", " /bin/sh\t");
    EXPECT_EQ(loginShellPath(), QString("/bin/sh"));
    TestSupport::setTestEnv("SHELL", "bash");
    // The fallback depends on the machine, so it is kept for the comparison below and not spelled
    // out. "bash" leads to it because the value is a bare name and not a full path.
    const QString fallback = loginShellPath();
    EXPECT_TRUE(fallback.startsWith('/'));
    const QString notExecutable = TestSupport::testHome() + "/not-a-shell";
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Takes away any execute permission, so the file exists under a full path and fails for that
    // reason alone.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    TestSupport::setTestEnv("SHELL", notExecutable);
    EXPECT_EQ(loginShellPath(), fallback);
}

TEST(PathProbeTest, ReadsTheLoginShellsPath)
{
    // A login bash reads this file when the home has no .bash_profile or .bash_login. The banner
    // it prints is noise the probe has to skip, and the added folder proves that the PATH comes
    // from the start-up file and not from the test's own environment.
    QFile profile(TestSupport::testHome() + "/.profile");
    ASSERT_TRUE(profile.open(QIODevice::Append));
    profile.write("echo banner from profile\nPATH=\"/opt/probe-test/bin:$PATH\"\n");
    profile.close();
    TestSupport::ManualClock clock;
    // With the clock standing still the 6000 ms limit cannot run out, however slowly the real
    // shell starts.
    clock.setAutoAdvance(false);
    const auto path = TestSupport::runTask(probeUserPATH("/bin/bash", 6000ms, clock));
    // There are two optionals: the outer one comes from runTask, the inner one from the probe,
    // which is empty when no path was found.
    ASSERT_TRUE(path && *path);
    EXPECT_TRUE((*path)->startsWith("/opt/probe-test/bin:")) << (*path)->toStdString();
}

TEST(PathProbeTest, HangingStartupFileIsKilledAfterTheTimeout)
{
    // An interactive shell ignores SIGTERM; the start-up file also leaves a child behind.
    QFile profile(TestSupport::testHome() + "/.profile");
    ASSERT_TRUE(profile.open(QIODevice::Append));
    // The pid of the background sleep goes into a file, which tells the test both that the script
    // has come this far and which process to look for after the kill.
    profile.write(
        "trap '' TERM\nsleep 300 &\necho $! > \"$HOME/bg.pid\"\nwhile :; do sleep 1; done\n");
    profile.close();
    TestSupport::ManualClock clock;
    std::optional<std::optional<QString>> result;
    // The lambda has a name because its captures live in the closure and not in the coroutine's
    // frame; a temporary would be gone when the probe resumes.
    auto task
        = [&]() -> QCoro::Task<> { result = co_await probeUserPATH("/bin/bash", 6000ms, clock); };
    auto running = task();
    const auto backgroundPid = [] {
        QFile file(TestSupport::testHome() + "/bg.pid");
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed()
                                              : QString();
    };
    // The clock may move only once the script is running; otherwise the timeout could strike
    // before the background child exists, and the test would not cover it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !backgroundPid().isEmpty(); }, 30s));
    clock.advance(6000ms);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, std::nullopt);
    // The end after the kill is awaited on the event loop, bounded by the injected sleeper.
    EXPECT_EQ(clock.sleepRequests(), (QList<TallowinKit::Milliseconds> {6000ms, 2000ms}));
    const QString pid = backgroundPid();
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // The child has ended when its entry is gone or its state, the field after the command
        // name in parentheses, is Z: a killed process that its parent has not collected yet.
        // Checking for the entry alone could wait in vain.
        QFile stat("/proc/" + pid + "/stat");
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    }));
}

TEST(LaunchEnvironmentTest, RetriesWithBackOffAndAWaiterSkipsTheWait)
{
    TestSupport::ManualClock clock;
    RecordingTelemetry telemetry;
    LaunchEnvironment environment(clock, clock, telemetry);
    QList<TallowinKit::Milliseconds> timeouts;
    int calls = 0;
    // Stands in for the real shell: attempts one and two fail and the third succeeds, while the
    // time limit given to each is recorded.
    environment.setProbe(
        [&](QString, TallowinKit::Milliseconds timeout) -> QCoro::Task<std::optional<QString>> {
            timeouts << timeout;
            co_return ++calls >= 3 ? std::optional<QString>("/usr/local/bin:/usr/bin")
                                   : std::nullopt;
        });
    environment.refresh();
    environment.refresh(); // one task only
    EXPECT_EQ(calls, 1);
    // Runs out the first back-off of 10 s, which brings the second attempt.
    clock.advance(10000ms);
    EXPECT_EQ(calls, 2);
    // Waiting 30 s before the third attempt: a launch that needs the PATH probes now.
    clock.setAutoAdvance(true);
    const auto path = TestSupport::runTask(environment.awaitResolvedPATH(8000ms));
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, QString("/usr/local/bin:/usr/bin"));
    // The second attempt in the background gets twice the time of the first. The third is the one
    // started for the waiter and is back at 6000 ms.
    EXPECT_EQ(timeouts, (QList<TallowinKit::Milliseconds> {6000ms, 12000ms, 6000ms}));
    EXPECT_EQ(telemetry.lines.first(),
              QString("[path] shell PATH probe attempt 1 failed (%1)").arg(loginShellPath()));
    // With the path known, a further refresh must not start a probe, so the count stays at 3.
    environment.refresh(); // resolved: nothing more
    EXPECT_EQ(calls, 3);
}

TEST(AgentSessionScopeTest, KeysByCanonicalIdAndBuildsSessionVariables)
{
    AgentSessionScope scope;
    // Recorded under one spelling and read back under others: "claude-mcp", "claude-code",
    // "Claude" and "CLAUDE" must reach the same entry. A missing room is stored as an empty text,
    // so launchRoom still finds something.
    scope.record("claude-mcp", std::nullopt, QString("/tmp/scope.json"));
    EXPECT_EQ(scope.launchRoom("claude-code"), QString(""));
    EXPECT_EQ(scope.scopeFile("Claude"), QString("/tmp/scope.json"));
    scope.setWorkspace("claude", "ws_1");
    EXPECT_TRUE(scope.isBoundElsewhere("claude", "ws_2"));
    scope.forget("CLAUDE");
    EXPECT_EQ(scope.workspace("claude"), std::nullopt);

    // A blank value and a missing one both leave their variable out. A value that is kept goes in
    // untrimmed, blanks included.
    const auto vars
        = AgentSessionScope::environment("auto", QString("  "), std::nullopt, QString(" claude "));
    EXPECT_EQ(vars,
              (QMap<QString, QString> {{"TALLOWIN_APPROVAL_MODE", "auto"},
                                       {"TALLOWIN_KEYCHAIN_GROUP", " claude "}}));
}

struct StoredSettingsCase
{
    const char *name;
    QVariant approvalMode; // invalid: not stored
    QVariant claudeMemory;
    QString expectedMode;
    bool expectedMemory;
};

class StoredSpawnSettingsTest : public ::testing::TestWithParam<StoredSettingsCase>
{
};

TEST_P(StoredSpawnSettingsTest, ReadsTheStoredApprovalModeAndMemorySwitchAtEachSpawn)
{
    const StoredSettingsCase &c = GetParam();
    UserDefaults defaults(QDir(TestSupport::testHome()).filePath("defaults.ini"));
    // Built before the values are stored, so the test passes only if the settings are read when
    // they are asked for and not when this object is made.
    const AppPreferences preferences(defaults);
    // An invalid variant leaves the key unwritten. That is a different case from the row with an
    // empty string, which is stored and then read as an unknown mode.
    if (c.approvalMode.isValid())
        defaults.setValue(AppPreferences::approvalModeKey, c.approvalMode);
    if (c.claudeMemory.isValid())
        defaults.setValue(AppPreferences::claudeProviderMemoryKey, c.claudeMemory);
    const PaneSpawnSettings settings
        = currentPaneSpawnSettings(preferences, QString("/u/bin"), QString("grp"));
    EXPECT_EQ(settings.approvalMode, c.expectedMode);
    EXPECT_EQ(settings.claudeProviderMemory, c.expectedMemory);
    EXPECT_EQ(settings.shell, loginShellPath());
    EXPECT_EQ(settings.resolvedPATH, QString("/u/bin"));
    EXPECT_EQ(settings.keychainGroup, QString("grp"));
}

// Anything but a known mode falls back to "all", and the memory switch is on unless false was
// stored.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredSpawnSettingsTest,
    ::testing::Values(StoredSettingsCase {"NothingStored", {}, {}, "all", true},
                      StoredSettingsCase {"Risky", "risky", {}, "risky", true},
                      StoredSettingsCase {"Off", "off", {}, "off", true},
                      StoredSettingsCase {"Auto", "auto", {}, "auto", true},
                      StoredSettingsCase {"Unknown", "sometimes", {}, "all", true},
                      StoredSettingsCase {"Empty", "", {}, "all", true},
                      StoredSettingsCase {"MemoryOff", {}, false, "all", false},
                      StoredSettingsCase {"MemoryOn", "auto", true, "auto", true}),
    [](const auto &info) { return std::string(info.param.name); });

struct EnvCase
{
    const char *name;
    TerminalProfile profile;
    std::optional<QString> agentId;
    std::optional<QString> resolvedPATH;
    bool claudeMemory;
    QStringList expectedPresent;
    QStringList expectedAbsent;
};

class PaneEnvironmentTest : public ::testing::TestWithParam<EnvCase>
{
};

TEST_P(PaneEnvironmentTest, LayersTheEnvironment)
{
    const EnvCase &c = GetParam();
    PaneSpawnSettings settings;
    settings.resolvedPATH = c.resolvedPATH;
    settings.keychainGroup = QString("grp");
    settings.claudeProviderMemory = c.claudeMemory;
    // The first argument plays the application's own environment, with a TERM and an agent id that
    // a pane must not take over blindly.
    const QStringList env
        = paneEnvironment({"TERM=dumb", "PATH=/app/bin", "TALLOWIN_AGENT_ID=stale", "HOME=/home/u"},
                          c.profile, c.agentId, settings);
    for (const QString &entry : c.expectedPresent)
        EXPECT_TRUE(env.contains(entry)) << entry.toStdString();
    for (const QString &entry : c.expectedAbsent)
        EXPECT_FALSE(env.contains(entry)) << entry.toStdString();
}

// An entry is replaced, not added a second time: TERM=dumb is gone. An empty resolved PATH counts
// as none, so the application's own stays. The codex row has the memory switch off and still lacks
// the variable, which belongs to the claude profile. The shell row sets no agent id and leaves the
// inherited one as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, PaneEnvironmentTest,
    ::testing::Values(EnvCase {"ClaudeWithPath",
                               *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                               QString("claude"),
                               QString("/u/bin"),
                               true,
                               {"TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/u/bin",
                                "HOME=/home/u", "TALLOWIN_AGENT_ID=claude",
                                "TALLOWIN_APPROVAL_MODE=all", "TALLOWIN_KEYCHAIN_GROUP=grp"},
                               {"CLAUDE_CODE_DISABLE_AUTO_MEMORY=1", "TERM=dumb"}},
                      EnvCase {"NoResolvedPathKeepsOwn",
                               *TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                               QString("codex"),
                               QString(""),
                               false,
                               {"PATH=/app/bin"},
                               {"CLAUDE_CODE_DISABLE_AUTO_MEMORY=1"}},
                      EnvCase {"ClaudeMemoryOff",
                               *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                               QString("claude"),
                               std::nullopt,
                               false,
                               {"CLAUDE_CODE_DISABLE_AUTO_MEMORY=1"},
                               {}},
                      EnvCase {"ShellHasNoAgentId",
                               TerminalProfile::Shell,
                               std::nullopt,
                               std::nullopt,
                               true,
                               {"TALLOWIN_APPROVAL_MODE=all", "TALLOWIN_AGENT_ID=stale"},
                               {"TALLOWIN_AGENT_ID=claude"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PaneArgumentsTest, ExecCommandIsOneArgument)
{
    EXPECT_EQ(paneArguments(std::nullopt), QStringList {"-l"});
    // After -c the shell takes a single argument as its script; further ones would become
    // positional parameters, so the command must not be split. Through exec the agent takes the
    // shell's place, and its pid and exit code are those of the child.
    EXPECT_EQ(paneArguments(QString("claude --model x")),
              (QStringList {"-l", "-c", "exec claude --model x"}));
}

// A pane started through the login shell, as the application starts agent CLIs.
struct SpawnedPane
{
    TestSupport::ManualClock clock;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingMirror mirror;
    AgentUsageRecording usage;
    // Built over the members above it and declared last, so it is destroyed before the clock and
    // the recorders it works with.
    std::unique_ptr<TerminalRuntime> runtime;

    SpawnedPane(TerminalProfile profile, std::optional<QString> command)
    {
        runtime = std::make_unique<TerminalRuntime>(
            "pane_s", profile, std::nullopt, TerminalCliBehaviour {},
            runtimeServicesOver(clock, clock, telemetry, receipts, bugReports, mirror, usage));
        // Must come before ensurePaneSession, which starts the child with the command set at that
        // moment.
        runtime->setExecCommand(std::move(command));
        PaneSpawnSettings settings;
        settings.shell = loginShellPath();
        settings.homeFolder = TestSupport::testHome();
        ensurePaneSession(*runtime, settings, watch, ledger, mirror);
    }
};

TEST(PaneSpawnTest, AgentChildRunsThroughTheLoginShellAndOutlivesItsView)
{
    // Created before the pane, so that the fake claude is in place when the login shell looks for
    // the command.
    FakeCliFolder fake;
    SpawnedPane pane(*TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                     QString("claude --resume"));
    ASSERT_NE(pane.runtime->session(), nullptr);
    // The fake writes its start-up lines, the environment last.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const auto log = fake.log("claude");
        return !log.isEmpty() && log.last().kind != "argv" && log.last().kind != "cwd";
    }));
    TestSupport::processEventsFor(50ms);
    // Read afresh: the log seen in the wait may have stopped at the first environment line, and
    // the short pause lets the others arrive.
    const auto log = fake.log("claude");
    EXPECT_EQ(log.first().kind, "argv");
    EXPECT_EQ(log.first().payload, "--resume");
    QStringList env;
    for (const auto &entry : log) {
        if (entry.kind == "env")
            env << QString::fromUtf8(entry.payload);
    }
    EXPECT_TRUE(env.contains("TERM=xterm-256color"));
    EXPECT_TRUE(env.contains("TALLOWIN_AGENT_ID=claude"));
    EXPECT_EQ(pane.ledger.spawned(), 1);

    releasePaneView(*pane.runtime, false, pane.mirror);
    TestSupport::processEventsFor(100ms);
    ASSERT_NE(pane.runtime->session(), nullptr);
    EXPECT_TRUE(pane.runtime->session()->isRunning());
    EXPECT_FALSE(pane.runtime->isExited());
    // A second view claims the same child.
    PaneSpawnSettings settings;
    settings.shell = "/bin/sh";
    // The session is still alive, so the call returns it as it is. The different shell in these
    // settings has no effect, and the ledger still counts one child.
    EXPECT_EQ(ensurePaneSession(*pane.runtime, settings, pane.watch, pane.ledger, pane.mirror),
              pane.runtime->session());
    EXPECT_EQ(pane.ledger.spawned(), 1);
}

TEST(PaneSpawnTest, ShellPaneEndsWithItsView)
{
    TestSupport::setTestEnv("SHELL", "/bin/bash"); // an interactive shell ignores SIGTERM
    SpawnedPane pane(TerminalProfile::Shell, std::nullopt);
    TestSupport::processEventsFor(100ms);
    ASSERT_NE(pane.runtime->session(), nullptr);
    releasePaneView(*pane.runtime, false, pane.mirror);
    // A shell still reading its start-up files can miss the hang-up; the grace kill ends it.
    pane.clock.advance(PtyProcess::terminateGrace);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    EXPECT_EQ(pane.runtime->exitCode(), std::nullopt); // ended by a signal
    EXPECT_TRUE(pane.mirror.events.last().startsWith("exit: signal"))
        << pane.mirror.events.join(" / ").toStdString();
    EXPECT_TRUE(pane.mirror.events.last().contains("view-teardown"));
    // The ledger is waited for separately, so the test does not depend on whether it or the
    // runtime hears of the exit first.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return pane.ledger.exited() == 1; }));
}

TEST(PaneSpawnTest, MissingCommandEndsWith127)
{
    FakeCliFolder fake;
    SpawnedPane pane(*TerminalProfiles::fromRawValue(QStringLiteral("codex")),
                     QString("no-such-agent-cli"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pane.runtime->isExited(); }));
    // 127 is the shell's own status for a command it cannot find. The shell itself did start, so
    // this is an ordinary exit and not the launch failure of the next test.
    EXPECT_EQ(pane.runtime->exitCode(), 127);
}

TEST(PaneSpawnTest, UnstartableShellIsALaunchFailure)
{
    if (!TestSupport::descriptorsMayRunOut)
        GTEST_SKIP() << "the sanitizers need descriptors of their own";
    TestSupport::ManualClock clock;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    RecordingMirror mirror;
    TerminalRuntime runtime("pane_f", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                            std::nullopt, {}, TerminalRuntimeServices::quiet(clock, clock));
    QList<std::optional<int>> exits;
    // Connected before the start, because a failed launch may report its exit from within that
    // call.
    QObject::connect(&runtime, &TerminalRuntime::exited,
                     [&](std::optional<int> code) { exits << code; });
    PaneSpawnSettings settings;
    settings.shell = "/bin/sh";
    settings.homeFolder = TestSupport::testHome();
    // Running out of descriptors makes the pseudo-terminal unobtainable.
    TerminalSession *session = nullptr;
    // The shortage lasts only while the lambda runs, so the checks after it have descriptors
    // again.
    TestSupport::withoutFreeDescriptors(
        [&] { session = ensurePaneSession(runtime, settings, watch, ledger, mirror); });
    EXPECT_EQ(session, nullptr);
    // Exactly one exit is reported. The value -2 lies outside the 0 to 255 of a real exit status,
    // and it also differs from the empty value that stands for an end by signal.
    EXPECT_EQ(exits, QList<std::optional<int>> {-2});
    EXPECT_TRUE(mirror.events.first().startsWith("spawn-failed"));
}

} // namespace

} // namespace session_environment_test
