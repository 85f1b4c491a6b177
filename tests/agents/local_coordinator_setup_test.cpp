// The local coordinator run against the stand-in with a fake model manager: the steps and their
// order, progress reported from another thread, each failure, and a second run after a failed
// download reusing the agent the first made.
#include "agents/admin/local_coordinator_setup.h"

#include "agents/admin/manage_agents_view_model.h"
#include "agents/admin/ports/local_models.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "tallowin_kit/network_reply.h"

#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "task_runner.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace local_coordinator_setup_test {

using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;
using Phase = LocalCoordinatorSetup::Phase;
using Step = Phase::Step;
using TestSupport::runTask;

// Loads by reporting two fractions from a thread of its own, then failing or succeeding.
class FakeModels final : public LocalModels
{
public:
    // Returns nothing on success and the error text on failure. The join holds the calling thread
    // until both reports were made, so the hook must not wait for that thread to handle them; it
    // would hang.
    QCoro::Task<std::optional<QString>> load(QString repoId, Hook<void(double)> progress) override
    {
        loads << repoId;
        std::thread download([progress] {
            progress(0.25);
            progress(0.75);
        });
        download.join();
        // The failure comes after the progress reports and clears its own flag first, so exactly
        // one load fails and the next one succeeds without the test resetting anything.
        if (failNext) {
            failNext = false;
            co_return QStringLiteral("network: offline");
        }
        co_return std::nullopt;
    }
    // Filters the catalogue rather than the set, which gives the result a fixed order and leaves
    // out any downloaded id that the catalogue does not know.
    QList<EmbeddedModelInfo> otherDownloadedModels(const QString &repoId) const override
    {
        QList<EmbeddedModelInfo> others;
        for (const EmbeddedModelInfo &model : EmbeddedModelInfo::catalog()) {
            if (model.repoId != repoId && downloaded.contains(model.repoId))
                others << model;
        }
        return others;
    }

    QStringList loads;
    // Filled by the tests only; a successful load does not add to it.
    QSet<QString> downloaded;
    bool failNext = false;
};

// Joins a running local server, a loaded view model and the setup under test. Members are built in
// the order of their declaration, so the server comes before the client that needs its address,
// and the preferences and models come before the setup that is given them.
class LocalCoordinator : public ::testing::Test
{
protected:
    LocalCoordinator()
        : cloud(LocalCloudServer::start())
        , workspace(cloud->state()
                        .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                        .id)
        , api(cloud->baseUrl(), network, tokens, clock)
        , vm(api, workspace)
    {
        // EXPECT rather than ASSERT, because the fatal form returns from the function and
        // GoogleTest does not allow that in a constructor.
        EXPECT_TRUE(runTask(vm.load()));
        QObject::connect(&setup, &LocalCoordinatorSetup::phaseChanged,
                         [this] { phases << setup.phase(); });
        // The flag only ever goes from true to false, so one report stored on a wrong thread is
        // enough to fail the check at the end.
        QObject::connect(&setup, &LocalCoordinatorSetup::progressChanged, [this] {
            progress << setup.progress();
            onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
        });
    }
    // Runs before the members are destroyed, while the network manager and the client still exist.
    ~LocalCoordinator() override { TallowinKit::endWaitingReplies(network); }

    // Counts creations of agents in these tests. The workspace was made directly on the server's
    // state, so it does not appear as a request.
    int posts() const
    {
        int count = 0;
        for (const auto &request : cloud->received())
            count += request.method == "POST" ? 1 : 0;
        return count;
    }
    // Reads the server's own record, not the view model, so it shows whether the change really
    // arrived there.
    std::optional<QString> coordinator() const
    {
        return cloud->state().workspace(workspace)->coordinatorAgentId;
    }
    LocalCloud::Roster::Workspace &roster()
    {
        return cloud->state().area<LocalCloud::Roster>().workspaces[workspace];
    }

    std::unique_ptr<LocalCloudServer> cloud;
    QString workspace;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    TestSupport::ManualClock clock;
    URLSessionAPIClient api;
    ManageAgentsViewModel vm;
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath("defaults.conf")};
    AppPreferences preferences {defaults};
    FakeModels models;
    LocalCoordinatorSetup setup {preferences, models};
    QList<Phase> phases;
    QList<double> progress;
    bool onMainThread = true;
};

TEST_F(LocalCoordinator, StartsIdleWithTheFirstCatalogueModel)
{
    EXPECT_EQ(setup.phase(), Phase {});
    EXPECT_EQ(setup.progress(), 0);
    ASSERT_FALSE(setup.models().isEmpty());
    EXPECT_EQ(setup.selected(), setup.models().first());
    EXPECT_FALSE(setup.cleanupOffer());
    // The size is cut to whole gigabytes, not rounded: 1.6 gives ~1 GB.
    EXPECT_EQ(LocalCoordinatorSetup::rowText({"r", "Gemma 2 (2B)", 1.6, 8}),
              "Gemma 2 (2B) \u00B7 ~1 GB \u00B7 8 GB RAM");
    EXPECT_EQ(LocalCoordinatorSetup::rowText({"r", "Gemma 4 Coordinator (12B)", 10.0, 16}),
              "Gemma 4 Coordinator (12B) \u00B7 ~10 GB \u00B7 16 GB RAM");
}

// A complete run: the agent is created, its model downloaded, and only then is it named
// coordinator, so a workspace is not handed to an agent whose model is absent.
TEST_F(LocalCoordinator, CreatesDownloadsAndNamesTheCoordinator)
{
    ASSERT_FALSE(preferences.embeddedLocalAgentEnabled());
    ASSERT_TRUE(runTask(setup.run(vm)));

    EXPECT_EQ(phases,
              (QList<Phase> {{Step::Creating, {}},
                             {Step::Downloading, {}},
                             {Step::SettingCoordinator, {}},
                             {Step::Done, {}}}));
    EXPECT_TRUE(preferences.embeddedLocalAgentEnabled());
    EXPECT_EQ(models.loads, QStringList {setup.selected().repoId});
    // The reset, then both reports, each stored on the main thread.
    EXPECT_EQ(progress, (QList<double> {0, 0.25, 0.75}));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(coordinator(), "local-coordinator");
    EXPECT_EQ(setup.createdAgentId(), "local-coordinator");
    ASSERT_EQ(vm.agents().size(), 1);
    EXPECT_EQ(vm.agents().first().kind, "embedded");
    EXPECT_EQ(vm.agents().first().model, setup.selected().repoId);
}

TEST_F(LocalCoordinator, ASecondRunAfterAFailedDownloadResumesAtTheDownload)
{
    models.failNext = true;
    // True only means that the run came to an end, even though it failed; how it went is told by
    // the phase.
    ASSERT_TRUE(runTask(setup.run(vm)));
    EXPECT_EQ(setup.phase(), Phase::failed(LocalCoordinatorSetup::downloadFailedText));
    EXPECT_EQ(posts(), 1);
    EXPECT_FALSE(coordinator());

    phases.clear();
    progress.clear();
    // The same setup runs again and continues with the agent it already made: still one POST, but
    // a second load. Progress starts at 0 again instead of keeping the 0.75 of the failed
    // download.
    ASSERT_TRUE(runTask(setup.run(vm)));
    EXPECT_EQ(setup.phase().step, Step::Done);
    EXPECT_EQ(posts(), 1) << "no second agent";
    EXPECT_EQ(vm.agents().size(), 1);
    EXPECT_EQ(models.loads.size(), 2);
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(coordinator(), "local-coordinator");
}

// An embedded agent that already has the selected model is taken over under its own id, even when
// this setup did not create it.
TEST_F(LocalCoordinator, AListedLocalCoordinatorOfTheModelIsReused)
{
    LocalCoordinatorSetup fresh(preferences, models);
    roster().agents << QJsonObject {{"id", "agt_9"},
                                    {"agent_id", "lc"},
                                    {"display_name", "Local Coordinator"},
                                    {"kind", "embedded"},
                                    {"model", fresh.selected().repoId}};
    // The fixture loaded the list before this row was added, so without another load the run would
    // not know of the agent.
    ASSERT_TRUE(runTask(vm.load()));
    ASSERT_TRUE(runTask(fresh.run(vm)));
    EXPECT_EQ(fresh.phase().step, Step::Done);
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(coordinator(), "lc");

    // Another model gets an agent of its own.
    LocalCoordinatorSetup other(preferences, models);
    // The listed agent has the first model, not this one, so a new agent is created. Its id is
    // free because the existing one is called "lc".
    other.setSelected(other.models().at(2));
    ASSERT_TRUE(runTask(other.run(vm)));
    EXPECT_EQ(posts(), 1);
    EXPECT_EQ(coordinator(), "local-coordinator");
}

TEST_F(LocalCoordinator, EachFailureStopsWithItsText)
{
    cloud->faults().add(
        Fault::status(500, "boom", "Boom.").on("POST", "/api/workspaces/" + workspace + "/agents"));
    // A failed creation ends the run before any download. The preference was switched on earlier
    // in the run and is not taken back.
    ASSERT_TRUE(runTask(setup.run(vm)));
    EXPECT_EQ(phases,
              (QList<Phase> {{Step::Creating, {}},
                             Phase::failed(LocalCoordinatorSetup::createFailedText)}));
    EXPECT_TRUE(preferences.embeddedLocalAgentEnabled());
    EXPECT_TRUE(models.loads.isEmpty());
    EXPECT_TRUE(vm.errorMessage());

    cloud->faults().add(
        Fault::status(500, "boom", "Boom.").on("PATCH", "/api/workspaces/" + workspace));
    // The fault on creating was used up by the first run, so this one gets through creation and
    // download and fails at the last step. The agent stays, without being coordinator.
    ASSERT_TRUE(runTask(setup.run(vm)));
    EXPECT_EQ(setup.phase(), Phase::failed(LocalCoordinatorSetup::coordinatorFailedText));
    EXPECT_EQ(vm.agents().size(), 1);
    EXPECT_FALSE(coordinator());
}

TEST_F(LocalCoordinator, ChoosingAnotherModelOffersToDeleteOnlyTheOthersDownloaded)
{
    const QList<EmbeddedModelInfo> &catalog = setup.models();
    ASSERT_GE(catalog.size(), 3);
    setup.setSelected(catalog.at(1));
    EXPECT_FALSE(setup.cleanupOffer()) << "nothing else is downloaded";

    models.downloaded = {catalog.at(0).repoId, catalog.at(2).repoId};
    // Models 0 and 2 are both present, but the offer names only 0: the model just chosen must not
    // be offered for deletion.
    setup.setSelected(catalog.at(2));
    ASSERT_TRUE(setup.cleanupOffer());
    EXPECT_EQ(*setup.cleanupOffer(),
              (EmbeddedModelCleanupOffer {catalog.at(2).repoId, {catalog.at(0)}}));

    setup.setCleanupOffer(std::nullopt);
    // Model 0 is still downloaded, so a real change to model 2 would raise the offer again.
    // Clearing it first makes sure that what is checked is not left over from the earlier choice.
    setup.selectionChanged(catalog.at(2), catalog.at(2));
    EXPECT_FALSE(setup.cleanupOffer()) << "the same model raises nothing";
}

} // namespace local_coordinator_setup_test
