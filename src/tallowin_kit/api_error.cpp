/*
 * Turns a failed reply into an APIError, and an APIError into text for the user.
 * APIErrorBody::fromJson reads the JSON body, APIError::from combines it with the HTTP status, and
 * the two text functions then work from the stored case, code, message and request id alone. The
 * word "unknown" ties the ends together: it stands in for an absent request id and later
 * suppresses the suggestion.
 */
#include "api_error.h"

#include "json_reading.h"
#include "text_rules.h"

namespace TallowinKit {

namespace {
struct ErrorPart
{
    QString code;
    QString message;
    static std::optional<ErrorPart> fromJson(const QJsonValue &value)
    {
        StrictObject r(value);
        ErrorPart part {r.requiredString(QStringLiteral("code")),
                        r.requiredString(QStringLiteral("message"))};
        // The check comes after the last read, because ok() has to cover both members.
        return r.ok() ? std::optional(part) : std::nullopt;
    }
};

struct MetaPart
{
    QString requestId;
    static std::optional<MetaPart> fromJson(const QJsonValue &value)
    {
        StrictObject r(value);
        MetaPart part {r.requiredString(QStringLiteral("request_id"))};
        return r.ok() ? std::optional(part) : std::nullopt;
    }
};
} // namespace

std::optional<APIErrorBody> APIErrorBody::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    const auto error = r.optionalRecord<ErrorPart>(QStringLiteral("error"));
    const auto meta = r.optionalRecord<MetaPart>(QStringLiteral("meta"));
    // Both records are read as optional but needed here: a body with "error" and no "meta" gives
    // none, and from() then uses its fallback values.
    if (!r.ok() || !error || !meta)
        return std::nullopt;
    return APIErrorBody {error->code, error->message, meta->requestId};
}

APIError APIError::from(int status, const std::optional<APIErrorBody> &body)
{
    const QString requestId = body ? body->requestId : QStringLiteral("unknown");
    // 401, 404 and 429 keep only the request id; 403 keeps the code too. Any other status, 409 for
    // example, becomes Server with the body's code, which ApprovalRace::outcome compares.
    switch (status) {
    case 401:
        return unauthorized(requestId);
    case 403:
        return forbidden(body ? body->code : QStringLiteral("forbidden"), requestId);
    case 404:
        return notFound(requestId);
    case 429:
        return rateLimited(requestId);
    default:
        return server(body ? body->code : QStringLiteral("server_error"),
                      body ? body->message : QStringLiteral("Request failed."), requestId);
    }
}

QString APIError::errorDescription() const
{
    switch (m_case) {
    case Case::Unauthorized:
        return QStringLiteral("Your session has expired. Sign in again.");
    case Case::Forbidden:
        // The fallback code of a 403 without a body adds nothing for the reader, so it is left
        // out.
        if (m_code == QLatin1String("forbidden"))
            return QStringLiteral("You don't have permission to do that.");
        return QStringLiteral("You don't have permission to do that (%1).").arg(m_code);
    case Case::NotFound:
        return QStringLiteral("That item no longer exists.");
    case Case::RateLimited:
        return QStringLiteral("Too many requests — wait a moment and try again.");
    case Case::Server:
        // The server's own words, shown as plain text of a sane length.
        return TextRules::shownMessage(m_message);
    // A time-out reads the same as being offline, since timedOut() uses this case too.
    case Case::Offline:
        return QStringLiteral("You appear to be offline. Check your connection and try again.");
    case Case::Decoding:
        return QStringLiteral("The server sent a response this version couldn't read.");
    case Case::Cancelled:
        return QStringLiteral("The request was cancelled.");
    }
    return {};
}

std::optional<QString> APIError::recoverySuggestion() const
{
    switch (m_case) {
    case Case::Offline:
    case Case::Decoding:
    case Case::Cancelled:
        return std::nullopt;
    default:
        if (m_requestId == QLatin1String("unknown"))
            return std::nullopt;
        return QStringLiteral("Request ID: ") + m_requestId;
    }
}

} // namespace TallowinKit
