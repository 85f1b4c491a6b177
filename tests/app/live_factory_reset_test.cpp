// The folder and keyring purges of a factory reset.
#include "api/credentials/keyring.h"
#include "app/reset/live_factory_reset.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace live_factory_reset_test {

using namespace std::chrono_literals;

namespace {

// Makes the missing parent folders first, and counts a short write as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(FolderPurgeTest, RemovesTheWholeTreeAndAMissingFolderIsNoFailure)
{
    const QString root = QDir(TestSupport::testHome()).filePath(QStringLiteral("data/Tallowin"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/agents/live.json"), "{}"));
    // A listing by QDir leaves out hidden entries unless asked for them, and one left behind would
    // keep the folder from being removed.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/.hidden"), "x"));
    const QString outside = QDir(TestSupport::testHome()).filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeFile(outside, "kept"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));
    // This link points to the test home, which holds both the outside file and the tree being
    // removed. Following it would delete "outside.txt".
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), root + QStringLiteral("/folder")));

    EXPECT_EQ(removeDataFolder(root), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFile::exists(outside)) << "links are removed, never followed";
    // The folder is gone by now, and purging it again still reports no failure, so a reset can be
    // repeated.
    EXPECT_EQ(removeDataFolder(root), std::nullopt);
}

TEST(FolderPurgeTest, TheFirstEntryThatStaysNamesTheFailure)
{
    // Nobody may remove a process's entries, not even the superuser.
    const QString procFolder = QStringLiteral("/proc/self/fdinfo");
    const std::optional<QString> failure = removeDataFolder(procFolder);
    ASSERT_TRUE(failure);
    // The slash matters: the message has to name an entry inside the folder and not the folder
    // itself.
    EXPECT_TRUE(failure->startsWith(procFolder + QLatin1Char('/'))) << failure->toStdString();
    EXPECT_TRUE(failure->contains(QLatin1String(" couldn't be removed: ")));
}

// The services in "staying" are listed in the order the test adds them, because the two lists are
// compared element by element.
struct KeyringCase
{
    const char *name;
    std::optional<QString> group;
    QStringList staying;
};

class KeyringPurge : public testing::TestWithParam<KeyringCase>
{
};

TEST_P(KeyringPurge, RemovesEveryServiceOfTheApplicationAndNothingElse)
{
    // A new random name for each run, so that entries from another run don't mix with these.
    const Keyring keyring(QStringLiteral("com.tallowin.Test.")
                          + QUuid::createUuid().toString(QUuid::Id128));
    const QString applicationId = QStringLiteral("com.tallowin.desktop");
    const QStringList services {QStringLiteral("com.tallowin.credential.v1"),
                                QStringLiteral("com.tallowin.credential.v1.dev"),
                                QStringLiteral("com.tallowin.providerkey.v1"),
                                QStringLiteral("com.tallowin.providerkey.v1.dev"),
                                QStringLiteral("com.tallowin.session.v1"),
                                QStringLiteral("com.tallowin.session.v1.dev"),
                                applicationId,
                                QStringLiteral("org.example.foreign")};
    for (const QString &service : services) {
        // Eight services with two accounts each make 16 entries. Each has to be added
        // successfully, or a missing one would later pass for a purged one.
        for (const QString &account : {QStringLiteral("a"), QStringLiteral("ws:claude")})
            ASSERT_EQ(keyring.add(service, account, QStringLiteral("item"), "secret"),
                      KeyringStatus::success);
    }

    purgeApplicationKeyring(keyring, GetParam().group, nullptr, applicationId);

    QStringList staying;
    for (const QString &service : services) {
        // Any status other than success counts as gone.
        if (keyring.find(service, QStringLiteral("a")).status == KeyringStatus::success)
            staying << service;
    }
    EXPECT_EQ(staying, GetParam().staying);
    // Clears what a case may leave behind. After the case with a group, the last two services are
    // already empty.
    keyring.removeAll(QStringLiteral("org.example.foreign"));
    keyring.removeAll(QStringLiteral("com.tallowin.credential.v1"));
    keyring.removeAll(QStringLiteral("com.tallowin.providerkey.v1"));
}

// The group decides only about the two shared scopes without ".dev". Their ".dev" forms, the
// session services and the application's own service go in both cases, and the foreign service
// stays in both.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyringPurge,
    testing::Values(KeyringCase {"WithASharedGroup",
                                 QStringLiteral("TEAM.com.tallowin.shared"),
                                 {QStringLiteral("org.example.foreign")}},
                    KeyringCase {"WithoutAGroupTheSharedScopesStay",
                                 std::nullopt,
                                 {QStringLiteral("com.tallowin.credential.v1"),
                                  QStringLiteral("com.tallowin.providerkey.v1"),
                                  QStringLiteral("org.example.foreign")}}),
    [](const testing::TestParamInfo<KeyringCase> &info) { return std::string(info.param.name); });

} // namespace live_factory_reset_test
