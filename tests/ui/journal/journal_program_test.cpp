// The Journal in the running program against the stand-in, as a person meets it: the dashboard
// opens on it, its skeleton while the first load runs, the failure block, the empty first day,
// and a worked-in workspace with thumbnails and the side column, whose outputs and rooms open
// where they lead. With TALLOWIN_SCREENSHOT_DIR set, it saves pictures of each face in both
// colour schemes.
#include "app/app_context.h"
#include "board_objects.h"
#include "diagnostics/bug_reports/bug_report_buffer.h"
#include "diagnostics/bug_reports/bug_report_publisher.h"
#include "fault_script.h"
#include "journal_workspace.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "program_test.h"
#include "rooms/journal/journal_home_view_model.h"
#include "rooms/room_services.h"
#include "rooms/rooms_nav.h"
#include "screen_cuts.h"
#include "screenshots.h"
#include "settled_layout.h"
#include "stand_in_client.h"
#include "task_board.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/journal_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/journal/journal_home_view.h"
#include "ui/journal/journal_preview_store.h"
#include "ui/journal/journal_side_column.h"
#include "ui/journal/journal_stats_row.h"
#include "ui/kit/accessibility_ids.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace journal_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;
using Face = JournalHomeView::Face;

class JournalProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { startCloud({.clock = &serverClock}); }

    void startApp(QSize size = QSize(1280, 860))
    {
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = size}));
        ASSERT_TRUE(waitUntil([&] { return journal() != nullptr; }, TestSupport::programBound));
    }

    JournalHomeView *journal() const
    {
        QWidget *detail = window() ? window()->currentDetail() : nullptr;
        auto *destination = detail ? detail->findChild<JournalDestination *>() : nullptr;
        return destination ? destination->view() : nullptr;
    }

    bool waitForFace(Face face)
    {
        return waitUntil([&] { return journal() && journal()->face() == face; },
                         TestSupport::programBound);
    }

    template<typename Widget = QWidget> Widget *named(const QString &name) const
    {
        return journal()->findChild<Widget *>(name);
    }

    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(app->ui().theme(), name, window(),
                                             [](const QWidget *) { return false; });
    }

    QString prefix() const { return "/api/workspaces/" + ws; }

    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc()};
};

TEST_F(JournalProgram, OpensOnTheJournalWhoseOutputsAndRoomsOpenWhereTheyLead)
{
    const auto seeded = TestSupport::JournalWorkspace::seed(cloud->state(), serverClock, ws);
    startApp();
    EXPECT_EQ(app->router().selection(), AppDestination::Journal);
    ASSERT_TRUE(waitForFace(Face::Filled));
    JournalHomeViewModel &model = journal()->model();
    EXPECT_EQ(model.workspaceId(), ws);
    // The board step placed the rooms; the thumbnails of the two pictures and the PDF came in.
    ASSERT_TRUE(waitUntil([&] { return model.boards().contains(seeded.checkout); },
                          TestSupport::programBound));
    JournalPreviewStore &previews = app->ui().journalPreviews();
    ASSERT_TRUE(waitUntil([&] { return previews.order().size() >= 2; }, TestSupport::programBound));
    // This program may not start the web engine: the Journal shows without it.
    EXPECT_FALSE(app->ui().webSandbox().started());
    ASSERT_TRUE(named(QStringLiteral("journal.sideColumn")));
    EXPECT_TRUE(named(QStringLiteral("journal.sideColumn"))->isVisible());
    EXPECT_TRUE(named(QStringLiteral("journal.needsYou"))->isVisible());
    // The side column fits beside the digest: nothing scrolls sideways.
    auto *scroll = named<QScrollArea>(QStringLiteral("journal.scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    picture("journal-filled");
    // Further down: the rooms with the pictures' thumbnails.
    auto *tileToShow = named(QStringLiteral("journal.preview.") + accessibilitySlug(seeded.mockup));
    ASSERT_TRUE(tileToShow);
    scroll->ensureWidgetVisible(tileToShow, 0, 120);
    picture("journal-filled-thumbnails");
    scroll->verticalScrollBar()->setValue(0);

    // A preview tile opens its object in the pane.
    auto *tile = named(QStringLiteral("journal.preview.") + accessibilitySlug(seeded.mockup));
    ASSERT_TRUE(tile);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<ObjectDetailPane *>(window()->currentDetail()) != nullptr; },
        TestSupport::programBound));
    EXPECT_EQ(qobject_cast<ObjectDetailPane *>(window()->currentDetail())->objectId(),
              seeded.mockup);

    // Back on the Journal, a room's chip opens that room.
    app->router().select(AppDestination::Work);
    app->router().select(AppDestination::Journal);
    ASSERT_TRUE(waitForFace(Face::Filled));
    ASSERT_TRUE(waitUntil(
        [&] {
            return named(QStringLiteral("journal.roomOpen.") + accessibilitySlug(seeded.checkout))
                != nullptr;
        },
        TestSupport::programBound));
    auto *chip = named<QAbstractButton>(QStringLiteral("journal.roomOpen.")
                                        + accessibilitySlug(seeded.checkout));
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    EXPECT_EQ(app->router().selection(), AppDestination::Work);
    EXPECT_EQ(app->context().rooms().nav.selection(), RoomSelection::room(seeded.checkout));

    // And the needs-you bar's "Open board" opens the rooms.
    app->router().select(AppDestination::Journal);
    ASSERT_TRUE(waitForFace(Face::Filled));
    auto *board = named<QAbstractButton>(QStringLiteral("journal.openBoard"));
    ASSERT_TRUE(board);
    ASSERT_TRUE(waitUntil([&] { return board->isVisible(); }));
    QTest::mouseClick(board, Qt::LeftButton, {}, board->rect().center());
    EXPECT_EQ(app->router().selection(), AppDestination::Work);
    EXPECT_EQ(app->context().rooms().nav.selection(), RoomSelection::allRooms());
}

// A filled Journal at the window's default size and at 1280x720: no sideways scroll, no column
// running past the window's edge, no line cut short.
TEST_F(JournalProgram, AFilledJournalShowsWholeAtTheDefaultSize)
{
    TestSupport::JournalWorkspace::seed(cloud->state(), serverClock, ws);
    startApp(DashboardWindow::defaultSize);
    ASSERT_TRUE(waitForFace(Face::Filled));
    for (const QSize size : {DashboardWindow::defaultSize, QSize(1280, 720)}) {
        window()->resize(size);
        ASSERT_TRUE(
            TestSupport::waitForSettledLayout(window(), [&] { return window()->size() == size; }));
        const QStringList cuts = TestSupport::screenCuts(window());
        EXPECT_TRUE(cuts.isEmpty()) << size.width() << "x" << size.height() << ":\n"
                                    << cuts.join(QStringLiteral("\n")).toStdString();
    }
}

TEST_F(JournalProgram, ShowsItsSkeletonWhileTheFirstLoadRuns)
{
    TestSupport::JournalWorkspace::seed(cloud->state(), serverClock, ws);
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", prefix() + "/events").times(5));
    startApp();
    ASSERT_TRUE(waitForFace(Face::Skeleton));
    ASSERT_TRUE(named(QStringLiteral("journal.skeleton")));
    EXPECT_TRUE(named(QStringLiteral("journal.skeleton"))->isVisible());
    picture("journal-skeleton");
    gate->open();
    EXPECT_TRUE(waitForFace(Face::Filled));
}

TEST_F(JournalProgram, AFirstLoadThatFailsOffersRefresh)
{
    for (const QString &path : {prefix() + "/objects", prefix() + "/tasks", prefix() + "/events"})
        cloud->faults().add(Fault::status(503, "down", "Down.").on("GET", path).times(10));
    startApp();
    ASSERT_TRUE(waitForFace(Face::Failure));
    EXPECT_EQ(journal()->model().state(),
              FeatureLoadState::serverError("Couldn't load your Journal just now — try again."));
    picture("journal-failure");

    // The server is back: "Refresh" loads the (empty) journal.
    cloud->faults().clear();
    auto *retry = named<QAbstractButton>(QStringLiteral("journal.retry"));
    ASSERT_TRUE(retry);
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    EXPECT_TRUE(waitForFace(Face::Empty));
}

TEST_F(JournalProgram, AnEmptyWorkspaceShowsTheFirstDay)
{
    startApp();
    ASSERT_TRUE(waitForFace(Face::Empty));
    ASSERT_TRUE(named(QStringLiteral("journal.dayOne")));
    EXPECT_TRUE(named(QStringLiteral("journal.dayOne"))->isVisible());
    picture("journal-empty");
}

// On a Tuesday, a week whose only new objects are a room and a bug report the person filed
// (and what the program writes itself): nothing was produced, and every count says so.
class JournalOnATuesday : public TestSupport::ProgramTest
{
protected:
    // Tuesday 29 December 2026, mid-morning.
    const QDateTime tuesday {QDate(2026, 12, 29), QTime(10, 0), Qt::UTC};
    TestSupport::ManualClock clock {tuesday.addDays(-20)};
    std::optional<TestSupport::ClockPacer> pacer;
};

TEST_F(JournalOnATuesday, CountsOnlyWhatTheTeamMade)
{
    ASSERT_EQ(tuesday.date().dayOfWeek(), Qt::Tuesday);
    ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &clock}));
    LocalCloud::CloudState &state = cloud->state();
    // Weeks ago, a plan: the Journal has something to show.
    state.area<LocalCloud::MemoryObjects>().create(state, ws, "implementation_plan",
                                                   "Plan the pricing page",
                                                   QJsonObject {{"body", "Three steps."}});
    // Sunday: a room made, and a bug report filed as the Report a Problem sheet files it.
    clock.setWallClock(tuesday.addDays(-2));
    state.area<LocalCloud::BoardObjects>().addWorkPackage(state, ws, "Checkout redesign");
    {
        QNetworkAccessManager network;
        StaticTokenProvider tokens {LocalCloudServer::developmentToken};
        URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
        BugReportBuffer buffer(clock, [] {});
        BugReportPublisher publisher;
        const auto filed = TestSupport::runTask(publisher.file(
            api, {.workspaceId = ws, .note = "Odd counts", .at = clock.now()}, buffer, {}));
        ASSERT_TRUE(filed);
        ASSERT_TRUE(std::holds_alternative<BugReportPublisher::Filed>(*filed));
    }
    clock.setWallClock(tuesday);

    pacer.emplace(clock);
    ASSERT_NO_FATAL_FAILURE(startProgram({.clock = &clock,
                                          .awaitWorkspace = true,
                                          .lookAroundDismissed = true,
                                          .awaitSidebar = true,
                                          .size = QSize(1280, 860)}));
    DashboardWindow *window = this->window();
    const auto journal = [&]() -> JournalHomeView * {
        QWidget *detail = window->currentDetail();
        auto *destination = detail ? detail->findChild<JournalDestination *>() : nullptr;
        return destination ? destination->view() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return journal() && journal()->face() == Face::Filled; }, 60s));
    ASSERT_TRUE(waitUntil([&] { return journal()->model().summary().has_value(); },
                          TestSupport::programBound));
    // Once more, with what the program wrote itself at start (its Steps lists).
    TestSupport::processEventsFor(500ms);
    TestSupport::runTask(journal()->model().load());
    TestSupport::processEventsFor(200ms);

    // This week.
    QAbstractButton *week = journal()->windowPicker()->segmentButton(0);
    ASSERT_TRUE(week);
    QTest::mouseClick(week, Qt::LeftButton, {}, week->rect().center());
    ASSERT_EQ(journal()->model().window(), JournalWindow::Week);
    TestSupport::processEventsFor(200ms);

    const QString quiet
        = QStringLiteral("Nothing was produced Wed\u2013Mon. Start something and it lands here.");
    EXPECT_EQ(journal()->sideColumn()->totals().value(0, -1), 0) << "Outputs";
    EXPECT_EQ(journal()->statsRow()->texts(), QStringList {quiet});
    EXPECT_EQ(journal()->digestQuietText(), quiet);
    pacer->stop();
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "journal-quiet-tuesday", window,
                                         [](const QWidget *) { return false; });
}

// A Wednesday whose only work is three cards the team finished that day: the stats row counts
// them with no comparison of outputs neither week made, and the latest work neither says that
// nothing was produced the day before nor asks the person to start something.
TEST_F(JournalOnATuesday, CardsFinishedTodayAreNotCalledANothingDay)
{
    const QDateTime wednesday = tuesday.addDays(1);
    ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &clock}));
    LocalCloud::CloudState &state = cloud->state();
    state.area<LocalCloud::MemoryObjects>().create(state, ws, "implementation_plan",
                                                   "Plan the pricing page",
                                                   QJsonObject {{"body", "Three steps."}});
    clock.setWallClock(wednesday.addSecs(-3600));
    auto &tasks = state.area<LocalCloud::TaskBoard>();
    for (const char *title : {"Hero copy", "Photos", "Footer links"}) {
        const QString id = tasks.create(state, ws, title, title, "codex").value("id").toString();
        for (const char *verb : {"claim", "start", "complete"})
            tasks.act(state, ws, id, verb, "codex", {});
    }
    clock.setWallClock(wednesday);

    pacer.emplace(clock);
    ASSERT_NO_FATAL_FAILURE(startProgram({.clock = &clock,
                                          .awaitWorkspace = true,
                                          .lookAroundDismissed = true,
                                          .awaitSidebar = true,
                                          .size = QSize(1080, 720)}));
    DashboardWindow *window = this->window();
    const auto journal = [&]() -> JournalHomeView * {
        QWidget *detail = window->currentDetail();
        auto *destination = detail ? detail->findChild<JournalDestination *>() : nullptr;
        return destination ? destination->view() : nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return journal() && journal()->face() == Face::Filled; }, 60s));
    ASSERT_TRUE(waitUntil([&] { return journal()->model().summary().has_value(); },
                          TestSupport::programBound));
    QAbstractButton *week = journal()->windowPicker()->segmentButton(0);
    ASSERT_TRUE(week);
    QTest::mouseClick(week, Qt::LeftButton, {}, week->rect().center());
    TestSupport::processEventsFor(200ms);
    ASSERT_GT(journal()->model().summary()->cardsMoved, 0);

    // The day strip counts the finished cards on their day, and so does the comparison.
    EXPECT_EQ(journal()->statsRow()->texts(),
              (QStringList {"3 cards completed", "+3 produced vs previous 7 days"}))
        << journal()->statsRow()->texts().join(" | ").toStdString();
    EXPECT_EQ(journal()->statsRow()->chart()->barHeights().size(), 7);
    EXPECT_EQ(journal()->digestQuietText(),
              "The cards the cast worked on left no files or notes yet. What it produces lands "
              "here.");
    pacer->stop();
    TestSupport::saveWindowInBothSchemes(app->ui().theme(), "h135b-journal-cards-done-wednesday",
                                         window, [](const QWidget *) { return false; });
}

} // namespace journal_program_test
