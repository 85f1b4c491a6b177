#pragma once

#include "json_value.h"

#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <optional>

namespace TallowinKit {

// The library's records of the cloud API. Fields carry their wire key names; timestamps stay
// ISO-8601 text until a caller needs an instant. Reading is strict: a missing or mistyped
// required member fails the record (PermissionRequest alone has defaults).

struct WorkspaceDTO
{
    QString id;
    QString name;
    std::optional<QString> slug;
    std::optional<QString> role;
    std::optional<QString> coordinator_agent_id;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static std::optional<WorkspaceDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const WorkspaceDTO &, const WorkspaceDTO &) = default;
};

struct AgentDTO
{
    struct HostedBy
    {
        QString host_id;
        QString name;
        std::optional<QString> platform;

        static std::optional<HostedBy> fromJson(const QJsonValue &value);
        friend bool operator==(const HostedBy &, const HostedBy &) = default;
    };

    struct Remote
    {
        QString room_id;
        std::optional<QString> last_checked_in_at;
        QString state;

        // Anything but exactly "revoked".
        bool isActive() const { return state != QLatin1String("revoked"); }
        static std::optional<Remote> fromJson(const QJsonValue &value);
        friend bool operator==(const Remote &, const Remote &) = default;
    };

    QString id;
    QString agent_id;
    QString display_name;
    std::optional<QString> status;
    std::optional<QString> last_seen_at;
    std::optional<QString> effective_status;
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<QString> avatar_color;
    std::optional<QStringList> roles;
    std::optional<QString> reasoning_effort;
    std::optional<HostedBy> hosted_by;
    std::optional<Remote> remote;

    // The coding tools' kinds (`CodingToolKinds`).
    static QSet<QString> launchableKinds();

    // A real agent id (not "all" or "human") that has a non-blank kind.
    bool isParticipant() const;
    // As isParticipant, and the trimmed, lower-cased kind is in the set when one is given.
    bool isParticipant(const std::optional<QSet<QString>> &recognizedKinds) const;
    // The kind, trimmed, is not empty.
    bool hasKind() const;
    bool isReal() const { return hasKind(); }
    // effective_status is exactly "online".
    bool isOnline() const;
    // The trimmed, lower-cased kind when the list holds it.
    std::optional<QString> kindIn(const QStringList &kinds) const;
    std::optional<QString> serverHostedKind() const;
    std::optional<QString> remoteKind() const;
    std::optional<QString> localKind() const;

    static std::optional<AgentDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const AgentDTO &, const AgentDTO &) = default;
};

struct CoordinationEvent
{
    QString id;
    std::optional<QString> workspace_id;
    QString topic;
    QString type;
    std::optional<QString> subject_object_id;
    std::optional<QString> actor_id;
    QString source;
    std::optional<JSONValue> payload;
    qint64 seq = 0;
    QString created_at;
    std::optional<QString> parent_id;
    std::optional<qint64> reply_count;
    std::optional<QString> context_query;

    static std::optional<CoordinationEvent> fromJson(const QJsonValue &value);
    // Required members always; optional ones only when present (never null).
    QJsonObject toJson() const;
    friend bool operator==(const CoordinationEvent &, const CoordinationEvent &) = default;
};

struct EventListResult
{
    QList<CoordinationEvent> events;
    qint64 next_cursor = 0;
    std::optional<qint64> oldest_cursor;
    std::optional<bool> has_older;

    static std::optional<EventListResult> fromJson(const QJsonValue &value);
    friend bool operator==(const EventListResult &, const EventListResult &) = default;
};

struct Discussion
{
    QString id;
    QString name;
    std::optional<QString> coordinator_agent_id;
    std::optional<QString> purpose;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;

    static std::optional<Discussion> fromJson(const QJsonValue &value);
    friend bool operator==(const Discussion &, const Discussion &) = default;
};

struct PermissionRequest
{
    QString id;
    QString agent_id;
    QString action;
    QString detail;
    QStringList options;
    QString risk = QStringLiteral("medium");
    QString status = QStringLiteral("pending");
    // Defaults to "pending" itself, never to `status`.
    QString effective_status = QStringLiteral("pending");
    std::optional<QString> decision;
    std::optional<QString> reason;
    std::optional<QString> expires_at;
    std::optional<QString> created_at;
    bool audit = false;

    bool isPending() const { return effective_status == QLatin1String("pending"); }
    // Pending and not an audit-only entry.
    bool needsHumanDecision() const { return isPending() && !audit; }

    static std::optional<PermissionRequest> fromJson(const QJsonValue &value);
    friend bool operator==(const PermissionRequest &, const PermissionRequest &) = default;
};

struct MemoryObjectDTO
{
    QString id;
    std::optional<QString> type;
    std::optional<QString> kind;
    std::optional<QString> title;
    std::optional<JSONValue> content;
    std::optional<QString> updated_at;

    static std::optional<MemoryObjectDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const MemoryObjectDTO &, const MemoryObjectDTO &) = default;
};

struct RoomDTO
{
    struct TaskRollup
    {
        qint64 total = 0;
        qint64 done = 0;
        qint64 active = 0;
        qint64 blocked = 0;
        qint64 failed = 0;
        qint64 unassigned = 0;
        std::optional<QStringList> agent_ids;

        // agent_ids in canonical form, order and repeats kept.
        QStringList agentIDs() const;
        static std::optional<TaskRollup> fromJson(const QJsonValue &value);
        friend bool operator==(const TaskRollup &, const TaskRollup &) = default;
    };

    QString id;
    std::optional<QString> name;
    std::optional<QString> subtitle;
    std::optional<QString> objective;
    std::optional<QString> status;
    std::optional<QString> updated_at;
    std::optional<TaskRollup> tasks;

    // The objective's non-empty lines, each trimmed of spaces and tabs.
    QStringList objectiveLines() const;
    // The subtitle, or the objective lines the title does not already show.
    std::optional<QString> displayDetail() const;
    // The trimmed name, else the first objective line, else "Untitled room".
    QString roomDisplayTitle() const;
    // The roll-up's agent ids as canonical kinds; empty without a roll-up.
    QStringList assignedAgentKinds() const;

    static std::optional<RoomDTO> fromJson(const QJsonValue &value);
    friend bool operator==(const RoomDTO &, const RoomDTO &) = default;
};

} // namespace TallowinKit
