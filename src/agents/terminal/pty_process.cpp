#include "agents/terminal/pty_process.h"

#include "agents/terminal/terminal_logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr qsizetype readChunk = 64 * 1024;
// Bytes read per readiness notification before other events get a turn, and the time.
constexpr qsizetype readBudget = 1024 * 1024;
constexpr qint64 readBudgetMs = 20;
// At exit: what is buffered, bounded in bytes and time so a grandchild that keeps printing
// cannot hold the main thread; what it prints later is not read.
constexpr qsizetype exitDrainBudget = 4 * 1024 * 1024;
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

[[noreturn]] void execChild(const char *program, char *const *argv, char *const *envp,
                            const char *cwd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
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

} // namespace

PtyProcess::PtyProcess(QObject *parent)
    : QObject(parent)
{ }

PtyProcess::~PtyProcess()
{
    m_ended->cancel();
    if (isRunning())
        kill();
    m_exitNotifier.reset();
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
    closeMaster();
}

bool PtyProcess::start(const PtyLaunch &launch, QString *error)
{
    if (m_pid > 0) {
        if (error)
            *error = QStringLiteral("already started");
        return false;
    }
    const QString program = resolveProgram(launch);
    const QByteArray programBytes = program.toLocal8Bit();
    const CStringList argv(QStringList {launch.program} + launch.arguments);
    const CStringList envp(launch.environment);
    const QByteArray cwd = launch.workingDirectory.toLocal8Bit();

    winsize size {};
    size.ws_col = static_cast<unsigned short>(std::max(1, launch.columns));
    size.ws_row = static_cast<unsigned short>(std::max(1, launch.rows));

    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (pid == 0)
        execChild(programBytes.constData(), argv.pointers.data(), envp.pointers.data(),
                  cwd.constData());

    m_pid = pid;
    m_master = master;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    fcntl(m_master, F_SETFD, fcntl(m_master, F_GETFD) | FD_CLOEXEC);

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyProcess::onReadable);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PtyProcess::onWritable);

    m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (m_pidfd >= 0) {
        fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
        connect(m_exitNotifier.get(), &QSocketNotifier::activated, this,
                &PtyProcess::onChildExited);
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
    if (m_master < 0 || bytes.isEmpty())
        return;
    if (m_writeQueue.size() + bytes.size() > maxPendingWriteBytes) {
        if (!m_writesDropped)
            qCWarning(lcTerminal) << "pty child is not reading its input; dropping writes";
        m_writesDropped = true;
        flushWrites();
        return;
    }
    m_writesDropped = false;
    m_writeQueue.append(bytes);
    m_bytesQueued += bytes.size();
    flushWrites();
}

void PtyProcess::flushWrites()
{
    while (!m_writeQueue.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_writeQueue.constData(), m_writeQueue.size());
        if (n > 0) {
            m_writeQueue.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        qCWarning(lcTerminal) << "pty write failed:" << strerror(errno);
        m_writeQueue.clear();
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyProcess::onWritable()
{
    flushWrites();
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
    if (isRunning())
        signalChild(SIGKILL);
}

void PtyProcess::signalChild(int signal)
{
    // A child that has not yet reached setsid() has no group of its own; signal it directly.
    if (::kill(-m_pid, signal) != 0 && errno == ESRCH)
        ::kill(m_pid, signal);
}

void PtyProcess::onReadable()
{
    drain(readBudget, readBudgetMs);
}

void PtyProcess::drain(qsizetype budget, qint64 budgetMs)
{
    QByteArray buffer;
    qsizetype total = 0;
    QElapsedTimer started;
    started.start();
    while (m_master >= 0 && total < budget && started.elapsed() < budgetMs) {
        buffer.resize(readChunk);
        const ssize_t n = ::read(m_master, buffer.data(), readChunk);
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
        // EIO or end of file: every holder of the slave side is gone.
        m_readNotifier->setEnabled(false);
        if (m_reaped)
            finish();
        return;
    }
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
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    // Everything the child wrote is in the terminal's buffer by now: hand it over first.
    drain(exitDrainBudget, exitDrainBudgetMs);
    finish();
}

void PtyProcess::finish()
{
    if (m_finished || !m_reaped)
        return;
    m_finished = true;
    closeMaster();
    Q_EMIT finished(m_waitStatus);
}

void PtyProcess::closeMaster()
{
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0) {
        close(m_master);
        m_master = -1;
    }
    m_writeQueue.clear();
}
