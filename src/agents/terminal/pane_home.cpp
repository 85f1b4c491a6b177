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

namespace {

constexpr int passedSignals[] {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGUSR1};
constexpr int passedCount = sizeof passedSignals / sizeof passedSignals[0];
// What the process had for them before the home took them.
struct sigaction actionsBefore[passedCount];

// The home's handlers taken and the signals they pass on blocked until the program is known:
// a signal that comes before the fork is passed on once it is.
sigset_t takeSignals()
{
    struct sigaction pass
    {
    };
    pass.sa_handler = passToProgram;
    sigemptyset(&pass.sa_mask);
    sigset_t passed;
    sigemptyset(&passed);
    for (int i = 0; i < passedCount; ++i) {
        sigaction(passedSignals[i], &pass, &actionsBefore[i]);
        sigaddset(&passed, passedSignals[i]);
    }
    sigprocmask(SIG_BLOCK, &passed, nullptr);
    return passed;
}

// The program's own actions back, as they were before the home took them, then its signals
// unblocked.
void giveSignalsBack(const sigset_t &passed)
{
    for (int i = 0; i < passedCount; ++i)
        sigaction(passedSignals[i], &actionsBefore[i], nullptr);
    sigprocmask(SIG_UNBLOCK, &passed, nullptr);
}

// The home's life once `program` runs: the signals passed on, nothing the parent held open kept,
// the program waited for, then what is left ended; exits as the program did.
[[noreturn]] void keepHome(pid_t program, const sigset_t &passed)
{
    homeProgram = program;
    sigprocmask(SIG_UNBLOCK, &passed, nullptr);
    // An interactive shell ignores SIGTERM, and a hang-up ends it: each is passed on.
    for (const int sig : passedSignals) {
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
    const sigset_t passed = takeSignals();
    const pid_t program = fork();
    if (program < 0) {
        sigprocmask(SIG_UNBLOCK, &passed, nullptr);
        startProgram(context);
    }
    if (program == 0)
        startProgram(context);
    keepHome(program, passed);
}

bool homeTheRest()
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return false;
    const sigset_t passed = takeSignals();
    const pid_t program = fork();
    if (program <= 0) {
        giveSignalsBack(passed);
        // Failed to fork: this process goes on as it is, a subreaper no longer.
        if (program < 0)
            prctl(PR_SET_CHILD_SUBREAPER, 0);
        return program == 0;
    }
    keepHome(program, passed);
}

} // namespace PaneHome
