#include "main_thread_stall_watchdog.h"

#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/debug_mirror/stall_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

quint64 count(std::chrono::nanoseconds duration)
{
    return duration.count() > 0 ? quint64(duration.count()) : 0;
}

void writeToStandardError(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

quint64 stallReportWaitNs(int emitCount, const StallWatchdogTiming &timing)
{
    const quint64 base = count(timing.reportWait);
    const quint64 cap = count(timing.reportWaitCap);
    const int exponent = std::clamp(emitCount, 0, 40);
    // Past 64 bits the wait is the cap anyway.
    if (base != 0 && exponent >= 64 - int(std::bit_width(base)))
        return cap;
    return std::min(base << exponent, cap);
}

StallCheck checkForStall(StallState &state, quint64 hb, quint64 now,
                         const StallWatchdogTiming &timing)
{
    if (state.stalledSinceNs && hb > *state.stalledSinceNs) {
        const StallCheck recovered {.outcome = StallCheck::Outcome::Recovered,
                                    .durationNs = hb - *state.stalledSinceNs,
                                    .reports = state.emitCount};
        state = {};
        return recovered;
    }
    const quint64 gap = now > hb ? now - hb : 0;
    if (gap < count(timing.stallThreshold)) {
        if (state.stalledSinceNs)
            state = {};
        return {};
    }
    const quint64 since = state.stalledSinceNs.value_or(hb);
    const bool report = state.emitCount <= 0
        || (now > state.lastEmitNs
            && now - state.lastEmitNs >= stallReportWaitNs(state.emitCount, timing));
    state.stalledSinceNs = since;
    if (!report)
        return {};
    state.emitCount += 1;
    state.lastEmitNs = now;
    const bool deep = gap >= count(timing.sampleThreshold);
    const bool takeSample = deep && !state.sampleRequested;
    if (deep)
        state.sampleRequested = true;
    return {.outcome = StallCheck::Outcome::Report, .gapNs = gap, .takeSample = takeSample};
}

quint64 monotonicUptimeNs()
{
    // CLOCK_MONOTONIC, unlike CLOCK_BOOTTIME, does not advance while suspended.
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return quint64(now.tv_sec) * 1'000'000'000ULL + quint64(now.tv_nsec);
}

QString stallSeconds(quint64 nanoseconds)
{
    return QString::asprintf("%.1fs", double(nanoseconds) / 1e9);
}

QString stallLine(const QDateTime &at, quint64 gapNs, const QString &contextSummary,
                  const std::optional<QString> &sampleDetail)
{
    QString line = debugJSONDate(at) + QStringLiteral("  stalled ") + stallSeconds(gapNs)
        + QStringLiteral("  ") + contextSummary;
    if (sampleDetail)
        line += QStringLiteral("  ") + *sampleDetail;
    return line + QLatin1Char('\n');
}

QString stallRecoveryLine(const QDateTime &at, quint64 durationNs)
{
    return debugJSONDate(at) + QStringLiteral("  recovered after ") + stallSeconds(durationNs)
        + QLatin1Char('\n');
}

void appendToStallLog(const QString &path, const QString &line)
{
    QFile file(path);
    // Read-write creates a missing log.
    if (!file.open(QIODevice::ReadWrite))
        return;
    const QByteArray bytes = line.toUtf8();
    const qint64 size = file.size();
    if (size > stallLogTrimAbove) {
        const QByteArray all = file.readAll();
        if (all.size() == size) {
            QByteArray kept = all.right(stallLogKeep);
            const qsizetype newline = kept.indexOf('\n');
            if (newline >= 0)
                kept.remove(0, newline + 1);
            file.close();
            // The kept history and the new line replace the log in one rename.
            QSaveFile trimmed(path);
            if (trimmed.open(QIODevice::WriteOnly)) {
                trimmed.write(kept);
                trimmed.write(bytes);
                trimmed.commit();
            }
            return;
        }
    }
    if (file.seek(size))
        file.write(bytes);
}

QStringList stallSampleCommand(qint64 pid,
                               const std::function<QString(const QString &)> &findExecutable)
{
    const QString process = QString::number(pid);
    const QString euStack = findExecutable(QStringLiteral("eu-stack"));
    if (!euStack.isEmpty())
        return {euStack, QStringLiteral("-p"), process};
    const QString gdb = findExecutable(QStringLiteral("gdb"));
    if (!gdb.isEmpty())
        return {gdb,
                QStringLiteral("-p"),
                process,
                QStringLiteral("-batch"),
                QStringLiteral("-ex"),
                QStringLiteral("thread apply all bt")};
    return {QStringLiteral("eu-stack"), QStringLiteral("-p"), process};
}

QStringList defaultStallSampleCommand(qint64 pid)
{
    return stallSampleCommand(
        pid, [](const QString &name) { return QStandardPaths::findExecutable(name); });
}

DebugEvent stallEvent(const QString &text, const std::optional<QString> &detail,
                      const QDateTime &at)
{
    return {.seq = DebugEvent::nextSeq(),
            .at = at,
            .kind = DebugEventKind::Stall,
            .transport = QStringLiteral("watchdog"),
            .text = text,
            .detail = detail};
}

DebugEvent recordStallRecovery(BugReportRecording &claims, quint64 durationNs,
                               const std::optional<QString> &sampleDetail, const QDateTime &now)
{
    claims.recordClaim(BugClaims::mainThreadStall(durationNs, sampleDetail, now));
    return stallEvent(QStringLiteral("main thread recovered after ") + stallSeconds(durationNs),
                      sampleDetail, now);
}

// The watchdog's thread: the check timer, the tracked stall, the log and the samples.
class MainThreadStallWatchdog::Checker final : public QObject
{
public:
    explicit Checker(const MainThreadStallWatchdog &dog)
        : m_dog(dog)
    { }

    ~Checker() override
    {
        // A sample still running is killed with its process object, before the trace grant
        // is taken back.
        qDeleteAll(findChildren<QProcess *>());
        clearPtracer();
    }

    void begin()
    {
        auto *timer = new QTimer(this);
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(
            m_dog.m_options.timing.tickInterval));
        connect(timer, &QTimer::timeout, this, [this] { tick(); });
        timer->start();
    }

private:
    void tick()
    {
        const quint64 hb = m_dog.m_heartbeat.load(std::memory_order_acquire);
        const quint64 now = monotonicUptimeNs();
        const StallCheck check = checkForStall(m_state, hb, now, m_dog.m_options.timing);
        switch (check.outcome) {
        case StallCheck::Outcome::Nothing:
            return;
        case StallCheck::Outcome::Recovered:
            if (check.reports >= 1) {
                appendToStallLog(
                    m_dog.stallLogPath(),
                    stallRecoveryLine(QDateTime::currentDateTimeUtc(), check.durationNs));
                m_dog.m_onRecovery(check.durationNs, check.reports, m_sampleDetail);
                m_sampleDetail.reset();
            }
            return;
        case StallCheck::Outcome::Report:
            report(check);
            return;
        }
    }

    void report(const StallCheck &check)
    {
        const QDateTime at = QDateTime::currentDateTime();
        if (check.takeSample)
            m_sampleDetail = launchSample(at);
        const StallContext::Snapshot context = m_dog.m_options.context
            ? m_dog.m_options.context->current()
            : StallContext::Snapshot {};
        appendToStallLog(m_dog.stallLogPath(),
                         stallLine(at, check.gapNs, context.summary(), m_sampleDetail));
        m_dog.m_broadcast(
            stallEvent(QStringLiteral("main thread stalled ") + stallSeconds(check.gapNs),
                       m_sampleDetail, at));
    }

    QString launchSample(const QDateTime &at)
    {
        const QString path = QDir(m_dog.m_options.folder).filePath(sampleFileName(at));
        QStringList command = m_dog.m_options.sampleCommand(QCoreApplication::applicationPid());
        const QString program = command.isEmpty() ? QString() : command.takeFirst();
        auto *process = new QProcess(this);
        process->setProgram(program);
        process->setArguments(command);
        process->setStandardOutputFile(path);
        process->setStandardInputFile(QProcess::nullDevice());

        // Under the kernel's ptrace restriction only a process this one names may attach to it.
        // The child waits at this gate until it has been named, so it never attaches too early.
        int gate[2] = {-1, -1};
        const bool gated = pipe2(gate, O_CLOEXEC) == 0;
        if (gated) {
            process->setChildProcessModifier([readEnd = gate[0], writeEnd = gate[1]] {
                ::close(writeEnd);
                char byte = 0;
                while (::read(readEnd, &byte, 1) < 0 && errno == EINTR) { }
            });
        }
        process->start();
        const qint64 pid = process->processId();
        if (pid > 0 && prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0) == 0)
            m_ptracer = pid;
        if (gated) {
            const char open = 1;
            [[maybe_unused]] const ssize_t written = ::write(gate[1], &open, 1);
            ::close(gate[1]);
            ::close(gate[0]);
        }
        if (!process->waitForStarted()) {
            const QString reason = process->errorString();
            delete process;
            if (m_ptracer == pid)
                clearPtracer();
            return QStringLiteral("sample failed to launch: ") + reason;
        }
        connect(process, &QProcess::finished, this,
                [this, process, pid](int exitCode, QProcess::ExitStatus status) {
                    sampleFinished(*process, status == QProcess::NormalExit ? exitCode : -1);
                    if (m_ptracer == pid)
                        clearPtracer();
                    process->deleteLater();
                });
        return QStringLiteral("sampling → ") + path;
    }

    void sampleFinished(QProcess &process, int exitCode)
    {
        if (exitCode == 0)
            return;
        const QStringList lines = QString::fromUtf8(process.readAllStandardError())
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString first
            = lines.isEmpty() ? QStringLiteral("exit ") + QString::number(exitCode) : lines.first();
        const QByteArray line = QStringLiteral("[stall] sample failed: %1\n").arg(first).toUtf8();
        if (m_dog.m_options.writeError)
            m_dog.m_options.writeError(line);
        else
            writeToStandardError(line);
    }

    void clearPtracer()
    {
        if (m_ptracer > 0)
            prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
        m_ptracer = 0;
    }

    const MainThreadStallWatchdog &m_dog;
    StallState m_state;
    std::optional<QString> m_sampleDetail;
    qint64 m_ptracer = 0;
};

MainThreadStallWatchdog::MainThreadStallWatchdog(Broadcast broadcast, Recovery onRecovery,
                                                 Options options, QObject *parent)
    : QObject(parent)
    , m_broadcast(std::move(broadcast))
    , m_onRecovery(std::move(onRecovery))
    , m_options(std::move(options))
{ }

MainThreadStallWatchdog::~MainThreadStallWatchdog()
{
    if (!m_checker)
        return;
    Checker *checker = m_checker;
    QMetaObject::invokeMethod(
        checker, [checker] { delete checker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void MainThreadStallWatchdog::start()
{
    if (m_checker)
        return;
    m_heartbeat.store(monotonicUptimeNs(), std::memory_order_release);

    m_heartbeatTimer = new QTimer(this);
    m_heartbeatTimer->setTimerType(Qt::CoarseTimer);
    m_heartbeatTimer->setInterval(
        std::chrono::duration_cast<std::chrono::milliseconds>(m_options.timing.heartbeatInterval));
    // One store and no allocation per beat.
    connect(m_heartbeatTimer, &QTimer::timeout, this,
            [this] { m_heartbeat.store(monotonicUptimeNs(), std::memory_order_release); });
    m_heartbeatTimer->start();

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("tallowin.debugmirror.stallwatchdog"));
    m_thread->start();
    m_checker = new Checker(*this);
    m_checker->moveToThread(m_thread);
    Checker *checker = m_checker;
    QMetaObject::invokeMethod(
        checker, [checker] { checker->begin(); }, Qt::BlockingQueuedConnection);
}

QString MainThreadStallWatchdog::stallLogPath() const
{
    return QDir(m_options.folder).filePath(QStringLiteral("stall-log.txt"));
}

QString MainThreadStallWatchdog::sampleFileName(const QDateTime &localDate)
{
    return QStringLiteral("stall-sample-")
        + localDate.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))
        + QStringLiteral(".txt");
}
