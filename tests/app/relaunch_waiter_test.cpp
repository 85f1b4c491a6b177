// The relaunch waiter, the real program against a child process standing for the old instance,
// and the folder and keyring purges of a factory reset.
#include "api/credentials/keyring.h"
#include "app/reset/live_factory_reset.h"
#include "app/reset/relaunch_waiter.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace relaunch_waiter_test {

using namespace std::chrono_literals;

namespace {

// Creates the missing parent folders first, so a test can name a file deep in a tree that doesn't
// exist yet. True means that the open worked and write took the full byte count; a short write
// gives false and stops the calling test at its ASSERT.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A sleeping child plays the old instance and a shell script plays the program. The script's
// marker file is the evidence: it must be absent while the child lives and appear after the
// child's death, holding the number of arguments the script got.
TEST(RelaunchWaiterTest, StartsTheProgramOnlyOnceTheOldInstanceHasExited)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString marker = folder.filePath(QStringLiteral("started"));
    const QString program = folder.filePath(QStringLiteral("program"));
    // Written aside and moved into place: the marker shows up with its text, never empty.
    ASSERT_TRUE(writeFile(program,
                          "#!/bin/sh\necho \"$#\" > '" + marker.toUtf8() + ".part' && mv '"
                              + marker.toUtf8() + ".part' '" + marker.toUtf8() + "'\n"));
    // The script is started as a program of its own, so it needs the execute bit; without it the
    // marker would never appear.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess oldInstance;
    // Sixty seconds outlast the check below by far, so the child ends through kill() and not by
    // itself in the middle of the test.
    oldInstance.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(oldInstance.waitForStarted());
    const QString waiter = TestSupport::buildTreePath(QStringLiteral(TALLOWIN_RELAUNCH_PROGRAM));
    ASSERT_TRUE(RelaunchWaiter::start(waiter, oldInstance.processId(), program));

    // Gives a waiter that ignored the process id time to start the script. Without this pause the
    // marker would be missing simply because nothing had run yet.
    TestSupport::processEventsFor(400ms);
    EXPECT_FALSE(QFile::exists(marker)) << "started while the old instance still ran";

    oldInstance.kill();
    // Reaps the child as well as waiting for it: a killed process keeps its id until its parent
    // collects it, so the id could still look alive to the waiter.
    ASSERT_TRUE(oldInstance.waitForFinished());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFile::exists(marker); }));
    QFile started(marker);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), QByteArray("0")) << "the program gets no arguments";
}

// Bad input ends with code 2, apart from the 1 that stands for a program that couldn't start. The
// values go straight to run() in this process, so a refusal has to come before any waiting.
TEST(RelaunchWaiterTest, RefusesWhatItDoesNotTake)
{
    EXPECT_EQ(RelaunchWaiter::run({}), 2);
    // The number has to be read whole: taking the leading digits of "12a" would mean waiting for
    // process 12, a stranger.
    EXPECT_EQ(RelaunchWaiter::run({QStringLiteral("12a"), QStringLiteral("/bin/true")}), 2);
    EXPECT_EQ(RelaunchWaiter::run({QStringLiteral("0"), QStringLiteral("/bin/true")}), 2);
    // The process id is well formed here, which leaves the empty program path as the reason for
    // the refusal.
    EXPECT_EQ(RelaunchWaiter::run({QStringLiteral("1"), QString()}), 2);
    EXPECT_EQ(RelaunchWaiter::arguments(42, QStringLiteral("/opt/a b/tallowin")),
              QStringList({QStringLiteral("42"), QStringLiteral("/opt/a b/tallowin")}))
        << "the path travels as one argument, never through a shell";
}

// The process waited for is already gone, so run() gets past the wait and fails at starting the
// missing program. That gives 1, where refused arguments give 2.
TEST(RelaunchWaiterTest, AProgramThatCannotStartEndsTheWaiter)
{
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(gone.waitForStarted());
    // Read before the process finishes: QProcess reports 0 once nothing runs, and run() would
    // refuse "0" with 2 instead of reaching the start.
    const qint64 processId = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString missing = QDir(TestSupport::testHome()).filePath(QStringLiteral("no-program"));
    EXPECT_EQ(RelaunchWaiter::run({QString::number(processId), missing}), 1);
}

TEST(FolderPurgeTest, RemovesTheWholeTreeAndAMissingFolderIsNoFailure)
{
    const QString root = QDir(TestSupport::testHome()).filePath(QStringLiteral("data/Tallowin"));
    ASSERT_TRUE(writeFile(root + QStringLiteral("/agents/live.json"), "{}"));
    // A directory listing leaves out dot files unless asked for them, and one left behind would
    // keep the root from being removed.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/.hidden"), "x"));
    const QString outside = QDir(TestSupport::testHome()).filePath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(writeFile(outside, "kept"));
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/link")));
    // This link points at the test home, which holds both outside.txt and the root itself.
    // Following it would delete the file that has to survive.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), root + QStringLiteral("/folder")));

    EXPECT_EQ(removeDataFolder(root), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFile::exists(outside)) << "links are removed, never followed";
    // The first call removed the root, so this one meets a missing folder and must still report no
    // failure.
    EXPECT_EQ(removeDataFolder(root), std::nullopt);
}

TEST(FolderPurgeTest, TheFirstEntryThatStaysNamesTheFailure)
{
    // Nobody may remove a process's entries, not even the superuser.
    const QString procFolder = QStringLiteral("/proc/self/fdinfo");
    const std::optional<QString> failure = removeDataFolder(procFolder);
    ASSERT_TRUE(failure);
    // The slash after the folder matters: the message has to name an entry inside it, not the
    // folder as a whole.
    EXPECT_TRUE(failure->startsWith(procFolder + QLatin1Char('/'))) << failure->toStdString();
    EXPECT_TRUE(failure->contains(QLatin1String(" couldn't be removed: ")));
}

struct KeyringCase
{
    const char *name;
    std::optional<QString> group;
    // Services that still hold an item after the purge, in the order of the test's service list,
    // since the two lists are compared element by element.
    QStringList staying;
};

class KeyringPurge : public testing::TestWithParam<KeyringCase>
{
};

// Fills eight services with two items each, purges, then asks which services still answer for
// account "a". The row's group decides how many of them go.
TEST_P(KeyringPurge, RemovesEveryServiceOfTheApplicationAndNothingElse)
{
    // A new UUID for each case keeps the items of one case, or of an earlier run, out of the next.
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
        for (const QString &account : {QStringLiteral("a"), QStringLiteral("ws:claude")})
            ASSERT_EQ(keyring.add(service, account, QStringLiteral("item"), "secret"),
                      KeyringStatus::success);
    }

    purgeApplicationKeyring(keyring, GetParam().group, nullptr, applicationId);

    QStringList staying;
    for (const QString &service : services) {
        if (keyring.find(service, QStringLiteral("a")).status == KeyringStatus::success)
            staying << service;
    }
    EXPECT_EQ(staying, GetParam().staying);
    // Clears what a case may leave: the foreign service stays in both, the other two only in the
    // case without a group.
    keyring.removeAll(QStringLiteral("org.example.foreign"));
    keyring.removeAll(QStringLiteral("com.tallowin.credential.v1"));
    keyring.removeAll(QStringLiteral("com.tallowin.providerkey.v1"));
}

// With a group, seven of the eight services are emptied and the foreign one stays. Without one,
// five are: the ".dev" names, both session services and the application id go, while the plain
// credential and provider key services stay.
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

} // namespace relaunch_waiter_test
