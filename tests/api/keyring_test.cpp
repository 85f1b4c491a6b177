/*
 * Checks Keyring against a running Secret Service, the mapping from GLib errors to keyring
 * statuses, and how a lookup ends when the service never starts or cannot hand over a secret. The
 * first tests use the session bus of the test process itself, and the error table needs no service
 * at all. The last two start a private bus and run the lookup in a child process, which finds that
 * bus through its environment and prints the status for the test to compare.
 */
#include "api/credentials/keyring.h"
#include "api/credentials/keyring_errors.h"
#include "keyring_test_support.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <csignal>

// The file's own namespace: test programs compile several files as one unit.
namespace keyring_test {

namespace {

class KeyringTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs after a failed ASSERT too, so items do not stay behind in the shared keyring. The
        // results are ignored, as a service the test left empty answers itemNotFound.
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
    // The length is explicit because the data holds a zero byte: 1 (0xff) + 1 (0x00) + 6
    // ("second") = 8. Built from the bare literal, the array would end after the first byte. 0xff
    // is not valid UTF-8 either, so a detour through text would change the data.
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

    // "one" is already gone, so this call removes the remaining two items; the repeated call at
    // the end has nothing left to match and reports itemNotFound.
    EXPECT_EQ(keyring.removeAll(serviceA), KeyringStatus::success);
    for (const char *account : {"one", "two", "three"})
        EXPECT_EQ(keyring.find(serviceA, account).status, KeyringStatus::itemNotFound) << account;
    EXPECT_EQ(keyring.find(serviceB, "one").data, QByteArray("kept"));
    EXPECT_EQ(keyring.removeAll(serviceA), KeyringStatus::itemNotFound);
}

// One row of the mapping table: a GLib error, given by domain and code, and the status it must
// become. The code alone is not enough, as each domain numbers its codes for itself.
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
    // The test frees the error afterwards, so the mapping must only read it and leave ownership
    // with the caller.
    EXPECT_EQ(keyringStatusForError(error), GetParam().status);
    g_error_free(error);
}

// The lambda makes the row's name the last part of the test name, so a new row needs a unique name
// without spaces or punctuation.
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
        ErrorCase {"ServiceWaitOver", G_IO_ERROR, G_IO_ERROR_CANCELLED,
                   KeyringStatus::notAvailable},
        ErrorCase {"AccessDenied", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED,
                   KeyringStatus::internalError}),
    [](const testing::TestParamInfo<ErrorCase> &info) { return std::string(info.param.name); });

// A private session bus on which the Secret Service is activatable, but the program the bus
// starts for it never takes the name.
class KeyringServiceWaitTest : public testing::Test
{
protected:
    // The files come first and the daemon last, because it reads its configuration and service
    // directory when it starts.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("services")));
        const QString starter = dir.filePath(QStringLiteral("never-answers"));
        // The shell writes its process id to never-answers.pid, then exec replaces it with sleep
        // under the same id, so TearDown can kill the sleeper by that number.
        write(starter, "#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n");
        QFile::setPermissions(starter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The bus runs Exec when a message goes to this name and nobody owns it, and holds the
        // message until the name is taken.
        write(dir.filePath(QStringLiteral("services/org.freedesktop.secrets.service")),
              "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + starter.toUtf8() + "\n");
        const QByteArray config
            = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig><type>session</type>"
              "<listen>unix:path="
            + dir.filePath(QStringLiteral("bus")).toUtf8() + "</listen><servicedir>"
            + dir.filePath(QStringLiteral("services")).toUtf8()
            + "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
              "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
              "</busconfig>\n";
        write(dir.filePath(QStringLiteral("bus.conf")), config);
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                   QStringLiteral("--config-file=") + dir.filePath(QStringLiteral("bus.conf"))});
        // The daemon prints its address once it listens, so the first line both gives the address
        // and shows that clients can connect.
        ASSERT_TRUE(bus.waitForReadyRead(10'000)) << bus.readAllStandardError().constData();
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }

    void TearDown() override
    {
        // The file exists only if the bus ran the script, and the sleeper is no direct child of
        // this process, so its id has to come from there. An unreadable number becomes 0, which
        // kill() would take as the whole process group of the test, hence the check.
        QFile pidFile(dir.filePath(QStringLiteral("never-answers.pid")));
        if (pidFile.open(QIODevice::ReadOnly)) {
            if (const int pid = pidFile.readAll().trimmed().toInt(); pid > 0)
                ::kill(pid, SIGKILL);
        }
        bus.kill();
        bus.waitForFinished();
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir dir;
    QProcess bus;
    QString address;
};

TEST_F(KeyringServiceWaitTest, AServiceThatNeverStartsIsNotAvailableOnceTheWaitIsOver)
{
    QProcess lookup;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    lookup.setProcessEnvironment(environment);
    lookup.start(TestSupport::buildTreePath(QStringLiteral(KEYRING_STATUS_PROGRAM)),
                 {QStringLiteral("200")});

    // Without the bound the lookup waits for the bus's own 25 s time-out.
    ASSERT_TRUE(lookup.waitForFinished(15'000));
    EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()).trimmed(),
              QStringLiteral("status %1").arg(KeyringStatus::notAvailable));
    // notAvailable is also the answer when there is no bus at all, so the pid file is needed to
    // show that the lookup got as far as starting the service.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("never-answers.pid"))))
        << "the bus never tried to start the service";
}

// The item found, its secret unreadable (a GetSecrets the service fails): libsecret's search
// leaves such an item without a secret and says nothing, and a caller told "found, no data" goes
// on as if the key were not there ("This agent has no key of its own") instead of telling the
// person the keyring failed.
TEST_F(KeyringServiceWaitTest, AFoundItemWhoseSecretCannotBeReadIsAFailureNotAMissingKey)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    QProcess service;
    service.setProcessEnvironment(environment);
    service.start(TestSupport::buildTreePath(QStringLiteral(UNREADABLE_SECRET_SERVICE_PROGRAM)));
    // The lookup waits for this line: with the name still free, its request would make the bus
    // start the sleeping script instead.
    ASSERT_TRUE(service.waitForReadyRead(15'000)) << service.readAllStandardError().constData();
    ASSERT_EQ(service.readLine().trimmed(), "ready");

    QProcess lookup;
    lookup.setProcessEnvironment(environment);
    lookup.start(TestSupport::buildTreePath(QStringLiteral(KEYRING_STATUS_PROGRAM)),
                 {QStringLiteral("5000")});
    ASSERT_TRUE(lookup.waitForFinished(30'000));
    // A wait that ran out would give notAvailable, as in the test above, so internalError also
    // shows that the bound was not what ended the lookup.
    EXPECT_EQ(lookup.readAllStandardOutput().trimmed().toStdString(),
              QStringLiteral("status %1").arg(KeyringStatus::internalError).toStdString());
    service.kill();
    service.waitForFinished();
}

} // namespace

} // namespace keyring_test
