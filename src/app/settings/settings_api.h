#pragma once

#include "api/api_result.h"

#include <QCoroTask>
#include <QString>

// What the settings ask of the cloud beyond the workspace session: revoking a workspace's
// stale API keys. The live form over the API client belongs with the rooms settings.
class SettingsAPI
{
public:
    virtual ~SettingsAPI() = default;
    // The number of the workspace's API keys the server revoked.
    virtual QCoro::Task<APIResult<int>> pruneAPIKeys(QString workspaceId) = 0;
};

// Until the live form exists: revokes nothing.
class NullSettingsAPI final : public SettingsAPI
{
public:
    QCoro::Task<APIResult<int>> pruneAPIKeys(QString) override { co_return 0; }
};
