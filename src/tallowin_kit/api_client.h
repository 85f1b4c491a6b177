#pragma once

#include "api_error.h"
#include "cancellation.h"
#include "clock.h"
#include "json_reading.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

class QNetworkAccessManager;

namespace TallowinKit {

enum class HTTPMethod { Get, Post, Patch, Delete };

QByteArray rawValue(HTTPMethod method);
// Exact, case-sensitive: "GET", "POST", "PATCH", "DELETE".
std::optional<HTTPMethod> httpMethodFromRawValue(const QString &raw);

// A call's value or its error.
template<typename T> class APIResult
{
public:
    APIResult(T value)
        : m_value(std::move(value))
    { }
    APIResult(APIError error)
        : m_value(std::move(error))
    { }

    bool ok() const { return std::holds_alternative<T>(m_value); }
    const T &value() const { return std::get<T>(m_value); }
    T &value() { return std::get<T>(m_value); }
    const APIError &error() const { return std::get<APIError>(m_value); }

private:
    std::variant<T, APIError> m_value;
};

// The decoded type of calls whose reply carries nothing of interest; reads from any JSON.
struct EmptyResponse
{
    static std::optional<EmptyResponse> fromJson(const QJsonValue &) { return EmptyResponse {}; }
    friend bool operator==(const EmptyResponse &, const EmptyResponse &) = default;
};

// Envelope metadata; a present "meta" must carry "request_id".
struct APIMeta
{
    QString request_id;
    std::optional<QString> workspace_id;
    std::optional<QString> next_cursor;

    static std::optional<APIMeta> fromJson(const QJsonValue &value);
};

// Where the bearer token comes from.
class TokenProviding
{
public:
    virtual ~TokenProviding() = default;
    // The token to send now; no Authorization header without one.
    virtual QCoro::Task<std::optional<QString>> currentToken() = 0;
    // Asked after a 401; a fresh token, or nothing when no refresh is possible.
    virtual QCoro::Task<std::optional<QString>> refreshToken() = 0;
    // A 401 ended without a fresh token.
    virtual QCoro::Task<void> handleAuthExpired() = 0;
};

// A fixed token (a workspace key, say); a 401 always ends in onExpired, which is required.
class StaticTokenProvider final : public TokenProviding
{
public:
    using ExpiredCallback = std::function<QCoro::Task<void>()>;

    StaticTokenProvider(std::optional<QString> token, ExpiredCallback onExpired)
        : token(std::move(token))
        , onExpired(std::move(onExpired))
    { }

    QCoro::Task<std::optional<QString>> currentToken() override;
    QCoro::Task<std::optional<QString>> refreshToken() override;
    QCoro::Task<void> handleAuthExpired() override;

    std::optional<QString> token;
    ExpiredCallback onExpired;
};

// Writes a dictionary of plain values (strings, finite numbers, Booleans, lists, maps, null)
// as a compact JSON object; nothing for any value without a JSON form.
std::optional<QByteArray> encodeJSONObject(const QVariantMap &object);

// The client of the cloud REST API: one request, the bearer token, one refresh after a 401,
// every failure as an APIError, and the envelope's "data" decoded as the asked type.
class APIClient
{
public:
    virtual ~APIClient() = default;

    // The 2xx reply bytes of a request; a body is sent as "application/json".
    virtual QCoro::Task<APIResult<QByteArray>> sendRaw(HTTPMethod method, QString path,
                                                       std::optional<QByteArray> body,
                                                       CancellationToken cancellation)
        = 0;
    // A GET whose 2xx reply bytes are returned as they are, without an envelope.
    virtual QCoro::Task<APIResult<QByteArray>> fetchData(QString path,
                                                         CancellationToken cancellation = {});
    // A POST of raw bytes with their own content type; the 2xx reply bytes.
    virtual QCoro::Task<APIResult<QByteArray>>
    uploadRaw(QString path, QByteArray body, QString contentType, CancellationToken cancellation);

    template<typename T>
    QCoro::Task<APIResult<T>> send(HTTPMethod method, QString path, std::optional<QByteArray> body,
                                   CancellationToken cancellation = {})
    {
        auto reply
            = co_await sendRaw(method, std::move(path), std::move(body), std::move(cancellation));
        if (!reply.ok())
            co_return reply.error();
        co_return decodeEnvelope<T>(reply.value());
    }

    template<typename T>
    QCoro::Task<APIResult<T>> upload(QString path, QByteArray body, QString contentType,
                                     CancellationToken cancellation = {})
    {
        auto reply = co_await uploadRaw(std::move(path), std::move(body), std::move(contentType),
                                        std::move(cancellation));
        if (!reply.ok())
            co_return reply.error();
        co_return decodeEnvelope<T>(reply.value());
    }

    template<typename T>
    QCoro::Task<APIResult<T>> get(QString path, CancellationToken cancellation = {})
    {
        return send<T>(HTTPMethod::Get, std::move(path), std::nullopt, std::move(cancellation));
    }

    // One page of a list: its records, and where the list goes on (the meta's "next_cursor";
    // none on its last page).
    template<typename T> struct Page
    {
        T data;
        std::optional<QString> nextCursor;
    };
    template<typename T>
    QCoro::Task<APIResult<Page<T>>> getPage(QString path, CancellationToken cancellation = {})
    {
        auto reply = co_await sendRaw(HTTPMethod::Get, std::move(path), std::nullopt,
                                      std::move(cancellation));
        if (!reply.ok())
            co_return reply.error();
        auto data = decodeEnvelope<T>(reply.value());
        if (!data.ok())
            co_return data.error();
        co_return Page<T> {std::move(data.value()), nextCursorOf(reply.value())};
    }

    // A body without a JSON form fails the call before anything is sent.
    template<typename T>
    QCoro::Task<APIResult<T>> post(QString path, QVariantMap json,
                                   CancellationToken cancellation = {})
    {
        auto body = encodeJSONObject(json);
        if (!body)
            co_return encodingError();
        co_return co_await send<T>(HTTPMethod::Post, std::move(path), std::move(*body),
                                   std::move(cancellation));
    }

    // A 2xx reply as T: zero bytes for EmptyResponse, else the envelope's "data".
    template<typename T> static APIResult<T> decodeEnvelope(const QByteArray &bytes)
    {
        if constexpr (std::is_same_v<T, EmptyResponse>) {
            if (bytes.isEmpty())
                return EmptyResponse {};
        }
        auto data = envelopeData(bytes);
        if (!data)
            return APIError::decoding();
        // The data is read as a page: one record that does not read costs itself.
        const PageReading page;
        auto decoded = JsonDecoding<T>::decode(*data);
        if (!decoded)
            return APIError::decoding();
        return std::move(*decoded);
    }

    static APIError encodingError();
    // The "next_cursor" of a well-formed envelope's meta.
    static std::optional<QString> nextCursorOf(const QByteArray &bytes);

protected:
    static APIError unsupported(const QString &message);

private:
    // The "data" member of a well-formed envelope whose "meta", when present, reads.
    static std::optional<QJsonValue> envelopeData(const QByteArray &bytes);
};

// The client over QNetworkAccessManager. Shared, and unchanged after construction.
class URLSessionAPIClient final : public APIClient
{
public:
    // `timeout` bounds each request as a whole, on `sleeper`.
    URLSessionAPIClient(QUrl baseURL, std::shared_ptr<TokenProviding> tokens,
                        QNetworkAccessManager *session, Sleeper &sleeper,
                        std::chrono::milliseconds timeout);

    QCoro::Task<APIResult<QByteArray>> sendRaw(HTTPMethod method, QString path,
                                               std::optional<QByteArray> body,
                                               CancellationToken cancellation) override;
    QCoro::Task<APIResult<QByteArray>> fetchData(QString path,
                                                 CancellationToken cancellation = {}) override;
    QCoro::Task<APIResult<QByteArray>> uploadRaw(QString path, QByteArray body, QString contentType,
                                                 CancellationToken cancellation) override;

    QUrl baseURL() const { return m_baseURL; }

private:
    struct Reply
    {
        int status = 0;
        QByteArray bytes;
    };

    QCoro::Task<APIResult<QByteArray>> perform(HTTPMethod method, QString path,
                                               std::optional<QByteArray> body, QString contentType,
                                               CancellationToken cancellation);
    QCoro::Task<APIResult<Reply>> attempt(HTTPMethod method, QString path,
                                          std::optional<QByteArray> body, QString contentType,
                                          CancellationToken cancellation);

    const QUrl m_baseURL;
    const std::shared_ptr<TokenProviding> m_tokens;
    const QPointer<QNetworkAccessManager> m_session;
    Sleeper &m_sleeper;
    const std::chrono::milliseconds m_timeout;
};

} // namespace TallowinKit
