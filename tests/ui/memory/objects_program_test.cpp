// The Objects screen in the running program against the stand-in, as a new person meets it:
// Ctrl+3 opens it with the workspace's objects, a double click opens one in the object pane, and
// its menus, partial and offline looks and save form. With TALLOWIN_SCREENSHOT_DIR set, it saves
// pictures of each in both colour schemes.
#include "app/app_context.h"
#include "fault_script.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory_objects.h"
#include "program_test.h"
#include "relationships.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/memory/manual_save_form.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/objects_filter_bar.h"
#include "ui/memory/objects_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"

#include <QFile>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace objects_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class ObjectsProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock})); }

    // A workspace as agents leave it: decisions, plans, research and notes from several tools,
    // written over the last days, some of them linked.
    void seedWorkspace(int extraNotes = 0)
    {
        struct Seed
        {
            const char *type;
            const char *title;
            const char *source;
        };
        const Seed seeds[] {
            {"architecture_decision", "Store sessions in the keyring", "claude"},
            {"implementation_plan", "Roll out the objects browser", "codex"},
            {"research_note", "How other tools page their lists", "cursor"},
            {"debugging_trace", "Why the wake socket dropped at 3 am", "claude"},
            {"note", "Ask design about the context column", "manual"},
            {"semantic_summary", "Week 12 in review", "claude"},
            {"code_investigation", "Where the cursor is decoded", "cursor"},
            {"architecture_decision", "Percent-encode every query value", "codex"},
        };
        QStringList ids;
        for (const Seed &seed : seeds)
            ids << object(seed.type, seed.title, seed.source, 9h);
        for (int i = 0; i < extraNotes; ++i)
            object("note", QStringLiteral("Standing note %1").arg(i + 1).toUtf8(), "claude", 3min);
        auto &relationships = cloud->state().area<LocalCloud::Relationships>();
        relationships.add(cloud->state(), ws, ids.at(7), ids.at(1), "informs");
        relationships.add(cloud->state(), ws, ids.at(2), ids.at(7), "research_for");
        relationships.add(cloud->state(), ws, ids.at(7), ids.at(6), "references");
        relationships.add(cloud->state(), ws, ids.at(0), ids.at(7), "supersedes");
        newest = ids.at(7);
    }

    // Written `after` the previous one.
    QString object(const char *type, const QByteArray &title, const char *source,
                   std::chrono::minutes after)
    {
        serverClock.advance(after);
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, QString::fromUtf8(title),
                    QJsonObject {{"body", QString::fromUtf8(title)}},
                    QJsonObject {{"source", source}})
            .value("id")
            .toString();
    }

    void startApp()
    {
        startProgram({.awaitWorkspace = true,
                      .stepsTakenOut = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1280, 800)});
    }

    ObjectsView *objects() const
    {
        auto *detail = qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
        return detail ? detail->findChild<ObjectsView *>() : nullptr;
    }

    // Ctrl+3 as the person presses it, then the first page loaded.
    void pressCtrlThree()
    {
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_3, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil(
            [&] {
                return objects()
                    && objects()->model().state().kind() != FeatureLoadState::Case::InitialLoading;
            },
            TestSupport::programBound));
    }

    QRect rowRect(int row) const
    {
        return objects()->list()->visualRect(objects()->list()->model()->index(row, 0));
    }

    // The window with its popups and the save form drawn where they stand, in both schemes.
    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(), [](const QWidget *top) {
                return qobject_cast<const ManualSaveForm *>(top) != nullptr;
            });
    }

    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addDays(-4)};
    QString newest;
};

TEST_F(ObjectsProgram, CtrlThreeOpensObjectsWithTheSeededRowsAndADoubleClickOpensOne)
{
    seedWorkspace();
    startApp();
    pressCtrlThree();
    ASSERT_EQ(app->router().selection(), AppDestination::Objects);
    ObjectsView *view = objects();
    ASSERT_EQ(view->content()->currentWidget()->objectName(), "objects.loaded");
    ASSERT_EQ(view->list()->model()->rowCount(), 8);
    EXPECT_EQ(view->list()->model()->index(0, 0).data().toString(),
              "Percent-encode every query value");
    EXPECT_EQ(view->model().workspaceId(), ws);
    EXPECT_EQ(view->model().pageSize(), 50);
    EXPECT_EQ(view->model().selectedId(), newest) << "the newest row is selected first";
    EXPECT_EQ(view->model().selectedContext()->connectedCount, 4);
    picture("objects-loaded");

    // A double click as the window system delivers it: a click, then the second press.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    const QString second = view->model().rows().at(1).id;
    EXPECT_EQ(view->model().selectedId(), second);
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<ObjectDetailPane *>(window()->currentDetail()) != nullptr; },
        TestSupport::programBound));
    EXPECT_EQ(qobject_cast<ObjectDetailPane *>(window()->currentDetail())->objectId(), second);
    EXPECT_EQ(app->router().path(), QList<DashboardRoute> {DashboardRoute::objectDetail(second)});
}

TEST_F(ObjectsProgram, TheMenusPartialLoadOfflineRowsAndSaveFormAsThePersonSeesThem)
{
    seedWorkspace(52);
    startApp();
    pressCtrlThree();
    ObjectsView *view = objects();
    ObjectsFilterBar *bar = view->filterBar();

    QTest::mouseClick(bar->typeChip(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->typeChip()->menu()->isVisible(); }));
    picture("objects-type-menu");
    bar->typeChip()->menu()->close();
    QTest::mouseClick(bar->dateChip(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return bar->dateChip()->menu()->isVisible(); }));
    picture("objects-date-menu");
    bar->dateChip()->menu()->close();

    // A later page that fails: the rows stay, with the partial-load row and its retry.
    cloud->faults().add(Fault::status(503, "busy", "The server is busy. Try again shortly.")
                            .on("GET", "/api/workspaces/" + ws + "/objects"));
    ASSERT_TRUE(view->loadMoreButton()->isVisible());
    QTest::mouseClick(view->loadMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->partialLoadRow()->isVisible(); }));
    view->list()->scrollToBottom();
    picture("objects-partial");
    QTest::mouseClick(view->partialLoadRetry(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->list()->model()->rowCount() == 60; },
                          TestSupport::programBound));

    // Offline at the next load: the rows from this session stay, and saving waits.
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(8));
    view->model().setFilters(ObjectFilters {.type = QString("architecture_decision")});
    ASSERT_TRUE(waitUntil([&] { return !view->model().isOnline(); }, TestSupport::programBound));
    EXPECT_TRUE(view->freshnessNote()->isVisible());
    EXPECT_FALSE(view->saveManuallyButton()->isEnabled());
    picture("objects-offline");
    cloud->faults().clear();
    view->model().setFilters(ObjectFilters {});
    ASSERT_TRUE(waitUntil([&] { return view->model().isOnline(); }, TestSupport::programBound));

    QTest::mouseClick(view->saveManuallyButton(), Qt::LeftButton);
    ManualSaveForm *form = view->manualSaveForm();
    ASSERT_TRUE(form);
    QTest::keyClicks(form->contentEditor(), "Pages of 50, with a retry when one fails.");
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form->errorLine()->isVisible(); }));
    picture("objects-save-error");
    QTest::keyClicks(form->titleField(), "Paging rule");
    serverClock.advance(1min);
    QPointer<ManualSaveForm> alive(form);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !alive || !alive->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(cloud->state().area<LocalCloud::MemoryObjects>().objects(ws).last().value("title"),
              "Paging rule");
    // Past the first page, which the save reloads: the first row is selected.
    EXPECT_EQ(view->model().rows().size(), 50);
    EXPECT_EQ(view->model().selectedId(), view->model().rows().first().id);
}

TEST_F(ObjectsProgram, OfflineWithNothingLoadedSaysSo)
{
    startApp();
    // Every attempt: the network layer sends a dropped request again, once or twice.
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(8));
    pressCtrlThree();
    EXPECT_EQ(objects()->content()->currentWidget()->objectName(), "objects.offline");
    picture("objects-offline-empty");
}

} // namespace objects_program_test
