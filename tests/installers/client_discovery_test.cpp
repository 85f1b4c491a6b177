// Finding the AI tools on this computer, the files a connection would touch, and the project
// root and workspaces folder every installer shares.
#include "installer_test_support.h"
#include "installers/client_discovery.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace client_discovery_test {

using namespace InstallerTests;

namespace {

class DiscoveryTest : public testing::Test
{
protected:
    QString home = TestSupport::testHome();
    QString project = TestSupport::testHome() + QStringLiteral("/work/p");
    ClientDiscovery::Lookup lookup {{home + QStringLiteral("/bin")},
                                    {home + QStringLiteral("/apps")}};
    ClientDiscovery discovery {lookup};
};

} // namespace

TEST_F(DiscoveryTest, NothingInstalledFindsNothing)
{
    for (const ClientID client : allClientIDs)
        EXPECT_FALSE(discovery.detect(client, home, project)) << qPrintable(clientIDText(client));
}

TEST_F(DiscoveryTest, ACLIOnTheSearchPathShowsItsTool)
{
    const QString codex = home + QStringLiteral("/bin/codex");
    writeBytes(codex, "#!/bin/sh\n");
    QFile::setPermissions(codex, QFile::ReadOwner | QFile::ExeOwner);
    const auto found = discovery.detect(ClientID::Codex, home, project);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->configPaths,
              QStringList({project + QStringLiteral("/.codex/config.toml"),
                           project + QStringLiteral("/.codex/hooks.json"),
                           home + QStringLiteral("/.codex/skills/twx/SKILL.md")}));
    EXPECT_EQ(discovery.installCandidates(ClientID::Codex, home).last(), codex);
    EXPECT_FALSE(discovery.detect(ClientID::Claude, home, project));
}

TEST_F(DiscoveryTest, HomeFoldersAndDesktopEntriesShowTheirTools)
{
    QDir().mkpath(home + QStringLiteral("/.cursor"));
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
    EXPECT_EQ(desktop->configPaths.first(),
              home + QStringLiteral("/.config/Claude/claude_desktop_config.json"));
}

// What shows Cursor on this computer: its command-line agent on the search path, or one of its
// desktop entries.
struct CursorPresenceCase
{
    const char *name;
    QString file; // under the test home
    bool executable;
};

class CursorPresenceTest
    : public DiscoveryTest
    , public testing::WithParamInterface<CursorPresenceCase>
{
};

TEST_P(CursorPresenceTest, ShowsCursor)
{
    const QString path = home + QStringLiteral("/") + GetParam().file;
    writeBytes(path, GetParam().executable ? "#!/bin/sh\n" : "[Desktop Entry]\n");
    if (GetParam().executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    const auto found = discovery.detect(ClientID::Cursor, home, project);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->configPaths.first(), project + QStringLiteral("/.cursor/mcp.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CursorPresenceTest,
    testing::Values(CursorPresenceCase {"TheAgentCLI", "bin/cursor-agent", true},
                    CursorPresenceCase {"TheDesktopEntry", "apps/cursor.desktop", false},
                    CursorPresenceCase {"TheInstallersDesktopEntry",
                                        "apps/com.todesktop.230313mzl4w4u92.desktop", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProjectRootTest, TheEnvironmentNamesItUnlessEmpty)
{
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", QString());
    EXPECT_EQ(projectRootURL(), QUrl::fromLocalFile(QDir::homePath()));
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", QStringLiteral("/tmp/p"));
    EXPECT_EQ(projectRootURL(), QUrl::fromLocalFile(QStringLiteral("/tmp/p")));
    EXPECT_TRUE(workspacesFolderPath().endsWith(QStringLiteral("/Tallowin/workspaces")));
}

} // namespace client_discovery_test
