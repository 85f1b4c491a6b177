#include "agents/terminal/pty_process.h"

#include "agents/terminal/pane_home.h"
#include "agents/terminal/pty_handover.h"
#include "agents/terminal/pty_writer.h"
#include "agents/terminal/terminal_logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr qsizetype readChunk = 64 * 1024;
// The reader's buffers: a batch and room for one whole read past it, so a buffer handed over
// before a read it would cut short holds a batch.
constexpr qsizetype readerBufferBytes = PtyHandover::batchBytes + PtyHandover::fullReadBytes;
// The read on the owning thread that makes a flood: the fourth in a row that each came within
// the quiet spell of the one before (a redraw or an echo takes one or two), or one that filled
// the chunk.
constexpr int floodReads = 4;
// What the reader keeps before it stops reading until the owner took some (the child then
// blocks on a full terminal).
constexpr qsizetype readerInboxLimit = PtyProcess::readerInboxBytes;
// Bytes handed over per turn of the owner's event loop before other events get a turn, and the
// time.
constexpr qsizetype readBudget = 1024 * 1024;
constexpr qint64 readBudgetMs = 20;
// At exit: what is buffered, bounded in bytes (PtyProcess::exitDrainBytes) and time so a
// grandchild that keeps printing cannot hold the main thread; what it prints later is not read.
constexpr qint64 exitDrainBudgetMs = 50;

QString resolveProgram(const PtyLaunch &launch)
{
    if (launch.program.contains(QLatin1Char('/')))
        return launch.program;
    QString path;
    for (const QString &entry : launch.environment) {
        if (entry.startsWith(QLatin1String("PATH=")))
            path = entry.mid(5);
    }
    if (path.isEmpty())
        path = qEnvironmentVariable("PATH");
    for (const QString &dir : path.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo candidate(QDir(dir), launch.program);
        if (candidate.isExecutable() && candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return launch.program;
}

// Owns the NUL-terminated strings an exec needs; built before the fork, since the child of a
// threaded process may not allocate.
struct CStringList
{
    explicit CStringList(const QStringList &items)
    {
        storage.reserve(items.size());
        for (const QString &item : items)
            storage.push_back(item.toLocal8Bit());
        for (QByteArray &item : storage)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
};

// What the pane's program is started with, in the child.
struct ChildExec
{
    const char *program;
    char *const *argv;
    char *const *envp;
    const char *cwd;
};

[[noreturn]] void execChild(const char *program, char *const *argv, char *const *envp,
                            const char *cwd)
{
    // Default actions first: a signal held until now acts as it would on the program.
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const long maxFd = sysconf(_SC_OPEN_MAX);
    if (syscall(SYS_close_range, 3U, ~0U, 0U) != 0) {
        for (long fd = 3; fd < (maxFd > 0 ? maxFd : 1024); ++fd)
            close(static_cast<int>(fd));
    }
    if (cwd[0] != '\0' && chdir(cwd) != 0) {
        // Stay where we are; the child still starts.
    }
    execve(program, argv, envp);
    _exit(127);
}

[[noreturn]] void execChildOf(const void *context)
{
    const auto *exec = static_cast<const ChildExec *>(context);
    execChild(exec->program, exec->argv, exec->envp, exec->cwd);
}

constexpr auto homeProgramName = "tallowin-pane-home";

std::optional<QString> &homeProgramSet()
{
    static std::optional<QString> set;
    return set;
}

} // namespace

// Reads a master descriptor on a thread of its own until the terminal ends or it is stopped,
// and keeps what it read for the owner, which it wakes as PtyHandover says and when the
// terminal ended. It reads straight into a buffer of its own and hands the buffer over whole
// (no copy, no lock around the read) when it wakes the owner, when the buffer has no room left
// for a whole read (a read cut short by the buffer's end costs another), and when it parks or
// ends; it reads again as soon as a read returned, and waits on the terminal only
// once it is empty (a pause to let more gather cost more in sleeps and wakes than the reads it
// saved). It starts parked, and parks again once the terminal has been empty for the quiet
// spell with no bytes waiting for the wake gap: parked, it reads nothing and waits on a
// condition, not on the terminal, until resume(). The owner reads the terminal only while the
// reader is parked and holds nothing.
class PtyReader
{
public:
    struct Taken
    {
        QByteArray bytes;
        bool ended = false; // the terminal ended and nothing more waits
        bool more = false; // bytes still wait after these
        bool parked = false; // the reader is parked and holds nothing: the owner reads now
    };

    PtyReader(int master, std::chrono::microseconds wakeGap, std::chrono::microseconds quietSpell,
              std::function<void()> wake)
        : m_master(master)
        , m_stop(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
        , m_handover(wakeGap, quietSpell, Clock::now())
        , m_wakeGap(wakeGap)
        , m_quietSpell(quietSpell)
        , m_wake(std::move(wake))
        , m_thread([this] { run(); })
    { }
    ~PtyReader() { stop(); }

    // Ends the thread; what it read stays to be taken.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_space.notify_all();
        if (m_stop >= 0) {
            const uint64_t one = 1;
            [[maybe_unused]] const auto written = ::write(m_stop, &one, sizeof one);
        }
        m_thread.join();
        if (m_stop >= 0)
            close(m_stop);
        const std::lock_guard lock(m_mutex);
        handOver();
    }

    // The owner stopped reading the terminal: the reader reads it from now on.
    void resume()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_parked = false;
        }
        m_space.notify_all();
    }

    // The reads of the terminal made so far.
    qint64 reads() const { return m_reads.load(std::memory_order_relaxed); }

    // The oldest piece handed over.
    Taken take()
    {
        Taken taken;
        {
            const std::lock_guard lock(m_mutex);
            if (!m_inbox.empty()) {
                taken.bytes = std::move(m_inbox.front());
                m_inbox.pop_front();
                m_handed -= taken.bytes.size();
            }
            taken.more = !m_inbox.empty();
            taken.ended = m_ended && !taken.more;
            taken.parked = m_parked && !taken.more;
            if (!taken.more)
                m_handover.taken(Clock::now(), m_filled);
        }
        m_space.notify_all();
        return taken;
    }

private:
    using Clock = PtyHandover::Clock;

    void run()
    {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop, POLLIN, 0}};
        while (true) {
            {
                std::unique_lock lock(m_mutex);
                m_space.wait(lock, [this] {
                    return m_stopping || (!m_parked && m_handed + m_filled < readerInboxLimit);
                });
                if (m_stopping)
                    return;
            }
            if (m_buffer.isEmpty())
                m_buffer = QByteArray(readerBufferBytes, Qt::Uninitialized);
            // The master does not block: while the child writes, reads follow each other with
            // no poll between them. Only this thread writes into the buffer; the owner sees it
            // once it is handed over.
            const ssize_t n = ::read(m_master, m_buffer.data() + m_filled,
                                     static_cast<size_t>(m_buffer.size() - m_filled));
            m_reads.fetch_add(1, std::memory_order_relaxed);
            if (n > 0) {
                m_emptySince.reset();
                kept(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break; // EIO or end of file: every holder of the slave side is gone
            // Nothing to read now: what waits unannounced is announced when the gap is up, and
            // the reader parks when the terminal has been quiet long enough.
            const std::optional<Clock::duration> left = foundEmpty();
            if (!left)
                continue;
            Clock::duration wait = *left;
            // Without its stop descriptor (none was left to make) it looks for the stop now and
            // then.
            if (m_stop < 0)
                wait = std::min<Clock::duration>(wait, std::chrono::milliseconds(50));
            const auto micros = std::chrono::ceil<std::chrono::microseconds>(wait).count();
            timespec timeout {};
            timeout.tv_sec = static_cast<time_t>(micros / 1000000);
            timeout.tv_nsec = static_cast<long>(micros % 1000000) * 1000;
            if (ppoll(fds, 2, &timeout, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[1].revents)
                return;
        }
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            handOver();
            m_ended = true;
            wake = m_handover.ended();
        }
        if (wake)
            m_wake();
    }

    // `length` more bytes were read into the buffer.
    void kept(qsizetype length)
    {
        const Clock::time_point now = Clock::now();
        bool wake = false;
        {
            const std::lock_guard lock(m_mutex);
            m_filled += length;
            wake = m_handover.read(m_handed + m_filled, now);
            if (wake || PtyHandover::handsOverAt(m_buffer.size() - m_filled))
                handOver();
        }
        if (wake)
            m_wake();
    }

    // The buffer's bytes go to the inbox, where the owner takes them. Under m_mutex.
    void handOver()
    {
        if (m_filled == 0)
            return;
        m_buffer.truncate(m_filled);
        m_handed += m_filled;
        m_inbox.push_back(std::exchange(m_buffer, {}));
        m_filled = 0;
    }

    // How long to wait for the terminal before looking again, or nothing when the reader parked.
    // The owner is woken here once the gap of bytes it was not woken for is up, and when the
    // reader parks holding nothing (holding some, it was woken for them and finds the park once
    // it has taken them).
    std::optional<Clock::duration> foundEmpty()
    {
        const Clock::time_point now = Clock::now();
        if (!m_emptySince)
            m_emptySince = now;
        // After the quiet spell the handover would pass the next output on at once, so the
        // reader saves the owner nothing and costs a wake of its own; a shorter wait would hand
        // a flood with short pauses back and forth.
        const Clock::duration quietLeft = *m_emptySince + m_quietSpell - now;
        bool wake = false;
        std::optional<Clock::duration> left;
        {
            const std::lock_guard lock(m_mutex);
            const PtyHandover::Empty empty = m_handover.empty(now);
            wake = empty.wake;
            if (!empty.left && quietLeft <= Clock::duration::zero()) {
                m_parked = true;
                m_emptySince.reset();
                wake = wake || (m_inbox.empty() && m_filled == 0);
            } else if (!empty.left) {
                left = quietLeft;
            } else {
                left = quietLeft > Clock::duration::zero() ? std::min(*empty.left, quietLeft)
                                                           : *empty.left;
            }
            // What the owner is woken for, or takes before it finds the park, is in the inbox.
            if (wake || m_parked)
                handOver();
            // Bytes read while the owner was woken wait for the gap once it has taken the
            // inbox, and a quiet terminal wakes no one to time it: look again by then.
            if (left && m_filled > 0)
                left = std::min<Clock::duration>(*left, m_wakeGap);
        }
        if (wake)
            m_wake();
        return left;
    }

    const int m_master;
    const int m_stop;
    PtyHandover m_handover; // under m_mutex
    const std::chrono::microseconds m_wakeGap;
    const std::chrono::microseconds m_quietSpell;
    std::optional<Clock::time_point> m_emptySince; // the reader thread's own
    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_space;
    // Read into by the reader thread alone; what is in it is counted under m_mutex.
    QByteArray m_buffer;
    qsizetype m_filled = 0; // under m_mutex
    std::deque<QByteArray> m_inbox; // under m_mutex
    qsizetype m_handed = 0; // the bytes in the inbox, under m_mutex
    bool m_ended = false;
    bool m_stopping = false;
    bool m_parked = true;
    std::atomic<qint64> m_reads = 0;
    std::thread m_thread;
};

PtyProcess::PtyProcess(DescriptorWatch &watch, QObject *parent)
    : QObject(parent)
    , m_watch(watch)
{ }

PtyProcess::~PtyProcess()
{
    m_ended->cancel();
    if (isRunning())
        kill();
    m_exitWatch.reset();
    if (m_pidfd >= 0)
        close(m_pidfd);
    if (m_pid > 0 && !m_reaped) {
        // Reaped at once when the kill already took; otherwise by a thread that waits for this
        // one pid, so no zombie stays behind.
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == 0)
            std::thread([pid = m_pid] {
                int ignored = 0;
                while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) { }
            }).detach();
    }
    closeMaster(Loss::Unsaid);
}

void PtyProcess::setHomeProgram(const QString &path)
{
    homeProgramSet() = path;
}

QString PtyProcess::homeProgram()
{
    if (homeProgramSet())
        return *homeProgramSet();
    static const QString beside = [] {
        const QFileInfo self(QStringLiteral("/proc/self/exe"));
        const QFileInfo home(QFileInfo(self.canonicalFilePath()).dir(),
                             QLatin1String(homeProgramName));
        return home.isExecutable() && home.isFile() ? home.absoluteFilePath() : QString();
    }();
    return beside;
}

bool PtyProcess::start(const PtyLaunch &launch, QString *error)
{
    if (m_pid > 0) {
        if (error)
            *error = QStringLiteral("already started");
        return false;
    }
    // With a home program, it is what the terminal's child execs, and it starts the pane's.
    const QString home = homeProgram();
    const QString program = resolveProgram(launch);
    const QByteArray programBytes = (home.isEmpty() ? program : home).toLocal8Bit();
    const CStringList argv(home.isEmpty()
                               ? QStringList {launch.program} + launch.arguments
                               : QStringList {home, program, launch.program} + launch.arguments);
    const CStringList envp(launch.environment);
    const QByteArray cwd = launch.workingDirectory.toLocal8Bit();

    winsize size {};
    size.ws_col = static_cast<unsigned short>(std::max(1, launch.columns));
    size.ws_row = static_cast<unsigned short>(std::max(1, launch.rows));

    const ChildExec exec {programBytes.constData(), argv.pointers.data(), envp.pointers.data(),
                          cwd.constData()};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Everything the pane starts stays in the child's home and ends with the pane.
    if (pid == 0 && !home.isEmpty())
        execChildOf(&exec);
    if (pid == 0)
        PaneHome::run(execChildOf, &exec);

    m_pid = pid;
    m_master = master;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, fcntl(m_master, F_GETFD) | FD_CLOEXEC);

    m_reader = std::make_unique<PtyReader>(m_master, m_wakeGap, m_quietSpell, [this] {
        QMetaObject::invokeMethod(this, &PtyProcess::takeRead, Qt::QueuedConnection);
    });
    m_readBuffer.resize(readChunk);
    m_readWatch = m_watch.watch(
        m_master, [this] { readOwned(); },
        [this] {
            return std::chrono::steady_clock::now() - m_lastWrite >= m_watch.beatInterval()
                && m_readPacing();
        });
    m_ownerReads = true;

    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitWatch = m_watch.watch(m_pidfd, [this] { onChildExited(); });
    } else {
        // Kernels without pidfd: poll this one pid (never waitpid(-1), which would steal
        // QProcess children).
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this, poll] {
            if (m_reaped)
                return poll->stop();
            onChildExited();
        });
        poll->start(50);
    }
    return true;
}

void PtyProcess::write(const QByteArray &bytes)
{
    queueWrite(bytes, false);
}

void PtyProcess::writeReply(const QByteArray &bytes)
{
    queueWrite(bytes, true);
}

qsizetype PtyProcess::pendingWriteBytes() const
{
    return m_writer ? static_cast<qsizetype>(m_writer->pending()) : 0;
}

void PtyProcess::queueWrite(const QByteArray &bytes, bool reply)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_bytesQueued += bytes.size();
    m_lastWrite = std::chrono::steady_clock::now();
    m_readWatch.resume();
    qsizetype written = 0;
    // While nothing waits for the writer, what the terminal takes now goes in from here: a key's
    // echo waits for no other thread.
    if (!m_writer || m_writer->pending() == 0) {
        while (written < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.constData() + written,
                                      static_cast<size_t>(bytes.size() - written));
            if (n > 0) {
                written += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                break;
            if (!reply)
                announceLoss(bytes.size() - written, QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        if (written == bytes.size())
            return;
    }
    if (!m_writer) {
        m_writer = std::make_unique<PtyWriter>(m_master, maxPendingReplyBytes, [this] {
            QMetaObject::invokeMethod(this, &PtyProcess::onWriterWoke, Qt::QueuedConnection);
        });
    }
    m_writer->push(written == 0 ? bytes : bytes.sliced(written), reply);
    if (reply && m_writer->pendingReplies() > maxPendingReplyBytes)
        holdReading(true);
}

void PtyProcess::onWriterWoke()
{
    if (!m_writer)
        return;
    if (const std::optional<PtyWriter::Failure> failure = m_writer->takeFailure())
        announceLoss(failure->inputBytes, failure->reason);
    if (m_readHeld && m_writer->pendingReplies() <= maxPendingReplyBytes / 2)
        holdReading(false);
}

void PtyProcess::holdReading(bool held)
{
    if (m_readHeld == held)
        return;
    m_readHeld = held;
    if (held) {
        // The reader thread stops too once its inbox is full, which nothing takes now.
        if (m_ownerReads)
            m_readWatch.setEnabled(false);
        return;
    }
    if (m_ownerReads && !m_readEnded)
        m_readWatch.setEnabled(true);
    if (m_reader)
        QMetaObject::invokeMethod(this, &PtyProcess::takeRead, Qt::QueuedConnection);
}

void PtyProcess::announceLoss(qint64 bytes, const QString &reason)
{
    if (bytes <= 0)
        return;
    qCWarning(lcTerminal) << "pty input not written:" << bytes << "bytes," << reason;
    Q_EMIT inputLost(bytes, reason);
}

void PtyProcess::setWindowSize(int columns, int rows)
{
    if (m_master < 0)
        return;
    winsize size {};
    size.ws_col = static_cast<unsigned short>(std::max(1, columns));
    size.ws_row = static_cast<unsigned short>(std::max(1, rows));
    ioctl(m_master, TIOCSWINSZ, &size);
}

void PtyProcess::terminate()
{
    if (!isRunning())
        return;
    // SIGHUP as a closing terminal sends it: an interactive shell ignores SIGTERM.
    signalChild(SIGHUP);
    signalChild(SIGTERM);
    if (!m_graceRunning)
        killAfterGrace(m_ended);
}

QCoro::Task<> PtyProcess::killAfterGrace(TallowinKit::CancellationToken ended)
{
    m_graceRunning = true;
    QPointer<PtyProcess> self = this;
    bool elapsed = false;
    if (m_sleeper) {
        elapsed = co_await m_sleeper->sleep(terminateGrace, ended);
    } else {
        TallowinKit::SystemClock clock;
        elapsed = co_await clock.sleep(terminateGrace, ended);
    }
    if (!self || ended->isCancelled())
        co_return;
    m_graceRunning = false;
    if (elapsed && isRunning()) {
        qCInfo(lcTerminal) << "pty child ignored terminate; killing its process group";
        kill();
    }
}

void PtyProcess::kill()
{
    if (!isRunning())
        return;
    // The child is the pane's home: it kills the program and whatever is left in it at once,
    // and exits. The home's own children go too, should the home not get the signal in time.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(m_pid));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (const pid_t pid = child.trimmed().toInt(); pid > 0)
                ::kill(pid, SIGKILL);
        }
    }
    if (::kill(m_pid, PaneHome::endNowSignal) != 0)
        signalChild(SIGKILL);
}

void PtyProcess::signalChild(int signal)
{
    // A child that has not yet reached setsid() has no group of its own; signal it directly.
    if (::kill(-m_pid, signal) != 0 && errno == ESRCH)
        ::kill(m_pid, signal);
}

qint64 PtyProcess::terminalReads() const
{
    return m_ownerReadCount + m_readerReadCount + (m_reader ? m_reader->reads() : 0);
}

void PtyProcess::readOwned()
{
    if (!m_ownerReads || m_readHeld)
        return;
    // One read a turn: what is left makes the notifier fire again.
    const ssize_t n = ::read(m_master, m_readBuffer.data(), readChunk);
    ++m_ownerReadCount;
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) {
        // EIO or end of file, as the reader ends.
        m_ownerReads = false;
        m_readWatch.setEnabled(false);
        m_readEnded = true;
        if (m_reaped)
            finish();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    m_closeReads = now - m_lastOwnedRead < m_quietSpell ? m_closeReads + 1 : 1;
    m_lastOwnedRead = now;
    const bool flood = m_closeReads >= floodReads || n == readChunk;
    if (flood) {
        m_ownerReads = false;
        m_readWatch.setEnabled(false);
        ++m_floods;
    }
    QPointer<PtyProcess> self = this;
    Q_EMIT dataReceived(QByteArray(m_readBuffer.constData(), n));
    // The reader starts once these bytes were handed over, so they go before its own.
    if (self && flood && m_reader)
        m_reader->resume();
}

void PtyProcess::takeRead()
{
    // Held for the replies to go in: what the reader read waits, and so does the child.
    if (m_readHeld)
        return;
    QPointer<PtyProcess> self = this;
    qsizetype total = 0;
    QElapsedTimer started;
    started.start();
    while (m_reader) {
        PtyReader::Taken taken = m_reader->take();
        if (!taken.bytes.isEmpty()) {
            total += taken.bytes.size();
            Q_EMIT dataReceived(taken.bytes);
            if (!self)
                return;
        }
        if (taken.ended) {
            m_readEnded = true;
            if (m_reaped)
                finish();
            return;
        }
        if (taken.parked && m_readWatch.isActive() && !m_ownerReads && !m_readEnded) {
            // The flood is over and every byte the reader read was handed over.
            m_ownerReads = true;
            m_closeReads = 0;
            m_readWatch.setEnabled(true);
        }
        if (!taken.more)
            return;
        if (total >= readBudget || started.elapsed() >= readBudgetMs) {
            // Other events get a turn; the rest follows.
            QMetaObject::invokeMethod(this, &PtyProcess::takeRead, Qt::QueuedConnection);
            return;
        }
    }
}

void PtyProcess::drain(qsizetype budget, qint64 budgetMs)
{
    QByteArray buffer;
    qsizetype total = 0;
    QElapsedTimer started;
    started.start();
    while (m_master >= 0 && !m_readEnded && total < budget && started.elapsed() < budgetMs) {
        const qsizetype wanted = std::min(readChunk, budget - total);
        buffer.resize(wanted);
        const ssize_t n = ::read(m_master, buffer.data(), size_t(wanted));
        ++m_ownerReadCount;
        if (n > 0) {
            buffer.resize(n);
            total += n;
            Q_EMIT dataReceived(buffer);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        m_readEnded = true;
        return;
    }
}

qsizetype PtyProcess::stopReader()
{
    // Nothing reads the terminal after this but the exit drain.
    m_ownerReads = false;
    m_readWatch.reset();
    if (!m_reader)
        return 0;
    m_reader->stop();
    m_readerReadCount += m_reader->reads();
    // What it read before it stopped goes first, in order.
    QPointer<PtyProcess> self = this;
    qsizetype handed = 0;
    while (m_reader) {
        PtyReader::Taken taken = m_reader->take();
        if (taken.ended)
            m_readEnded = true;
        if (taken.bytes.isEmpty())
            break;
        handed += taken.bytes.size();
        Q_EMIT dataReceived(taken.bytes);
        if (!self)
            return handed;
    }
    m_reader.reset();
    return handed;
}

void PtyProcess::onChildExited()
{
    if (m_reaped)
        return;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0)
        return;
    m_reaped = true;
    m_ended->cancel();
    m_waitStatus = r == m_pid ? status : 0;
    // Its exit is known: nothing is left to watch on its pidfd.
    m_exitWatch.reset();
    if (m_pidfd >= 0)
        close(std::exchange(m_pidfd, -1));
    // Everything the child wrote is in the terminal's buffer by now: hand it over first, what
    // the reader holds and then what it had not read yet.
    QPointer<PtyProcess> self = this;
    const qsizetype handed = stopReader();
    if (!self)
        return;
    drain(std::max<qsizetype>(exitDrainBytes - handed, 0), exitDrainBudgetMs);
    if (self)
        finish();
}

void PtyProcess::finish()
{
    if (m_finished || !m_reaped)
        return;
    m_finished = true;
    QPointer<PtyProcess> self = this;
    closeMaster();
    if (self)
        Q_EMIT finished(m_waitStatus);
}

void PtyProcess::closeMaster(Loss loss)
{
    // The reader stops before its descriptor closes; what it still holds is not wanted now.
    if (m_reader) {
        m_readerReadCount += m_reader->reads();
    }
    m_reader.reset();
    m_ownerReads = false;
    m_readWatch.reset();
    // The writer stops before the descriptor closes; what it held never goes in.
    std::optional<PtyWriter::Failure> lost;
    if (m_writer)
        lost = m_writer->stop(QStringLiteral("the program ended before it read them"));
    m_writer.reset();
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
    if (lost && loss == Loss::Announced)
        announceLoss(lost->inputBytes, lost->reason);
}
