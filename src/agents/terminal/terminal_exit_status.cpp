#include "agents/terminal/terminal_exit_status.h"

ExitStatusReading exitStatusText(std::optional<int> waitStatus)
{
    if (!waitStatus)
        return {std::nullopt, QStringLiteral("signal/SIGTERM")};
    const int signal = *waitStatus & 0x7f;
    if (signal != 0)
        return {std::nullopt, QStringLiteral("signal %1").arg(signal)};
    const int code = (*waitStatus >> 8) & 0xff;
    return {code, QStringLiteral("code %1").arg(code)};
}

std::optional<QString> launchFailureMessage(std::optional<int> exitCode)
{
    if (!exitCode)
        return std::nullopt;
    switch (*exitCode) {
    case 126:
        return QStringLiteral("This agent\u2019s command was found but couldn\u2019t run (not "
                              "executable \u2014 check its install or architecture), then wake "
                              "the agent again.");
    case 127:
        return QStringLiteral("This agent\u2019s command wasn\u2019t found. Install its coding "
                              "tool and make sure it launches from a login shell, then wake the "
                              "agent again.");
    case launchFailedExitCode:
        return QStringLiteral("This agent\u2019s console couldn\u2019t start \u2014 this computer "
                              "may be low on resources with this many agents running at once. "
                              "Stop an agent or two, then wake this one again.");
    default:
        return std::nullopt;
    }
}
