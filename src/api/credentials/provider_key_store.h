#pragma once

#include "broker_error.h"
#include "keyring.h"

#include <QHash>
#include <QString>

#include <optional>

// The user's API keys of cloud LLM providers, one per provider id. Keys are stored trimmed; an
// empty key removes the provider's key. Reading never fails.
class ProviderKeyStoring
{
public:
    virtual ~ProviderKeyStoring() = default;

    virtual std::optional<QString> key(const QString &providerId) const = 0;
    bool hasKey(const QString &providerId) const;
    virtual std::optional<BrokerError> setKey(const QString &key, const QString &providerId) = 0;
    virtual std::optional<BrokerError> removeKey(const QString &providerId) = 0;
};

// Provider keys in the keyring: service ".v1" when there is a shared group, ".v1.dev" otherwise.
class KeychainProviderKeyStore : public ProviderKeyStoring
{
public:
    static inline const QString sharedService = QStringLiteral("com.tallowin.providerkey.v1");
    static inline const QString developmentService
        = QStringLiteral("com.tallowin.providerkey.v1.dev");

    KeychainProviderKeyStore(std::optional<QString> accessGroup, QString serviceId,
                             Keyring keyring = Keyring());
    // The store the application uses for the group.
    static KeychainProviderKeyStore forAccessGroup(const std::optional<QString> &accessGroup,
                                                   Keyring keyring = Keyring());

    std::optional<QString> key(const QString &providerId) const override;
    std::optional<BrokerError> setKey(const QString &key, const QString &providerId) override;
    std::optional<BrokerError> removeKey(const QString &providerId) override;

    // Deletes the provider keys of every scope of the store's group; failures are ignored.
    void removeAll() const;

private:
    std::optional<QString> m_accessGroup;
    QString m_serviceId;
    Keyring m_keyring;
};

// The same behaviour without persistence.
class InMemoryProviderKeyStore : public ProviderKeyStoring
{
public:
    std::optional<QString> key(const QString &providerId) const override;
    std::optional<BrokerError> setKey(const QString &key, const QString &providerId) override;
    std::optional<BrokerError> removeKey(const QString &providerId) override;

private:
    QHash<QString, QString> m_keys;
};
