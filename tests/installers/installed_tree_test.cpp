// The installed tree as a packager makes and tries it: this build installed with
// `cmake --install` into a prefix of its own, then everything the program and its helper look
// for found there, the launcher's entry and metadata checked by the desktop's own validators, the
// installed helper started as an AI tool's MCP entry starts it, and the installed program started
// against the stand-in until its window is drawn.
#include "fake_cli_folder.h"
#include "foundation/application_info.h"
#include "installed_server.h"
#include "installed_tree.h"
#include "installers/helper_deployment.h"
#include "mcp_session.h"
#include "task_runner.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace installed_tree_test {

using namespace InstallerTests;

// A PNG file's width and height, from its header.
QSize pngSize(const QString &path)
{
    // A PNG opens with an 8-byte signature, then the first chunk's 4-byte length and 4-byte type,
    // so the width sits at byte 16 and the height at byte 20, and 24 bytes are enough.
    const QByteArray head = readBytes(path).left(24);
    // readBytes gives no bytes for a file it can't open, so a missing icon ends here too, and the
    // invalid QSize equals none of the sizes the test expects.
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n"))
        return {};
    const auto number = [&head](int at) {
        // The numbers are big-endian: 00 00 02 00 is 2 << 8 = 512. The quint8 casts keep a byte of
        // 0x80 or more from being sign-extended where char is signed.
        return int(quint8(head[at]) << 24 | quint8(head[at + 1]) << 16 | quint8(head[at + 2]) << 8
                   | quint8(head[at + 3]));
    };
    return {number(16), number(20)};
}

// The prefix, installed once for the suite; tests only read it.
class InstalledTree : public InstalledServer
{
public:
    // The outcome is only recorded here; SetUp turns a failed install into a failure of each test,
    // with the log.
    static void SetUpTestSuite()
    {
        prefix = std::make_unique<QTemporaryDir>();
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(TALLOWIN_CMAKE),
                      {QStringLiteral("--install"), TestSupport::buildTreePath(QStringLiteral(".")),
                       QStringLiteral("--prefix"), prefix->path()});
        // waitForFinished is also false when cmake could not be started or ran past two minutes.
        // The exit code means something only after a normal exit, hence the order.
        installed = install.waitForFinished(120'000) && install.exitStatus() == QProcess::NormalExit
            && install.exitCode() == 0;
        installLog = QString::fromUtf8(install.readAll());
    }
    // Destroying the QTemporaryDir deletes the installed tree, so no test may use the prefix after
    // this.
    static void TearDownTestSuite() { prefix.reset(); }

protected:
    void SetUp() override
    {
        // Checked before the base class starts its cloud. On a failure the test body is skipped
        // but TearDown still runs, and then finds no accounts to remove.
        ASSERT_TRUE(installed) << qPrintable(installLog);
        InstalledServer::SetUp();
    }

    static QString at(const QString &relative)
    {
        // cleanPath drops a trailing slash, so program(QString()) gives the plain path of the
        // program folder.
        return QDir::cleanPath(prefix->path() + QLatin1Char('/') + relative);
    }
    static QString program(const QString &name)
    {
        // The leading :: reaches the global InstalledTree; without it the name would mean this
        // fixture class.
        return at(QLatin1String(::InstalledTree::programFolder) + QLatin1Char('/') + name);
    }

    // Static because GoogleTest makes a new fixture object for each test, while the install has to
    // outlive them all.
    static inline std::unique_ptr<QTemporaryDir> prefix;
    static inline bool installed = false;
    static inline QString installLog;
};

TEST_F(InstalledTree, HoldsEverythingTheProgramLooksForBesideItself)
{
    const QString programFolder = program(QString());
    for (const ::InstalledTree::Part &part : ::InstalledTree::partsFromProgram) {
        const QFileInfo file(
            QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(part.fromProgram)));
        EXPECT_TRUE(file.isFile()) << part.fromProgram;
        // Compared both ways: a data file installed with the executable bit fails just as a
        // program without it does.
        EXPECT_EQ(file.isExecutable(), part.executable) << part.fromProgram;
    }

    // The program finds its own helper and runtime there and uses them in place, as the
    // installed program: its info file names this prefix.
    const ApplicationInfo info(program(ApplicationInfo::fileName));
    // The prefix comes from the installed info file, not from the test, so the comparison below
    // fails if the install recorded any folder but the one given to --prefix.
    HelperLocations locations {programFolder, TestSupport::testHome() + QStringLiteral("/support"),
                               info.trimmedValue(HelperLocations::installPrefixKey),
                               QStringLiteral("1")};
    EXPECT_EQ(locations.installPrefix, prefix->path());
    EXPECT_FALSE(locations.isDevBuild());
    EXPECT_EQ(locations.bundledHelper(), program(QStringLiteral("tallowin-mcp-helper")));
    EXPECT_EQ(locations.installedAppHelperPath(), program(QStringLiteral("tallowin-mcp-helper")));
    EXPECT_EQ(locations.bundledRuntimeFolder(), at(QStringLiteral("lib/tallowin/runtime")));
    const HelperDeployment deployment(locations, std::nullopt);
    const HelperDeployResult deployed = deployment.deployHelper();
    EXPECT_TRUE(deployed.ok()) << qPrintable(deployed.failureDescription());
    EXPECT_EQ(deployment.helperInstallStatus(), std::make_pair(true, true));
}

TEST_F(InstalledTree, TheLauncherEntryNamesTheInstalledProgramAndItsIcon)
{
    const QString id = QStringLiteral("com.tallowin.desktop");
    const QString entryPath = at(QStringLiteral("share/applications/") + id + ".desktop");
    QSettings entry(entryPath, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const QString exec = entry.value(QStringLiteral("Exec")).toString();
    // Exec may carry arguments, so only the text before the first space is the program. This
    // relies on a prefix without spaces in its path.
    EXPECT_EQ(exec.section(QLatin1Char(' '), 0, 0), program(QStringLiteral("tallowin")));
    EXPECT_TRUE(QFileInfo(exec.section(QLatin1Char(' '), 0, 0)).isExecutable());
    // Icon holds a theme name rather than a path, which is why the icon files below must carry the
    // same id.
    EXPECT_EQ(entry.value(QStringLiteral("Icon")).toString(), id);

    const QString icons = at(QStringLiteral("share/icons/hicolor")) + QLatin1Char('/');
    EXPECT_TRUE(QFileInfo::exists(icons + "scalable/apps/" + id + ".svg"));
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        // arg fills both %1 markers: 16 gives "16x16/apps/". The file's real pixel size is then
        // compared, so an icon put in the wrong size's folder fails.
        const QString png = icons + QStringLiteral("%1x%1/apps/").arg(size) + id + ".png";
        EXPECT_EQ(pngSize(png), QSize(size, size)) << qPrintable(png);
    }

    const QString metainfo = at(QStringLiteral("share/metainfo/") + id + ".metainfo.xml");
    for (const auto &[validator, arguments] :
         {std::pair {QStringLiteral("desktop-file-validate"), QStringList {entryPath}},
          std::pair {
              QStringLiteral("appstreamcli"),
              QStringList {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}}}) {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validator, arguments);
        // Also false when the validator is not installed, so both tools are required on the
        // machine that runs this test.
        ASSERT_TRUE(check.waitForFinished(60'000)) << qPrintable(validator);
        EXPECT_EQ(check.exitCode(), 0) << qPrintable(validator) << ": " << check.readAll().data();
    }
}

TEST_F(InstalledTree, ItsHelperServesTheWorkspaceToolsAsAToolsEntryStartsIt)
{
    // A fatal assertion inside install only returns from install; without this wrapper the test
    // would go on with no entry written.
    ASSERT_NO_FATAL_FAILURE(
        install(ClientID::Claude, program(QStringLiteral("tallowin-mcp-helper"))));
    const std::optional<TestSupport::McpServerEntry> entry
        = TestSupport::readMcpServerEntry(project + QStringLiteral("/.mcp.json"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->command, program(QStringLiteral("tallowin-mcp-helper")));
    // Needs the entry first, since the credential's client and agent are read from its arguments,
    // and must come before the helper starts and looks for the credential.
    provision(*entry);

    // Variables with the TALLOWIN_ prefix are stripped before the entry's own are added, so a
    // value from the developer's shell can't hide one the entry lacks.
    QProcessEnvironment environment = cleanEnvironment();
    for (auto it = entry->env.begin(); it != entry->env.end(); ++it)
        environment.insert(it.key(), it.value());
    TestSupport::McpSession session;
    ASSERT_TRUE(session.start(entry->command, entry->args, environment));
    ASSERT_TRUE(session.initialize()) << session.standardError().constData();
    // An exact count: adding or removing a tool in the helper means changing this number.
    EXPECT_EQ(session.toolNames().size(), 34) << qPrintable(session.toolNames().join(' '));
    EXPECT_EQ(session.closeInput(), 0);
}

// With a coding tool on PATH, so that the start-up deploys the helper for it.
TEST_F(InstalledTree, TheProgramStartsAgainstTheStandInWithNothingMissing)
{
    const TestSupport::FakeCliFolder tools;
    QProcessEnvironment environment = cleanEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString());
    // Put in front of the inherited PATH, so the fake tools are found before real ones of the same
    // name. The folder object must live as long as the program runs.
    environment.insert(QStringLiteral("PATH"),
                       tools.binDir() + QLatin1Char(':')
                           + environment.value(QStringLiteral("PATH")));
    QProcess started;
    started.setProcessEnvironment(environment);
    started.setProcessChannelMode(QProcess::MergedChannels);
    started.start(program(QStringLiteral("tallowin")), {});
    ASSERT_TRUE(started.waitForStarted(30'000));
    QString log;
    // The first window, then the configuration repair, which follows the helper's deployment.
    const bool reached = TestSupport::waitUntil(
        [&] {
            // readAll hands over each piece of output once, so the pieces are gathered and the
            // whole log is searched; a message split between two reads is still found.
            log += QString::fromUtf8(started.readAll());
            return log.contains(QLatin1String("[startup] first window drawn"))
                && log.contains(QLatin1String("gate verify"));
        },
        std::chrono::seconds(60));
    // The program is stopped before the log is judged, so a failed wait doesn't leave it running
    // and the printed log includes its last output.
    started.terminate();
    EXPECT_TRUE(started.waitForFinished(30'000));
    log += QString::fromUtf8(started.readAll());
    EXPECT_TRUE(reached) << qPrintable(log);
    // The whole log counts, shutdown included, so any new message with this word in it, in upper
    // or lower case, fails the test.
    EXPECT_FALSE(log.contains(QLatin1String("missing"), Qt::CaseInsensitive)) << qPrintable(log);
}

} // namespace installed_tree_test
