/*
 * Turns keyring statuses into broker errors, and broker errors into a wire code and a recovery
 * text. A status enters through one of the two factories, which pick the kind and, where one is
 * known, attach the keyring's label. The recovery text is then built from the kind, the label and,
 * for an unavailable keyring, the status that was kept.
 */
#include "broker_error.h"

#include "credentials_logging.h"
#include "keyring.h"

// Locked and missing get kinds of their own and lose the status; any other value is kept in the
// error, because recoveryText() chooses its advice by it. Call this for failures only: a success
// status would also come out as unavailable.
BrokerError BrokerError::fromKeyringStatus(qint32 status, std::optional<QString> keyringLabel)
{
    switch (status) {
    case KeyringStatus::locked:
        return BrokerError(Kind::KeychainLocked, 0, std::move(keyringLabel));
    case KeyringStatus::itemNotFound:
        return BrokerError(Kind::CredentialMissing);
    default:
        return keychainUnavailable(status, std::move(keyringLabel));
    }
}

BrokerError BrokerError::fromKeyring(const Keyring &keyring, qint32 status)
{
    // Logged before the mapping, since a locked or missing result no longer carries the number.
    qCWarning(lcCredentials) << "[keyring] failed with status" << status;
    // Only a service that answered has a collection to name; asking one that did not would
    // wait for it all over again.
    const bool answered = status != KeyringStatus::notAvailable
        && status != KeyringStatus::noDefaultCollection && status != KeyringStatus::itemNotFound;
    // A missing item is left out as well, because its error keeps no label and the lookup would be
    // wasted. A locked keyring labelled "Login" is asked for its label and later reads as "The
    // “Login” keyring is locked."
    return fromKeyringStatus(status, answered ? keyring.defaultCollectionLabel() : std::nullopt);
}

QString BrokerError::code() const
{
    switch (m_kind) {
    case Kind::KeychainUnavailable:
        return QStringLiteral("keychain_unavailable");
    case Kind::CredentialMissing:
        return QStringLiteral("credential_missing");
    case Kind::KeychainLocked:
        return QStringLiteral("keychain_locked");
    case Kind::CredentialRevoked:
        return QStringLiteral("credential_revoked");
    case Kind::InvalidConfiguration:
        return QStringLiteral("invalid_configuration");
    case Kind::WorkspaceMismatch:
        return QStringLiteral("workspace_mismatch");
    case Kind::HelperUntrusted:
        return QStringLiteral("helper_untrusted");
    case Kind::HelperMissingRuntime:
        return QStringLiteral("helper_missing_runtime");
    case Kind::AgentCredentialMissing:
        return QStringLiteral("agent_credential_missing");
    }
    // Reached only by a value outside the enumerators, as is the end of recoveryText().
    return {};
}

QString BrokerError::recoveryText() const
{
    const QString keyring = m_keyringLabel
        ? QStringLiteral("The \u201C") + *m_keyringLabel + QStringLiteral("\u201D keyring")
        : QStringLiteral("Your keyring");
    // Starts with a space because it is appended to a finished sentence.
    const QString unlock
        = QStringLiteral(" Unlock it (for example in Passwords and Keys), then try again.");
    switch (m_kind) {
    case Kind::KeychainUnavailable:
        // The first three statuses need a different remedy from unlocking: starting a keyring,
        // creating a default one, or reconnecting because the stored key is unreadable. Every
        // other status falls to the general text, which names the keyring and advises unlocking
        // it.
        switch (m_status) {
        case KeyringStatus::notAvailable:
            return QStringLiteral("No keyring answered on this computer. Start your desktop's "
                                  "keyring (for example GNOME Keyring) and unlock it, then try "
                                  "again.");
        case KeyringStatus::noDefaultCollection:
            return QStringLiteral("There is no default keyring to keep the key in. Create one "
                                  "(for example in Passwords and Keys), then try again.");
        case KeyringStatus::undecodable:
            return QStringLiteral("The key kept in the keyring can't be read. Reconnect this "
                                  "workspace in Settings \u2192 Connections.");
        default:
            return keyring + QStringLiteral(" couldn't keep the key.") + unlock;
        }
    case Kind::CredentialMissing:
        return QStringLiteral("Reconnect this workspace in Settings \u2192 Connections.");
    case Kind::KeychainLocked:
        return keyring + QStringLiteral(" is locked.") + unlock;
    case Kind::CredentialRevoked:
        return QStringLiteral("Credential was revoked. Reconnect in Tallowin.");
    case Kind::InvalidConfiguration:
        return QStringLiteral("Tallowin MCP connection is misconfigured. Repair it in Settings "
                              "\u2192 Connections.");
    case Kind::WorkspaceMismatch:
        return QStringLiteral(
            "This connection points at a different workspace. Repair it in Settings "
            "\u2192 Connections.");
    case Kind::HelperUntrusted:
        return QStringLiteral("Tallowin helper failed verification. Reinstall Tallowin.");
    case Kind::HelperMissingRuntime:
        return QStringLiteral("Repair the Tallowin installation.");
    case Kind::AgentCredentialMissing:
        return QStringLiteral("This agent has no key of its own. Wake it again from the "
                              "participants row to mint one.");
    }
    return {};
}
