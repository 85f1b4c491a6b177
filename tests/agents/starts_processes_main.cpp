// The other program of the process home's check (process_home_test.cpp): each test starts
// processes the way the test fixtures and benchmarks start them, says "started <pid> <n>" on its
// standard output once they run (with how many run beside it), and then ends the way STARTER_ROAD
// says. Every process it starts inherits STARTER_MARK, by which the check finds them. It links the
// shared main, and is never registered with ctest itself.
#include "agents/terminal/descriptor_watch.h"
#include "agents/terminal/pty_process.h"
#include "process_checks.h"
#include "task_runner.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// What was started is never let go, nor destroyed at exit: a fixture that forgot to end its
// processes. Held where the leak checker sees it.
QObject *kept[4] {};
int keptCount = 0;

template<typename Object> Object &keep(Object *object)
{
    kept[keptCount++] = object;
    return *object;
}

// Once `others` marked processes besides this one run (its home counted), "started <pid>
// <others>", then the road.
void takeTheRoad(int others)
{
    const QByteArray mark = "STARTER_MARK=" + qgetenv("STARTER_MARK");
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::processesWith(mark) >= others; }));
    std::printf("started %d %d\n", int(::getpid()), TestSupport::processesWith(mark));
    std::fflush(stdout);
    const QByteArray road = qgetenv("STARTER_ROAD");
    if (road == "fails")
        FAIL() << "the check failed";
    if (road == "crashes")
        std::raise(SIGSEGV);
    if (road == "exits")
        std::exit(0);
    // Ended from outside: a time limit's SIGTERM to the home, or SIGKILL.
    while (road == "waits")
        ::pause();
}

// A child of this process, as the soak starts its stand-in and program and McpSession its
// server.
TEST(Starts, AChildProcess)
{
    QProcess &child = keep(new QProcess);
    child.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(child.waitForStarted());
    takeTheRoad(2);
}

// A child leading a session of its own, as the keystroke bench starts its targets.
TEST(Starts, AGroupOfItsOwn)
{
    QProcess &child = keep(new QProcess);
    child.setChildProcessModifier([] { ::setsid(); });
    child.start(QStringLiteral("sleep"), {QStringLiteral("300")});
    ASSERT_TRUE(child.waitForStarted());
    takeTheRoad(2);
}

// A daemon: a shell that leaves a process of a session of its own and ends, an orphan at once.
TEST(Starts, ADaemon)
{
    QProcess &shell = keep(new QProcess);
    shell.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("setsid sleep 300 >/dev/null 2>&1 &")});
    ASSERT_TRUE(shell.waitForFinished());
    takeTheRoad(2);
}

// A pane, as the program's consoles run the agents' CLIs: its home, its program, and what the
// program left in a session of its own.
TEST(Starts, APane)
{
    PtyProcess &pane = keep(new PtyProcess(keep(new DescriptorWatch)));
    QString error;
    ASSERT_TRUE(pane.start(
        {.program = QStringLiteral("/bin/sh"),
         .arguments = {QStringLiteral("-c"), QStringLiteral("setsid sleep 300 & exec sleep 300")},
         .environment = QProcessEnvironment::systemEnvironment().toStringList(),
         .workingDirectory = QStringLiteral("/")},
        &error))
        << error.toStdString();
    takeTheRoad(4);
}

} // namespace
