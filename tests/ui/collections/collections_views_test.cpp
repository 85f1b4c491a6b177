// The collections screens and the activity page over their models, with real clicks, keys and
// context-menu events: the permissions table, the empty and no-match blocks, the related rows,
// the feed's rows and its cap.
#include "fake_collections_service.h"
#include "manual_clock.h"
#include "memory/collections/activity_view_model.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collections_list_view_model.h"
#include "memory_names_parts.h"
#include "relationships.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/empty_states.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/labels.h"
#include "ui/kit/skeletons.h"
#include "ui/memory/activity_view.h"
#include "ui/memory/collection_detail_view.h"
#include "ui/memory/collections_list_view.h"

#include <QAbstractItemModelTester>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace collections_views_test {

using TestSupport::FakeCollectionsService;
using TestSupport::runTask;
using TestSupport::waitUntil;

// Every test here builds on one manual clock. The shimmer, the fake service and the names are
// constructed from it, so the clock has to stay declared first: members are constructed in
// declaration order and destroyed in reverse. Each test keeps its own model and view as locals,
// the model before the view, so the view goes first at the end of the test and the model goes
// before the service it reads.
class CollectionsViews : public testing::Test
{
protected:
    // Creates the collection through the fake's own call, to get a real id, and then writes its
    // members straight into the fake. Each member id becomes an object titled with its upper-case
    // form: make("Roadmap", {"a", "b"}) gives objects "A" and "B", both of type "research_note".
    QString make(const QString &name, const QStringList &members = {})
    {
        const QString id = runTask(fake.createCollection(name, std::nullopt))->value().id;
        fake.membership[id] = members;
        for (const QString &member : members)
            fake.objectTitles.insert(member, {member.toUpper(), "research_note"});
        return id;
    }

    // Shows the view at a size that gives its rows real geometry, which the clicks aimed at row
    // centres need. A failed ASSERT leaves this helper only; the calling test goes on with its
    // next line.
    template<typename View> void show(View &view)
    {
        view.resize(1000, 800);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    TestSupport::ManualClock clock;
    ShimmerClock shimmer {clock};
    FakeCollectionsService fake {clock};
    TestSupport::MemoryNamesParts names {clock};
};

TEST_F(CollectionsViews, TheEmptyBlockOffersCreationAndASearchQuotesItsQuery)
{
    CollectionsListViewModel model(fake);
    // Declared before the view because the view's callback writes to it by reference.
    QStringList opened;
    CollectionsListView view(
        model, [&](const QString &id) { opened << id; }, PrivacySignal::cloudWorkspace(), shimmer);
    show(view);
    // The test starts no load itself, so building or showing the model and view has to. The wait
    // runs the event loop until the load is done.
    ASSERT_TRUE(waitUntil([&] { return model.state().isLoaded(); }));
    ASSERT_EQ(view.content()->currentWidget()->objectName(), "collections.empty");
    auto *empty = qobject_cast<TWEmptyState *>(view.content()->currentWidget());
    QTest::mouseClick(empty->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(view.createSheet()->isVisible());
    // Blank input has two ways to be submitted, the button and Return in the field, so both are
    // tried: the button must be disabled and Return must create nothing.
    QTest::keyClicks(view.createSheet()->nameField(), " \t ");
    EXPECT_FALSE(view.createSheet()->createButton()->isEnabled());
    QTest::keyClick(view.createSheet()->nameField(), Qt::Key_Return);
    EXPECT_TRUE(fake.collections.isEmpty()) << "a blank name is refused silently";
    view.createSheet()->reject();

    QTest::keyClicks(view.searchField()->field(), "ops");
    ASSERT_TRUE(waitUntil(
        [&] { return view.content()->currentWidget()->objectName() == "collections.noMatch"; }));
    // The no-match block has the same type as the empty one, but its primaryButton() is null:
    // creation is offered only where there are no collections.
    EXPECT_FALSE(qobject_cast<TWEmptyState *>(view.content()->currentWidget())->primaryButton());
    EXPECT_TRUE(view.content()->currentWidget()->findChildren<TWText *>().size() >= 2);
    // The sentence may sit in any of the block's texts, so all of them are searched. The typed
    // query appears between curly quotes.
    bool quoted = false;
    for (TWText *text : view.content()->currentWidget()->findChildren<TWText *>())
        quoted |= text->text() == "Nothing here matches \u201Cops\u201D.";
    EXPECT_TRUE(quoted);

    // "Roadmap" doesn't contain "ops", so its row can show only once the query is gone: three
    // characters, three Backspaces.
    make("Roadmap");
    QTest::keyClick(view.searchField()->field(), Qt::Key_Backspace);
    QTest::keyClick(view.searchField()->field(), Qt::Key_Backspace);
    QTest::keyClick(view.searchField()->field(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return view.list()->isVisible(); }));
    // Checks the model's consistency now and on later changes, and ends the program through qFatal
    // if a rule of item models is broken.
    QAbstractItemModelTester tester(view.list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QModelIndex row = view.list()->model()->index(0, 0);
    EXPECT_EQ(row.data(TWListRowDelegate::TrailingRole).toString(), "0 objects");
    EXPECT_FALSE(row.data(TWListRowDelegate::SubtitleRole).isValid()) << "no description";
    // visualRect is in viewport coordinates, so the event goes to the viewport with the same
    // point, plus its global position.
    const QPoint at = view.list()->visualRect(row).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view.list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.list()->viewport(), &event);
    QMenu *menu = nullptr;
    // The test reaches this wait only because the menu opens without blocking; a menu run in its
    // own loop would keep sendEvent from returning.
    ASSERT_TRUE(waitUntil([&] {
        menu = view.list()->findChild<QMenu *>("collections.rowMenu");
        return menu && menu->isVisible();
    }));
    ASSERT_EQ(menu->actions().size(), 1);
    QTest::mouseClick(menu, Qt::LeftButton, {},
                      menu->actionGeometry(menu->actions().first()).center());
    // The refused blank name left nothing behind, so the fake holds one collection and its first
    // key is Roadmap's id.
    EXPECT_EQ(opened, QStringList {fake.collections.keys().first()});
}

TEST_F(CollectionsViews, ARoleLoweredAfterLoadingHidesRenameAndSelection)
{
    const QString id = make("Roadmap", {"a", "b"});
    CollectionDetailViewModel model(id, fake);
    CollectionDetailView view(
        model, [](const QString &) {}, [](const QString &) {}, PrivacySignal::cloudWorkspace(),
        clock, shimmer, names.names());
    show(view);
    ASSERT_TRUE(waitUntil([&] { return model.objects().isLoaded(); }));
    EXPECT_EQ(view.title(), "Roadmap");
    EXPECT_TRUE(view.renameButton()->isVisible());
    EXPECT_FALSE(view.viewOnlyNote()->isVisible());
    // A role lowered after loading: the next overview hides what it no longer allows.
    fake.canWrite = false;
    // Runs the overview load to its end, so the checks below need no wait. The members are not
    // loaded again, yet the list must lose its selection too.
    runTask(model.loadOverview());
    EXPECT_FALSE(view.renameButton()->isVisible());
    EXPECT_TRUE(view.viewOnlyNote()->isVisible());
    QListView *members = view.memberList();
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {},
                      members->visualRect(members->model()->index(0, 0)).center());
    EXPECT_TRUE(view.selectedMembers().isEmpty());
    EXPECT_EQ(members->selectionMode(), QAbstractItemView::NoSelection);
    // Row 1 is member "b". make() gave it the type "research_note", which the row shows as
    // "Research".
    EXPECT_EQ(members->model()->index(1, 0).data(TWListRowDelegate::TrailingRole).toString(),
              "Research");
}

TEST_F(CollectionsViews, RelatedRowsOpenTheirCollectionAndFailedOrEmptyPanelsSayHow)
{
    const QString id = make("Roadmap", {"a"});
    // Sharing the object "a" is what relates the two collections. The opened collection itself is
    // not listed, so one row is expected, reading "Shares 1 object".
    const QString other = make("Releases", {"a"});
    CollectionDetailViewModel model(id, fake);
    QStringList opened;
    CollectionDetailView view(
        model, [](const QString &) {}, [&](const QString &collection) { opened << collection; },
        PrivacySignal::cloudWorkspace(), clock, shimmer, names.names());
    show(view);
    ASSERT_TRUE(waitUntil([&] { return model.related().isLoaded(); }));
    ASSERT_TRUE(view.relatedSection()->isVisible());
    auto rows = view.relatedSection()->findChildren<TWListRow *>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->content().trailing, "Shares 1 object");
    QTest::mouseClick(rows.first(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList {other});

    fake.injectedError = APIError::server("boom", "Activity is down.");
    runTask(model.loadActivity());
    EXPECT_EQ(view.activityPanel()->currentWidget()->objectName(), "collection.activity.failed");
    // The error is cleared before the click so that the failed block's button can load again with
    // success, and the activity is emptied so that this load ends in the empty block and not in
    // rows.
    fake.injectedError.reset();
    fake.activity[id].clear();
    QTest::mouseClick(view.activityPanel()->currentWidget()->findChild<QPushButton *>(),
                      Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return view.activityPanel()->currentWidget()->objectName() == "collection.activity.empty";
    }));
    fake.injectedError = APIError::offline();
    // Now the whole page fails to load: the title falls back to the plain "Collection", and the
    // related section hides itself instead of showing an error as the activity panel does.
    runTask(model.load());
    EXPECT_FALSE(view.relatedSection()->isVisible()) << "a failed related panel shows nothing";
    EXPECT_EQ(view.title(), "Collection");
}

TEST_F(CollectionsViews, TheFeedShowsFourHundredRowsTheCapNoteAndOpensARowWithReturn)
{
    TestSupport::StandInClient stand;
    ASSERT_TRUE(stand.cloud);
    const QString target = stand.seedObject("note", "Target");
    // 410 relationships and the seeded object itself make the 411 entries expected below. The list
    // stops at 400 rows, and the note counts the other 11.
    for (int i = 0; i < 410; ++i)
        stand.cloud->state().area<LocalCloud::Relationships>().add(stand.cloud->state(), stand.ws,
                                                                   target, target, "see_also");
    ActivityViewModel model(*stand.client, stand.ws, 500, stand.clock);
    std::optional<ActivityTarget> opened;
    ActivityView view(
        model, [&](const ActivityTarget &row) { opened = row; }, shimmer);
    show(view);
    ASSERT_TRUE(waitUntil([&] { return model.state().kind() == FeatureLoadState::Case::Loaded; }));
    ASSERT_EQ(model.entries().size(), 411);
    QAbstractItemModelTester tester(view.list()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(view.list()->model()->rowCount(), 400);
    EXPECT_TRUE(view.capNote()->isVisible());
    EXPECT_EQ(
        view.capNote()->text(),
        "Showing the first 400. 11 more entries not shown \u2014 narrow the list to see them.");
    const QModelIndex first = view.list()->model()->index(0, 0);
    // The accessible text adds the entry's time to the displayed text, so a screen reader gets
    // both in one phrase.
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              first.data().toString() + ", " + model.entries().first().timeLabel);
    // Return acts on the current row of the list, so the row is made current before the key is
    // sent.
    view.list()->setFocus();
    view.list()->setCurrentIndex(first);
    QTest::keyClick(view.list(), Qt::Key_Return);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, model.entries().first().target);
}

} // namespace collections_views_test
