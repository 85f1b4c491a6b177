#pragma once

#include <QList>
#include <QString>

#include <optional>

// Where workspace credentials live in the keyring. Two services keep the two scopes apart: the
// shared scope ".v1", used when a team identifier is configured, and the development scope
// ".v1.dev", always read as the fallback. Linux keyrings have no access groups, so the group
// only chooses the scopes; it is never written into an item.
struct KeychainStore
{
    struct Scope
    {
        QString service;
        std::optional<QString> accessGroup;
        friend bool operator==(const Scope &, const Scope &) = default;
    };

    // The keyring attributes that find one item.
    struct Query
    {
        QString service;
        QString account;
        std::optional<QString> accessGroup;
        friend bool operator==(const Query &, const Query &) = default;
    };

    static inline const QString sharedService = QStringLiteral("com.tallowin.credential.v1");
    static inline const QString developmentService
        = QStringLiteral("com.tallowin.credential.v1.dev");

    // The shared group made from the configured `TallowinTeamID`: none when the value is
    // absent, empty or still an unexpanded build variable ("$(...").
    static std::optional<QString> sharedAccessGroup(const std::optional<QString> &teamID);

    // The store the application writes with: the shared scope when there is a group.
    static KeychainStore forAccessGroup(const std::optional<QString> &accessGroup);

    // The scopes read, in order: the shared one first when there is a group, then development.
    static QList<Scope> scopes(const std::optional<QString> &accessGroup);

    // The query of an account in the given scope, or in the store's own scope.
    Query baseQuery(const QString &account, const std::optional<Scope> &scope = std::nullopt) const;

    std::optional<QString> accessGroup;
    QString serviceId = developmentService;
};
