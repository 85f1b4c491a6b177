// A program that watches its run with the crash sentinel and then ends the way its first
// argument says: a null write, abort, a bus error, an illegal instruction, a division by zero,
// a trap, a stack overflow, an uncaught exception, SIGKILL, an orderly quit, or a null write
// with a handler of its own put in place before the sentinel's (which ends it with code 42, as
// a sanitizer's report ends a process with its own code). Its second argument is the crash
// folder.
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/crash_sentinel.h"
#include "tallowin_kit/clock.h"

#include <QCoreApplication>
#include <QTemporaryFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

volatile bool keepGoing = true;

// Deep enough for any stack: it ends only when the stack does.
[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (!keepGoing)
        return 0;
    return recurse(depth + 1) + frame[0];
}

// The faults themselves, which the undefined-behaviour sanitizer would otherwise report and
// halt on before the signal the crash capture is about.
[[gnu::noinline, gnu::no_sanitize("undefined")]] void storeThroughNull()
{
    // Volatile all the way, so no step of it is folded away.
    volatile int *volatile nowhere = nullptr;
    *nowhere = 1;
}

[[gnu::noinline, gnu::no_sanitize("undefined")]] void divideByZero()
{
    volatile int one = 1;
    volatile int zero = 0;
    volatile int quotient = one / zero;
    (void)quotient;
}

int touchTruncatedMapping()
{
    QTemporaryFile file;
    if (!file.open() || ::ftruncate(file.handle(), 4096) != 0)
        return 2;
    auto *mapped = static_cast<volatile char *>(
        ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, file.handle(), 0));
    if (mapped == MAP_FAILED || ::ftruncate(file.handle(), 0) != 0)
        return 2;
    mapped[0] = 1;
    return 3;
}

// The handler a process had before the capture was installed.
void exitOnFault(int)
{
    ::_exit(42);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QByteArray mode = argv[1];
    if (mode == "chained") {
        struct sigaction own
        {
        };
        own.sa_handler = exitOnFault;
        sigemptyset(&own.sa_mask);
        ::sigaction(SIGSEGV, &own, nullptr);
    }
    TallowinKit::SystemClock clock;
    BugReportBuffer buffer(clock, [] {});
    CrashSentinel sentinel({QString::fromLocal8Bit(argv[2]), "1.4.2", "212"}, buffer, clock, clock);
    buffer.claimStored = [&sentinel] { sentinel.scheduleFlush(); };
    sentinel.start();
    buffer.recordClaim(BugClaim {QUuid::createUuid(), clock.now(), BugClaimKind::BoardMove,
                                 std::nullopt, "a card could not be moved", std::nullopt,
                                 QString("card_1")});
    sentinel.start(); // a second start rewrites the session with the claim
    if (mode == "null" || mode == "chained") {
        storeThroughNull();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "bus") {
        return touchTruncatedMapping();
    } else if (mode == "ill") {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("ud2");
#else
        __builtin_trap();
#endif
    } else if (mode == "fpe") {
        divideByZero();
    } else if (mode == "trap") {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("int3");
#else
        ::raise(SIGTRAP);
#endif
    } else if (mode == "overflow") {
        return recurse(0);
    } else if (mode == "exception") {
        throw std::runtime_error("the board went away");
    } else if (mode == "kill") {
        ::raise(SIGKILL);
    } else if (mode == "quit") {
        sentinel.stop();
        return 0;
    }
    return 4;
}
