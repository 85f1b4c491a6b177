#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One agent's roles in a dispatch template.
struct DispatchTemplateRoleAssignment
{
    QString agentId;
    QStringList roles;

    bool operator==(const DispatchTemplateRoleAssignment &) const = default;
    static std::optional<DispatchTemplateRoleAssignment> fromJson(const QJsonValue &value);
};

// A routing preset saved in the workspace: a coordinator, a purpose, role assignments and the
// mentions a dispatch starts with. `id` names it when it is applied.
struct DispatchTemplate
{
    QString id;
    QString name;
    std::optional<QString> coordinatorAgentId;
    std::optional<QString> purpose;
    QList<DispatchTemplateRoleAssignment> roleAssignments;
    QStringList defaultMentions;

    bool operator==(const DispatchTemplate &) const = default;
    // Strict: "role_assignments" and "default_mentions" must be present (they may be empty).
    static std::optional<DispatchTemplate> fromJson(const QJsonValue &value);
};
