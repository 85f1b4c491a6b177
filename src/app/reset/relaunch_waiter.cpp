#include "relaunch_waiter.h"

#include <QCoreApplication>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace RelaunchWaiter {

namespace {

constexpr auto pollInterval = std::chrono::milliseconds(50);

// Whether a process with the id still exists (a zombie counts until it is reaped).
bool processExists(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Blocks until the process has exited: on its pidfd when the kernel offers one, otherwise by
// asking every few milliseconds.
void waitForExit(pid_t pid)
{
#ifdef SYS_pidfd_open
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) {
        pollfd entry {fd, POLLIN, 0};
        while (::poll(&entry, 1, -1) < 0 && errno == EINTR) { }
        ::close(fd);
        return;
    }
    if (errno == ESRCH)
        return;
#endif
    while (processExists(pid))
        std::this_thread::sleep_for(pollInterval);
}

} // namespace

QStringList arguments(qint64 processId, const QString &program)
{
    return {QString::number(processId), program};
}

bool start(const QString &waiterPath, qint64 processId, const QString &program)
{
    return QProcess::startDetached(waiterPath, arguments(processId, program));
}

bool startForThisProcess()
{
    const QString waiter
        = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(programName);
    return start(waiter, QCoreApplication::applicationPid(),
                 QCoreApplication::applicationFilePath());
}

int run(const QStringList &args)
{
    if (args.size() != 2)
        return 2;
    bool ok = false;
    const qint64 processId = args.at(0).toLongLong(&ok);
    const QString &program = args.at(1);
    if (!ok || processId <= 0 || program.isEmpty())
        return 2;
    waitForExit(static_cast<pid_t>(processId));
    const QByteArray path = program.toLocal8Bit();
    std::vector<char *> argv {const_cast<char *>(path.constData()), nullptr};
    ::execv(path.constData(), argv.data());
    return 1;
}

} // namespace RelaunchWaiter
