// A locked keyring, in a D-Bus session and keyring of its own (the collection is locked, which
// no other test may see): storing and reading keys fails with a text that tells the person to
// unlock the keyring, named as the Secret Service names it, and keeps the status for the log.
#include "api/credentials/credential_broker.h"
#include "api/credentials/provider_key_store.h"
#include "keyring_test_support.h"
#include "log_lines.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace locked_keyring_test {

namespace {

const QString secrets = QStringLiteral("org.freedesktop.secrets");
const QString secretPath = QStringLiteral("/org/freedesktop/secrets");
const QString secretService = QStringLiteral("org.freedesktop.Secret.Service");

// Asks which collection stands behind the alias "default", so that no object path has to be fixed
// in the test. A failed call gives an empty path.
QDBusObjectPath defaultCollection()
{
    QDBusMessage alias
        = QDBusMessage::createMethodCall(secrets, secretPath, secretService, "ReadAlias");
    alias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> reply = QDBusConnection::sessionBus().call(alias);
    return reply.isValid() ? reply.value() : QDBusObjectPath();
}

// The collection's "Label" property, read straight from the Secret Service.
QString labelOf(const QDBusObjectPath &collection)
{
    QDBusMessage get = QDBusMessage::createMethodCall(secrets, collection.path(),
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Label");
    // Get returns the value wrapped in a D-Bus variant, so it has to be unwrapped before it can be
    // read as a string.
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get);
    return reply.isValid() ? reply.value().variant().toString() : QString();
}

// Locking asks nobody.
bool lock(const QDBusObjectPath &collection)
{
    QDBusMessage call = QDBusMessage::createMethodCall(secrets, secretPath, secretService, "Lock");
    // Lock takes an array of object paths, so even a single collection goes in a list.
    call << QVariant::fromValue(QList<QDBusObjectPath> {collection});
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

// Gives the same fixed values on every call, so the load below asks for the very workspace that
// was stored.
WorkspaceCredential credential()
{
    WorkspaceCredential made;
    made.apiKey = QStringLiteral("twk_locked");
    made.apiUrl = QStringLiteral("http://127.0.0.1:9");
    made.workspaceId = QStringLiteral("ws_locked");
    made.client = QStringLiteral("codex");
    made.createdAt = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    return made;
}

} // namespace

TEST(LockedKeyring, SavingAndReadingKeysSayToUnlockTheKeyringByItsOwnName)
{
    const Keyring keyring = privateTestKeyring();
    const CredentialBroker broker(
        KeychainStore {std::nullopt, QStringLiteral("com.tallowin.credential.v1.dev")}, keyring);
    KeychainProviderKeyStore providerKeys(std::nullopt,
                                          KeychainProviderKeyStore::developmentService, keyring);
    // An empty result means stored. Saving once while unlocked shows that the later failures come
    // from the lock, and puts an item in place that load would otherwise find.
    ASSERT_FALSE(broker.store(credential()).has_value()) << "the keyring starts unlocked";

    const QDBusObjectPath collection = defaultCollection();
    ASSERT_FALSE(collection.path().isEmpty());
    const QString label = labelOf(collection);
    ASSERT_FALSE(label.isEmpty());
    // The error text names the keyring by its label, so Keyring's own reading is first checked
    // against the one taken over D-Bus.
    EXPECT_EQ(keyring.defaultCollectionLabel(), label);
    ASSERT_TRUE(lock(collection));

    // The texts are compared in full: a collection labelled "Login" has to give: The "Login"
    // keyring is locked, followed by the advice to unlock it.
    const QString told = QStringLiteral("The \u201C") + label
        + QStringLiteral("\u201D keyring is locked. Unlock it (for example in Passwords and Keys), "
                         "then try again.");
    // Set up before the first failing call, so that the lines it logs are there for the last
    // check.
    TestSupport::LogLines log(QStringLiteral("[keyring]"));
    const std::optional<BrokerError> stored = broker.store(credential());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->kind(), BrokerError::Kind::KeychainLocked);
    EXPECT_EQ(stored->keyringLabel(), label);
    EXPECT_EQ(stored->description().toStdString(), told.toStdString());

    // The item was stored before the lock, so load has to report the locked keyring here and not a
    // missing credential.
    const CredentialLoad loaded = broker.load(credential().workspaceId);
    ASSERT_TRUE(std::holds_alternative<BrokerError>(loaded));
    EXPECT_EQ(std::get<BrokerError>(loaded).description().toStdString(), told.toStdString());

    // Provider keys go through a store of their own, which must give the same text, label
    // included.
    const std::optional<BrokerError> saved
        = providerKeys.setKey(QStringLiteral("sk-locked"), QStringLiteral("openai"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->description().toStdString(), told.toStdString());
    for (const QString &text : {stored->description(), saved->description()})
        EXPECT_FALSE(text.contains(QString::number(KeyringStatus::locked)))
            << "the status is for the log: " << text.toStdString();
    // The number kept out of both texts must still reach the log, where at least one line has to
    // contain it.
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(), [](const QString &line) {
        return line.contains(QString::number(KeyringStatus::locked));
    })) << log.lines().join('\n').toStdString();
}

} // namespace locked_keyring_test
