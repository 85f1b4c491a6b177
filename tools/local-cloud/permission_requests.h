#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace LocalCloud {

class CloudState;

// Agents' permission requests, per workspace. Reach it as state.area<PermissionRequests>().
class PermissionRequests
{
public:
    // An agent asks (the test hook for what the agents' runtime does); announces it in the log.
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &agentId,
                       const QString &action, const QString &detail, qint64 ttlSeconds = 300);

    QHash<QString, QList<QJsonObject>> requests;
};

} // namespace LocalCloud
