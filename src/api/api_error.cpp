/*
 * Wraps the shared library's error in the application's own type. The named factories forward to
 * the library's cases, while `fromStatus` and `fromTransport` choose a case from an HTTP status or
 * a Qt network error. Inside the class `APIError` means this wrapper, hence the `KitError` alias.
 */
#include "api_error.h"

using KitError = TallowinKit::APIError;

APIError::APIError(TallowinKit::APIError error)
    : m_error(std::move(error))
{ }

APIError APIError::unauthorized(QString requestId)
{
    return APIError(KitError::unauthorized(requestId));
}

APIError APIError::forbidden(QString code, QString requestId)
{
    return APIError(KitError::forbidden(code, requestId));
}

APIError APIError::notFound(QString requestId)
{
    return APIError(KitError::notFound(requestId));
}

APIError APIError::rateLimited(QString requestId)
{
    return APIError(KitError::rateLimited(requestId));
}

APIError APIError::server(QString code, QString message, QString requestId)
{
    return APIError(KitError::server(code, message, requestId));
}

APIError APIError::offline()
{
    return APIError(KitError::offline());
}

APIError APIError::timedOut()
{
    return APIError(KitError::timedOut());
}

APIError APIError::tooLarge()
{
    return APIError(KitError::tooLarge());
}

APIError APIError::decoding()
{
    return APIError(KitError::decoding());
}

APIError APIError::cancelled()
{
    return APIError(KitError::cancelled());
}

// The two `APIErrorBody` types are distinct, so the fields are copied across. With no body the
// library gets `nullopt` and has only the status to go by.
APIError APIError::fromStatus(int status, const std::optional<APIErrorBody> &body)
{
    return APIError(KitError::from(
        status,
        body ? std::optional(TallowinKit::APIErrorBody {body->code, body->message, body->requestId})
             : std::nullopt));
}

APIError APIError::fromTransport(QNetworkReply::NetworkError error)
{
    // An aborted reply becomes `cancelled`, which keeps it apart from a real failure. Errors not
    // listed, such as a failed TLS handshake, fall to the default and carry the code "transport"
    // with the request id "unknown".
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

// Only the decoding case gets its own sentence; the others keep the library's text.
QString APIError::errorDescription() const
{
    // The library serves other clients too and does not name the program.
    if (kind() == Kind::Decoding)
        return QStringLiteral("The server sent a response this version of Dizuri couldn't read.");
    return m_error.errorDescription();
}
