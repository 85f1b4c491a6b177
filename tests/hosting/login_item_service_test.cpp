// The hosting start's autostart entry in a temporary XDG_CONFIG_HOME: the switch writes and
// removes it, each status comes from a real state of the folder, and a failed write is kept and
// logged. Also the "--hosting-launch" marker and the Exec quoting rules.
#include "hosting/hosting_launch.h"
#include "hosting/login_item_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace login_item_service_test {

namespace {

// The name becomes part of the test's name, so it must be unique in the list and free of spaces
// and punctuation.
struct LaunchCase
{
    const char *name;
    QStringList arguments;
    bool expected;
};

class HostingLaunch : public testing::TestWithParam<LaunchCase>
{
};

TEST_P(HostingLaunch, OnlyAnArgumentAfterTheProgramCounts)
{
    EXPECT_EQ(isHostingLaunch(GetParam().arguments), GetParam().expected);
}

// The same word is true at index 1 or later and false at index 0, where the program's path stands.
// The last case has two near misses, a suffix and other capitals, so the match must be on the
// whole argument and case-sensitive. An empty list must be handled too.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostingLaunch,
    testing::Values(
        LaunchCase {"MarkerAfterTheProgram", {"/usr/bin/tallowin", "--hosting-launch"}, true},
        LaunchCase {"MarkerAmongOthers", {"tallowin", "-v", "--hosting-launch", "x"}, true},
        LaunchCase {"MarkerAsTheProgramPath", {"--hosting-launch"}, false},
        LaunchCase {"MarkerAsArgumentZeroOnly", {"--hosting-launch", "--other"}, false},
        LaunchCase {"NoArguments", {}, false}, LaunchCase {"PlainStart", {"tallowin"}, false},
        LaunchCase {"NotExactly", {"tallowin", "--hosting-launch=1", "--Hosting-Launch"}, false}),
    [](const testing::TestParamInfo<LaunchCase> &info) { return std::string(info.param.name); });

// `program` is the raw path, while `written` has been through both the quoting and the string
// escaping.
struct ExecCase
{
    const char *name;
    QString program;
    // The Exec value as the file holds it.
    QString written;
};

class ExecQuoting : public testing::TestWithParam<ExecCase>
{
};

// Writing is compared with a fixed text and reading with the original arguments. A round trip
// alone would let a matching mistake in both functions pass.
TEST_P(ExecQuoting, FollowsTheDesktopEntryRulesAndReadsBack)
{
    const QStringList arguments {GetParam().program, QStringLiteral("--hosting-launch")};
    EXPECT_EQ(desktopEntryExecValue(arguments), GetParam().written);
    EXPECT_EQ(desktopEntryExecArguments(GetParam().written), arguments);
}

// For /x/say"hi the quoting puts one backslash before the quote mark, and the string escaping
// doubles it, so the file holds two. A percent sign is doubled because it starts a field code, but
// does not by itself call for quotes. The newline becomes a backslash and an n, since a raw one
// would end the key's line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExecQuoting,
    testing::Values(
        ExecCase {"Plain", "/opt/tallowin/bin/tallowin",
                  "/opt/tallowin/bin/tallowin --hosting-launch"},
        ExecCase {"Space", "/home/a b/tallowin", "\"/home/a b/tallowin\" --hosting-launch"},
        // The quoting's own backslashes are escaped again as string values.
        ExecCase {"DoubleQuote", "/x/say\"hi", "\"/x/say\\\\\"hi\" --hosting-launch"},
        ExecCase {"DollarAndBacktick", "/x/$HOME`id`",
                  "\"/x/\\\\$HOME\\\\`id\\\\`\" --hosting-launch"},
        // A backslash is escaped by the quoting and again as a string value: four in the file.
        ExecCase {"Backslash", "/x/a\\b", "\"/x/a\\\\\\\\b\" --hosting-launch"},
        ExecCase {"Percent", "/x/100%/tallowin", "/x/100%%/tallowin --hosting-launch"},
        ExecCase {"SingleQuoteAndSemicolon", "/x/it's;rm", "\"/x/it's;rm\" --hosting-launch"},
        ExecCase {"Newline", "/x/a\nb", "\"/x/a\\nb\" --hosting-launch"}),
    [](const testing::TestParamInfo<ExecCase> &info) { return std::string(info.param.name); });

TEST(ExecArguments, BrokenQuotingReadsAsNothing)
{
    // The quote opened before the path is never closed, so there is no result at all, not even a
    // partial list.
    EXPECT_FALSE(desktopEntryExecArguments(QStringLiteral("\"/x/tallowin --hosting-launch")));
    // Runs of spaces separate arguments and add no empty ones at either end. A space inside quotes
    // stays, which leaves two arguments here.
    EXPECT_EQ(desktopEntryExecArguments(QStringLiteral("  a   \"b c\"  ")),
              QStringList({QStringLiteral("a"), QStringLiteral("b c")}));
}

TEST(LoginItemStatusText, NamesReadBackAndNothingElse)
{
    for (const LoginItemStatus status : allLoginItemStatuses())
        EXPECT_EQ(loginItemStatusFromText(loginItemStatusText(status)), status);
    // A new status changes this count, so whoever adds one is led to this test.
    EXPECT_EQ(allLoginItemStatuses().size(), 4);
    EXPECT_EQ(loginItemStatusText(LoginItemStatus::NotRegistered), "notRegistered");
    // The lookup is case-sensitive, and an empty text names no status.
    EXPECT_FALSE(loginItemStatusFromText(QStringLiteral("Enabled")));
    EXPECT_FALSE(loginItemStatusFromText(QString()));
}

// A temporary XDG_CONFIG_HOME and a program in a folder whose name needs quoting.
class LoginItem : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. TearDown needs that difference to restore the exact state.
        previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        // Has to come before standardAutostartFolder() is called below, because that path follows
        // the variable. Otherwise the tests would write into the user's own autostart folder.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("my apps")));
        program = home.filePath(QStringLiteral("my apps/tallowin"));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The lambda captures the fixture and appends to `diag`. The service is the last member
        // declared, so it is destroyed before the list it logs to.
        service = std::make_unique<LoginItemService>(
            LoginItemService::Place {LoginItemService::standardAutostartFolder(),
                                     QStringLiteral("com.tallowin.desktop"), program},
            [this](const QString &line) { diag.append(line); });
    }
    void TearDown() override
    {
        // One test takes the write permission away. Without it back, the temporary directory could
        // not delete what is in the folder. Where the folder does not exist, the call just fails.
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (previousConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", previousConfigHome);
    }

    // Worked out here without asking the service, so comparing it with entryPath() is a real
    // check.
    QString folder() const { return home.filePath(QStringLiteral("config/autostart")); }
    QString entry() const
    {
        return QDir(folder()).filePath("com.tallowin.desktop-hosting.desktop");
    }
    // A missing or unreadable entry gives empty bytes, so the content checks fail instead of
    // crashing.
    QByteArray entryBytes() const
    {
        QFile file(entry());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Puts the entry there behind the service's back, replacing an old one. The assertion leaves
    // only this helper, not the test that called it.
    void writeEntry(const QByteArray &bytes)
    {
        QDir().mkpath(folder());
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir home;
    QByteArray previousConfigHome;
    QString program;
    QStringList diag;
    std::unique_ptr<LoginItemService> service;
};

TEST_F(LoginItem, TheSwitchWritesAndRemovesTheEntryInTheConfigHome)
{
    EXPECT_EQ(service->entryPath(), entry()) << "the folder follows XDG_CONFIG_HOME";
    // status() is a remembered value that stays Unknown until the folder is first read, and
    // setEnabled() brings it up to date.
    EXPECT_EQ(service->status(), LoginItemStatus::Unknown) << "not read yet";
    service->setEnabled(true);
    EXPECT_EQ(service->status(), LoginItemStatus::Enabled);
    EXPECT_FALSE(service->lastError());
    const QByteArray text = entryBytes();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    // The newlines at both ends make this match the whole line. The quotes are expected because
    // the program's folder is "my apps".
    const QByteArray exec = "\nExec=\"" + program.toUtf8() + "\" --hosting-launch\n";
    EXPECT_TRUE(text.contains(exec)) << text.toStdString();
    // Written whole: nothing but the entry is left in the folder.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList {QFileInfo(entry()).fileName()});

    service->setEnabled(false);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(service->status(), LoginItemStatus::NotRegistered);
    // Success in either direction logs nothing, so a line in the log means a failure.
    EXPECT_TRUE(diag.isEmpty());
}

// currentStatus() looks at the folder on every call, so each change made by hand below shows
// without a call to setEnabled().
TEST_F(LoginItem, EachStatusComesFromTheFolder)
{
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::NotRegistered) << "no file";
    writeEntry(service->entryText());
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::Enabled) << "a valid entry";
    // The entry stays as it was, so the missing program alone turns Enabled into NotFound.
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::NotFound) << "its program is gone";
    writeEntry("[Desktop Entry]\nType=Application\nExec=\"/x/tallowin --hosting-launch\n");
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::Unknown) << "broken quoting";
    // /bin/sh exists and the quoting is fine. What is missing is the --hosting-launch marker, so
    // the entry is not taken for the service's own.
    writeEntry("[Desktop Entry]\nType=Application\nExec=/bin/sh\n");
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::Unknown) << "another command";
    writeEntry("not a desktop entry");
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::Unknown) << "no group";
    // This command does carry the marker and its program exists, so Hidden=true alone decides the
    // result.
    writeEntry("[Desktop Entry]\nType=Application\nHidden=true\nExec=/bin/sh --hosting-launch\n");
    EXPECT_EQ(service->currentStatus(), LoginItemStatus::NotRegistered)
        << "turned off in the desktop's startup settings";
}

TEST_F(LoginItem, TurningOnWhileEnabledWritesNothingAndClearsTheOldError)
{
    // An old failure: the folder's place is taken by a file.
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    {
        // The inner scope closes the file, leaving a plain file where the folder should be.
        QFile blocker(folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    service->setEnabled(true);
    ASSERT_TRUE(service->lastError());
    // Clears the place so that writeEntry() can create a real folder there.
    ASSERT_TRUE(QFile::remove(folder()));

    // Enabled by hand with other text: it is left as it is.
    const QByteArray own = service->entryText() + "# kept\n";
    // The added comment line leaves the entry valid but makes its bytes differ from entryText(),
    // so a rewrite would show in the comparison.
    writeEntry(own);
    service->setEnabled(true);
    EXPECT_EQ(entryBytes(), own);
    EXPECT_FALSE(service->lastError());
    EXPECT_EQ(service->status(), LoginItemStatus::Enabled);

    // Off while not registered does nothing.
    ASSERT_TRUE(QFile::remove(entry()));
    // The last remembered status was Enabled and the file was removed by hand. Getting
    // NotRegistered shows that the service read the folder again.
    service->setEnabled(false);
    EXPECT_EQ(service->status(), LoginItemStatus::NotRegistered);
    EXPECT_FALSE(service->lastError());
}

TEST_F(LoginItem, AFailedWriteIsKeptAndLogged)
{
    // The autostart folder's place is taken by a file: no entry can be written.
    QDir().mkpath(home.filePath(QStringLiteral("config")));
    {
        QFile blocker(folder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Counts the signal, so that one failed attempt is announced exactly once.
    int errorChanges = 0;
    QObject::connect(service.get(), &LoginItemService::lastErrorChanged, [&] { ++errorChanges; });
    service->setEnabled(true);
    ASSERT_TRUE(service->lastError());
    EXPECT_EQ(errorChanges, 1);
    // The status comes from the folder and not from what was asked for: after the failed write
    // there is still no entry.
    EXPECT_EQ(service->status(), LoginItemStatus::NotRegistered);
    ASSERT_EQ(diag.size(), 1);
    // The log line is this prefix followed by the text that lastError() keeps, so the log and the
    // stored error cannot differ.
    EXPECT_TRUE(diag.first().startsWith("[hosting] login item register failed: "));
    EXPECT_TRUE(diag.first().endsWith(*service->lastError()));
}

TEST_F(LoginItem, AReadOnlyFolderRefusesTheEntry)
{
    QDir().mkpath(folder());
    // Read and execute still allow the folder to be listed and entered, but no file can be created
    // in it.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
    QString readOnly = folder();
    {
        // Tries a real write instead of asking who the user is, because only the outcome tells
        // whether the permissions hold.
        QFile probe(QDir(folder()).filePath(QStringLiteral("probe")));
        if (probe.open(QIODevice::WriteOnly)) {
            // Permissions do not bind this user (root): a folder of the process file system,
            // where no one can write, stands in.
            probe.remove();
            readOnly = QStringLiteral("/proc/self/autostart");
            // The folder is fixed when the service is built, so another folder needs a new
            // service. The log still goes to the same list.
            service = std::make_unique<LoginItemService>(
                LoginItemService::Place {readOnly, QStringLiteral("com.tallowin.desktop"), program},
                [this](const QString &line) { diag.append(line); });
        }
    }
    service->setEnabled(true);
    ASSERT_TRUE(service->lastError());
    // The error has to name the folder that refused, whichever of the two was used.
    EXPECT_TRUE(service->lastError()->contains(readOnly)) << service->lastError()->toStdString();
    EXPECT_EQ(service->status(), LoginItemStatus::NotRegistered);
    ASSERT_EQ(diag.size(), 1);
    EXPECT_EQ(diag.first(),
              QStringLiteral("[hosting] login item register failed: ") + *service->lastError());
}

} // namespace

} // namespace login_item_service_test
