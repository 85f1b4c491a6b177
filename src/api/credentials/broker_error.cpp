#include "broker_error.h"

#include "keyring.h"

BrokerError BrokerError::fromKeyringStatus(qint32 status)
{
    switch (status) {
    case KeyringStatus::locked:
        return BrokerError(Kind::keychainLocked);
    case KeyringStatus::itemNotFound:
        return BrokerError(Kind::credentialMissing);
    default:
        return keychainUnavailable(status);
    }
}

QString BrokerError::code() const
{
    switch (m_kind) {
    case Kind::keychainUnavailable:
        return QStringLiteral("keychain_unavailable");
    case Kind::credentialMissing:
        return QStringLiteral("credential_missing");
    case Kind::keychainLocked:
        return QStringLiteral("keychain_locked");
    case Kind::credentialRevoked:
        return QStringLiteral("credential_revoked");
    case Kind::invalidConfiguration:
        return QStringLiteral("invalid_configuration");
    case Kind::workspaceMismatch:
        return QStringLiteral("workspace_mismatch");
    case Kind::helperUntrusted:
        return QStringLiteral("helper_untrusted");
    case Kind::helperMissingRuntime:
        return QStringLiteral("helper_missing_runtime");
    case Kind::agentCredentialMissing:
        return QStringLiteral("agent_credential_missing");
    }
    return {};
}

QString BrokerError::recoveryText() const
{
    switch (m_kind) {
    case Kind::keychainUnavailable:
        if (m_status == entitlementMissingStatus)
            return QStringLiteral(
                "Keyring entitlement mismatch. Rebuild Tallowin (Debug) and try Connect again.");
        return QStringLiteral("Keyring error (code %1). Reconnect in Tallowin.").arg(m_status);
    case Kind::credentialMissing:
        return QStringLiteral("Reconnect this workspace in Settings \u2192 Connections.");
    case Kind::keychainLocked:
        return QStringLiteral("Unlock your computer and relaunch the AI tool.");
    case Kind::credentialRevoked:
        return QStringLiteral("Credential was revoked. Reconnect in Tallowin.");
    case Kind::invalidConfiguration:
        return QStringLiteral("Tallowin MCP connection is misconfigured. Repair it in Settings "
                              "\u2192 Connections.");
    case Kind::workspaceMismatch:
        return QStringLiteral(
            "This connection points at a different workspace. Repair it in Settings "
            "\u2192 Connections.");
    case Kind::helperUntrusted:
        return QStringLiteral("Tallowin helper failed verification. Reinstall Tallowin.");
    case Kind::helperMissingRuntime:
        return QStringLiteral("Repair the Tallowin installation.");
    case Kind::agentCredentialMissing:
        return QStringLiteral("This agent has no key of its own. Wake it again from the "
                              "participants row to mint one.");
    }
    return {};
}
