/*
 * Sends the prune request as a JSON POST through the shared client and hands on the number the
 * server reports.
 */
#include "live_settings_api.h"

#include "api/api_client.h"
#include "foundation/json_decoding.h"

#include <QJsonDocument>
#include <QJsonObject>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

std::optional<LiveSettingsAPI::RevokedCount>
LiveSettingsAPI::RevokedCount::fromJson(const QJsonValue &value)
{
    Json::ObjectReader r(value);
    RevokedCount count {r.required<qint64>(QLatin1String("revoked"))};
    return r.finish(std::move(count));
}

LiveSettingsAPI::LiveSettingsAPI(APIClient &client)
    : m_client(client)
{ }

// `workspaceId` is taken by value, and `request` is a local, so both live in the coroutine's frame
// across the wait.
QCoro::Task<APIResult<int>> LiveSettingsAPI::pruneAPIKeys(QString workspaceId)
{
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = QStringLiteral("/api/api-keys/prune");
    request.body = QJsonDocument(QJsonObject {{QStringLiteral("workspace_id"), workspaceId}})
                       .toJson(QJsonDocument::Compact);
    const APIResult<RevokedCount> reply = co_await m_client.requestData<RevokedCount>(request);
    if (!reply)
        co_return reply.error();
    // The reply is decoded as qint64 but the interface answers int, so the count has to fit an
    // int.
    co_return int(reply->revoked);
}
