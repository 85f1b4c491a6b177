/*
 * Maps client errors onto the cases a collections panel can show and gives each its heading and
 * sentence. fromError picks the case, and for Generic it also fixes the sentence that message
 * returns later. The other cases take their wording from the case alone.
 */
#include "collections_load.h"

#include "api/api_error.h"

CollectionsLoadError CollectionsLoadError::fromError(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Unauthorized:
        return generic(QStringLiteral("Your session expired. Sign in again."));
    case APIError::Kind::Forbidden:
        return permission();
    case APIError::Kind::NotFound:
        return deleted();
    case APIError::Kind::RateLimited:
        return generic(QStringLiteral("Too many requests \u2014 try again shortly."));
    case APIError::Kind::Server:
        // Checked for Server errors only. With code "stale" the error's own message is dropped for
        // the fixed conflict wording; with code "busy" the error stays Generic and shows its
        // message.
        if (error.code() == QLatin1String("stale") || error.code() == QLatin1String("conflict"))
            return syncConflict();
        return generic(error.message());
    case APIError::Kind::Offline:
        return offline();
    // Neither has wording of its own; both leave the switch for the general sentence at the end.
    case APIError::Kind::Decoding:
    case APIError::Kind::Cancelled:
        break;
    }
    return generic(QStringLiteral("Couldn\u2019t load right now."));
}

QString CollectionsLoadError::title() const
{
    switch (m_case) {
    case Case::Generic:
        break;
    case Case::Offline:
        return QStringLiteral("Offline");
    case Case::Permission:
        return QStringLiteral("Not available to your role");
    case Case::Deleted:
        return QStringLiteral("This collection is gone");
    case Case::SyncConflict:
        return QStringLiteral("Out of sync");
    }
    return QStringLiteral("Couldn\u2019t load");
}

QString CollectionsLoadError::message() const
{
    switch (m_case) {
    case Case::Generic:
        break;
    case Case::Offline:
        return QStringLiteral("You're offline. Reconnect to refresh.");
    case Case::Permission:
        return QStringLiteral(
            "Your workspace role can view but not change this. Ask an admin for access.");
    case Case::Deleted:
        return QStringLiteral(
            "Someone removed this collection. Its objects are still in your workspace.");
    case Case::SyncConflict:
        return QStringLiteral(
            "This changed elsewhere while you were away. Refresh to get the latest.");
    }
    // Only Generic gets here. The other cases carry an empty m_message, so a new case without a
    // sentence above would show an empty one.
    return m_message;
}
