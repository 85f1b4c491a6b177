// Finding the AI tools on this computer, the files a connection would touch, and the project
// root and workspaces folder every installer shares.
#include "installer_test_support.h"
#include "installers/agent_texts.h"
#include "installers/client_discovery.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace client_discovery_test {

using namespace InstallerTests;

namespace {

// Each test lays out files below the test home and then asks the discovery what they show. Members
// are built in declaration order, so the home, the record and the lookup must stand above the
// discovery that takes them. The record of created files is one shared object: a path a test notes
// after construction still counts in the discovery's next answer.
class DiscoveryTest : public testing::Test
{
protected:
    QString home = TestSupport::testHome();
    QString project = TestSupport::testHome() + QStringLiteral("/work/p");
    std::shared_ptr<CreatedFiles> created = std::make_shared<CreatedFiles>();
    // The one folder named here is where the tests put desktop entries, such as
    // apps/cursor.desktop.
    ClientDiscovery::Lookup lookup {{home + QStringLiteral("/apps")}};
    ClientDiscovery discovery {lookup, created};
};

} // namespace

TEST_F(DiscoveryTest, NothingInstalledFindsNothing)
{
    // EXPECT rather than ASSERT lets the loop go on, so one run names each client that was found
    // by mistake.
    for (const ClientID client : allClientIDs)
        EXPECT_FALSE(discovery.detect(client, home, project)) << qPrintable(clientIDText(client));
    EXPECT_TRUE(discovery.kindsWithToolFiles(home).isEmpty());
}

// Only auth.json exists here. The three paths expected below are files a connection would touch,
// and none has been written, so a listed path is no sign that the file is there.
TEST_F(DiscoveryTest, AToolsOwnFileShowsItWithTheFilesAConnectionWouldTouch)
{
    const QString auth = home + QStringLiteral("/.codex/auth.json");
    writeBytes(auth, "{}\n");
    const auto found = discovery.detect(ClientID::Codex, home, project);
    // ASSERT ends the test on an empty result, which the lines below would otherwise dereference.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->configPaths,
              QStringList({project + QStringLiteral("/.codex/config.toml"),
                           project + QStringLiteral("/.codex/hooks.json"),
                           home + QStringLiteral("/.codex/skills/twx/SKILL.md")}));
    // The answer is the tool's folder, not the file in it that gave the tool away.
    EXPECT_EQ(discovery.installPath(ClientID::Codex, home), home + QStringLiteral("/.codex"));
    EXPECT_FALSE(discovery.detect(ClientID::Claude, home, project));
    EXPECT_EQ(discovery.kindsWithToolFiles(home), QStringList {"codex"});
}

TEST_F(DiscoveryTest, HomeFoldersAndDesktopEntriesShowTheirTools)
{
    writeBytes(home + QStringLiteral("/.cursor/cli-config.json"), "{}\n");
    writeBytes(home + QStringLiteral("/apps/com.anthropic.claudefordesktop.desktop"),
               "[Desktop Entry]\n");
    const auto cursor = discovery.detect(ClientID::Cursor, home, project);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->configPaths,
              QStringList({project + QStringLiteral("/.cursor/mcp.json"),
                           project + QStringLiteral("/.cursor/rules/tallowin.mdc"),
                           home + QStringLiteral("/.cursor/commands/twx.md")}));
    const auto desktop = discovery.detect(ClientID::ClaudeDesktop, home, project);
    ASSERT_TRUE(desktop);
    // Only the first path is compared, which leaves open what else the list holds. The config
    // folder itself was never made: the desktop entry alone showed the app.
    EXPECT_EQ(desktop->configPaths.first(),
              home + QStringLiteral("/.config/Claude/claude_desktop_config.json"));
    // A desktop app is no command-line program.
    EXPECT_EQ(discovery.kindsWithToolFiles(home), QStringList {"cursor"});
}

// What shows Cursor on this computer besides its command: one of its desktop entries, or a file
// of its own in its home folder.
struct CursorPresenceCase
{
    const char *name;
    QString file; // under the test home
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in testing::Test a second
// time, beside the one DiscoveryTest already has.
class CursorPresenceTest
    : public DiscoveryTest
    , public testing::WithParamInterface<CursorPresenceCase>
{
};

TEST_P(CursorPresenceTest, ShowsCursor)
{
    // The same text goes into each file, even argv.json, where it is no JSON. The tool must
    // therefore be shown by the file's place and not by valid content.
    writeBytes(home + QStringLiteral("/") + GetParam().file, "[Desktop Entry]\n");
    const auto found = discovery.detect(ClientID::Cursor, home, project);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->configPaths.first(), project + QStringLiteral("/.cursor/mcp.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorPresenceTest,
    testing::Values(CursorPresenceCase {"TheDesktopEntry", "apps/cursor.desktop"},
                    CursorPresenceCase {"TheInstallersDesktopEntry",
                                        "apps/com.todesktop.230313mzl4w4u92.desktop"},
                    CursorPresenceCase {"ItsOwnFile", ".cursor/argv.json"}),
    [](const auto &info) { return std::string(info.param.name); });

// A tool's home folder as this program and the tool may leave it: each file under the home,
// with whether this program created it; whether the folder shows the tool.
struct HomeFolderCase
{
    struct File
    {
        // A path ending in a slash, like ".claude/skills/twx/", makes an empty folder, and the
        // content is then ignored.
        QString path;
        QByteArray content;
        // False when a case leaves it out: the file then counts as the tool's or the person's,
        // unless its marker or its name gives it away as the program's.
        bool createdHere = false;
        QString linkTo; // under the home: the entry is a link there instead
    };
    const char *name;
    ClientID client;
    QList<File> files;
    std::optional<QString> shows; // the folder, when it shows the tool
};

class HomeFolderTest
    : public DiscoveryTest
    , public testing::WithParamInterface<HomeFolderCase>
{
};

// Builds the case's folder, asks the discovery that shares the live record, then asks a second one
// whose record was read from disk.
TEST_P(HomeFolderTest, CountsOnlyWhatTheProgramDidNotWrite)
{
    for (const HomeFolderCase::File &file : GetParam().files) {
        const QString path = home + QLatin1Char('/') + file.path;
        if (file.path.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(path));
            continue;
        }
        if (!file.linkTo.isEmpty()) {
            // QFile::link makes no parent folders, so they come first. Its first argument is the
            // target and the second the new link; the target is absolute, so it does not depend on
            // where the link lies.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            ASSERT_TRUE(QFile::link(home + QLatin1Char('/') + file.linkTo, path));
            continue;
        }
        writeBytes(path, file.content);
        if (file.createdHere)
            created->note(path);
    }
    const std::optional<QString> shows = GetParam().shows;
    EXPECT_EQ(discovery.installPath(GetParam().client, home),
              shows ? std::optional(home + QLatin1Char('/') + *shows) : std::nullopt);
    // The same answer from a list read back from its file.
    const QString record = home + QStringLiteral("/record");
    {
        // The block ends the writing object before the file is read again, so the two never hold
        // the record at the same time.
        CreatedFiles written(record);
        for (const HomeFolderCase::File &file : GetParam().files) {
            if (file.createdHere)
                written.note(home + QLatin1Char('/') + file.path);
        }
    }
    const ClientDiscovery reread(lookup, std::make_shared<const CreatedFiles>(record));
    // This compares the two discoveries with each other. Whether the answer itself is right was
    // settled against the table above.
    EXPECT_EQ(reread.installPath(GetParam().client, home),
              discovery.installPath(GetParam().client, home));
}

// Carries the mode marker, so cases use it without createdHere and still expect the file to count
// as the program's.
const QByteArray skill = "---\nname: twx\n---\n" + AgentTexts::modeMarker.toUtf8() + "\n";

// One foreign file is enough to show the tool. With the noted .workspace-trusted alone the Cursor
// folder counts for nothing; with worker.log beside it the answer is ".cursor". Backup names count
// as the program's only in the timestamp form, with or without a number after it:
// "bak-before-update" shows Codex.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeFolderTest,
    testing::Values(
        HomeFolderCase {"ASkillItCreated",
                        ClientID::Claude,
                        {{".claude/skills/twx/SKILL.md", "# twx\n", true}},
                        std::nullopt},
        HomeFolderCase {"ASkillCarryingItsMarker",
                        ClientID::Codex,
                        {{".codex/skills/twx/SKILL.md", skill}},
                        std::nullopt},
        HomeFolderCase {"ItsTrustEntryAndConfig",
                        ClientID::Codex,
                        {{".codex/config.toml", "[projects.\"/w\"]\n", true},
                         {".codex/config.toml.bak-2026-03-01T12-00-00Z", "", false},
                         {".codex/config.toml.bak-2026-03-01T12-00-00Z-2", "", false}},
                        std::nullopt},
        HomeFolderCase {"CursorsTrustMarkerAndCommand",
                        ClientID::Cursor,
                        {{".cursor/projects/w/.workspace-trusted", "{}", true},
                         {".cursor/commands/twx.md", skill}},
                        std::nullopt},
        HomeFolderCase {"ATemporaryFileOfItsStore",
                        ClientID::Codex,
                        {{".codex/.tallowin-tmp-0F3A6C1E-2B4D-4E5F-8A9B-0C1D2E3F4A5B", "x"}},
                        std::nullopt},
        HomeFolderCase {
            "FoldersLeftEmpty", ClientID::Claude, {{".claude/skills/twx/", {}}}, std::nullopt},
        HomeFolderCase {
            "TheToolsOwnFile",
            ClientID::Claude,
            {{".claude/skills/twx/SKILL.md", skill, true}, {".claude/settings.json", "{}"}},
            ".claude"},
        HomeFolderCase {"AFileItOnlyEdited",
                        ClientID::Cursor,
                        {{".cursor/mcp.json", R"({"mcpServers": {"other": {}}})"}},
                        ".cursor"},
        HomeFolderCase {"AFileBesideItsOwnDeepInside",
                        ClientID::Cursor,
                        {{".cursor/projects/w/.workspace-trusted", "{}", true},
                         {".cursor/projects/w/worker.log", "started"}},
                        ".cursor"},
        HomeFolderCase {"ABackupNameOfAnotherForm",
                        ClientID::Codex,
                        {{".codex/config.toml.bak-before-update", "x"}},
                        ".codex"},
        // A link is the person's, even to a folder of this program's files: it is not followed.
        HomeFolderCase {
            "ALinkToOurOwnFiles",
            ClientID::Claude,
            {{"elsewhere/SKILL.md", skill}, {".claude/skills/mine", {}, false, "elsewhere"}},
            ".claude"},
        HomeFolderCase {"TheDesktopAppsOwnFolder",
                        ClientID::ClaudeDesktop,
                        {{".config/Claude/config.json", "{}"}},
                        ".config/Claude"},
        HomeFolderCase {"TheDesktopAppsConfigItCreated",
                        ClientID::ClaudeDesktop,
                        {{".config/Claude/claude_desktop_config.json", "{}", true}},
                        std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty value counts as no value and gives the home folder. The workspaces folder is asked for
// while the root is still /tmp/p.
TEST(ProjectRootTest, TheEnvironmentNamesItUnlessEmpty)
{
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", QString());
    EXPECT_EQ(projectRootURL(), QUrl::fromLocalFile(QDir::homePath()));
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", QStringLiteral("/tmp/p"));
    EXPECT_EQ(projectRootURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/p")));
    EXPECT_TRUE(workspacesFolderPath().endsWith(QStringLiteral("/Tallowin/workspaces")));
}

} // namespace client_discovery_test
