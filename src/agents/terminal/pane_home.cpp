#include "agents/terminal/pane_home.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

static_assert(PaneHome::endNowSignal == SIGUSR1);

volatile sig_atomic_t homeProgram = 0;
volatile sig_atomic_t homeEndNow = 0;
// The signals that came before the program was started, one bit each, passed on once it is.
volatile sig_atomic_t homeEarlySignals = 0;

void passToProgram(int sig)
{
    const bool endNow = sig == SIGUSR1;
    if (endNow)
        homeEndNow = 1;
    const pid_t program = homeProgram;
    if (program <= 0 && sig < 31)
        homeEarlySignals = homeEarlySignals | (1 << sig);
    if (program > 0) {
        kill(program, endNow ? SIGKILL : sig);
        // A shell with job control leads a group of its own: its foreground job hears it too.
        kill(-program, endNow ? SIGKILL : sig);
    }
}

void napMs(long ms)
{
    timespec pause {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) { }
}

// "/proc/self/task/<pid>/children" written into `out` (64 bytes), without allocating.
void childrenPath(char *out)
{
    const char head[] = "/proc/self/task/";
    const char tail[] = "/children";
    int at = 0;
    for (const char *c = head; *c; ++c)
        out[at++] = *c;
    char digits[24];
    int n = 0;
    for (long pid = getpid(); pid > 0 && n < 23; pid /= 10)
        digits[n++] = static_cast<char>('0' + pid % 10);
    while (n > 0)
        out[at++] = digits[--n];
    for (const char *c = tail; *c; ++c)
        out[at++] = *c;
    out[at] = '\0';
}

// Sends `sig` to each of the home's own children.
void signalChildren(int sig)
{
    char path[64];
    childrenPath(path);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[4096];
    long pid = 0;
    bool inNumber = false;
    ssize_t read = 0;
    while ((read = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < read; ++i) {
            const char c = buffer[i];
            if (c >= '0' && c <= '9') {
                pid = pid * 10 + (c - '0');
                inNumber = true;
            } else if (inNumber) {
                kill(static_cast<pid_t>(pid), sig);
                pid = 0;
                inNumber = false;
            }
        }
    }
    if (inNumber)
        kill(static_cast<pid_t>(pid), sig);
    close(fd);
}

// Reaps what ended; false once the home has no child left.
bool reap()
{
    pid_t ended = 0;
    while ((ended = waitpid(-1, nullptr, WNOHANG)) > 0) { }
    return !(ended < 0 && errno == ECHILD);
}

// Ends every process left in the home: an orphan whose parent ends comes back to it, so each
// round signals the home's children anew.
void endEverythingLeft()
{
    constexpr long roundMs = 50;
    for (long waited = 0; reap(); waited += roundMs) {
        signalChildren(waited < PaneHome::termWaitMs && !homeEndNow ? SIGTERM : SIGKILL);
        napMs(roundMs);
        // A process that will not die even by SIGKILL (stuck in the kernel) is left after a while.
        if (waited > 20 * PaneHome::termWaitMs)
            return;
    }
}

[[noreturn]] void exitAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        kill(getpid(), sig);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

namespace PaneHome {

void run(void (*startProgram)(const void *context), const void *context)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        signal(sig, SIG_DFL);
    // Without a home (an old kernel), the pane's program runs as it always did.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        startProgram(context);
    // Taken before the fork, and held over it: a pane ended right after its start has its
    // signals passed on once the program is known, and the program's child, which inherits the
    // home's handlers, unblocks them only once their default actions are back in place.
    struct sigaction pass
    {
    };
    pass.sa_handler = passToProgram;
    sigemptyset(&pass.sa_mask);
    sigset_t passed;
    sigemptyset(&passed);
    for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1}) {
        sigaction(sig, &pass, nullptr);
        sigaddset(&passed, sig);
    }
    sigprocmask(SIG_BLOCK, &passed, nullptr);
    const pid_t program = fork();
    if (program < 0) {
        sigprocmask(SIG_UNBLOCK, &passed, nullptr);
        startProgram(context);
    }
    if (program == 0)
        startProgram(context);
    homeProgram = program;
    sigprocmask(SIG_UNBLOCK, &passed, nullptr);
    // An interactive shell ignores SIGTERM, and a hang-up ends it: each is passed on.
    for (const int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1}) {
        if (homeEarlySignals & (1 << sig))
            passToProgram(sig);
    }
    // Nothing the parent held open is the home's, the terminal neither: it stays the session's
    // terminal, and closes when the program and what it started let go of it.
    if (syscall(SYS_close_range, 0U, ~0U, 0U) != 0) {
        for (int fd = 0; fd < 1024; ++fd)
            close(fd);
    }

    int status = 0;
    for (;;) {
        int seen = 0;
        const pid_t which = waitpid(-1, &seen, 0);
        if (which == program) {
            status = seen;
            break;
        }
        if (which < 0 && errno == ECHILD)
            break;
        // An orphan that came back and ended, or a signal passed on: wait on.
    }
    endEverythingLeft();
    exitAs(status);
}

} // namespace PaneHome
