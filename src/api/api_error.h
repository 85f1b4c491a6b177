#pragma once

#include "api_envelope.h"
#include "tallowin_kit/api_error.h"

#include <QNetworkReply>
#include <QString>

#include <optional>

// The one error of every REST call: the shared library's APIError (its cases, values and texts),
// with what the application adds: a failed transfer's mapping, and its own name in the sentence
// of a reply it could not read.
class APIError
{
public:
    using Kind = TallowinKit::APIError::Case;

    static inline const QString unknownRequestId = QStringLiteral("unknown");

    static APIError unauthorized(QString requestId = unknownRequestId);
    static APIError forbidden(QString code, QString requestId = unknownRequestId);
    static APIError notFound(QString requestId = unknownRequestId);
    static APIError rateLimited(QString requestId = unknownRequestId);
    static APIError server(QString code, QString message, QString requestId = unknownRequestId);
    static APIError offline();
    // See TallowinKit::APIError::timedOut.
    static APIError timedOut();
    // A reply larger than the program takes in (TallowinKit::InputLimits).
    static APIError tooLarge();
    static APIError decoding();
    static APIError cancelled();

    // A non-2xx reply with its error body, when it had a readable one.
    static APIError fromStatus(int status, const std::optional<APIErrorBody> &body);
    // A failed transfer.
    static APIError fromTransport(QNetworkReply::NetworkError error);

    Kind kind() const { return m_error.errorCase(); }
    // Empty for the cases that carry none.
    const QString &code() const { return m_error.code(); }
    const QString &message() const { return m_error.message(); }
    const QString &requestId() const { return m_error.requestId(); }
    bool isTimeOut() const { return m_error.isTimeOut(); }
    // The reply was larger than the program takes in: a smaller page may not be.
    bool isTooLarge() const { return m_error.isTooLarge(); }

    // The user-facing message: the library's, but for a reply this version could not read.
    QString errorDescription() const;
    // "Request ID: <id>", when the case carries a known request id.
    std::optional<QString> recoverySuggestion() const { return m_error.recoverySuggestion(); }

    bool operator==(const APIError &) const = default;

private:
    explicit APIError(TallowinKit::APIError error);

    TallowinKit::APIError m_error;
};
