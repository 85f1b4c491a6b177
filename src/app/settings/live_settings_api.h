#pragma once

#include "app/settings/settings_api.h"

#include <QJsonValue>

#include <optional>

class APIClient;

// The settings API over the application's client: the server revokes the workspace's stale
// keys. The client's errors come back unchanged.
class LiveSettingsAPI final : public SettingsAPI
{
public:
    // The prune's reply: how many keys went.
    struct RevokedCount
    {
        qint64 revoked = 0;
        static std::optional<RevokedCount> fromJson(const QJsonValue &value);
    };

    explicit LiveSettingsAPI(APIClient &client);

    QCoro::Task<APIResult<int>> pruneAPIKeys(QString workspaceId) override;

private:
    APIClient &m_client;
};
