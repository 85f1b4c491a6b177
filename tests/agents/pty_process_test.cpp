#include "agents/terminal/pty_process.h"

#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace pty_process_test {

using TestSupport::waitUntil;

namespace {

// Runs one child and collects what it printed and how it ended.
struct ChildRun
{
    DescriptorWatch watch;
    PtyProcess process {watch};
    QByteArray output;
    QList<int> statuses;
    bool outputAfterEnd = false;

    ChildRun()
    {
        QObject::connect(&process, &PtyProcess::dataReceived, [this](const QByteArray &chunk) {
            outputAfterEnd = outputAfterEnd || !statuses.isEmpty();
            output += chunk;
        });
        QObject::connect(&process, &PtyProcess::finished,
                         [this](int status) { statuses << status; });
    }

    bool start(const QString &program, const QStringList &args, const QString &cwd = {},
               QStringList env = {})
    {
        if (env.isEmpty())
            env = QStringList {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("TERM=dumb")};
        return process.start(PtyLaunch {program, args, env, cwd, 80, 24});
    }
    bool shell(const QString &script) { return start("/bin/sh", {"-c", script}); }
    // Keeps the pane's thread busy on its first chunk, as a pane is while it draws.
    void holdTheFirstChunk()
    {
        QObject::connect(&process, &PtyProcess::dataReceived, [this](const QByteArray &) {
            if (!std::exchange(held, true))
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        });
    }
    bool held = false;
    bool waitForEnd()
    {
        return waitUntil([this] { return !statuses.isEmpty(); });
    }
    bool waitForOutput(const QByteArray &needle)
    {
        return waitUntil([&] { return output.contains(needle); });
    }
};

// What `seq first last` prints on the terminal.
QByteArray numberedLines(int first, int last)
{
    QByteArray lines;
    for (int i = first; i <= last; ++i)
        lines += QByteArray::number(i) + "\r\n";
    return lines;
}

TEST(PtyProcessTest, ReportsTheEndOnceAfterTheLastOutput)
{
    ChildRun run;
    ASSERT_TRUE(run.shell("i=0; while [ $i -lt 200 ]; do echo line$i; i=$((i+1)); done; exit 3"));
    ASSERT_TRUE(run.waitForEnd());
    TestSupport::processEventsFor(std::chrono::milliseconds(50));
    ASSERT_EQ(run.statuses.size(), 1);
    EXPECT_TRUE(WIFEXITED(run.statuses.front()));
    EXPECT_EQ(WEXITSTATUS(run.statuses.front()), 3);
    EXPECT_TRUE(run.output.contains("line199"));
    EXPECT_FALSE(run.outputAfterEnd);
    EXPECT_FALSE(run.process.isRunning());
}

// More than the reader keeps while the pane is busy: the child waits on the full terminal, and
// every byte arrives once, in order, before the end.
TEST(PtyProcessTest, AFloodArrivesWholeAndInOrderWhileThePaneIsBusy)
{
    ChildRun run;
    run.holdTheFirstChunk();
    ASSERT_TRUE(run.start("/usr/bin/seq", {"1", "500000"}));
    ASSERT_TRUE(run.waitForEnd());
    QByteArray expected;
    for (int i = 1; i <= 500000; ++i)
        expected += QByteArray::number(i) + "\r\n";
    EXPECT_EQ(run.output.size(), expected.size());
    EXPECT_TRUE(run.output == expected);
    EXPECT_FALSE(run.outputAfterEnd);
}

// A flood wakes the pane per batch, not per read of the terminal: with no time limit on a
// batch, every delivery but those at the end holds at least a batch. Nothing is lost or
// reordered. A writer held back a moment by a busy machine leaves the terminal quiet, and what
// it writes next would go at once: the spell is long here, so only the reads before the flood
// went to the reader thread and its first batch do.
TEST(PtyProcessTest, AFloodArrivesInBatches)
{
    ChildRun run;
    run.process.setWakeGap(std::chrono::minutes(10));
    run.process.setQuietSpell(std::chrono::minutes(10));
    QList<qsizetype> deliveries;
    QObject::connect(&run.process, &PtyProcess::dataReceived,
                     [&](const QByteArray &chunk) { deliveries << chunk.size(); });
    ASSERT_TRUE(run.start("/usr/bin/seq", {"1", "500000"}));
    ASSERT_TRUE(run.waitForEnd());
    QByteArray expected;
    for (int i = 1; i <= 500000; ++i)
        expected += QByteArray::number(i) + "\r\n";
    EXPECT_TRUE(run.output == expected);
    // A wake hands over what waits in bursts, the last of which may be short.
    EXPECT_LE(deliveries.size(), 2 * expected.size() / PtyProcess::wakeBytes + 4);
}

// What the child prints last, alone, reaches the pane without more output after it: a prompt,
// then the echo of a key typed at it.
TEST(PtyProcessTest, ALonePromptAndAKeyEchoArriveWithoutMoreOutput)
{
    ChildRun run;
    ASSERT_TRUE(run.shell("printf 'ready> '; exec cat"));
    ASSERT_TRUE(run.waitForOutput("ready> "));
    run.process.write("x");
    EXPECT_TRUE(run.waitForOutput("ready> x"));
}

// A prompt and the echo of each key typed at it are read on the pane's own thread: no flood
// ever goes to the reader thread.
TEST(PtyProcessTest, AQuietTerminalIsReadOnThePanesThread)
{
    ChildRun run;
    ASSERT_TRUE(run.shell("printf 'ready> '; exec cat"));
    QByteArray shown = "ready> ";
    ASSERT_TRUE(run.waitForOutput(shown));
    for (const char *key : {"a", "b", "c"}) {
        run.process.write(key);
        shown += key;
        ASSERT_TRUE(run.waitForOutput(shown));
    }
    EXPECT_EQ(run.process.floods(), 0);
    EXPECT_TRUE(run.process.readsOnOwnerThread());
}

// Panes on one thread share its watch: each child's terminal and exit are read through it, and
// a child that ended leaves it.
TEST(PtyProcessTest, ChildrenShareTheThreadsWatchAndLeaveItWhenTheyEnd)
{
    DescriptorWatch watch;
    constexpr int children = 3;
    std::vector<std::unique_ptr<PtyProcess>> processes;
    QList<QByteArray> outputs(children);
    int ended = 0;
    for (int i = 0; i < children; ++i) {
        auto process = std::make_unique<PtyProcess>(watch);
        QObject::connect(process.get(), &PtyProcess::dataReceived,
                         [&outputs, i](const QByteArray &chunk) { outputs[i] += chunk; });
        QObject::connect(process.get(), &PtyProcess::finished, [&ended](int) { ++ended; });
        ASSERT_TRUE(process->start(PtyLaunch {"/bin/sh",
                                              {"-c", "printf 'ready> '; read line; echo got-$line"},
                                              {QStringLiteral("PATH=/usr/bin:/bin")},
                                              {},
                                              80,
                                              24}));
        processes.push_back(std::move(process));
    }
    // Its terminal and its exit, for each child.
    EXPECT_EQ(watch.watched(), std::size_t(2 * children));
    for (int i = 0; i < children; ++i) {
        ASSERT_TRUE(waitUntil([&] { return outputs[i].contains("ready> "); }));
        processes[std::size_t(i)]->write(QByteArray::number(i) + "\r");
    }
    ASSERT_TRUE(waitUntil([&] { return ended == children; }));
    for (int i = 0; i < children; ++i)
        EXPECT_TRUE(outputs[i].contains("got-" + QByteArray::number(i))) << outputs[i].constData();
    EXPECT_EQ(watch.watched(), 0u);
}

// Floods with pauses between them: each goes to the reader thread, the pane reads again once
// its child waits, and every byte arrives once and in order across the changes.
TEST(PtyProcessTest, FloodsGoToTheReaderAndBackInOrder)
{
    ChildRun run;
    constexpr int rounds = 3;
    constexpr int lines = 100000;
    ASSERT_TRUE(run.shell(QStringLiteral("stty -echo; i=0; while [ $i -lt %1 ]; do "
                                         "seq $((i*%2+1)) $((i*%2+%2)); i=$((i+1)); "
                                         "printf \"wait$i>\"; read line; done; printf end")
                              .arg(rounds)
                              .arg(lines)));
    QByteArray expected;
    for (int round = 1; round <= rounds; ++round) {
        expected += numberedLines((round - 1) * lines + 1, round * lines) + "wait"
            + QByteArray::number(round) + ">";
        const auto waiting
            = [&] { return run.output.endsWith(expected) && run.process.readsOnOwnerThread(); };
        ASSERT_TRUE(waitUntil(waiting)) << "round " << round;
        EXPECT_GE(run.process.floods(), round);
        run.process.write("\n");
    }
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.output == expected + "end");
    EXPECT_FALSE(run.outputAfterEnd);
}

// A child that ends while the pane reads, while the reader thread reads, or after its flood went
// quiet: every byte it printed arrives before the end.
struct EndCase
{
    const char *name;
    const char *script; // exits 7
    QByteArray output;
    bool flood; // it goes to the reader thread at least once, or never
    bool keyAfterTheFlood = false; // the child waits for a line once its flood went quiet
    bool terminalEndsFirst = false; // the child closes the terminal, then ends
};

class PtyProcessEndTest : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(PtyProcessEndTest, DeliversEveryByteBeforeTheEnd)
{
    const EndCase &row = GetParam();
    ChildRun run;
    ASSERT_TRUE(run.shell(QString::fromLatin1(row.script)));
    if (row.keyAfterTheFlood) {
        // Once the reader gave the reading back, the pane holds every byte of the flood.
        ASSERT_TRUE(waitUntil(
            [&] { return run.process.floods() > 0 && run.process.readsOnOwnerThread(); }));
        run.process.write("\n");
    }
    if (row.terminalEndsFirst) {
        ASSERT_TRUE(waitUntil([&] { return !run.process.readsOnOwnerThread(); }));
        EXPECT_TRUE(run.statuses.isEmpty());
    }
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.output == row.output) << run.output.size() << " bytes";
    ASSERT_EQ(run.statuses.size(), 1);
    EXPECT_EQ(WEXITSTATUS(run.statuses.front()), 7);
    EXPECT_FALSE(run.outputAfterEnd);
    EXPECT_EQ(run.process.floods() > 0, row.flood);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PtyProcessEndTest,
    ::testing::Values(EndCase {.name = "WhileThePaneReads",
                               .script = "printf tail; exit 7",
                               .output = "tail",
                               .flood = false},
                      EndCase {.name = "RightAfterAFlood",
                               .script = "seq 1 200000; exit 7",
                               .output = numberedLines(1, 200000),
                               .flood = true},
                      EndCase {.name = "AfterTheFloodWentQuiet",
                               .script = "stty -echo; seq 1 200000; read line; printf tail; exit 7",
                               .output = numberedLines(1, 200000) + "tail",
                               .flood = true,
                               .keyAfterTheFlood = true},
                      // The pane finds the terminal closed on its own thread; the end follows.
                      EndCase {.name = "AfterTheTerminalClosed",
                               .script
                               = "printf tail; exec >/dev/null 2>&1 </dev/null; sleep 0.2; exit 7",
                               .output = "tail",
                               .flood = false,
                               .terminalEndsFirst = true}),
    [](const auto &info) { return std::string(info.param.name); });

// Once a stream went quiet the reader keeps the terminal for the spell (long here), and the echo
// of a key typed then is read by the reader thread and arrives after the whole stream.
TEST(PtyProcessTest, AnEchoAfterAStreamIsReadByTheReader)
{
    ChildRun run;
    run.process.setQuietSpell(std::chrono::minutes(10));
    ASSERT_TRUE(run.shell("seq 1 200000; printf 'ready> '; exec cat"));
    const QByteArray stream = numberedLines(1, 200000) + "ready> ";
    ASSERT_TRUE(waitUntil([&] { return run.output.size() >= stream.size(); }));
    ASSERT_TRUE(run.output == stream) << run.output.size() << " bytes";
    ASSERT_GT(run.process.floods(), 0);
    ASSERT_FALSE(run.process.readsOnOwnerThread());
    const qint64 reads = run.process.terminalReads();
    run.process.write("x");
    ASSERT_TRUE(run.waitForOutput("ready> x"));
    EXPECT_TRUE(run.output == stream + "x");
    EXPECT_GT(run.process.terminalReads(), reads);
    EXPECT_FALSE(run.process.readsOnOwnerThread());
}

// The stream's tail is read while the pane is still busy with a batch of it, and then the
// terminal is quiet for good (the spell is long here): the tail is handed over with what the
// pane takes next, not held until more output comes.
TEST(PtyProcessTest, ATailReadWhileThePaneIsBusyArrivesOnceItIsFree)
{
    ChildRun run;
    run.process.setQuietSpell(std::chrono::minutes(10));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString written = dir.filePath("written");
    bool held = false;
    int fromTheReader = 0;
    QObject::connect(&run.process, &PtyProcess::dataReceived, [&](const QByteArray &) {
        // The read that made the flood comes first, from the pane's own thread.
        if (held || run.process.readsOnOwnerThread() || ++fromTheReader < 2)
            return;
        held = true;
        // Busy until the child has written its last byte, and a while more: time for the
        // reader to read it and find the terminal quiet. A slower reader only makes the fault
        // harder to meet.
        for (int i = 0; i < 10'000 && !QFile::exists(written); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    ASSERT_TRUE(run.shell(
        QStringLiteral("seq 1 100000; printf 'ready> '; : > '%1'; exec cat").arg(written)));
    const QByteArray stream = numberedLines(1, 100000) + "ready> ";
    ASSERT_TRUE(waitUntil([&] { return run.output.size() >= stream.size(); }))
        << run.output.size() << " of " << stream.size() << " bytes";
    EXPECT_TRUE(held);
    EXPECT_TRUE(run.output == stream);
}

// With a gap far longer than the test, only the quiet terminal before them can bring a prompt
// and a key's echo: each is handed over as it is read.
TEST(PtyProcessTest, AReadAfterAQuietSpellArrivesWithoutWaitingForTheGap)
{
    ChildRun run;
    run.process.setWakeGap(std::chrono::minutes(10));
    ASSERT_TRUE(run.shell("printf 'ready> '; exec cat"));
    ASSERT_TRUE(run.waitForOutput("ready> "));
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    run.process.write("x");
    EXPECT_TRUE(run.waitForOutput("ready> x"));
}

// A burst longer than a batch whose child then waits for input: its last bytes arrive though
// the terminal stays open and nothing follows them.
TEST(PtyProcessTest, ABurstsTailArrivesWhenTheOutputStops)
{
    ChildRun run;
    constexpr int burst = 5 * PtyProcess::wakeBytes + 123;
    ASSERT_TRUE(run.shell(
        QStringLiteral("head -c %1 /dev/zero | tr '\\000' a; printf END; exec cat").arg(burst)));
    ASSERT_TRUE(run.waitForOutput("END"));
    EXPECT_TRUE(run.output == QByteArray(burst, 'a') + "END");
    EXPECT_TRUE(run.process.isRunning());
}

// A grandchild that keeps printing far more than the exit bound after the child has gone cannot
// hold the pane: the end arrives, and what comes after the busy pane sees the exit stays within
// the bound (before it, the pane takes at most what the reader holds and one turn's share).
TEST(PtyProcessTest, AGrandchildPrintingPastTheExitGetsNoMoreThanTheBound)
{
    ChildRun run;
    // The pane is busy while the child exits and the grandchild fills the terminal.
    run.holdTheFirstChunk();
    const qint64 flood = 64 * PtyProcess::exitDrainBytes;
    ASSERT_TRUE(run.shell(
        QStringLiteral("trap '' HUP; printf x; head -c %1 /dev/zero & exit 0").arg(flood)));
    ASSERT_TRUE(run.waitForEnd());
    TestSupport::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(run.statuses.size(), 1);
    EXPECT_FALSE(run.outputAfterEnd);
    EXPECT_LE(run.output.size(), PtyProcess::exitDrainBytes + 2 * PtyProcess::readerInboxBytes);
}

TEST(PtyProcessTest, ExecFailureEndsWith127)
{
    ChildRun run;
    ASSERT_TRUE(run.start("/nonexistent/agent-cli", {}));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(WEXITSTATUS(run.statuses.front()), 127);
}

TEST(PtyProcessTest, EnvironmentListReplacesTheParents)
{
    ChildRun run;
    ASSERT_TRUE(run.start("env", {}, {}, {"ONLY=this", "PATH=/usr/bin:/bin"}));
    ASSERT_TRUE(run.waitForEnd());
    QStringList lines = QString::fromUtf8(run.output).split("\r\n", Qt::SkipEmptyParts);
    lines.sort();
    EXPECT_EQ(lines, (QStringList {"ONLY=this", "PATH=/usr/bin:/bin"}));
}

TEST(PtyProcessTest, StartsInTheWorkingFolder)
{
    QTemporaryDir dir;
    ChildRun run;
    ASSERT_TRUE(run.start("/bin/pwd", {}, dir.path()));
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(QString::fromUtf8(run.output).trimmed(), QDir(dir.path()).canonicalPath());
}

TEST(PtyProcessTest, ChildStartsWithCleanSignalsAndDescriptors)
{
    const int leaked = dup2(STDERR_FILENO, 57); // no close-on-exec on purpose
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    auto *oldHandler = signal(SIGHUP, SIG_IGN);

    ChildRun run;
    const bool started = run.shell("test -e /proc/$$/fd/57 && echo fd-open || echo fd-closed; "
                                   "grep -E '^Sig(Blk|Ign)' /proc/self/status");
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    signal(SIGHUP, oldHandler);
    close(leaked);
    ASSERT_TRUE(started);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.output.contains("fd-closed")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("SigBlk:\t0000000000000000")) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("SigIgn:\t0000000000000000")) << run.output.toStdString();
}

TEST(PtyProcessTest, ResizeReachesTheChildAsSigwinch)
{
    ChildRun run;
    ASSERT_TRUE(run.shell("trap 'stty size; exit 0' WINCH; echo ready; "
                          "while :; do sleep 0.02; done"));
    ASSERT_TRUE(run.waitForOutput("ready"));
    run.process.setWindowSize(100, 40);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(run.output.contains("40 100")) << run.output.toStdString();
}

TEST(PtyProcessTest, TerminateEndsTheWholeProcessGroup)
{
    ChildRun run;
    ASSERT_TRUE(run.shell("sleep 30 & echo bg=$!; wait"));
    ASSERT_TRUE(run.waitForOutput("\r\n"));
    const QString line = QString::fromUtf8(run.output).section("bg=", 1).section("\r", 0, 0);
    const pid_t background = line.toInt();
    ASSERT_GT(background, 0);
    run.process.terminate();
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_TRUE(WIFSIGNALED(run.statuses.front()));
    const auto gone = [background] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(background));
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(waitUntil(gone));
}

struct LeaverCase
{
    const char *name;
    // Starts a process that records its pid in "$F" and tries to outlive the pane.
    const char *start;
};

enum class PaneEnd { Terminated, Killed, ProgramExited };

// The home as the program starts it (its own small program) and as it is without one (a fork).
enum class HomeKind { Program, Fork };

// The home program in use while it lives: the built one, or none.
class HomeInUse
{
public:
    explicit HomeInUse(HomeKind kind)
    {
        PtyProcess::setHomeProgram(kind == HomeKind::Program ? TestSupport::buildTreePath(
                                       QStringLiteral(PANE_HOME_PROGRAM))
                                                             : QString());
    }
    ~HomeInUse() { PtyProcess::setHomeProgram(m_before); }

private:
    const QString m_before = PtyProcess::homeProgram();
};

using PaneHomeCase = std::tuple<LeaverCase, PaneEnd, HomeKind>;

class PaneHomeTest : public ::testing::TestWithParam<PaneHomeCase>
{
};

std::string leaverName(const ::testing::TestParamInfo<PaneHomeCase> &info)
{
    const char *const ends[] = {"Terminated", "Killed", "ProgramExited"};
    const char *const homes[] = {"Program", "Fork"};
    return std::string(std::get<0>(info.param).name) + "_"
        + ends[static_cast<int>(std::get<1>(info.param))] + "_"
        + homes[static_cast<int>(std::get<2>(info.param))];
}

// Whatever the pane's program starts, however it leaves the program's session or group, ends
// with the pane: when the pane is terminated, killed, or its program exits by itself.
TEST_P(PaneHomeTest, WhatThePaneStartedEndsWithIt)
{
    const auto &[leaver, end, home] = GetParam();
    const HomeInUse homeInUse(home);
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    ChildRun run;
    const QString script = QStringLiteral("export F='%1'\n%2\nwhile [ ! -s \"$F\" ]; do sleep "
                                          "0.02; done; echo started; %3")
                               .arg(pidFile, QString::fromLatin1(leaver.start),
                                    end == PaneEnd::ProgramExited ? QStringLiteral("exit 0")
                                                                  : QStringLiteral("sleep 300"));
    ASSERT_TRUE(run.shell(script));
    ASSERT_TRUE(run.waitForOutput("started")) << run.output.toStdString();
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t leaverPid = file.readAll().trimmed().toInt();
    ASSERT_GT(leaverPid, 0);
    ASSERT_EQ(::kill(leaverPid, 0), 0) << "it should be running now";
    if (end == PaneEnd::Terminated)
        run.process.terminate();
    else if (end == PaneEnd::Killed)
        run.process.kill();
    ASSERT_TRUE(run.waitForEnd());
    // Gone, not even a zombie: the pane's home reaped it before it ended.
    EXPECT_TRUE(::kill(leaverPid, 0) != 0 && errno == ESRCH) << leaverPid;
    EXPECT_EQ(WIFEXITED(run.statuses.front()), end == PaneEnd::ProgramExited);
}

INSTANTIATE_TEST_SUITE_P(
    Leavers, PaneHomeTest,
    ::testing::Combine(
        ::testing::Values(
            LeaverCase {"Setsid", "setsid sh -c 'echo $$ > \"$F\"; exec sleep 300' &"},
            LeaverCase {"Nohup",
                        "nohup sh -c 'echo $$ > \"$F\"; exec sleep 300' >/dev/null 2>&1 &"},
            LeaverCase {"SubshellBackground", "( sh -c 'echo $$ > \"$F\"; exec sleep 300' & )"},
            LeaverCase {"DaemonIgnoringTheEnd",
                        "setsid sh -c 'trap \"\" HUP TERM; echo $$ > \"$F\"; while :; do sleep "
                        "0.1; done' &"}),
        ::testing::Values(PaneEnd::Terminated, PaneEnd::Killed, PaneEnd::ProgramExited),
        ::testing::Values(HomeKind::Program, HomeKind::Fork)),
    leaverName);

// With its own program, the home that stays beside the pane's program is that program's image,
// and the pane's program is its child, started with the arguments, folder and environment it
// was given.
TEST(PtyProcessTest, TheHomeProgramStartsThePanesProgramBelowIt)
{
    const HomeInUse homeInUse(HomeKind::Program);
    QTemporaryDir dir;
    ChildRun run;
    ASSERT_TRUE(run.start("sh", {"-c", "echo \"parent=$PPID dir=$PWD mark=$MARK\"; sleep 300"},
                          dir.path(),
                          {QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("MARK=m1")}));
    ASSERT_TRUE(run.waitForOutput("mark=m1"));
    const QString image
        = QFileInfo(QStringLiteral("/proc/%1/exe").arg(run.process.pid())).symLinkTarget();
    EXPECT_EQ(QFileInfo(image).fileName(), QStringLiteral("tallowin-pane-home"));
    EXPECT_TRUE(run.output.contains(QStringLiteral("parent=%1 dir=%2 mark=m1")
                                        .arg(run.process.pid())
                                        .arg(QDir(dir.path()).canonicalPath())
                                        .toUtf8()))
        << run.output.toStdString();
    run.process.terminate();
    ASSERT_TRUE(run.waitForEnd());
}

TEST(PtyProcessTest, TerminateRightAfterStartStillEndsTheChild)
{
    // The parent can signal before the child has made its own process group.
    for (int round = 0; round < 20; ++round) {
        ChildRun run;
        ASSERT_TRUE(run.start("/bin/sleep", {"30"}));
        run.process.terminate();
        ASSERT_TRUE(run.waitForEnd()) << "round " << round;
        EXPECT_TRUE(WIFSIGNALED(run.statuses.front()));
    }
}

TEST(PtyProcessTest, AChildThatIgnoresTerminateIsKilledAfterTheGrace)
{
    TestSupport::ManualClock clock;
    ChildRun run;
    run.process.setSleeper(&clock);
    ASSERT_TRUE(run.shell("trap '' HUP TERM; echo armed; while :; do sleep 1; done"));
    ASSERT_TRUE(run.waitForOutput("armed"));
    run.process.terminate();
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() == 1; }));
    TestSupport::processEventsFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(run.statuses.isEmpty()); // it ignored both signals
    clock.advance(PtyProcess::terminateGrace);
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_TRUE(WIFSIGNALED(run.statuses.front()));
    EXPECT_EQ(WTERMSIG(run.statuses.front()), SIGKILL);
}

TEST(PtyProcessTest, ADestroyedProcessLeavesNoZombie)
{
    pid_t pid = 0;
    {
        ChildRun run;
        ASSERT_TRUE(run.shell("trap '' HUP TERM; echo armed; sleep 30"));
        ASSERT_TRUE(run.waitForOutput("armed"));
        pid = run.process.pid();
    }
    // Reaped: the pid no longer names a process of ours, dead or alive.
    EXPECT_TRUE(waitUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }));
}

// A child that reads only once its gate file exists, writes what it read to `out` and says
// "done"; until then it prints "ready" and takes no input.
QString gatedReader(const QString &gate, const QString &out, qint64 bytes)
{
    return QStringLiteral("stty raw -echo; echo ready; while [ ! -e '%1' ]; do sleep 0.01; done; "
                          "head -c %2 > '%3'; echo done")
        .arg(gate)
        .arg(bytes)
        .arg(out);
}

void openGate(const QString &gate)
{
    QFile open(gate);
    ASSERT_TRUE(open.open(QIODevice::WriteOnly));
}

// More than the terminal and any bound hold, written while the child reads nothing: every byte
// reaches it, in order, once it reads.
TEST(PtyProcessTest, InputToAChildThatDoesNotReadYetGoesInWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray input;
    for (int line = 0; input.size() < 6 * 1024 * 1024; ++line)
        input += "line " + QByteArray::number(line) + " of the paste\n";
    ChildRun run;
    int lost = 0;
    QObject::connect(&run.process, &PtyProcess::inputLost, [&] { ++lost; });
    ASSERT_TRUE(run.shell(gatedReader(dir.filePath("gate"), dir.filePath("out"), input.size())));
    ASSERT_TRUE(run.waitForOutput("ready"));
    for (qsizetype at = 0; at < input.size(); at += 256 * 1024)
        run.process.write(input.mid(at, 256 * 1024));
    EXPECT_GT(run.process.pendingWriteBytes(), 4 * 1024 * 1024);
    openGate(dir.filePath("gate"));
    ASSERT_TRUE(run.waitForOutput("done"));
    QFile out(dir.filePath("out"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll() == input);
    EXPECT_TRUE(waitUntil([&] { return run.process.pendingWriteBytes() == 0; }));
    EXPECT_EQ(run.process.bytesQueued(), input.size());
    EXPECT_EQ(lost, 0);
}

// Replies a child does not read hold its output once they pass the bound, so a flood of queries
// waits in the child instead of in memory; the output comes once the child took them.
TEST(PtyProcessTest, RepliesPastTheBoundHoldTheOutputUntilTheyGoIn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qint64 replies = PtyProcess::maxPendingReplyBytes + 1024 * 1024;
    ChildRun run;
    ASSERT_TRUE(run.shell(QStringLiteral("stty raw -echo; echo ready; while [ ! -e '%1' ]; do "
                                         "sleep 0.01; done; echo after; head -c %2 > /dev/null; "
                                         "echo done")
                              .arg(dir.filePath("gate"))
                              .arg(replies)));
    ASSERT_TRUE(run.waitForOutput("ready"));
    run.process.writeReply(QByteArray(replies, 'r'));
    EXPECT_TRUE(run.process.readingHeld());
    openGate(dir.filePath("gate"));
    // The child read the replies (the bound's half is what releases its output), and all it
    // printed arrives, in order.
    ASSERT_TRUE(run.waitForOutput("done"));
    EXPECT_FALSE(run.process.readingHeld());
    EXPECT_LT(run.output.indexOf("after"), run.output.indexOf("done"));
}

// Input still waiting when the child ends is announced once, before the end; replies are not.
TEST(PtyProcessTest, InputTheChildNeverReadIsAnnouncedBeforeTheEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChildRun run;
    QList<qint64> lost;
    QString reason;
    QObject::connect(&run.process, &PtyProcess::inputLost, [&](qint64 bytes, const QString &why) {
        EXPECT_TRUE(run.statuses.isEmpty());
        lost << bytes;
        reason = why;
    });
    ASSERT_TRUE(run.shell(QStringLiteral("stty raw -echo; echo ready; while [ ! -e '%1' ]; do "
                                         "sleep 0.01; done; exit 0")
                              .arg(dir.filePath("gate"))));
    ASSERT_TRUE(run.waitForOutput("ready"));
    run.process.writeReply(QByteArray(512 * 1024, 'r'));
    run.process.write(QByteArray(1024 * 1024, 'x'));
    openGate(dir.filePath("gate"));
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_EQ(lost.size(), 1);
    EXPECT_GT(lost.front(), 0);
    EXPECT_LE(lost.front(), 1024 * 1024);
    EXPECT_FALSE(reason.isEmpty());
}

TEST(PtyProcessTest, LargeWritesQueueWithoutBlocking)
{
    // The child starts reading only once the gate file exists, so the write meets a full
    // terminal however fast the child would otherwise drain it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ChildRun run;
    ASSERT_TRUE(run.shell(gatedReader(dir.filePath("gate"), "/dev/null", 1000000)));
    ASSERT_TRUE(run.waitForOutput("ready"));
    run.process.write(QByteArray(1000000, 'x'));
    EXPECT_GT(run.process.pendingWriteBytes(), 0); // the terminal took only part at once
    openGate(dir.filePath("gate"));
    ASSERT_TRUE(run.waitForOutput("done"));
    EXPECT_TRUE(waitUntil([&] { return run.process.pendingWriteBytes() == 0; }));
}

TEST(PtyProcessTest, LeavesOtherChildrenToTheirOwners)
{
    QProcess other;
    other.start("/bin/sh", {"-c", "sleep 0.1; exit 5"});
    ASSERT_TRUE(other.waitForStarted());
    ChildRun run;
    ASSERT_TRUE(run.shell("sleep 0.2"));
    ASSERT_TRUE(run.waitForEnd());
    ASSERT_TRUE(waitUntil([&] { return other.state() == QProcess::NotRunning; }));
    EXPECT_EQ(other.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other.exitCode(), 5);
}

} // namespace

} // namespace pty_process_test
