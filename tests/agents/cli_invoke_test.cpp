/*
 * Runs shell commands through CLIInvoke and checks the output, the exit state, the error text and
 * what is left of the processes and scratch folders. Deadlines run on a ManualClock: a test starts
 * a coroutine, waits until a sleeper is pending on the clock, advances it, then waits for the
 * result. Several tests destroy the invoker, or end its runs, while a coroutine is suspended in
 * it, and some of them read the result with no event loop turned in between. The parser tests at
 * the end need no process.
 */
#include "agents/adapters/cli_invoke.h"
#include "agents/adapters/cli_one_shot.h"
#include "agents/terminal/session_environment.h"

#include "manual_clock.h"
#include "process_checks.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace cli_invoke_test {

namespace {

using namespace std::chrono_literals;
using TestSupport::ManualClock;
using TestSupport::processEnded;
using TestSupport::runTask;
using TestSupport::testHome;
using TestSupport::waitUntil;
using CaptureResult = CLIInvoke::CaptureResult;

// Replaces the start-up file that the login shell reads from the test home, so a test decides what
// runs before its command. A failed assertion returns from this helper alone; the calling test
// goes on without the profile.
void writeProfile(const QString &text)
{
    QFile profile(testHome() + "/.profile");
    ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
    profile.write(text.toUtf8());
}

// Waits until the child has written its process id into `file`.
bool waitForPid(const QString &file, pid_t &pid)
{
    // The shell's redirection creates the file before the number is in it, so both a missing and
    // an empty file mean "not yet": empty text converts to 0 and the polling goes on.
    return waitUntil([&] {
        QFile written(file);
        if (!written.open(QIODevice::ReadOnly))
            return false;
        pid = pid_t(written.readAll().trimmed().toLongLong());
        return pid > 0;
    });
}

class CLIInvokeTest : public testing::Test
{
protected:
    // Fixes the shell whatever the account uses, because the profiles written here have to be read
    // by a login bash.
    void SetUp() override { TestSupport::setTestEnv("SHELL", "/bin/bash"); }

    // Runs a capture whose deadline the test moves by hand.
    CaptureResult captureWithDeadline(const QString &command, std::chrono::milliseconds advanceBy)
    {
        // Stays empty until the coroutine has finished, which is how the waits below tell a
        // finished run from a sleeping one.
        std::optional<CaptureResult> result;
        auto task = [&]() -> QCoro::Task<> { result = co_await invoke.captureStatus(command, 6s); };
        auto running = task();
        // The clock may move only once the deadline is pending on it. Advanced earlier, it would
        // pass 6 s before the run began to count, and the deadline would still lie ahead.
        EXPECT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
        clock.advance(advanceBy);
        // After the deadline there are two courses: the child went at the terminate request and
        // the result is there, or the run sleeps again until the kill. Only the second needs the
        // clock moved by the grace.
        EXPECT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0 || result; }));
        if (!result)
            clock.advance(CLIInvoke::killGrace);
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // If the run never ended, the expectation above has already failed; the default result
        // just lets the caller's checks go on without reading an empty optional.
        return result.value_or(CaptureResult {});
    }

    ManualClock clock;
    // Declared after the clock it uses, so it is destroyed first and its remaining runs end while
    // the clock still exists.
    CLIInvoke invoke {clock};
};

// One command and what captureStatus must report of it. An empty errorContains leaves the error
// output unchecked.
struct CaptureCase
{
    const char *name;
    QString command;
    bool exitOK;
    std::optional<QString> output;
    QString errorContains;
};

class CaptureStatusTest
    : public CLIInvokeTest
    , public testing::WithParamInterface<CaptureCase>
{
};

TEST_P(CaptureStatusTest, CollectsWhatTheCommandPrinted)
{
    // The optional from runTask says whether the task finished at all, so it is asserted before
    // the result inside is read.
    const auto result = runTask(invoke.captureStatus(GetParam().command, 6s));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitOK, GetParam().exitOK);
    EXPECT_EQ(result->output, GetParam().output);
    if (!GetParam().errorContains.isEmpty()) {
        ASSERT_TRUE(result->errorOutput);
        EXPECT_TRUE(result->errorOutput->contains(GetParam().errorContains));
    }
}

// Blank output counts as none even after a good exit: two spaces, two newlines and a tab trim to
// nothing. The byte \377 cannot occur in UTF-8 and comes back as U+FFFD instead of spoiling the
// whole text. The last case writes 300000 bytes to the error pipe before anything to the output
// pipe. A Linux pipe holds 65536 by default, so a reader that waited for the end of the output
// first would leave the child blocked for good.
INSTANTIATE_TEST_SUITE_P(
    Commands, CaptureStatusTest,
    testing::Values(
        CaptureCase {"blanks_only", "printf '  \\n\\n\\t'", true, std::nullopt, {}},
        CaptureCase {"trimmed_output", "printf '\\n  1.2.3 \\n'", true, "1.2.3", {}},
        CaptureCase {"error_exit", "echo boom >&2; exit 1", false, std::nullopt, "boom"},
        CaptureCase {"invalid_utf8", "printf 'a\\377b'", true, QString("a\uFFFDb"), {}},
        CaptureCase {"full_error_pipe_first",
                     "head -c 300000 /dev/zero | tr '\\0' x >&2; echo done", true, "done", "xxxx"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CLIInvokeTest, RunsInAFreshEmptyScratchFolderThatIsRemovedAfterwards)
{
    // Prints three lines: the folder, its mode, and the number of entries in it, hidden ones
    // included.
    const auto first = runTask(invoke.captureStatus("pwd; stat -c %a .; ls -A | wc -l", 6s));
    const auto second = runTask(invoke.captureStatus("pwd", 6s));
    ASSERT_TRUE(first && first->output && second && second->output);
    const QStringList lines = first->output->split('\n');
    // A private folder of its own, never a fixed name in the shared temporary folder.
    EXPECT_TRUE(
        lines.first().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tallowin/cli-"));
    EXPECT_EQ(lines.value(1).trimmed(), "700");
    EXPECT_EQ(lines.last().trimmed(), "0");
    EXPECT_NE(lines.first(), *second->output);
    // Both runs have returned by now, so the first folder must be gone already.
    EXPECT_FALSE(QFileInfo::exists(lines.first()));
}

TEST_F(CLIInvokeTest, DeadlineTerminatesTheCommand)
{
    // No real 6 s pass. "late" would be printed only after the sleep, so an empty output shows
    // that the rest of the command line did not run either.
    const auto result = captureWithDeadline("sleep 30; echo late", 6s);
    EXPECT_FALSE(result.exitOK);
    EXPECT_FALSE(result.output);
}

TEST_F(CLIInvokeTest, ShellHangingInItsStartupFileIsKilledAfterTheGrace)
{
    // An interactive shell ignores SIGTERM; so does everything this start-up file runs.
    writeProfile("trap '' TERM\nwhile :; do sleep 0.05; done\n");
    // The shell loops in its profile and never gets to the echo. The terminate request at 6 s has
    // no effect, so this goes through the second clock step of captureWithDeadline, the one by
    // killGrace.
    const auto result = captureWithDeadline("echo never", 6s);
    EXPECT_FALSE(result.exitOK);
    EXPECT_FALSE(result.output);
}

TEST_F(CLIInvokeTest, PresenceProbeWhoseStartupFileHangsCountsAsNotFound)
{
    writeProfile("trap '' TERM\nwhile :; do sleep 0.05; done\n");
    std::optional<bool> found;
    // The steps of captureWithDeadline written out, because isOnPath answers with a bool: a probe
    // that cannot finish must still end, and with false.
    auto task = [&]() -> QCoro::Task<> { found = co_await invoke.isOnPath("sh", 5s); };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(5s);
    // The 5 s sleeper came due with the advance, so one pending now is the wait for the kill.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    EXPECT_FALSE(*found);
}

TEST_F(CLIInvokeTest, ChildThatKeepsThePipesOpenDoesNotHoldTheRun)
{
    // setsid moves the sleep into a session of its own, where it keeps the inherited output pipe
    // open for 30 s after the shell has exited. The run must therefore end with the shell and not
    // wait for the end of the pipe; runTask allows it 5 s. The printed id lets the test kill the
    // leftover.
    const auto result = runTask(invoke.captureStatus("setsid sleep 30 & echo $!", 6s), 5s);
    ASSERT_TRUE(result && result->output);
    EXPECT_TRUE(result->exitOK);
    ::kill(pid_t(result->output->toLongLong()), SIGKILL);
}

TEST_F(CLIInvokeTest, ARunUnderWayEndsWithItsInvoker)
{
    // Its deadline never comes: the clock is never moved.
    const QString pidFile = testHome() + "/grandchild.pid";
    std::optional<CaptureResult> result;
    pid_t grandchild = 0;
    // Made outside the block: the coroutine resumes after it, reading its captures.
    const auto capture = [&](CLIInvoke &invoke) -> QCoro::Task<> {
        // `wait` keeps the shell alive beside its background sleep, and the file holds the id of
        // the sleep. Ending the run must therefore reach a process below the shell, not just the
        // shell.
        result = co_await invoke.captureStatus("sleep 600 & echo $! > " + pidFile + "; wait", 6s);
    };
    {
        CLIInvoke leaving {clock};
        // The task handle is dropped at the end of the block, just before the invoker, yet the
        // coroutine still runs to its end: QCoro does not cancel a coroutine when its Task goes.
        auto running = capture(leaving);
        ASSERT_TRUE(waitForPid(pidFile, grandchild));
        EXPECT_FALSE(processEnded(grandchild));
    }
    // Polled, because the grandchild is not this process's own child and its end may show a little
    // later.
    EXPECT_TRUE(waitUntil([&] { return processEnded(grandchild); }));
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->exitOK);
}

// Reaped: not even a zombie is left.
bool processReaped(pid_t pid)
{
    // Signal 0 delivers nothing and only checks that the id exists. A zombie still holds its id
    // and would make kill succeed, so ESRCH shows that the process has been waited for as well.
    return ::kill(pid, 0) == -1 && errno == ESRCH;
}

TEST_F(CLIInvokeTest, AProbeWhoseShellHangsEndsAtOnceWithItsInvoker)
{
    const QString pidFile = testHome() + "/shell.pid";
    // `$$` is the shell itself, a direct child that can be reaped. The echo stands first, since
    // nothing after the endless loop would run.
    writeProfile("echo $$ > " + pidFile + "\ntrap '' TERM\nwhile :; do sleep 0.05; done\n");
    std::optional<bool> found;
    std::optional<CaptureResult> askedAfter;
    const auto probe = [&](CLIInvoke &invoke) -> QCoro::Task<> {
        // This resumes from within the invoker's destructor, so the call that follows is made on
        // an invoker already on its way out and has to complete without suspending.
        found = co_await invoke.isOnPath("sh", 5s);
        // A caller that asks again as its run ends, while the invoker goes, starts nothing.
        const QString again = "echo again";
        const auto timeout = 5s;
        askedAfter = co_await invoke.captureStatus(again, timeout);
    };
    pid_t shell = 0;
    {
        CLIInvoke leaving {clock};
        auto running = probe(leaving);
        ASSERT_TRUE(waitForPid(pidFile, shell));
        EXPECT_FALSE(processEnded(shell));
        EXPECT_FALSE(found);
    }
    // No event loop has run since: the probe ended inside the invoker's destruction.
    ASSERT_TRUE(found.has_value());
    EXPECT_FALSE(*found);
    ASSERT_TRUE(askedAfter.has_value());
    EXPECT_EQ(*askedAfter, CaptureResult {});
    // Checked without polling: by the time the destructor returns, the shell must be both killed
    // and waited for, although it ignores TERM.
    EXPECT_TRUE(processReaped(shell));
}

TEST_F(CLIInvokeTest, ARunStillStartingEndsAtOnceWithItsInvoker)
{
    std::optional<CaptureResult> result;
    const auto capture = [&](CLIInvoke &invoke) -> QCoro::Task<> {
        const QString command = "sleep 30";
        const auto timeout = 6s;
        result = co_await invoke.captureStatus(command, timeout);
    };
    {
        CLIInvoke leaving {clock};
        // Unlike the tests above, this one does not wait for the child to report itself, so the
        // invoker goes while the start of the shell is still under way.
        auto running = capture(leaving);
        EXPECT_FALSE(result);
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, CaptureResult {});
}

// A reset ends the runs of the invoker it keeps: the run under way ends there and then, and
// what its caller asks next starts nothing and makes no scratch folder again.
TEST_F(CLIInvokeTest, EndingEveryRunEndsTheOneUnderWayAndStartsNoneAfter)
{
    const QString pidFile = testHome() + "/child.pid";
    const QString scratch = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/tallowin";
    std::optional<CaptureResult> first;
    std::optional<CaptureResult> askedAfter;
    std::optional<bool> foundAfter;
    const auto probes = [&]() -> QCoro::Task<> {
        // exec puts the sleep in place of the shell under the same id, so the number in the file
        // is that of the direct child and processReaped can be asked about it.
        first = co_await invoke.captureStatus("echo $$ > " + pidFile + "; exec sleep 600", 6s);
        const QString again = "echo again";
        const auto timeout = 5s;
        askedAfter = co_await invoke.captureStatus(again, timeout);
        const QString name = "sh";
        foundAfter = co_await invoke.isOnPath(name, timeout);
    };
    auto running = probes();
    pid_t child = 0;
    ASSERT_TRUE(waitForPid(pidFile, child));
    ASSERT_TRUE(QFileInfo::exists(scratch));
    invoke.endEveryRun();
    // The folder is cleared away here so that the last check can notice a later run making it
    // again.
    ASSERT_TRUE(QDir(scratch).removeRecursively());
    // No event loop has run since: the run and the two after it ended inside the call.
    ASSERT_TRUE(first && askedAfter && foundAfter);
    EXPECT_FALSE(first->exitOK);
    EXPECT_EQ(*askedAfter, CaptureResult {});
    EXPECT_FALSE(*foundAfter);
    EXPECT_TRUE(processReaped(child));
    // A call from outside, made after the coroutine is done, is refused too: the invoker stays
    // ended for good.
    EXPECT_EQ(runTask(invoke.captureStatus("echo later", 5s)), CaptureResult {});
    EXPECT_FALSE(QFileInfo::exists(scratch)) << "no scratch folder made again";
}

TEST_F(CLIInvokeTest, WithoutSHELLTheAccountsLoginShellRuns)
{
    // SetUp has set SHELL, so it has to go before the account database can decide. getpwuid
    // returns null for an id without an entry, and its storage is static, so nothing is freed.
    TestSupport::unsetTestEnv("SHELL");
    const passwd *account = ::getpwuid(::getuid());
    ASSERT_TRUE(account);
    EXPECT_EQ(loginShellPath(), QString::fromLocal8Bit(account->pw_shell));
}

TEST_F(CLIInvokeTest, StandardInputReachesTheChild)
{
    // 200 * 1024 = 204800 bytes, more than a Linux pipe holds by default, so the input has to be
    // fed while the child reads. wc answers only at the end of its input, so the channel must be
    // closed as well.
    const QByteArray big(200 * 1024, 'p');
    const auto result = runTask(invoke.captureStatus("wc -c", 6s, {}, big));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->output, QString::number(big.size()));
}

TEST_F(CLIInvokeTest, UnknownKindsAndMissingArgumentsStartNothing)
{
    // The outer optional is filled because the task finished; the inner one is empty because there
    // was no answer to give.
    EXPECT_EQ(runTask(invoke.toolVersion("gemini")),
              std::optional<std::optional<QString>>(std::optional<QString>()));
    EXPECT_EQ(runTask(invoke.modelList("cursor", QStringList {})),
              std::optional<std::optional<QStringList>>(std::optional<QStringList>()));
    // A run puts its deadline on the clock, so no sleep request means no process was started.
    EXPECT_TRUE(clock.sleepRequests().isEmpty());
}

TEST_F(CLIInvokeTest, IsOnPathUsesTheLoginShellsPath)
{
    const QString bin = testHome() + "/tools";
    QDir().mkpath(bin);
    // The apostrophe would end a single-quoted shell word, so this tool is found only if the probe
    // quotes the name correctly.
    QFile tool(bin + "/it's");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n");
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    // The folder gets onto PATH through the profile alone, so a hit shows that the login shell's
    // PATH was searched and not that of the test process.
    writeProfile("PATH=\"$HOME/tools:$PATH\"; export PATH\n");
    EXPECT_EQ(runTask(invoke.isOnPath("it's", 5s)), true);
    // The name must match in full. An optional without a value equals neither true nor false, so
    // an unfinished probe would fail both checks.
    EXPECT_EQ(runTask(invoke.isOnPath("it", 5s)), false);
}

TEST_F(CLIInvokeTest, OneShotCancelEndsTheChild)
{
    // Held by the test and by the launch observer together, so the box lives as long as either
    // still needs it.
    auto box = std::make_shared<CLIOneShot::ProcessBox>();
    std::optional<CaptureResult> result;
    auto task = [&]() -> QCoro::Task<> {
        CLIInvoke::LaunchObserver onLaunch = [box](const CLIChild &child) { box->attach(child); };
        result = co_await invoke.captureStatus("trap '' TERM; sleep 30", 180s, onLaunch);
    };
    auto running = task();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    box->cancel();
    // The 180 s deadline is still pending, so a second sleeper means that the cancel has begun its
    // own wait for the kill. The clock then moves by the grace alone, which shows that the cancel
    // and not the deadline ended the child.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 1 || result; }));
    clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->exitOK);
}

TEST_F(CLIInvokeTest, OneShotCancelledBeforeTheStartEndsTheChild)
{
    auto box = std::make_shared<CLIOneShot::ProcessBox>();
    // No child is attached yet. The box has to remember the cancel and act on it as soon as attach
    // hands it one.
    box->cancel();
    std::optional<CaptureResult> result;
    auto task = [&]() -> QCoro::Task<> {
        CLIInvoke::LaunchObserver onLaunch = [box](const CLIChild &child) { box->attach(child); };
        result = co_await invoke.captureStatus("sleep 30", 180s, onLaunch);
    };
    auto running = task();
    // The terminate request goes out at launch, while the login shell may still be reading its
    // start-up files and ignoring it; then the kill after the grace ends it.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 1 || result; }));
    clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->exitOK);
}

// ---- parsers ----

struct VersionCase
{
    const char *name;
    QString text;
    std::optional<QString> version;
};

class ParseToolVersionTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(ParseToolVersionTest, FindsTheDottedNumber)
{
    // An empty text gives no version, while a text without a number is passed on as it stands.
    EXPECT_EQ(parseToolVersion(GetParam().text), GetParam().version);
}

// "tool (v1.2.3), build [4.5]" gives 1.2.3: the bracket, the v and the comma fall away and the
// first dotted number wins. In the last case the blank lines are skipped and the first line with
// text decides, so the answer is "name only" although a number follows below.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseToolVersionTest,
    testing::Values(VersionCase {"name_then_number", "codex-cli 0.42.1", "0.42.1"},
                    VersionCase {"decorated", "tool (v1.2.3), build [4.5]", "1.2.3"},
                    VersionCase {"trailing_comma", "agy 2.0,", "2.0"},
                    VersionCase {"no_number", "unknown build", "unknown build"},
                    VersionCase {"empty", "", std::nullopt},
                    VersionCase {"first_line_only", "\n\nname only\n1.2.3", "name only"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParseModelListTest, ReadsIdAndLabelLines)
{
    // A label of only a zero-width space still counts as text; "x -" has no " - " at all.
    const auto options = parseModelList("Available models\n\n  auto - Auto  \nx -\nbad id - "
                                        "x\n\tgpt-5 - GPT 5\u00a0\r\nsonnet-4 - \u200b");
    QStringList ids, labels;
    for (const auto &option : options) {
        ids << option.id;
        labels << option.label;
    }
    // The heading has no separator and "bad id" has a space inside its id, so both lines are
    // dropped. The split is at a hyphen with spaces round it, which leaves the hyphens in gpt-5
    // and sonnet-4 alone. Trimming takes the tab before gpt-5 and the no-break space after its
    // label.
    EXPECT_EQ(ids, (QStringList {"auto", "gpt-5", "sonnet-4"}));
    EXPECT_EQ(labels, (QStringList {"Auto", "GPT 5", "\u200b"}));
}

} // namespace

} // namespace cli_invoke_test
