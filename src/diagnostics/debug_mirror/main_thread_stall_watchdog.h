#pragma once

#include "diagnostics/debug_mirror/debug_event.h"
#include "diagnostics/debug_mirror/debug_mirror.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class BugReportRecording;
class StallContext;
class QThread;
class QTimer;

// The watchdog's periods and thresholds; tests scale them down.
struct StallWatchdogTiming
{
    std::chrono::nanoseconds heartbeatInterval = std::chrono::milliseconds(250);
    std::chrono::nanoseconds tickInterval = std::chrono::milliseconds(500);
    // A heartbeat this old is a stall.
    std::chrono::nanoseconds stallThreshold = std::chrono::seconds(2);
    // The first report this far into a stall takes the one sample.
    std::chrono::nanoseconds sampleThreshold = std::chrono::seconds(10);
    // Between reports of one stall: this times 2^reports, capped.
    std::chrono::nanoseconds reportWait = std::chrono::seconds(2);
    std::chrono::nanoseconds reportWaitCap = std::chrono::seconds(60);
};

// The stall being tracked. Idle: no `stalledSinceNs`.
struct StallState
{
    std::optional<quint64> stalledSinceNs;
    quint64 lastEmitNs = 0;
    int emitCount = 0;
    bool sampleRequested = false;

    bool operator==(const StallState &) const = default;
};

// What one check decided.
struct StallCheck
{
    enum class Outcome { Nothing, Report, Recovered };
    Outcome outcome = Outcome::Nothing;
    // Report: how long no heartbeat came, and whether this report takes the sample.
    quint64 gapNs = 0;
    bool takeSample = false;
    // Recovered: from the last beat before the stall to the first after it, and the reports
    // made (0 for a stall never reported).
    quint64 durationNs = 0;
    int reports = 0;
};

// One check of the heartbeat `hb` at uptime `now` against the tracked stall, which it updates.
StallCheck checkForStall(StallState &state, quint64 hb, quint64 now,
                         const StallWatchdogTiming &timing);

// The wait after `emitCount` reports: reportWait * 2^emitCount, the exponent limited to 40,
// capped at reportWaitCap.
quint64 stallReportWaitNs(int emitCount, const StallWatchdogTiming &timing);

// Monotonic uptime in nanoseconds; stands still while the machine is suspended.
quint64 monotonicUptimeNs();

// The stall log's line for a report and for a recovery, each ending in "\n".
QString stallLine(const QDateTime &at, quint64 gapNs, const QString &contextSummary,
                  const std::optional<QString> &sampleDetail);
QString stallRecoveryLine(const QDateTime &at, quint64 durationNs);
// "2.3s": nanoseconds in seconds with one decimal.
QString stallSeconds(quint64 nanoseconds);

// Appends `line` to the log at `path`, creating it. Past 256 KiB the file is first cut to its
// last 128 KiB of whole lines, written to a temporary file that then replaces the log, so a
// crash mid-trim keeps the old history. Failures lose at most this line.
void appendToStallLog(const QString &path, const QString &line);
inline constexpr qint64 stallLogTrimAbove = 262'144;
inline constexpr qint64 stallLogKeep = 131'072;

// The sampler's argument list for process `pid`: "eu-stack -p <pid>" when it is found, else
// "gdb -p <pid> -batch -ex 'thread apply all bt'", else eu-stack by name (which then fails to
// launch). `findExecutable` answers a full path or an empty string.
QStringList stallSampleCommand(qint64 pid,
                               const std::function<QString(const QString &)> &findExecutable);
QStringList defaultStallSampleCommand(qint64 pid);

// Watches the main thread: a heartbeat on it stores the uptime into an atomic every 250 ms, and
// a check on the watchdog's own thread every 500 ms reports a heartbeat 2 s old or older: a line
// in "stall-log.txt", a live stall event through `broadcast`, and, 10 s into a stall, one
// sample of every thread's stack written to "stall-sample-<yyyyMMdd-HHmmss>.txt". When the
// main thread is back it writes the recovery line and tells `onRecovery` once. Everything but
// the heartbeat runs on the watchdog's thread, so a blocked main thread stops none of it.
// Created on the main thread; it never stops once started.
class MainThreadStallWatchdog final
    : public QObject
    , public StallWatching
{
    Q_OBJECT
public:
    // Called on the watchdog's thread, the main thread possibly blocked.
    using Broadcast = std::function<void(const DebugEvent &event)>;
    using Recovery = std::function<void(quint64 durationNs, int reports,
                                        const std::optional<QString> &sampleDetail)>;

    struct Options
    {
        // The debug support folder, which holds the log and the samples.
        QString folder;
        StallWatchdogTiming timing;
        // The sampler's argument list (program first) for a process id; run without a shell.
        std::function<QStringList(qint64 pid)> sampleCommand = defaultStallSampleCommand;
        // Where a failed sample's first error line goes: the program's standard error.
        std::function<void(const QByteArray &line)> writeError;
        // Context for the stall lines; none gives "surface=unknown".
        const StallContext *context = nullptr;
    };

    MainThreadStallWatchdog(Broadcast broadcast, Recovery onRecovery, Options options,
                            QObject *parent = nullptr);
    // Stops the check thread and any sample still running.
    ~MainThreadStallWatchdog() override;

    // Starts the heartbeat here and the check on the watchdog's thread, waiting until the
    // check runs; a second call does nothing.
    void start() override;
    bool isStarted() const { return m_checker != nullptr; }

    QString stallLogPath() const;
    static QString sampleFileName(const QDateTime &localDate);

private:
    class Checker;

    Broadcast m_broadcast;
    Recovery m_onRecovery;
    Options m_options;
    std::atomic<quint64> m_heartbeat {0};
    QTimer *m_heartbeatTimer = nullptr;
    QThread *m_thread = nullptr;
    Checker *m_checker = nullptr;
};

// The program's watchdogs for the mirror: logs and samples in `folder`, stall lines naming what
// `context` holds (which must outlive the watchdog).
DebugMirror::StallWatchdogFactory mainThreadStallWatchdogs(const StallContext &context,
                                                           QString folder);

// The main thread's end of a recovery: records the "stopped responding" claim in `claims` and
// answers the stall event "main thread recovered after <d>", with the sample detail, that the
// mirror appends to its ring while it records.
DebugEvent recordStallRecovery(BugReportRecording &claims, quint64 durationNs,
                               const std::optional<QString> &sampleDetail, const QDateTime &now);

// The stall event of a live report or a recovery.
DebugEvent stallEvent(const QString &text, const std::optional<QString> &detail,
                      const QDateTime &at);
