#pragma once

#include "foundation/hook.h"

#include <QJsonObject>
#include <QSet>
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
    // The kind trimmed and lowercased when the provider registry lists it as an in-app provider.
    std::optional<QString> embeddedProviderKind(const ProviderRegistry &providers) const;
    // The kind trimmed and lowercased when the provider registry lists it as a cloud provider.
    std::optional<QString> cloudProviderKind(const ProviderRegistry &providers) const;

    // Whether this row replaces `kept` for the same identity: the online one, then the one seen
    // later (any sighting beats none), then a row whose id is already canonical.
    bool isPreferred(const DiscussionAgent &kept) const;

    // Strict: a missing required member or a member of the wrong type gives nothing.
    static std::optional<DiscussionAgent> fromJson(const QJsonValue &value);

    // A real agent: not the "all"/"human" pseudo-rows, and of an agent CLI kind, a cloud or
    // in-app provider or the server-hosted kind.
    bool takesPart(const Hook<bool(const QString &kind)> &isProviderKind) const;

    // The real agents of a roster, one per canonical id: no "all"/"human" pseudo-rows, only
    // agent CLI kinds, cloud or in-app providers and the server-hosted kind. Order not kept.
    static QList<DiscussionAgent>
    dedupedRoster(const QList<DiscussionAgent> &agents,
                  const Hook<bool(const QString &kind)> &isProviderKind = {});
};

// Whether a kind names an inference provider whose registry row is a cloud or embedded one;
// until the provider registry is built, none does.
using ProviderKindCheck = Hook<bool(const QString &kind)>;

// With a set, the agents whose canonical id is in it (in order); without one, all of them.
QList<DiscussionAgent> filterAgents(const QList<DiscussionAgent> &agents,
                                    const std::optional<QSet<QString>> &allowed);
