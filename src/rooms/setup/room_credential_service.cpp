#include "rooms/setup/room_credential_service.h"

#include "foundation/json_decoding.h"
#include "rooms/setup/room_listing_requests.h"

namespace {

constexpr int nameLimit = 80;

} // namespace

std::optional<IncomingWebhookDTO> IncomingWebhookDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    IncomingWebhookDTO hook {
        .id = reader.required<QString>(QLatin1String("id")),
        .room_id = reader.required<QString>(QLatin1String("room_id")),
        .name = reader.required<QString>(QLatin1String("name")),
        .state = reader.required<QString>(QLatin1String("state")),
        .revoked_reason = reader.optional<QString>(QLatin1String("revoked_reason")),
        .created_at = reader.required<QString>(QLatin1String("created_at")),
        .rotated_at = reader.optional<QString>(QLatin1String("rotated_at")),
        .revoked_at = reader.optional<QString>(QLatin1String("revoked_at")),
        .last_accepted_at = reader.optional<QString>(QLatin1String("last_accepted_at")),
        .accepted_count = reader.required<qint64>(QLatin1String("accepted_count")),
        .rejected_count = reader.required<qint64>(QLatin1String("rejected_count"))};
    return reader.finish(std::move(hook));
}

std::optional<IncomingWebhookCreatedDTO>
IncomingWebhookCreatedDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    IncomingWebhookCreatedDTO created {
        reader.required<IncomingWebhookDTO>(QLatin1String("webhook")),
        reader.required<QString>(QLatin1String("url"))};
    return reader.finish(std::move(created));
}

std::optional<IncomingWebhookRevokedDTO>
IncomingWebhookRevokedDTO::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader(value);
    IncomingWebhookRevokedDTO revoked {
        reader.required<IncomingWebhookDTO>(QLatin1String("webhook"))};
    return reader.finish(std::move(revoked));
}

QCoro::Task<APIResult<QList<IncomingWebhookDTO>>> IncomingWebhookService::list(QString workspaceId,
                                                                               QString roomId)
{
    APIRequest request = roomListingRequest(
        HTTPMethod::Get, roomListingPath(workspaceId, roomId, QStringLiteral("webhooks")));
    co_return co_await m_api.requestData<QList<IncomingWebhookDTO>>(std::move(request));
}

QCoro::Task<APIResult<IncomingWebhookCreatedDTO>>
IncomingWebhookService::create(QString workspaceId, QString roomId, QString name)
{
    APIRequest request = roomListingRequest(
        HTTPMethod::Post, roomListingPath(workspaceId, roomId, QStringLiteral("webhooks")),
        QJsonObject {{QStringLiteral("name"), name}});
    co_return co_await m_api.requestData<IncomingWebhookCreatedDTO>(std::move(request));
}

QCoro::Task<APIResult<IncomingWebhookCreatedDTO>>
IncomingWebhookService::rotate(QString workspaceId, QString roomId, QString webhookId)
{
    APIRequest request
        = roomListingRequest(HTTPMethod::Post,
                             roomListingItemPath(workspaceId, roomId, QStringLiteral("webhooks"),
                                                 webhookId, QStringLiteral("rotate")));
    co_return co_await m_api.requestData<IncomingWebhookCreatedDTO>(std::move(request));
}

QCoro::Task<APIResult<IncomingWebhookDTO>>
IncomingWebhookService::revoke(QString workspaceId, QString roomId, QString webhookId)
{
    APIRequest request
        = roomListingRequest(HTTPMethod::Post,
                             roomListingItemPath(workspaceId, roomId, QStringLiteral("webhooks"),
                                                 webhookId, QStringLiteral("revoke")));
    const APIResult<IncomingWebhookRevokedDTO> reply
        = co_await m_api.requestData<IncomingWebhookRevokedDTO>(std::move(request));
    if (!reply)
        co_return reply.error();
    co_return reply.value().webhook;
}

std::optional<QString> collapsedWhitespace(const QString &name)
{
    return collapsedRoomListingName(name, nameLimit);
}

QString incomingWebhookErrorText(const APIError &error, bool listCall)
{
    static const RoomListingErrorTexts texts {
        {QStringLiteral("webhook_limit"), QStringLiteral("room_inactive"),
         QStringLiteral("not_a_room"), QStringLiteral("workspace_pending_deletion"),
         QStringLiteral("webhook_revoked")},
        QStringLiteral("Only a workspace admin or owner can manage incoming webhooks."),
        QStringLiteral("Incoming webhooks aren't available in this workspace yet."),
        QStringLiteral("That webhook or room no longer exists.")};
    return roomListingErrorText(error, listCall, texts);
}
