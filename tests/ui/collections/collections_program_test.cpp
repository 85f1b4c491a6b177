// Collections (Ctrl+2), a collection's page and the activity feed (Ctrl+1) in the running program
// against the stand-in, as a new person meets them. With TALLOWIN_SCREENSHOT_DIR set, it saves
// pictures of each in both colour schemes.
#include "app/app_context.h"
#include "collections.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "memory/collections/activity_view_model.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collections_list_view_model.h"
#include "memory_objects.h"
#include "menu_clicks.h"
#include "program_test.h"
#include "relationships.h"
#include "screenshots.h"
#include "task_runner.h"
#include "test_environment.h"
#include "ui/chrome/collections_destination.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/kit/controls.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/memory/activity_view.h"
#include "ui/memory/collection_detail_view.h"
#include "ui/memory/collections_list_view.h"
#include "ui/memory/objects_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"

#include <QContextMenuEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace collections_program_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

// Drives the real window by key and mouse and checks both what it shows and what the server holds.
// SetUp starts the server alone, so a test can first write objects, collections, roles and faults
// straight into the server's state, then call startApp and navigate. The accessors below look a
// screen up afresh on each call, because navigation replaces the window's detail: they give null
// while another screen is up, which is what the waits rely on, and a pointer kept from one may not
// outlive the next navigation.
class CollectionsProgram : public TestSupport::ProgramTest
{
protected:
    // A fatal failure inside startCloud only returns from startCloud. The wrapper carries it into
    // SetUp, and GoogleTest then skips the test body instead of running it without a server.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &serverClock})); }

    // Kept out of SetUp so that whatever a test seeds before this call is already there for the
    // program's first requests.
    void startApp()
    {
        // The designated initialisers must keep the order in which the options struct declares its
        // fields.
        startProgram({.awaitWorkspace = true,
                      .stepsTakenOut = true,
                      .lookAroundDismissed = true,
                      .awaitSidebar = true,
                      .size = QSize(1280, 800),
                      .active = true});
    }

    // Searches the descendants of the current detail, not the detail itself, so a screen that is
    // itself the detail has to be reached by a cast, as page() does.
    template<typename Screen> Screen *screen() const
    {
        QWidget *detail = window()->currentDetail();
        return detail ? detail->findChild<Screen *>() : nullptr;
    }
    CollectionsListView *list() const { return screen<CollectionsListView>(); }
    // Here the detail itself is the CollectionPage, so it is cast and asked for its view. The
    // result is null on any other screen, and helpers such as memberRect and memberTitles use it
    // unchecked, so call them once the page is up.
    CollectionDetailView *page() const
    {
        auto *pushed = qobject_cast<CollectionPage *>(window()->currentDetail());
        return pushed ? pushed->view() : nullptr;
    }
    ActivityView *activity() const { return screen<ActivityView>(); }

    // Names the page a stack is showing by its object name, such as "collections.empty", or gives
    // an empty string when the stack has no page. The stack itself must not be null.
    template<typename Stack> QString shownPage(Stack *stack) const
    {
        return stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }

    void picture(const QString &name)
    {
        // The predicate is true for a QDialog and false for any other widget, so an open QMenu
        // does not match it.
        TestSupport::saveWindowInBothSchemes(
            app->ui().theme(), name, window(),
            [](const QWidget *top) { return qobject_cast<const QDialog *>(top) != nullptr; });
    }

    QString object(const QString &type, const QString &title, const QString &source)
    {
        // Time moves on before the object is made, so objects made one after another carry
        // different, rising times: with a fresh clock the first is made at 2 minutes and the
        // second at 4.
        serverClock.advance(2min);
        // Written straight into the server's state, so it sends no request, meets no fault and
        // adds nothing to countReceived. The title doubles as the body, and the source is what the
        // feed later names: "codex" reads as "Codex created …".
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, QJsonObject {{"body", title}},
                    QJsonObject {{"source", source}})
            .value("id")
            .toString();
    }

    // A reference to the server's live data. A test can change it behind the program's back, and
    // the open page goes on showing what it loaded before.
    LocalCloud::Collections &collections()
    {
        return cloud->state().area<LocalCloud::Collections>();
    }

    // Made at the stand-in, with these members added by the hook.
    QString collection(const QString &name, const QStringList &members = {})
    {
        const QString id = collections().create(cloud->state(), ws, name, std::nullopt).id;
        // Members go in one at a time in the order given, which is the order the collection's page
        // then lists them in.
        for (const QString &member : members)
            collections().addMember(cloud->state(), ws, id, member, "manual");
        return id;
    }

    // Changes the role at the server alone. A page that is already open keeps offering what the
    // earlier role allowed, so set the role before startApp, or reopen the page, for the program
    // to take it up.
    void setRole(const QString &role)
    {
        cloud->state().workspace(ws)->roles[LocalCloudServer::developmentUser.id] = role;
    }

    void press(Qt::Key key) { QTest::keyClick(window(), key, Qt::ControlModifier); }

    // Collections, then Activity again: the feed loads anew.
    void awayAndBack()
    {
        press(Qt::Key_2);
        // Waiting for the list proves that the old feed has gone. Without it the last wait could
        // be met by the activity view that was there before the key presses. The helper returns as
        // soon as the new view exists, so callers still wait for the load state they need.
        ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
        press(Qt::Key_1);
        ASSERT_TRUE(waitUntil([&] { return activity() != nullptr; }));
    }

    // Opens the collection's page as a person does: Ctrl+2, then a click on its row.
    void openFromList(const QString &name)
    {
        press(Qt::Key_2);
        // The view exists before its rows do, so the wait also covers the load; list() is tested
        // first because it is null until the switch happens.
        ASSERT_TRUE(waitUntil([&] { return list() && list()->model().state().isLoaded(); },
                              TestSupport::programBound));
        QListView *rows = list()->list();
        // Stays -1 when no row has the name, which the assertion below turns into a failure before
        // a click is aimed at a row that isn't there. If two rows shared the name, the later one
        // would be used.
        int row = -1;
        for (int i = 0; i < rows->model()->rowCount(); ++i) {
            if (rows->model()->index(i, 0).data().toString() == name)
                row = i;
        }
        // This ends the helper but not the calling test. A caller that should stop as well wraps
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_GE(row, 0);
        // visualRect answers in viewport coordinates, so the click goes to the viewport and not to
        // the list view around it.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                          rows->visualRect(rows->model()->index(row, 0)).center());
        // The overview and the members load separately, so both are awaited. Related collections
        // and activity are not, and a test that reads those waits for them itself.
        ASSERT_TRUE(waitUntil(
            [&] {
                return page() && page()->model().overview().isLoaded()
                    && page()->model().objects().isLoaded();
            },
            TestSupport::programBound));
    }

    // In the coordinates of the member list's viewport, which is therefore the widget to send
    // clicks to.
    QRect memberRect(int row) const
    {
        QListView *members = page()->memberList();
        return members->visualRect(members->model()->index(row, 0));
    }

    // A right click on a member row, then the named item of its menu.
    void chooseFromMemberMenu(int row, const QString &item)
    {
        QListView *members = page()->memberList();
        // The event carries the same point twice: in viewport coordinates, which identify the row,
        // and in screen coordinates, which are where a menu is placed.
        QContextMenuEvent event(QContextMenuEvent::Mouse, memberRect(row).center(),
                                members->viewport()->mapToGlobal(memberRect(row).center()));
        QApplication::sendEvent(members->viewport(), &event);
        QMenu *menu = nullptr;
        // A menu from an earlier call may still exist, hidden, under the same object name, so the
        // visible one is picked.
        ASSERT_TRUE(waitUntil([&] {
            for (QMenu *open : members->findChildren<QMenu *>("collection.memberMenu")) {
                if (open->isVisible())
                    menu = open;
            }
            return menu != nullptr;
        }));
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == item)
                chosen = action;
        }
        ASSERT_TRUE(chosen) << item.toStdString();
        // Clicking the item, instead of triggering its action, takes the path a person does
        // through the menu. actionGeometry is in the menu's own coordinates, so the menu receives
        // the click.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    }

    // Read from the list's model, in row order, so this is what the page displays and not what the
    // server holds at that moment.
    QStringList memberTitles() const
    {
        QStringList titles;
        QAbstractItemModel *rows = page()->memberList()->model();
        for (int i = 0; i < rows->rowCount(); ++i)
            titles << rows->index(i, 0).data().toString();
        return titles;
    }

    // Starts a day back so that the time added by tests stays in the past for the program. The
    // activity test adds the most, 2 + 2 + 5 + 1 + 1 = 11 minutes, far less than the day in hand.
    TestSupport::ManualClock serverClock {QDateTime::currentDateTimeUtc().addDays(-1)};
};

// Follows one name through creation and refusal: skeleton, empty screen, sheet, new page, then
// back to the list and the same name again in another case.
TEST_F(CollectionsProgram, ANewPersonCreatesRoadmapAndMeetsTheDuplicateRefusal)
{
    startApp();
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // In place before the key press, because the list asks as soon as it opens and a quick answer
    // would replace the loading page before it could be checked.
    cloud->faults().add(Fault::held(gate).on("GET", "/workspaces/" + ws + "/collections"));
    press(Qt::Key_2);
    ASSERT_EQ(app->router().selection(), AppDestination::Collections);
    ASSERT_TRUE(waitUntil([&] { return list() != nullptr; }));
    EXPECT_EQ(shownPage(list()->content()), "collections.loading");
    picture("collections-skeleton");
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return shownPage(list()->content()) == "collections.empty"; },
                          TestSupport::programBound));
    picture("collections-empty");

    // Once the new collection's page is up, list() returns null, so the list's model is reached
    // through this pointer. QPointer turns null if the view is deleted, so that would not leave a
    // dangling address.
    QPointer<CollectionsListView> shownList = list();
    QTest::mouseClick(list()->newCollectionButton(), Qt::LeftButton);
    CreateCollectionSheet *sheet = list()->createSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->width(), 420);
    // The spaces round the name are deliberate: the page's title is later expected to be "Roadmap"
    // without them.
    QTest::keyClicks(sheet->nameField(), "  Roadmap  ");
    QTest::mouseClick(sheet->createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page() != nullptr; }, TestSupport::programBound));
    EXPECT_FALSE(sheet->isVisible());
    // Checked while the collection's page is in front: the list behind it already holds its one
    // entry, so it was loaded again before the page opened.
    ASSERT_TRUE(shownList->model().state().isLoaded()) << "reloaded before it opened";
    EXPECT_EQ(shownList->model().state().value().size(), 1);
    // Three separate loads, all awaited, since the checks below read the object count, the first
    // activity entry and the members panel.
    ASSERT_TRUE(waitUntil(
        [&] {
            return page()->model().overview().isLoaded() && page()->model().activity().isLoaded()
                && page()->model().objects().isLoaded();
        },
        TestSupport::programBound));
    EXPECT_EQ(page()->title(), "Roadmap");
    EXPECT_EQ(page()->findChild<TWText *>("collection.objectCount")->text(), "0 objects");
    EXPECT_EQ(page()->model().activity().value().first().kind,
              CollectionActivityDTO::Kind::Created);
    EXPECT_EQ(shownPage(page()->activityPanel()), "collection.activity.rows");
    EXPECT_EQ(shownPage(page()->membersPanel()), "collection.members.empty");
    EXPECT_EQ(app->router().path().last().kind, DashboardRoute::Kind::Collection);
    picture("collection-created");

    ASSERT_TRUE(app->router().goBack());
    ASSERT_TRUE(waitUntil([&] { return list() && list()->model().state().isLoaded(); },
                          TestSupport::programBound));
    picture("collections-loaded");
    QTest::mouseClick(list()->newCollectionButton(), Qt::LeftButton);
    // Fetched again after going back, because the list view, and its sheet with it, may not be the
    // one used before.
    sheet = list()->createSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    // Differs from the existing "Roadmap" in case alone, so a refusal shows that names are
    // compared without regard to case. Return submits here, where the first creation used the
    // button.
    QTest::keyClicks(sheet->nameField(), "roadmap");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return sheet->errorText()->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(sheet->errorText()->text(), "A collection with that name already exists.");
    // The sheet stays open on a refusal, so the name can be corrected without typing it again.
    EXPECT_TRUE(sheet->isVisible());
    picture("collections-create-error");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    // Asked of the server itself: the refused attempt left no second collection behind.
    EXPECT_EQ(collections().list(ws).size(), 1);
}

// The empty collection points to Search and Objects, and both offer it: a row of Objects and a
// hit of Search, each added by a right click and a click on the collection, are then listed on
// the collection's page with where they came from.
TEST_F(CollectionsProgram, AnObjectFromObjectsAndAHitFromSearchAreListedInTheCollection)
{
    const QString plan = object("implementation_plan", "Roll out the memory home", "codex");
    const QString decision
        = object("architecture_decision", "Store sessions in the keyring", "claude");
    collection("Launch notes");
    startApp();
    openFromList("Launch notes");
    EXPECT_TRUE(page()->findChild<QWidget *>("collection.members.empty")->isVisible());
    // Kept now because page() is null once another screen opens, and both menus below are told
    // which collection to choose by its id.
    const QString collectionId = page()->model().collectionId();

    // Objects (Ctrl+3): the plan's row.
    press(Qt::Key_3);
    ObjectsView *objects = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            objects = screen<ObjectsView>();
            return objects && objects->list()->model()->rowCount() == 2;
        },
        TestSupport::programBound));
    QListView *rows = objects->list();
    int planRow = -1;
    for (int i = 0; i < rows->model()->rowCount(); ++i) {
        // Looked up by title, so the test doesn't depend on how Objects orders its rows.
        if (rows->model()->index(i, 0).data().toString() == "Roll out the memory home")
            planRow = i;
    }
    ASSERT_GE(planRow, 0);
    TestSupport::rightClick(rows->viewport(),
                            rows->visualRect(rows->model()->index(planRow, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return objects->rowMenu() && objects->rowMenu()->isVisible(); }));
    picture("objects-add-to-collection");
    ASSERT_TRUE(TestSupport::addToCollectionThroughMenu(objects->rowMenu(), collectionId));
    // The note is awaited before moving on to Search, so the plan is in the collection before the
    // decision is added. The member order checked at the end depends on that.
    ASSERT_TRUE(waitUntil([&] { return objects->collectionNote()->isVisible(); },
                          TestSupport::programBound));
    EXPECT_EQ(objects->collectionNote()->text(), "Added to “Launch notes”.");

    // Search (Ctrl+Shift+Space): the decision's hit.
    QTest::keyClick(window(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    SearchView *search = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (search = screen<SearchView>()) != nullptr; },
                          TestSupport::programBound));
    // The field takes the focus once the screen has started; a query typed before the screen
    // binds its workspace would be cleared by that binding.
    ASSERT_TRUE(waitUntil(
        [&] { return search->field()->field()->hasFocus() && search->model().workspaceId(); }));
    QTest::keyClicks(search->field()->field(), "keyring");
    QTest::keyClick(search->field()->field(), Qt::Key_Return);
    QListView *hits = search->resultList();
    // One hit is expected because "keyring" stands in the decision's title and body and nowhere in
    // the plan's.
    ASSERT_TRUE(waitUntil([&] { return hits->isVisible() && hits->model()->rowCount() == 1; },
                          TestSupport::programBound));
    TestSupport::rightClick(hits->viewport(),
                            hits->visualRect(hits->model()->index(0, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return search->hitMenu() && search->hitMenu()->isVisible(); }));
    ASSERT_TRUE(TestSupport::addToCollectionThroughMenu(search->hitMenu(), collectionId));
    ASSERT_TRUE(waitUntil([&] { return search->collectionNote()->isVisible(); },
                          TestSupport::programBound));
    picture("search-added-to-collection");

    // The collection lists both, in the order they came.
    openFromList("Launch notes");
    EXPECT_TRUE(page()->memberList()->isVisible());
    EXPECT_EQ(memberTitles(),
              (QStringList {"Roll out the memory home", "Store sessions in the keyring"}));
    QAbstractItemModel *members = page()->memberList()->model();
    // Just the start of the subtitle is compared; the whole text is printed if it differs.
    EXPECT_TRUE(members->index(0, 0)
                    .data(TWListRowDelegate::SubtitleRole)
                    .toString()
                    .startsWith("Added from Objects"))
        << members->index(0, 0).data(TWListRowDelegate::SubtitleRole).toString().toStdString();
    EXPECT_TRUE(members->index(1, 0)
                    .data(TWListRowDelegate::SubtitleRole)
                    .toString()
                    .startsWith("Added from Search"));
    picture("collection-listing-added-objects");
    // Titles could match by chance, so the ids are compared too, with those the server gave when
    // the objects were made, and in the same order.
    QStringList ids;
    for (const CollectionMemberDTO &member : page()->model().objects().value())
        ids << member.objectId;
    EXPECT_EQ(ids, (QStringList {plan, decision}));
}

// Answers may arrive out of order while someone types. The test holds back an early one, lets a
// later one fill the list, then releases the first.
TEST_F(CollectionsProgram, TheAnswerForTheLatestSearchDecidesTheListAndAFailureOffersRefresh)
{
    collection("Roadmap");
    collection("Rotation");
    startApp();
    press(Qt::Key_2);
    ASSERT_TRUE(waitUntil([&] { return list() && list()->model().state().isLoaded(); },
                          TestSupport::programBound));
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Matches just the request whose query is "ro", the second one typed. Those for "r", "roa" and
    // the rest are answered as usual.
    cloud->faults().add(
        Fault::held(gate).on("GET", "/workspaces/" + ws + "/collections").withQuery("q", "ro"));
    QTest::keyClicks(list()->searchField()->field(), "roadmap");
    // One request from opening the list plus one for each of the seven letters of "roadmap" makes
    // 8. The count includes the held request, so the "ro" search is known to have been sent before
    // the gate opens.
    ASSERT_TRUE(waitUntil(
        [&] { return cloud->countReceived("GET", "/workspaces/" + ws + "/collections") == 8; },
        TestSupport::programBound));
    ASSERT_TRUE(waitUntil(
        [&] {
            return list()->model().state().isLoaded()
                && list()->model().state().value().size() == 1;
        },
        TestSupport::programBound));
    gate->open();
    // The held answer for "ro" (two rows) lands last and is dropped.
    TestSupport::processEventsFor(300ms);
    // A late answer would have put both "Roadmap" and "Rotation" here, since both contain "ro".
    ASSERT_EQ(list()->model().state().value().size(), 1);
    EXPECT_EQ(list()->list()->model()->index(0, 0).data().toString(), "Roadmap");

    // With no times() the fault is spent on one request: the search for "roadma" after the
    // Backspace fails, and the one sent by Refresh succeeds.
    cloud->faults().add(Fault::status(503, "busy", "The server is busy.")
                            .on("GET", "/workspaces/" + ws + "/collections"));
    QTest::keyClick(list()->searchField()->field(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return shownPage(list()->content()) == "collections.failed"; },
                          TestSupport::programBound));
    picture("collections-error");
    auto *refresh = list()->content()->currentWidget()->findChild<QPushButton *>();
    ASSERT_TRUE(refresh);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownPage(list()->content()) == "collections.list"; },
                          TestSupport::programBound));
}

// Takes removal through its whole course: two at once and undone, one from the row menu, then one
// that is already gone at the server. The renaming at the end starts from a page with no banner
// and no error.
TEST_F(CollectionsProgram, RemovingTwoMembersOffersUndoWhichRestoresThemAtTheEnd)
{
    const QString plan = object("implementation_plan", "Roll out collections", "claude");
    const QString decision = object("architecture_decision", "Keep undo server-side", "codex");
    const QString note = object("note", "Ask about shared members", "manual");
    // Each of the two collections made next shares a member with this one, which gives its page
    // related collections to show.
    const QString id = collection("Roadmap", {plan, decision, note});
    collection("Releases", {plan, decision});
    collection("Notes", {note});
    startApp();
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holds the overview but not the members, whose path goes on with "/objects". That leaves the
    // header on its skeleton beside a loaded list.
    cloud->faults().add(Fault::held(gate).on("GET", "/workspaces/" + ws + "/collections/" + id));
    press(Qt::Key_2);
    ASSERT_TRUE(waitUntil([&] { return list() && list()->model().state().isLoaded(); },
                          TestSupport::programBound));
    QListView *rows = list()->list();
    // openFromList can't be used here: it waits for the overview, which is being held, and would
    // time out. "Roadmap" is the third of the three rows, so index 2.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      rows->visualRect(rows->model()->index(2, 0)).center());
    ASSERT_TRUE(waitUntil([&] { return page() && page()->model().objects().isLoaded(); },
                          TestSupport::programBound));
    EXPECT_EQ(shownPage(page()->header()), "collection.header.loading");
    picture("collection-header-skeleton");
    gate->open();
    ASSERT_TRUE(waitUntil(
        [&] {
            return page()->model().overview().isLoaded() && page()->model().related().isLoaded();
        },
        TestSupport::programBound));
    EXPECT_EQ(memberTitles(),
              (QStringList {"Roll out collections", "Keep undo server-side",
                            "Ask about shared members"}));
    EXPECT_TRUE(page()->relatedSection()->isVisible());
    EXPECT_FALSE(page()->viewOnlyNote()->isVisible());
    EXPECT_TRUE(page()->renameButton()->isVisible());

    // A plain click selects the first row and a Ctrl click adds the third. The middle one stays
    // out, so the list left after the removal shows that exactly the chosen rows went.
    QTest::mouseClick(page()->memberList()->viewport(), Qt::LeftButton, {}, memberRect(0).center());
    QTest::mouseClick(page()->memberList()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      memberRect(2).center());
    ASSERT_EQ(page()->selectedMembers().size(), 2);
    ASSERT_TRUE(page()->removeButton()->isVisible());
    QTest::mouseClick(page()->removeButton(), Qt::LeftButton);
    // Checked straight after the click with no wait: the selection is cleared without waiting for
    // the server's answer.
    EXPECT_TRUE(page()->selectedMembers().isEmpty());
    ASSERT_TRUE(
        waitUntil([&] { return page()->undoBanner()->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(page()->findChild<TWText *>("collection.undoBanner.message")->text(),
              "Removed 2 objects from this collection. They\u2019re still in your workspace.");
    EXPECT_EQ(memberTitles(), QStringList {"Keep undo server-side"});
    EXPECT_EQ(page()->findChild<TWText *>("collection.objectCount")->text(), "1 object");
    const LocalCloud::HttpRequest *sent = nullptr;
    for (const LocalCloud::HttpRequest &request : cloud->received()) {
        if (request.method == "DELETE")
            sent = &request;
    }
    ASSERT_TRUE(sent);
    // Both ids travel in the body of a single DELETE, so one Undo can bring back the pair.
    const QJsonArray asked
        = QJsonDocument::fromJson(sent->body).object().value("object_ids").toArray();
    EXPECT_EQ(asked.size(), 2);
    picture("collection-undo-banner");

    QTest::mouseClick(page()->undoButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !page()->undoBanner()->isVisible() && memberTitles().size() == 3; },
                  TestSupport::programBound));
    // The row that was never removed now leads, and the two restored ones follow it, although one
    // of them used to be first.
    EXPECT_EQ(memberTitles().first(), "Keep undo server-side") << "restored at the end";

    // Removed elsewhere meanwhile: this removal removes nothing, the banner of the one before
    // stays, and its Undo, no longer the latest change, fails silently and withdraws it.
    chooseFromMemberMenu(0, "Remove from Collection");
    ASSERT_TRUE(
        waitUntil([&] { return page()->undoBanner()->isVisible(); }, TestSupport::programBound));
    // Taken out at the server while the page still lists it. Two rows are on the page and one
    // member is left at the server, so the next removal of row 0 asks for something that has
    // already gone.
    collections().find(ws, id)->members.removeFirst();
    chooseFromMemberMenu(0, "Remove from Collection");
    // The page drops from two rows to one by loading the server's list again. The three DELETE
    // requests are the pair, the row menu's first removal and this repeat.
    ASSERT_TRUE(waitUntil(
        [&] {
            return memberTitles().size() == 1
                && cloud->countReceived("DELETE",
                                        "/workspaces/" + ws + "/collections/" + id + "/objects")
                == 3;
        },
        TestSupport::programBound));
    // Gives a late change to the banner time to happen, so that finding it still visible means it
    // was kept and not merely not yet hidden.
    TestSupport::processEventsFor(100ms);
    EXPECT_TRUE(page()->undoBanner()->isVisible());
    QTest::mouseClick(page()->undoButton(), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return !page()->undoBanner()->isVisible(); }, TestSupport::programBound));
    EXPECT_EQ(shownPage(page()->membersPanel()), "collection.memberList") << "no error shown";

    // Renamed through the sheet.
    QTest::mouseClick(page()->renameButton(), Qt::LeftButton);
    RenameCollectionSheet *sheet = page()->renameSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->nameField()->text(), "Roadmap");
    // The field opens filled with the current name, so it is selected for the typing to replace
    // it. The space typed at the end is gone from the title checked below.
    sheet->nameField()->selectAll();
    QTest::keyClicks(sheet->nameField(), "Roadmap 2027 ");
    picture("collection-rename-sheet");
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return page()->title() == "Roadmap 2027"; }, TestSupport::programBound));
}

// A related collection's row on a collection's page opens that collection's page, and Back
// returns to the first.
TEST_F(CollectionsProgram, ARelatedCollectionsRowOpensItsPage)
{
    const QString plan = object("implementation_plan", "Roll out collections", "claude");
    const QString note = object("note", "Ask about shared members", "manual");
    collection("Roadmap", {plan, note});
    collection("Releases", {plan});
    startApp();
    // The lines below use page() unchecked, so a failure to open the page has to stop the test
    // here.
    ASSERT_NO_FATAL_FAILURE(openFromList("Roadmap"));
    ASSERT_TRUE(
        waitUntil([&] { return page()->model().related().isLoaded(); }, TestSupport::programBound));
    const QList<TWListRow *> rows = page()->relatedSection()->findChildren<TWListRow *>();
    // "Releases" shares the plan with "Roadmap", so it is the one related row; the collection
    // itself is not listed.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    // The title is part of the condition because the "Roadmap" page is loaded already: without it
    // the wait would end at once, on the page being left.
    ASSERT_TRUE(waitUntil(
        [&] {
            return page() && page()->model().overview().isLoaded()
                && page()->model().objects().isLoaded() && page()->title() == "Releases";
        },
        TestSupport::programBound));
    EXPECT_EQ(memberTitles(), QStringList {"Roll out collections"});
    ASSERT_TRUE(app->router().goBack());
    EXPECT_TRUE(waitUntil([&] { return page() && page()->title() == "Roadmap"; },
                          TestSupport::programBound));
}

TEST_F(CollectionsProgram, AViewerReadsWithoutChangingAndALoweredRoleRefusesTheRemoval)
{
    const QString plan = object("implementation_plan", "Roll out collections", "claude");
    // Made without a title so that the page has to supply one, the "Untitled research" expected
    // below.
    const QString note = object("research_note", "", "manual");
    collection("Roadmap", {plan, note});
    // Set before the program starts, so it is a viewer from its first request.
    setRole("viewer");
    startApp();
    openFromList("Roadmap");
    ASSERT_TRUE(waitUntil([&] { return page()->model().overview().isLoaded(); },
                          TestSupport::programBound));
    EXPECT_TRUE(page()->viewOnlyNote()->isVisible());
    EXPECT_FALSE(page()->renameButton()->isVisible());
    // The same click selects a row for someone who may edit; for a viewer it selects nothing, so
    // the Remove button never appears.
    QTest::mouseClick(page()->memberList()->viewport(), Qt::LeftButton, {}, memberRect(0).center());
    EXPECT_TRUE(page()->selectedMembers().isEmpty());
    EXPECT_FALSE(page()->removeButton()->isVisible());
    EXPECT_EQ(memberTitles(), (QStringList {"Roll out collections", "Untitled research"}));
    picture("collection-view-only");

    setRole("owner");
    // The open page goes by the role it loaded with, so it is left and opened again to pick up the
    // new one.
    ASSERT_TRUE(app->router().goBack());
    openFromList("Roadmap");
    ASSERT_TRUE(waitUntil([&] { return page()->model().overview().isLoaded(); },
                          TestSupport::programBound));
    EXPECT_FALSE(page()->viewOnlyNote()->isVisible());
    // Lowered after the page has loaded as owner. The row menu therefore still offers the removal,
    // and it is the server that refuses it.
    setRole("viewer");
    chooseFromMemberMenu(0, "Remove from Collection");
    // The refusal takes the place of the member list in the panel, and its title comes from the
    // error that the members' load state now holds.
    ASSERT_TRUE(
        waitUntil([&] { return shownPage(page()->membersPanel()) == "collection.members.failed"; },
                  TestSupport::programBound));
    EXPECT_EQ(page()->model().objects().error().title(), "Not available to your role");
    picture("collection-failed-panel");
}

TEST_F(CollectionsProgram, ActivityShowsWritesNewestFirstAndItsLoadStates)
{
    startApp();
    press(Qt::Key_1);
    ASSERT_EQ(app->router().selection(), AppDestination::Activity);
    // An empty feed is a state of its own, distinct from a loaded one with no rows.
    ASSERT_TRUE(waitUntil(
        [&] {
            return activity()
                && activity()->model().state().kind() == FeatureLoadState::Case::Empty;
        },
        TestSupport::programBound));
    picture("activity-empty");

    const QString plan = object("implementation_plan", "Roll out collections", "claude");
    const QString decision = object("architecture_decision", "Keep undo server-side", "codex");
    // Counted from the start, the plan is made at 2 minutes and the decision at 4. The plan is
    // touched at 9, the link is added at 10 and the import recorded at 11. No two share a time, so
    // the order of the feed is settled.
    serverClock.advance(5min);
    cloud->state().area<LocalCloud::MemoryObjects>().touch(
        cloud->state(), *cloud->state().area<LocalCloud::MemoryObjects>().find(ws, plan));
    serverClock.advance(1min);
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, decision, plan,
                                                         "informs");
    serverClock.advance(1min);
    cloud->state().area<LocalCloud::SourceActivity>().recordWrite(ws, "cursor-mcp",
                                                                  serverClock.now());
    // Away and back: the page loads again.
    awayAndBack();
    ASSERT_TRUE(waitUntil(
        [&] {
            return activity()
                && activity()->model().state().kind() == FeatureLoadState::Case::Loaded;
        },
        TestSupport::programBound));
    QAbstractItemModel *rows = activity()->list()->model();
    // Five things happened but four rows are expected: the plan appears once, as updated at 9
    // minutes, and its creation at 2 has no row. Newest first, the rows stand for minutes 11, 10,
    // 9 and 4.
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(rows->index(0, 0).data().toString(), "Cursor imported 1 item");
    // The arrow runs from the first object passed to the relationship to the second, here from the
    // decision to the plan.
    EXPECT_EQ(rows->index(1, 0).data().toString(),
              "Linked Keep undo server-side \u2192 Roll out collections");
    EXPECT_EQ(rows->index(2, 0).data().toString(), "Claude updated Roll out collections");
    EXPECT_EQ(rows->index(3, 0).data().toString(), "Codex created Keep undo server-side");
    picture("activity-loaded");

    // Relationships failing: the rest still shows. Each fault holds for every request until it
    // is cleared, however many loads the page starts.
    cloud->faults().add(Fault::status(500, "boom", "No links today.")
                            .on("GET", "/api/workspaces/" + ws + "/relationships")
                            .times(1000));
    awayAndBack();
    // The link's row drops out and the other three remain. The feed counts as loaded even though
    // one of its requests failed.
    ASSERT_TRUE(waitUntil(
        [&] {
            return activity()
                && activity()->model().state().kind() == FeatureLoadState::Case::Loaded
                && activity()->list()->model()->rowCount() == 3;
        },
        TestSupport::programBound));
    // Cleared before the next fault is added, so that each state below has a single cause.
    cloud->faults().clear();

    // Offline: "You're offline" with Refresh; refused: "No access" without it.
    cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(1000));
    awayAndBack();
    ASSERT_TRUE(waitUntil(
        [&] { return activity() && shownPage(activity()->content()) == "activity.offline"; },
        TestSupport::programBound))
        << int(activity()->model().state().kind()) << " "
        << activity()->model().state().message().toStdString();
    picture("activity-offline");
    cloud->faults().clear();
    // Must be in place before Refresh is clicked, because the click sends the objects request
    // again at once.
    cloud->faults().add(Fault::status(403, "forbidden", "No.")
                            .on("GET", "/api/workspaces/" + ws + "/objects")
                            .times(1000));
    QTest::mouseClick(activity()->content()->currentWidget()->findChild<QPushButton *>(),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownPage(activity()->content()) == "activity.denied"; },
                          TestSupport::programBound));
    // The denied page has no button at all, so findChild gives null.
    EXPECT_FALSE(activity()->content()->currentWidget()->findChild<QPushButton *>());
    cloud->faults().clear();

    // Activating an object row opens the object.
    awayAndBack();
    // Four rows again shows that the faults are gone and the link is back, so row 3 is once more
    // the decision's creation, the oldest entry.
    ASSERT_TRUE(
        waitUntil([&] { return activity() && activity()->list()->model()->rowCount() == 4; },
                  TestSupport::programBound));
    QListView *feed = activity()->list();
    QTest::mouseClick(feed->viewport(), Qt::LeftButton, {},
                      feed->visualRect(feed->model()->index(3, 0)).center());
    ASSERT_TRUE(waitUntil(
        [&] { return qobject_cast<ObjectDetailPane *>(window()->currentDetail()) != nullptr; },
        TestSupport::programBound));
    EXPECT_EQ(qobject_cast<ObjectDetailPane *>(window()->currentDetail())->objectId(), decision);
}

} // namespace collections_program_test
