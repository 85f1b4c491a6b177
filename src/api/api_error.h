#pragma once

#include "api_envelope.h"

#include <QNetworkReply>
#include <QString>

#include <optional>

// The one error of every REST call.
class APIError
{
public:
    enum class Kind {
        Unauthorized,
        Forbidden,
        NotFound,
        RateLimited,
        Server,
        Offline,
        Decoding,
        Cancelled
    };

    static inline const QString unknownRequestId = QStringLiteral("unknown");

    static APIError unauthorized(QString requestId = unknownRequestId);
    static APIError forbidden(QString code, QString requestId = unknownRequestId);
    static APIError notFound(QString requestId = unknownRequestId);
    static APIError rateLimited(QString requestId = unknownRequestId);
    static APIError server(QString code, QString message, QString requestId = unknownRequestId);
    static APIError offline();
    // No answer within the request's time limit: offline to every reader that asks only the
    // kind, told apart by `isTimeOut` where a time-out reads differently.
    static APIError timedOut();
    // A reply larger than the program takes in (TallowinKit::InputLimits).
    static APIError tooLarge();
    static APIError decoding();
    static APIError cancelled();

    // A non-2xx reply with its error body, when it had a readable one.
    static APIError fromStatus(int status, const std::optional<APIErrorBody> &body);
    // A failed transfer.
    static APIError fromTransport(QNetworkReply::NetworkError error);

    Kind kind() const { return m_kind; }
    // Empty for the cases that carry none.
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &requestId() const { return m_requestId; }
    bool isTimeOut() const;
    // The reply was larger than the program takes in: a smaller page may not be.
    bool isTooLarge() const;

    // The user-facing message.
    QString errorDescription() const;
    // "Request ID: <id>", when the case carries a known request id.
    std::optional<QString> recoverySuggestion() const;

    bool operator==(const APIError &) const = default;

private:
    APIError(Kind kind, QString code = {}, QString message = {}, QString requestId = {});

    Kind m_kind;
    QString m_code;
    QString m_message;
    QString m_requestId;
};
