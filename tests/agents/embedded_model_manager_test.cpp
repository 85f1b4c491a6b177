// The on-device model manager against a stand-in of the model hub on 127.0.0.1: downloads into
// the hub-style cache with progress, shared loads, deletion during a download, the tokenizer's
// check, the safe forms of repository ids and listed names, and the clean-up offer's reading of
// the cache.
#include "agents/providers/embedded_model_manager.h"
#include "agents/providers/provider_registry.h"

#include "hub_stand_in.h"
#include "manual_clock.h"
#include "task_runner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace embedded_model_manager_test {

using namespace std::chrono_literals;
using TestSupport::HubStandIn;
using TestSupport::VendorAnswer;
using Kind = EmbeddedModelError::Kind;

namespace {

// SetUp puts this repository on the hub for each test of the fixture. `gemma4` is unknown to the
// hub until a test adds it or sets an answer for it.
const QString gemma2 = QStringLiteral("mlx-community/gemma-2-2b-it-4bit");
const QString gemma4 = QStringLiteral("mlx-community/gemma-4-12B-it-qat-4bit");
// Path below `cacheRoot()`, hence the leading slash. The slash of the repository id becomes two
// hyphens, so `mlx-community/gemma-2-2b-it-4bit` is one folder name, and `main` is the revision.
const QString snapshot
    = QStringLiteral("/models--mlx-community--gemma-2-2b-it-4bit/snapshots/main");

// Every file below `folder`, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    // A folder that does not exist gives an empty list, so callers can check that nothing was
    // written without first asking whether the folder is there.
    QStringList files;
    // Hidden files count too, so a leftover temporary file whose name starts with a dot would show
    // up. Folders are not listed, so empty ones go unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order; sorting lets tests compare with a fixed list.
    files.sort();
    return files;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only: the
// calling test runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    // Opening a file for writing does not create its folders, so the parents are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Gives each test its own temporary home, hub, clock and manager, so no cache or request count
// carries over from one test to the next.
class EmbeddedModels : public testing::Test
{
protected:
    void SetUp() override
    {
        // By now the members, the manager included, are already built. The manager only took the
        // hub's address, so a repository added here is still found by a later load.
        ASSERT_TRUE(home.isValid());
        hub.addRepository(gemma2, HubStandIn::tinyModel());
    }

    // The cache lies two levels below the home, so a file that escapes from it by a step or two
    // still lands where `filesBelow(home.path())` sees it.
    QString cacheRoot() const { return home.path() + "/cache/hub"; }
    std::unique_ptr<EmbeddedModelManager> makeManager()
    {
        // Assigning a new manager to `manager` acts like a restart: loaded models are forgotten,
        // while the files on disk and the hub's counts stay.
        return std::make_unique<EmbeddedModelManager>(time, QUrl(hub.baseURL()),
                                                      HubCache(cacheRoot()));
    }
    ModelResult<EmbeddedModelManager::Container> load(const QString &repoId,
                                                      Hook<void(double)> progress = {})
    {
        // Runs the event loop until the load ends, so it suits answers that come by themselves.
        // Tests that must act in the middle of a load use `startTask` and `waitUntil`.
        return *TestSupport::runTask(manager->container(repoId, std::move(progress)));
    }

    // The order of these members matters. `makeManager()` runs in the initializer of `manager` and
    // reads `home`, `hub` and `time`, so they must be declared above it. Destruction goes the
    // other way: the manager goes first, while the clock and the hub still exist.
    QTemporaryDir home;
    HubStandIn hub;
    TestSupport::ManualClock clock;
    // One clock fills both places, so the manager's time-out moves only when a test calls
    // `advance`.
    ProviderTime time {clock, clock};
    std::unique_ptr<EmbeddedModelManager> manager = makeManager();
};

TEST_F(EmbeddedModels, DownloadsWhatTheModelNeedsWithRisingProgressAndKeepsTheContainer)
{
    EXPECT_FALSE(manager->isDownloaded(gemma2));
    QList<double> progress;
    const ModelResult<EmbeddedModelManager::Container> loaded
        = load(gemma2, [&progress](double fraction) { progress << fraction; });
    ASSERT_TRUE(loaded.ok()) << loaded.error().message().toStdString();
    EXPECT_EQ(loaded.value()->repoId, gemma2);
    EXPECT_EQ(loaded.value()->snapshotFolder, cacheRoot() + snapshot);
    EXPECT_EQ(loaded.value()->configuration.value("model_type"), "gemma2");
    EXPECT_EQ(filesBelow(cacheRoot() + snapshot),
              (QStringList {"config.json", "model.safetensors", "tokenizer.json",
                            "tokenizer_config.json"}))
        << "the read-me is not wanted, and no temporary file is left";
    // Zero requests tell a file that was never asked for from one that was fetched and then
    // dropped.
    EXPECT_EQ(hub.downloads(gemma2, "README.md"), 0);
    EXPECT_TRUE(manager->isDownloaded(gemma2));

    // `last()` below must not be called on an empty list, so this check has to end the test.
    ASSERT_FALSE(progress.isEmpty());
    // Equal neighbours pass: a fraction may be reported twice, but may not fall.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(
        std::any_of(progress.begin(), progress.end(), [](double f) { return f > 0.0 && f < 1.0; }));

    const int requests = hub.requestCount();
    QCoro::Task<ModelResult<EmbeddedModelManager::Container>> again = manager->container(gemma2);
    // The task is checked before the event loop runs again, so it must have finished without
    // suspending. A load that went back to the hub or waited for an event would fail here.
    EXPECT_TRUE(again.isReady()) << "a loaded model comes back at once";
    const ModelResult<EmbeddedModelManager::Container> second
        = *TestSupport::runTask(std::move(again));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), loaded.value());
    EXPECT_EQ(hub.requestCount(), requests);
}

TEST_F(EmbeddedModels, ASizeNoIntegerHoldsIsAnUnknownSizeSoAFileAlreadyThereIsKept)
{
    // The first load puts real files in the cache and fetches the weights once. The second load is
    // measured against that count.
    ASSERT_TRUE(load(gemma2).ok());
    ASSERT_EQ(hub.downloads(gemma2, "model.safetensors"), 1);
    QJsonArray siblings;
    // 1e300 is far above the largest 64-bit integer, about 9.2e18, so no file size can hold it.
    // Taken as a real size it would never match the file on disk, and the weights would be fetched
    // again.
    for (const QString &name : HubStandIn::tinyModel().keys())
        siblings.append(QJsonObject {{"rfilename", name}, {"size", 1e300}});
    hub.answerListing(gemma2,
                      VendorAnswer::json(QJsonObject {
                          {"id", gemma2}, {"sha", "0123abcd"}, {"siblings", siblings}}));
    // The old manager would answer from memory and never read the new listing.
    manager = makeManager();
    QList<double> progress;
    const ModelResult<EmbeddedModelManager::Container> again
        = load(gemma2, [&progress](double fraction) { progress << fraction; });
    ASSERT_TRUE(again.ok()) << again.error().message().toStdString();
    EXPECT_EQ(hub.listings(gemma2), 2);
    EXPECT_EQ(hub.downloads(gemma2, "model.safetensors"), 1) << "kept, not fetched again";
    // The fraction still ends at 1.0, though no size is known and the weights are not fetched.
    EXPECT_EQ(progress.last(), 1.0);
}

TEST_F(EmbeddedModels, TwoCallersAtOnceShareOneDownloadAndOnlyTheFirstSeesProgress)
{
    int firstReports = 0;
    int secondReports = 0;
    auto first = TestSupport::startTask(
        manager->container(gemma2, [&firstReports](double) { ++firstReports; }));
    auto second = TestSupport::startTask(
        manager->container(gemma2, [&secondReports](double) { ++secondReports; }));
    // Both calls are made before either is waited for, so the second finds the first still under
    // way and joins it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first->has_value() && second->has_value(); }));
    ASSERT_TRUE((*first)->ok());
    ASSERT_TRUE((*second)->ok());
    EXPECT_EQ((*first)->value(), (*second)->value());
    EXPECT_EQ(hub.listings(gemma2), 1);
    EXPECT_EQ(hub.downloads(gemma2, "model.safetensors"), 1);
    EXPECT_GT(firstReports, 0);
    // The hook of a caller that joins a running download is not called; it gets the result alone.
    EXPECT_EQ(secondReports, 0);
}

TEST_F(EmbeddedModels, DeletingDuringADownloadCancelsItLeavesNothingAndALaterCallStartsAgain)
{
    // The weights' first kilobyte arrives, then nothing more for an hour.
    hub.answerFile(gemma2, "model.safetensors",
                   VendorAnswer::inChunks({QByteArray(1000, 'w'), QByteArray(5000, 'w')}, 1h));
    double progress = 0;
    auto waiting = TestSupport::startTask(
        manager->container(gemma2, [&progress](double fraction) { progress = fraction; }));
    const QString folder = cacheRoot() + snapshot;
    // 1000 of the 6000 bytes of weights are a sixth, about 0.17. A fraction above 0.1 and below
    // 0.5 therefore means the transfer has begun and now hangs with a part of the file written.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return progress > 0.1; }))
        << "the weights' first kilobyte is written";
    EXPECT_LT(progress, 0.5);

    // The delete returns with no error even though the load is still running; the waiting caller
    // learns of it through its own result.
    EXPECT_EQ(manager->deleteModel(gemma2), std::nullopt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return waiting->has_value(); }));
    ASSERT_FALSE((*waiting)->ok());
    EXPECT_EQ((*waiting)->error().kind, Kind::Cancelled);
    // Gives a late write of the cancelled download time to run. If one made the folder again, the
    // next check would find it.
    TestSupport::processEventsFor(50ms);
    EXPECT_FALSE(QFileInfo::exists(cacheRoot() + "/models--mlx-community--gemma-2-2b-it-4bit"));
    EXPECT_FALSE(manager->isDownloaded(gemma2));

    // Replaces the slow answer, or the next load would hang in the same place.
    hub.answerFile(gemma2, "model.safetensors",
                   VendorAnswer {200, QByteArray(6000, 'w'), VendorAnswer::Way::Whole, {}, 0ms});
    const ModelResult<EmbeddedModelManager::Container> fresh = load(gemma2);
    ASSERT_TRUE(fresh.ok()) << fresh.error().message().toStdString();
    // The second listing shows that the later call began a new download instead of joining the
    // cancelled one.
    EXPECT_EQ(hub.listings(gemma2), 2);
    EXPECT_EQ(QFileInfo(folder + "/model.safetensors").size(), 6000);
}

TEST_F(EmbeddedModels, DeletingALoadedModelForgetsItAndRemovesItsFiles)
{
    ASSERT_TRUE(load(gemma2).ok());
    EXPECT_EQ(manager->deleteModel(gemma2), std::nullopt);
    EXPECT_FALSE(manager->isDownloaded(gemma2));
    EXPECT_FALSE(QFileInfo::exists(cacheRoot() + "/models--mlx-community--gemma-2-2b-it-4bit"));
    EXPECT_EQ(manager->deleteModel(gemma2), std::nullopt) << "a missing folder is no error";
    // An id that does not parse names no folder, so deleting it also ends without an error.
    EXPECT_EQ(manager->deleteModel("no-slash"), std::nullopt);
    ASSERT_TRUE(load(gemma2).ok());
    EXPECT_EQ(hub.listings(gemma2), 2) << "deleted from memory too";
}

TEST_F(EmbeddedModels, FilesAlreadyInTheCacheAreReused)
{
    ASSERT_TRUE(load(gemma2).ok());
    manager = makeManager();
    ASSERT_TRUE(load(gemma2).ok());
    // The listing is asked for once by each manager, as the names and sizes come from the hub. The
    // files themselves are fetched once in all, as the next two counts show.
    EXPECT_EQ(hub.listings(gemma2), 2);
    EXPECT_EQ(hub.downloads(gemma2, "model.safetensors"), 1);
    EXPECT_EQ(hub.downloads(gemma2, "config.json"), 1);
}

TEST_F(EmbeddedModels, ATokenizerWithoutAChatTemplateFailsTheLoadAndCachesNothing)
{
    HubStandIn::Files files = HubStandIn::tinyModel();
    // Valid JSON with a token but no chat template, so the load fails on the tokenizer's content
    // and not on a file that is missing or unreadable.
    files["tokenizer_config.json"] = R"({"bos_token":"<bos>"})";
    hub.addRepository(gemma4, files);
    const ModelResult<EmbeddedModelManager::Container> loaded = load(gemma4);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error().kind, Kind::MissingChatTemplate);
    EXPECT_EQ(loaded.error().message(), "The model's tokenizer has no chat template.");
    EXPECT_FALSE(load(gemma4).ok());
    EXPECT_EQ(hub.listings(gemma4), 2) << "a failed load is not kept";
}

TEST_F(EmbeddedModels, HubFailuresReachTheCallerAndLeaveNoPartialFile)
{
    hub.answerListing(gemma4, VendorAnswer::withStatus(401));
    const ModelResult<EmbeddedModelManager::Container> refused = load(gemma4);
    ASSERT_FALSE(refused.ok());
    // A reply with an error status gives `Hub`; a connection that breaks while the body arrives,
    // as below, gives `Network`.
    EXPECT_EQ(refused.error().kind, Kind::Hub);
    EXPECT_EQ(refused.error().message(),
              "The hub answered 401 for the file list of mlx-community/gemma-4-12B-it-qat-4bit.");

    hub.answerFile(gemma2, "model.safetensors", VendorAnswer::closeMidBody());
    const ModelResult<EmbeddedModelManager::Container> cut = load(gemma2);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().kind, Kind::Network);
    // `filter` matches part of a name, so a temporary file named after the weights with something
    // added is found as well.
    EXPECT_TRUE(filesBelow(cacheRoot() + snapshot).filter("model.safetensors").isEmpty());
    EXPECT_FALSE(manager->isDownloaded(gemma4));
}

TEST_F(EmbeddedModels, ASilentHubTimesOutOnTheClock)
{
    hub.answerListing(gemma2, VendorAnswer::silent());
    auto waiting = TestSupport::startTask(manager->container(gemma2));
    // The request must have reached the hub before the clock moves; time advanced earlier would
    // not count towards its time-out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hub.listings(gemma2) == 1; }));
    clock.advance(TallowinKit::Milliseconds(59'000));
    // Lets a time-out that fired too early reach the caller. 59 seconds must not be enough.
    TestSupport::processEventsFor(20ms);
    EXPECT_FALSE(waiting->has_value());
    // 59,000 and 1,000 ms make 60 seconds, the point at which the load has to give up.
    clock.advance(TallowinKit::Milliseconds(1'000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return waiting->has_value(); }));
    ASSERT_FALSE((*waiting)->ok());
    EXPECT_EQ((*waiting)->error(),
              (EmbeddedModelError {Kind::Network, "The hub stopped answering."}));
}

// A manager that goes with a load still waiting on the hub ends it there and then, as
// cancelled, rather than leaving the caller's coroutine suspended for ever.
TEST_F(EmbeddedModels, AManagerThatGoesEndsAWaitingLoadAsCancelled)
{
    hub.answerListing(gemma2, VendorAnswer::silent());
    auto waiting = TestSupport::startTask(manager->container(gemma2));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hub.listings(gemma2) == 1; }));
    manager.reset();
    // There is no `waitUntil` here on purpose: the caller has to be resumed while the manager is
    // being destroyed, as no event runs in between.
    ASSERT_TRUE(waiting->has_value()) << "ended as the manager went";
    ASSERT_FALSE((*waiting)->ok());
    EXPECT_EQ((*waiting)->error().kind, Kind::Cancelled);
}

// --- ids and names that would leave the cache ------------------------------------------------

class UnsafeRepositoryIds
    : public EmbeddedModels
    , public testing::WithParamInterface<const char *>
{
};

TEST_P(UnsafeRepositoryIds, FailBeforeAnyRequestAndTouchNothing)
{
    const QString id = GetParam();
    const ModelResult<EmbeddedModelManager::Container> loaded = load(id);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), (EmbeddedModelError {Kind::InvalidRepository, id}));
    // The id is refused before it becomes part of an address, so the hub sees nothing.
    EXPECT_EQ(hub.requestCount(), 0);
    EXPECT_FALSE(manager->isDownloaded(id));
    // A folder the id would name, were it read as a path, survives a delete.
    writeFile(home.path() + "/x/config.json", "{}");
    EXPECT_EQ(manager->deleteModel(id), std::nullopt);
    // The whole home is listed, not just the cache: the file outside has survived, and neither the
    // load nor the delete has written another.
    EXPECT_EQ(filesBelow(home.path()), (QStringList {"x/config.json"}));
}

// The ids have too few or too many segments, an empty segment, a segment made of dots alone, or a
// character such as a space, a backslash or a percent sign.
INSTANTIATE_TEST_SUITE_P(Ids, UnsafeRepositoryIds,
                         testing::Values("a/../../x", "../x", "a/b/c", "x", "", "/x", "a/", "./x",
                                         "a/..", "a b/c", "a/b\\c", "a/b%2F..", "..\\x/y"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             // Test names may hold letters, digits and underscores, which these
                             // ids do not keep to, so the index names the case.
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(EmbeddedModels, AListedNameOutsideTheSnapshotFailsTheDownloadBeforeAnythingIsWritten)
{
    // In `a/../../evil.json` the first `..` cancels `a` and the second leaves the snapshot folder,
    // so checking only how the name starts would miss it.
    for (const char *name : {"../../evil.json", "/tmp/evil.json", "a/../../evil.json"}) {
        HubStandIn::Files files = HubStandIn::tinyModel();
        files[name] = "{}";
        hub.addRepository(gemma4, files);
        manager = makeManager();
        const ModelResult<EmbeddedModelManager::Container> loaded = load(gemma4);
        ASSERT_FALSE(loaded.ok()) << name;
        EXPECT_EQ(loaded.error(), (EmbeddedModelError {Kind::UnsafeFileName, name}));
        EXPECT_TRUE(filesBelow(home.path()).isEmpty()) << name;
        // `config.json` is a good name in the same listing and still is not fetched: the names are
        // checked before the first download starts.
        EXPECT_EQ(hub.downloads(gemma4, "config.json"), 0) << name;
    }
}

TEST(HubRepositoryIds, ParseIntoTwoSafeSegments)
{
    const std::optional<HubRepositoryId> parsed = HubRepositoryId::parse(gemma2);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->nameSpace, "mlx-community");
    EXPECT_EQ(parsed->name, "gemma-2-2b-it-4bit");
    EXPECT_EQ(parsed->text(), gemma2);
    EXPECT_TRUE(HubRepositoryId::parse("a.b/c_d-1.0"));
    // Compare `a/..` above, which is refused: a segment may contain dots, but may not consist of
    // `..`.
    EXPECT_TRUE(HubRepositoryId::parse("..a/b..")) << "dots inside a segment are fine";
}

TEST(HubFileNames, PatternsAndSafeNames)
{
    EXPECT_TRUE(HubClient::matchesPattern("model.safetensors", "*.safetensors"));
    // The star also matches a slash, so files in subfolders are found.
    EXPECT_TRUE(HubClient::matchesPattern("sub/model-00001.safetensors", "*.safetensors"));
    EXPECT_FALSE(HubClient::matchesPattern("model.safetensors.index", "*.safetensors"));
    EXPECT_TRUE(HubClient::matchesPattern("config.json", "config.json"));
    EXPECT_FALSE(HubClient::matchesPattern("x.json", "config.json"));
    EXPECT_TRUE(HubClient::matchesPattern("a.b.c", "a*b*c"));
    // The pattern needs two letters b after the a. A matcher that used the single b twice would
    // wrongly accept this.
    EXPECT_FALSE(HubClient::matchesPattern("ab", "a*b*b"));
    EXPECT_TRUE(isSafeHubFileName("sub/model.safetensors"));
    // A listed name must be a relative path with forward slashes and without empty, `.` or `..`
    // parts.
    for (const char *unsafe : {"", "/abs", "../x", "a/../b", "a//b", "./a", "a/.", "a\\b"})
        EXPECT_FALSE(isSafeHubFileName(unsafe)) << unsafe;
}

// --- what is on disk -------------------------------------------------------------------------

TEST_F(EmbeddedModels, DownloadedMeansASnapshotHoldingAConfiguration)
{
    const HubCache &cache = manager->cache();
    writeFile(cacheRoot() + "/models--mlx-community--gemma-4-12B-it-qat-4bit/snapshots/main/x.json",
              "{}");
    EXPECT_FALSE(cache.isDownloaded(gemma4)) << "snapshots, but no config.json in any";
    // The configuration lies under `abc`, not `main`: a snapshot of another revision is enough.
    writeFile(cacheRoot()
                  + "/models--mlx-community--gemma-4-12B-it-qat-4bit/snapshots/abc/config.json",
              "{}");
    EXPECT_TRUE(cache.isDownloaded(gemma4));
    EXPECT_FALSE(cache.isDownloaded("mlx-community"));
}

TEST_F(EmbeddedModels, TheCleanUpOfferListsOtherDownloadedCatalogueModelsOnly)
{
    const QString coordinator = EmbeddedModelInfo::catalog().first().repoId;
    // The folders are written in an order that differs from the catalogue's, so the expected lists
    // below cannot come out right by following the order of writing.
    for (const QString &id : {gemma2, gemma4, coordinator, QStringLiteral("someone/else")}) {
        const HubRepositoryId repository = *HubRepositoryId::parse(id);
        writeFile(manager->cache().snapshotFolder(repository, "main") + "/config.json", "{}");
    }
    const auto ids = [](const QList<EmbeddedModelInfo> &rows) {
        QStringList out;
        for (const EmbeddedModelInfo &row : rows)
            out << row.repoId;
        return out;
    };
    EXPECT_EQ(ids(EmbeddedModelCleanupOffer::othersDownloaded(gemma4, manager->cache())),
              (QStringList {coordinator, gemma2}))
        << "in catalogue order, never the kept model, never one outside the catalogue";
    // The kept id is not in the catalogue, so nothing is left out and the three catalogue models
    // are listed.
    EXPECT_EQ(ids(EmbeddedModelCleanupOffer::othersDownloaded("someone/else", manager->cache())),
              (QStringList {coordinator, gemma4, gemma2}));
    // The id in the middle does not parse. The delete passes over it and still removes `gemma4`
    // after it.
    manager->deleteModels({coordinator, "a/../..", gemma4});
    EXPECT_EQ(ids(EmbeddedModelCleanupOffer::othersDownloaded("someone/else", manager->cache())),
              (QStringList {gemma2}));
}

} // namespace

} // namespace embedded_model_manager_test
