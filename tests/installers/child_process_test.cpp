// One run of a program in its own process group with a bound, and the launch probe over it.
#include "installer_test_support.h"
#include "installers/child_process.h"
#include "installers/helper_probes.h"
#include "process_checks.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>

// The file's own namespace: test programs compile several files as one unit.
namespace child_process_test {

using namespace std::chrono_literals;

namespace {

QString script(const QString &name, const QByteArray &body, bool executable = true)
{
    const QString path = TestSupport::testHome() + QStringLiteral("/bin/") + name;
    InstallerTests::writeBytes(path, "#!/bin/sh\n" + body);
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

struct LaunchCase
{
    const char *name;
    const char *body;
    bool executable;
    bool launches;
};

class LaunchProbe : public testing::TestWithParam<LaunchCase>
{
};

TEST_P(LaunchProbe, TellsWhetherTheSystemLetItRun)
{
    const LaunchCase &c = GetParam();
    EXPECT_EQ(canLaunch(script(QStringLiteral("probe"), c.body, c.executable)), c.launches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchProbe,
    testing::Values(LaunchCase {"PrintsAndExits1", "echo hello\nexit 1\n", true, true},
                    LaunchCase {"ExitsZero", "exit 0\n", true, true},
                    LaunchCase {"KillsItself", "kill -9 $$\n", true, false},
                    LaunchCase {"Exits127", "exit 127\n", true, false},
                    LaunchCase {"Exits126", "exit 126\n", true, false},
                    LaunchCase {"NotExecutable", "exit 0\n", false, false}),
    [](const testing::TestParamInfo<LaunchCase> &info) { return info.param.name; });

TEST(LaunchProbeTest, AMissingProgramDoesNotLaunch)
{
    EXPECT_FALSE(canLaunch(TestSupport::testHome() + QStringLiteral("/nothing-here")));
}

TEST(ChildRunTest, FeedsInputAndCollectsBothOutputs)
{
    ChildRun run;
    run.program = script(QStringLiteral("cat"), "cat\necho oops >&2\nexit 3\n");
    run.input = QByteArray("line one\n");
    run.captureOutput = true;
    const ChildExit exit = runChild(run);
    EXPECT_TRUE(exit.started());
    EXPECT_FALSE(exit.timedOut);
    EXPECT_EQ(exit.status, 3);
    EXPECT_EQ(exit.output, QByteArray("line one\n"));
    EXPECT_EQ(exit.errorOutput, QByteArray("oops\n"));
}

// A program that ignores SIGTERM and leaves a child holding the pipes: at the limit the group
// is ended, SIGKILL after the grace, and nothing of it is left.
TEST(ChildRunTest, AtTheLimitTheWholeGroupEnds)
{
    const QString pids = TestSupport::testHome() + QStringLiteral("/pids");
    ChildRun run;
    run.program = script(QStringLiteral("stubborn"),
                         "trap '' TERM\nsleep 30 &\necho $! > \"$1\"\necho $$ >> \"$1\"\nwait\n");
    run.arguments = {pids};
    run.captureOutput = true;
    run.limit = 300ms;
    run.killGrace = 100ms;
    const ChildExit exit = runChild(run);
    EXPECT_TRUE(exit.timedOut);
    EXPECT_TRUE(exit.signaled);
    EXPECT_EQ(exit.status, SIGKILL);
    const QList<QByteArray> lines = InstallerTests::readBytes(pids).split('\n');
    ASSERT_GE(lines.size(), 2);
    // The group had SIGKILL; a loaded machine takes a moment to carry it out.
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return TestSupport::processEnded(lines[0].toInt()); }));
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return TestSupport::processEnded(lines[1].toInt()); }));
}

TEST(ChildRunTest, WhatTheProgramLeftInItsGroupGoesWhenItEnds)
{
    const QString pids = TestSupport::testHome() + QStringLiteral("/pids");
    ChildRun run;
    run.program = script(QStringLiteral("leaver"), "sleep 30 &\necho $! > \"$1\"\nexit 0\n");
    run.arguments = {pids};
    run.captureOutput = true;
    const ChildExit exit = runChild(run);
    EXPECT_FALSE(exit.timedOut);
    EXPECT_EQ(exit.status, 0);
    const int left = InstallerTests::readBytes(pids).trimmed().toInt();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return TestSupport::processEnded(left); }));
}

} // namespace child_process_test
