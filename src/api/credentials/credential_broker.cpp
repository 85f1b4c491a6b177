/*
 * Keeps workspace credentials in the keyring as JSON, one entry per service and account. The
 * account string ties the operations together: the same workspace, client and agent must produce
 * the same string, or a stored entry is not found again. Reading tries the keychain scopes in
 * order, while storing and removing one credential work on a single query. Failures come back as
 * values, with keyring statuses translated by BrokerError.
 */
#include "credential_broker.h"

#include "credentials_logging.h"

CredentialBroker::CredentialBroker(KeychainStore keychain, Keyring keyring)
    : m_keychain(std::move(keychain))
    , m_keyring(std::move(keyring))
{ }

// Client and agent are lower-cased, the workspace id is kept as given: "ws1", "Cursor" and "A7"
// give "ws1:cursor:agent:a7"; without an agent it is "ws1:cursor".
QString CredentialBroker::account(const QString &workspaceId, const QString &client,
                                  const std::optional<QString> &agentId)
{
    QString result = workspaceId + QLatin1Char(':') + client.toLower();
    if (agentId && !agentId->toLower().isEmpty())
        result += QStringLiteral(":agent:") + agentId->toLower();
    return result;
}

bool CredentialBroker::usesAgentScope(const std::optional<QString> &agentId, const QString &client)
{
    if (!agentId)
        return false;
    const QString agent = agentId->trimmed().toLower();
    // An agent id that merely repeats the client is not a scope of its own: " Cursor " with client
    // "cursor" gives false, "a7" gives true.
    return !agent.isEmpty() && agent != client.trimmed().toLower();
}

QString CredentialBroker::itemLabel(const QString &workspaceId)
{
    // Shows just the first eight characters of the id; lookups go by service and account, so
    // labels may coincide.
    return QStringLiteral("Tallowin workspace credential (%1)").arg(workspaceId.left(8));
}

CredentialLoad CredentialBroker::load(const QString &account) const
{
    for (const KeychainStore::Scope &scope : KeychainStore::scopes(m_keychain.accessGroup)) {
        const KeychainStore::Query query = m_keychain.baseQuery(account, scope);
        const KeyringLookup found = m_keyring.find(query.service, query.account);
        if (found.status == KeyringStatus::success && found.data) {
            auto decoded = WorkspaceCredential::fromJson(*found.data);
            if (auto *failure = std::get_if<CredentialDecodeError>(&decoded)) {
                qCWarning(lcCredentials)
                    << "[credential] stored record does not decode:" << failure->reason;
                // A damaged record ends the search, so it is reported rather than hidden by an
                // entry in a later scope.
                return *failure;
            }
            return std::get<WorkspaceCredential>(decoded);
        }
        if (found.status == KeyringStatus::success || found.status == KeyringStatus::itemNotFound)
            continue;
        // Any other failure stops at once; going on could report a locked keyring as a missing
        // credential.
        return BrokerError::fromKeyring(m_keyring, found.status);
    }
    return BrokerError(BrokerError::Kind::CredentialMissing);
}

std::optional<BrokerError> CredentialBroker::store(const WorkspaceCredential &credential,
                                                   const std::optional<QString> &account) const
{
    const KeychainStore::Query query
        = m_keychain.baseQuery(account.value_or(credential.workspaceId));
    const QByteArray data = credential.toJson();
    qint32 status = m_keyring.update(query.service, query.account, data);
    // Updating first replaces an existing entry in place. Only when there is none is it added, and
    // the add's status then decides the result.
    if (status == KeyringStatus::itemNotFound)
        status
            = m_keyring.add(query.service, query.account, itemLabel(credential.workspaceId), data);
    if (status == KeyringStatus::success)
        return std::nullopt;
    qCWarning(lcCredentials) << "[credential] storing failed with" << status;
    return BrokerError::fromKeyring(m_keyring, status);
}

std::optional<BrokerError>
CredentialBroker::removeAgentCredential(const QString &workspaceId, const QString &client,
                                        const std::optional<QString> &agentId) const
{
    return remove(account(workspaceId, client, agentId));
}

std::optional<BrokerError> CredentialBroker::remove(const QString &account) const
{
    const KeychainStore::Query query = m_keychain.baseQuery(account);
    const qint32 status = m_keyring.remove(query.service, query.account);
    // An entry that is already gone counts as removed, so repeating the call succeeds.
    if (status == KeyringStatus::success || status == KeyringStatus::itemNotFound)
        return std::nullopt;
    return BrokerError::fromKeyring(m_keyring, status);
}

void CredentialBroker::removeAll(const std::optional<QString> &accessGroup) const
{
    // Clears by service, whatever the account, for the group passed in rather than the broker's
    // own; no outcome is reported.
    for (const KeychainStore::Scope &scope : KeychainStore::scopes(accessGroup))
        m_keyring.removeAll(scope.service);
}

QString agentKeyLaunchRefusal(const QString &agentName, const QString &detail)
{
    const QString name = agentName.trimmed();
    const QString trimmedDetail = detail.trimmed();
    QString text = QStringLiteral("\u26D4 Couldn't start ")
        + (name.isEmpty() ? QStringLiteral("this agent") : name)
        + QStringLiteral(" \u2014 Dizuri couldn't give it a workspace ")
        + QStringLiteral("key of its own, so it would come up unable to reply.");
    // A blank detail adds nothing, not even the separating space.
    if (!trimmedDetail.isEmpty())
        text += QLatin1Char(' ') + trimmedDetail;
    return text;
}
