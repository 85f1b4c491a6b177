/*
 * Spawns a program in its own process group, feeds its input and collects its output until it ends
 * or its time is up. runChild sets up the descriptors and attributes, then hands the parent's pipe
 * ends to a ChildWatch, whose poll loop moves data in both directions so that neither side blocks
 * on a full pipe. The ending order is fixed: signal the group, drain the pipes, and reap the
 * leader last, because its unreaped pid keeps the group id from being reused.
 */
#include "child_process.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Owns one file descriptor and closes it on destruction; -1 means none. It must not be copied,
// since two owners would close the same number.
struct Descriptor
{
    int fd = -1;
    ~Descriptor() { reset(); }
    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        // Makes a second reset harmless; the system may already have given the old number to
        // another file.
        fd = -1;
    }
};

// The pointers lead into the byte arrays themselves, so the list must outlive the result and stay
// unchanged. The null at the end is how posix_spawn finds the end: two strings give three
// pointers.
std::vector<char *> pointerList(QList<QByteArray> &strings)
{
    std::vector<char *> pointers;
    for (QByteArray &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Has the child ended? Looked at without reaping it, so its process group id stays reserved
// until the group is cleaned up.
bool hasEnded(pid_t pid)
{
    // Zeroed because waitid also returns 0 when the child is still running; si_pid then stays 0
    // and does not match.
    siginfo_t info {};
    // An interrupted call means "look again". Any other error, such as no such child, counts as
    // ended, so that the caller does not wait out its deadline for nothing.
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid == pid;
}

// Collects the exit status and frees the pid. Exit code 3 gives status 3; death by SIGKILL gives
// signaled and status 9. If waiting fails for a reason other than an interruption, the fields keep
// their defaults.
void reap(pid_t pid, ChildExit &exit)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return;
    }
    exit.signaled = WIFSIGNALED(status);
    exit.status = exit.signaled ? WTERMSIG(status) : WEXITSTATUS(status);
}

// Takes over the parent's pipe ends and closes them, but leaves signalling and reaping the process
// to runChild.
class ChildWatch
{
public:
    ChildWatch(pid_t pid, int output, int errorOutput, int input, QByteArray pendingInput)
        : m_pid(pid)
        , m_pending(std::move(pendingInput))
    {
        m_output.fd = output;
        m_error.fd = errorOutput;
        m_input.fd = input;
        // A pidfd turns readable when the process ends, which wakes poll at once. If the call
        // fails the value is -1 and waitUntil falls back to short waits.
        m_pidfd.fd = int(::syscall(SYS_pidfd_open, pid, 0));
        // With nothing to send, closing now gives the child end of file straight away.
        if (m_input.fd >= 0 && m_pending.isEmpty())
            m_input.reset();
    }

    // Serves the pipes until the child ends or the deadline passes; true when it ended.
    bool waitUntil(Clock::time_point deadline, ChildExit &exit)
    {
        while (!hasEnded(m_pid)) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The child is checked before the clock, so one that ended just at the deadline still
            // counts as ended. Even a zero limit gets one check.
            if (left.count() <= 0)
                return false;
            // Without a pidfd the exit is noticed by looking again every 100 ms.
            const int slice
                = m_pidfd.fd >= 0 ? int(left.count()) : int(std::min<qint64>(left.count(), 100));
            serve(slice, exit);
        }
        return true;
    }

    // Reads what is left after the group is gone, for a short while: a process that left the
    // group may still hold the pipes.
    void drain(ChildExit &exit)
    {
        m_input.reset();
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        // Stops as soon as both pipes have reached their end, usually well before the window
        // closes.
        while ((m_output.fd >= 0 || m_error.fd >= 0) && Clock::now() < until)
            serve(50, exit);
    }

private:
    void serve(int timeoutMs, ChildExit &exit)
    {
        pollfd fds[4] {};
        nfds_t count = 0;
        const auto add = [&](int fd, short events) {
            // Closed descriptors are left out, so between zero and four entries are polled.
            if (fd >= 0)
                fds[count++] = {fd, events, 0};
        };
        add(m_output.fd, POLLIN);
        add(m_error.fd, POLLIN);
        add(m_input.fd, POLLOUT);
        add(m_pidfd.fd, POLLIN);
        // Covers both a timeout and an interrupted poll; the caller's loop checks its own
        // condition and comes back.
        if (::poll(fds, count, timeoutMs) <= 0)
            return;
        // All three are tried whichever one woke poll, which works because none of these calls
        // blocks.
        readFrom(m_output, exit.output);
        readFrom(m_error, exit.errorOutput);
        writeInput();
    }

    // Reads until the pipe is empty: 40000 waiting bytes take at least three reads, of at most
    // 16384 each. EAGAIN means "empty for now" and keeps the pipe open; end of file or another
    // error closes it.
    static void readFrom(Descriptor &pipe, QByteArray &into)
    {
        if (pipe.fd < 0)
            return;
        char buffer[16384];
        while (true) {
            const ssize_t count = ::read(pipe.fd, buffer, sizeof buffer);
            if (count > 0) {
                into.append(buffer, count);
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count == 0 || errno != EAGAIN)
                pipe.reset();
            return;
        }
    }

    void writeInput()
    {
        if (m_input.fd < 0)
            return;
        // A socket, so a reader that went away gives EPIPE here instead of a signal.
        const ssize_t written = ::send(m_input.fd, m_pending.constData(), size_t(m_pending.size()),
                                       MSG_NOSIGNAL | MSG_DONTWAIT);
        // A send may be partial: of 100 bytes with 60 accepted, 40 stay for the next round. Once
        // nothing is left the socket is closed, which the child sees as end of input.
        if (written > 0)
            m_pending.remove(0, written);
        if ((written < 0 && errno != EAGAIN && errno != EINTR) || m_pending.isEmpty())
            m_input.reset();
    }

    pid_t m_pid;
    QByteArray m_pending;
    Descriptor m_output;
    Descriptor m_error;
    Descriptor m_input;
    Descriptor m_pidfd;
};

} // namespace

QList<QByteArray> processEnvironment()
{
    QList<QByteArray> entries;
    for (char **entry = environ; entry && *entry; ++entry)
        entries.append(QByteArray(*entry));
    return entries;
}

ChildExit runChild(const ChildRun &run)
{
    ChildExit exit;
    Descriptor nullDevice;
    nullDevice.fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    int inputPair[2] = {-1, -1};
    if (run.captureOutput
        && (::pipe2(outputPipe, O_CLOEXEC | O_NONBLOCK) != 0
            || ::pipe2(errorPipe, O_CLOEXEC | O_NONBLOCK) != 0)) {
        exit.startError = errno;
        return exit;
    }
    // Created blocking, since this end becomes the child's standard input. Only the parent's end
    // is made non-blocking, after the spawn.
    if (run.input && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputPair) != 0) {
        exit.startError = errno;
        return exit;
    }
    // Owners for the child's ends. The parent must close its copies after the spawn, or its own
    // write ends would keep the pipes from ever reaching end of file.
    Descriptor childOutput, childError, childInput;
    childOutput.fd = outputPipe[1];
    childError.fd = errorPipe[1];
    childInput.fd = inputPair[1];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps only descriptors 0, 1 and 2 from
    // this set.
    posix_spawn_file_actions_adddup2(&actions, run.input ? inputPair[1] : nullDevice.fd, 0);
    posix_spawn_file_actions_adddup2(&actions, run.captureOutput ? outputPipe[1] : nullDevice.fd,
                                     1);
    posix_spawn_file_actions_adddup2(&actions, run.captureOutput ? errorPipe[1] : nullDevice.fd, 2);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &allSignals);
    // Group 0 means a new group whose id is the child's pid, which is why the signals below go to
    // -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    QList<QByteArray> argumentBytes {QFile::encodeName(run.program)};
    for (const QString &argument : run.arguments)
        argumentBytes.append(argument.toUtf8());
    QList<QByteArray> environmentBytes = run.environment.value_or(processEnvironment());
    const std::vector<char *> argv = pointerList(argumentBytes);
    const std::vector<char *> envp = pointerList(environmentBytes);

    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, and does not search
    // PATH.
    exit.startError = posix_spawn(&pid, argumentBytes.first().constData(), &actions, &attributes,
                                  argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    childOutput.reset();
    childError.reset();
    childInput.reset();
    // No ChildWatch exists yet to own the parent's ends, so they are closed by hand.
    if (exit.startError != 0) {
        for (int fd : {outputPipe[0], errorPipe[0], inputPair[0]}) {
            if (fd >= 0)
                ::close(fd);
        }
        return exit;
    }
    if (inputPair[0] >= 0)
        ::fcntl(inputPair[0], F_SETFL, ::fcntl(inputPair[0], F_GETFL) | O_NONBLOCK);

    ChildWatch watch(pid, outputPipe[0], errorPipe[0], inputPair[0],
                     run.input.value_or(QByteArray()));
    // timedOut stays set even if the child ends within the grace. With the default grace of zero,
    // SIGKILL follows SIGTERM after a single check.
    if (!watch.waitUntil(Clock::now() + run.limit, exit)) {
        exit.timedOut = true;
        ::kill(-pid, SIGTERM);
        watch.waitUntil(Clock::now() + run.killGrace, exit);
    }
    // The leader has ended or had its time; its group goes with it, before it is reaped.
    ::kill(-pid, SIGKILL);
    watch.drain(exit);
    reap(pid, exit);
    return exit;
}
