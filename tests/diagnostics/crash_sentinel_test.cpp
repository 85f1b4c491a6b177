// The crash sentinel: what the next launch makes of the files a run left (planted, and left by
// a real child process that dies each way), its session writes on a manual clock, and the
// moment marker.
#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/crash_capture.h"
#include "diagnostics/bug_reports/crash_sentinel.h"
#include "diagnostics/bug_reports/moment_marker.h"
#include "diagnostics/debug_mirror/debug_event_sink.h"
#include "manual_clock.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace crash_sentinel_test {

using namespace std::chrono_literals;

// Every manual clock in these tests begins at this instant. It equals the default launchAt that
// session() plants, so an expected timestamp can be read as an offset from noon: twenty seconds
// into a run is 12:00:20.
const QDateTime start(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

// Each test acts as one launch over a folder it has filled beforehand. buffer is constructed from
// clock, and members are initialised in declaration order, so clock has to stay above it.
class Sentinel : public testing::Test
{
protected:
    QString folder() const { return TestSupport::testHome() + "/crash"; }
    QString file(const QString &name) const { return folder() + "/" + name; }
    // Returns void because ASSERT_TRUE can only be used in a function that does. A failed open
    // therefore leaves plant() but not the calling test. The bytes reach the disk when out goes
    // out of scope, before the caller builds its sentinel.
    void plant(const QString &name, const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Builds the session file of an earlier run that held one claim. With the default times the
    // last write came 83 seconds after launch. The parameters cover what the tests vary: the
    // schema number, and two times that may be put in the wrong order.
    static QByteArray session(int schema = 1, QString launchAt = "2026-03-05T12:00:00Z",
                              QString updatedAt = "2026-03-05T12:01:23Z")
    {
        const QJsonObject claim {{"id", "2B7E1516-28AE-D2A6-ABF7-158809CF4F3C"},
                                 {"at", "2026-03-05T12:01:00Z"},
                                 {"kind", "boardMove"},
                                 {"summary", "a card could not be moved"},
                                 {"scope", "card_1"}};
        return QJsonDocument(QJsonObject {{"schemaVersion", schema},
                                          {"pid", 42},
                                          {"appVersion", "1.4.2"},
                                          {"build", "212"},
                                          {"launchAt", launchAt},
                                          {"updatedAt", updatedAt},
                                          {"claims", QJsonArray {claim}}})
            .toJson();
    }
    CrashSentinel::Facts facts() const { return {folder(), "1.4.2", "212"}; }

    TestSupport::ManualClock clock {start};
    BugReportBuffer buffer {clock, [] {}};
};

TEST_F(Sentinel, AnOrderlyEndLeavesNothingAndClearsAnOldCapture)
{
    // Only the already moved capture is planted. With no session file beside it there is no run to
    // report on, so the old capture has to go as well.
    plant(CrashSentinel::capturedFileName, "old crash");
    CrashSentinel sentinel(facts(), buffer, clock, clock);
    EXPECT_FALSE(sentinel.previousRunEvidence());
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::capturedFileName)));
}

TEST_F(Sentinel, ASessionOfAnotherSchemaIsDiscardedWithTheCaptures)
{
    // The planted capture alone would parse as SIGSEGV. It must still yield no evidence, because
    // the session that would explain it has a schema number the sentinel does not read.
    plant(CrashSentinel::sessionFileName, session(2));
    plant(CrashSentinel::captureFileName, "\nsignal=11\n");
    CrashSentinel sentinel(facts(), buffer, clock, clock);
    EXPECT_FALSE(sentinel.previousRunEvidence());
    for (const QString &name : {CrashSentinel::sessionFileName, CrashSentinel::captureFileName})
        EXPECT_FALSE(QFile::exists(file(name))) << name.toStdString();
}

TEST_F(Sentinel, ABlankCaptureIsAnUncleanExit)
{
    plant(CrashSentinel::sessionFileName, session());
    // A capture holding nothing but whitespace counts as no capture. The session file is then the
    // only proof that the run ended badly, so the kind is UncleanExit and both signal and
    // backtrace stay empty.
    plant(CrashSentinel::captureFileName, "  \n\n ");
    CrashSentinel sentinel(facts(), buffer, clock, clock);
    const std::optional<CrashEvidence> evidence = sentinel.previousRunEvidence();
    ASSERT_TRUE(evidence);
    EXPECT_EQ(evidence->kind, CrashKind::UncleanExit);
    EXPECT_FALSE(evidence->signalName);
    EXPECT_FALSE(evidence->backtracePath);
    // Measured between the two times in the file, 12:00:00 and 12:01:23, and not up to the clock
    // of the launch that reads it, which stands at 12:00:00 and would give 0.
    EXPECT_EQ(evidence->sinceLaunch, 83.0);
    ASSERT_EQ(evidence->claims.size(), 1);
    EXPECT_EQ(evidence->claims.first().scope, QString("card_1"));
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::sessionFileName)));
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::captureFileName)));
}

TEST_F(Sentinel, ACaptureMovesAsideAndNamesItsSignal)
{
    // The last write is dated an hour before the launch, which would come to -3600 seconds. The
    // evidence must report 0 instead of a negative run time.
    plant(CrashSentinel::sessionFileName,
          session(1, "2026-03-05T12:00:00Z", "2026-03-05T11:00:00Z"));
    // The signal line follows a header and an empty line, so the parser has to search the capture
    // and cannot count on the first line.
    plant(CrashSentinel::captureFileName, "=== header ===\n\nsignal=11\nframe\n");
    CrashSentinel sentinel(facts(), buffer, clock, clock);
    const std::optional<CrashEvidence> evidence = sentinel.previousRunEvidence();
    ASSERT_TRUE(evidence);
    EXPECT_EQ(evidence->kind, CrashKind::Crashed);
    EXPECT_EQ(evidence->signalName, QString("SIGSEGV"));
    EXPECT_EQ(evidence->backtracePath, file(CrashSentinel::capturedFileName));
    EXPECT_EQ(evidence->sinceLaunch, 0.0) << "the clock was set back";
    // The capture is renamed, not copied: the name a new run writes to is free again, while the
    // evidence points to the file under its other name.
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::captureFileName)));
    EXPECT_TRUE(QFile::exists(file(CrashSentinel::capturedFileName)));
    EXPECT_EQ(appCrashClaim(*evidence, start).detail,
              "signal SIGSEGV · 0s into the run · v1.4.2 (212) · "
                  + file(CrashSentinel::capturedFileName));
}

// One capture text and the signal name expected from it. An empty signal means that no line of the
// text parses.
struct SignalLineCase
{
    // Becomes part of the generated test name, so it has to be unique within the suite and made of
    // letters and digits.
    const char *name;
    QString text;
    std::optional<QString> signal;
};

class ParseSignalName : public testing::TestWithParam<SignalLineCase>
{
};

TEST_P(ParseSignalName, TakesTheFirstSignalLineThatParses)
{
    EXPECT_EQ(CrashCapture::parseSignalName(GetParam().text), GetParam().signal);
}

// The number must follow "signal=" at the very start of a line, so the indented case finds
// nothing. Leading digits are enough, as "7x" gives 7, and a line without digits is passed over
// for the next one. 99999999999 does not fit a 32-bit int and is rejected. On Linux 10 is a user
// signal, though it means SIGBUS on macOS, so it keeps its plain number.
INSTANTIATE_TEST_SUITE_P(
    Captures, ParseSignalName,
    testing::Values(
        SignalLineCase {"Segv", "\nsignal=11\n", QString("SIGSEGV")},
        SignalLineCase {"LettersThenAbort", "signal=abc\nsignal=6\n", QString("SIGABRT")},
        SignalLineCase {"BusOnLinux", "signal=7x", QString("SIGBUS")},
        SignalLineCase {"UserSignalIsNoBus", "signal=10", QString("signal 10")},
        SignalLineCase {"Ill", "signal=4", QString("SIGILL")},
        SignalLineCase {"Trap", "signal=5", QString("SIGTRAP")},
        SignalLineCase {"Fpe", "signal=8", QString("SIGFPE")},
        SignalLineCase {"TooBig", "signal=99999999999\n", std::nullopt},
        SignalLineCase {"ExceptionOnly", "=== uncaught exception ===\nname=x\n", std::nullopt},
        SignalLineCase {"Indented", " signal=11", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Sentinel, WritesTheSessionAtStartEveryTwentySecondsAndAfterABurst)
{
    CrashSentinel sentinel(facts(), buffer, clock, clock);
    // Connects the two objects as the test needs them: storing a claim asks the sentinel for a
    // delayed write. The lambda refers to a local sentinel, so no claim may be recorded in the
    // buffer after this test body ends.
    buffer.claimStored = [&sentinel] { sentinel.scheduleFlush(); };
    // This process keeps its own handlers; the child programs below install the real capture.
    QString capturePath;
    QByteArray header;
    // Stands in for the installation of signal handlers and keeps what it was given, so that the
    // path and the header can be checked. Returning true reports a successful installation.
    sentinel.installCapture = [&](const QString &path, const QByteArray &bytes) {
        capturePath = path;
        header = bytes;
        return true;
    };
    // Returns the whole session object, not just its time. It opens the file anew on every call,
    // so each check sees what was last written to disk.
    const auto updatedAt = [this] {
        QFile in(file(CrashSentinel::sessionFileName));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(in.readAll()).object();
    };
    // Starting writes the first session file at once, before the clock moves, and hands the
    // capture path and header to installCapture.
    sentinel.start();
    EXPECT_EQ(capturePath, file(CrashSentinel::captureFileName));
    EXPECT_TRUE(header.startsWith("=== Tallowin unclean-exit capture ===\npid="));
    EXPECT_TRUE(header.endsWith(" v1.4.2 (212)\n"));
    // Masks out the two bits of interest and expects neither: the session file is not readable by
    // the group or by others.
    EXPECT_EQ(QFileInfo(file(CrashSentinel::sessionFileName)).permissions()
                  & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_EQ(updatedAt().value("updatedAt").toString(), "2026-03-05T12:00:00Z");
    EXPECT_EQ(updatedAt().value("appVersion").toString(), "1.4.2");
    clock.advance(1s);
    // The claims arrive at 12:00:01, :02 and :03, and the loop leaves the clock at :04. One second
    // after the last claim the file still shows the empty list from the start.
    for (int i = 0; i < 3; ++i) {
        buffer.recordClaim(BugClaim {QUuid::createUuid(), clock.now(), BugClaimKind::BoardRule,
                                     std::nullopt, "due", QString::number(i), std::nullopt});
        clock.advance(1s);
    }
    EXPECT_TRUE(updatedAt().value("claims").toArray().isEmpty()) << "the burst still runs";
    // At 12:00:04.5, one and a half seconds after the last claim, a single write has stored all
    // three. The time is written in whole seconds, hence :04.
    clock.advance(500ms);
    EXPECT_EQ(updatedAt().value("claims").toArray().size(), 3);
    EXPECT_EQ(updatedAt().value("updatedAt").toString(), "2026-03-05T12:00:04Z");
    // Moves the clock from 4.5 to 20.5 seconds. The regular write falls at 20 seconds after the
    // start; had the burst's write restarted the period, it would not be due before 24.
    clock.advance(16s);
    EXPECT_EQ(updatedAt().value("updatedAt").toString(), "2026-03-05T12:00:20Z");
    sentinel.stop();
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::sessionFileName)));
    // A claim may still ask for a write after stop(). It must not bring the file back, or the next
    // launch would take an orderly end for a crash. Thirty seconds outlast both the burst delay
    // and the twenty-second period.
    sentinel.scheduleFlush();
    clock.advance(30s);
    EXPECT_FALSE(QFile::exists(file(CrashSentinel::sessionFileName)));
}

// One way for the child to end and what the next launch must find. Cases name only what differs
// from the defaults: no exception block and no exit code to check.
struct ChildCase
{
    // Used twice: as the suffix of the test name and, in lower case, as the child's first
    // argument, which tells it how to end.
    const char *name;
    CrashKind kind;
    std::optional<QString> signal;
    // True when the capture must also hold an uncaught exception block, placed before the signal
    // block.
    bool exceptionBlock = false;
    // The code the handler it had before the sentinel's ends it with, when it had one.
    std::optional<int> exitCode;
};

class CrashingChild : public testing::TestWithParam<ChildCase>
{
};

TEST_P(CrashingChild, LeavesEvidenceTheNextRunReads)
{
    const QString folder = TestSupport::testHome() + "/crash";
    QProcess child;
    // Passes the child's error output on to the test's own, so its messages show up in the test
    // log.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(TestSupport::buildTreePath(QStringLiteral(CRASH_CHILD_PROGRAM)),
                {QString::fromLatin1(GetParam().name).toLower(), folder});
    ASSERT_TRUE(child.waitForFinished(60'000));
    TestSupport::ManualClock clock {start};
    BugReportBuffer buffer {clock, [] {}};
    // Plays the next launch over the folder the child wrote to. It is never started, so it only
    // reads and this process gets no crash handlers.
    CrashSentinel next({folder, "1.4.2", "212"}, buffer, clock, clock);
    const std::optional<CrashEvidence> evidence = next.previousRunEvidence();
    if (GetParam().kind == CrashKind::Clean) {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(evidence);
        return;
    }
    ASSERT_TRUE(evidence);
    // An earlier handler that ends the process with an exit code turns a signal death into a
    // normal exit. The capture must have been written all the same, which the checks below
    // confirm.
    if (GetParam().exitCode) {
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the handler it had never ran";
        EXPECT_EQ(child.exitCode(), *GetParam().exitCode);
    }
    EXPECT_EQ(evidence->kind, GetParam().kind);
    EXPECT_EQ(evidence->signalName, GetParam().signal);
    EXPECT_EQ(evidence->appVersion, "1.4.2");
    ASSERT_EQ(evidence->claims.size(), 1);
    EXPECT_EQ(evidence->claims.first().kind, BugClaimKind::BoardMove);
    // Past this point a capture file is required. An unclean exit has only the session file, so it
    // ends here once the missing path is checked.
    if (GetParam().kind != CrashKind::Crashed) {
        EXPECT_FALSE(evidence->backtracePath);
        return;
    }
    ASSERT_TRUE(evidence->backtracePath);
    QFile capture(*evidence->backtracePath);
    ASSERT_TRUE(capture.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(capture.readAll());
    EXPECT_TRUE(text.contains("=== Tallowin unclean-exit capture ===\npid=")) << text.toStdString();
    EXPECT_TRUE(text.contains(" v1.4.2 (212)\n"));
    // The handler's own frames at least: backtrace ran on the alternate stack.
    const qsizetype afterSignal = text.indexOf("\nsignal=");
    // indexOf gives -1 when nothing is found, and mid(-1) would then count the lines of the whole
    // text, so the position is checked first.
    ASSERT_GE(afterSignal, 0);
    // The count includes the newline before "signal=" and the one that ends that line. Four
    // therefore means at least two more complete lines below it.
    EXPECT_GE(text.mid(afterSignal).count('\n'), 4) << text.toStdString();
    if (GetParam().exceptionBlock) {
        const qsizetype block = text.indexOf("\n=== uncaught exception ===\nname=std::runtime_error"
                                             "\nreason=the board went away\n");
        // Without this check a missing block, at -1, would pass the comparison below as if it came
        // before the header.
        ASSERT_GE(block, 0) << text.toStdString();
        EXPECT_LT(block, text.indexOf("=== Tallowin unclean-exit capture ==="))
            << "the abort's signal block follows the exception block";
    }
}

// Exception expects SIGABRT because an uncaught exception ends in std::terminate, which aborts by
// default. Overflow can only be captured if the handler has a stack of its own. Chained adds the
// exit code 42, and Kill must be recognised from the session file alone, without signal or
// backtrace.
INSTANTIATE_TEST_SUITE_P(
    Endings, CrashingChild,
    testing::Values(ChildCase {"Null", CrashKind::Crashed, QString("SIGSEGV")},
                    ChildCase {"Abort", CrashKind::Crashed, QString("SIGABRT")},
                    ChildCase {"Bus", CrashKind::Crashed, QString("SIGBUS")},
                    ChildCase {"Ill", CrashKind::Crashed, QString("SIGILL")},
                    ChildCase {"Fpe", CrashKind::Crashed, QString("SIGFPE")},
                    ChildCase {"Trap", CrashKind::Crashed, QString("SIGTRAP")},
                    ChildCase {"Overflow", CrashKind::Crashed, QString("SIGSEGV")},
                    ChildCase {"Exception", CrashKind::Crashed, QString("SIGABRT"), true},
                    ChildCase {"Chained", CrashKind::Crashed, QString("SIGSEGV"), false, 42},
                    ChildCase {"Kill", CrashKind::UncleanExit, std::nullopt},
                    ChildCase {"Quit", CrashKind::Clean, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// Reports itself attached, which is what lets the marker say it can mark, and keeps the events in
// the order they were appended.
struct RecordingMirror final : DebugEventAppending
{
    QList<DebugEvent> events;
    bool isAttached() const override { return true; }
    void append(const DebugEvent &event) override { events.append(event); }
};

// Starts with no room; the test sets one between two marks to show that the room is read at each
// mark.
struct FixedRoom final : DebugCurrentRoomReading
{
    std::optional<QString> room;
    std::optional<QString> currentRoomId() const override { return room; }
};

TEST(MomentMarker, MarksTheNoteInTheRoomOnScreen)
{
    TestSupport::ManualClock clock {start};
    RecordingMirror mirror;
    FixedRoom room;
    MomentMarker marker(mirror, room, clock);
    EXPECT_TRUE(marker.canMark());
    // The base class can be created as it is and does not count as attached, so a marker built on
    // it must refuse.
    DebugEventAppending detached;
    EXPECT_FALSE(MomentMarker(detached, room, clock).canMark());
    // A note of spaces counts as empty and is replaced by the default text. No room is set yet, so
    // the event carries no scope.
    marker.mark("   ", "menu");
    room.room = "room_7";
    // The note of 300 characters is cut to 280, with nothing added to show the cut.
    marker.mark(QString(300, 'n'), "bugReport");
    ASSERT_EQ(mirror.events.size(), 2);
    EXPECT_EQ(mirror.events.at(0).kind, DebugEventKind::Marker);
    EXPECT_EQ(mirror.events.at(0).text, "Marked by you");
    EXPECT_EQ(mirror.events.at(0).detail, QString("menu"));
    EXPECT_FALSE(mirror.events.at(0).scope);
    EXPECT_EQ(mirror.events.at(1).text, QString(280, 'n'));
    EXPECT_EQ(mirror.events.at(1).scope, QString("room_7"));
    EXPECT_GT(mirror.events.at(1).seq, mirror.events.at(0).seq);
}

TEST(DebugEventJson, WritesOnlyPresentKeysAndWholeSeconds)
{
    DebugEvent event;
    event.seq = 7;
    // The 900 milliseconds are dropped and not rounded, so 14:07:09.9 is written as 14:07:09.
    event.at = QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9, 900), Qt::UTC);
    event.kind = DebugEventKind::Pty;
    const QJsonObject json = event.toJson();
    // QJsonObject sorts its keys, hence the alphabetical list. An empty text is still written,
    // while optional fields without a value leave no key.
    EXPECT_EQ(json.keys(), QStringList({"at", "kind", "seq", "text"}));
    EXPECT_EQ(json.value("at").toString(), "2026-03-05T14:07:09Z");
    EXPECT_EQ(DebugEvent::fromJson(json)->kind, DebugEventKind::Pty);
    QJsonObject shouting = json;
    // Kind names are matched with their case. An unknown one makes the whole event unreadable
    // instead of falling back to some other kind.
    shouting.insert("kind", "PTY");
    EXPECT_FALSE(DebugEvent::fromJson(shouting));
}

} // namespace crash_sentinel_test
