/*
 * Detects a blocked main thread by having it store the time in an atomic at a steady beat while a
 * second thread compares that beat with the clock. checkForStall decides from the beat, the time
 * and the tracked state whether to report, to announce a recovery or to do nothing. A report goes
 * to the log file and the broadcast callback, and a long stall also starts an external stack
 * sampler on this very process. start() sets the beat before the checking thread runs, and the
 * destructor takes that thread down first, because the checker reads the watchdog's members by
 * reference.
 */
#include "main_thread_stall_watchdog.h"

#include "diagnostics/bug_reports/bug_claim.h"
#include "diagnostics/debug_mirror/stall_context.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ctime>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Zero and negative durations become 0; a plain cast would turn -1 ns into an enormous unsigned
// number.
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

// Doubles the wait with each report already made, up to the cap. With a base of 2 s and a cap of
// 60 s, a count of 1 gives 4 s, 2 gives 8 s, and 5 gives 64 s, cut to 60 s. checkForStall does not
// ask before the first report, so the shortest wait it uses is twice the base.
quint64 stallReportWaitNs(int emitCount, const StallWatchdogTiming &timing)
{
    const quint64 base = count(timing.reportWait);
    const quint64 cap = count(timing.reportWaitCap);
    // The clamp keeps the shift below 64 bits, where it is defined. A base of 5 s in nanoseconds
    // is 33 bits wide, so from exponent 31 the cap is returned: the shifted value would reach bit
    // 63, beyond any signed nanosecond count.
    const int exponent = std::clamp(emitCount, 0, 40);
    // Past 64 bits the wait is the cap anyway.
    if (base != 0 && exponent >= 64 - int(std::bit_width(base)))
        return cap;
    return std::min(base << exponent, cap);
}

// Works only on its arguments, so it can be run with made-up times. With a 1 s threshold, a last
// beat at 10 s and a check at 12 s, the gap of 2 s is reported and the stall is dated from 10 s;
// when a later check sees a beat at 15 s, it returns a recovery of 5 s.
StallCheck checkForStall(StallState &state, quint64 hb, quint64 now,
                         const StallWatchdogTiming &timing)
{
    // Tested before the gap, so a recovery is noticed even if the thread has blocked again since.
    // That new stall is picked up by the next check, because the state is cleared here.
    if (state.stalledSinceNs && hb > *state.stalledSinceNs) {
        const StallCheck recovered {.outcome = StallCheck::Outcome::Recovered,
                                    .durationNs = hb - *state.stalledSinceNs,
                                    .reports = state.emitCount};
        state = {};
        return recovered;
    }
    // Both values are unsigned, so subtracting a beat newer than `now` would wrap around to a huge
    // gap and raise a false stall.
    const quint64 gap = now > hb ? now - hb : 0;
    if (gap < count(timing.stallThreshold)) {
        if (state.stalledSinceNs)
            state = {};
        return {};
    }
    const quint64 since = state.stalledSinceNs.value_or(hb);
    // The first report is due at once, and later ones once the growing wait since the last has
    // passed. The `now` comparison guards the subtraction against wrapping.
    const bool report = state.emitCount <= 0
        || (now > state.lastEmitNs
            && now - state.lastEmitNs >= stallReportWaitNs(state.emitCount, timing));
    state.stalledSinceNs = since;
    if (!report)
        return {};
    state.emitCount += 1;
    state.lastEmitNs = now;
    // Reached only when a report is due, so a gap that crosses the sample threshold between two
    // reports is sampled at the next one. With reports at 1 s and 5 s and a sample threshold of 3
    // s, the sample is taken at 5 s, and once per stall.
    const bool deep = gap >= count(timing.sampleThreshold);
    const bool takeSample = deep && !state.sampleRequested;
    if (deep)
        state.sampleRequested = true;
    return {.outcome = StallCheck::Outcome::Report, .gapNs = gap, .takeSample = takeSample};
}

// Beat and check both read this clock, so their values can be compared, and neither a wall clock
// change nor time spent suspended looks like a stall.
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

// Fields are separated by two spaces, and the last one is dropped when there is no sample. A gap
// of 2,345,000,000 ns reads "stalled 2.3s".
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

// Failures are silent: a log that cannot be opened must not disturb the watchdog. Below the trim
// limit the line is simply added at the end; above it the file is rewritten with its newest part.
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
        // A short read would lose history if it were written back, so in that case the line is
        // appended to the untouched log instead.
        if (all.size() == size) {
            QByteArray kept = all.right(stallLogKeep);
            // The cut may fall inside a line or a multi-byte character, so everything through the
            // first newline goes. Keeping 10 bytes of "aaaa\nbbbb\ncccc\n" gives "bbbb\ncccc\n"
            // and then "cccc\n": a cut exactly between lines also costs one line.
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
    // The seek is needed because a short read above may have moved the position away from the end.
    if (file.seek(size))
        file.write(bytes);
}

// Prefers eu-stack, then gdb in batch mode, which quits after printing all the stacks. With
// neither found it still returns the bare eu-stack command, so that launching it fails with a
// readable reason instead of an empty command. The lookup is passed in, which lets a caller decide
// what counts as installed.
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

// Each call draws a new sequence number, so build an event once and pass it on instead of building
// it again.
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

// The returned factory keeps a reference to `context` and hands its address to each watchdog, so
// the context has to outlive them all; the folder is copied.
DebugMirror::StallWatchdogFactory mainThreadStallWatchdogs(const StallContext &context,
                                                           QString folder)
{
    return [&context, folder](DebugMirror::StallReporting reporting) {
        auto onRecovery = std::move(reporting.onRecovery);
        // Adapts the two callbacks: the watchdog also passes the number of reports, which this
        // receiver does not take.
        return std::make_unique<MainThreadStallWatchdog>(
            std::move(reporting.broadcast),
            [onRecovery](quint64 durationNs, int, const std::optional<QString> &detail) {
                onRecovery(durationNs, detail);
            },
            MainThreadStallWatchdog::Options {.folder = folder, .context = &context});
    };
}

// Records the claim, then returns the matching event with the same time and sample detail; sending
// the event is left to the caller.
DebugEvent recordStallRecovery(BugReportRecording &claims, quint64 durationNs,
                               const std::optional<QString> &sampleDetail, const QDateTime &now)
{
    claims.recordClaim(BugClaims::mainThreadStall(durationNs, sampleDetail, now));
    return stallEvent(QStringLiteral("main thread recovered after ") + stallSeconds(durationNs),
                      sampleDetail, now);
}

// One run of the sampler, forked here rather than through QProcess: under the kernel's ptrace
// restriction only a process this one names may attach to it, so the child waits at a gate
// until it has been named, and it is named alone (never every descendant, which would include
// the agents' terminals). Its standard output is the sample file; its standard error is kept
// for the end of the run. Lives on the watchdog's thread.
class StallSampleRun final : public QObject
{
public:
    // Told once with the exit status (128 + signal for a killed child) and the error output.
    std::function<void(int status, const QByteArray &errors)> finished;

    // None, with the reason in `failure`, when the child could not be started.
    static StallSampleRun *launch(const QStringList &command, const QString &outputPath,
                                  QObject *parent, QString &failure)
    {
        // An empty command yields an empty name here and ends in the "not found" failure below.
        QString program = command.value(0);
        if (!program.contains(QLatin1Char('/')))
            program = QStandardPaths::findExecutable(program);
        if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
            failure = QString::fromLocal8Bit(strerror(ENOENT));
            return nullptr;
        }
        // All strings are converted before the fork. The child of a threaded process may not
        // allocate, since another thread could have held the allocator's lock at that moment.
        const QByteArray programBytes = QFile::encodeName(program);
        QByteArrayList arguments;
        for (const QString &argument : command)
            arguments.append(argument.toLocal8Bit());
        // These pointers lead into the byte arrays in `arguments`, which must stay alive and
        // unchanged until the fork. execv also needs the closing null.
        std::vector<char *> argv;
        for (QByteArray &argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        // Close-on-exec keeps the descriptors out of the sampler; the dup2 copies made in the
        // child lose that flag, so only its standard streams survive.
        const int output = ::open(QFile::encodeName(outputPath).constData(),
                                  O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // -1 marks what was never opened, so the cleanup after a failure halfway closes only real
        // descriptors.
        int errors[2] = {-1, -1};
        int gate[2] = {-1, -1};
        int exec[2] = {-1, -1};
        if (output < 0 || input < 0 || pipe2(errors, O_CLOEXEC) != 0 || pipe2(gate, O_CLOEXEC) != 0
            || pipe2(exec, O_CLOEXEC) != 0) {
            failure = QString::fromLocal8Bit(strerror(errno));
            for (const int fd :
                 {output, input, errors[0], errors[1], gate[0], gate[1], exec[0], exec[1]})
                closeIfOpen(fd);
            return nullptr;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            // The child: only async-signal-safe calls until exec.
            ::close(gate[1]);
            // The child has closed its own copy of the write end, so if the parent dies this read
            // returns 0 instead of waiting forever.
            char open = 0;
            while (::read(gate[0], &open, 1) < 0 && errno == EINTR) { }
            ::dup2(input, STDIN_FILENO);
            ::dup2(output, STDOUT_FILENO);
            ::dup2(errors[1], STDERR_FILENO);
            ::execv(programBytes.constData(), argv.data());
            // Saved at once, before the write can change errno. The parent reads it from the exec
            // pipe and turns it into the failure text.
            const int error = errno;
            [[maybe_unused]] const ssize_t told = ::write(exec[1], &error, sizeof error);
            ::_exit(127);
        }
        // Also saved first, because the closes below may overwrite it.
        const int forkError = errno;
        // The parent has to drop its copies of the write ends: with them open, neither the exec
        // pipe nor the error pipe would ever reach its end, and the read below would block.
        for (const int fd : {output, input, errors[1], gate[0], exec[1]})
            ::close(fd);
        if (pid < 0) {
            failure = QString::fromLocal8Bit(strerror(forkError));
            for (const int fd : {errors[0], gate[1], exec[0]})
                ::close(fd);
            return nullptr;
        }
        // This fails on a kernel without the Yama restriction, where naming is not needed; the
        // gate is opened either way, and `named` remembers whether there is a permission to
        // withdraw.
        const bool named = prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0) == 0;
        const char open = 1;
        [[maybe_unused]] const ssize_t opened = ::write(gate[1], &open, 1);
        ::close(gate[1]);
        // The exec pipe closes on a successful exec and carries errno otherwise.
        int execError = 0;
        ssize_t read = 0;
        do {
            read = ::read(exec[0], &execError, sizeof execError);
        } while (read < 0 && errno == EINTR);
        ::close(exec[0]);
        // A whole int means the exec failed, while end of file, a read of 0, means the sampler is
        // running. A failed child is collected here, since no object exists to do it.
        if (read == ssize_t(sizeof execError)) {
            ::waitpid(pid, nullptr, 0);
            if (named)
                prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
            ::close(errors[0]);
            failure = QString::fromLocal8Bit(strerror(execError));
            return nullptr;
        }
        // From here the object owns the child, the read end of its error pipe and the ptrace
        // permission.
        return new StallSampleRun(pid, errors[0], named, parent);
    }

    ~StallSampleRun() override
    {
        if (m_pid > 0) {
            // A tracer killed while attached may leave this process stopped: give a running
            // sample a few seconds to finish first.
            bool reaped = false;
            // At most 300 rounds of 10 ms, about 3 s, and then a kill. A waitpid error also ends
            // the loop, as there is no child left to wait for. `finished` is not called on this
            // path.
            for (int i = 0; i < 300 && !reaped; ++i) {
                reaped = ::waitpid(m_pid, nullptr, WNOHANG) != 0;
                if (!reaped)
                    ::usleep(10'000);
            }
            if (!reaped) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
        }
        closeIfOpen(m_errors);
        revokeTracer();
    }

private:
    StallSampleRun(pid_t pid, int errors, bool named, QObject *parent)
        : QObject(parent)
        , m_pid(pid)
        , m_errors(errors)
        , m_named(named)
    {
        // readErrors loops until the pipe is empty, so a blocking descriptor would hold up the
        // watchdog's thread and its checks.
        fcntl(m_errors, F_SETFL, fcntl(m_errors, F_GETFL) | O_NONBLOCK);
        m_reader = new QSocketNotifier(m_errors, QSocketNotifier::Read, this);
        connect(m_reader, &QSocketNotifier::activated, this, [this] { readErrors(); });
    }

    static void closeIfOpen(int fd)
    {
        if (fd >= 0)
            ::close(fd);
    }

    void readErrors()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_errors, buffer, sizeof buffer);
            // Output past the limit is still read and thrown away; if reading stopped, a talkative
            // sampler would block on a full pipe and never exit.
            if (got > 0) {
                // Only the first line is ever shown.
                if (m_errorText.size() < 65'536)
                    m_errorText.append(buffer, got);
                continue;
            }
            if (got < 0 && (errno == EINTR))
                continue;
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            break;
        }
        // End of its error output: the child is ending; collect it.
        m_reader->setEnabled(false);
        closeIfOpen(m_errors);
        m_errors = -1;
        // A process can close its error output shortly before it exits, so it is polled every 10
        // ms instead of being waited for.
        auto *reap = new QTimer(this);
        connect(reap, &QTimer::timeout, this, [this] { tryReap(); });
        reap->start(10);
        tryReap();
    }

    // Collects the child without blocking and reports once. The timer may fire again before the
    // deferred deletion, and the cleared pid makes that call return at once.
    void tryReap()
    {
        if (m_pid <= 0)
            return;
        int status = 0;
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == 0)
            return;
        m_pid = 0;
        revokeTracer();
        // A normal exit passes its code on; a child killed by signal 9 gives 128 + 9 = 137.
        int code = 0;
        if (done > 0)
            code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (finished)
            finished(code, m_errorText);
        // Deferred, because this runs inside a slot of the object's own timer.
        deleteLater();
    }

    // Clears the ptrace permission, and the flag with it, so that a second call from the
    // destructor does nothing.
    void revokeTracer()
    {
        if (m_named)
            prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
        m_named = false;
    }

    pid_t m_pid = 0;
    int m_errors = -1;
    bool m_named = false;
    QByteArray m_errorText;
    QSocketNotifier *m_reader = nullptr;
};

// The watchdog's thread: the check timer, the tracked stall, the log and the samples.
class MainThreadStallWatchdog::Checker final : public QObject
{
public:
    explicit Checker(const MainThreadStallWatchdog &dog)
        : m_dog(dog)
    { }

    // Has to run on the watchdog's thread, so that the timer is created there and fires there.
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
        // The beat is read before the clock, so a beat that lands in between cannot be newer than
        // `now`. The acquire pairs with the release store on the main thread.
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
                // Called on the watchdog's thread, as is the broadcast in report(). The detail is
                // cleared afterwards so that the next stall does not name this one's sample.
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
        // Launched before the line is written, so that the first line after it already names the
        // sample file. The detail is kept for the later reports of the same stall.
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

    // Returns text for the log in either case: where the sample is being written, or why it could
    // not start. It does not wait for the sampler to finish.
    QString launchSample(const QDateTime &at)
    {
        const QString path = QDir(m_dog.m_options.folder).filePath(sampleFileName(at));
        const QStringList command
            = m_dog.m_options.sampleCommand(QCoreApplication::applicationPid());
        QString failure;
        auto *run = StallSampleRun::launch(command, path, this, failure);
        if (!run)
            return QStringLiteral("sample failed to launch: ") + failure;
        // Setting the callback after the launch is early enough: it is called from this thread's
        // event loop, which cannot run before this method returns.
        run->finished
            = [this](int status, const QByteArray &errors) { sampleFinished(status, errors); };
        return QStringLiteral("sampling → ") + path;
    }

    // A successful run says nothing, as its output is already in the sample file. Otherwise one
    // line is written: the first non-empty line of the errors, or "exit 3" for a silent status of
    // 3.
    void sampleFinished(int status, const QByteArray &errors)
    {
        if (status == 0)
            return;
        const QStringList lines
            = QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString first
            = lines.isEmpty() ? QStringLiteral("exit ") + QString::number(status) : lines.first();
        const QByteArray line = QStringLiteral("[stall] sample failed: %1\n").arg(first).toUtf8();
        if (m_dog.m_options.writeError)
            m_dog.m_options.writeError(line);
        else
            writeToStandardError(line);
    }

    const MainThreadStallWatchdog &m_dog;
    StallState m_state;
    std::optional<QString> m_sampleDetail;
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
    // The checker's timers and sample runs belong to its thread and must be destroyed there. The
    // call blocks until that is done, including the wait for a running sample, and would deadlock
    // if made from the watchdog's own thread.
    QMetaObject::invokeMethod(
        checker, [checker] { delete checker; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    // A QThread must have finished before it is deleted.
    m_thread->wait();
    delete m_thread;
}

// Call it on the thread to be watched, which has to be the one this object lives in and must run
// an event loop for the beat to fire. A second call does nothing.
void MainThreadStallWatchdog::start()
{
    if (m_checker)
        return;
    // A first beat, stored before the checker exists, so that its first check measures from now
    // and not from an unset value.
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
    // Created without a parent, since Qt does not move an object with a parent to another thread;
    // the destructor deletes it by hand.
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
