// The test support itself: a stuck coroutine fails its test instead of hanging it, and each
// test gets a home and settings of its own.
#include "foundation/app_paths.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace test_support_test {

using namespace std::chrono_literals;

namespace {
// Waits on a buffer's readyRead; stuck until something is written. (A signal with a private
// argument, such as QTimer::timeout, makes QCoro's signal awaiter bind a null reference.)
QCoro::Task<int> waitsFor(QBuffer *buffer, bool *ended)
{
    co_await qCoro(buffer, &QBuffer::readyRead);
    *ended = true;
    co_return 1;
}
} // namespace

TEST(TaskRunnerTest, AStuckCoroutineFailsWithinItsBound)
{
    QBuffer stuck;
    stuck.open(QIODevice::ReadWrite);
    bool ended = false;
    EXPECT_NONFATAL_FAILURE(
        {
            auto result = TestSupport::runTask(waitsFor(&stuck, &ended), 50ms);
            EXPECT_FALSE(result.has_value());
        },
        "did not finish within 50 ms");
    // Released afterwards, so the coroutine ends with the test instead of leaking.
    stuck.write("x");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return ended; }));
}

TEST(TaskRunnerTest, AStateSeenOnceIsAWaitThatSucceededThoughItHasPassedSince)
{
    // As a process read in /proc is there at one look and, while it execs, not at the next.
    int asked = 0;
    const auto passing = [&] { return ++asked == 3; };
    EXPECT_TRUE(TestSupport::waitUntil(passing, 5s));
    EXPECT_EQ(asked, 3) << "the wait ends at the look that saw it";
}

TEST(IsolationTest, ATestLivesInItsOwnHomeAndSettings)
{
    const QString home = TestSupport::testHome();
    EXPECT_EQ(QDir::homePath(), home);
    EXPECT_TRUE(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).startsWith(home));
    EXPECT_TRUE(AppPaths::applicationSupportDir().startsWith(home));
    QSettings settings(QStringLiteral("Tallowin"), QStringLiteral("Tallowin"));
    EXPECT_TRUE(settings.fileName().startsWith(home)) << settings.fileName().toStdString();
}

// What one test leaves behind is gone for the next, within this one process.
TEST(IsolationTest, TheNextTestStartsFromNothingTheLastOneLeft)
{
    const QString firstHome = TestSupport::testHome();
    {
        QSettings settings(QStringLiteral("Tallowin"), QStringLiteral("Tallowin"));
        settings.setValue(QStringLiteral("tallowin.isolation"), 1);
    }
    TestSupport::setTestEnv("TALLOWIN_ISOLATION_PROBE", QStringLiteral("set"));
    const QByteArray homeBefore = qgetenv("HOME");

    TestSupport::endTestIsolation();
    EXPECT_FALSE(qEnvironmentVariableIsSet("TALLOWIN_ISOLATION_PROBE"));
    EXPECT_FALSE(QDir(firstHome).exists());
    TestSupport::beginTestIsolation();

    EXPECT_NE(TestSupport::testHome(), firstHome);
    EXPECT_NE(qgetenv("HOME"), homeBefore);
    EXPECT_EQ(QDir::homePath(), TestSupport::testHome());
    QSettings settings(QStringLiteral("Tallowin"), QStringLiteral("Tallowin"));
    EXPECT_FALSE(settings.contains(QStringLiteral("tallowin.isolation")));
    EXPECT_TRUE(settings.fileName().startsWith(TestSupport::testHome()));
}

// ctest runs a whole suite in one process, so a test that exits the process must fail it rather
// than end the run early with the suite's later tests unrun and the exit status 0.
TEST(IsolationTest, AProgramThatExitsInTheMiddleOfItsTestsFails)
{
    QProcess program;
    program.start(TestSupport::buildTreePath(QStringLiteral(EXITS_MID_RUN_PROGRAM)), {});
    ASSERT_TRUE(program.waitForFinished(60'000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(
        errors.contains(QStringLiteral("exited in the middle of its tests (in ExitsMidRun.First)")))
        << errors.toStdString();
    EXPECT_FALSE(
        QString::fromUtf8(program.readAllStandardOutput()).contains(QStringLiteral("Second")));
}

} // namespace test_support_test
