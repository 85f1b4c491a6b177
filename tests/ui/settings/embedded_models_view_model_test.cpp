// The on-device card's model over the real model manager, downloading from the hub stand-in
// into a temporary cache: its rows, a download with its progress, a failed one, and each answer
// to the offer to free disk space.
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/hub_cache.h"
#include "agents/providers/provider_http.h"
#include "ui/settings/models/embedded_models_view_model.h"

#include "hub_stand_in.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace embedded_models_view_model_test {

using TestSupport::HubStandIn;
using TestSupport::waitUntil;

namespace {

// Tests pick models by position, so the catalogue needs at least four entries. The view model's
// rows have to keep the same order, because a test compares row i with entry i.
const EmbeddedModelInfo &catalogRow(int index)
{
    return EmbeddedModelInfo::catalog().at(index);
}

} // namespace

// Members are declared in dependency order: the manager takes the hub's address and the cache path
// when it is built, and the view model takes the manager. Destruction runs in reverse, so each
// goes before what it uses.
class EmbeddedModelsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Two catalogue models the hub serves; the others it does not know.
        hub.addRepository(catalogRow(1).repoId, HubStandIn::tinyModel());
        // Entries 1 and 2 are served from the start. One test adds entry 0 itself, and entry 3
        // stays unknown to the hub so that its download fails.
        hub.addRepository(catalogRow(2).repoId, HubStandIn::tinyModel());
    }

    const EmbeddedModelsViewModel::Row &rowOf(const QString &repoId) const
    {
        for (const EmbeddedModelsViewModel::Row &row : vm.rows()) {
            if (row.info.repoId == repoId)
                return row;
        }
        // Static, so the returned reference outlives the call. An id without a row gives a default
        // row rather than a failure, which is why the tests call reload() before they look rows
        // up.
        static const EmbeddedModelsViewModel::Row none;
        return none;
    }

    // Downloads the catalogue row through the model and waits for its end.
    bool downloaded(int index)
    {
        // The wait works only because download() marks the row as downloading before it returns. A
        // true result says that the download ended, not that it succeeded: entry 3 gives true and
        // then an error.
        vm.download(catalogRow(index).repoId);
        return waitUntil([&] { return !rowOf(catalogRow(index).repoId).downloading; });
    }

    QTemporaryDir home;
    HubStandIn hub;
    TestSupport::ManualClock clock;
    EmbeddedModelManager manager {ProviderTime {clock, clock}, QUrl(hub.baseURL()),
                                  HubCache(home.path() + "/hub")};
    EmbeddedModelsViewModel vm {manager};
};

TEST_F(EmbeddedModelsTest, TheRowsFollowTheCatalogueAndTheCache)
{
    EXPECT_TRUE(vm.rows().isEmpty()) << "until the card is shown";
    // Fills the cache through the manager, behind the view model's back, so the installed flag
    // seen below can only come from reload() reading the cache.
    ASSERT_TRUE(TestSupport::runTask(manager.container(catalogRow(2).repoId))->ok());
    vm.reload();
    ASSERT_EQ(vm.rows().size(), EmbeddedModelInfo::catalog().size());
    for (int i = 0; i < vm.rows().size(); ++i) {
        const EmbeddedModelsViewModel::Row &row = vm.rows().at(i);
        EXPECT_EQ(row.info, catalogRow(i));
        EXPECT_EQ(row.installed, i == 2) << row.info.repoId.toStdString();
        EXPECT_FALSE(row.downloading);
        EXPECT_EQ(row.progress, 0);
    }
}

TEST_F(EmbeddedModelsTest, ADownloadReportsRisingProgressAndEndsInstalled)
{
    vm.reload();
    const QString repo = catalogRow(1).repoId;
    QList<double> seen;
    // Connected before the download starts, so the first change is recorded too. The handler reads
    // the row's progress at the moment of each signal.
    QObject::connect(&vm, &EmbeddedModelsViewModel::rowsChanged, &vm,
                     [&] { seen << rowOf(repo).progress; });
    vm.download(repo);
    EXPECT_TRUE(rowOf(repo).downloading);
    EXPECT_TRUE(waitUntil([&] { return rowOf(repo).installed; }));
    EXPECT_FALSE(rowOf(repo).downloading);
    EXPECT_EQ(vm.error(), std::nullopt);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Waited for separately, since the row may turn installed before its last progress value
    // arrives.
    EXPECT_TRUE(waitUntil([&] { return rowOf(repo).progress == 1.0; }));
}

TEST_F(EmbeddedModelsTest, AFailedDownloadSaysSoAndTheNextOneClearsIt)
{
    vm.reload();
    QSignalSpy errors(&vm, &EmbeddedModelsViewModel::errorChanged);
    ASSERT_TRUE(downloaded(3)) << "a model the hub does not serve";
    EXPECT_EQ(vm.error(), "Download failed.");
    EXPECT_FALSE(rowOf(catalogRow(3).repoId).installed);
    vm.download(catalogRow(1).repoId);
    // Checked without running the event loop: starting a download clears the old error at once,
    // not when the new one ends.
    EXPECT_EQ(vm.error(), std::nullopt);
    // One change set the message and one cleared it.
    EXPECT_EQ(errors.count(), 2);
}

TEST_F(EmbeddedModelsTest, ARepositoryOutsideTheCatalogueStartsNothing)
{
    vm.reload();
    const QList<EmbeddedModelsViewModel::Row> before = vm.rows();
    const int requests = hub.requestCount();
    vm.download("someone/else");
    // Progress for an id without a row has to be dropped rather than add a row.
    vm.setProgress(0.5, "someone/else");
    EXPECT_EQ(vm.rows(), before);
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(EmbeddedModelsTest, KeepAllStartsThePendingDownloadAndDeletesNothing)
{
    vm.reload();
    ASSERT_TRUE(downloaded(2));
    // The offer names the model that is wanted and lists those that may be deleted for it. The
    // second argument is the download held back until the offer is answered.
    vm.offerCleanup({catalogRow(1).repoId, {catalogRow(2)}}, catalogRow(1).repoId);
    EXPECT_TRUE(vm.cleanupOffer());
    vm.resolveCleanup(false);
    EXPECT_EQ(vm.cleanupOffer(), std::nullopt);
    EXPECT_TRUE(rowOf(catalogRow(1).repoId).downloading);
    EXPECT_TRUE(waitUntil([&] { return rowOf(catalogRow(1).repoId).installed; }));
    EXPECT_TRUE(manager.isDownloaded(catalogRow(2).repoId));
}

TEST_F(EmbeddedModelsTest, DeletingOthersRemovesExactlyThemReloadsAndThenDownloads)
{
    vm.reload();
    // Entry 0 is installed but left out of the offer, so it shows that deletion keeps to the
    // offered list.
    hub.addRepository(catalogRow(0).repoId, HubStandIn::tinyModel());
    ASSERT_TRUE(downloaded(0));
    ASSERT_TRUE(downloaded(2));
    vm.offerCleanup({catalogRow(1).repoId, {catalogRow(2)}}, catalogRow(1).repoId);
    // Connected after the offer and before the answer, so the first value recorded belongs to the
    // first row change that resolveCleanup() causes. False there means entry 2 was already gone by
    // then.
    QList<bool> installedAtReload;
    QObject::connect(&vm, &EmbeddedModelsViewModel::rowsChanged, &vm,
                     [&] { installedAtReload << rowOf(catalogRow(2).repoId).installed; });
    vm.resolveCleanup(true);
    EXPECT_FALSE(manager.isDownloaded(catalogRow(2).repoId));
    EXPECT_TRUE(manager.isDownloaded(catalogRow(0).repoId)) << "not in the offer";
    ASSERT_FALSE(installedAtReload.isEmpty());
    EXPECT_FALSE(installedAtReload.first()) << "the rows were reloaded before the download";
    EXPECT_TRUE(rowOf(catalogRow(1).repoId).downloading);
    EXPECT_TRUE(waitUntil([&] { return !rowOf(catalogRow(1).repoId).downloading; }));
    EXPECT_TRUE(rowOf(catalogRow(1).repoId).installed);
}

TEST_F(EmbeddedModelsTest, KeepAllWithNothingPendingOnlyClearsTheOffer)
{
    vm.reload();
    const QList<EmbeddedModelsViewModel::Row> before = vm.rows();
    QSignalSpy offers(&vm, &EmbeddedModelsViewModel::cleanupOfferChanged);
    vm.offerCleanup({catalogRow(1).repoId, {catalogRow(2)}}, std::nullopt);
    vm.resolveCleanup(false);
    EXPECT_EQ(vm.cleanupOffer(), std::nullopt);
    EXPECT_EQ(vm.rows(), before);
    // One change for making the offer, one for clearing it.
    EXPECT_EQ(offers.count(), 2);

    // This time a download is pending. If the dismissal left it in place, the later answer would
    // start entry 1 and its row would differ from the saved copy.
    vm.offerCleanup({catalogRow(1).repoId, {catalogRow(2)}}, catalogRow(1).repoId);
    vm.dismissCleanup();
    vm.resolveCleanup(false);
    EXPECT_EQ(vm.rows(), before) << "a dismissal starts nothing, not even later";
}

} // namespace embedded_models_view_model_test
