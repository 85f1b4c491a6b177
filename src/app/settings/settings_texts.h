#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class APIError;

// The short user texts the settings panes and a few other screens share. Pure; any thread.

namespace SettingsTexts {
inline const QString somethingWentWrong = QStringLiteral("Something went wrong. Try again.");
} // namespace SettingsTexts

// The text to show for a failed API call: one per kind, the server's own message unchanged for
// a server error, nothing for a cancelled call. No request id or status is added.
QString apiErrorMessage(const APIError &error);
// Any error that is not the API client's.
template<typename Error> QString apiErrorMessage(const Error &)
{
    return SettingsTexts::somethingWentWrong;
}

// The compact age of a server timestamp at `now`: "just now" under a minute (and for a time in
// the future), then "5m ago", "3h ago", "2d ago", "4mo ago" (30-day months), "1y ago" (360-day
// years); `fallback` for no timestamp or one that is not an ISO 8601 internet date-time.
// "1 room", "3 rooms": the count and the noun, with a plain "s" for any count but one.
QString countedNoun(qint64 count, const QString &noun);

QString shortRelativeAgeText(const std::optional<QString> &timestamp, const QString &fallback,
                             const QDateTime &now);
