// The stall watchdog: its check schedule over simulated uptimes, the log and its trim, the
// sampler's command, and the watchdog itself against a really blocked main thread with its
// periods scaled down.
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/debug_mirror/main_thread_stall_watchdog.h"
#include "diagnostics/debug_mirror/stall_context.h"

#include "recording_claims.h"
#include "task_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace main_thread_stall_watchdog_test {

using namespace std::chrono_literals;

// Nanoseconds, the unit of the uptimes and gaps in the check. Literals such as 100ms and 10s are
// chrono durations and a different type.
constexpr quint64 ms = 1'000'000;
constexpr quint64 s = 1'000 * ms;

// ---- The check, over simulated uptimes ---------------------------------------------------

struct Simulated
{
    // Seconds since the last beat at each report, in order.
    QList<double> reportGaps;
    // Index of the report that took the sample; -1 when none did.
    int sampleAt = -1;
    // Seconds from the last beat before the block to the first one after it, not to the check that
    // noticed it.
    double recoveredAfter = 0;
    int recoveryReports = 0;
};

// Beats every 250 ms and checks every 500 ms (100 ms after a beat) at the default timing; no
// beat arrives while the main thread is blocked from just after 0 until `block`.
Simulated simulate(double block)
{
    const StallWatchdogTiming timing;
    const quint64 blockEnd = quint64(block * double(s));
    const quint64 origin = 100 * s;
    StallState state;
    Simulated seen;
    quint64 hb = origin;
    // 50 ms divides both periods and the 100 ms shift, so no beat or check falls between steps.
    // The extra 2 s leave room for the beat and the check that see the recovery.
    for (quint64 t = origin; t < origin + blockEnd + 2 * s; t += 50 * ms) {
        const quint64 since = t - origin;
        // The beat at 0 is the last before the block; beats return at the first multiple of 250 ms
        // from its end on. A block of 1.9 s gets its next beat at 2.0 s.
        if (since % (250 * ms) == 0 && (since == 0 || since >= blockEnd))
            hb = t;
        // Checks fall at 0.1 s, 0.6 s, 1.1 s and so on, which is why the expected gaps end in .1.
        if (since % (500 * ms) != 100 * ms)
            continue;
        const StallCheck check = checkForStall(state, hb, t, timing);
        // The size is read before the append, so `sampleAt` is the index of the report being
        // added.
        if (check.outcome == StallCheck::Outcome::Report) {
            if (check.takeSample)
                seen.sampleAt = int(seen.reportGaps.size());
            seen.reportGaps.append(double(check.gapNs) / double(s));
        } else if (check.outcome == StallCheck::Outcome::Recovered) {
            seen.recoveredAfter = double(check.durationNs) / double(s);
            seen.recoveryReports = check.reports;
        }
    }
    return seen;
}

// One row: the block in seconds and what simulate() should see. `recoveredAfter` is not compared
// when no report is expected.
struct ScheduleCase
{
    const char *name;
    double block;
    QList<double> reportGaps;
    int sampleAt;
    double recoveredAfter;
};

class StallSchedule : public testing::TestWithParam<ScheduleCase>
{
};

// The sizes are asserted first, as the loop indexes both lists. The tolerance of 0.001 s absorbs
// the conversion to double.
TEST_P(StallSchedule, ReportsAtTheDoublingWaitsAndSamplesOnceTenSecondsIn)
{
    const ScheduleCase &row = GetParam();
    const Simulated seen = simulate(row.block);
    ASSERT_EQ(seen.reportGaps.size(), row.reportGaps.size());
    for (qsizetype i = 0; i < row.reportGaps.size(); ++i)
        EXPECT_NEAR(seen.reportGaps.at(i), row.reportGaps.at(i), 0.001) << "report " << i;
    EXPECT_EQ(seen.sampleAt, row.sampleAt);
    // A gap that was not reported ends without a recovery either.
    if (row.reportGaps.isEmpty()) {
        EXPECT_EQ(seen.recoveryReports, 0);
    } else {
        EXPECT_NEAR(seen.recoveredAfter, row.recoveredAfter, 0.001);
        EXPECT_EQ(seen.recoveryReports, row.reportGaps.size());
    }
}

// Traced for 20 s: the first check at least 2 s after the beat is at 2.1, then waits of 4 s and 8
// s give 6.1 and 14.1, and the next wait of 16 s would end at 30.1, after the block. The report at
// 14.1 is the first one past ten seconds, so index 2 takes the sample. The 12 s block ends before
// 14.1 and gets none. In the 300 s block the waits stop growing at 60 s: 62.1, 122.1, 182.1,
// 242.1.
INSTANTIATE_TEST_SUITE_P(
    Blocks, StallSchedule,
    testing::Values(
        ScheduleCase {"UnderTwoSeconds", 1.9, {}, -1, 0},
        ScheduleCase {"ThreeSeconds", 3, {2.1}, -1, 3},
        ScheduleCase {"TwelveSecondsNoReportTenIn", 12, {2.1, 6.1}, -1, 12},
        ScheduleCase {"TwentySeconds", 20, {2.1, 6.1, 14.1}, 2, 20},
        ScheduleCase {
            "FiveMinutes", 300, {2.1, 6.1, 14.1, 30.1, 62.1, 122.1, 182.1, 242.1}, 2, 300}),
    [](const testing::TestParamInfo<ScheduleCase> &info) { return info.param.name; });

TEST(StallReportWait, DoublesFromFourSecondsAndStopsAtSixty)
{
    const StallWatchdogTiming timing;
    // The fifth wait would be 64 s and is held at 60. The rows for 40 and 1000 reports ask for the
    // same cap where plain doubling would overflow 64 bits.
    const QList<std::pair<int, quint64>> rows {{1, 4 * s},    {2, 8 * s},  {3, 16 * s},
                                               {4, 32 * s},   {5, 60 * s}, {40, 60 * s},
                                               {1000, 60 * s}};
    for (const auto &[reports, wait] : rows)
        EXPECT_EQ(stallReportWaitNs(reports, timing), wait) << reports;
}

TEST(StallCheckState, AShortGapWhileTrackedReturnsToIdleAndAStaleBeatIsNoRecovery)
{
    const StallWatchdogTiming timing;
    StallState state;
    // A gap of exactly 2 s already counts as a stall.
    EXPECT_EQ(checkForStall(state, 10 * s, 12 * s, timing).outcome, StallCheck::Outcome::Report);
    // The stall dates from the last beat, not from the check that found it.
    EXPECT_EQ(state.stalledSinceNs, 10 * s);
    // The same beat again, too early for a second report: still tracked, nothing said.
    EXPECT_EQ(checkForStall(state, 10 * s, 13 * s, timing).outcome, StallCheck::Outcome::Nothing);
    EXPECT_EQ(state.emitCount, 1);
    // The new beat is at 13.25 s and the check at 13.3 s. The duration runs from beat to beat,
    // 13.25 - 10 = 3.25 s, so the 50 ms until the check are left out.
    const StallCheck back = checkForStall(state, 13 * s + 250 * ms, 13 * s + 300 * ms, timing);
    EXPECT_EQ(back.outcome, StallCheck::Outcome::Recovered);
    EXPECT_EQ(back.durationNs, 3 * s + 250 * ms);
    // Recovery clears the whole state, so a later stall starts again with its first report.
    EXPECT_EQ(state, StallState {});
    // A clock read before the beat counts as no gap.
    EXPECT_EQ(checkForStall(state, 20 * s, 19 * s, timing).outcome, StallCheck::Outcome::Nothing);
}

// ---- Texts ---------------------------------------------------------------------------------

TEST(StallContextSummary, NamesTheSurfaceAndOnlyTheCountsThatSaySomething)
{
    using Snapshot = StallContext::Snapshot;
    // A count that is set to 0 differs from one left out: the third row prints rawEvents=0, the
    // second prints no counts. The last row shows that typing appears without the other two.
    const QList<std::pair<Snapshot, QString>> rows {
        {Snapshot {}, "surface=unknown"},
        {Snapshot {.surface = "chat"}, "surface=chat"},
        {Snapshot {.surface = "chat", .rawEvents = 0, .drawnRows = 5},
         "surface=chat rawEvents=0 drawn=5"},
        {Snapshot {.surface = "chat",
                   .scope = "general",
                   .rawEvents = 12,
                   .drawnRows = 9,
                   .typingRows = 1},
         "surface=chat scope=general rawEvents=12 drawn=9 typing=1"},
        {Snapshot {.surface = "artifact:markdown", .typingRows = 2},
         "surface=artifact:markdown typing=2"},
    };
    for (const auto &[snapshot, summary] : rows)
        EXPECT_EQ(snapshot.summary(), summary);
}

// The feed is set before the surface, so this also shows that neither setter wipes what the other
// stored.
TEST(SharedStallContext, KeepsTheSurfaceAndTheFeedApartAndCopiesTheWhole)
{
    SharedStallContext context;
    EXPECT_EQ(context.current(), StallContext::Snapshot {});
    context.setFeed("disc_1", 4, 3, 1);
    context.setSurface("chat");
    EXPECT_EQ(context.current(), (StallContext::Snapshot {"chat", "disc_1", 4, 3, 1}));
}

// The time 14:07:09.900 is cut to the second, not rounded up, while durations are rounded to a
// tenth: 2.049 s gives 2.0s and 3.060 s gives 3.1s. The log lines use UTC; the sample's file name
// is built here from a local time.
TEST(StallLines, CarryTheUtcDateTheGapTheContextAndTheSample)
{
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 7, 9, 900), Qt::UTC);
    EXPECT_EQ(stallLine(at, 2'049 * ms, "surface=chat", std::nullopt),
              "2026-03-05T14:07:09Z  stalled 2.0s  surface=chat\n");
    EXPECT_EQ(stallLine(at, 14 * s, "surface=chat", QString("sampling → /x.txt")),
              "2026-03-05T14:07:09Z  stalled 14.0s  surface=chat  sampling → /x.txt\n");
    EXPECT_EQ(stallRecoveryLine(at, 3'060 * ms), "2026-03-05T14:07:09Z  recovered after 3.1s\n");
    EXPECT_EQ(MainThreadStallWatchdog::sampleFileName(
                  QDateTime(QDate(2026, 3, 5), QTime(9, 8, 7), Qt::LocalTime)),
              "stall-sample-20260305-090807.txt");
}

// One call does two things: it records a claim and returns the event. The sample text is joined to
// the duration in the claim's detail, but stands alone in the event's.
TEST(StallRecovery, RecordsTheClaimWithTheSampleAndAnswersTheRecoveryEvent)
{
    TestSupport::RecordingClaims claims;
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
    const DebugEvent plain = recordStallRecovery(claims, 3'000 * ms, std::nullopt, now);
    const DebugEvent sampled
        = recordStallRecovery(claims, 20'100 * ms, QString("sampling → /s.txt"), now);

    ASSERT_EQ(claims.claims.size(), 2);
    EXPECT_EQ(claims.claims.at(0).kind, BugClaimKind::MainThreadStall);
    EXPECT_EQ(claims.claims.at(0).summary, "the app stopped responding, then recovered");
    EXPECT_EQ(claims.claims.at(0).detail, "3.0s");
    EXPECT_EQ(claims.claims.at(1).detail, "20.1s · sampling → /s.txt");

    EXPECT_EQ(plain.kind, DebugEventKind::Stall);
    EXPECT_EQ(plain.transport, "watchdog");
    EXPECT_EQ(plain.text, "main thread recovered after 3.0s");
    EXPECT_EQ(plain.detail, std::nullopt);
    EXPECT_EQ(sampled.detail, "sampling → /s.txt");
    // Numbers rise in the order the events are made.
    EXPECT_GT(sampled.seq, plain.seq);
}

// ---- The log ---------------------------------------------------------------------------------

TEST(StallLog, CreatesTheLogAndAppendsLines)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("stall-log.txt");
    // The file does not exist yet; the first append has to create it.
    appendToStallLog(path, "one\n");
    appendToStallLog(path, "two\n");
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "one\ntwo\n");
}

TEST(StallLog, PastItsLimitKeepsTheLastWholeLinesThenAppends)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("stall-log.txt");
    // 300 000 bytes of whole lines, the last one padded to fit.
    QByteArray history;
    // A line has 35 bytes: seven digits and 28 of text. The loop ends at 8569 lines or 299915
    // bytes, and the padded line brings the other 85: 84 times x and a newline.
    for (int i = 0; history.size() < 300'000 - 100; ++i)
        history += QByteArray::number(i).rightJustified(7, '0') + " stalled 2.1s  surface=chat\n";
    history += QByteArray(300'000 - history.size() - 1, 'x') + '\n';
    ASSERT_EQ(history.size(), 300'000);
    {
        // The inner scope closes the file, so its buffer is written out before the append below
        // looks at the size.
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(history);
    }
    appendToStallLog(path, "newest line\n");

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray now = log.readAll();
    // Asserted before the new line is chopped off, as chopping counts bytes and does not look at
    // them.
    ASSERT_TRUE(now.endsWith("\nnewest line\n"));
    const QByteArray kept = now.chopped(qsizetype(strlen("newest line\n")));
    EXPECT_LE(kept.size(), stallLogKeep);
    // The cut moves on to the start of a line, which costs less than one 35-byte line here; 64
    // leaves some room.
    EXPECT_GT(kept.size(), stallLogKeep - 64);
    // It begins where a line of the old log began, and is the old log's end.
    EXPECT_TRUE(history.endsWith(kept));
    // The byte before the kept part is a newline, so the first kept line is whole.
    EXPECT_EQ(history.at(history.size() - kept.size() - 1), '\n');
    // Nothing of the temporary file is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList {"stall-log.txt"});
}

TEST(StallLog, AnUnwritableFolderLosesTheLineQuietly)
{
    // The folder does not exist, so the file cannot be opened. The call has to return normally and
    // must not create the folder.
    appendToStallLog("/nonexistent-folder/stall-log.txt", "lost\n");
    EXPECT_FALSE(QFile::exists("/nonexistent-folder/stall-log.txt"));
}

// ---- The sampler's command -------------------------------------------------------------------

TEST(StallSampleCommand, PrefersEuStackThenGdbAndNamesTheProcessOnly)
{
    const auto finder = [](QStringList present) {
        return [present](const QString &name) {
            return present.contains(name) ? "/usr/bin/" + name : QString();
        };
    };
    EXPECT_EQ(stallSampleCommand(4242, finder({"eu-stack", "gdb"})),
              (QStringList {"/usr/bin/eu-stack", "-p", "4242"}));
    EXPECT_EQ(stallSampleCommand(4242, finder({"gdb"})),
              (QStringList {"/usr/bin/gdb", "-p", "4242", "-batch", "-ex", "thread apply all bt"}));
    // With neither tool found the command keeps the bare name eu-stack and is not empty.
    EXPECT_EQ(stallSampleCommand(4242, finder({})), (QStringList {"eu-stack", "-p", "4242"}));
}

// ---- The watchdog against a really blocked main thread ---------------------------------------

// A tenth of a stall in a fiftieth of the time: beats every 10 ms, checks every 20 ms, a stall
// from 100 ms, reports 100 ms apart doubling.
StallWatchdogTiming scaled(std::chrono::milliseconds sampleThreshold = 10s)
{
    // The sample threshold defaults to 10 s, far beyond the blocks used here, so a test that wants
    // a sample passes a shorter one.
    return {.heartbeatInterval = 10ms,
            .tickInterval = 20ms,
            .stallThreshold = 100ms,
            .sampleThreshold = sampleThreshold,
            .reportWait = 100ms,
            .reportWaitCap = 3s};
}

// The arguments of one recovery callback.
struct Recovered
{
    quint64 durationNs = 0;
    int reports = 0;
    std::optional<QString> detail;
};

// What the watchdog told, from its own thread.
struct Told
{
    // Guards the four lists, which the watchdog's callbacks fill while the test reads them.
    QMutex lock;
    QList<DebugEvent> broadcasts;
    // Has the same index as `broadcasts`: whether the main thread was blocked when that event
    // came.
    QList<bool> whileBlocked;
    QList<Recovered> recoveries;
    QByteArrayList errors;
    // Atomic because the main thread sets it without the lock while a callback may be reading it.
    std::atomic<bool> blocked {false};

    // Takes the lock itself. QMutex is not recursive, so calling this with `lock` held would
    // deadlock.
    int recoveryCount()
    {
        const QMutexLocker locker(&lock);
        return int(recoveries.size());
    }
};

// Runs a watchdog with scaled periods on a temporary folder. A test calls watch(), then block(),
// then lets events run until the recovery has been told. The blocking has to happen on the test's
// own thread, the one whose beats are watched.
class StallWatchdog : public testing::Test
{
protected:
    // Starts a watchdog whose callbacks store what they get in `told`. The caller must keep the
    // returned pointer: as a local of the test it goes before the fixture's folder, context and
    // `told`, which the callbacks and options refer to.
    std::unique_ptr<MainThreadStallWatchdog> watch(StallWatchdogTiming timing,
                                                   std::function<QStringList(qint64)> sampler
                                                   = defaultStallSampleCommand)
    {
        // Set before the start, so each log line can carry surface=chat.
        context.setSurface("chat");
        auto watchdog = std::make_unique<MainThreadStallWatchdog>(
            [this](const DebugEvent &event) {
                const QMutexLocker locker(&told.lock);
                told.broadcasts.append(event);
                told.whileBlocked.append(told.blocked.load());
            },
            [this](quint64 durationNs, int reports, const std::optional<QString> &detail) {
                const QMutexLocker locker(&told.lock);
                told.recoveries.append({durationNs, reports, detail});
            },
            MainThreadStallWatchdog::Options {.folder = folder.path(),
                                              .timing = timing,
                                              .sampleCommand = std::move(sampler),
                                              .writeError =
                                                  [this](const QByteArray &line) {
                                                      const QMutexLocker locker(&told.lock);
                                                      told.errors.append(line);
                                                  },
                                              .context = &context});
        watchdog->start();
        // Let the heartbeat settle before the block.
        TestSupport::processEventsFor(60ms);
        return watchdog;
    }

    // Really blocks the main thread: no event, timer or heartbeat runs meanwhile.
    void block(std::chrono::milliseconds duration)
    {
        // Set before the sleep, so a broadcast made during it is counted as live.
        told.blocked = true;
        std::this_thread::sleep_for(duration);
        told.blocked = false;
    }

    // Gives an empty list when there is no log yet. It takes no lock, so it can be called while
    // `told.lock` is held.
    QStringList logLines() const
    {
        QFile log(folder.filePath("stall-log.txt"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir folder;
    SharedStallContext context;
    Told told;
};

TEST_F(StallWatchdog, ABlockUnderTheThresholdLeavesNothing)
{
    const auto watchdog = watch(scaled());
    block(30ms);
    // Several check periods of 20 ms pass, so a late report would have time to show up.
    TestSupport::processEventsFor(150ms);
    EXPECT_TRUE(told.broadcasts.isEmpty());
    EXPECT_EQ(told.recoveryCount(), 0);
    EXPECT_FALSE(QFile::exists(watchdog->stallLogPath()));
}

TEST_F(StallWatchdog, ALongerBlockIsReportedLiveThenRecovered)
{
    const auto watchdog = watch(scaled());
    block(220ms);
    // The recovery comes last, so the stall's report is in by then.
    ASSERT_TRUE(TestSupport::waitUntil([this] { return told.recoveryCount() == 1; }, 5s));

    // Held to the end of the test. It is declared after the watchdog and so released before the
    // watchdog is destroyed, whose callbacks take the same lock.
    const QMutexLocker locker(&told.lock);
    ASSERT_EQ(told.broadcasts.size(), 1);
    EXPECT_TRUE(told.whileBlocked.at(0)) << "the stall event waited for the main thread";
    const DebugEvent &live = told.broadcasts.at(0);
    EXPECT_EQ(live.kind, DebugEventKind::Stall);
    EXPECT_EQ(live.transport, "watchdog");
    // The first check after 100 ms normally reads 0.1s; 0.2s allows for a loaded machine.
    EXPECT_TRUE(live.text.startsWith("main thread stalled 0.1s")
                || live.text.startsWith("main thread stalled 0.2s"))
        << live.text.toStdString();
    EXPECT_EQ(live.detail, std::nullopt);

    const Recovered &back = told.recoveries.at(0);
    EXPECT_EQ(back.reports, 1);
    // The time runs from the last beat before the sleep to the first one after it, so it cannot be
    // shorter than the sleep.
    EXPECT_GE(back.durationNs, 220 * ms);
    EXPECT_LT(back.durationNs, 600 * ms);
    EXPECT_EQ(back.detail, std::nullopt);

    const QStringList lines = logLines();
    // One line for the single report and one for the recovery.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).contains(QRegularExpression(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ  stalled 0\\.[12]s  surface=chat$")))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QRegularExpression("Z  recovered after 0\\.[2-5]s$")))
        << lines.at(1).toStdString();
    EXPECT_EQ(QDir(folder.path()).entryList({"stall-sample-*"}), QStringList {});
}

TEST_F(StallWatchdog, ALongBlockStartsTheSamplerAndEveryLaterReportNamesIt)
{
    const QString echo = QStandardPaths::findExecutable("echo");
    ASSERT_FALSE(echo.isEmpty());
    // echo prints its arguments, so the sample file shows both the command that ran and the
    // process id handed to it.
    const auto watchdog = watch(scaled(250ms), [echo](qint64 pid) {
        return QStringList {echo, "stacks of", QString::number(pid)};
    });
    // Goes 200 ms past the sample threshold, which leaves time for a report that carries the
    // sample.
    block(450ms);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return told.recoveryCount() == 1; }, 5s));

    const QStringList samples = QDir(folder.path()).entryList({"stall-sample-*.txt"});
    ASSERT_EQ(samples.size(), 1);
    const QString samplePath = QDir(folder.path()).filePath(samples.at(0));
    const QString sampling = "sampling → " + samplePath;
    // The sampler is a separate process, so the file can exist for a while before anything is in
    // it.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        QFile file(samplePath);
        return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
    }));
    QFile sample(samplePath);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    EXPECT_EQ(sample.readAll(),
              "stacks of " + QByteArray::number(QCoreApplication::applicationPid()) + "\n");

    const QMutexLocker locker(&told.lock);
    ASSERT_GE(told.broadcasts.size(), 2);
    // The first report comes at about 100 ms, before the threshold of 250 ms, and so names no
    // sample.
    EXPECT_EQ(told.broadcasts.at(0).detail, std::nullopt);
    EXPECT_EQ(told.broadcasts.last().detail, sampling);
    EXPECT_EQ(told.recoveries.at(0).detail, sampling);
    const QStringList lines = logLines();
    // One log line for each broadcast, plus the recovery.
    ASSERT_EQ(lines.size(), told.broadcasts.size() + 1);
    EXPECT_FALSE(lines.at(0).endsWith(sampling));
    // The last line is the recovery, so the one before it is the last report.
    EXPECT_TRUE(lines.at(lines.size() - 2).endsWith("  " + sampling))
        << lines.at(lines.size() - 2).toStdString();
    EXPECT_TRUE(told.errors.isEmpty());
}

TEST_F(StallWatchdog, AMissingSamplerIsNamedInTheReportsAndTheRecovery)
{
    // The path does not exist, so the launch itself fails. The reports must still go out and say
    // so.
    const auto watchdog = watch(scaled(250ms), [](qint64) {
        return QStringList {"/nonexistent/eu-stack", "-p"};
    });
    block(450ms);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return told.recoveryCount() == 1; }, 5s));

    const QMutexLocker locker(&told.lock);
    const std::optional<QString> detail = told.recoveries.at(0).detail;
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->startsWith("sample failed to launch: ")) << detail->toStdString();
    // Some reason must follow the prefix. Its wording is left open, as it is not the test's to
    // fix.
    EXPECT_GT(detail->size(), qsizetype(strlen("sample failed to launch: ")));
    EXPECT_EQ(told.broadcasts.last().detail, detail);
    EXPECT_TRUE(logLines().at(logLines().size() - 2).endsWith(*detail));
}

TEST_F(StallWatchdog, ASamplerThatFailsLeavesItsFirstErrorLineOnStandardError)
{
    const QString sh = QStandardPaths::findExecutable("sh");
    // The script writes an empty line, then two lines of text, and exits with 3. The blank line is
    // skipped and "second" dropped, so one error line remains.
    const auto watchdog = watch(scaled(250ms), [sh](qint64) {
        return QStringList {sh, "-c", "printf '\\ncannot attach\\nsecond\\n' >&2; exit 3"};
    });
    block(450ms);
    // Waits for both, as the sampler's exit and the recovery can come in either order. The lock is
    // taken anew for each look, so the callbacks get in between.
    ASSERT_TRUE(TestSupport::waitUntil([this] {
        const QMutexLocker locker(&told.lock);
        return !told.errors.isEmpty() && !told.recoveries.isEmpty();
    }));
    const QMutexLocker locker(&told.lock);
    EXPECT_EQ(told.errors, QByteArrayList {"[stall] sample failed: cannot attach\n"});
    // The launch itself worked, so the reports still name the sample file.
    EXPECT_TRUE(told.recoveries.at(0).detail->startsWith("sampling → "));
}

TEST_F(StallWatchdog, EuStackWritesThisProcesssStacks)
{
    // Without eu-stack the default command would choose gdb if present, whose output has another
    // form.
    if (QStandardPaths::findExecutable("eu-stack").isEmpty())
        GTEST_SKIP() << "eu-stack (elfutils) is not installed";
    // If the file cannot be opened, no such limit is read and the test goes on.
    QFile scope("/proc/sys/kernel/yama/ptrace_scope");
    if (scope.open(QIODevice::ReadOnly) && scope.readAll().trimmed().toInt() >= 2)
        GTEST_SKIP() << "the kernel lets no process attach to another";
    const auto watchdog = watch(scaled(250ms));
    block(450ms);
    ASSERT_TRUE(TestSupport::waitUntil([this] { return told.recoveryCount() == 1; }, 5s));
    const QStringList samples = QDir(folder.path()).entryList({"stall-sample-*.txt"});
    ASSERT_EQ(samples.size(), 1);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    QByteArray written;
    // On Linux the main thread's id equals the process id, so this looks for the main thread's own
    // entry. The file is read anew each time because the sampler may still be writing it, and the
    // last content is kept for the failure message.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            QFile file(QDir(folder.path()).filePath(samples.at(0)));
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return written.contains("TID " + pid + ":");
        },
        10s))
        << written.toStdString();
    EXPECT_TRUE(written.startsWith("PID " + pid)) << written.left(200).toStdString();
    const QMutexLocker locker(&told.lock);
    EXPECT_TRUE(told.errors.isEmpty()) << told.errors.join().toStdString();
}

TEST_F(StallWatchdog, ASecondStartMakesNoSecondPairOfTimers)
{
    const auto watchdog = watch(scaled());
    // watch() has already started it. A second start that was not ignored would leave two timers
    // among its children.
    watchdog->start();
    EXPECT_EQ(watchdog->findChildren<QTimer *>().size(), 1);
    EXPECT_TRUE(watchdog->isStarted());
}

} // namespace main_thread_stall_watchdog_test
