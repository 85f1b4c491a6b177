#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// Status of one keyring operation, in the keychain's numbering so that callers and the texts
// the user reads agree on one set of codes.
namespace KeyringStatus {
inline constexpr qint32 success = 0;
inline constexpr qint32 itemNotFound = -25300;
// The collection holding the item is locked and no one may be asked to unlock it.
inline constexpr qint32 locked = -25308;
// No Secret Service answers on the session bus (or there is no session bus).
inline constexpr qint32 notAvailable = -25291;
// The Secret Service answers but names no default collection for new items.
inline constexpr qint32 noDefaultCollection = -25307;
// An item whose data is not the record its reader expects.
inline constexpr qint32 undecodable = -67671;
// Any other failure of the Secret Service.
inline constexpr qint32 internalError = -2070;
} // namespace KeyringStatus

// The result of reading one item: a status, and the item's data when it was found and carried
// a secret.
struct KeyringLookup
{
    qint32 status = KeyringStatus::itemNotFound;
    std::optional<QByteArray> data;
};

// Generic secret items of the Secret Service (libsecret), keyed by {service, account}. Every
// call is synchronous, never prompts the user and may run on any thread.
//
// Items carry the schema's name, so two keyrings with different schema names never see each
// other's items; the default-constructed keyring is the one the application and the helper
// program share.
//
// A Secret Service that is activatable but never starts would hold each call for the bus's own
// time-out (25 s); every operation gives up after `serviceWait` instead, as notAvailable.
class Keyring
{
public:
    static inline const QString defaultSchemaName = QStringLiteral("com.tallowin.Secret");
    static constexpr std::chrono::milliseconds defaultServiceWait {5000};

    Keyring();
    explicit Keyring(const QString &schemaName,
                     std::chrono::milliseconds serviceWait = defaultServiceWait);

    QString schemaName() const { return m_schemaName; }

    // The data of one item of the service and account; an item found whose secret the service
    // cannot give is a failure, never success without data.
    KeyringLookup find(const QString &service, const QString &account) const;

    // Replaces the data of the existing item; itemNotFound when there is none.
    qint32 update(const QString &service, const QString &account, const QByteArray &data) const;

    // Adds a new item to the default collection with a label shown in keyring managers.
    qint32 add(const QString &service, const QString &account, const QString &label,
               const QByteArray &data) const;

    // Deletes every item of the service and account; itemNotFound when there was none.
    qint32 remove(const QString &service, const QString &account) const;

    // Deletes every item of the service, whatever its account; itemNotFound when there was none.
    qint32 removeAll(const QString &service) const;

    // The label of the default collection, where new items go, as the Secret Service reports it
    // ("Login"); none without a service, a default collection or a label.
    std::optional<QString> defaultCollectionLabel() const;

private:
    QString m_schemaName;
    std::chrono::milliseconds m_serviceWait;
    struct Schema;
    std::shared_ptr<const Schema> m_schema;
};
