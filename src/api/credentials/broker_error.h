#pragma once

#include <QString>

#include <optional>

class Keyring;

// The keyring and credential failures shared by the credential broker, the provider key store
// and the helper program. Each case has a stable wire code (the helper's error line) and a
// user-facing recovery text, which is also its description: what to do, naming the keyring by
// the label the Secret Service gives it where that is known. A keyring status is for the log,
// never for the text.
class BrokerError
{
public:
    enum class Kind {
        KeychainUnavailable,
        CredentialMissing,
        KeychainLocked,
        CredentialRevoked,
        InvalidConfiguration,
        WorkspaceMismatch,
        HelperUntrusted,
        HelperMissingRuntime,
        AgentCredentialMissing,
    };

    explicit BrokerError(Kind kind, qint32 status = 0,
                         std::optional<QString> keyringLabel = std::nullopt)
        : m_kind(kind)
        , m_status(kind == Kind::KeychainUnavailable ? status : 0)
        , m_keyringLabel(kind == Kind::KeychainUnavailable || kind == Kind::KeychainLocked
                             ? std::move(keyringLabel)
                             : std::nullopt)
    { }
    static BrokerError keychainUnavailable(qint32 status,
                                           std::optional<QString> keyringLabel = std::nullopt)
    {
        return BrokerError(Kind::KeychainUnavailable, status, std::move(keyringLabel));
    }

    // A failed keyring status: locked, missing, or unavailable with the status.
    static BrokerError fromKeyringStatus(qint32 status,
                                         std::optional<QString> keyringLabel = std::nullopt);
    // The same for a status of `keyring`, which names its default collection where a Secret
    // Service answered; the status goes to the log.
    static BrokerError fromKeyring(const Keyring &keyring, qint32 status);

    Kind kind() const { return m_kind; }
    // The keyring status of `keychainUnavailable`; 0 for the other cases.
    qint32 status() const { return m_status; }
    // The keyring's own name, for a locked or unavailable keyring that has one.
    const std::optional<QString> &keyringLabel() const { return m_keyringLabel; }

    QString code() const;
    QString recoveryText() const;
    QString description() const { return recoveryText(); }

    friend bool operator==(const BrokerError &, const BrokerError &) = default;

private:
    Kind m_kind;
    qint32 m_status;
    std::optional<QString> m_keyringLabel;
};
