#pragma once

#include <QString>

#include <optional>

// A pane child's raw wait status read as an exit code (none when a signal ended it) and the
// text the exit records carry ("code 1", "signal 9"; "signal/SIGTERM" without a status).
struct ExitStatusReading
{
    std::optional<int> code;
    QString text;

    bool operator==(const ExitStatusReading &) const = default;
};

ExitStatusReading exitStatusText(std::optional<int> waitStatus);

// Exit code a pane reports when its child could not be started at all.
inline constexpr int launchFailedExitCode = -2;

// What the user is told about an agent whose CLI did not start (126, 127, or no child at all);
// none for any other code.
std::optional<QString> launchFailureMessage(std::optional<int> exitCode);

// What the user is told about an agent whose CLI ended with `code` before it was ever ready,
// quoting the last lines of text on its screen.
QString startupExitText(int code, const QString &screen);

// How an agent's CLI ended when nobody asked its pane to end: whether it was ever ready, and
// what the person is told.
struct PaneEnd
{
    bool beforeReady = false;
    QString reason;

    bool operator==(const PaneEnd &) const = default;
};

// The end of a pane whose CLI ended by itself: the failure when one was read, else its exit
// ("Its coding tool ended while starting (code 0).", "Its coding tool ended (code 0).",
// "Its coding tool was ended by a signal.").
PaneEnd paneEnd(std::optional<int> exitCode, bool wasReady, const std::optional<QString> &failure);
