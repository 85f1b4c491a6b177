#pragma once

#include <QString>

// The keyring and credential failures shared by the credential broker, the provider key store
// and the helper program. Each case has a stable wire code (the helper's error line) and a
// user-facing recovery text, which is also its description.
class BrokerError
{
public:
    enum class Kind {
        keychainUnavailable,
        credentialMissing,
        keychainLocked,
        credentialRevoked,
        invalidConfiguration,
        workspaceMismatch,
        helperUntrusted,
        helperMissingRuntime,
        agentCredentialMissing,
    };

    // The keyring status of a missing entitlement for the shared group.
    static constexpr qint32 entitlementMissingStatus = -34018;

    explicit BrokerError(Kind kind, qint32 status = 0)
        : m_kind(kind)
        , m_status(kind == Kind::keychainUnavailable ? status : 0)
    { }
    static BrokerError keychainUnavailable(qint32 status)
    {
        return BrokerError(Kind::keychainUnavailable, status);
    }

    // A failed keyring status: locked, missing, or unavailable with the status.
    static BrokerError fromKeyringStatus(qint32 status);

    Kind kind() const { return m_kind; }
    // The keyring status of `keychainUnavailable`; 0 for the other cases.
    qint32 status() const { return m_status; }

    QString code() const;
    QString recoveryText() const;
    QString description() const { return recoveryText(); }

    friend bool operator==(const BrokerError &, const BrokerError &) = default;

private:
    Kind m_kind;
    qint32 m_status;
};
