#include "termination_signals.h"

#include "shell_logging.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// The write ends of the newest instance's two pipes: to the main thread's notifier, and to its
// watcher thread.
std::atomic<int> toMain {-1};
std::atomic<int> toWatcher {-1};

// Tells the watcher to end; never a signal number.
constexpr char stopByte = 0;

void onSignal(int signalNumber)
{
    const char byte = char(signalNumber);
    [[maybe_unused]] const auto main = ::write(toMain.load(), &byte, 1);
    [[maybe_unused]] const auto watcher = ::write(toWatcher.load(), &byte, 1);
}

void closeBoth(int (&fds)[2])
{
    for (int &fd : fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent, std::chrono::milliseconds grace)
    : QObject(parent)
    , m_grace(grace)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_signalPipe) != 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_watchPipe) != 0) {
        qCWarning(lcShell) << "[quit] cannot watch for termination signals";
        closeBoth(m_signalPipe);
        return;
    }
    for (const int fd : {m_signalPipe[1], m_watchPipe[1]})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    m_watcher = std::thread([this] { watch(); });
    toMain.store(m_signalPipe[1]);
    toWatcher.store(m_watchPipe[1]);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // A newer instance keeps the handlers and its own pipes.
    int mine = m_signalPipe[1];
    if (mine >= 0 && toMain.compare_exchange_strong(mine, -1)) {
        toWatcher.store(-1);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    }
    if (m_watcher.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_taken.notify_all();
        [[maybe_unused]] const auto written = ::write(m_watchPipe[1], &stopByte, 1);
        m_watcher.join();
    }
    closeBoth(m_signalPipe);
    closeBoth(m_watchPipe);
}

void TerminationSignals::drain()
{
    char byte = 0;
    if (::read(m_signalPipe[0], &byte, 1) == 1) {
        qCInfo(lcShell) << "[quit] received signal" << int(byte);
        {
            const std::lock_guard lock(m_mutex);
            ++m_drained;
        }
        m_taken.notify_all();
        Q_EMIT quitRequested(int(byte));
    }
}

void TerminationSignals::watch()
{
    int received = 0;
    for (;;) {
        char byte = stopByte;
        const auto got = ::read(m_watchPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || byte == stopByte)
            return;
        ++received;
        std::unique_lock lock(m_mutex);
        if (m_taken.wait_for(lock, m_grace, [&] { return m_stopping || m_drained >= received; })) {
            if (m_stopping)
                return;
            continue;
        }
        // The main thread did not take it: the signal's own action ends the process.
        lock.unlock();
        qCWarning(lcShell) << "[quit] signal" << int(byte) << "not taken in" << m_grace.count()
                           << "ms: the main thread is busy; ending now";
        ::signal(int(byte), SIG_DFL);
        ::kill(::getpid(), int(byte));
        return;
    }
}
