#include "api_error.h"

#include "tallowin_kit/text_rules.h"

APIError::APIError(Kind kind, QString code, QString message, QString requestId)
    : m_kind(kind)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_requestId(std::move(requestId))
{ }

APIError APIError::unauthorized(QString requestId)
{
    return APIError(Kind::Unauthorized, {}, {}, std::move(requestId));
}

APIError APIError::forbidden(QString code, QString requestId)
{
    return APIError(Kind::Forbidden, std::move(code), {}, std::move(requestId));
}

APIError APIError::notFound(QString requestId)
{
    return APIError(Kind::NotFound, {}, {}, std::move(requestId));
}

APIError APIError::rateLimited(QString requestId)
{
    return APIError(Kind::RateLimited, {}, {}, std::move(requestId));
}

APIError APIError::server(QString code, QString message, QString requestId)
{
    return APIError(Kind::Server, std::move(code), std::move(message), std::move(requestId));
}

APIError APIError::offline()
{
    return APIError(Kind::Offline);
}

APIError APIError::timedOut()
{
    return APIError(Kind::Offline, QStringLiteral("timed_out"));
}

bool APIError::isTimeOut() const
{
    return m_kind == Kind::Offline && m_code == QLatin1String("timed_out");
}

bool APIError::isTooLarge() const
{
    return m_kind == Kind::Server && m_code == QLatin1String("response_too_large");
}

APIError APIError::tooLarge()
{
    return server(QStringLiteral("response_too_large"),
                  QStringLiteral("The server's reply was too large."));
}

APIError APIError::decoding()
{
    return APIError(Kind::Decoding);
}

APIError APIError::cancelled()
{
    return APIError(Kind::Cancelled);
}

APIError APIError::fromStatus(int status, const std::optional<APIErrorBody> &body)
{
    const QString requestId = body ? body->requestId : unknownRequestId;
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

APIError APIError::fromTransport(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError:
        return cancelled();
    // The connectivity failures: no network, connection lost or refused, no such host, time-out.
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return offline();
    case QNetworkReply::TimeoutError:
        return timedOut();
    default:
        return server(QStringLiteral("transport"), QStringLiteral("Network error."));
    }
}

QString APIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::Unauthorized:
        return QStringLiteral("Your session has expired. Sign in again.");
    case Kind::Forbidden:
        if (m_code == QLatin1String("forbidden"))
            return QStringLiteral("You don't have permission to do that.");
        return QStringLiteral("You don't have permission to do that (%1).").arg(m_code);
    case Kind::NotFound:
        return QStringLiteral("That item no longer exists.");
    case Kind::RateLimited:
        return QStringLiteral("Too many requests \u2014 wait a moment and try again.");
    case Kind::Server:
        // The server's own words, shown as plain text of a sane length.
        return TallowinKit::TextRules::shownMessage(m_message);
    case Kind::Offline:
        return QStringLiteral("You appear to be offline. Check your connection and try again.");
    case Kind::Decoding:
        return QStringLiteral("The server sent a response this version of Dizuri couldn't read.");
    case Kind::Cancelled:
        return QStringLiteral("The request was cancelled.");
    }
    return {};
}

std::optional<QString> APIError::recoverySuggestion() const
{
    switch (m_kind) {
    case Kind::Offline:
    case Kind::Decoding:
    case Kind::Cancelled:
        return std::nullopt;
    default:
        if (m_requestId == unknownRequestId)
            return std::nullopt;
        return QStringLiteral("Request ID: %1").arg(m_requestId);
    }
}
