#pragma once

#include "broker_error.h"
#include "keychain_store.h"
#include "keyring.h"
#include "workspace_credential.h"

#include <variant>

// The outcome of reading a credential: the record, a keyring failure, or a record that did not
// decode.
using CredentialLoad = std::variant<WorkspaceCredential, BrokerError, CredentialDecodeError>;

// Reads and writes workspace credentials: one keyring item per workspace, client and optional
// agent. The helper program reads the same items by the same rules.
class CredentialBroker
{
public:
    explicit CredentialBroker(KeychainStore keychain, Keyring keyring = Keyring());

    // "<workspace>:<client lower-cased>[:agent:<agent lower-cased>]"; nothing is trimmed.
    static QString account(const QString &workspaceId, const QString &client,
                           const std::optional<QString> &agentId = std::nullopt);

    // True when the agent needs a key of its own: a non-blank id that is not the client's name.
    static bool usesAgentScope(const std::optional<QString> &agentId, const QString &client);

    // "Tallowin workspace credential (<first 8 characters of the workspace id>)".
    static QString itemLabel(const QString &workspaceId);

    // Searches the scopes of the store's group in order. A missing item falls through to the
    // next scope; a locked keyring, any other failure or an undecodable record ends the search.
    CredentialLoad load(const QString &account) const;

    // Writes in the store's own scope: updates the item in place, or adds it.
    std::optional<BrokerError> store(const WorkspaceCredential &credential,
                                     const std::optional<QString> &account = std::nullopt) const;

    // Deletes the account's item in the store's own scope; a missing item counts as done.
    std::optional<BrokerError> remove(const QString &account) const;
    // Deletes the agent's item in the store's own scope; a missing item counts as done.
    std::optional<BrokerError> removeAgentCredential(const QString &workspaceId,
                                                     const QString &client,
                                                     const std::optional<QString> &agentId) const;

    // Deletes every credential of every scope of the group; failures are ignored.
    void removeAll(const std::optional<QString> &accessGroup) const;

    const KeychainStore &keychain() const { return m_keychain; }

private:
    KeychainStore m_keychain;
    Keyring m_keyring;
};

// The text shown when an agent that needs a key of its own could not be given one.
QString agentKeyLaunchRefusal(const QString &agentName, const QString &detail);
