/*
 * Turns API errors, counts and server timestamps into the short texts shown to the user. The
 * functions keep no state and read no clock: the caller passes `now`, so the same input gives the
 * same text.
 */
#include "app/settings/settings_texts.h"

#include "api/api_error.h"
#include "tallowin_kit/iso8601_date_parser.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QString apiErrorMessage(const APIError &error)
{
    // There is no default case, so the compiler can warn when a new kind has no text; a kind not
    // answered here gets the general text below.
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return QStringLiteral("Your session expired. Sign in again.");
    case APIError::Kind::Forbidden:
        return QStringLiteral("You don't have permission to do that.");
    case APIError::Kind::NotFound:
        return QStringLiteral("That item no longer exists.");
    case APIError::Kind::RateLimited:
        return QStringLiteral("Too many requests. Try again in a moment.");
    case APIError::Kind::Server:
        return error.message();
    case APIError::Kind::Offline:
        return QStringLiteral("You're offline. This action needs a connection.");
    case APIError::Kind::Cancelled:
        return QString();
    case APIError::Kind::Decoding:
        break;
    }
    return SettingsTexts::somethingWentWrong;
}

QString countedNoun(qint64 count, const QString &noun)
{
    // Zero and negative counts take the "s" too: 0 and "room" give "0 rooms".
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

QString shortRelativeAgeText(const std::optional<QString> &timestamp, const QString &fallback,
                             const QDateTime &now)
{
    const std::optional<QDateTime> date = TallowinKit::ISO8601DateParser::parse(timestamp);
    if (!date)
        return fallback;
    // Negative when the timestamp lies after `now`, which the next test also turns into "just
    // now".
    const qint64 milliseconds = date->msecsTo(now);
    if (milliseconds < 60'000)
        return QStringLiteral("just now");
    // Each division drops the remainder, so ages round down: 119'000 ms is 1 minute and reads "1m
    // ago".
    const qint64 minutes = milliseconds / 60'000;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (minutes < 1'440)
        return QString::number(minutes / 60) + QStringLiteral("h ago");
    if (minutes < 43'200)
        return QString::number(minutes / 1'440) + QStringLiteral("d ago");
    // The limit is 12 months of 43'200 minutes. 359 days are 516'960 minutes and read "11mo ago";
    // 360 days reach 518'400 and read "1y ago".
    if (minutes < 518'400)
        return QString::number(minutes / 43'200) + QStringLiteral("mo ago");
    return QString::number(minutes / 518'400) + QStringLiteral("y ago");
}
