/*
 * Sends HTTP requests for the kit and turns each outcome into bytes or an APIError. A public call
 * on the network client goes through perform, which runs attempt once, and a second time when a
 * 401 is followed by a token refresh. attempt builds the request, waits for the reply under a
 * timer and a cancellation callback, and hands back the status with the body; perform alone
 * decides what the status means. The JSON helpers work on either side of that path: QVariant maps
 * are checked and encoded before sending, and "data" and "meta" are read out of the reply envelope
 * afterwards.
 */
#include "api_client.h"

#include "json_body_reading.h"
#include "kit_logging.h"
#include "network_reply.h"
#include "url_encoding.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace TallowinKit {

QByteArray rawValue(HTTPMethod method)
{
    switch (method) {
    case HTTPMethod::Get:
        return "GET";
    case HTTPMethod::Post:
        return "POST";
    case HTTPMethod::Patch:
        return "PATCH";
    case HTTPMethod::Delete:
        return "DELETE";
    }
    // Reached only by a value outside the four enumerators, since every case above returns.
    return "GET";
}

std::optional<HTTPMethod> httpMethodFromRawValue(const QString &raw)
{
    for (auto method : {HTTPMethod::Get, HTTPMethod::Post, HTTPMethod::Patch, HTTPMethod::Delete}) {
        // The temporary byte array lives until the whole comparison ends, so the view over it
        // stays valid. "get" matches nothing, because case counts.
        if (raw == QLatin1String(rawValue(method)))
            return method;
    }
    return std::nullopt;
}

std::optional<APIMeta> APIMeta::fromJson(const QJsonValue &value)
{
    StrictObject r(value);
    APIMeta meta;
    meta.request_id = r.requiredString(QStringLiteral("request_id"));
    meta.workspace_id = r.optionalString(QStringLiteral("workspace_id"));
    meta.next_cursor = r.optionalString(QStringLiteral("next_cursor"));
    return r.finish(std::move(meta));
}

QCoro::Task<std::optional<QString>> StaticTokenProvider::currentToken()
{
    // A copy: QCoro moves what co_return names, and the token must survive for the next call.
    std::optional<QString> copy = token;
    co_return copy;
}

// Always empty, which sends a 401 in perform straight to handleAuthExpired without a second
// attempt.
QCoro::Task<std::optional<QString>> StaticTokenProvider::refreshToken()
{
    co_return std::nullopt;
}

QCoro::Task<void> StaticTokenProvider::handleAuthExpired()
{
    // Called without a check: an empty std::function would throw std::bad_function_call here.
    co_await onExpired();
}

namespace {

// Declared ahead because objectOf and jsonOf call each other for nested maps.
std::optional<QJsonValue> jsonOf(const QVariant &value);

// Returns the value unchanged after walking it to the bottom. One non-finite number at any depth
// rejects the whole value: an array of 1 and NaN gives nullopt, where Qt's JSON writer would have
// put null in its place.
std::optional<QJsonValue> jsonOfJson(const QJsonValue &value)
{
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        return std::nullopt;
    if (value.isArray()) {
        for (const auto &element : value.toArray()) {
            if (!jsonOfJson(element))
                return std::nullopt;
        }
    }
    if (value.isObject()) {
        for (const auto &member : value.toObject()) {
            if (!jsonOfJson(member))
                return std::nullopt;
        }
    }
    return value;
}

// All or nothing: the first member without a JSON form discards the object, so a caller never
// sends a body with a key silently missing.
std::optional<QJsonObject> objectOf(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        auto member = jsonOf(it.value());
        if (!member)
            return std::nullopt;
        object.insert(it.key(), *member);
    }
    return object;
}

std::optional<QJsonValue> jsonOf(const QVariant &value)
{
    switch (value.typeId()) {
    // An invalid QVariant, such as a default-constructed one, is written as null rather than
    // refused.
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QJsonValue(QJsonValue::Null);
    case QMetaType::Bool:
        return QJsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        // Kept as a 64-bit integer rather than a double, so identifiers above 2^53 keep their
        // exact digits.
        return QJsonValue(value.toLongLong());
    // An unsigned 64-bit value may exceed the signed range, so it takes the double path and is
    // rounded to the nearest double once it passes 2^53.
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        return QJsonValue(number);
    }
    case QMetaType::QString:
        return QJsonValue(value.toString());
    case QMetaType::QStringList:
        return QJsonValue(QJsonArray::fromStringList(value.toStringList()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const auto &element : value.toList()) {
            auto converted = jsonOf(element);
            if (!converted)
                return std::nullopt;
            array.append(*converted);
        }
        return QJsonValue(array);
    }
    case QMetaType::QVariantMap: {
        auto object = objectOf(value.toMap());
        return object ? std::optional(QJsonValue(*object)) : std::nullopt;
    }
    case QMetaType::QVariantHash: {
        // Copied into a map so that objectOf serves both containers.
        QVariantMap map;
        const auto hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        auto object = objectOf(map);
        return object ? std::optional(QJsonValue(*object)) : std::nullopt;
    }
    case QMetaType::QJsonValue:
        return jsonOfJson(value.toJsonValue());
    case QMetaType::QJsonObject:
        return jsonOfJson(value.toJsonObject());
    case QMetaType::QJsonArray:
        return jsonOfJson(value.toJsonArray());
    // Types not listed above, QByteArray and QDateTime among them, have no JSON form here; callers
    // must convert them to strings first.
    default:
        return std::nullopt;
    }
}

// Picks the failures reported as offline() instead of a generic transport error. attempt consults
// it only when the reply gave no usable status.
bool isOfflineError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    // A transfer time-out aborts the reply; our own cancellation is told apart before this.
    case QNetworkReply::OperationCanceledError:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<QByteArray> encodeJSONObject(const QVariantMap &object)
{
    auto json = objectOf(object);
    if (!json)
        return std::nullopt;
    // An empty map encodes as "{}", so nullopt always means a value that could not be converted.
    return QJsonDocument(*json).toJson(QJsonDocument::Compact);
}

// Default for clients that implement only sendRaw: the call completes with an error and sends
// nothing.
QCoro::Task<APIResult<QByteArray>> APIClient::fetchData(QString, CancellationToken)
{
    co_return unsupported(QStringLiteral("fetchData not supported"));
}

QCoro::Task<APIResult<QByteArray>> APIClient::uploadRaw(QString, QByteArray, QString,
                                                        CancellationToken)
{
    co_return unsupported(QStringLiteral("upload not supported"));
}

APIError APIClient::unsupported(const QString &message)
{
    return APIError::server(QStringLiteral("unsupported"), message, QStringLiteral("unknown"));
}

APIError APIClient::encodingError()
{
    return APIError::server(QStringLiteral("encoding"),
                            QStringLiteral("The request could not be encoded."),
                            QStringLiteral("unknown"));
}

// Nullopt covers an unreadable body, an unreadable meta and a meta without a cursor alike. getPage
// therefore calls this only after decodeEnvelope has accepted the same bytes, which leaves "no
// further page" as the meaning.
std::optional<QString> APIClient::nextCursorOf(const QByteArray &bytes)
{
    QJsonParseError error;
    const auto document = readJsonBody(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const std::optional<APIMeta> meta
        = APIMeta::fromJson(document.object().value(QStringLiteral("meta")));
    return meta ? meta->next_cursor : std::nullopt;
}

std::optional<QJsonValue> APIClient::envelopeData(const QByteArray &bytes)
{
    QJsonParseError error;
    const auto document = readJsonBody(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto envelope = document.object();
    const auto data = envelope.constFind(QStringLiteral("data"));
    // A missing "data" fails, but a null one is present and is passed on for the decoder of the
    // asked type to judge: {"data":null} yields a null value, {} yields nullopt.
    if (data == envelope.constEnd())
        return std::nullopt;
    const auto meta = envelope.value(QStringLiteral("meta"));
    // Absent and null meta are both accepted; any other meta must read, or the data is refused
    // with it.
    if (!meta.isUndefined() && !meta.isNull() && !APIMeta::fromJson(meta))
        return std::nullopt;
    return data.value();
}

// The sleeper is held by reference and must outlive the client. The session is not owned; its
// QPointer turns null if the manager is destroyed first.
URLSessionAPIClient::URLSessionAPIClient(QUrl baseURL, std::shared_ptr<TokenProviding> tokens,
                                         QNetworkAccessManager *session, Sleeper &sleeper,
                                         std::chrono::milliseconds timeout)
    : m_baseURL(std::move(baseURL))
    , m_tokens(std::move(tokens))
    , m_session(session)
    , m_sleeper(sleeper)
    , m_timeout(timeout)
{ }

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::sendRaw(HTTPMethod method, QString path,
                                                                std::optional<QByteArray> body,
                                                                CancellationToken cancellation)
{
    return perform(method, std::move(path), std::move(body), QStringLiteral("application/json"),
                   std::move(cancellation));
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::fetchData(QString path,
                                                                  CancellationToken cancellation)
{
    // The content type can stay empty because attempt sets that header only when there is a body.
    return perform(HTTPMethod::Get, std::move(path), std::nullopt, QString(),
                   std::move(cancellation));
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::uploadRaw(QString path, QByteArray body,
                                                                  QString contentType,
                                                                  CancellationToken cancellation)
{
    return perform(HTTPMethod::Post, std::move(path), std::move(body), std::move(contentType),
                   std::move(cancellation));
}

QCoro::Task<APIResult<QByteArray>> URLSessionAPIClient::perform(HTTPMethod method, QString path,
                                                                std::optional<QByteArray> body,
                                                                QString contentType,
                                                                CancellationToken cancellation)
{
    // Arguments are copied, not moved, because a second attempt may need the same path and body.
    auto first = co_await attempt(method, path, body, contentType, cancellation);
    if (!first.ok())
        co_return first.error();
    Reply reply = first.value();
    if (reply.status == 401) {
        // The returned token is only tested for presence. The second attempt asks currentToken
        // again, so a provider must already hand out the fresh token there by the time this
        // completes.
        if (co_await m_tokens->refreshToken()) {
            auto second = co_await attempt(method, path, body, contentType, cancellation);
            if (!second.ok())
                co_return second.error();
            // No further refresh follows: a second 401 falls through to the status check below and
            // is returned as an ordinary status error.
            reply = second.value();
        } else {
            co_await m_tokens->handleAuthExpired();
            co_return APIError::unauthorized(QStringLiteral("unknown"));
        }
    }
    if (reply.status < 200 || reply.status > 299) {
        // A body that is not JSON gives a null document, whose object() is empty, so the error is
        // still built from the status.
        const auto document = QJsonDocument::fromJson(reply.bytes);
        co_return APIError::from(reply.status, APIErrorBody::fromJson(document.object()));
    }
    co_return reply.bytes;
}

// Makes one exchange. Any HTTP status, 401 and 500 included, comes back as a Reply; an APIError
// means that no complete answer was obtained or nothing was sent.
QCoro::Task<APIResult<URLSessionAPIClient::Reply>>
URLSessionAPIClient::attempt(HTTPMethod method, QString path, std::optional<QByteArray> body,
                             QString contentType, CancellationToken cancellation)
{
    const QUrl relative(path, QUrl::StrictMode);
    if (path.isEmpty() || !relative.isValid())
        co_return APIError::decoding();
    // An empty or dot-only segment would address another resource: refused before sending.
    if (!isRoutablePath(path))
        co_return APIError::decoding();
    // Standard URL resolution: with a base path of "/v1/", "agents" gives "/v1/agents" while
    // "/agents" gives "/agents".
    QNetworkRequest request(m_baseURL.resolved(relative));
    // Each call reaches the server, and replies are not stored in a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0); // the sleeper times the whole request
    refuseRedirects(request);
    if (body)
        request.setRawHeader("Content-Type", contentType.toUtf8());

    const auto token = co_await m_tokens->currentToken();
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Waiting for the token may have taken a while, so cancellation and the session are checked
    // after it, just before sending.
    if (isCancelled(cancellation))
        co_return APIError::cancelled();
    if (!m_session)
        co_return APIError::offline();

    // A custom request never gets a guessed Content-Type for a body-less POST.
    QNetworkReply *reply = body ? m_session->sendCustomRequest(request, rawValue(method), *body)
                                : m_session->sendCustomRequest(request, rawValue(method));
    const OwnedNetworkReply owned(reply);
    const QPointer<QNetworkReply> guard(reply);
    const std::shared_ptr<CollectedBody> collected = collectBody(reply);
    // Shared with the timer, which sets the flag so that its abort can be told from other endings.
    auto timedOut = std::make_shared<bool>(false);
    // A token separate from the caller's: ending the request stops the timer without cancelling
    // anything else the caller's token controls.
    const CancellationToken stopTimer = Cancellation::create();
    abortReplyAfter(m_sleeper, m_timeout, stopTimer, guard, timedOut);
    // The lambda holds a QPointer, so a cancellation arriving after the reply is deleted does
    // nothing.
    const int cancelId = cancellation ? cancellation->onCancel([guard] {
        if (guard)
            guard->abort();
    })
                                      : 0;
    ReplyEnd end(reply);
    const bool finished = co_await end;
    // Both the timer and the callback are released before any of the returns below, so neither is
    // left registered for a finished request.
    stopTimer->cancel();
    if (cancellation)
        cancellation->removeCallback(cancelId);
    if (!finished)
        co_return APIError::cancelled(); // the manager went with the reply

    // Tested before the time-out and the error code: a caller's abort also ends in
    // OperationCanceledError, which isOfflineError would report as offline.
    if (isCancelled(cancellation))
        co_return APIError::cancelled();
    // A body cut short or timed out after the head is a failure whatever the head said.
    if (*timedOut)
        co_return APIError::offline();
    if (collected->tooLarge)
        co_return APIError::tooLarge();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError ending = endingError(reply, *collected);
    // The error code alone cannot decide, because Qt also sets one for HTTP statuses such as 404,
    // and perform needs that status and body.
    if (status.isValid() && !endedInTransportFailure(ending))
        co_return Reply {status.toInt(), std::move(collected->bytes)};
    if (isOfflineError(ending))
        co_return APIError::offline();
    qCDebug(lcTallowinKit) << "transport failure" << ending;
    co_return APIError::server(QStringLiteral("transport"), QStringLiteral("Network error."),
                               QStringLiteral("unknown"));
}

} // namespace TallowinKit
