#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One discussion of the workspace as the discussions list returns it ("disc_" ids). The shared
// client library's `TallowinKit::Discussion` is its twin and is never converted into it.
struct Discussion
{
    QString id;
    QString workspaceId;
    QString name;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> purpose;
    QString createdAt;
    QString updatedAt;

    bool operator==(const Discussion &) const = default;

    // Strict: a missing required member or a member of the wrong type gives nothing.
    static std::optional<Discussion> fromJson(const QJsonValue &value);
};
