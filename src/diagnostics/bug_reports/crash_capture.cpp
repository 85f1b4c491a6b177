#include "crash_capture.h"

#include <QFile>
#include <QRegularExpression>

#include <array>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace {

constexpr int maxFrames = 64;
constexpr std::size_t alternateStackBytes = 64 * 1024;
constexpr char signalPrefix[] = "\nsignal=";
constexpr std::size_t signalPrefixBytes = sizeof(signalPrefix) - 1;

constexpr std::array<int, CrashCapture::caughtSignalCount> caughtSignals {
    SIGABRT, SIGSEGV, SIGILL, SIGBUS, SIGFPE, SIGTRAP};

// Prepared once by install, read by the handlers (the signal handler touches nothing else).
int captureFd = -1;
char *headerBytes = nullptr;
std::size_t headerLength = 0;
char *signalLine = nullptr; // the prefix, then room for the longest number and a newline
void **frames = nullptr;
std::string *capturePathBytes = nullptr;
// The alternate signal stack: static, as it lives as long as the process.
alignas(16) char alternateStack[alternateStackBytes];
// What each caught signal did before install, in `caughtSignals` order: the handler a dying
// process hands over to once its capture is written.
std::array<struct sigaction, CrashCapture::caughtSignalCount> previousActions {};
std::terminate_handler previousTerminate = nullptr;
std::atomic_flag writing = ATOMIC_FLAG_INIT;
std::atomic<bool> installed {false};

void writeAll(int fd, const char *bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written <= 0)
            return;
        bytes += written;
        length -= std::size_t(written);
    }
}

// Whether the kernel raised the signal for the instruction that faulted: returning runs that
// instruction again, which then faults into the handler put back.
bool isRepeatableFault(int number, const siginfo_t *info)
{
    if (!info || info->si_code <= 0) // sent by kill, raise or abort
        return false;
    return number == SIGSEGV || number == SIGBUS || number == SIGILL || number == SIGFPE;
}

// Async-signal-safe only: preallocated memory, write, backtrace, fsync, sigaction, raise.
void crashSignalHandler(int number, siginfo_t *info, void *)
{
    if (!writing.test_and_set() && captureFd >= 0) {
        writeAll(captureFd, headerBytes, headerLength);
        char digits[12];
        std::size_t count = 0;
        unsigned value = number < 0 ? 0u : unsigned(number);
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < sizeof(digits));
        std::size_t length = signalPrefixBytes;
        while (count > 0)
            signalLine[length++] = digits[--count];
        signalLine[length++] = '\n';
        writeAll(captureFd, signalLine, length);
        const int captured = ::backtrace(frames, maxFrames);
        if (captured > 0)
            ::backtrace_symbols_fd(frames, captured, captureFd);
        ::fsync(captureFd);
    }
    // The handler this one replaced takes the signal over (the sanitizers' report, a debugger's
    // own), or the default action ends the process.
    struct sigaction previous
    {
    };
    previous.sa_handler = SIG_DFL;
    sigemptyset(&previous.sa_mask);
    for (std::size_t i = 0; i < caughtSignals.size(); ++i) {
        if (caughtSignals[i] == number)
            previous = previousActions[i];
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
        previous.sa_handler = SIG_DFL;
    ::sigaction(number, &previous, nullptr);
    if (isRepeatableFault(number, info))
        return;
    ::raise(number);
}

std::string currentExceptionBlock()
{
    std::string name = "unknown";
    if (const std::type_info *type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        name = status == 0 && demangled ? demangled : type->name();
        std::free(demangled);
    }
    std::string reason;
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &exception) {
            reason = exception.what();
        } catch (...) { }
    }
    std::string block = "\n=== uncaught exception ===\nname=" + name + "\nreason=" + reason + "\n";
    std::array<void *, maxFrames> stack {};
    const int captured = ::backtrace(stack.data(), maxFrames);
    if (char **symbols = ::backtrace_symbols(stack.data(), captured)) {
        for (int i = 0; i < captured; ++i) {
            block += symbols[i];
            block += '\n';
        }
        std::free(symbols);
    }
    return block;
}

// Runs on the throwing thread and may allocate; then hands over to the handler it replaced.
void uncaughtExceptionCapture()
{
    if (std::current_exception()) {
        const std::string block = currentExceptionBlock();
        int fd = ::open(capturePathBytes->c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0)
            fd = ::open(capturePathBytes->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            writeAll(fd, block.data(), block.size());
            ::fsync(fd);
            ::close(fd);
        }
    }
    if (previousTerminate)
        previousTerminate();
    std::abort();
}

} // namespace

namespace CrashCapture {

bool install(const QString &capturePath, const QByteArray &header)
{
    if (installed.exchange(true))
        return false;
    const QByteArray path = QFile::encodeName(capturePath);
    capturePathBytes = new std::string(path.constData(), std::size_t(path.size()));
    captureFd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (captureFd >= 0)
        ::fchmod(captureFd, 0600);
    headerLength = std::size_t(header.size());
    headerBytes = new char[headerLength + 1];
    std::memcpy(headerBytes, header.constData(), headerLength);
    signalLine = new char[signalPrefixBytes + 16];
    std::memcpy(signalLine, signalPrefix, signalPrefixBytes);
    frames = new void *[maxFrames];

    // A stack overflow leaves no stack to run the handler on: give this thread another.
    stack_t alternate {};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = alternateStackBytes;
    ::sigaltstack(&alternate, nullptr);
    // The first backtrace loads the unwinder; do it now, not inside the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);

    for (std::size_t i = 0; i < caughtSignals.size(); ++i) {
        struct sigaction action
        {
        };
        action.sa_sigaction = crashSignalHandler;
        sigemptyset(&action.sa_mask);
        // SA_NODEFER: the handler's own raise, or the fault again, reaches the handler it puts
        // back at once.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        ::sigaction(caughtSignals[i], &action, &previousActions[i]);
    }
    previousTerminate = std::set_terminate(uncaughtExceptionCapture);
    return true;
}

QString signalName(int number)
{
    switch (number) {
    case SIGILL:
        return QStringLiteral("SIGILL");
    case SIGTRAP:
        return QStringLiteral("SIGTRAP");
    case SIGABRT:
        return QStringLiteral("SIGABRT");
    case SIGBUS:
        return QStringLiteral("SIGBUS");
    case SIGFPE:
        return QStringLiteral("SIGFPE");
    case SIGSEGV:
        return QStringLiteral("SIGSEGV");
    default:
        break;
    }
    return QStringLiteral("signal %1").arg(number);
}

std::optional<QString> parseSignalName(const QString &captureText)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+"));
    for (const QString &line : captureText.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("signal=")))
            continue;
        const QString run = digits.match(line.mid(7)).captured();
        bool ok = false;
        const int number = run.toInt(&ok);
        if (!run.isEmpty() && ok)
            return signalName(number);
    }
    return std::nullopt;
}

} // namespace CrashCapture
