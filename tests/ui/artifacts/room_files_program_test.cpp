// Which room a file belongs to, as a person meets it in the running program against the
// stand-in: a finished room whose files came in by each road (a relationship, the room's own
// link as an agent attaches it, the room's id the file carries, a message sent in the room that
// attached it) shows them in its footer and under its name on the Files page, and a bug report
// the person filed is not among what the team made. With TALLOWIN_SCREENSHOT_DIR set, saves the
// Files page with the room's files and the room with a file sent in its chat.
#include "api/artifact_ref.h"
#include "app/app_context.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/bug_report_publisher.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "program_test.h"
#include "rooms/room_services.h"
#include "ui/artifacts/file_rows.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/rooms/setup/room_recent_files_footer.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include "artifacts.h"
#include "board_objects.h"
#include "event_log.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "screen_cuts.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "sidebar_rooms.h"
#include "stand_in_client.h"
#include "task_board.h"

#include <QAbstractButton>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace room_files_program_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::BoardObjects;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class RoomFilesProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock}));
        LocalCloud::CloudState &state = cloud->state();
        room = state.area<BoardObjects>()
                   .addWorkPackage(state, ws, "Checkout redesign")
                   .value("id")
                   .toString();
        // Its one card is done.
        LocalCloud::TaskBoard &tasks = state.area<LocalCloud::TaskBoard>();
        const QString card
            = tasks.create(state, ws, "Draft the page", "", "manual").value("id").toString();
        state.area<BoardObjects>().attach(state, ws, room, card, "contains");
        for (const char *verb : {"claim", "start", "complete"})
            tasks.act(state, ws, card, verb, "codex", {});
        // A file the room produced as a relationship.
        LocalCloud::addProducedArtifact(state, ws, room, "checkout-plan.md", "text/markdown",
                                        "# Plan\n", QStringLiteral("codex"));
        serverClock.advance(1min);
        // A page sent into the room: uploaded, then attached as an agent attaches its output.
        const QString page
            = LocalCloud::addArtifact(state, ws, "survey.html", "text/html", "<h1>Survey</h1>")
                  .value("id")
                  .toString();
        state.area<BoardObjects>().attach(state, ws, room, page, "produced");
        serverClock.advance(1min);
        // A file that names its room itself, as the helper stamps it.
        const QString carried
            = LocalCloud::addArtifact(state, ws, "funnel.txt", "text/plain", "Visits: 4812\n")
                  .value("id")
                  .toString();
        QJsonObject *stored = state.area<LocalCloud::MemoryObjects>().find(ws, carried);
        stored->insert("metadata", QJsonObject {{"room_id", room}});
        serverClock.advance(1min);
    }

    void startApp(QSize size = QSize(1440, 900))
    {
        startProgram({.awaitWorkspace = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = size});
    }

    // A bug report filed as the Report a Problem sheet files it.
    void fileBugReport()
    {
        QNetworkAccessManager network;
        StaticTokenProvider tokens {LocalCloudServer::developmentToken};
        URLSessionAPIClient api(cloud->baseUrl(), network, tokens, serverClock);
        BugReportBuffer buffer(serverClock, [] {});
        BugReportPublisher publisher;
        const auto filed = TestSupport::runTask(publisher.file(
            api, {.workspaceId = ws, .note = "The footer is wrong", .at = serverClock.now()},
            buffer, {}));
        ASSERT_TRUE(filed);
        ASSERT_TRUE(std::holds_alternative<BugReportPublisher::Filed>(*filed));
    }

    FilesDestination *files() const
    {
        QWidget *detail = window() ? window()->currentDetail() : nullptr;
        return detail ? detail->findChild<FilesDestination *>() : nullptr;
    }
    RoomRecentFilesFooter *footer() const
    {
        for (RoomRecentFilesFooter *f : window()->findChildren<RoomRecentFilesFooter *>())
            if (f->isVisible())
                return f;
        return nullptr;
    }

    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addSecs(-3600)};
    QString room;
};

TEST_F(RoomFilesProgram, AFinishedRoomsFilesShowInItsFooterAndUnderItsNameInFiles)
{
    fileBugReport();
    startApp();

    // The room's footer shows what it produced, not the hint of a room that made nothing.
    app->router().select(AppDestination::Work);
    RoomsNav &nav = app->context().rooms().nav;
    ASSERT_TRUE(waitUntil([&] { return !nav.rooms().isEmpty(); }, TestSupport::programBound));
    nav.setSelection(RoomSelection::room(room));
    ASSERT_TRUE(
        waitUntil([&] { return footer() && footer()->showsStrip(); }, TestSupport::programBound));
    EXPECT_FALSE(footer()->showsHint());
    // Newest first: the file that names the room, the page an agent attached, then the room's
    // plan.
    ASSERT_TRUE(waitUntil([&] {
        return footer()->findChild<TWText *>("room.recentFileName")->text() == "funnel.txt";
    }));
    QStringList further;
    for (const RoomRecentFileRow *row : footer()->rows())
        if (row->isVisible())
            further << row->name();
    EXPECT_EQ(further, QStringList({"survey.html", "checkout-plan.md"}));
    TestSupport::processEventsFor(300ms);
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "room-footer-files", window(),
                                         [](const QWidget *) { return false; });

    // Files lists the room's three files under its name, and nothing unfiled: the bug report is
    // no file the team made.
    app->router().select(AppDestination::Files);
    ASSERT_TRUE(waitUntil([&] { return files() && !files()->store().groups().isEmpty(); },
                          TestSupport::programBound));
    EXPECT_EQ(files()->hero()->eyebrowView()->text(), "3 files, 1 room");
    QStringList groups;
    for (const ArtifactNav::Group &group : files()->store().groups())
        groups << group.roomName;
    EXPECT_EQ(groups, QStringList {"Checkout redesign"});
    QStringList rows;
    for (FileRowButton *row : files()->findChildren<FileRowButton *>("files.row"))
        rows << row->accessibleName();
    rows.sort();
    EXPECT_EQ(rows, QStringList({"checkout-plan.md", "funnel.txt", "survey.html"}));
    TestSupport::processEventsFor(300ms);
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "files-page-room-files", window(),
                                         [](const QWidget *) { return false; });
}

// A finished room whose one file names the room only in its own metadata: the footer, opened
// from the room's row in the sidebar, shows that file as Files does, not the hint of a room that
// produced nothing.
TEST_F(RoomFilesProgram, AFileThatNamesItsRoomShowsInTheRoomsFooter)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString quiet = state.area<BoardObjects>()
                              .addWorkPackage(state, ws, "Pricing notes")
                              .value("id")
                              .toString();
    LocalCloud::TaskBoard &tasks = state.area<LocalCloud::TaskBoard>();
    const QString card
        = tasks.create(state, ws, "Price the plans", "", "manual").value("id").toString();
    state.area<BoardObjects>().attach(state, ws, quiet, card, "contains");
    for (const char *verb : {"claim", "start", "complete"})
        tasks.act(state, ws, card, verb, "codex", {});
    const QString named
        = LocalCloud::addArtifact(state, ws, "pricing.md", "text/markdown", "# Pricing\n")
              .value("id")
              .toString();
    state.area<LocalCloud::MemoryObjects>().find(ws, named)->insert(
        "metadata", QJsonObject {{"work_package_id", quiet}});
    startApp();

    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), quiet));
    ASSERT_TRUE(
        waitUntil([&] { return footer() && footer()->showsStrip(); }, TestSupport::programBound));
    EXPECT_FALSE(footer()->showsHint());
    EXPECT_EQ(footer()->findChild<TWText *>("room.recentFileName")->text(), "pricing.md");
    EXPECT_EQ(footer()->allFilesButton()->text(), "All 1 in Files");
}

// A finished room whose board links no file, where the person sent one in its chat: its footer,
// opened at the window's first size, shows that file, never the hint of a room that produced
// nothing, neither while the room's files load nor after. With TALLOWIN_SCREENSHOT_DIR set, saves
// the room with its footer.
TEST_F(RoomFilesProgram, AFileSentInTheRoomsChatShowsInItsFooter)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString sentIn = state.area<BoardObjects>()
                               .addWorkPackage(state, ws, "Launch notes")
                               .value("id")
                               .toString();
    LocalCloud::TaskBoard &tasks = state.area<LocalCloud::TaskBoard>();
    const QString card
        = tasks.create(state, ws, "Write the notes", "", "manual").value("id").toString();
    state.area<BoardObjects>().attach(state, ws, sentIn, card, "contains");
    for (const char *verb : {"claim", "start", "complete"})
        tasks.act(state, ws, card, verb, "codex", {});
    const QString sent
        = LocalCloud::addArtifact(state, ws, "hero-notes.md", "text/markdown", "# Hero\n")
              .value("id")
              .toString();
    state.area<LocalCloud::EventLog>().append(
        state, ws,
        {"human.message", "human.message",
         QJsonObject {
             {"text", "Notes for the hero."},
             {"attachments",
              QJsonArray {ArtifactRef {sent, "hero-notes.md", "text/markdown", 7}.payloadObject()}},
             {"discussion_name", "Launch notes"}},
         sentIn, std::nullopt, std::nullopt, "manual", "user-1", std::nullopt});
    startApp(DashboardWindow::defaultSize);

    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), sentIn));
    bool hinted = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            hinted = hinted || (footer() && footer()->showsHint());
            return footer() && footer()->showsStrip();
        },
        TestSupport::programBound));
    EXPECT_FALSE(hinted);
    EXPECT_EQ(footer()->findChild<TWText *>("room.recentFileName")->text(), "hero-notes.md");
    EXPECT_EQ(footer()->allFilesButton()->text(), "All 1 in Files");
    TestSupport::processEventsFor(300ms);
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "room-footer-sent-file", window(),
                                         [](const QWidget *) { return false; });
}

// The footer at the window's default size and at 1280x720: its thumbnail beside the file's name
// and "Open", over neither, nothing in the room cut.
TEST_F(RoomFilesProgram, TheFooterShowsWholeAtTheDefaultSize)
{
    startApp(DashboardWindow::defaultSize);
    ASSERT_TRUE(TestSupport::clickSidebarRoom(window(), room));
    ASSERT_TRUE(
        waitUntil([&] { return footer() && footer()->showsStrip(); }, TestSupport::programBound));
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1280, 720)}) {
        window()->resize(size);
        ASSERT_TRUE(
            TestSupport::waitForSettledLayout(window(), [&] { return window()->size() == size; }));
        const QStringList cuts = TestSupport::screenCuts(footer());
        EXPECT_TRUE(cuts.isEmpty()) << size.width() << "x" << size.height() << ":\n"
                                    << cuts.join(QStringLiteral("\n")).toStdString();
        const auto at = [&](const char *name) {
            QWidget *part = footer()->findChild<QWidget *>(name);
            return part ? QRect(part->mapTo(footer(), QPoint()), part->size()) : QRect();
        };
        auto *tile = footer()->findChild<RoomLeadPreview *>();
        ASSERT_TRUE(tile);
        const QRect thumbnail(tile->mapTo(footer(), QPoint()), tile->size());
        EXPECT_FALSE(thumbnail.intersects(at("room.recentFileName")));
        EXPECT_FALSE(thumbnail.intersects(at("room.recentFileOpen")));
    }
}

} // namespace

} // namespace room_files_program_test
