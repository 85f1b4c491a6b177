// The CLI catalog store against the real login shell running the fake CLIs and the stand-in
// serving the catalog: the version probes, the request, what replaces the built-in catalog,
// the throttle, and the tools' own model lists.
#include "teams/catalog/cli_catalog_store.h"

#include "agents/adapters/cli_invoke.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "persona_catalog.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace cli_catalog_store_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using TestSupport::FakeCliFolder;
using TestSupport::ManualClock;
using TestSupport::waitUntil;

// A served catalog with one kind, told apart from the built-in one by its version.
QJsonObject servedCatalog(const QString &version = QStringLiteral("served-1"))
{
    CLICatalog catalog;
    catalog.version = version;
    catalog.kinds.insert(QStringLiteral("claude"),
                         CLICatalogKind {{{QStringLiteral("opus"), QStringLiteral("Opus"),
                                           std::nullopt, std::nullopt}},
                                         {},
                                         std::nullopt});
    return encodeCLICatalog(catalog);
}

class CLICatalogStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Pins the shell, so that the results do not depend on the SHELL set on the machine that
        // runs the tests.
        TestSupport::setTestEnv("SHELL", "/bin/bash");
        cloud = LocalCloudServer::start();
        // The lines below dereference the server, so a failed start has to end the setup here.
        ASSERT_TRUE(cloud);
        // The base URL has a path of its own: the catalog path goes after it.
        store = std::make_unique<CLICatalogStore>(
            QUrl(cloud->baseUrl().toString() + QStringLiteral("/")), network,
            [this](QString line,
                   TallowinKit::Milliseconds timeout) -> QCoro::Task<CLIInvoke::CaptureResult> {
                // The command is recorded before it runs and counted after it returns. A hanging
                // probe is therefore already in lines while finishedRuns is still 0, which the
                // deadline test relies on.
                lines.append(line);
                const CLIInvoke::CaptureResult result
                    = co_await invoke.captureStatus(line, timeout);
                ++finishedRuns;
                co_return result;
            },
            clock);
    }

    // Takes the name of the program, not of the kind: "cursor-agent" here, but "cursor" when the
    // store is asked for a version.
    void uninstall(const QString &persona) { QFile::remove(cli.programPath(persona)); }
    void serve(const QJsonObject &catalog)
    {
        cloud->state().area<LocalCloud::PersonaCatalog>().cliCatalog = catalog;
    }
    QList<LocalCloud::HttpRequest> catalogRequests() const
    {
        // Compares the path without its query, so requests with and without versions are both
        // counted. The full text, query included, is in target.
        QList<LocalCloud::HttpRequest> requests;
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path == QLatin1String("/api/cli-catalog"))
                requests.append(request);
        }
        return requests;
    }
    // Starts a refresh and waits until its fetch ended.
    void refreshAndWait()
    {
        // The spy has to exist before the refresh starts, or an early signal would be missed.
        QSignalSpy finished(store.get(), &CLICatalogStore::fetchFinished);
        store->refreshIfStale();
        // A refresh that was held off fails here at once instead of running into the 30 second
        // wait, so calling this helper also checks that the throttle let the refresh through.
        ASSERT_TRUE(store->isFetching());
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    }

    // Members are destroyed in reverse order, so the store goes before the server, network,
    // invoker and clock it works with. Keep it declared after them.
    FakeCliFolder cli;
    ManualClock clock;
    CLIInvoke invoke {clock};
    QNetworkAccessManager network;
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<CLICatalogStore> store;
    QStringList lines;
    int finishedRuns = 0;
};

TEST_F(CLICatalogStoreTest, ProbesTheToolsInOrderAndSendsTheInstalledVersions)
{
    // Gives two tools versions of their own. The one behind "agy" keeps the fake's default, 1.2.3,
    // and is sent under the key "antigravity".
    cli.setScenario("claude", "version = 2.1.300");
    cli.setScenario("codex", "version = 0.155.0");
    uninstall("cursor-agent");
    serve(servedCatalog());

    refreshAndWait();

    // The removed cursor-agent is still probed, as its absence shows only when the command fails.
    // Four commands run, but three versions reach the query.
    EXPECT_EQ(lines,
              QStringList({"'claude' --version", "'codex' --version", "'cursor-agent' --version",
                           "'agy' --version"}));
    const auto requests = catalogRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().target,
              "/api/cli-catalog?claude=2.1.300&codex=0.155.0&antigravity=1.2.3");
    // The catalog is asked for without an authorization header.
    EXPECT_TRUE(requests.first().header("authorization").isEmpty());
    EXPECT_EQ(store->catalog().version, "served-1");
    EXPECT_EQ(store->installedVersion("codex"), "0.155.0");
    EXPECT_EQ(store->installedVersion("cursor"), std::nullopt);
    EXPECT_FALSE(store->isFetching());
}

TEST_F(CLICatalogStoreTest, WithNoToolInstalledTheRequestCarriesNoQuery)
{
    // With the programs gone all four probes fail, and the fetch must still go on to the request.
    for (const QString &persona : QStringList {"claude", "codex", "cursor-agent", "agy"})
        uninstall(persona);
    serve(servedCatalog());

    refreshAndWait();

    ASSERT_EQ(catalogRequests().size(), 1);
    // An exact match, so a bare "?" left at the end would fail as well.
    EXPECT_EQ(catalogRequests().first().target, "/api/cli-catalog");
    EXPECT_EQ(store->catalog().version, "served-1");
    EXPECT_EQ(store->installedVersion("claude"), std::nullopt);
}

// One way for the server to give no usable catalog. The name becomes the end of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct RefusedReply
{
    const char *name;
    std::function<void(LocalCloudServer &)> arrange;
};

class RefusedCatalogTest
    : public CLICatalogStoreTest
    , public testing::WithParamInterface<RefusedReply>
{
};

TEST_P(RefusedCatalogTest, KeepsThePreviousCatalogAndTriesAgainNextTime)
{
    // Runs after the inherited SetUp, so the server is up, and before the first refresh, so the
    // fault is in place when the request comes.
    GetParam().arrange(*cloud);

    refreshAndWait();
    EXPECT_EQ(store->catalog(), CLICatalog::builtIn());

    // Nothing was applied, so nothing throttles the next try.
    refreshAndWait();
    // The clock was not moved between the two tries, so the second one shows that a refused reply
    // does not start the interval. Just the number of requests is checked, not what the second
    // reply brought.
    EXPECT_EQ(catalogRequests().size(), 2);
}

QJsonObject withoutKey(QJsonObject catalog, const QStringList &path)
{
    // Removes catalog.kinds.claude.<path...> from the served catalog.
    QJsonObject kinds = catalog.value("kinds").toObject();
    // JSON values are copies, so a change in an inner object is lost unless each level is put back
    // into the one above: model, models, claude, kinds, catalog.
    QJsonObject claude = kinds.value("claude").toObject();
    // The first entry of the path picks the case: "label" strips the first model, and anything
    // else strips effortStyle from a launch spec.
    if (path.first() == "label") {
        QJsonArray models = claude.value("models").toArray();
        QJsonObject first = models.first().toObject();
        first.remove("label");
        models.replace(0, first);
        claude.insert("models", models);
    } else {
        // The served catalog has no launch spec, so a complete one is encoded first. The missing
        // key is then the one thing wrong with it.
        QJsonObject launch = encodeLaunchSpec(LaunchSpec::bundledDefault("claude"));
        launch.remove("effortStyle");
        claude.insert("launch", launch);
    }
    kinds.insert("claude", claude);
    catalog.insert("kinds", kinds);
    return catalog;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, RefusedCatalogTest,
    testing::Values(
        RefusedReply {"NotModified",
                      [](LocalCloudServer &c) {
                          // A good catalog is set as well, so if the fault did not take effect the
                          // store would change its catalog and the test would fail.
                          c.state().area<LocalCloud::PersonaCatalog>().cliCatalog = servedCatalog();
                          c.faults().add(Fault::reply(304, {}).on("GET", "/api/cli-catalog"));
                      }},
        RefusedReply {"NotFound", [](LocalCloudServer &) {}},
        RefusedReply {"ServerError",
                      [](LocalCloudServer &c) {
                          c.state().area<LocalCloud::PersonaCatalog>().cliCatalog = servedCatalog();
                          c.faults().add(
                              Fault::status(500, "internal", "boom").on("GET", "/api/cli-catalog"));
                      }},
        RefusedReply {"MalformedBody",
                      [](LocalCloudServer &c) {
                          // The status says success but the JSON breaks off, so the refusal has to
                          // come from reading the body.
                          c.faults().add(
                              Fault::reply(200, "{\"data\": ").on("GET", "/api/cli-catalog"));
                      }},
        RefusedReply {"OptionWithoutLabel",
                      [](LocalCloudServer &c) {
                          // One option without its label is enough to refuse the whole catalog;
                          // the store does not keep the remaining parts.
                          c.state().area<LocalCloud::PersonaCatalog>().cliCatalog
                              = withoutKey(servedCatalog(), {"label"});
                      }},
        RefusedReply {"LaunchWithoutEffortStyle",
                      [](LocalCloudServer &c) {
                          c.state().area<LocalCloud::PersonaCatalog>().cliCatalog
                              = withoutKey(servedCatalog(), {"effortStyle"});
                      }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CLICatalogStoreTest, ASuccessHoldsRefreshesOffForHalfAnHour)
{
    serve(servedCatalog());
    refreshAndWait();
    ASSERT_EQ(catalogRequests().size(), 1);

    // Ten minutes after the success is still inside the interval, so the call must return without
    // starting a fetch.
    clock.advance(10min);
    store->refreshIfStale();
    EXPECT_FALSE(store->isFetching());

    // A wall clock set back does not hold refreshes off: the interval runs on monotonic time.
    clock.setWallClock(clock.now().addDays(-1));
    // Together with the ten minutes before, 31 minutes of monotonic time have passed, just over
    // the half hour, while the wall clock shows a day earlier.
    clock.advance(21min);
    serve(servedCatalog("served-2"));
    refreshAndWait();
    EXPECT_EQ(catalogRequests().size(), 2);
    EXPECT_EQ(store->catalog().version, "served-2");
}

TEST_F(CLICatalogStoreTest, ASecondRefreshWhileOneRunsStartsNothing)
{
    serve(servedCatalog());
    QSignalSpy finished(store.get(), &CLICatalogStore::fetchFinished);
    store->refreshIfStale();
    // Called while the first refresh is still running. A second round would show below as eight
    // commands and two requests instead of four and one.
    store->refreshIfStale();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(catalogRequests().size(), 1);
}

TEST_F(CLICatalogStoreTest, AHangingVersionProbeEndsAtItsDeadlineAndLeavesItsKindOut)
{
    cli.setScenario("claude", "probe.hang = on");
    serve(servedCatalog());
    QSignalSpy finished(store.get(), &CLICatalogStore::fetchFinished);
    store->refreshIfStale();

    // The deadline has to be waiting on the clock before time is moved. Advancing earlier would
    // pass before the sleep begins and leave the probe hanging.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(CLIInvoke::probeTimeout);
    // After the deadline the run has either ended or is waiting on the clock again for the grace
    // period. Which comes first depends on the real process, so both are accepted.
    ASSERT_TRUE(waitUntil([&] { return finishedRuns == 1 || clock.pendingSleepers() > 0; }));
    if (finishedRuns == 0)
        clock.advance(CLIInvoke::killGrace);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }, 30s));

    EXPECT_EQ(store->installedVersion("claude"), std::nullopt);
    // The hang costs just the one kind: the later probes still run, and codex reports the fake's
    // default version.
    EXPECT_EQ(store->installedVersion("codex"), "1.2.3");
    EXPECT_EQ(catalogRequests().first().queryValue("claude"), std::nullopt);
}

TEST_F(CLICatalogStoreTest, CursorsOwnModelListIsAskedOnceAndOfferedWithCatalogLabels)
{
    cli.setScenario("cursor-agent", "models = auto,mystery-model");
    QSignalSpy changed(store.get(), &CLICatalogStore::liveModelsChanged);

    // Neither of these two kinds runs a command, as the single recorded line below shows.
    store->loadLiveModels("claude");
    store->loadLiveModels("codex");
    store->loadLiveModels("cursor");
    // Repeated while the first call is in flight, and once more after the list arrived: neither
    // repeat runs the tool again.
    store->loadLiveModels("cursor");
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }, 30s));
    store->loadLiveModels("cursor");

    EXPECT_EQ(lines, QStringList({"'cursor-agent' '--list-models'"}));
    const QList<CLICatalogOption> offered = store->models("cursor");
    ASSERT_EQ(offered.size(), 2);
    // The options built from the tool's list have their last two fields empty, unlike those the
    // catalog may bring.
    EXPECT_EQ(offered.at(0), (CLICatalogOption {"auto", "Auto (default)", {}, {}}));
    EXPECT_EQ(offered.at(1), (CLICatalogOption {"mystery-model", "mystery-model model", {}, {}}));
    // Without a live list the catalog's own models are offered, with their versions.
    EXPECT_EQ(store->models("claude"), CLICatalog::builtIn().kinds.value("claude").models);
}

TEST_F(CLICatalogStoreTest, AServedModelListWithAForbiddenFlagRunsNothing)
{
    CLICatalog catalog = CLICatalog::builtIn();
    LaunchSpec spec = LaunchSpec::bundledDefault("cursor");
    // An allowed argument next to a forbidden one. The whole command is held back, not run with
    // the flag taken out.
    spec.modelListArgs = QStringList {"--list-models", "--auto-approve"};
    catalog.kinds["cursor"].launch = spec;
    store->setCatalog(catalog);

    store->loadLiveModels("cursor");

    EXPECT_TRUE(lines.isEmpty());
    // The lookup gives an empty list for an absent kind too, so this holds whether or not the
    // store made an entry.
    EXPECT_EQ(store->liveModelsByKind().value("cursor"), QList<CLICatalogOption>());
    // With no live list, the models offered are those of the catalog just set, even though its
    // launch spec was turned down.
    EXPECT_EQ(store->models("cursor"), catalog.kinds.value("cursor").models);
}

} // namespace

} // namespace cli_catalog_store_test
