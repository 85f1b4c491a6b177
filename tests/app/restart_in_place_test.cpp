// The program started again after a factory reset in the process that ran it, as what waits on
// the process sees it (scripts/run, which stops the stand-in when the process ends).
#include "app/reset/relaunch.h"
#include "app/reset/restart_in_place.h"

#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace restart_in_place_test {

// The probe logs its process id and argument count on each run. Equal ids show that no new process
// was made, and the count falling from 2 (program and option) to 1 shows that the option was
// dropped.
TEST(RestartInPlace, TheProcessThatRanTheProgramRunsItAgainWithNoArguments)
{
    // Must not exist beforehand: the probe takes an existing log as the sign of its second run and
    // would exit 7 at once.
    const QString log = QDir(TestSupport::testHome()).filePath(QStringLiteral("runs.txt"));
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RESTART_PROBE_LOG"), log);
    process.setProcessEnvironment(environment);
    process.start(TestSupport::buildTreePath(QStringLiteral(RESTART_PROBE_PROGRAM)),
                  {QStringLiteral("--hosting-launch")});
    ASSERT_TRUE(process.waitForStarted());
    const qint64 started = process.processId();
    ASSERT_TRUE(process.waitForFinished(30000));

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 7) << "the process ended with the second run";
    QFile runs(log);
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    const QString pid = QString::number(started);
    EXPECT_EQ(QString::fromUtf8(runs.readAll()).toStdString(),
              ("first " + pid + " 2\nsecond " + pid + " 1\n").toStdString());
}

// With the flag clear, the code passed in comes back unchanged and the given program is not
// started.
TEST(RestartInPlace, WithoutARelaunchTheRunsCodeStands)
{
    ASSERT_FALSE(relaunchInProgress());
    EXPECT_EQ(RestartInPlace::afterRun(3, QStringLiteral("/bin/false")), 3);
}

TEST(RestartInPlace, AProgramThatCannotStartEndsWithOne)
{
    setRelaunchInProgress(true);
    const int code = RestartInPlace::afterRun(
        0, QDir(TestSupport::testHome()).filePath(QStringLiteral("no-program")));
    // Cleared before the check because the flag outlives the call, and the test above asserts that
    // it is clear.
    setRelaunchInProgress(false);
    EXPECT_EQ(code, 1);
}

} // namespace restart_in_place_test
