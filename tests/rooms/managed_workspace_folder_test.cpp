// The managed folders in a temporary data folder: where they go, the permission written into
// Claude Code's settings, ids that would leave the tree, and settings that cannot be read or
// written.
#include "rooms/managed_workspace_folder.h"

#include "foundation/app_paths.h"
#include "installers/client_discovery.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <unistd.h>

namespace managed_workspace_folder_test {

namespace {

// The fixed time makes the backup name predictable: 05:06:07 UTC on this day gives the suffix
// .bak-2026-03-04T05-06-07Z, with hyphens where the time would have colons.
const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A file that cannot be opened reads as empty bytes, so callers see no difference between a
// missing file and an empty one.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because opening a file for writing does not. A failed
// ASSERT_TRUE returns from this helper only; the calling test records the failure and runs on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString settingsOf(const QString &folder)
{
    return folder + "/.claude/settings.json";
}

// Text that does not parse, or whose top level is a list, comes back as an empty object, so a
// broken file shows up as a failed comparison.
QJsonObject settingsObject(const QString &folder)
{
    return QJsonDocument::fromJson(read(settingsOf(folder))).object();
}

// A missing or wrongly typed level turns into an empty value at each step, so the result is then
// an empty array.
QJsonArray allowed(const QString &folder)
{
    return settingsObject(folder).value("permissions").toObject().value("allow").toArray();
}

// Every file and folder under the data folder's root, relative to it.
QStringList everythingUnder(const QString &root)
{
    QStringList found;
    // Hidden is needed because .claude starts with a dot and would otherwise be skipped along with
    // the settings inside it.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(root).relativeFilePath(it.next());
    return found;
}

TEST(ManagedWorkspaceFolder, AWorkspaceFolderAllowsTheServersTools)
{
    const std::optional<QString> folder = prepareManagedWorkspaceFolder("ws_1", std::nullopt, now);
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, workspacesFolderPath() + "/ws_1");
    EXPECT_EQ(allowed(*folder), QJsonArray {"mcp__tallowin"});
    EXPECT_EQ(prepareManagedWorkspaceFolder("ws_1", QString(), now), folder)
        << "an empty agent id is no agent";
    // An agent's folder sits inside its workspace's folder and is named by the agent id.
    EXPECT_EQ(prepareManagedWorkspaceFolder("ws_1", QString("claude"), now),
              workspacesFolderPath() + "/ws_1/claude");
}

TEST(ManagedWorkspaceFolder, KeepsOtherSettingsAndAddsTheRuleOnce)
{
    const QString folder = workspacesFolderPath() + "/ws_1";
    // The 4 in the allow list is there on purpose: it is not a string, and the list expected below
    // no longer has it, while the string rule next to it stays.
    write(settingsOf(folder),
          R"json({"model": "opus", "permissions": {"allow": ["Bash(ls)", 4], "deny": ["x"]}})json");
    // Two runs in a row: the second finds the rule already present and must not append it again.
    ASSERT_TRUE(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now));
    ASSERT_TRUE(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now));
    const QJsonObject settings = settingsObject(folder);
    EXPECT_EQ(settings.value("model"), "opus");
    EXPECT_EQ(settings.value("permissions").toObject().value("deny"), QJsonArray {"x"});
    EXPECT_EQ(allowed(folder), (QJsonArray {"Bash(ls)", "mcp__tallowin"}));
    // Sorted keys, pretty.
    EXPECT_TRUE(read(settingsOf(folder)).startsWith("{\n  \"model\""));
}

TEST(ManagedWorkspaceFolder, PermissionsThatAreNoObjectBecomeOneHoldingOnlyTheRule)
{
    const QString folder = workspacesFolderPath() + "/ws_1";
    // A string cannot hold an allow list, so the value is replaced as a whole and "all" is not
    // carried over.
    write(settingsOf(folder), R"({"permissions": "all"})");
    ASSERT_TRUE(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now));
    EXPECT_EQ(settingsObject(folder).value("permissions").toObject(),
              (QJsonObject {{"allow", QJsonArray {"mcp__tallowin"}}}));
}

// One settings file that cannot be used as an object, with the name its test gets.
struct MalformedCase
{
    const char *name;
    QByteArray bytes;
};

class MalformedSettings : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedSettings, SurviveAsTheirBackupBeforeThePermissionIsWritten)
{
    const QString folder = workspacesFolderPath() + "/ws_1";
    // The original bytes must turn up unchanged in the backup, while the settings file starts over
    // with nothing but the rule.
    write(settingsOf(folder), GetParam().bytes);
    ASSERT_TRUE(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now));
    EXPECT_EQ(read(settingsOf(folder) + ".bak-2026-03-04T05-06-07Z"), GetParam().bytes);
    EXPECT_EQ(
        settingsObject(folder),
        (QJsonObject {{"permissions", QJsonObject {{"allow", QJsonArray {"mcp__tallowin"}}}}}));
}

// Three different ways to fail: JSON that breaks off, valid JSON whose top level is a list, and a
// file with no content.
INSTANTIATE_TEST_SUITE_P(Table, MalformedSettings,
                         testing::Values(MalformedCase {"InvalidJson", "{\"permissions\": ["},
                                         MalformedCase {"TopLevelList", "[1, 2]"},
                                         MalformedCase {"Empty", ""}),
                         [](const testing::TestParamInfo<MalformedCase> &info) {
                             // The name becomes part of the test's name, where gtest takes only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(ManagedWorkspaceFolder, AMalformedFileWhoseBackupCannotBeMadeIsLeftAlone)
{
    const QString folder = workspacesFolderPath() + "/ws_1";
    write(settingsOf(folder), "not json");
    // A folder already standing under the backup's exact name makes the backup fail. The settings
    // must then keep their old bytes, since overwriting them would lose the only copy; the
    // workspace folder is still returned.
    ASSERT_TRUE(QDir().mkpath(settingsOf(folder) + ".bak-2026-03-04T05-06-07Z"));
    EXPECT_TRUE(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now));
    EXPECT_EQ(read(settingsOf(folder)), "not json");
}

TEST(ManagedWorkspaceFolder, AnUnwritableClaudeFolderStillGivesTheFolder)
{
    const QString folder = workspacesFolderPath() + "/ws_1";
    ASSERT_TRUE(QDir().mkpath(folder));
    if (geteuid() == 0) {
        // Root writes into a read-only folder: a file in its place cannot be written into.
        write(folder + "/.claude", "");
    } else {
        // Read and execute without write: the folder can be entered and looked into, but no
        // settings file can be created in it.
        ASSERT_TRUE(QDir().mkpath(folder + "/.claude"));
        ASSERT_TRUE(QFile::setPermissions(folder + "/.claude",
                                          QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    EXPECT_EQ(prepareManagedWorkspaceFolder("ws_1", std::nullopt, now), folder);
    EXPECT_FALSE(QFileInfo::exists(settingsOf(folder)));
    // Gives the write permission back, so that entries in the folder can be created and removed
    // again after the test.
    QFile::setPermissions(folder + "/.claude",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(ManagedWorkspaceFolder, NoIdReachesOutsideTheTree)
{
    const QString root = AppPaths::applicationSupportDir();
    // An empty root would make QDir walk the current directory, and the checks below would look at
    // the wrong tree.
    ASSERT_FALSE(root.isEmpty());
    // Path separators, the two dot names, a null id and a blank one, each tried as workspace id
    // and as agent id.
    for (const QString &id :
         {QString("../x"), QString("a/b"), QString("."), QString(".."), QString(), QString("  ")}) {
        const std::optional<QString> asWorkspace
            = prepareManagedWorkspaceFolder(id, std::nullopt, now);
        const std::optional<QString> asAgent = prepareManagedWorkspaceFolder("ws_1", id, now);
        for (const std::optional<QString> &folder : {asWorkspace, asAgent}) {
            // Refusing the id is as good as a folder inside the tree. The path is cleaned before
            // the comparison because "workspaces/../x" begins with the right prefix as plain text
            // and yet lies outside.
            if (folder)
                EXPECT_TRUE(QDir::cleanPath(*folder).startsWith(workspacesFolderPath() + "/"))
                    << folder->toStdString();
        }
    }
    // Looks at what is really on disk, whatever paths were returned: only the workspaces folder
    // and its contents may exist.
    for (const QString &entry : everythingUnder(root))
        EXPECT_TRUE(entry == "workspaces" || entry.startsWith("workspaces/"))
            << entry.toStdString();
    // This is where "../x" would land if it were joined to the workspaces folder unescaped.
    EXPECT_FALSE(QFileInfo::exists(root + "/x"));
    EXPECT_FALSE(QFileInfo::exists(workspacesFolderPath() + "/a/b"));
    // The slash is percent-encoded, so "../x" becomes the single folder name "..%2Fx", whose
    // leading dots no longer mean the parent.
    EXPECT_TRUE(QFileInfo::exists(workspacesFolderPath() + "/..%2Fx/.claude/settings.json"))
        << "an id with a slash is one component";
}

} // namespace

} // namespace managed_workspace_folder_test
