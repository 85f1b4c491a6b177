#include "api/credentials/keyring.h"
#include "api/credentials/keyring_errors.h"
#include "keyring_test_support.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

// The file's own namespace: test programs compile several files as one unit.
namespace keyring_test {

namespace {

class KeyringTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString &service : {serviceA, serviceB})
            keyring.removeAll(service);
    }

    Keyring keyring = privateTestKeyring();
    const QString serviceA = QStringLiteral("com.tallowin.test.a");
    const QString serviceB = QStringLiteral("com.tallowin.test.b");
};

TEST_F(KeyringTest, AddedItemIsFoundByServiceAndAccountOnly)
{
    ASSERT_EQ(keyring.add(serviceA, "ws:claude", "Tallowin test", "{\"k\":1}"),
              KeyringStatus::success);

    const KeyringLookup found = keyring.find(serviceA, "ws:claude");
    EXPECT_EQ(found.status, KeyringStatus::success);
    EXPECT_EQ(found.data, QByteArray("{\"k\":1}"));
    EXPECT_EQ(keyring.find(serviceA, "ws:codex").status, KeyringStatus::itemNotFound);
    EXPECT_EQ(keyring.find(serviceB, "ws:claude").status, KeyringStatus::itemNotFound);
}

TEST_F(KeyringTest, AnotherSchemaDoesNotSeeTheItems)
{
    ASSERT_EQ(keyring.add(serviceA, "acct", "Tallowin test", "secret"), KeyringStatus::success);
    const Keyring other(keyring.schemaName() + QStringLiteral(".other"));
    EXPECT_EQ(other.find(serviceA, "acct").status, KeyringStatus::itemNotFound);
    EXPECT_EQ(other.removeAll(serviceA), KeyringStatus::itemNotFound);
    EXPECT_EQ(keyring.find(serviceA, "acct").data, QByteArray("secret"));
}

TEST_F(KeyringTest, UpdateReplacesTheDataOfTheExistingItemOnly)
{
    EXPECT_EQ(keyring.update(serviceA, "acct", "first"), KeyringStatus::itemNotFound);
    EXPECT_EQ(keyring.find(serviceA, "acct").status, KeyringStatus::itemNotFound);

    ASSERT_EQ(keyring.add(serviceA, "acct", "Tallowin test", "first"), KeyringStatus::success);
    ASSERT_EQ(keyring.update(serviceA, "acct", QByteArray("\xff\x00second", 8)),
              KeyringStatus::success);
    EXPECT_EQ(keyring.find(serviceA, "acct").data, QByteArray("\xff\x00second", 8));
}

TEST_F(KeyringTest, RemoveDeletesOneAccountAndRemoveAllEveryAccountOfTheService)
{
    for (const char *account : {"one", "two", "three"})
        ASSERT_EQ(keyring.add(serviceA, account, "Tallowin test", "x"), KeyringStatus::success);
    ASSERT_EQ(keyring.add(serviceB, "one", "Tallowin test", "kept"), KeyringStatus::success);

    EXPECT_EQ(keyring.remove(serviceA, "one"), KeyringStatus::success);
    EXPECT_EQ(keyring.remove(serviceA, "one"), KeyringStatus::itemNotFound);
    EXPECT_EQ(keyring.find(serviceA, "two").status, KeyringStatus::success);

    EXPECT_EQ(keyring.removeAll(serviceA), KeyringStatus::success);
    for (const char *account : {"one", "two", "three"})
        EXPECT_EQ(keyring.find(serviceA, account).status, KeyringStatus::itemNotFound) << account;
    EXPECT_EQ(keyring.find(serviceB, "one").data, QByteArray("kept"));
    EXPECT_EQ(keyring.removeAll(serviceA), KeyringStatus::itemNotFound);
}

struct ErrorCase
{
    const char *name;
    GQuark domain;
    int code;
    qint32 status;
};

class KeyringErrorTest : public testing::TestWithParam<ErrorCase>
{
};

TEST_P(KeyringErrorTest, MapsToStatus)
{
    GError *error = g_error_new_literal(GetParam().domain, GetParam().code, "test");
    EXPECT_EQ(keyringStatusForError(error), GetParam().status);
    g_error_free(error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, KeyringErrorTest,
    testing::Values(
        ErrorCase {"LockedCollection", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, KeyringStatus::locked},
        ErrorCase {"VanishedItem", SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT,
                   KeyringStatus::itemNotFound},
        ErrorCase {"ProtocolError", SECRET_ERROR, SECRET_ERROR_PROTOCOL,
                   KeyringStatus::internalError},
        ErrorCase {"NoSecretService", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN,
                   KeyringStatus::notAvailable},
        ErrorCase {"ServiceNotActivatable", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND,
                   KeyringStatus::notAvailable},
        ErrorCase {"NoSessionBus", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, KeyringStatus::notAvailable},
        ErrorCase {"AccessDenied", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                   KeyringStatus::internalError}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

} // namespace

} // namespace keyring_test
