/*
 * Turns an optional team identifier into an access group, and that group into the service names
 * used for writing and the ordered scopes used for reading.
 */
#include "keychain_store.h"

std::optional<QString> KeychainStore::sharedAccessGroup(const std::optional<QString> &teamID)
{
    if (!teamID || teamID->isEmpty() || teamID->startsWith(QLatin1String("$(")))
        return std::nullopt;
    return *teamID + QStringLiteral(".com.tallowin.shared");
}

KeychainStore KeychainStore::forAccessGroup(const std::optional<QString> &accessGroup)
{
    return {accessGroup, accessGroup ? sharedService : developmentService};
}

QList<KeychainStore::Scope> KeychainStore::scopes(const std::optional<QString> &accessGroup)
{
    QList<Scope> result;
    if (accessGroup)
        result.append({sharedService, accessGroup});
    result.append({developmentService, std::nullopt});
    return result;
}

KeychainStore::Query KeychainStore::baseQuery(const QString &account,
                                              const std::optional<Scope> &scope) const
{
    // A given scope replaces both the service and the group of the store, so the two are not
    // mixed.
    if (scope)
        return {scope->service, account, scope->accessGroup};
    return {serviceId, account, accessGroup};
}
