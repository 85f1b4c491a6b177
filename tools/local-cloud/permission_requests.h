#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <optional>

namespace LocalCloud {

class CloudState;

// Agents' permission requests, per workspace. Reach it as state.area<PermissionRequests>().
class PermissionRequests
{
public:
    // An agent asks (the test hook for what the agents' runtime does); announces it in the log,
    // about `subjectObjectId` when the agent works in a room or discussion (its decision too).
    QJsonObject create(CloudState &state, const QString &workspaceId, const QString &agentId,
                       const QString &action, const QString &detail, qint64 ttlSeconds = 300,
                       const std::optional<QString> &subjectObjectId = std::nullopt);

    QHash<QString, QList<QJsonObject>> requests;
    // Request id -> the subject its events carry.
    QHash<QString, QString> subjects;
};

} // namespace LocalCloud
