// The Archive against the stand-in: pages of 50 by object-id cursor, the type filter and its
// chips, restore and permanent delete of the selection with their summaries, and the failures
// the pane shows in its own places.
#include "coordination/board/work_package_records.h"
#include "memory_objects.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "ui/kit/controls.h"
#include "ui/kit/kit_text.h"
#include "ui/kit/skeletons.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/reset/archive_view_model.h"
#include "ui/settings/typed_confirm_sheet.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace archive_settings_view_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::waitUntil;

namespace {

class ArchiveTest : public testing::Test
{
protected:
    // The helpers below dereference the cloud without checking it, so a test must not begin
    // without one.
    void SetUp() override { ASSERT_TRUE(stand.cloud); }

    // An object put away in the archive; its id.
    QString archived(const QString &type, const QString &title,
                     const QJsonObject &content = QJsonObject {})
    {
        // Seeding makes an ordinary, active object; the timestamp added next is what puts it in
        // the archive.
        const QString id = stand.seedObject(type, title, content);
        object(id)->insert("archived_at", stand.cloud->state().timestamp());
        return id;
    }

    // Points into the server's live state, so an insert or remove through it takes effect at once.
    // It is null when the object no longer exists, which the purge tests use as proof of deletion.
    QJsonObject *object(const QString &id)
    {
        return stand.cloud->state().area<LocalCloud::MemoryObjects>().find(stand.ws, id);
    }

    // Replaces the signed-in user's role in the workspace, so the server judges later requests by
    // the new role.
    void setRole(const QString &role)
    {
        stand.cloud->state().workspace(stand.ws)->roles.insert(LocalCloudServer::developmentUser.id,
                                                               role);
    }

    // Keeps the order of the rows, so comparing the lists checks order as well as content.
    static QStringList ids(const QList<ArchiveRow> &rows)
    {
        QStringList out;
        for (const ArchiveRow &row : rows)
            out << row.id;
        return out;
    }

    TestSupport::StandInClient stand;
};

// The pane in a window, shown, its first page loaded.
class ArchivePaneTest : public ArchiveTest
{
protected:
    // Call it after seeding, as the pane loads its first page by itself. Loading is not finished
    // on return, so tests wait for loaded() next.
    void open()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Made without a parent; addWidget then gives it to the window, which deletes it. The raw
        // pointer is therefore good only as long as the window lives.
        view = new ArchiveSettingsView(*stand.client, stand.ws, stand.clock, shimmer,
                                       ObjectNames {});
        layout->addWidget(view);
        window->resize(760, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // True for every state but the first load, a failure included, so it says that loading has
    // ended and not that it succeeded.
    bool loaded() const
    {
        return view->model().state().kind() != FeatureLoadState::Case::InitialLoading;
    }

    template<typename T> T *child(const char *name) const
    {
        return view->findChild<T *>(QString::fromLatin1(name));
    }

    // Gives an empty string for a label that is missing or hidden, so one comparison with the
    // expected text also proves that the label is shown.
    QString shownText(const char *name) const
    {
        auto *text = child<TWText>(name);
        return text && text->isVisibleTo(view) ? text->text() : QString();
    }

    // Clicks the list row of that object.
    void clickRow(const QString &id)
    {
        // Looks the row up by the object id in its user data, so it still finds the right one
        // after a filter or a reload has moved the rows.
        QListWidget *list = view->list();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == id) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << id.toStdString();
    }

    // Null when the pane offers no chip for the type. The name "all" gives the chip that stands
    // for no filter.
    FilterChip *chip(const QString &type) const
    {
        return view->chips()->findChild<FilterChip *>("settings.archiveChip." + type);
    }

    void confirmPurge()
    {
        QTest::mouseClick(child<QPushButton>("settings.archivePurge"), Qt::LeftButton);
        ASSERT_TRUE(view->purgeSheet());
        QTest::keyClicks(view->purgeSheet()->field(), "delete permanently");
        QTest::mouseClick(view->purgeSheet()->confirmButton(), Qt::LeftButton);
    }

    // Declared before the window, so it outlives the view that was given it: members are destroyed
    // in reverse order.
    ShimmerClock shimmer {stand.clock};
    std::unique_ptr<QWidget> window;
    ArchiveSettingsView *view = nullptr;
};

TEST_F(ArchiveTest, aFullPageOffersMoreUntilAnEmptyPageAndASmallerOneOffersNone)
{
    // The server's own next_cursor is not read: 50 objects in all still offer a next page.
    for (const int count : {50, 49}) {
        // Names the count in every failure message, as both passes run the same assertions.
        SCOPED_TRACE(count);
        QStringList seeded;
        for (int i = 0; i < count; ++i)
            seeded << archived("note", QString("Note %1").arg(i));
        // Must not turn up in the rows, or the comparison with the seeded ids fails.
        stand.seedObject("note", "Not archived");
        ArchiveViewModel model(*stand.client, stand.ws, 50);
        // Drops requests recorded earlier, those of the first pass included, so the targets below
        // belong to this model alone.
        stand.cloud->clearReceived();
        ASSERT_TRUE(TestSupport::runTask(model.load()));
        EXPECT_EQ(ids(model.rows()), seeded);
        EXPECT_EQ(model.state(), FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
        // 50 rows fill the page of 50, so more may follow; 49 rows do not, so the archive has
        // ended.
        EXPECT_EQ(model.hasMore(), count == 50);
        // Called in both passes. With 50 objects it fetches an empty page, which ends the paging
        // without an error. With 49 it must send no request at all, which the expected targets
        // confirm.
        ASSERT_TRUE(TestSupport::runTask(model.loadMore()));
        EXPECT_FALSE(model.hasMore());
        EXPECT_EQ(model.rows().size(), count);
        EXPECT_EQ(model.error(), std::nullopt);
        QList<QByteArray> targets;
        for (const LocalCloud::HttpRequest &request : stand.cloud->received())
            targets << request.target;
        const QByteArray base = "/api/workspaces/" + stand.ws.toUtf8() + "/objects?";
        QList<QByteArray> expected {base + "archived=true&limit=50"};
        // The cursor is the id of the last row held, here the fiftieth note.
        if (count == 50)
            expected << base + "archived=true&limit=50&cursor=" + seeded.last().toUtf8();
        EXPECT_EQ(targets, expected);
        // Empties the archive for the next pass, which would otherwise find the first 50 notes as
        // well.
        for (const QString &id : seeded)
            stand.cloud->state().area<LocalCloud::MemoryObjects>().remove(stand.ws, id);
    }
}

TEST_F(ArchiveTest, theFilterNarrowsTheRowsAndDropsHiddenRowsFromTheSelection)
{
    const QString note = archived("note", "Note");
    const QString plan = archived("implementation_plan", "Plan");
    const QString decision = archived("architecture_decision", "Decision");
    const QString other = archived("note", "Other note");
    ArchiveViewModel model(*stand.client, stand.ws, 50);
    ASSERT_TRUE(TestSupport::runTask(model.load()));
    // Each type appears once and in alphabetical order, although a note was archived first and
    // there are two of them.
    EXPECT_EQ(model.availableTypes(),
              (QStringList {"architecture_decision", "implementation_plan", "note"}));
    EXPECT_EQ(model.rows().at(1).kind, MemoryKind::Plan);
    // An id that matches no row is dropped, so the selection never names something the user can't
    // see.
    model.setSelected({note, plan, "not-shown"});
    EXPECT_EQ(model.selected(), (QSet<QString> {note, plan}));
    // The plan is now hidden and leaves the selection, so a restore or delete can't touch a row
    // that is out of sight.
    model.setTypeFilter("note");
    EXPECT_EQ(ids(model.rows()), (QStringList {note, other}));
    EXPECT_EQ(model.selected(), (QSet<QString> {note}));
    model.setTypeFilter(std::nullopt);
    EXPECT_EQ(ids(model.rows()), (QStringList {note, plan, decision, other}));
    // Clearing the filter brings the plan's row back, but not its place in the selection.
    EXPECT_EQ(model.selected(), (QSet<QString> {note}));
}

TEST_F(ArchiveTest, aFailedFirstPageKeepsWhatWasLoadedAndAFailedNextPageCanBeRetried)
{
    // One more than a page, so that a second page with a single row is left to fetch.
    for (int i = 0; i < 51; ++i)
        archived("note", QString("Note %1").arg(i));
    ArchiveViewModel model(*stand.client, stand.ws, 50);
    ASSERT_TRUE(TestSupport::runTask(model.load()));
    model.setSelected({model.rows().first().id});
    const QString objects = "/api/workspaces/" + stand.ws + "/objects";

    // The fault fails one request and is then used up, which lets the retry below succeed with no
    // further setup.
    stand.cloud->faults().add(Fault::status(500, "boom", "Down").on("GET", objects));
    ASSERT_TRUE(TestSupport::runTask(model.loadMore()));
    EXPECT_EQ(model.error(), "Couldn't load more.");
    // A failed page changes neither the rows nor the offer of more, so the same page can be asked
    // for again.
    EXPECT_TRUE(model.hasMore());
    EXPECT_EQ(model.rows().size(), 50);
    // Started without waiting for the end, so the next line can see the error gone while the
    // request is still on its way.
    auto retry = TestSupport::startTask([&]() -> QCoro::Task<bool> {
        co_await model.loadMore();
        co_return true;
    }());
    EXPECT_EQ(model.error(), std::nullopt); // cleared at once
    ASSERT_TRUE(waitUntil([&] { return retry->has_value(); }));
    EXPECT_EQ(model.rows().size(), 51);
    EXPECT_FALSE(model.hasMore());

    stand.cloud->faults().add(Fault::status(404, "not_found", "Gone").on("GET", objects));
    ASSERT_TRUE(TestSupport::runTask(model.load()));
    // The text is the pane's own, not the "Gone" sent by the server.
    EXPECT_EQ(model.state(), FeatureLoadState::serverError("Couldn't load the archive."));
    // All 51 rows and the selected one survive the failed reload, so the user does not lose the
    // list to a passing fault.
    EXPECT_EQ(model.rows().size(), 51);
    EXPECT_EQ(model.selected().size(), 1);
}

TEST(ArchiveBulkResultText, readsTheCountsAndTheFailures)
{
    // Only success and reason vary between the cases; the id is the same everywhere and the other
    // fields stay empty.
    const auto item = [](bool ok, std::optional<QString> reason = std::nullopt) {
        return ArchiveItemResultDTO {"x", ok, std::move(reason), std::nullopt, std::nullopt};
    };
    // A restore reports its number in changed and a purge in deleted, so each case fills the one
    // that fits and leaves the other empty.
    const auto result = [](QList<ArchiveItemResultDTO> results, std::optional<qint64> changed,
                           std::optional<qint64> deleted, qint64 total) {
        return ArchiveBulkResultDTO {std::move(results), changed,     deleted, total,
                                     std::nullopt,       std::nullopt};
    };
    // The number done comes from the server's counts and not from the length of the results: one
    // result with deleted 2 of 2 reads "Deleted 2 items." With neither count given it is 0. If any
    // failure is a key conflict, the sentence counts the conflicts alone: one conflict and one
    // not_found out of 2 give "Restored 0 of 2. 1 fact couldn't be restored". Other reasons, or
    // none, get the general wording.
    const struct
    {
        ArchiveBulkResultDTO result;
        const char *verb;
        const char *text;
    } cases[] {
        {result({item(true)}, 1, std::nullopt, 1), "Restored", "Restored 1 item."},
        {result({item(true), item(true), item(true)}, 3, std::nullopt, 3), "Restored",
         "Restored 3 items."},
        {result({}, std::nullopt, std::nullopt, 0), "Deleted", "Deleted 0 items."},
        {result({item(true)}, std::nullopt, 2, 2), "Deleted", "Deleted 2 items."},
        {result({item(true), item(false, "fact_key_conflict"), item(false, "fact_key_conflict")}, 1,
                std::nullopt, 3),
         "Restored",
         "Restored 1 of 3. 2 facts couldn't be restored — the key is in use by a newer fact."},
        {result({item(false, "fact_key_conflict"), item(false, "not_found")}, 0, std::nullopt, 2),
         "Restored",
         "Restored 0 of 2. 1 fact couldn't be restored — the key is in use by a newer fact."},
        {result({item(false, "not_archived"), item(false)}, 4, std::nullopt, 6), "Deleted",
         "Deleted 4 of 6. 2 couldn't be done."},
    };
    for (const auto &row : cases)
        EXPECT_EQ(ArchiveViewModel::bulkResultText(row.result, row.verb), row.text);
}

TEST_F(ArchivePaneTest, anEmptyArchiveSaysSoWithNoChipsAndNoSelectedGroup)
{
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    EXPECT_EQ(shownText("settings.archiveEmpty"),
              "Nothing archived. Anything you put away shows up here.");
    EXPECT_FALSE(view->chips()->isVisibleTo(view));
    EXPECT_FALSE(child<QPushButton>("settings.archiveRestore")->isVisibleTo(view));
    EXPECT_FALSE(view->list()->isVisibleTo(view));
}

TEST_F(ArchivePaneTest, loadMoreAppearsAfterAFullPageAndGoesWithAnEmptyOne)
{
    // Exactly one full page: the pane can't know yet that nothing follows, so it has to offer
    // more.
    for (int i = 0; i < 50; ++i)
        archived("note", QString("Note %1").arg(i));
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    auto *loadMore = child<QPushButton>("settings.archiveLoadMore");
    ASSERT_TRUE(loadMore->isVisibleTo(view));
    EXPECT_EQ(loadMore->text(), "Load more");
    QTest::mouseClick(loadMore, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !loadMore->isVisibleTo(view); }));
    // The empty page adds no row and counts as the normal end, so no error is shown.
    EXPECT_EQ(view->list()->count(), 50);
    EXPECT_FALSE(child<QWidget>("settings.archiveError")->isVisibleTo(view));
}

TEST_F(ArchivePaneTest, rowsShowTheirAgeAndTheChipsFilterThem)
{
    const QString note = archived("note", "Old note");
    const QString plan = archived("implementation_plan", "Plan");
    const QString odd = archived("release_checklist", "Checklist");
    // Not a readable time, so the row has to show a dash in place of an age.
    object(odd)->insert("archived_at", "yesterday-ish");
    // Done after the objects are stamped and before the pane opens, so 72 hours lie between the
    // two and the ages read 3 days.
    stand.clock.advance(std::chrono::hours(72));
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    ASSERT_EQ(view->list()->count(), 3);
    QStringList ages;
    for (TWText *age : view->list()->findChildren<TWText *>("settings.archiveRowAge"))
        ages << age->text();
    EXPECT_EQ(ages, (QStringList {"3d ago", "3d ago", "—"}));
    // A known type has a label of its own, while an unknown one is made readable from its name:
    // release_checklist becomes "Release checklist".
    EXPECT_EQ(chip("implementation_plan")->text(), "Plan");
    EXPECT_EQ(chip("release_checklist")->text(), "Release checklist");
    EXPECT_FALSE(child<QPushButton>("settings.archiveLoadMore")->isVisibleTo(view));

    // Plain clicks add up: the second row joins the first with no modifier key held.
    clickRow(note);
    clickRow(plan);
    EXPECT_EQ(shownText("settings.archiveSelectedCount"), "2 selected");
    // Hides the note, which falls out of the selection: 2 selected becomes 1.
    QTest::mouseClick(chip("implementation_plan"), Qt::LeftButton);
    EXPECT_EQ(view->model().typeFilter(), "implementation_plan");
    EXPECT_EQ(view->list()->count(), 1);
    EXPECT_EQ(shownText("settings.archiveSelectedCount"), "1 selected");
    EXPECT_TRUE(chip("implementation_plan")->isSelected());
    // The chip of the type in force clears the filter, like "All".
    QTest::mouseClick(chip("implementation_plan"), Qt::LeftButton);
    EXPECT_EQ(view->model().typeFilter(), std::nullopt);
    EXPECT_EQ(view->list()->count(), 3);
    EXPECT_TRUE(chip("all")->isSelected());
    // Only the plan is still selected; the note was dropped when the filter hid it.
    EXPECT_EQ(view->list()->selectedItems().size(), 1);
}

TEST_F(ArchivePaneTest, restoreWithAFactWhoseKeyIsTakenSaysSoAndReloads)
{
    const QString fact = archived("fact", "deploy.region", {{"key", "deploy.region"}});
    const QString note = archived("note", "Note");
    // An active fact now holds the same key, so the server must refuse to restore the archived
    // one.
    stand.seedObject("fact", "deploy.region", QJsonObject {{"key", "deploy.region"}});
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    auto *restore = child<QPushButton>("settings.archiveRestore");
    // With rows but no selection the group is visible and counts 0, while its button stays
    // disabled.
    EXPECT_FALSE(restore->isEnabled());
    EXPECT_EQ(shownText("settings.archiveSelectedCount"), "0 selected");
    clickRow(fact);
    clickRow(note);
    ASSERT_TRUE(restore->isEnabled());
    QTest::mouseClick(restore, Qt::LeftButton);
    // Both conditions are needed: not being busy may hold before the work begins, and a result may
    // appear before the work is over.
    ASSERT_TRUE(waitUntil([&] { return !view->model().busy() && view->model().lastResult(); }));
    EXPECT_EQ(shownText("settings.archiveResult"),
              "Restored 1 of 2. 1 fact couldn't be restored — the key is in use by a newer fact.");
    // The note has left the archive and the refused fact stays listed. The selection is emptied
    // all the same, so trying the fact again means choosing it again.
    EXPECT_EQ(ids(view->model().rows()), QStringList {fact});
    EXPECT_TRUE(view->model().selected().isEmpty());
    EXPECT_FALSE(object(note)->contains("archived_at"));
}

TEST_F(ArchivePaneTest, aPartlyFailedPurgeClosesTheSheetWithItsSummary)
{
    const QString a = archived("note", "A");
    const QString b = archived("note", "B");
    const QString c = archived("bug", "C");
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    // All three are selected while the server still has them archived, so the pane knows nothing
    // of the change that follows.
    for (const QString &id : {a, b, c})
        clickRow(id);
    // Someone restores one meanwhile: the server refuses to purge what is not archived.
    object(c)->remove("archived_at");
    QTest::mouseClick(child<QPushButton>("settings.archivePurge"), Qt::LeftButton);
    ASSERT_TRUE(view->purgeSheet());
    // The button counts the pane's selection, which still includes the restored object.
    EXPECT_EQ(view->purgeSheet()->confirmButton()->text(), "Delete 3 items");
    QTest::keyClicks(view->purgeSheet()->field(), "delete permanently");
    QTest::mouseClick(view->purgeSheet()->confirmButton(), Qt::LeftButton);
    // The sheet pointer turns null once the sheet has closed. A purge that worked in part closes
    // it, and the summary tells the rest.
    ASSERT_TRUE(waitUntil([&] { return !view->purgeSheet(); }));
    EXPECT_EQ(shownText("settings.archiveResult"), "Deleted 2 of 3. 1 couldn't be done.");
    // Two objects are deleted and the third is no longer archived, so the reloaded list is empty
    // although one object lives on.
    EXPECT_EQ(view->list()->count(), 0);
    EXPECT_EQ(object(a), nullptr);
    EXPECT_NE(object(c), nullptr);
}

TEST_F(ArchivePaneTest, aRefusedPurgeKeepsTheSheetOpenAndTheSelection)
{
    const QString a = archived("note", "A");
    // A member may still list and select archived objects; it is the purge that the server
    // refuses.
    setRole("member");
    open();
    ASSERT_TRUE(waitUntil([&] { return loaded(); }));
    clickRow(a);
    QTest::mouseClick(child<QPushButton>("settings.archivePurge"), Qt::LeftButton);
    ASSERT_TRUE(view->purgeSheet());
    EXPECT_EQ(view->purgeSheet()->confirmButton()->text(), "Delete 1 item");
    QTest::keyClicks(view->purgeSheet()->field(), "delete permanently");
    QTest::mouseClick(view->purgeSheet()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->model().error().has_value(); }));
    EXPECT_EQ(shownText("settings.archiveErrorText"), "Couldn't purge the selected items.");
    // The error can appear before the sheet has finished its work, so its end is waited for
    // separately.
    ASSERT_TRUE(waitUntil([&] { return !view->purgeSheet()->isBusy(); }));
    // When the whole request is refused, the sheet and the selection stay as they were, and the
    // user can try again or cancel.
    EXPECT_TRUE(view->purgeSheet()->isVisible());
    EXPECT_EQ(view->model().selected(), QSet<QString> {a});
    EXPECT_NE(object(a), nullptr);
    // Closes the sheet so that it is not still open when the fixture is torn down.
    QTest::mouseClick(view->purgeSheet()->cancelButton(), Qt::LeftButton);
}

} // namespace

} // namespace archive_settings_view_test
