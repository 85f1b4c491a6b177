#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace TallowinKit {

// The body of a non-2xx reply; absent unless every member is there.
struct APIErrorBody
{
    QString code;
    QString message;
    QString requestId;

    static std::optional<APIErrorBody> fromJson(const QJsonValue &value);
    friend bool operator==(const APIErrorBody &, const APIErrorBody &) = default;
};

// The one error of the library's REST layer.
class APIError
{
public:
    enum class Case {
        Unauthorized,
        Forbidden,
        NotFound,
        RateLimited,
        Server,
        Offline,
        Decoding,
        Cancelled
    };

    static APIError unauthorized(const QString &requestId)
    {
        return {Case::Unauthorized, {}, {}, requestId};
    }
    static APIError forbidden(const QString &code, const QString &requestId)
    {
        return {Case::Forbidden, code, {}, requestId};
    }
    static APIError notFound(const QString &requestId)
    {
        return {Case::NotFound, {}, {}, requestId};
    }
    static APIError rateLimited(const QString &requestId)
    {
        return {Case::RateLimited, {}, {}, requestId};
    }
    static APIError server(const QString &code, const QString &message, const QString &requestId)
    {
        return {Case::Server, code, message, requestId};
    }
    static APIError offline() { return {Case::Offline, {}, {}, {}}; }
    // No answer within the request's time limit: offline to every reader that asks only the
    // case, told apart by `isTimeOut` where a time-out reads differently.
    static APIError timedOut() { return {Case::Offline, QStringLiteral("timed_out"), {}, {}}; }
    // A reply larger than the program takes in (InputLimits).
    static APIError tooLarge()
    {
        return server(QStringLiteral("response_too_large"),
                      QStringLiteral("The server's reply was too large."),
                      QStringLiteral("unknown"));
    }
    static APIError decoding() { return {Case::Decoding, {}, {}, {}}; }
    static APIError cancelled() { return {Case::Cancelled, {}, {}, {}}; }

    // The error for an HTTP status and an optionally decoded error body.
    static APIError from(int status, const std::optional<APIErrorBody> &body);

    Case errorCase() const { return m_case; }
    // Empty for the cases that carry none.
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QString &requestId() const { return m_requestId; }
    bool isUnauthorized() const { return m_case == Case::Unauthorized; }
    bool isTimeOut() const
    {
        return m_case == Case::Offline && m_code == QLatin1String("timed_out");
    }
    // The reply was larger than the program takes in.
    bool isTooLarge() const
    {
        return m_case == Case::Server && m_code == QLatin1String("response_too_large");
    }

    // The text shown to the user.
    QString errorDescription() const;
    // "Request ID: " and the id, when a real id is known.
    std::optional<QString> recoverySuggestion() const;

    friend bool operator==(const APIError &, const APIError &) = default;

private:
    APIError(Case c, QString code, QString message, QString requestId)
        : m_case(c)
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_requestId(std::move(requestId))
    { }

    Case m_case;
    QString m_code;
    QString m_message;
    QString m_requestId;
};

} // namespace TallowinKit
