/*
 * Keeps one API key per provider id, either in the keyring or in a hash in memory. Both stores
 * trim a key before saving it and treat a blank one as a request to remove it. The keyring store
 * reads and writes under the single service chosen at construction, while removeAll also covers
 * the development service. Reads reduce each failure to "no key"; writes and removals return a
 * BrokerError.
 */
#include "provider_key_store.h"

#include "credentials_logging.h"

#include <QStringDecoder>

// Reads the whole key through the virtual key(), so an unreadable or locked item counts as no key,
// and so does an empty stored text.
bool ProviderKeyStoring::hasKey(const QString &providerId) const
{
    const auto stored = key(providerId);
    return stored && !stored->isEmpty();
}

KeychainProviderKeyStore::KeychainProviderKeyStore(std::optional<QString> accessGroup,
                                                   QString serviceId, Keyring keyring)
    : m_accessGroup(std::move(accessGroup))
    , m_serviceId(std::move(serviceId))
    , m_keyring(std::move(keyring))
{ }

KeychainProviderKeyStore
KeychainProviderKeyStore::forAccessGroup(const std::optional<QString> &accessGroup, Keyring keyring)
{
    return KeychainProviderKeyStore(accessGroup, accessGroup ? sharedService : developmentService,
                                    std::move(keyring));
}

std::optional<QString> KeychainProviderKeyStore::key(const QString &providerId) const
{
    const KeyringLookup found = m_keyring.find(m_serviceId, providerId);
    if (found.status != KeyringStatus::success || !found.data)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data an error, instead of holding it
    // back for a following call. Damaged data thus gives no key rather than one with replacement
    // characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*found.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<BrokerError> KeychainProviderKeyStore::setKey(const QString &key,
                                                            const QString &providerId)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return removeKey(providerId);
    const QByteArray data = trimmed.toUtf8();
    qint32 status = m_keyring.update(m_serviceId, providerId, data);
    // Only a missing item leads to add. After a locked or unavailable keyring the first status is
    // kept, so the error describes the original failure.
    if (status == KeyringStatus::itemNotFound) {
        status = m_keyring.add(m_serviceId, providerId,
                               QStringLiteral("Tallowin provider key (%1)").arg(providerId), data);
    }
    if (status == KeyringStatus::success)
        return std::nullopt;
    qCWarning(lcCredentials) << "[provider-key] storing failed with" << status;
    return BrokerError::fromKeyring(m_keyring, status);
}

std::optional<BrokerError> KeychainProviderKeyStore::removeKey(const QString &providerId)
{
    const qint32 status = m_keyring.remove(m_serviceId, providerId);
    // A missing item already is the wanted result, so removing twice succeeds both times.
    if (status == KeyringStatus::success || status == KeyringStatus::itemNotFound)
        return std::nullopt;
    return BrokerError::fromKeyring(m_keyring, status);
}

void KeychainProviderKeyStore::removeAll() const
{
    // The development service is cleared even when there is a group, and a failure in the first
    // call does not prevent the second.
    if (m_accessGroup)
        m_keyring.removeAll(sharedService);
    m_keyring.removeAll(developmentService);
}

std::optional<QString> InMemoryProviderKeyStore::key(const QString &providerId) const
{
    const auto it = m_keys.constFind(providerId);
    if (it == m_keys.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<BrokerError> InMemoryProviderKeyStore::setKey(const QString &key,
                                                            const QString &providerId)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        m_keys.remove(providerId);
    else
        m_keys.insert(providerId, trimmed);
    return std::nullopt;
}

std::optional<BrokerError> InMemoryProviderKeyStore::removeKey(const QString &providerId)
{
    m_keys.remove(providerId);
    return std::nullopt;
}
