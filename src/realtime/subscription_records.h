#pragma once

#include "api/api_envelope.h"
#include "api/artifact_ref.h"
#include "foundation/json_decoding.h"
#include "tallowin_kit/wire_records.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One event of the workspace log as a subscription page carries it, decoded strictly.
using SubscriptionEvent = TallowinKit::CoordinationEvent;

// A page of events beyond a subscriber's committed cursor. Every member is required, and an
// event that does not decode fails the whole page.
struct SubscriptionPage
{
    QString subscriber;
    QString topic;
    qint64 cursor = 0;
    QList<SubscriptionEvent> events;
    qint64 nextCursor = 0;

    static std::optional<SubscriptionPage> fromJson(const QJsonValue &value);
    bool operator==(const SubscriptionPage &) const = default;
};

// The subscriber's committed cursor after a register or commit; required, though unused.
struct SubAck
{
    qint64 committedCursor = 0;
    static std::optional<SubAck> fromJson(const QJsonValue &value);
};

// An agent this host can start, as reported with presence.
struct LaunchableAgentPayload
{
    QString agentId;
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<QString> displayName;
    bool operator==(const LaunchableAgentPayload &) const = default;
    QJsonObject toJson() const;
};

// The context usage of one agent on this host.
struct AgentUsageSnapshot
{
    QString agentId;
    std::optional<QString> model;
    std::optional<qint64> contextUsed;
    std::optional<qint64> contextWindow;
    bool operator==(const AgentUsageSnapshot &) const = default;
    QJsonObject toJson() const;
};

// One host of the workspace.
struct HostRowDto
{
    QString id;
    QString sessionId;
    static std::optional<HostRowDto> fromJson(const QJsonValue &value);
    bool operator==(const HostRowDto &) const = default;
};

// One queued host command.
struct HostCommandDto
{
    QString id;
    QString agentId;
    QString action;
    QString status;
    static std::optional<HostCommandDto> fromJson(const QJsonValue &value);
    bool operator==(const HostCommandDto &) const = default;
};

// The reply of the command calls; its id is optional and dropped.
struct CommandAck
{
    std::optional<QString> id;
    static std::optional<CommandAck> fromJson(const QJsonValue &value);
};

// The server's diagnosis of a scope or an agent.
struct DiagnoseSummary
{
    struct Finding
    {
        QString code;
        static std::optional<Finding> fromJson(const QJsonValue &value);
        bool operator==(const Finding &) const = default;
    };
    bool fault = false;
    QList<Finding> findings;
    static std::optional<DiagnoseSummary> fromJson(const QJsonValue &value);
    bool operator==(const DiagnoseSummary &) const = default;
};

// One fact of a prefix listing: the key and its value as text, or none.
struct FactEntry
{
    QString key;
    std::optional<QString> value;
    bool operator==(const FactEntry &) const = default;
};

// A prefix listing: the facts read, and whether more remained past the most pages one listing
// reads (the caller then holds only the first of them).
struct FactListing
{
    QList<FactEntry> entries;
    bool truncated = false;
    bool operator==(const FactListing &) const = default;
};

// The id a create or publish reply carries, when it carries one.
struct CreatedId
{
    std::optional<QString> id;
    static std::optional<CreatedId> fromJson(const QJsonValue &value);
};
