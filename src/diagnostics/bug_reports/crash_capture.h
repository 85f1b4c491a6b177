#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The fatal-signal and uncaught-exception capture of a dying process. Installed once per
// process; the handlers then write into a capture file opened in advance (append mode, so an
// exception block and the signal block its abort raises follow each other), and hand the
// signal on to the handler they replaced (the sanitizers' report, a debugger's), else to the
// default action.
namespace CrashCapture {

// The signals caught: SIGABRT, SIGSEGV, SIGILL, SIGBUS, SIGFPE and SIGTRAP.
inline constexpr int caughtSignalCount = 6;

// Opens `capturePath` (emptied), prepares `header` and the buffers, gives the calling thread an
// alternate signal stack, loads the backtrace code, then installs the signal handler and the
// terminate handler (each chained to the one it replaces). False, changing nothing, when it already
// ran in this process.
bool install(const QString &capturePath, const QByteArray &header);

// "SIGSEGV" for 11, ..., "signal N" for a number not caught (Linux numbers).
QString signalName(int number);
// The first "signal=" line's number that parses, named; none without one.
std::optional<QString> parseSignalName(const QString &captureText);

} // namespace CrashCapture
