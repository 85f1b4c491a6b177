#pragma once

#include "agents/admin/discussion_agent.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What a roster row carries besides its agent id and name, each field named where a test sets
// it: `rosterAgent("ada", "Ada", {.kind = "claude", .status = "online"})`.
struct RosterAgentFields
{
    // The row's own id (none: the row has none, as a row built in memory).
    std::optional<QString> rowId;
    std::optional<QString> kind;
    // The effective status ("online", "offline", ...; none: never reported).
    std::optional<QString> status;
    std::optional<QString> lastSeenAt;
    std::optional<QString> model;
    std::optional<QString> avatarColor;
    std::optional<QStringList> roles;
    std::optional<QString> reasoningEffort;
    std::optional<DiscussionAgent::HostedBy> hostedBy;
    std::optional<DiscussionAgent::Remote> remote;
};

// "online" or "offline", as the server reports a row's effective status.
inline QString onlineOrOffline(bool online)
{
    return online ? QStringLiteral("online") : QStringLiteral("offline");
}

// An agent of a roster: its id, its display name and the fields the test gives.
inline DiscussionAgent rosterAgent(const QString &id, const QString &name, RosterAgentFields fields)
{
    return DiscussionAgent {.id = fields.rowId.value_or(QString()),
                            .agentId = id,
                            .displayName = name,
                            .lastSeenAt = std::move(fields.lastSeenAt),
                            .effectiveStatus = std::move(fields.status),
                            .kind = std::move(fields.kind),
                            .model = std::move(fields.model),
                            .avatarColor = std::move(fields.avatarColor),
                            .roles = std::move(fields.roles),
                            .reasoningEffort = std::move(fields.reasoningEffort),
                            .hostedBy = std::move(fields.hostedBy),
                            .remote = std::move(fields.remote)};
}

// An agent of a roster: its id, its display name and, when given, its status.
inline DiscussionAgent rosterAgent(const QString &id, const QString &name,
                                   const QString &status = {})
{
    return rosterAgent(id, name,
                       {.status = status.isEmpty() ? std::nullopt : std::optional(status)});
}

// The stand-in's stored row of an agent (`ProgramTest::Cloud::agents`): "agt_<id>", its agent id,
// name and coding tool.
inline QJsonObject standInAgentRow(const QString &id, const QString &name, const QString &kind)
{
    return {{"id", "agt_" + id},
            {"agent_id", id},
            {"display_name", name},
            {"kind", kind},
            {"created_at", "2026-03-01T12:00:00Z"}};
}
