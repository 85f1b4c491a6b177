// The rooms in the running program against the stand-in: the sidebar lists the workspace's
// rooms, its "New room" creates one through the form's sheet, and the pending-deletion banner
// shows for the owner and a member, words a failed restore and leaves once restored. With
// TALLOWIN_SCREENSHOT_DIR set, saves the sheet and the banners in both schemes.
#include "api/sign_in_services.h"
#include "app/app_context.h"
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
#include "ui/shell/first_run_gate.h"

#include "board_objects.h"
#include "replies.h"
#include "screenshots.h"
#include "started_program.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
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

class RoomsProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        ws = TestSupport::seedSelectedWorkspace(*cloud, {});
        UserDefaults stored(TestSupport::testHome() + QStringLiteral("/defaults.conf"));
        stored.setValue(FirstRunGate::welcomeSeenKey, true);
        stored.sync();
    }

    void start()
    {
        app = TestSupport::startProgram(cloud->baseUrl());
        ASSERT_TRUE(app);
        app->finishSetupEnvironment()->setLookAroundDismissed();
        ASSERT_TRUE(waitUntil([&] { return app->context().selectedWorkspaceId() == ws; }, 30s));
    }
    LocalCloud::CloudState &state() { return cloud->state(); }
    RoomsNav &nav() { return app->context().rooms().nav; }
    DashboardWindow *window() { return app->dashboardIfOpen(); }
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

    std::unique_ptr<LocalCloudServer> cloud;
    QString ws;
    std::unique_ptr<TallowinApp> app;
};

TEST_F(RoomsProgramTest, TheSidebarListsTheLiveRoomsAndNewRoomCreatesOneThroughTheForm)
{
    BoardObjects &board = state().area<BoardObjects>();
    const QString launch
        = board.addWorkPackage(state(), ws, "Launch the beta").value("id").toString();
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
    ASSERT_TRUE(waitUntil([&] {
        sheet = window()->findChild<QDialog *>("newRoomSheet");
        return sheet && sheet->isVisible();
    }));
    EXPECT_FALSE(nav().createRequested);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto *wizard = qobject_cast<NewRoomWizard *>(sheet.data());
    ASSERT_TRUE(wizard);
    CreateWorkPackageForm *form = wizard->form();
    auto *name = qobject_cast<QLineEdit *>(form->field(CreateWorkPackageForm::Field::Name));
    auto *objective
        = qobject_cast<QPlainTextEdit *>(form->field(CreateWorkPackageForm::Field::Objective));
    ASSERT_TRUE(name && objective);
    name->setFocus();
    QTest::keyClicks(name, "Docs site");
    objective->setFocus();
    QTest::keyClicks(objective, "Publish the guides");
    picture("new-room-sheet", sheet);

    // Ctrl+Return is Next: the team step, then "Create room" with no team picked.
    QTest::keyClick(objective, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(wizard->step(), NewRoomWizard::Step::Team);
    EXPECT_EQ(wizard->draft().name, "Docs site");
    picture("new-room-team-step", sheet);
    QTest::mouseClick(wizard->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return navRoomIds().size() == 2; }));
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
    EXPECT_TRUE(banner().messageText()->text().contains(" days, on "));
    EXPECT_EQ(banner().titleText()->text(), "\u201CHarbour\u201D is scheduled for deletion");
    EXPECT_TRUE(banner().restoreButton()->isVisible());
    picture("pending-deletion-owner", window());

    cloud->faults().add(Fault::status(500, "restore_failed", "The restore did not go through.")
                            .on("POST", "/api/workspaces/" + ws + "/restore"));
    QTest::mouseClick(banner().restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return banner().failure().has_value(); }));
    EXPECT_EQ(banner().messageText()->text(), "The restore did not go through.");
    EXPECT_TRUE(banner().isVisible());
    picture("pending-deletion-failed", window());

    QTest::mouseClick(banner().restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner().shown() && !banner().isVisible(); }));
    EXPECT_FALSE(state().workspace(ws)->pendingDeleteAt);
    EXPECT_FALSE(app->context().signIn().workspace.selected()->pendingDeleteAt);
}

TEST_F(RoomsProgramTest, AMemberSeesWhoCanRestoreAndHidingLastsForThatWorkspace)
{
    LocalCloud::Workspace *harbour = state().workspace(ws);
    harbour->pendingDeleteAt = inThreeDays();
    harbour->roles.insert(LocalCloudServer::developmentUser.id, "member");
    start();
    ASSERT_TRUE(bannerShows(" Only the workspace's owner can restore it."));
    EXPECT_FALSE(banner().restoreButton()->isVisible());
    picture("pending-deletion-member", window());
    QTest::mouseClick(banner().hideButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !banner().isVisible(); }));
    EXPECT_FALSE(banner().shown());
}

} // namespace

} // namespace rooms_program_test
