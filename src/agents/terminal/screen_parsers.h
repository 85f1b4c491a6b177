#pragma once

#include "agents/terminal/terminal_screen_dialect.h"

#include <QString>

#include <optional>

// Readers of the agent CLIs' full-screen interfaces. Pure functions of the text given.
namespace ScreenParsers {

struct Status
{
    QString text;
    qsizetype position = 0; // where it starts in the given text
};

using ClaudeStatusLine = TerminalStatusLine;

// cursor-agent: its working verb, "working" for the stop hint, none when idle.
std::optional<QString> cursorWorkingVerb(const QString &text);
bool cursorInputPromptVisible(const QString &text);
// "(12s · ↑ 1.2k tokens · esc to interrupt)": the inner text and the position of "(".
std::optional<Status> parenthesisedTokenStatus(const QString &text);
// "1m 5s · ↓ 3.4k tokens" at the end of a line.
std::optional<Status> trailingTokenStatus(const QString &text);
bool claudeSpinnerLineVisible(const QString &text);
std::optional<ClaudeStatusLine> claudeStatusLine(const QString &text);
std::optional<qint64> parseTokenCount(const QString &text);
std::optional<QString> trimmedToAlphanumerics(const QString &text);
std::optional<QString> lastRegexMatch(const QString &pattern, const QString &text);
// A Claude terminal title as a short activity label.
std::optional<QString> activityLabel(const QString &title);
// At most `maximum` user-perceived characters: the head and tail around "…", the head never
// shorter than the tail; unchanged when it fits or `maximum` is 3 or less.
QString truncateMiddle(const QString &text, qsizetype maximum);

} // namespace ScreenParsers
