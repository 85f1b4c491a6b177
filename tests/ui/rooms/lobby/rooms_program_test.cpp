// The rooms in the running program against the stand-in: the sidebar lists the workspace's
// rooms, its "New room" creates one through the form's sheet, and the pending-deletion banner
// shows for the owner and a member, words a failed restore and leaves once restored. With
// TALLOWIN_SCREENSHOT_DIR set, saves the sheet and the banners in both schemes.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "program_test.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/theme.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/rooms/setup/create_work_package_form.h"
#include "ui/rooms/setup/new_room_wizard.h"
#include "ui/shell/dashboard_shell.h"

#include "board_objects.h"
#include "replies.h"
#include "screenshots.h"
#include "task_board.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace rooms_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// `SetUp` starts only the cloud. Each test first puts its rooms or deletion date into the cloud's
// state and then starts the program, so that the first load already finds them.
class RoomsProgramTest : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Seen})); }

    void start() { startProgram({.awaitWorkspace = true, .lookAroundDismissed = true}); }
    LocalCloud::CloudState &state() { return cloud->state(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    // The ids come in the order the navigation holds the rooms, and tests rely on that order.
    QStringList navRoomIds()
    {
        QStringList ids;
        for (const WorkPackageSummaryDTO &room : nav().rooms())
            ids << room.id;
        return ids;
    }
    WorkspacePendingDeletionBanner &banner()
    {
        return app->dashboardShell()->pendingDeletionBanner();
    }
    // Waits until the banner is both meant to show and really visible, with a message ending as
    // given. Comparing the ending leaves out the date in front of it, which changes from day to
    // day.
    bool bannerShows(const QString &ending)
    {
        return waitUntil([&] {
            return banner().shown() && banner().isVisible()
                && banner().messageText()->text().endsWith(ending);
        });
    }

    void picture(const QString &name, QWidget *widget)
    {
        TestSupport::saveWidgetInBothSchemes(app->ui().theme(), name, widget);
    }
};

TEST_F(RoomsProgramTest, TheSidebarListsTheLiveRoomsAndNewRoomCreatesOneThroughTheForm)
{
    BoardObjects &board = state().area<BoardObjects>();
    const QString launch
        = board.addWorkPackage(state(), ws, "Launch the beta").value("id").toString();
    // A work package with a parent is a milestone inside a room, and one with `archived_at` is no
    // longer live. Neither may appear in the sidebar, so of the three packages made here just
    // `launch` is expected below.
    BoardObjects::NewWorkPackage milestone {"First milestone"};
    milestone.parentId = launch;
    board.addWorkPackage(state(), ws, milestone);
    const QString old = board.addWorkPackage(state(), ws, "Old work").value("id").toString();
    board.mutableObject(ws, old)->insert("archived_at", "2026-01-01T00:00:00.000Z");
    start();
    ASSERT_TRUE(waitUntil([&] { return navRoomIds() == QStringList {launch}; }));
    ASSERT_TRUE(waitUntil([&] { return window()->findChild<TWDizuriSidebar *>(); }));

    auto *newRoom = window()->findChild<QAbstractButton *>("nav.newRoom");
    ASSERT_TRUE(newRoom);
    ASSERT_TRUE(waitUntil([&] { return newRoom->isVisible(); }));
    QTest::mouseClick(newRoom, Qt::LeftButton);
    // The Rooms shell answers with its sheet.
    QPointer<QDialog> sheet;
    // The `QPointer` turns null if the dialog is destroyed, so the later wait for closing can ask
    // about the sheet without touching a deleted object.
    ASSERT_TRUE(waitUntil([&] {
        sheet = window()->findChild<QDialog *>("newRoomSheet");
        return sheet && sheet->isVisible();
    }));
    // The request flag has to be taken back once the sheet has answered it.
    EXPECT_FALSE(nav().createRequested);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *wizard = qobject_cast<NewRoomWizard *>(sheet.data());
    ASSERT_TRUE(wizard);
    CreateWorkPackageForm *form = wizard->form();
    auto *name = qobject_cast<QLineEdit *>(form->field(CreateWorkPackageForm::Field::Name));
    auto *objective
        = qobject_cast<QPlainTextEdit *>(form->field(CreateWorkPackageForm::Field::Objective));
    ASSERT_TRUE(name && objective);
    // Focus is set before typing, as the user would have it, and the objective keeps it for the
    // Ctrl+Return that follows.
    name->setFocus();
    QTest::keyClicks(name, "Docs site");
    objective->setFocus();
    QTest::keyClicks(objective, "Publish the guides");
    picture("new-room-sheet", sheet);

    // Ctrl+Return is Next: the team step, then "Create room" with no team picked.
    QTest::keyClick(objective, Qt::Key_Return, Qt::ControlModifier);
    // The step changes within the key press itself, so no wait is needed. The draft must already
    // hold the typed name at this point.
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    EXPECT_EQ(wizard->draft().name, "Docs site");
    picture("new-room-team-step", sheet);
    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !sheet || !sheet->isVisible(); }, TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return navRoomIds().size() == 2; }));
    // The new room is listed after the one that was there, so the last id is the created one. It
    // is then followed through the cloud's record, the navigation's selection and the view model,
    // which must all agree.
    const QString created = navRoomIds().last();
    EXPECT_EQ(board.object(ws, created)->value("content").toObject().value("name"), "Docs site");
    EXPECT_EQ(nav().selection(), RoomSelection::room(created));
    const WorkPackagesViewModel *rooms = app->context().rooms().workPackages();
    EXPECT_EQ(rooms->selectedID(), created);
    EXPECT_FALSE(rooms->creating());
    picture("rooms-sidebar", window());
}

// Three calendar days from now, at half past nine in the morning here.
QString inThreeDays()
{
    const QDateTime local(QDate::currentDate().addDays(3), QTime(9, 30));
    return LocalCloud::wireTimestamp(local.toUTC());
}

TEST_F(RoomsProgramTest, TheOwnersBannerWordsAFailedRestoreAndLeavesOnceRestored)
{
    state().workspace(ws)->pendingDeleteAt = inThreeDays();
    start();
    ASSERT_TRUE(bannerShows(" Restore it to keep everything."));
    // Only the words around the number and the date are checked, as both depend on the day of the
    // run.
    EXPECT_TRUE(banner().messageText()->text().contains(" days, on "));
    EXPECT_EQ(banner().titleText()->text(), "\u201CHarbour\u201D is scheduled for deletion");
    EXPECT_TRUE(banner().restoreButton()->isVisible());
    picture("pending-deletion-owner", window());

    // The fault is added after the banner has appeared and names the restore route alone, so
    // loading the workspace is not affected.
    cloud->faults().add(Fault::status(500, "restore_failed", "The restore did not go through.")
                            .on("POST", "/api/workspaces/" + ws + "/restore"));
    QTest::mouseClick(banner().restoreButton(), Qt::LeftButton);
    // After the failure the server's own message replaces the banner's text, and the banner stays
    // so that the owner can try again.
    ASSERT_TRUE(waitUntil([&] { return banner().failure().has_value(); }));
    EXPECT_EQ(banner().messageText()->text(), "The restore did not go through.");
    EXPECT_TRUE(banner().isVisible());
    picture("pending-deletion-failed", window());

    // The refusal was used up by the first click, so the same button now succeeds.
    QTest::mouseClick(banner().restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner().shown() && !banner().isVisible(); }));
    // The date must be gone from the cloud and from the program's own copy of the workspace. A
    // banner that merely hid itself would not clear either.
    EXPECT_FALSE(state().workspace(ws)->pendingDeleteAt);
    EXPECT_FALSE(app->context().signIn().workspace.selected()->pendingDeleteAt);
}

TEST_F(RoomsProgramTest, AMemberSeesWhoCanRestoreAndHidingLastsForThatWorkspace)
{
    LocalCloud::Workspace *harbour = state().workspace(ws);
    harbour->pendingDeleteAt = inThreeDays();
    // The signed-in development user is made a member before the start, so the program never sees
    // them as the owner in this test.
    harbour->roles.insert(LocalCloudServer::developmentUser.id, "member");
    start();
    ASSERT_TRUE(bannerShows(" Only the workspace's owner can restore it."));
    EXPECT_FALSE(banner().restoreButton()->isVisible());
    picture("pending-deletion-member", window());
    QTest::mouseClick(banner().hideButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner().isVisible(); }));
    // Hiding clears the banner's own wish to show, not just the widget's visibility, so a later
    // layout or repaint does not bring it back.
    EXPECT_FALSE(banner().shown());
}

// A room opened from another room after a card landed that the rooms list has not read yet: its
// sidebar row and its header count the board as it shows ("1 of 3 done" beside "1 / 3 tasks"), at
// the default size. Before, the row kept the list's "1 of 2 done" until the list was read again.
TEST_F(RoomsProgramTest, TheRoomsRowCountsItsCardsAsTheRoomsHeaderDoes)
{
    BoardObjects &board = state().area<BoardObjects>();
    LocalCloud::TaskBoard &tasks = state().area<LocalCloud::TaskBoard>();
    const QString launch
        = board.addWorkPackage(state(), ws, "Launch the beta").value("id").toString();
    const QString docs = board.addWorkPackage(state(), ws, "Docs site").value("id").toString();
    // Makes a card in the cloud, attaches it to the launch room and then applies the verbs in
    // order. "Plan" goes through claim, start and complete and counts as done. A card without
    // verbs stays open, so the room begins at 1 of 2.
    const auto addCard = [&](const QString &title, const QStringList &verbs) {
        const QString id
            = tasks.create(state(), ws, {title, {}, {}, "manual", "manual"}).value("id").toString();
        board.attach(state(), ws, launch, id, "contains");
        for (const QString &verb : verbs)
            tasks.act(state(), ws, id, verb, "claude", {});
    };
    addCard("Plan", {"claim", "start", "complete"});
    addCard("Build", {});
    startProgram({.awaitWorkspace = true, .lookAroundDismissed = true, .size = QSize(1080, 720)});
    ASSERT_EQ(window()->size(), QSize(1080, 720));
    auto *sidebar = window()->findChild<TWDizuriSidebar *>();
    ASSERT_TRUE(sidebar);
    // The row is looked up anew at each call, because an index kept from earlier could be stale
    // after the model changes. A room that is not listed gives an invalid index, whose data reads
    // as empty text, so a wait on it simply goes on.
    const auto rowOf = [&](const QString &room) {
        const QAbstractItemModel &rows = *sidebar->roomsModel();
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QModelIndex index = rows.index(row, 0);
            if (index.data(RoomListModel::RoomIdRole).toString() == room)
                return index;
        }
        return QModelIndex();
    };
    // What the row says of the room, as it reads it to a screen reader.
    const auto rowStatus = [&] { return rowOf(launch).data(Qt::AccessibleTextRole).toString(); };
    // `visualRect` is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list. The row has to be listed and scrolled into view.
    const auto openRoom = [&](const QString &room) {
        QListView *list = sidebar->roomsList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(rowOf(room)).center());
    };
    // The list must have been read with two cards before the third is added. Otherwise it might
    // read all three at once, and the case under test would not arise.
    ASSERT_TRUE(waitUntil([&] { return rowStatus() == "Room Launch the beta, 1 of 2 tasks done"; },
                          TestSupport::programBound))
        << rowStatus().toStdString();
    openRoom(docs);
    // The launch room is opened only after this other room's details have arrived, so that the
    // later click is a real change from one room to another.
    ASSERT_TRUE(waitUntil(
        [&] { return app->context().rooms().workPackages()->detail()->workPackage.id == docs; },
        TestSupport::programBound));

    // The card goes straight into the cloud's state, past the program, so the list that was read
    // earlier still says 2.
    addCard("Ship it", {});
    openRoom(launch);
    TWText *counts = nullptr;
    // The header's text is looked up again on each try, because the room's view may be built while
    // waiting. Its count of 3 is the sign that the board has been read.
    ASSERT_TRUE(waitUntil(
        [&] {
            counts = window()->findChild<TWText *>("room.progressText");
            return counts && counts->isVisible() && counts->text() == "1 / 3 tasks";
        },
        TestSupport::programBound));
    // Both read the same cards at the same moment: no wait for the next read of the list.
    EXPECT_EQ(rowStatus().toStdString(), "Room Launch the beta, 1 of 3 tasks done");
    picture("h135guide-room-counts", window());
}

} // namespace

} // namespace rooms_program_test
