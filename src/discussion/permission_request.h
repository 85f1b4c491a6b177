#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// An agent's request for permission to act, with its decision, as the workspace API returns
// it. The shared client library's `TallowinKit::PermissionRequest` is its twin, kept apart.
struct PermissionRequest
{
    QString id;
    QString workspaceId;
    QString agentId;
    QString action;
    QString detail;
    QStringList options;
    QString risk;
    QString status;
    QString effectiveStatus;
    std::optional<QString> decision;
    std::optional<QString> reason;
    std::optional<QString> decidedBy;
    std::optional<QString> decidedAt;
    QString expiresAt;
    QString createdAt;

    bool operator==(const PermissionRequest &) const = default;

    static std::optional<PermissionRequest> fromJson(const QJsonValue &value);
};
