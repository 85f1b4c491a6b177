// Deployment of the helper and runtime in temporary trees: in place, copied into a version
// folder with "current" switched, and the fall-back to an older helper that still launches.
#include "foundation/user_defaults.h"
#include "installer_test_support.h"
#include "installers/helper_deployment.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// The file's own namespace: test programs compile several files as one unit.
namespace helper_deployment_test {

using namespace InstallerTests;

namespace {

const QString digest
    = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
// The first sixteen characters of the digest, which is how a deployment names its version folder.
// The two constants must change together, since the tests place files under this name and expect a
// deployment made from that digest to land there.
const QString version = QStringLiteral("0123456789abcdef");

enum class Program { Launches, DiesBySignal, Exits127 };

// Replaces whatever program stood at the path, so a test can turn a working helper into a broken
// one, or back, between two calls.
void writeProgram(const QString &path, Program program)
{
    const char *body = program == Program::Launches ? "#!/bin/sh\necho ok\nexit 1\n"
        : program == Program::DiesBySignal          ? "#!/bin/sh\nkill -9 $$\n"
                                                    : "#!/bin/sh\nexit 127\n";
    writeBytes(path, body);
    // The bytes are written first and the mode set after. Without the owner's execute bit the file
    // would be taken for plain data, as the BuildTreeRuntimeNotAProgram layout shows.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The text stored in the link itself, not the resolved path, so a link to a missing folder still
// gives its target. Anything that is no link, or isn't there, gives a null string.
QString linkTarget(const QString &link)
{
    char stored[4096];
    // readlink() adds no terminating zero, so the length it returns is what bounds the text below;
    // a target longer than the buffer would come back cut off.
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), stored, sizeof stored);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(stored, length));
}

// Two trees under the test home: `root` plays the program's own tree and `support` the user's data
// folder that version folders are copied into. The place functions put files in either one, and
// each check goes through a new deployment(), so what carries over from one step to the next is
// what stands on disk.
class DeploymentTest : public testing::Test
{
protected:
    QString root = TestSupport::testHome() + QStringLiteral("/tree");
    QString support = TestSupport::testHome() + QStringLiteral("/support");
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

    // The build text given here, 412.1, is the one a deployment writes into its marker. Tests that
    // need an install prefix set it on their own copy of the result.
    HelperLocations locations() const
    {
        return {root + QStringLiteral("/bin"), support, std::nullopt, QStringLiteral("412.1")};
    }
    // The clock reads `now` at each call instead of the system time, so a marker's deploy time can
    // be compared exactly. The lambda holds `this`, so the object must not outlive the fixture.
    HelperDeployment deployment() const
    {
        return HelperDeployment(locations(), std::nullopt, [this] { return now; });
    }
    QString runtimeFolder() const { return root + QStringLiteral("/lib/tallowin/runtime"); }
    QString versionFolder(const QString &name = version) const
    {
        return support + QStringLiteral("/helper/") + name;
    }

    // Whether this helper is there decides the kind of deployment: with it the tree is used in
    // place, and without it the runtime is copied into a version folder under `support`.
    void placeBundledHelper(Program program = Program::Launches)
    {
        writeProgram(root + QStringLiteral("/bin/tallowin-mcp-helper"), program);
    }
    // Lays out the installed tree's runtime: the program, one file in a subfolder to show that
    // copying goes into folders, and the manifest with its digest. An empty `sha` gives a manifest
    // that has the member but no usable digest.
    void placeBundledRuntime(const QString &sha = digest)
    {
        writeProgram(runtimeFolder() + QStringLiteral("/tallowin-mcp"), Program::Launches);
        writeBytes(runtimeFolder() + QStringLiteral("/lib/server.mjs"), "// the server\n");
        writeBytes(
            runtimeFolder() + QStringLiteral("/manifest.json"),
            QStringLiteral("{\"sha256\":\"%1\",\"name\":\"tallowin-mcp\"}").arg(sha).toUtf8());
    }
    // A version folder an earlier deployment left, with its helper and runtime.
    void placeVersion(const QString &name, Program helper, const std::optional<QString> &build,
                      const QDateTime &modified)
    {
        const QString folder = versionFolder(name);
        writeProgram(folder + QStringLiteral("/tallowin-mcp-helper"), helper);
        writeProgram(folder + QStringLiteral("/runtime/tallowin-mcp"), Program::Launches);
        // Without a build no marker is written. Such a folder doesn't count as up to date, so a
        // deployment to it copies the runtime, and it has no build number to be ranked by.
        if (build)
            writeBytes(folder + QStringLiteral("/deploy.json"),
                       DeployMarker {*build, name, modified}.encoded());
        // Access and modification time are both set, in whole seconds. This comes last because
        // adding entries to the folder, as the writes above do, moves its modification time to the
        // present.
        const timespec times[2]
            = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
        // A failed assertion leaves this function but not the test that called it.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
    }

    // For a failed result that holds a deployment error. It dereferences the failure without a
    // check, so a test that may also succeed has to look at ok() first.
    static HelperDeployError::Kind errorKind(const HelperDeployResult &result)
    {
        return std::get<HelperDeployError>(*result.failure).kind();
    }
};

} // namespace

// Files under the tree's root; a name ending in "*" is an executable program.
struct LayoutCase
{
    // Also becomes the last part of the test's name, where GoogleTest takes letters, digits and
    // underscores.
    const char *name;
    QStringList files;
    std::optional<QString> runtimeFolder; // under the root; none: no runtime is found
};

// GoogleTest finds this by the argument's namespace, so it must stay beside LayoutCase. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const LayoutCase &layout, std::ostream *out)
{
    *out << layout.name;
}

// Runs each layout through two tests: one asks where the runtime is found, the other deploys from
// the same files with a helper added.
class RuntimeLayoutTest
    : public DeploymentTest
    , public testing::WithParamInterface<LayoutCase>
{
protected:
    void placeFiles()
    {
        // Each name is taken by value because the marker is cut off it:
        // "bin/runtime/tallowin-mcp*" is written as the program bin/runtime/tallowin-mcp, while
        // the same name without the star becomes a file that can't be run.
        for (QString file : GetParam().files) {
            const bool program = file.endsWith(QLatin1Char('*'));
            file.chop(program ? 1 : 0);
            if (program)
                writeProgram(root + QLatin1Char('/') + file, Program::Launches);
            else
                writeBytes(root + QLatin1Char('/') + file, "export {};\n");
        }
    }
};

TEST_P(RuntimeLayoutTest, FindsTheRuntimeWhereTheTreeKeepsIt)
{
    placeFiles();
    // Makes the expected folder absolute, "bin/runtime" becoming root/bin/runtime, and leaves none
    // as none, so one comparison serves both outcomes.
    const std::optional<QString> expected = GetParam().runtimeFolder
        ? std::optional(root + QLatin1Char('/') + *GetParam().runtimeFolder)
        : std::nullopt;
    EXPECT_EQ(locations().bundledRuntimeFolder(), expected);
}

// With the helper beside the program as well, either tree is used as it is: nothing is copied,
// and the tools run the program's own helper, whose runtime is found.
TEST_P(RuntimeLayoutTest, DeploysInPlaceBesideTheProgramsHelper)
{
    placeFiles();
    placeBundledHelper();
    const HelperDeployResult result = deployment().deployHelper();
    // Deployment must succeed for exactly those layouts in which a runtime is expected, so the
    // failing ones are checked here too and then leave early.
    EXPECT_EQ(result.ok(), GetParam().runtimeFolder.has_value())
        << qPrintable(result.failureDescription());
    if (!result.ok()) {
        EXPECT_EQ(errorKind(result), HelperDeployError::Kind::MissingRuntime);
        return;
    }
    EXPECT_EQ(result.note, HelperDeployResult::Note::Keep);
    // No helper folder under `support` means that no version folder was made and no "current" link
    // written.
    EXPECT_FALSE(exists(support + QStringLiteral("/helper")));
    EXPECT_EQ(deployment().currentHelperURL(), root + QStringLiteral("/bin/tallowin-mcp-helper"));
    // The second value tells of the runtime: it turns false on its own when the runtime's node
    // fails, as a later test shows.
    EXPECT_EQ(deployment().helperInstallStatus(), std::make_pair(true, true));
}

// The build tree's runtime counts without a manifest, the installed tree's needs one beside it,
// and in both the runtime must be executable. When both are present bin/runtime is taken. The
// manifests written here aren't even JSON, so use in place rests on the file being there and not
// on its digest.
INSTANTIATE_TEST_SUITE_P(
    Trees, RuntimeLayoutTest,
    testing::Values(
        LayoutCase {"BuildTree", {"bin/runtime/tallowin-mcp*"}, "bin/runtime"},
        LayoutCase {"InstalledTree",
                    {"lib/tallowin/runtime/tallowin-mcp*", "lib/tallowin/runtime/manifest.json"},
                    "lib/tallowin/runtime"},
        LayoutCase {"InstalledTreeWithoutItsManifest", {"lib/tallowin/runtime/tallowin-mcp*"}, {}},
        LayoutCase {"BuildTreeRuntimeNotAProgram", {"bin/runtime/tallowin-mcp"}, {}},
        LayoutCase {"BothTreesTheBuildTreeFirst",
                    {"bin/runtime/tallowin-mcp*", "lib/tallowin/runtime/tallowin-mcp*",
                     "lib/tallowin/runtime/manifest.json"},
                    "bin/runtime"},
        LayoutCase {"NoRuntime", {"bin/runtime/manifest.json"}, {}}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

// A runtime that is absent, one with an empty digest and one whose digest is a number all end in
// the same error.
TEST_F(DeploymentTest, TheRuntimeMustBeThereWithADigest)
{
    placeBundledHelper();
    EXPECT_EQ(errorKind(deployment().deployHelper()), HelperDeployError::Kind::MissingRuntime);
    // The helper has to go before the digest can matter: with it in the tree the runtime would be
    // used in place, which needs no digest.
    QFile::remove(root + QStringLiteral("/bin/tallowin-mcp-helper"));
    placeBundledRuntime(QString());
    EXPECT_EQ(errorKind(deployment().deployHelper()), HelperDeployError::Kind::MissingRuntime);
    writeBytes(runtimeFolder() + QStringLiteral("/manifest.json"), "{\"sha256\":7}");
    EXPECT_EQ(errorKind(deployment().deployHelper()), HelperDeployError::Kind::MissingRuntime);
}

// Pins the order of the steps: the version folder and its runtime folder are made before the
// helper is looked for, and the copying comes after. A failure here leaves an empty runtime folder
// behind.
TEST_F(DeploymentTest, WithoutAHelperAnywhereItFailsAfterMakingTheVersionFolder)
{
    placeBundledRuntime();
    EXPECT_EQ(errorKind(deployment().deployHelper()),
              HelperDeployError::Kind::MissingBundledHelper);
    EXPECT_TRUE(QFileInfo(versionFolder() + QStringLiteral("/runtime")).isDir());
    EXPECT_EQ(namesIn(versionFolder() + QStringLiteral("/runtime")), QStringList());
}

// Follows one support folder through three deployments: a first copy, a repeat that must change
// nothing, and a new digest.
TEST_F(DeploymentTest, CopiesTheRuntimeBesideTheHelperCopyAndSwitchesCurrent)
{
    placeBundledRuntime();
    // The program's tree has no helper in this test, so the one already in the version folder is
    // what gets used. This folder has no lib/server.mjs and no marker, so finding both later
    // proves that the deployment wrote them.
    placeVersion(version, Program::Launches, std::nullopt, now.addDays(-1));
    UserDefaults defaults(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
    // A note from an earlier fall-back must be gone once a deployment has succeeded and its result
    // was recorded.
    defaults.setValue(helperDegradedFallbackKey, QStringLiteral("old note"));

    const HelperDeployResult result = deployment().deployHelper();
    ASSERT_TRUE(result.ok()) << qPrintable(result.failureDescription());
    recordDegradedNote(defaults, result);
    EXPECT_FALSE(defaults.contains(helperDegradedFallbackKey));
    const QString copy = versionFolder() + QStringLiteral("/runtime");
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("/tallowin-mcp")).isExecutable());
    EXPECT_EQ(readBytes(copy + QStringLiteral("/lib/server.mjs")), QByteArray("// the server\n"));
    EXPECT_EQ(linkTarget(support + QStringLiteral("/helper/current")), versionFolder());
    // All three members are compared, the time included, which works because the deployment read
    // the fixture's clock.
    EXPECT_EQ(DeployMarker::decoded(readBytes(versionFolder() + QStringLiteral("/deploy.json"))),
              (DeployMarker {QStringLiteral("412.1"), version, now}));
    // No helper in the tree: the tools run the deployed one, which finds its runtime beside it.
    EXPECT_EQ(deployment().currentHelperURL(),
              support + QStringLiteral("/helper/current/tallowin-mcp-helper"));
    EXPECT_EQ(deployment().helperInstallStatus(), std::make_pair(true, true));

    // Up to date: nothing is copied again.
    writeBytes(copy + QStringLiteral("/lib/server.mjs"), "// changed since\n");
    // The edit made just above acts as a tracer: had the runtime been copied again, the original
    // text would be back.
    ASSERT_TRUE(deployment().deployHelper().ok());
    EXPECT_EQ(readBytes(copy + QStringLiteral("/lib/server.mjs")),
              QByteArray("// changed since\n"));

    // A new digest makes a new version folder; the old one stays.
    placeBundledRuntime(QStringLiteral("fedcba9876543210aaaa"));
    // The new digest, fedcba9876543210aaaa, is cut to its first sixteen characters, which drops
    // the four a's. The folder is given a helper beforehand for the same reason as the first one.
    placeVersion(QStringLiteral("fedcba9876543210"), Program::Launches, std::nullopt, now);
    ASSERT_TRUE(deployment().deployHelper().ok());
    EXPECT_EQ(linkTarget(support + QStringLiteral("/helper/current")),
              versionFolder(QStringLiteral("fedcba9876543210")));
    EXPECT_TRUE(QFileInfo(copy).isDir());
}

struct FallbackCase
{
    const char *name;
    Program newHelper;
};

class DeploymentFallback
    : public DeploymentTest
    , public testing::WithParamInterface<FallbackCase>
{
};

// Five version folders compete. The new one won't run; build 999 has the highest number but dies
// by a signal; build 98 is newer on disk than build 412.1 but has a lower number; the last has no
// marker. Build 412.1 wins although it is thirty days old: launching comes first, then the build
// number, and age doesn't outweigh it.
TEST_P(DeploymentFallback, SwitchesToTheBestOlderHelperThatLaunches)
{
    placeBundledRuntime();
    placeVersion(version, GetParam().newHelper, std::nullopt, now);
    placeVersion(QStringLiteral("build98"), Program::Launches, QStringLiteral("98"),
                 now.addDays(-1));
    placeVersion(QStringLiteral("build412"), Program::Launches, QStringLiteral("412.1"),
                 now.addDays(-30));
    placeVersion(QStringLiteral("build999broken"), Program::DiesBySignal, QStringLiteral("999"),
                 now.addDays(-2));
    placeVersion(QStringLiteral("nomarker"), Program::Launches, std::nullopt, now.addDays(-3));

    const HelperDeployResult result = deployment().deployHelper();
    // Falling back is still reported as a failure, although "current" now points to a helper that
    // runs. A caller must read the error and the note together.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(errorKind(result), HelperDeployError::Kind::HelperNotExecutable);
    EXPECT_EQ(linkTarget(support + QStringLiteral("/helper/current")),
              versionFolder(QStringLiteral("build412")));
    EXPECT_EQ(result.note, HelperDeployResult::Note::Set);
    // The first brackets hold the folder fallen back to and the second the version that was meant
    // to run. The build comes from the older folder's marker.
    EXPECT_EQ(result.noteText,
              QStringLiteral("This build's MCP helper won't run, so Tallowin fell back to an older "
                             "helper (build 412.1) [build412] instead of [%1]. Agent approvals and "
                             "other features may behave as that older version did \u2014 reinstall "
                             "or re-Connect in Settings \u2192 Connections.")
                  .arg(version));
    UserDefaults defaults(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
    recordDegradedNote(defaults, result);
    EXPECT_EQ(defaults.stringValue(helperDegradedFallbackKey), result.noteText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeploymentFallback,
    testing::Values(FallbackCase {"NewHelperDiesByASignal", Program::DiesBySignal},
                    FallbackCase {"NewHelperExits127", Program::Exits127}),
    [](const testing::TestParamInfo<FallbackCase> &info) { return info.param.name; });

// Builds 7 and 7.3 both have the leading number 7, so the later date decides between them.
TEST_F(DeploymentTest, FallbackOrderAmongEqualBuildsAndWithoutMarkers)
{
    placeVersion(QStringLiteral("older"), Program::Launches, QStringLiteral("7"), now.addDays(-2));
    placeVersion(QStringLiteral("newer"), Program::Launches, QStringLiteral("7.3"),
                 now.addDays(-1));
    EXPECT_EQ(deployment().fallbackHelperFolder(versionFolder()),
              versionFolder(QStringLiteral("newer")));
    // The folder passed in is the one that failed and is left out of the choice, so naming the
    // best one gives the next best.
    EXPECT_EQ(deployment().fallbackHelperFolder(versionFolder(QStringLiteral("newer"))),
              versionFolder(QStringLiteral("older")));
    // With no build in the marker the "(build ...)" part is dropped whole instead of being shown
    // empty.
    EXPECT_EQ(HelperDeployment::degradedFallbackText(DeployMarker {QString(), {}, {}},
                                                     QStringLiteral("v1"), QStringLiteral("v2")),
              QStringLiteral("This build's MCP helper won't run, so Tallowin fell back to an older "
                             "helper [v1] instead of [v2]. Agent approvals and other features may "
                             "behave as that older version did \u2014 reinstall or re-Connect in "
                             "Settings \u2192 Connections."));
}

// Walks through the order of choice in four steps, each adding to or changing the files of the one
// before, so the steps can't be reordered.
TEST_F(DeploymentTest, WhichHelperTheToolsRun)
{
    const QString deployed = support + QStringLiteral("/helper/current/tallowin-mcp-helper");
    // With nothing on disk the deployed path is given all the same, so a returned path is no proof
    // that a helper exists.
    EXPECT_EQ(deployment().currentHelperURL(), deployed);
    placeBundledHelper(Program::Exits127);
    // A bundled helper that won't run is still chosen while nothing is deployed.
    EXPECT_EQ(deployment().currentHelperURL(), root + QStringLiteral("/bin/tallowin-mcp-helper"));
    placeVersion(version, Program::Launches, std::nullopt, now);
    // The link is made by hand, without a deployment. Now that the deployed helper launches, it is
    // preferred to the broken bundled one.
    ASSERT_TRUE(QFile::link(versionFolder(), support + QStringLiteral("/helper/current")));
    EXPECT_EQ(deployment().currentHelperURL(), deployed);
    placeBundledHelper(Program::Launches);
    // Once both launch, the program's own helper comes first.
    EXPECT_EQ(deployment().currentHelperURL(), root + QStringLiteral("/bin/tallowin-mcp-helper"));
}

// The node file is optional: other tests have a usable runtime without it. When it is there it
// must launch, or the runtime isn't usable even though the runtime program itself is fine.
TEST_F(DeploymentTest, ARuntimeWhoseOwnNodeFailsIsNotUsable)
{
    placeBundledHelper();
    placeBundledRuntime();
    writeProgram(runtimeFolder() + QStringLiteral("/node"), Program::DiesBySignal);
    EXPECT_EQ(deployment().helperInstallStatus(), std::make_pair(true, false));
    writeProgram(runtimeFolder() + QStringLiteral("/node"), Program::Launches);
    EXPECT_EQ(deployment().helperInstallStatus(), std::make_pair(true, true));
}

TEST_F(DeploymentTest, ARuntimeStillStartingAtTheBoundIsKilledAndNotUsable)
{
    placeBundledHelper();
    placeBundledRuntime();
    const QString pidFile = TestSupport::testHome() + QStringLiteral("/node.pid");
    const QString node = runtimeFolder() + QStringLiteral("/node");
    // The shell writes down its own process id and then becomes `sleep` through exec, keeping that
    // id. Without exec the sleep would be a child with another id, and the check below would look
    // at the wrong process.
    writeBytes(node,
               QByteArray("#!/bin/sh\necho $$ > '") + QFile::encodeName(pidFile)
                   + "'\nexec sleep 30\n");
    QFile::setPermissions(node, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(deployment().helperInstallStatus(std::chrono::milliseconds(200)),
              std::make_pair(true, false));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    // Text that is no number reads as 0, and kill() with 0 addresses the test's own process group,
    // which would make the next check meaningless.
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and just asks whether the process exists. A killed child that
    // nobody has waited for still exists, so this also needs the probe to have been reaped.
    EXPECT_NE(::kill(pid, 0), 0) << "the hung probe still runs";
    // A quick answer within the bound is a usable runtime.
    writeProgram(node, Program::Launches);
    EXPECT_EQ(deployment().helperInstallStatus(std::chrono::milliseconds(2000)),
              std::make_pair(true, true));
}

// A folder with contents stands where the link belongs, and a rename can't put a link over it, so
// it has to be cleared out of the way.
TEST_F(DeploymentTest, SwitchingCurrentWhereAFolderStands)
{
    QDir().mkpath(support + QStringLiteral("/helper/current/stale"));
    QDir().mkpath(versionFolder());
    // pointCurrentLink() returns its failure, so false is the good outcome.
    EXPECT_FALSE(pointCurrentLink(support + QStringLiteral("/helper/current"), versionFolder()));
    EXPECT_EQ(linkTarget(support + QStringLiteral("/helper/current")), versionFolder());
    // No staging entry may be left beside the finished link.
    EXPECT_EQ(namesIn(support + QStringLiteral("/helper"), QStringLiteral("current.staging-")),
              QStringList());
    struct stat before
    {
    };
    ::lstat(QFile::encodeName(support + QStringLiteral("/helper/current")).constData(), &before);
    // The link already has this target, so it must be left alone. A link made anew would normally
    // show another inode, and lstat() is used because it looks at the link and not at the folder
    // behind it.
    EXPECT_FALSE(pointCurrentLink(support + QStringLiteral("/helper/current"), versionFolder()));
    struct stat after
    {
    };
    ::lstat(QFile::encodeName(support + QStringLiteral("/helper/current")).constData(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(DeploymentTest, DevelopmentBuildIsAnyProgramOutsideTheInstallPrefix)
{
    HelperLocations where = locations();
    // With no install prefix set, the program counts as a development build.
    EXPECT_TRUE(where.isDevBuild());
    where.installPrefix = root;
    QDir().mkpath(where.programFolder);
    // The program folder is root/bin, which lies inside the prefix root.
    EXPECT_FALSE(where.isDevBuild());
    where.installPrefix = TestSupport::testHome() + QStringLiteral("/elsewhere");
    QDir().mkpath(*where.installPrefix);
    EXPECT_TRUE(where.isDevBuild());
    // A development build has no installed helper path, whatever its own folder holds.
    EXPECT_FALSE(where.installedAppHelperPath());
    placeBundledHelper();
    where.installPrefix = root;
    EXPECT_EQ(where.installedAppHelperPath(), root + QStringLiteral("/bin/tallowin-mcp-helper"));
}

// The text is split at the dots, empty parts are skipped and the first one left must be a whole
// number once trimmed. So "..12" gives 12 and " 7 .2" gives 7, while "1a" gives -1, as do text
// without a number and an empty string. A sign is read as part of the number, so "-3.1" gives -3.
TEST(LeadingBuildNumberTest, ReadsTheFirstPart)
{
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("412.1"), 412}, {QStringLiteral("98"), 98},   {QStringLiteral(" 7 .2"), 7},
        {QStringLiteral("+5"), 5},      {QStringLiteral("-3.1"), -3}, {QStringLiteral(""), -1},
        {QStringLiteral("abc"), -1},    {QStringLiteral("..12"), 12}, {QStringLiteral("1a"), -1}};
    for (const auto &[build, number] : cases)
        EXPECT_EQ(HelperDeployment::leadingBuildNumber(build), number) << qPrintable(build);
}

// A marker lacking a member, or holding the build as a number instead of text, is refused whole
// and not filled in with defaults.
TEST(DeployMarkerTest, NeedsAllThreeMembers)
{
    const DeployMarker marker {QStringLiteral("3"), QStringLiteral("abc"),
                               QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1, 500), Qt::UTC)};
    EXPECT_EQ(DeployMarker::decoded(marker.encoded()), marker);
    EXPECT_FALSE(DeployMarker::decoded(R"({"appBuild":"3","runtimeSha":"abc"})"));
    EXPECT_FALSE(DeployMarker::decoded(R"({"appBuild":3,"runtimeSha":"abc","deployedAt":1})"));
}

// The first two times lie 1.001 seconds after and before the start of 2001, and the third has
// milliseconds with a leading zero. A reading that is off by one millisecond would make the
// markers unequal.
TEST(DeployMarkerTest, TheDeployTimeReadsBackToTheMillisecond)
{
    for (const QDateTime &at : {QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 1), Qt::UTC),
                                QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 999), Qt::UTC),
                                QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC)}) {
        const DeployMarker marker {QStringLiteral("3"), QStringLiteral("abc"), at};
        EXPECT_EQ(DeployMarker::decoded(marker.encoded()), marker) << qPrintable(at.toString());
    }
}

} // namespace helper_deployment_test
