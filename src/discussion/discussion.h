#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One discussion of the workspace as the discussions list returns it. The shared client
// library's `TallowinKit::Discussion` is its twin and is never converted into it.
struct Discussion
{
    QString id;
    QString name;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> purpose;

    bool operator==(const Discussion &) const = default;

    // Strict: a missing id or name, or a member of the wrong type, gives nothing.
    static std::optional<Discussion> fromJson(const QJsonValue &value);
};
