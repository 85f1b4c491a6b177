#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Agent-client facts as the person reads them. Stateless; any thread.

// "Claude Code" for "claude", ... "Ollama"; a model provider's id by the provider's name ("OpenAI"
// for "openai"); any other kind (compared exactly) as it is.
QString clientDisplayName(const QString &kind);

// Dates as the tools and the server write them, and how long ago they were. These ages read
// "just now", "5 minutes ago", "yesterday"; kept apart from the board's short ages and the
// shared library's phrases.
namespace AgentClientText {

// RFC 3339 with fractional seconds, else without; none for anything else.
std::optional<QDateTime> parseFlexibleDate(const QString &text);
// "1 minute ago", "5 hours ago".
QString agoText(qint64 number, const QString &unit);
// "just now" under a minute (and for the future), minutes, hours, "yesterday", days up to two
// weeks, then the date in the person's locale (with the year when it is not this year).
QString relativeAgeText(const QDateTime &date, const QDateTime &now);
// `fallback` for an absent or empty timestamp, "—" for one that does not read.
QString relativeAgeText(const std::optional<QString> &timestamp, const QString &fallback,
                        const QDateTime &now);

} // namespace AgentClientText
