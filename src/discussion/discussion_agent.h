#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ProviderRegistry;

// One agent of the workspace roster as the agents list returns it.
struct DiscussionAgent
{
    struct HostedBy
    {
        QString hostId;
        QString name;
        std::optional<QString> platform;
        bool operator==(const HostedBy &) const = default;
    };
    struct Remote
    {
        QString roomId;
        std::optional<QString> lastCheckedInAt;
        QString state;
        bool operator==(const Remote &) const = default;
    };

    QString id;
    QString agentId;
    QString displayName;
    std::optional<QString> status;
    std::optional<QString> lastSeenAt;
    std::optional<QString> checkedInAt;
    std::optional<QString> effectiveStatus;
    std::optional<QString> kind;
    std::optional<QString> model;
    std::optional<QString> avatarColor;
    std::optional<QStringList> roles;
    std::optional<QString> reasoningEffort;
    std::optional<HostedBy> hostedBy;
    std::optional<Remote> remote;

    bool operator==(const DiscussionAgent &) const = default;

    bool isOnline() const { return effectiveStatus == QStringLiteral("online"); }
    // The kind trimmed and lowercased when it is an agent CLI kind.
    std::optional<QString> cliKind() const;
    // The kind lowercased when the provider registry lists it as an in-app provider.
    std::optional<QString> embeddedProviderKind(const ProviderRegistry &providers) const;
    // The kind lowercased when the provider registry lists it as a cloud provider.
    std::optional<QString> cloudProviderKind(const ProviderRegistry &providers) const;

    // Strict: a missing required member or a member of the wrong type gives nothing.
    static std::optional<DiscussionAgent> fromJson(const QJsonValue &value);
};

// Whether a kind names an inference provider whose registry row is a cloud or embedded one.
using ProviderKindCheck = std::function<bool(const QString &kind)>;

// The agents that take part in discussions: no "all"/"human" pseudo-rows, only known kinds,
// and one agent per canonical id (online first, then the later last_seen_at, then the one
// whose id is already canonical).
QList<DiscussionAgent> participantAgents(const QList<DiscussionAgent> &agents,
                                         const ProviderKindCheck &isProviderKind = {});
