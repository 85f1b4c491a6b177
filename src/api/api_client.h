#pragma once

#include "api_envelope.h"
#include "api_result.h"
#include "foundation/json_decoding.h"
#include "http_method.h"
#include "tallowin_kit/cancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <optional>

// One REST call as a service describes it. Every id in `path` goes through
// TallowinKit::pathSegment, every cursor and query value through TallowinKit::percentEncoded.
struct APIRequest
{
    HTTPMethod method = HTTPMethod::Get;
    QString path;
    std::optional<QByteArray> body;
    bool retryOnUnauthorized = true;
    QString contentType = QStringLiteral("application/json");
    // Extra headers; one named "authorization" in any case is dropped.
    QHash<QString, QString> headers;
    // A workspace write's (WorkspaceWrite) "Idempotency-Key": the one a caller sending the same
    // intent again gave the first time, so the server does it once; empty, the client names one
    // for this request and its resends.
    QString idempotencyKey;
    TallowinKit::CancellationToken cancellation;

    static APIRequest get(QString path)
    {
        APIRequest request;
        request.path = std::move(path);
        return request;
    }
    static APIRequest withJson(HTTPMethod method, QString path, const QJsonObject &body);
};

// What services hold instead of the concrete client.
class APIClient
{
public:
    virtual ~APIClient() = default;

    // Sends a request with the authorisation and retry rules; the body of a 2xx reply.
    virtual QCoro::Task<APIResult<QByteArray>> send(APIRequest request) = 0;
    // The authorised raw GET: the body bytes of any 2xx reply, empty ones included.
    virtual QCoro::Task<APIResult<QByteArray>>
    getData(QString path, bool retryOnUnauthorized = true,
            TallowinKit::CancellationToken cancellation = {})
        = 0;

    // The typed request: the whole 2xx body decoded as `Reply` (usually APIEnvelope<T>).
    // A body that does not decode, an empty one included, fails with `decoding`.
    template<typename Reply> QCoro::Task<APIResult<Reply>> request(APIRequest request)
    {
        APIResult<QByteArray> body = co_await send(std::move(request));
        if (!body)
            co_return body.error();
        std::optional<Reply> decoded = Json::decodeBody<Reply>(body.value());
        if (!decoded)
            co_return APIError::decoding();
        co_return std::move(*decoded);
    }

    // The typed request whose reply is an APIEnvelope<Data>: its data alone.
    template<typename Data> QCoro::Task<APIResult<Data>> requestData(APIRequest apiRequest)
    {
        APIResult<APIEnvelope<Data>> reply
            = co_await request<APIEnvelope<Data>>(std::move(apiRequest));
        if (!reply)
            co_return reply.error();
        co_return std::move(reply.value().data);
    }
};
