/*
 * Turns the end of a pane's process into a code and into sentences for the user. A raw wait status
 * is first split into exit code or signal; the other functions work from that code, from a failure
 * already read or from the screen text. They keep no state, so they can be called in any order.
 */
#include "agents/terminal/terminal_exit_status.h"

#include "agents/terminal/terminal_text.h"

#include <QStringList>

#include <algorithm>

ExitStatusReading exitStatusText(std::optional<int> waitStatus)
{
    if (!waitStatus)
        return {std::nullopt, QStringLiteral("signal/SIGTERM")};
    // The low seven bits hold the signal and the next byte but one bit the exit code: 9 reads as
    // signal 9, 256 as code 1. The core dump bit (0x80) is masked off, so 139 reads as signal 11.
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
    // Negative, so it can't collide with a code read from a wait status, which lies in 0 to 255.
    case launchFailedExitCode:
        return QStringLiteral("This agent\u2019s console couldn\u2019t start \u2014 this computer "
                              "may be low on resources with this many agents running at once. "
                              "Stop an agent or two, then wake this one again.");
    default:
        return std::nullopt;
    }
}

PaneEnd paneEnd(std::optional<int> exitCode, bool wasReady, const std::optional<QString> &failure)
{
    // A failure that was read wins over both the code and the signal text, since it says more than
    // either.
    if (failure)
        return {!wasReady, *failure};
    if (!exitCode)
        return {!wasReady, QStringLiteral("Its coding tool was ended by a signal.")};
    return {!wasReady,
            (wasReady ? QStringLiteral("Its coding tool ended (code %1).")
                      : QStringLiteral("Its coding tool ended while starting (code %1)."))
                .arg(*exitCode)};
}

QString startupExitText(int code, const QString &screen)
{
    // The last lines that say something (banners and art hold no letters; "^[" is the echo of
    // an answer the terminal gave after the CLI had gone), at most five.
    constexpr qsizetype quotedLines = 5;
    constexpr qsizetype quotedLength = 400;
    QStringList said;
    const QStringList rows
        = TerminalText::normalisingSpaces(TerminalText::stripTerminalEscapes(screen))
              .split(QLatin1Char('\n'));
    // Walks up from the bottom and prepends, so the newest five lines are chosen but still read in
    // screen order.
    for (auto row = rows.crbegin(); row != rows.crend() && said.size() < quotedLines; ++row) {
        const QString line = row->simplified();
        if (!line.startsWith(QLatin1String("^["))
            && std::any_of(line.cbegin(), line.cend(), [](QChar c) { return c.isLetter(); }))
            said.prepend(line);
    }
    QString quoted = said.join(QStringLiteral(" \u00B7 "));
    // The end is kept because the latest output is there: 450 characters become an ellipsis and
    // the last 399, 400 in all.
    if (quoted.size() > quotedLength)
        quoted = quoted.right(quotedLength - 1).prepend(QStringLiteral("\u2026"));
    QString text = QStringLiteral("Its coding tool ended while starting (code %1)").arg(code);
    // The quote is appended, not passed through arg(), so a "%1" on the screen stays as it is.
    if (!quoted.isEmpty())
        text += QStringLiteral(". Its last screen: \u201C") + quoted + QStringLiteral("\u201D");
    return text + QStringLiteral(". Fix what it says, then wake the agent again.");
}
