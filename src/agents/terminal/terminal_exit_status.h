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
