// The Memory screen and the object page in the running program against the stand-in, as a new
// person meets them: Ctrl+Shift+M opens Memory with the workspace's facts and kinds, a row shows
// its object in the pane beside the list (or opens it when the window is narrow), the file page
// with its trust rows, details, context and link sheet, deletion, the graph centred from the
// page and the graph's object picker, an object that is no file saying where it lives with its
// actions at hand, and the Graph from the Go menu. With TALLOWIN_SCREENSHOT_DIR set, it saves
// pictures of each in both colour schemes.
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "fault_script.h"
#include "foundation/user_defaults.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory/memory_home_view_model.h"
#include "memory/object_detail_view_model.h"
#include "memory_workspace.h"
#include "menu_clicks.h"
#include "program_test.h"
#include "relationships.h"
#include "rooms/supervision/room_coordinator_record.h"
#include "roster.h"
#include "screenshots.h"
#include "tallowin_kit/url_encoding.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/graph_destination.h"
#include "ui/chrome/graph_root.h"
#include "ui/chrome/memory_home_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_host.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/selectable_text_view.h"
#include "ui/kit/theme.h"
#include "ui/kit/tokens.h"
#include "ui/memory/graph/graph_canvas.h"
#include "ui/memory/graph/graph_tree_view.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/memory/link_object_sheet.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/memory_top_bar.h"
#include "ui/memory/models/memory_list_model.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/object_context_tab.h"
#include "ui/memory/object_detail_view.h"
#include "ui/memory/objects_view.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/marrowql_results_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/first_run_gate.h"
#include "ui/shell/tallowin_app.h"

#include <QCheckBox>
#include <QFile>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace memory_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

class MemoryProgram : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The order matters: the program is started against the cloud, and seeding needs both the
        // workspace id and the signed-in API client. An ASSERT inside a helper leaves only that
        // helper, so the wrapper is what stops SetUp when a start fails.
        ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock}));
        // At 1400 pixels wide the Memory screen has room for its list and inspector side by side.
        // Several tests rely on that split, and the first one narrows the window to 1000 to leave
        // it.
        ASSERT_NO_FATAL_FAILURE(startProgram({.awaitWorkspace = true,
                                              .stepsTakenOut = true,
                                              .lookAroundDismissed = true,
                                              .awaitSidebar = true,
                                              .size = QSize(1400, 860)}));
        memory = TestSupport::MemoryWorkspace::seed(*cloud, ws, app->context().signIn().api);
        // The tests build request paths, row lookups and expected values from the seeded ids, so a
        // seeding that gave no file id ends the test here rather than in a confusing later check.
        ASSERT_FALSE(memory.file.isEmpty());
    }

    // Null when the window shows another kind of detail, such as a pushed object page. That is why
    // callers inside a wait test detail() before searching in it.
    FeatureDashboardDetail *detail() const
    {
        return qobject_cast<FeatureDashboardDetail *>(window()->currentDetail());
    }

    // Null until the dashboard detail holds a Memory home, and again once another destination is
    // shown. Direct uses of inspector() in the tests therefore come after pressMemoryShortcut().
    MemoryHomeView *home() const
    {
        return detail() ? detail()->findChild<MemoryHomeView *>() : nullptr;
    }
    MemoryInspectorView *inspector() const { return home() ? home()->inspectorView() : nullptr; }

    // Ctrl+Shift+M as the person presses it, then the lists loaded.
    void pressMemoryShortcut()
    {
        // Qt delivers a window shortcut only while its window is active, so activation is
        // requested and then confirmed before the key is sent.
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
        QTest::keyClick(window(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return inspector() != nullptr; }, TestSupport::programBound));
    }

    // Group headings are rows of the model too, so the titles come back with headings and items
    // mixed in display order. Comparing the whole list therefore checks grouping and order as well
    // as content.
    QStringList listTitles() const
    {
        QStringList titles;
        const QAbstractItemModel *model = inspector()->list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            titles << model->index(row, 0).data().toString();
        return titles;
    }

    // Clicks the row of an object or fact as a mouse would, finding it by id so that the test does
    // not depend on its position. Needs the Memory screen to be open.
    void clickRow(const QString &id)
    {
        // A negative row means the list does not hold the id at present, for instance because a
        // filter hides it.
        const int row = inspector()->listModel().rowOf(id);
        ASSERT_GE(row, 0) << id.toStdString();
        QListView *list = inspector()->list();
        // visualRect answers in viewport coordinates and follows the scroll position, so the row
        // is brought into view first; otherwise the click could land outside the visible area.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // Finds a page only when it is the window's own current detail. A pane shown inside Memory's
    // inspector is not returned, which lets the tests tell a pushed page from one beside the list.
    ObjectDetailPane *pushedPane() const
    {
        return qobject_cast<ObjectDetailPane *>(window()->currentDetail());
    }

    // The object page of a pushed pane, loaded.
    ObjectDetailView *openPage(const QString &id)
    {
        // The id is compared as well as the type because one page may be pushed while another is
        // still showing, as the phases test does with a note, a missing object and a file in turn.
        app->router().push(DashboardRoute::objectDetail(id));
        EXPECT_TRUE(waitUntil([&] { return pushedPane() && pushedPane()->objectId() == id; },
                              TestSupport::programBound));
        ObjectDetailView *page = pushedPane() ? pushedPane()->detail() : nullptr;
        // The wait ends when the phase leaves Loading, whatever follows, so failed and not-found
        // pages are returned too. EXPECT is used because ASSERT cannot appear in a function that
        // returns a value; callers check the pointer themselves.
        EXPECT_TRUE(page
                    && waitUntil(
                        [&] {
                            return page->model().phase().kind
                                != ObjectDetailViewModel::Phase::Case::Loading;
                        },
                        30s));
        return page;
    }

    // Clicks an entry of a menu that something else has already opened. Entries are found by
    // object name, so their wording can change without touching the tests.
    void clickMenuAction(QMenu *menu, const QString &objectName)
    {
        // The entry's geometry is only of use once the menu is on screen, so the click point is
        // computed after this wait.
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QAction *action = menu->findChild<QAction *>(objectName);
        ASSERT_TRUE(action);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    }

    // A hidden scrim counts as no dialog, so one that stays in the widget tree is not mistaken for
    // an open question.
    TWDialogCard *dialogCard() const
    {
        auto *scrim = window()->findChild<TWDialogScrim *>();
        return scrim && scrim->isVisible() ? scrim->card() : nullptr;
    }

    // The window with its menus and the link sheet drawn where they stand, in both schemes.
    void picture(const QString &name)
    {
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(), [](const QWidget *top) {
                return qobject_cast<const LinkObjectSheet *>(top) != nullptr;
            });
    }

    // The object page a pane shows, once loaded.
    static ObjectDetailView *loadedPage(ObjectDetailPane *pane, const QString &id)
    {
        // Comparing the id keeps a poll from accepting the previous object's page while the pane
        // is still changing over. Unlike openPage, this gives null for failed and not-found pages,
        // so a wait on it ends only with a loaded object.
        if (!pane || pane->objectId() != id)
            return nullptr;
        ObjectDetailView *page = pane->detail();
        return page->model().phase().kind == ObjectDetailViewModel::Phase::Case::Loaded ? page
                                                                                        : nullptr;
    }

    // What the page's notice for an object that is no file says.
    static QStringList noticeTexts(ObjectDetailView *page)
    {
        // findChildren also returns hidden texts, and the order is that of the widget tree. The
        // tests therefore ask whether a sentence is contained and do not compare the whole list.
        QStringList shown;
        for (const TWText *text : page->notAFilePage()->findChildren<TWText *>())
            shown << text->text();
        return shown;
    }

    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addDays(-2)};
    // Ids of the seeded objects, facts and room; filled at the end of SetUp.
    TestSupport::MemoryWorkspace memory;
};

TEST_F(MemoryProgram, CtrlShiftMOpensMemoryWithFactsAndKindsAndARowShowsBesideTheList)
{
    pressMemoryShortcut();
    EXPECT_EQ(app->router().selection(), AppDestination::Memory);
    auto *destination = detail()->findChild<MemoryHomeDestination *>();
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->model().workspaceId(), ws);
    // Compares addresses, not contents: the screen must use the very client the person signed in
    // with.
    EXPECT_EQ(&destination->model().api(), &app->context().signIn().api);
    // Everything up to the resize needs the split, so the test stops here without it and prints
    // the width the inspector was given.
    ASSERT_TRUE(inspector()->isSplit()) << inspector()->width();
    // Nineteen rows are expected: eight headings, three facts and eight objects. "Decision", for
    // example, is a heading followed by its two decisions, while "Plan" has a single row beneath
    // it.
    EXPECT_EQ(
        listTitles(),
        QStringList({"Facts the AI knows", "deploy.region", "retries", "review.owner", "Decision",
                     "Store sessions in the keyring", "Percent-encode every query value", "Plan",
                     "Roll out the memory home", "Bug", "Wake socket drops at 3 am", "Artifact",
                     "release-notes.md", "Research", "How other tools group memory", "Assumption",
                     "People open files from chat", "Note", "Ask design about the inspector"}))
        << "no probe and no task by default";
    picture("memory-home-split-prompt");

    clickRow(memory.file);
    ASSERT_TRUE(waitUntil([&] { return inspector()->inspector() != nullptr; }));
    auto *pane = qobject_cast<ObjectDetailPane *>(inspector()->inspector());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->objectId(), memory.file);
    // The file's text has a phase of its own, separate from the object's, so this waits for the
    // text to arrive before the picture is taken.
    ASSERT_TRUE(waitUntil(
        [&] {
            return pane->detail()->model().artifactPhase().kind
                == ObjectDetailViewModel::ArtifactPhase::Case::Text;
        },
        TestSupport::programBound));
    EXPECT_TRUE(app->router().path().isEmpty()) << "shown beside the list, not pushed";
    picture("memory-home-split");

    // The operational items appear with their toggle.
    QCheckBox *toggle = inspector()->topBar()->operationalToggle();
    // A check box reacts to clicks on its indicator and label, not on the empty space to their
    // right. Aiming eight pixels from the left edge hits the indicator even when the widget is
    // stretched wide.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(8, toggle->height() / 2));
    // Read straight after the click, with no wait, so the toggle has to show these rows from what
    // is already loaded.
    EXPECT_TRUE(listTitles().contains("Connection check"));
    EXPECT_TRUE(listTitles().contains("Wire the object picker"));
    // A fact's row selects the object that holds it.
    clickRow(memory.regionFact);
    EXPECT_EQ(inspector()->selectedId(), memory.regionFact);

    // A narrow window: the list alone, and a tap opens the object as a page.
    window()->resize(1000, 860);
    // The layout changes as the resize is processed, so the row is clicked only after the split is
    // gone; a click before that would fill the inspector instead of pushing a page.
    ASSERT_TRUE(waitUntil([&] { return !inspector()->isSplit(); }));
    picture("memory-home-narrow");
    clickRow(memory.plan);
    ASSERT_TRUE(waitUntil([&] { return pushedPane() != nullptr; }, TestSupport::programBound));
    EXPECT_EQ(pushedPane()->objectId(), memory.plan);
}

// The facts the program's own writers keep, as the stand-in stores them, read in the running
// program as sentences naming the room and the agent on the roster; a fact of another shape
// reads as plain words. No fact key of the program's own and no JSON reach the screen.
TEST_F(MemoryProgram, FactsReadAsSentencesNamingTheirRoomAndAgent)
{
    cloud->state().area<LocalCloud::Roster>().workspaces[ws].agents
        << QJsonObject {{"id", "agt_kit"},
                        {"agent_id", "claude-kit"},
                        {"display_name", "Kit"},
                        {"kind", "claude"},
                        {"created_at", "2026-03-01T12:00:00Z"}};
    APIClient &api = app->context().signIn().api;
    // Stores a fact through the program's own client. The key is encoded as one path segment
    // because it can hold characters such as the colon in "steps-progress:".
    const auto put = [&](const QString &key, const QJsonValue &value) {
        const auto written = TestSupport::runTask(api.send(APIRequest::withJson(
            HTTPMethod::Put,
            TallowinKit::workspacePath(ws) + "/facts/" + TallowinKit::pathSegment(key),
            QJsonObject {{"value", value}})));
        // Both the outer result and the one inside it must hold, so a write that did not complete
        // and one that was refused both fail the test.
        ASSERT_TRUE(written && *written);
    };
    // The program's own record type makes the key and the value, so the test stores the same shape
    // the program writes and follows it if that shape changes.
    const RoomCoordinatorRecord coordinator {.room = memory.room,
                                             .coordinator = "claude-kit",
                                             .setAt = "2026-12-29T10:00:00Z",
                                             .setBy = "host-1",
                                             .reason = "user"};
    put(coordinator.factKey(), *coordinator.factValue());
    // The value is a string holding an empty JSON object, not an object itself. It has to read as
    // a room that follows no Steps list.
    put("steps-progress:" + memory.room, "{}");
    put("coordinator-handoff:" + memory.room,
        QJsonObject {{"note", "Waiting on the outline review"}});
    // This key belongs to none of the shapes that become sentences, so the key stays as the title
    // and the value is spelled out in the subtitle as "owner: Dana; signed: false".
    put("release.checklist", QJsonObject {{"owner", "Dana"}, {"signed", false}});
    pressMemoryShortcut();
    // This sentence needs the fact, the room's title and the agent's name together, which makes it
    // the one worth waiting for. If it never comes, the message prints the rows that were there
    // instead.
    ASSERT_TRUE(waitUntil([&] { return listTitles().contains("Kit coordinates Ship the beta"); },
                          TestSupport::programBound))
        << listTitles().join(" | ").toStdString();
    const QStringList titles = listTitles();
    EXPECT_TRUE(titles.contains("Ship the beta follows no Steps list"));
    EXPECT_TRUE(titles.contains("Ship the beta’s coordinator left a note"));
    EXPECT_TRUE(titles.contains("release.checklist"));
    const QAbstractItemModel *rows = inspector()->list()->model();
    // Goes over every row, headings included, so a raw key or JSON in an unexpected place is
    // caught as well.
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QString title = rows->index(row, 0).data().toString();
        const QString subtitle = rows->index(row, 0).data(MemoryListModel::SubtitleRole).toString();
        EXPECT_FALSE(title.contains("room-coordinator:") || title.contains("steps-progress:")
                     || title.contains("coordinator-handoff:"))
            << title.toStdString();
        // An opening brace is taken as the sign that a value reached the screen as raw JSON.
        EXPECT_FALSE(subtitle.contains('{')) << subtitle.toStdString();
        if (title == "release.checklist")
            EXPECT_EQ(subtitle, "owner: Dana; signed: false");
    }
    picture("memory-facts-as-sentences");
}

TEST_F(MemoryProgram, TheSearchActionLeavesTheQueryForSearch)
{
    pressMemoryShortcut();
    TWSearchField *field = inspector()->topBar()->searchField();
    field->field()->setFocus();
    // The spaces around the words are deliberate: the query handed on must come out as "zebra
    // crossings", trimmed at both ends with the inner space kept.
    QTest::keyClicks(field->field(), "  zebra crossings ");
    ASSERT_EQ(inspector()->listContent()->currentWidget(), inspector()->noMatches());
    QTest::mouseClick(inspector()->noMatches()->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(app->router().selection(), AppDestination::Search);
    // Checked before any wait, while the query still sits in the router. Once the Search screen is
    // up it takes the query, and further down the same field is expected to be empty.
    EXPECT_EQ(app->router().pendingSearchQuery, "zebra crossings");
    // Search runs the query it was left, once, at once.
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->findChild<SearchView *>(); },
                          TestSupport::programBound));
    SearchView *search = detail()->findChild<SearchView *>();
    ASSERT_TRUE(waitUntil([&] { return search->currentPhaseView() == search->emptyState(); },
                          TestSupport::programBound));
    EXPECT_EQ(search->field()->query(), "zebra crossings");
    // The query must be gone after its first use, or opening Search again would run it a second
    // time.
    EXPECT_FALSE(app->router().pendingSearchQuery);
    // The half second gives a repeated request time to arrive. Without it the count below could be
    // read as one just before a second query came in.
    TestSupport::processEventsFor(500ms);
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + ws + "/query"), 1);
    picture("search-empty");
}

TEST_F(MemoryProgram, TheRouterReachesTheConsoleWhichRunsAnExample)
{
    app->router().select(AppDestination::Marrowql);
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->findChild<MarrowQLConsoleView *>(); },
                          TestSupport::programBound));
    MarrowQLConsoleView *console = detail()->findChild<MarrowQLConsoleView *>();
    // The console cannot run anything until its button is enabled, so typing and clicking wait for
    // that.
    ASSERT_TRUE(waitUntil([&] { return console->executeButton()->isEnabled(); },
                          TestSupport::programBound));
    picture("console-program-empty");
    QPlainTextEdit *editor = console->editor();
    // The editor may already hold text; selecting it all makes the typed query replace it rather
    // than join it.
    editor->selectAll();
    QTest::keyClicks(editor, "MATCH entity(d :architecture_decision) RETURN d LIMIT 5");
    QTest::mouseClick(console->executeButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return console->resultsView() != nullptr; }, TestSupport::programBound));
    // The query asks for objects of type architecture_decision, so the title of a seeded decision
    // among the results shows that it really ran against the workspace.
    EXPECT_TRUE(console->resultsView()->shownTexts().contains("Store sessions in the keyring"));
    picture("console-program-results");
}

TEST_F(MemoryProgram, CtrlShiftSpaceOpensSearchAndAHitOpensItsObject)
{
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(window(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->findChild<SearchView *>(); },
                          TestSupport::programBound));
    SearchView *search = detail()->findChild<SearchView *>();
    // A query typed before the screen binds its workspace would be cleared by that binding.
    ASSERT_TRUE(waitUntil(
        [&] { return search->field()->field()->hasFocus() && search->model().workspaceId(); },
        TestSupport::programBound));
    EXPECT_EQ(search->currentPhaseView(), search->idleView());
    picture("search-idle");
    QTest::keyClicks(search->field()->field(), "keyring");
    // The results view sits inside a container, and that container is the page shown for this
    // phase, hence the comparison with the parent widget.
    ASSERT_TRUE(waitUntil(
        [&] { return search->currentPhaseView() == search->resultsView()->parentWidget(); },
        TestSupport::programBound));
    EXPECT_EQ(search->countView()->text(), "1 found for \"keyring\"");
    picture("search-results");
    // Both keys go to the text field, so a person can reach the hit without the mouse: Down moves
    // to the only one found and Return opens it.
    QTest::keyClick(search->field()->field(), Qt::Key_Down);
    QTest::keyClick(search->field()->field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return pushedPane() != nullptr; }, TestSupport::programBound));
}

TEST_F(MemoryProgram, TheFilePageShowsTrustRowsDetailsContextAndLinksAnObject)
{
    ObjectDetailView *page = openPage(memory.file);
    ASSERT_TRUE(page);
    // The connections are counted apart from the object itself, so the page can be loaded before
    // they are known. Four are seeded, and the link made later has to raise this to five.
    ASSERT_TRUE(
        waitUntil([&] { return page->model().connectedCount() == 4; }, TestSupport::programBound));
    ASSERT_EQ(page->trustRows().size(), 1);
    EXPECT_EQ(page->trustRows().first()->accessibleName(),
              "Superseded by Percent-encode every query value");
    QTest::mouseClick(page->detailsToggle(), Qt::LeftButton);
    ASSERT_TRUE(page->provenanceRows()->isVisible());
    picture("object-file-page");

    // Segments are addressed by position. The next check confirms that position 2 is the Context
    // tab, so a change in tab order fails there and not in a puzzling later step.
    QTest::mouseClick(page->tabControl()->segmentButton(2), Qt::LeftButton);
    ASSERT_EQ(page->selectedTab(), ObjectArtifact::Tab::Context);
    EXPECT_EQ(page->contextTab()->countLine()->text(), "4 connected");
    picture("object-context-tab");

    QTest::mouseClick(page->contextTab()->linkButton(), Qt::LeftButton);
    LinkObjectSheet *sheet = page->linkSheet();
    ASSERT_TRUE(sheet);
    // The rows are counted straight after typing, so the picker must have its objects before the
    // first key.
    ASSERT_TRUE(waitUntil(
        [&] { return sheet->picker()->model().phase() == GraphObjectPickerModel::Phase::Ready; },
        TestSupport::programBound));
    // The wanted object is titled "People open files from chat", which does not contain "assum";
    // it is found through its type, Assumption.
    QTest::keyClicks(sheet->picker()->searchField()->field(), "assum");
    picture("link-sheet-pick");
    QListWidget *rows = sheet->picker()->list();
    ASSERT_EQ(rows->count(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualItemRect(rows->item(0)).center());
    ASSERT_EQ(sheet->target()->id, memory.assumption);
    QTest::mouseClick(sheet->typeControl()->segmentButton(0), Qt::LeftButton);
    picture("link-sheet-form");
    // The sheet may be deleted once the link is made. The guarded pointer then turns null, so the
    // later check can accept a deleted sheet or a hidden one without touching freed memory.
    QPointer<LinkObjectSheet> alive(sheet);
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return page->model().connectedCount() == 5; }, TestSupport::programBound));
    EXPECT_TRUE(!alive || !alive->isVisible());
    EXPECT_EQ(page->contextTab()->countLine()->text(), "5 connected");
    // The newest relationship is the one just created. Its direction matters: the page's object is
    // the source and the picked object the target.
    const QJsonObject made = cloud->state().area<LocalCloud::Relationships>().list(ws).last();
    EXPECT_EQ(made.value("source_object_id"), memory.file);
    EXPECT_EQ(made.value("target_object_id"), memory.assumption);
    EXPECT_EQ(made.value("type"), "supports");

    // "View graph" centres the graph on the file.
    QTest::mouseClick(page->actionsButton(), Qt::LeftButton);
    clickMenuAction(page->actionsMenu(), "objectPage.viewGraph");
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Graph; }));
    ASSERT_TRUE(app->ui().graphRoot().selection());
    // The centre carries the id, the title and the type's slug. The slug is the lower-case
    // "artifact", while the graph's title shows the label "Artifact".
    EXPECT_EQ(*app->ui().graphRoot().selection(),
              (GraphRootSelection {memory.file, "release-notes.md", "artifact"}));
    // The graph around the file: its five connections on the map, the why panel on the file.
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->findChild<GraphView *>(); },
                          TestSupport::programBound));
    GraphView *graph = detail()->findChild<GraphView *>();
    // The canvas becomes visible only when the graph is ready to draw, so the title, the count and
    // the inspected node are read after it.
    ASSERT_TRUE(waitUntil([&] { return graph->canvas()->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(graph->titleView()->text(), "release-notes.md \u2014 Artifact");
    EXPECT_EQ(graph->countView()->text(), "5 connections");
    EXPECT_EQ(graph->canvas()->inspectedNodeId(), memory.file);
    picture("graph-from-object-page");
    QTest::mouseClick(graph->modeControl()->segmentButton(1), Qt::LeftButton);
    EXPECT_TRUE(graph->list()->isVisible());
    picture("graph-from-object-page-list");
}

TEST_F(MemoryProgram, EachPhaseOfTheObjectPage)
{
    // Loading: the object's answer held.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // The fault has to be in place before the page asks for its object. It matches one method and
    // path, so only the plan's own answer is held back.
    cloud->faults().add(
        Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects/" + memory.plan));
    // openPage cannot be used here: it waits for the page to leave Loading, which cannot happen
    // while the gate is shut.
    app->router().push(DashboardRoute::objectDetail(memory.plan));
    ASSERT_TRUE(waitUntil([&] { return pushedPane() != nullptr; }, TestSupport::programBound));
    // Lets the window settle and draw its loading state; the held answer keeps the page in it.
    TestSupport::processEventsFor(200ms);
    picture("object-page-loading");
    gate->open();
    ObjectDetailView *plan = pushedPane()->detail();
    ASSERT_TRUE(waitUntil(
        [&] { return plan->model().phase().kind == ObjectDetailViewModel::Phase::Case::Loaded; },
        TestSupport::programBound));
    // Loaded covers objects with no file as well. The plan is one of those, so the page shows its
    // notice instead of a file.
    EXPECT_EQ(plan->phases()->currentWidget(), plan->notAFilePage());
    picture("object-page-not-a-file");

    // The server's message has to reach the page word for word, as the failed phase below compares
    // it.
    cloud->faults().add(Fault::status(500, "store", "The memory store is resting.")
                            .on("GET", "/api/workspaces/" + ws + "/objects/" + memory.note));
    ObjectDetailView *failed = openPage(memory.note);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->model().phase(),
              ObjectDetailViewModel::Phase::failed("The memory store is resting."));
    picture("object-page-failed");

    // No object has this id, and the page must tell that apart from a failure: the phase is
    // notFound, with no error text.
    ObjectDetailView *missing = openPage("obj_missing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->model().phase(), ObjectDetailViewModel::Phase::notFound());
    picture("object-page-not-found");

    // A refused deletion tells why; a second one goes through.
    ObjectDetailView *file = openPage(memory.file);
    ASSERT_TRUE(file);
    // A deletion reaches the server as a PATCH on the object, so that is the request to refuse.
    // The fault is not removed afterwards, yet the second deletion succeeds: it answers one
    // request and is then spent.
    cloud->faults().add(Fault::status(409, "locked", "This memory is locked by a review.")
                            .on("PATCH", "/api/workspaces/" + ws + "/objects/" + memory.file));
    QTest::mouseClick(file->actionsButton(), Qt::LeftButton);
    clickMenuAction(file->actionsMenu(), "objectPage.delete");
    ASSERT_TRUE(waitUntil([&] { return dialogCard() != nullptr; }));
    picture("object-page-delete-confirm");
    QTest::mouseClick(dialogCard()->primaryButton(), Qt::LeftButton);
    // The error is awaited before the dialog because the confirmation card may still be on screen,
    // and waiting for just any card could pick that one. The "Done" button then shows that this is
    // the refusal.
    ASSERT_TRUE(waitUntil([&] { return file->model().actionError().has_value(); },
                          TestSupport::programBound));
    ASSERT_TRUE(waitUntil([&] { return dialogCard() != nullptr; }));
    EXPECT_EQ(dialogCard()->primaryButton()->text(), "Done");
    picture("object-page-delete-refused");
    QTest::mouseClick(dialogCard()->primaryButton(), Qt::LeftButton);
    // Closing the refusal clears the error. Waiting for that means the second deletion starts from
    // a clean page and not under an open dialog.
    ASSERT_TRUE(waitUntil([&] { return !file->model().actionError().has_value(); }));

    QTest::mouseClick(file->actionsButton(), Qt::LeftButton);
    clickMenuAction(file->actionsMenu(), "objectPage.delete");
    ASSERT_TRUE(waitUntil([&] { return dialogCard() != nullptr; }));
    QTest::mouseClick(dialogCard()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return file->model().phase() == ObjectDetailViewModel::Phase::notFound(); },
                  TestSupport::programBound));
    EXPECT_EQ(cloud->state().area<LocalCloud::MemoryObjects>().find(ws, memory.file), nullptr);
    picture("object-page-deleted");
}

TEST_F(MemoryProgram, TheGraphWithoutACentreOffersThePicker)
{
    // With no centre chosen, the Graph offers its picker. Clearing the selection makes the test
    // independent of any centre set earlier.
    app->ui().graphRoot().setSelection(std::nullopt);
    app->router().select(AppDestination::Graph);
    ASSERT_TRUE(waitUntil([&] { return detail() && detail()->findChild<GraphRootPicker *>(); },
                          TestSupport::programBound));
    GraphRootPicker *picker = detail()->findChild<GraphRootPicker *>();
    ASSERT_TRUE(
        waitUntil([&] { return picker->model().phase() == GraphObjectPickerModel::Phase::Ready; },
                  TestSupport::programBound));
    // With no centre there is nothing to leave out, so the picker offers the objects without an
    // exception.
    EXPECT_TRUE(picker->model().excluding().isEmpty());
    picture("graph-picker");
    QTest::keyClicks(picker->searchField()->field(), "decision");
    QListWidget *rows = picker->list();
    // Neither seeded decision has the word "decision" in its title, so both rows can only come
    // from the type.
    ASSERT_EQ(rows->count(), 2) << "found by their type label";
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualItemRect(rows->item(0)).center());
    // Checked before the selection is dereferenced below, since reading an empty optional is
    // undefined.
    ASSERT_TRUE(app->ui().graphRoot().selection());
    EXPECT_EQ(app->ui().graphRoot().selection()->id, memory.trusted);
    EXPECT_EQ(app->ui().graphRoot().selection()->typeSlug, "architecture_decision");
    auto *graph = detail()->findChild<GraphContent *>();
    ASSERT_TRUE(graph && graph->header());
    EXPECT_EQ(graph->header()->text(), "Centered on Store sessions in the keyring");
}

// A note the person saved by hand and a decision an AI tool wrote, opened where a person opens
// them (Memory's wide inspector, then Objects): each opens alone, with no list of files beside
// it, showing its title and text, where it lives and the object's actions; "View graph" centres
// the graph on it and "Delete" asks first.
TEST_F(MemoryProgram, EveryObjectOpensWithWhereItLivesAndItsActions)
{
    pressMemoryShortcut();
    ASSERT_TRUE(inspector()->isSplit());
    ObjectDetailView *page = nullptr;
    // Clicks a row and waits until the inspector shows that very object, leaving its page in the
    // outer variable. Returns false on timeout, so page must only be used after an ASSERT on the
    // result.
    const auto inspected = [&](const QString &id) {
        clickRow(id);
        return waitUntil(
            [&] {
                page = loadedPage(qobject_cast<ObjectDetailPane *>(inspector()->inspector()), id);
                return page != nullptr;
            },
            30s);
    };
    ASSERT_TRUE(inspected(memory.trusted));
    EXPECT_EQ(page->phases()->currentWidget(), page->notAFilePage());
    // The place named depends on where the object came from: a decision written by an AI tool
    // points to its chat, while the hand-saved note below points to Memory.
    EXPECT_TRUE(noticeTexts(page).contains("This decision lives in the chat that produced it."))
        << noticeTexts(page).join('|').toStdString();
    ASSERT_TRUE(inspected(memory.note));
    ASSERT_EQ(page->phases()->currentWidget(), page->notAFilePage());
    auto *pane = qobject_cast<ObjectDetailPane *>(inspector()->inspector());
    EXPECT_FALSE(pane->rail()->isVisible()) << "no list of files beside a note";
    EXPECT_FALSE(noticeTexts(page).contains("Only files open here."));
    EXPECT_TRUE(noticeTexts(page).contains("Ask design about the inspector"));
    EXPECT_TRUE(noticeTexts(page).contains("You saved this note by hand. It lives in Memory."))
        << noticeTexts(page).join('|').toStdString();
    // The two origins exclude each other: a note saved by hand must not also claim to come from a
    // chat.
    EXPECT_FALSE(noticeTexts(page).contains("This note lives in the chat that produced it."));
    auto *text = page->notAFilePage()->findChild<SelectableTextView *>("objectPage.notAFile.text");
    ASSERT_TRUE(text && text->isVisible());
    // The note's text is the same as its title, so this check goes to the text view by name; the
    // title alone would have satisfied a search for the words.
    EXPECT_EQ(text->toPlainText(), "Ask design about the inspector");
    ASSERT_TRUE(page->noticeActionsButton()->isVisible());
    QTest::mouseClick(page->noticeActionsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->actionsMenu()->isVisible(); }));
    for (const char *item : {"objectPage.edit", "objectPage.viewGraph", "objectPage.delete"}) {
        QAction *action = page->actionsMenu()->findChild<QAction *>(item);
        ASSERT_TRUE(action) << item;
        EXPECT_TRUE(action->isVisible() && action->isEnabled()) << item;
    }
    picture("object-page-note-actions");
    // The menu opened above is still showing, so the action is clicked directly. Pressing the
    // button again first could close it.
    clickMenuAction(page->actionsMenu(), "objectPage.viewGraph");
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Graph; }));
    ASSERT_TRUE(app->ui().graphRoot().selection());
    EXPECT_EQ(*app->ui().graphRoot().selection(),
              (GraphRootSelection {memory.note, "Ask design about the inspector", "note"}));
    GraphContent *graph = nullptr;
    // The lookup is repeated on each poll because the detail may be missing or still another
    // screen while the window changes over, and the header can appear after the content.
    ASSERT_TRUE(waitUntil([&] {
        graph = detail() ? detail()->findChild<GraphContent *>() : nullptr;
        return graph && graph->header();
    }));
    EXPECT_EQ(graph->header()->text(), "Centered on Ask design about the inspector");

    // Objects: a double click on the note's row opens its page, which asks before a deletion.
    window()->activateWindow();
    // A menu has been open since the last shortcut, so the window is made active again before the
    // next one is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(window(), Qt::Key_3, Qt::ControlModifier);
    ObjectsView *objects = nullptr;
    int row = -1;
    // Row stays at -1 until the note is among the loaded rows, so the wait covers both the screen
    // appearing and its objects arriving. The position found in the model is then used as the row
    // of the list.
    ASSERT_TRUE(waitUntil(
        [&] {
            objects = detail() ? detail()->findChild<ObjectsView *>() : nullptr;
            if (!objects)
                return false;
            const QList<ObjectRowModel> &rows = objects->model().rows();
            for (int i = 0; i < rows.size(); ++i) {
                if (rows.at(i).id == memory.note)
                    row = i;
            }
            return row >= 0;
        },
        TestSupport::programBound));
    QListView *list = objects->list();
    // As in clickRow, scrolling comes first so that the rectangle gives a point inside the
    // viewport.
    list->scrollTo(list->model()->index(row, 0));
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(waitUntil(
        [&] {
            page = loadedPage(pushedPane(), memory.note);
            return page != nullptr;
        },
        TestSupport::programBound));
    EXPECT_TRUE(noticeTexts(page).contains("You saved this note by hand. It lives in Memory."));
    EXPECT_FALSE(pushedPane()->rail()->isVisible());
    // The page is pushed on top of Objects, so the destination itself must not have changed.
    EXPECT_EQ(app->router().selection(), AppDestination::Objects);
    picture("object-page-note-from-objects");
    QTest::mouseClick(page->noticeActionsButton(), Qt::LeftButton);
    clickMenuAction(page->actionsMenu(), "objectPage.delete");
    ASSERT_TRUE(waitUntil([&] { return dialogCard() != nullptr; }));
    // Choosing Delete in the menu only asks. The object is removed when this button is pressed, so
    // the test first makes sure it is the deletion's own question.
    EXPECT_EQ(dialogCard()->primaryButton()->text(), "Delete memory");
    QTest::mouseClick(dialogCard()->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return page->model().phase() == ObjectDetailViewModel::Phase::notFound(); },
                  TestSupport::programBound));
    EXPECT_EQ(cloud->state().area<LocalCloud::MemoryObjects>().find(ws, memory.note), nullptr);
}

// The Graph from the Go menu with no centre: the picker, whose pick centres the graph; "Change
// center" brings the picker back.
TEST_F(MemoryProgram, TheGoMenuOpensTheGraphsPickerAndChangeCenterBringsItBack)
{
    app->ui().graphRoot().setSelection(std::nullopt);
    ASSERT_TRUE(TestSupport::chooseFromMenuBar(window()->menuBar(), "&Go", "Graph"));
    ASSERT_TRUE(waitUntil([&] { return app->router().selection() == AppDestination::Graph; }));
    GraphRootPicker *picker = nullptr;
    // Looks the picker up again on every poll and stores it outside. The same check serves after
    // "Change center", when the pointer from the first visit may belong to a widget that is gone.
    const auto pickerReady = [&] {
        picker = detail() ? detail()->findChild<GraphRootPicker *>() : nullptr;
        return picker && picker->isVisible()
            && picker->model().phase() == GraphObjectPickerModel::Phase::Ready;
    };
    ASSERT_TRUE(waitUntil(pickerReady, TestSupport::programBound));
    picture("graph-from-go-menu-picker");
    QTest::keyClicks(picker->searchField()->field(), "release");
    QListWidget *rows = picker->list();
    // "release" fits one object only, release-notes.md, so the first row is certain to be the
    // file.
    ASSERT_EQ(rows->count(), 1);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualItemRect(rows->item(0)).center());
    GraphContent *graph = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        graph = detail() ? detail()->findChild<GraphContent *>() : nullptr;
        return graph && graph->header() && graph->header()->isVisible();
    }));
    EXPECT_EQ(graph->header()->text(), "Centered on release-notes.md");
    GraphView *view = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            view = detail()->findChild<GraphView *>();
            return view && view->canvas()->isVisible();
        },
        TestSupport::programBound));
    // The file has its four seeded connections here. The fifth seen in the file page test comes
    // from the link that test makes in its own workspace.
    EXPECT_EQ(view->countView()->text(), "4 connections");
    picture("graph-from-go-menu-centred");
    auto *change = graph->findChild<QPushButton *>("graph.changeCenter");
    ASSERT_TRUE(change);
    QTest::mouseClick(change, Qt::LeftButton);
    // The centre is cleared by the click itself, so it is checked without a wait; the picker that
    // follows from it needs time to load and is awaited.
    EXPECT_FALSE(app->ui().graphRoot().selection());
    ASSERT_TRUE(waitUntil(pickerReady, TestSupport::programBound));
}

} // namespace memory_program_test
