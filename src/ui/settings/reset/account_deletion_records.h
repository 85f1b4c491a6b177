#pragma once

#include "foundation/json_decoding.h"

#include <QList>
#include <QString>

#include <optional>

// What deleting the account does to each workspace the user belongs to. Its entries are the one
// reply written in camelCase ("workspaceId", "toName"); they are read by those exact keys.
struct AccountDeletionPlanDTO
{
    // A workspace that passes to another member, who becomes its owner.
    struct Transfer
    {
        QString workspaceId;
        QString name;
        QString toUserId;
        std::optional<QString> toName;

        static std::optional<Transfer> fromJson(const QJsonValue &value);
        bool operator==(const Transfer &) const = default;
    };

    struct Workspace
    {
        QString workspaceId;
        QString name;

        static std::optional<Workspace> fromJson(const QJsonValue &value);
        bool operator==(const Workspace &) const = default;
    };

    QList<Transfer> transfer;
    // Deleted because nobody else is in them.
    QList<Workspace> remove;
    // Left while their other owner keeps them.
    QList<Workspace> leave;

    static std::optional<AccountDeletionPlanDTO> fromJson(const QJsonValue &value);
    bool operator==(const AccountDeletionPlanDTO &) const = default;
};

// The account's deletion as the server keeps it: the pending schedule (snake_case keys; absent
// or null when none) and the plan.
struct AccountDeletionStateDTO
{
    struct Scheduled
    {
        // Kept, never shown.
        QString requestedAt;
        QString purgeAt;

        static std::optional<Scheduled> fromJson(const QJsonValue &value);
        bool operator==(const Scheduled &) const = default;
    };

    std::optional<Scheduled> scheduled;
    AccountDeletionPlanDTO plan;

    static std::optional<AccountDeletionStateDTO> fromJson(const QJsonValue &value);
    bool operator==(const AccountDeletionStateDTO &) const = default;
};
