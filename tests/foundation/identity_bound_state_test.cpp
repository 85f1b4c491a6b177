/*
 * Runs purgeIdentityBoundLocalState over a real folder and settings file, then compares what is
 * left with an exact list. An exact list catches both an entry that should have gone and one that
 * should have stayed. The first test covers the data folder, the second the settings when no
 * folder is given.
 */
#include "foundation/settings/identity_bound_state.h"
#include "foundation/user_defaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace identity_bound_state_test {

namespace {

// Creates the missing parent folders first, since opening a file for writing does not. A failed
// ASSERT leaves this helper only; the calling test goes on.
void writeEntry(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Hidden entries are listed too, otherwise a surviving ".hidden" would go unnoticed. Sorting makes
// the comparison independent of the file system's order.
QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                               | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

TEST(IdentityBoundStateTest, TheDataFolderKeepsTheDevicesEntriesAndALinkGoesWithoutItsTarget)
{
    QTemporaryDir root;
    const QString data = root.path() + "/Tallowin";
    const QString outside = root.path() + "/elsewhere";
    for (const char *entry :
         {"device-id", "node-path", "workspaces/ws/codex/main.py", "created-tool-files",
          "recipes/critic.json", ".hidden", "agents/live.json"})
        writeEntry(data + "/" + entry);
    writeEntry(outside + "/keep.txt");
    ASSERT_TRUE(QFile::link(outside, data + "/linked"));
    UserDefaults defaults(root.path() + "/defaults.conf");

    purgeIdentityBoundLocalState(defaults, data);

    // The recipes, the agents, the hidden file and the link are gone, while workspaces stays with
    // its contents.
    EXPECT_EQ(entries(data),
              QStringList({"created-tool-files", "device-id", "node-path", "workspaces"}));
    EXPECT_TRUE(QFile::exists(data + "/workspaces/ws/codex/main.py"));
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt")) << "a link's target is not followed";
}

TEST(IdentityBoundStateTest, EveryOwnSettingGoesButTheDeviceUserAndWithoutAFolderNoFile)
{
    QTemporaryDir root;
    writeEntry(root.path() + "/Tallowin/recipes/critic.json");
    UserDefaults defaults(root.path() + "/defaults.conf");
    defaults.setValue("tallowin.deviceUserID", "device-user");
    defaults.setValue("tallowin.selectedWorkspaceId", "ws_1");
    defaults.setValue("tallowin.prefs.approvalMode", "risky");
    defaults.setValue("tw.personaMigration.v4.staleSeats", true);
    // The "tw." prefix is cleared as well as "tallowin."; "tallowinx.other" stays because the dot
    // belongs to the prefix.
    defaults.setValue("tallowinx.other", 1);
    defaults.setValue("org.example.theirs", 2);

    // With an empty path the recipe must survive, though the same entry goes when its folder is
    // named.
    purgeIdentityBoundLocalState(defaults, QString());

    EXPECT_EQ(defaults.keys(),
              QStringList({"org.example.theirs", "tallowin.deviceUserID", "tallowinx.other"}));
    EXPECT_TRUE(QFile::exists(root.path() + "/Tallowin/recipes/critic.json"));
}

} // namespace identity_bound_state_test
