// Every sleep of the program can be cut short by its owner: the scanner's cases, then the
// program's sources.
#include "owner_sleeps.h"

#include "test_environment.h"

#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace owner_sleeps_test {

namespace {

struct SleepCase
{
    const char *name;
    const char *source;
    // How many calls in the source must be reported; which ones is not checked.
    int found;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// SleepCase; a failing case then prints its name instead of raw bytes.
void PrintTo(const SleepCase &row, std::ostream *out)
{
    *out << row.name;
}

class SleepCalls : public testing::TestWithParam<SleepCase>
{
};

} // namespace

TEST_P(SleepCalls, AreFoundWhenTheyPassNoCancellation)
{
    EXPECT_EQ(uncancellableSleeps(QString::fromUtf8(GetParam().source)).size(), GetParam().found);
}

// The names become part of the test names, so they must be unique and hold no spaces or
// punctuation. In ADurationComputedWithCommas the comma sits inside the brackets of std::max(a,
// b), so the call has one argument and is reported. In TwoOnOneLine b.sleep(y, t) has two, which
// leaves the calls on a and c.
INSTANTIATE_TEST_SUITE_P(
    Cases, SleepCalls,
    testing::Values(
        SleepCase {"ADurationAlone", "co_await m_sleeper.sleep(passGap);", 1},
        SleepCase {"ThroughAPointer", "co_await context->sleeper().sleep(Milliseconds(200));", 1},
        SleepCase {"ASpacedCall", "QCoro::Task<bool> pause = sleeper . sleep (settle);", 1},
        SleepCase {"WithItsOwnersToken", "co_await m_sleeper.sleep(passGap, going);", 0},
        SleepCase {"WithATokenOverLines",
                   "co_await sleeper.sleep(\n    std::max(a, b),\n    cancel);", 0},
        SleepCase {"ADurationComputedWithCommas", "co_await s.sleep(std::max(a, b));", 1},
        SleepCase {"AMemberThroughAPointer", "co_await s.sleep(self->m_interval, stop);", 0},
        SleepCase {"AYieldOfZeroLength", "co_await s.sleep(TallowinKit::Milliseconds(0));", 0},
        SleepCase {"ThreadSleepIsNoConcern", "QThread::sleep(1); std::this_thread::sleep_for(x);",
                   0},
        SleepCase {"TwoOnOneLine", "a.sleep(x); b.sleep(y, t); c->sleep(z);", 2}),
    [](const testing::TestParamInfo<SleepCase> &info) { return std::string(info.param.name); });

TEST(OwnerSleeps, EverySleepOfTheProgramTakesACancellation)
{
    const QString root = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_SOURCE_DIR "/src"));
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    // Gathers the findings of all files, so that one failure lists them together.
    std::string report;
    int scanned = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        // The clock itself, which implements the sleep.
        if (path.endsWith(QLatin1String("/tallowin_kit/clock.cpp")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++scanned;
        // Cutting root.size() + 1 characters also drops the slash after the root, which leaves a
        // path relative to src.
        for (const UncancellableSleep &sleep :
             uncancellableSleeps(QString::fromUtf8(file.readAll())))
            report += path.mid(root.size() + 1).toStdString() + ":" + std::to_string(sleep.line)
                + ": sleep(" + sleep.call.toStdString() + ")\n";
    }
    // A walk that met no files, as under a wrong root, would leave the report empty too; this
    // makes it fail.
    EXPECT_GT(scanned, 100);
    EXPECT_TRUE(report.empty()) << "sleeps their owner cannot cut short:\n" << report;
}

} // namespace owner_sleeps_test
