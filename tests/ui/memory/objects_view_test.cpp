// The objects browser page over its model against the stand-in, driven by real clicks and keys:
// selection and context, opening, paging with its partial-load retry, the cap note, the load
// states, the filter bar and the manual save form.
#include "collections.h"
#include "fault_script.h"
#include "memory/collections/api_collections_service.h"
#include "memory_objects.h"
#include "menu_clicks.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/memory_kind_badge.h"
#include "ui/kit/skeletons.h"
#include "ui/kit/status_views.h"
#include "ui/memory/context_panel.h"
#include "ui/memory/manual_save_form.h"
#include "ui/memory/memory_status_labels.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/objects_filter_bar.h"
#include "ui/memory/objects_view.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace objects_view_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using TestSupport::runTask;
using TestSupport::waitUntil;

namespace {

class ObjectsPage
    : public testing::Test
    , public TestSupport::StandInClient
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests use cloud without
    // checking it again.
    void SetUp() override { ASSERT_TRUE(cloud); }

    QString seed(const QString &title, const QString &type = "note",
                 const QString &source = "claude")
    {
        // Gives each object its own time. Lists come newest first, so the last seeded object is
        // row 0, and tests can work out row numbers from the seeding order.
        clock.advance(1s);
        return cloud->state()
            .area<LocalCloud::MemoryObjects>()
            .create(cloud->state(), ws, type, title, QJsonObject {{"body", title}},
                    QJsonObject {{"source", source}})
            .value("id")
            .toString();
    }

    // The page shown in a window of the dashboard's size, its first load finished.
    ObjectsView &show(int pageSize = 50)
    {
        // The model comes first because the view is built over it. Ids the view asks to open are
        // collected in opened, so no real detail page is needed.
        model = std::make_unique<ObjectsViewModel>(*client, ws, pageSize, clock);
        view = std::make_unique<ObjectsView>(
            *model, [this](const QString &id) { opened << id; }, clock, shimmer, collections);
        view->resize(1080, 720);
        view->show();
        // Waits for any state but the initial one, so a denied or failed first load also ends the
        // wait. It is an EXPECT because ASSERT macros return without a value and can't be used in
        // a function that returns one.
        EXPECT_TRUE(waitUntil(
            [&] { return model->state().kind() != FeatureLoadState::Case::InitialLoading; }));
        return *view;
    }

    // The rectangle is in the coordinates of the list's viewport, so clicks made with it must be
    // sent to viewport(), not to the list itself.
    QRect rowRect(int row) const
    {
        return view->list()->visualRect(view->list()->model()->index(row, 0));
    }

    // Counts since the start of the test, the first load included: it is 1 after a plain show().
    // Tests use it to tell filters sent to the server from those applied only here.
    int listRequests() const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + ws + "/objects");
    }

    // Chooses an item of a chip's menu as a person does: the chip, then the item.
    void choose(FilterMenuChip *chip, const QString &item)
    {
        // A failed ASSERT in this helper returns from the helper only; the test that called it
        // goes on, with its failure recorded.
        QTest::mouseClick(chip, Qt::LeftButton);
        QMenu *menu = chip->menu();
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QAction *action = nullptr;
        // The text must match exactly. When no item has it, action stays null and the check below
        // names the missing item.
        for (QAction *candidate : menu->actions()) {
            if (candidate->text() == item)
                action = candidate;
        }
        ASSERT_TRUE(action) << item.toStdString();
        // actionGeometry is in the menu's own coordinates, and the menu has been seen visible by
        // now, so the centre of the rectangle lands on the item.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        // A popup still open would take the next click of the test, so the helper returns only
        // when the menu has gone.
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    }

    // Members are destroyed in reverse order, so the view goes before the model, the service and
    // the shimmer clock it was built with.
    ShimmerClock shimmer {clock};
    APICollectionsService collections {*client, ws};
    std::unique_ptr<ObjectsViewModel> model;
    std::unique_ptr<ObjectsView> view;
    QStringList opened;
};

TEST_F(ObjectsPage, AClickSelectsAndShowsTheContextAndADoubleClickOpens)
{
    const QString plan = seed("Plan", "implementation_plan");
    const QString older = seed("Older decision", "architecture_decision");
    // The older decision is the source of all twelve references. With the supersedes relation that
    // points at it from the plan, it has 13 relations, more than the 10 the context column lists.
    for (int i = 0; i < 12; ++i) {
        cloud->state().area<LocalCloud::Relationships>().add(
            cloud->state(), ws, older, seed(QStringLiteral("Ref %1").arg(i)), "references");
    }
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, plan, older,
                                                         "supersedes");
    show();
    ASSERT_EQ(view->content()->currentWidget()->objectName(), "objects.loaded");
    EXPECT_EQ(view->list()->model()->rowCount(), 14);
    // Of the 14 objects, newest first, Ref 11 is row 0 and Ref 0 is row 11, which puts the older
    // decision at row 12 and the plan at row 13.
    const int olderRow = 12;
    EXPECT_EQ(view->list()->model()->index(olderRow, 0).data().toString(), "Older decision");
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(olderRow).center());
    EXPECT_EQ(model->selectedId(), older);
    EXPECT_TRUE(view->list()->selectionModel()->isRowSelected(olderRow, {}));
    ContextPanel *context = view->contextPanel();
    EXPECT_EQ(context->countLine()->text(), "13 related items");
    EXPECT_TRUE(context->shownLine()->isVisible());
    EXPECT_EQ(context->shownLine()->text(), "Showing 10 of 13.");
    // Relations are listed in the order they were added. The arrow after the word marks one that
    // leaves the selected object; an arrow before it, as for Ref 11 below, marks one that comes
    // in.
    EXPECT_EQ(context->edgeRows().at(0)->content().title, "Ref 0");
    EXPECT_EQ(context->edgeRows().at(0)->content().subtitle, "references →");
    EXPECT_FALSE(context->emptyLine()->isVisible());
    // The single click has selected the row but must not have opened it.
    EXPECT_TRUE(opened.isEmpty());

    // The second press of a double click (its first click came above).
    QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(olderRow).center());
    EXPECT_EQ(opened, QStringList({older}));
    // A related item opens too.
    QTest::mouseClick(context->edgeRows().at(0), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 2);

    // The selection moves to another object, so the panel's rows are asked for again below rather
    // than kept from the earlier selection.
    QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_EQ(context->countLine()->text(), "1 related item") << "Ref 11 has one";
    EXPECT_EQ(context->edgeRows().at(0)->content().subtitle, "← references");
    EXPECT_FALSE(context->shownLine()->isVisible());
}

// A row's right-click menu adds the object to a collection, which then lists it, added from
// Objects; the header says so, and an object already in it is not listed twice.
TEST_F(ObjectsPage, ARowIsAddedToACollectionFromItsMenu)
{
    LocalCloud::CloudState &state = cloud->state();
    const QString plan = seed("Roll out the objects browser", "implementation_plan");
    seed("Ask design about the context column");
    const QString collection
        = state.area<LocalCloud::Collections>().create(state, ws, "Launch notes", std::nullopt).id;
    show();
    ASSERT_EQ(view->content()->currentWidget()->objectName(), "objects.loaded");
    // The plan was seeded first of two objects, so it stands below the newer one.
    const int row = 1;
    ASSERT_EQ(view->list()->model()->index(row, 0).data().toString(),
              "Roll out the objects browser");
    // The second pass adds the same object again. It must get the same note, while the member
    // count read after the loop stays 1.
    for (int time = 0; time < 2; ++time) {
        TestSupport::rightClick(view->list()->viewport(), rowRect(row).center());
        // The menu is tested for null as well as for being visible, since the wait may look before
        // the right click has made one.
        ASSERT_TRUE(waitUntil([&] { return view->rowMenu() && view->rowMenu()->isVisible(); }));
        EXPECT_EQ(model->selectedId(), plan) << "the right click selects the row";
        // Without this, the second pass would find the first pass's note still showing, and the
        // wait below would end before the second add had answered.
        view->collectionNote()->hide();
        ASSERT_TRUE(TestSupport::addToCollectionThroughMenu(view->rowMenu(), collection));
        ASSERT_TRUE(waitUntil([&] { return view->collectionNote()->isVisible(); }));
        EXPECT_EQ(view->collectionNote()->text(), "Added to “Launch notes”.");
    }
    const auto members = runTask(collections.listObjects(collection, std::nullopt));
    // There are two layers to unwrap: the task's outcome and the service's own result inside it.
    // Both must hold before the items are read.
    ASSERT_TRUE(members && *members);
    ASSERT_EQ((*members)->items.size(), 1);
    EXPECT_EQ((*members)->items.first().objectId, plan);
    EXPECT_EQ((*members)->items.first().addedVia, CollectionMemberSource::Objects);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ObjectsPage, PagesComeWithLoadMoreAndAFailedPageOffersItsRetry)
{
    // With the default page size of 50, the 60 objects make one full page and a last page of 10.
    for (int i = 0; i < 60; ++i)
        seed(QStringLiteral("N%1").arg(i));
    show();
    QPushButton *more = view->loadMoreButton();
    ASSERT_TRUE(more->isVisible());
    EXPECT_EQ(more->accessibleName(), "Load more");
    // Added after show(), so that the first page loads normally and the next page gets the 503.
    // The retry further down counts on this one request having used the fault up.
    cloud->faults().add(
        Fault::status(503, "busy", "Try later.").on("GET", "/api/workspaces/" + ws + "/objects"));
    QTest::mouseClick(more, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->partialLoadRow()->isVisible(); }));
    // A failed page leaves the rows already loaded in place.
    EXPECT_EQ(view->list()->model()->rowCount(), 50);
    EXPECT_TRUE(view->findChild<TWStatusPill *>());

    // The gate holds the reply back until open() is called, so the loading state lasts long enough
    // to be checked. Without it the page could arrive before the checks on the button run.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("GET", "/api/workspaces/" + ws + "/objects"));
    QTest::mouseClick(view->partialLoadRetry(), Qt::LeftButton);
    // Checked straight after the click with no wait, so the row has to be hidden in the click's
    // own handling, not when the reply comes.
    EXPECT_FALSE(view->partialLoadRow()->isVisible()) << "cleared before the retry";
    ASSERT_TRUE(waitUntil([&] { return model->isLoadingMore(); }));
    EXPECT_FALSE(more->isEnabled());
    EXPECT_EQ(more->accessibleName(), "Loading…");
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return view->list()->model()->rowCount() == 60; }));
    EXPECT_FALSE(more->isVisible()) << "no more pages";
}

TEST_F(ObjectsPage, FourHundredRowsAreDrawnAndTheRestCounted)
{
    for (int i = 0; i < 401; ++i)
        seed(QStringLiteral("N%1").arg(i));
    // Two pages of 250 cover the 401 objects: the first brings 250, the second the other 151.
    show(250);
    ASSERT_TRUE(runTask(model->loadMore()));
    // The model keeps all 401 rows; the limit of 400 belongs to the list the view draws, and the
    // note counts the difference, 401 - 400 = 1.
    EXPECT_EQ(model->rows().size(), 401);
    EXPECT_EQ(view->list()->model()->rowCount(), 400);
    EXPECT_TRUE(view->capNote()->isVisible());
    EXPECT_EQ(view->capNote()->text(),
              "Showing the first 400. 1 more objects not shown — narrow the list to see them.");
    // Objects are one second apart, so a cut-off ten seconds back leaves about ten rows, far below
    // the limit. The note must go at once, with no reload awaited.
    model->setFilters(ObjectFilters {.dateAfter = clock.now().addSecs(-10)});
    EXPECT_FALSE(view->capNote()->isVisible());
}

TEST_F(ObjectsPage, EachLoadStateHasItsMessage)
{
    // Added before show(), so the very first load is the one refused.
    cloud->faults().add(
        Fault::status(403, "forbidden", "No.").on("GET", "/api/workspaces/" + ws + "/objects"));
    show();
    EXPECT_EQ(view->content()->currentWidget()->objectName(), "objects.denied");
    // A refusal offers no button, unlike the failed and offline pages below, whose primary button
    // loads again. The static_cast is unchecked and relies on this page of the stack being a
    // TWEmptyState.
    EXPECT_FALSE(static_cast<TWEmptyState *>(view->content()->currentWidget())->primaryButton());
    EXPECT_FALSE(view->privacySignalView()->isVisible());

    cloud->faults().add(Fault::status(500, "boom", "Database is down.")
                            .on("GET", "/api/workspaces/" + ws + "/objects"));
    ASSERT_TRUE(runTask(model->load()));
    auto *failed = static_cast<TWEmptyState *>(view->content()->currentWidget());
    EXPECT_EQ(failed->objectName(), "objects.failed");
    QStringList texts;
    for (TWText *text : failed->findChildren<TWText *>())
        texts << text->text();
    EXPECT_TRUE(texts.contains("Couldn't load objects"));
    // Only the start is compared, because the reference after it belongs to the single request and
    // can't be known beforehand.
    EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(), [](const QString &text) {
        return text.startsWith("Database is down. (ref: ");
    }));
    // The 500 was used up by the load above, so this retry gets a real answer. Nothing has been
    // seeded yet, which makes it the empty page and not the loaded one.
    QTest::mouseClick(failed->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return view->content()->currentWidget()->objectName() == "objects.empty"; }));
    EXPECT_TRUE(view->privacySignalView()->isVisible());
    EXPECT_EQ(view->privacySignalView()->signal(), PrivacySignal::cloudWorkspace());

    // Gives the last retry of this test something to show; without it that retry would end on the
    // empty page again.
    seed("Later");
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(8));
    ASSERT_TRUE(runTask(model->load()));
    // The model has no rows from an earlier load to fall back on, so the page itself turns to
    // offline. The next test covers the case where there are rows.
    EXPECT_EQ(view->content()->currentWidget()->objectName(), "objects.offline");
    // One load uses up only two or three of the eight drops. The rest would hit the retry below,
    // so they are removed first.
    cloud->faults().clear();
    auto *offline = static_cast<TWEmptyState *>(view->content()->currentWidget());
    QTest::mouseClick(offline->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return view->content()->currentWidget()->objectName() == "objects.loaded"; }));
    EXPECT_FALSE(view->freshnessNote()->isVisible());
}

TEST_F(ObjectsPage, OfflineKeepsTheRowsWithTheirNoteAndTurnsSavingOff)
{
    // Must be there before show(): the rows of this first, successful load are what the page keeps
    // when the refresh fails.
    seed("Earlier");
    show();
    // The network layer sends a dropped request again, once or (on a second kept-alive
    // connection) twice: every attempt is dropped.
    cloud->faults().add(Fault::drop().on("GET", "/api/workspaces/" + ws + "/objects").times(8));
    ASSERT_TRUE(runTask(model->load()));
    EXPECT_EQ(view->content()->currentWidget()->objectName(), "objects.loaded");
    EXPECT_TRUE(view->freshnessNote()->isVisible());
    EXPECT_EQ(view->freshnessNote()->text(),
              "Couldn't refresh — showing earlier results from this session");
    // The privacy signal carries the same sentence as the freshness note, so the two have to
    // change together.
    EXPECT_EQ(view->privacySignalView()->signal(),
              PrivacySignal::refreshError(
                  "Couldn't refresh — showing earlier results from this session"));
    EXPECT_FALSE(view->saveManuallyButton()->isEnabled());
    EXPECT_EQ(view->saveManuallyButton()->toolTip(), "Saving needs a connection. You're offline.");
}

TEST_F(ObjectsPage, TheTypeAndDateMenusNarrowAtOnceAndTheAuthorGoesToTheServer)
{
    seed("Plan", "implementation_plan", "cursor");
    seed("Note", "note", "cursor");
    show();
    ObjectsFilterBar *bar = view->filterBar();
    EXPECT_FALSE(bar->clearButton()->isVisible());
    QStringList items;
    for (QAction *action : bar->typeChip()->menu()->actions())
        items << (action->isSeparator() ? "—" : action->text());
    // "All types" and a separator come before the seven kinds. The order is part of the check.
    EXPECT_EQ(items,
              QStringList({"All types", "—", "Decision", "Code notes", "Debug trace", "Plan",
                           "Note", "Research", "Summary"}));

    // The menu shows labels while the filter holds the stored word: "Plan" becomes
    // implementation_plan.
    choose(bar->typeChip(), "Plan");
    EXPECT_EQ(model->filters().type, "implementation_plan");
    EXPECT_EQ(bar->typeChip()->shownText(), "Plan");
    EXPECT_TRUE(bar->clearButton()->isVisible());
    // The type reaches the server too: the list starts again.
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 2 && !model->rows().isEmpty(); }));
    EXPECT_EQ(model->rows().size(), 1);

    // The test clock moves only when advanced, so the cut-off can be compared exactly: 24 hours
    // are 86400 seconds.
    const QDateTime chosenAt = clock.now();
    choose(bar->dateChip(), "Past 24h");
    EXPECT_EQ(model->filters().dateAfter, chosenAt.addSecs(-86400));
    EXPECT_EQ(bar->dateChip()->shownText(), "Past 24h");
    // Shows that a window is measured from the moment it is chosen. One minute later, seven days
    // back is chosenAt + 60 - 604800 seconds.
    clock.advance(60s);
    choose(bar->dateChip(), "Past week");
    EXPECT_EQ(model->filters().dateAfter, chosenAt.addSecs(60 - 604800));
    EXPECT_EQ(listRequests(), 2) << "dates are applied here only";

    QTest::keyClicks(bar->authorField(), "  ann  ");
    EXPECT_FALSE(model->filters().author) << "only on submit";
    QTest::keyClick(bar->authorField(), Qt::Key_Return);
    // The filter gets the trimmed name, while the field keeps what was typed, spaces included.
    EXPECT_EQ(model->filters().author, "ann");
    EXPECT_EQ(bar->authorField()->text(), "  ann  ");
    ASSERT_TRUE(waitUntil([&] { return listRequests() == 3; }));

    QTest::mouseClick(bar->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(model->filters().isEmpty());
    EXPECT_EQ(bar->typeChip()->shownText(), "Type");
    EXPECT_EQ(bar->dateChip()->shownText(), "Date");
    EXPECT_TRUE(bar->authorField()->text().isEmpty());
    EXPECT_FALSE(bar->clearButton()->isVisible());
    // Clearing drops the type and the author, so both seeded objects must come back; the wait
    // allows for the reload.
    ASSERT_TRUE(waitUntil([&] { return model->rows().size() == 2; }));

    QTest::keyClicks(bar->authorField(), "   ");
    QTest::keyClick(bar->authorField(), Qt::Key_Return);
    EXPECT_FALSE(model->filters().author) << "only spaces clear it";
    choose(bar->typeChip(), "All types");
    EXPECT_FALSE(model->filters().type);
}

TEST_F(ObjectsPage, TheFilterBarsLabelsAndWindows)
{
    EXPECT_EQ(ObjectsFilterBar::dateWindowFromLabel("Past 30 days"),
              ObjectsFilterBar::DateWindow::Month);
    // Labels are matched with their case, so a lower-case "past week" gives no window at all.
    EXPECT_EQ(ObjectsFilterBar::dateWindowFromLabel("past week"), std::nullopt);
    const QDateTime now = clock.now();
    // Any has no cut-off, which is not the same as a very early one: the filter stays unset. A
    // month counts as 30 days, 30 × 86400 = 2592000 seconds.
    EXPECT_EQ(ObjectsFilterBar::cutOff(ObjectsFilterBar::DateWindow::Any, now), std::nullopt);
    EXPECT_EQ(ObjectsFilterBar::cutOff(ObjectsFilterBar::DateWindow::Month, now),
              now.addSecs(-2592000));
    seed("X");
    show();
    // Set on the model and not through the menu, which has no such item. The chip must follow the
    // model and still find a readable label for the type.
    model->setFilters(ObjectFilters {.type = QString("team_update")});
    EXPECT_EQ(view->filterBar()->typeChip()->shownText(), "Team update");
}

TEST_F(ObjectsPage, TheSaveFormShowsTheModelsErrorAndClosesWithTheNewObjectSelected)
{
    seed("Existing");
    show();
    QTest::mouseClick(view->saveManuallyButton(), Qt::LeftButton);
    ManualSaveForm *form = view->manualSaveForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowModality(), Qt::WindowModal);
    EXPECT_EQ(form->typePicker()->currentText(), "Decision");
    // The same seven kinds as the filter menu, without its "All types".
    EXPECT_EQ(form->typePicker()->count(), 7);
    EXPECT_TRUE(form->sourceField()->text().isEmpty()) << "the person, with no stored word shown";
    EXPECT_EQ(form->sourceField()->placeholderText(), "You, or where this came from");
    EXPECT_FALSE(form->errorLine()->isVisible());
    // Saving the untouched form is refused for the missing title. The form stays open with its
    // error, and the same form is then filled in and saved.
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return form->errorLine()->isVisible(); }));
    EXPECT_EQ(form->errorLine()->text(), "Title is required.");
    EXPECT_EQ(form->errorLine()->accessibleName(), "Save error: Title is required.");
    EXPECT_TRUE(form->isVisible());

    QTest::keyClicks(form->titleField(), "Launch plan");
    // Picks the item by its stored word, not its label. findData gives -1 for an unknown word,
    // which would leave the picker with no choice.
    form->typePicker()->setCurrentIndex(form->typePicker()->findData("implementation_plan"));
    QTest::keyClicks(form->contentEditor(), "Ship on Friday");
    // Becomes null when the form is destroyed, which is how the test sees it close. The plain
    // pointer form must not be used after that.
    QPointer<ManualSaveForm> alive(form);
    // Later than the seeded object: rows of one time are in id order, which is random.
    clock.advance(1s);
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !alive; }));
    ASSERT_TRUE(model->selectedId());
    EXPECT_EQ(model->rows().first().title, "Launch plan");
    EXPECT_EQ(model->selectedId(), model->rows().first().id);
    // value(0) gives an invalid index, whose row is -1, when nothing is selected, so a missing
    // selection fails the check instead of reading past the list's end.
    EXPECT_EQ(view->list()->selectionModel()->selectedRows().value(0).row(), 0);
}

TEST_F(ObjectsPage, CancelClosesTheFormWhileTheSaveGoesOnInTheModel)
{
    show();
    QTest::mouseClick(view->saveManuallyButton(), Qt::LeftButton);
    // The form is deleted in the middle of this test; the guarded pointer lets that be checked
    // without touching freed memory.
    QPointer<ManualSaveForm> form(view->manualSaveForm());
    QTest::keyClicks(form->titleField(), "Late one");
    QTest::keyClicks(form->contentEditor(), "Body");
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    // Holds the reply to the save, so that the form can be cancelled while the request is still on
    // its way.
    cloud->faults().add(Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/objects"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->isSaving(); }));
    EXPECT_FALSE(form->saveButton()->isEnabled());
    EXPECT_TRUE(form->saveLoader()->isVisible());
    // Cancel stays usable during a save, although the save button is off.
    EXPECT_TRUE(form->cancelButton()->isEnabled());
    QTest::mouseClick(form->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    // Deleted on close, once events are handed out again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form);
    // The reply comes only after the form is gone, so the model has to finish the save, add the
    // row and select it without the form's help.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !model->isSaving(); }));
    ASSERT_EQ(model->rows().size(), 1);
    EXPECT_EQ(model->selectedId(), model->rows().first().id);
}

TEST_F(ObjectsPage, TitlesRelationTypesAndServerTextsStayPlainText)
{
    // Seeded before the other 50, this is the oldest of 51 objects and falls outside the first
    // page of 50. That also leaves one more page for the load-more click to fail on.
    const QString linked = seed("<b>Linked</b> & <i>kept</i>");
    for (int i = 0; i < 50; ++i)
        seed(QStringLiteral("N%1").arg(i));
    // The object is related to itself, so the linked title and the relation's type, both with
    // markup in them, can be read from a single row.
    cloud->state().area<LocalCloud::Relationships>().add(cloud->state(), ws, linked, linked,
                                                         "<a href='x'>refs</a>");
    show();
    cloud->faults().add(Fault::status(500, "boom", "<b>Down</b>\nfor now")
                            .on("GET", "/api/workspaces/" + ws + "/objects"));
    QTest::mouseClick(view->loadMoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->partialLoadRow()->isVisible(); }));
    // value(0) gives null when the row has no text, and the check below stops the test before it
    // is used.
    auto *error = view->partialLoadRow()->findChildren<TWText *>().value(0);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    // The line break in the server's message has become a space, and the tags are shown as typed
    // instead of being rendered.
    EXPECT_TRUE(error->text().startsWith("<b>Down</b> for now (ref: ")) << "one plain line";
    // Selected through the model, as the object is not among the 50 loaded rows and there is no
    // row to click.
    model->select(linked);
    const ListRowContent edge = view->contextPanel()->edgeRows().at(0)->content();
    EXPECT_EQ(edge.title, "<b>Linked</b> & <i>kept</i>");
    EXPECT_EQ(edge.subtitle, "<a href='x'>refs</a> →");
}

TEST(MemoryKindBadgeView, ReadsItsLabelEvenWithoutShowingIt)
{
    // With false the badge creates no text widget, so its accessible name is the only place the
    // label can be read. setKind must keep that name up to date.
    MemoryKindBadge badge(MemoryKind::ResearchNote, false);
    EXPECT_EQ(badge.accessibleName(), "Research");
    EXPECT_FALSE(badge.findChild<TWText *>());
    badge.setKind(MemoryKind::Bug);
    EXPECT_EQ(badge.accessibleName(), "Bug");
    MemoryKindBadge labelled(MemoryKind::Plan, true);
    EXPECT_EQ(labelled.findChild<TWText *>()->text(), "Plan");
    // Compares addresses, so the tint must be the very token and not merely one of equal colour.
    EXPECT_EQ(&memoryKindTint(MemoryKind::Plan), &Tokens::info);
    EXPECT_EQ(&memoryKindTint(MemoryKind::Note), &Tokens::inkTertiary);
}

TEST(MemoryStatusLabels, TrustAndPrivacy)
{
    const auto withMetadata
        = [](const char *json) { return MemoryObjectDTO {.metadata = JSONValue::decode(json)}; };
    // The status has to be a string inside an object under verification. The loop further down
    // tries another case, a number, a plain string and an array, and none of them gets a label.
    EXPECT_EQ(trustLabel(withMetadata(R"({"verification":{"status":"valid"}})")),
              std::pair(QString("Trusted"), TWStatus::Success));
    EXPECT_EQ(
        trustLabel(withMetadata(R"({"verification":{"status":"potentially_stale"}})"))->second,
        TWStatus::Warning);
    for (const char *other :
         {R"({"verification":{"status":"Valid"}})", R"({"verification":{"status":1}})",
          R"({"verification":"valid"})", R"(["valid"])"})
        EXPECT_FALSE(trustLabel(withMetadata(other))) << other;
    using Source = FeatureLoadState::DataSource;
    // Live and empty results both count as the cloud workspace, and a cached one as offline
    // whatever its label says. Only the session-only source passes its label on into the signal.
    EXPECT_EQ(privacySignal(FeatureLoadState::loaded(Source::live())),
              PrivacySignal::cloudWorkspace());
    EXPECT_EQ(privacySignal(FeatureLoadState::empty()), PrivacySignal::cloudWorkspace());
    EXPECT_EQ(privacySignal(FeatureLoadState::loaded(Source::cache("Fresh"))),
              PrivacySignal::offlineCached());
    EXPECT_EQ(privacySignal(FeatureLoadState::loaded(Source::sessionOnly("L"))),
              PrivacySignal::refreshError("L"));
    EXPECT_EQ(privacySignal(FeatureLoadState::offlineNoCache()), PrivacySignal::offlineNoCache());
    // Server errors, refusals and a first load still running have no signal at all, which is why
    // the page hides the signal view when access is denied.
    EXPECT_FALSE(privacySignal(FeatureLoadState::serverError("M")));
    EXPECT_FALSE(privacySignal(FeatureLoadState::permissionDenied()));
    EXPECT_FALSE(privacySignal(FeatureLoadState::initialLoading()));
}

} // namespace

} // namespace objects_view_test
