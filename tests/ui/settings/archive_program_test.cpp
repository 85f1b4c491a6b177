// The Archive in the running program against the stand-in, as a person meets it: Settings →
// Archive lists what the workspace has archived, a chip narrows it, and the selection restores
// through the program's client. With TALLOWIN_SCREENSHOT_DIR set, it saves the Archive with its
// results and the permanent-delete confirmation in both colour schemes.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "program_test.h"
#include "replies.h"
#include "screenshots.h"
#include "started_program.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/settings_view.h"
#include "ui/settings/typed_confirm_sheet.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace archive_program_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// The archive is filled on the server first and the program is started after that, so the pane's
// first page already holds every seeded object. The helpers then work through real clicks on the
// window, while the tests look into the server's state to see what the clicks did there.
class ArchiveProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside a helper only returns from that helper. Without this wrapper
        // SetUp would carry on and dereference a cloud that did not start.
        ASSERT_NO_FATAL_FAILURE(startCloud());
        // What a workspace puts away over a few weeks: decisions, plans, a bug, notes, a fact
        // and a room.
        const struct
        {
            const char *type;
            const char *title;
            int daysAgo;
        } seeds[] {
            {"architecture_decision", "Keep sessions in the keyring", 1},
            {"implementation_plan", "Roll out the memory home", 3},
            {"bug", "Wake socket drops at 3 am", 6},
            {"note", "Ask design about the inspector", 12},
            {"research_note", "How other tools group memory", 20},
            {"fact", "deploy.region", 40},
        };
        LocalCloud::CloudState &state = cloud->state();
        for (const auto &seed : seeds) {
            // The reference is to the object held in the server's state, so the insert below
            // changes what the server will list. A copy here would leave the object unarchived.
            QJsonObject &object = state.area<LocalCloud::MemoryObjects>().create(
                state, ws, seed.type, seed.title, QJsonObject {{"body", seed.title}});
            // An object counts as archived by having this field. The bug, for example, gets a time
            // six days before now.
            object.insert(
                "archived_at",
                LocalCloud::wireTimestamp(QDateTime::currentDateTimeUtc().addDays(-seed.daysAgo)));
            objects << object.value("id").toString();
        }
        auto &board = state.area<LocalCloud::BoardObjects>();
        // The room lives in the board's area, not among the memory objects, so it is created there
        // and then fetched by id to be marked as archived.
        const QString room
            = board.addWorkPackage(state, ws, "Ship the beta").value("id").toString();
        board.mutableObject(ws, room)->insert(
            "archived_at", LocalCloud::wireTimestamp(QDateTime::currentDateTimeUtc().addDays(-2)));
        objects << room;

        ASSERT_NO_FATAL_FAILURE(startProgram({.role = QStringLiteral("owner"),
                                              .ownKeyring = true,
                                              .awaitWorkspace = true,
                                              .size = QSize(1180, 800),
                                              .active = true}));
    }

    // Settings → Archive, its first page on screen.
    ArchiveSettingsView *openArchive()
    {
        // Waits until the list has one row per seeded id, seven in all. The result is null if the
        // section does not open, so callers check it before use.
        auto *archive = openSection<ArchiveSettingsView>(SettingsSection::Archive);
        if (archive)
            waitUntil([&] { return archive->list()->count() == objects.size(); });
        return archive;
    }

    void clickRow(ArchiveSettingsView *archive, int index)
    {
        // visualItemRect is in viewport coordinates, so the click is sent to the viewport and not
        // to the list widget. The index counts the rows now shown, which change with the filter.
        QListWidget *list = archive->list();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(index)).center());
    }

    // Ids in seeding order: 0 to 5 follow the seeds table and 6 is the room. Tests pick objects by
    // these positions, so reordering the seeds means changing them too.
    QStringList objects;
};

TEST_F(ArchiveProgram, SettingsArchiveListsNarrowsAndRestores)
{
    ArchiveSettingsView *archive = openArchive();
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->model().workspaceId(), ws);
    auto *chip = archive->chips()->findChild<FilterChip *>("settings.archiveChip.bug");
    ASSERT_TRUE(chip);
    // The count is checked straight after the click, because the filter works on rows already
    // loaded. With one row left, index 0 must be the bug.
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_EQ(archive->list()->count(), 1);
    clickRow(archive, 0);
    QTest::mouseClick(archive->findChild<QPushButton *>("settings.archiveRestore"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return archive->model().lastResult().has_value(); }));
    EXPECT_EQ(archive->model().lastResult(), "Restored 1 item.");
    // The summary can be there while the model is still busy, so the list is read only after the
    // work has ended.
    ASSERT_TRUE(waitUntil([&] { return !archive->model().busy(); }));
    EXPECT_EQ(archive->list()->count(), 0); // the bug filter stays; nothing of it is left
    // Position 2 is the third seed, the bug. The server's own object is checked, so the restore is
    // proved beyond what the pane shows.
    EXPECT_FALSE(cloud->state()
                     .area<LocalCloud::MemoryObjects>()
                     .find(ws, objects.at(2))
                     ->contains("archived_at"));
}

TEST_F(ArchiveProgram, Screenshots)
{
    if (qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "no TALLOWIN_SCREENSHOT_DIR";
    ArchiveSettingsView *archive = openArchive();
    ASSERT_TRUE(archive);
    // Marks dialogs among the top-level windows, so the confirmation sheet can be told from the
    // main window when pictures are saved.
    const auto isSheet
        = [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; };
    // Two rows are selected, because the delete button acts on the selection.
    clickRow(archive, 1);
    clickRow(archive, 3);
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "archive-results", window(), isSheet);
    QTest::mouseClick(archive->findChild<QPushButton *>("settings.archivePurge"), Qt::LeftButton);
    ASSERT_TRUE(archive->purgeSheet());
    // Only part of the phrase "delete permanently" is typed, so the picture shows the sheet before
    // it can be confirmed.
    QTest::keyClicks(archive->purgeSheet()->field(), "delete perm");
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "archive-delete-permanently", window(),
                                         isSheet);
    // Closes the sheet without deleting anything.
    QTest::mouseClick(archive->purgeSheet()->cancelButton(), Qt::LeftButton);
}

} // namespace archive_program_test
