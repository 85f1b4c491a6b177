// The per-workspace bootstrap of the composition root against the stand-in: the order of its
// steps, the graph it builds, keeps and replaces, a switch under a slow bootstrap, and the shell
// hooks it installs.
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/live_state_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/settings/settings_store.h"
#include "app/shell_notifications.h"
#include "app/shell_services.h"
#include "app/workspace_graph.h"
#include "app/workspace_realtime.h"
#include "board_objects.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/interrupted_work_store.h"
#include "diagnostics/bug_reports/bug_report_request.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/conversation_services.h"
#include "discussion/reply_arc_registry.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "installers/client_discovery.h"
#include "installers/helper_deployment.h"
#include "installers/installer_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/supervision/room_resume.h"
#include "teams/recipe_store.h"
#include "teams/team_services.h"

#include "application_info_keys.h"
#include "bootstrap_watch.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "roster.h"
#include "task_board.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QUuid>

#include <gtest/gtest.h>

namespace workspace_bootstrap_test {

using LocalCloud::LocalCloudServer;
using namespace std::chrono_literals;

namespace {

// The steps of a bootstrap that builds the graph, in order.
const QStringList buildingSteps {"yield once",
                                 "hydrate the client state",
                                 "start the device report",
                                 "deploy the helper",
                                 "check the AI tools' credentials",
                                 "replace the Sources model",
                                 "stop stranded agents",
                                 "sync the team objects",
                                 "set the Steps change callback",
                                 "request a Steps sync",
                                 "attach the step progress",
                                 "set the first-resolve callback",
                                 "set the persona-saved callback",
                                 "attach the coordinator overrides",
                                 "set the Steps progress callback",
                                 "sync the decision profile",
                                 "check whether the running graph is kept",
                                 "tear down the previous graph",
                                 "build and start the delivery graph",
                                 "start the lease keeper",
                                 "start the needs-you poll",
                                 "configure the publish centre",
                                 "start the feed probe",
                                 "install the termination, wake and network hooks",
                                 "start the wake client and the roster",
                                 "bind the workspace's stores",
                                 "install the agents-removed hook",
                                 "start the agent reconciliation",
                                 "prune the configuration backups",
                                 "clean up the agents' history",
                                 "repair the MCP configuration",
                                 "refresh Sources",
                                 "verify the connected tools",
                                 "set the workspace role",
                                 "prune the workspace's API keys",
                                 "set the approvals workspace",
                                 "record the managed folder",
                                 "set the last sync time"};

} // namespace

// Runs a real AppContext against a local server with two workspaces, Harbour stored as the
// selected one. A test prepares server state, files and faults first, then calls signIn, which
// starts the bootstrap, and waits with bootstrapped. A second bootstrap comes from
// context->refresh() for the same workspace or from select() for the other. What happened is read
// from `steps`, from the context's services and from the requests the server received.
class WorkspaceBootstrap : public testing::Test
{
protected:
    void SetUp() override
    {
        // The workspaces must exist before makeContext, which writes Harbour's id into the stored
        // defaults.
        cloud = LocalCloudServer::start();
        ASSERT_TRUE(cloud);
        const QString dev = LocalCloudServer::developmentUser.id;
        harbour = cloud->state().createWorkspace("Harbour", "harbour", dev).id;
        quay = cloud->state().createWorkspace("Quay", "quay", dev).id;
        makeContext();
    }

    // A context over the stored defaults with the first workspace selected, as a launch makes,
    // on `clock` when given.
    void makeContext(TestSupport::ManualClock *clock = nullptr)
    {
        // The stored defaults are written, synced and closed in their own scope, so the context
        // opens a finished file.
        const QString defaults = TestSupport::testHome() + "/defaults.conf";
        {
            UserDefaults stored(defaults);
            stored.setValue(WorkspaceSession::selectedWorkspaceIdKey, harbour);
            stored.sync();
        }
        // The old context goes before the next one opens the same defaults file and keyring
        // schema. Plain assignment would build the new one while the old one still lives.
        context.reset();
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}}),
            defaults, keyringSchema};
        // One manual clock serves as time source and as sleeper, so advancing it also wakes what
        // sleeps on it. With no clock given both are null and the context provides its own.
        environment.clock = clock;
        environment.sleeper = clock;
        context = AppContext::makeDefault(std::move(environment));
        // The helper deployment waits while the test holds it; its workspace is recorded, and
        // it answers what the test says.
        context->setHelperDeploy([this]() -> QCoro::Task<HelperDeployResult> {
            // The selection is read once, on entry. It can change while the loop below waits, and
            // the hold must stay tied to the workspace this deployment began for.
            const QString workspace = context->selectedWorkspaceId().value_or(QString());
            deploying << workspace;
            // The hold is polled, so clearing `holdDeployOf` lets a waiting deployment go on
            // within one sleep of 5 ms. A deployment for another workspace does not match and
            // passes straight through.
            while (holdDeployOf == workspace)
                co_await context->sleeper().sleep(TallowinKit::Milliseconds(5));
            co_return HelperDeployResult(deployed); // a copy: co_return moves from lvalues
        });
        // The list grows over all bootstraps of a context; a test that looks at a later one clears
        // it first.
        context->setBootstrapObserver([this](const QString &step) { steps << step; });
    }

    // The purge runs while the server and the context are both alive. A test that has already
    // reset the context is skipped here.
    void TearDown() override
    {
        if (context)
            TestSupport::runTask(context->useCases().purge.run());
    }

    // Signs in and loads the list, which selects the stored workspace and bootstraps it.
    void signIn()
    {
        // A failed ASSERT in a helper ends only the helper, so the calling test goes on to its own
        // wait and fails there.
        ASSERT_TRUE(TestSupport::runTask(context->signIn().session.start()));
        // runTask wraps the task's result in an optional of its own, so both layers are checked:
        // that there is a result, and that it is a success.
        const auto loaded = TestSupport::runTask(context->signIn().workspace.reload());
        ASSERT_TRUE(loaded && *loaded);
    }

    // No single sign is enough. The delivery service appears halfway through the steps, a valid
    // sync time can be left from an earlier bootstrap, and isRefreshing is also false before one
    // begins. Together they mean that this workspace's graph stands and its bootstrap has ended.
    bool bootstrapped(const QString &workspace)
    {
        return TestSupport::waitUntil([&] {
            // Fetched anew on each poll, because a bootstrap may replace the service and destroy
            // the old one.
            const AgentDeliveryService *delivery = context->deliveryService();
            return delivery && delivery->workspaceId() == workspace
                && context->lastSyncedAt().isValid() && !context->isRefreshing(workspace);
        });
    }

    // Works on the list that signIn loaded. An id that is not in it selects nothing, and the
    // caller's wait for the bootstrap then fails.
    void select(const QString &workspace)
    {
        WorkspaceSession &workspaces = context->signIn().workspace;
        for (const WorkspaceDTO &row : workspaces.workspaces()) {
            if (row.id == workspace)
                workspaces.select(row);
        }
    }

    // Counts the subscribe requests received so far, not the sockets open now: a reconnect raises
    // the number and a closed socket does not lower it.
    int sockets(const QString &workspace) const
    {
        return cloud->countReceived("GET", "/api/workspaces/" + workspace + "/events/subscribe");
    }

    // The UUID keeps the keyring entries of different tests apart, while each context built within
    // one test uses the same schema, as a restart needs.
    const QString keyringSchema
        = "com.tallowin.Test.bootstrap." + QUuid::createUuid().toString(QUuid::Id128);
    // A clock a test may run the context on; it outlives the context.
    TestSupport::ManualClock manual {QDateTime::currentDateTimeUtc()};
    // Declared before the context, so the server is destroyed after it and can still answer while
    // the context shuts down.
    std::unique_ptr<LocalCloudServer> cloud;
    QString harbour;
    QString quay;
    std::unique_ptr<AppContext> context;
    QStringList steps;
    // One entry for each deployment begun, written before any hold, so a test can wait here for a
    // bootstrap to reach this step.
    QStringList deploying;
    QString holdDeployOf;
    // Read at the end of each deployment, so a change made between two bootstraps counts from the
    // next one.
    HelperDeployResult deployed;
};

// The first bootstrap must run every step in order and leave one started delivery service and one
// socket. The refresh that follows finds that service running for the same workspace and must skip
// the steps that would replace it, yet still do the others and set a new sync time.
TEST_F(WorkspaceBootstrap, ABootstrapBuildsOneGraphAndAnotherOfTheSameWorkspaceKeepsItButSyncs)
{
    // The queue of a new delivery service is on hold right after its start.
    std::optional<bool> heldAtStart;
    // This callback records the steps itself; if the fixture's observer ran as well, each step
    // would be listed twice and the comparison with buildingSteps would fail.
    const TestSupport::BootstrapWatch watch(*context, [&](const QString &step) {
        steps << step;
        // The lease keeper is the step right after the delivery graph is built and started, so the
        // service exists here. The hold has to be read at this point, since it may be lifted
        // before the bootstrap ends.
        if (step == "start the lease keeper" && context->deliveryService())
            heldAtStart = context->deliveryService()->pending().hold;
    });
    EXPECT_FALSE(context->shell().hooks.onTerminate) << "nothing bootstrapped yet";
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_EQ(steps, buildingSteps);
    // The bootstrap does not wait for this read, so the request may arrive after bootstrapped has
    // returned.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + harbour + "/objects") > 0;
    })) << "the team objects were read";
    EXPECT_EQ(heldAtStart, true);
    // A QPointer turns null when its object is destroyed. The later comparison therefore fails for
    // a replaced service, even if the new one were allocated at the same address.
    QPointer<AgentDeliveryService> delivery = context->deliveryService();
    EXPECT_TRUE(delivery->isStarted());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return sockets(harbour) == 1; }));
    EXPECT_TRUE(context->shell().hooks.onTerminate && context->shell().hooks.onWake.isInstalled()
                && context->shell().hooks.onNetworkRestored.isInstalled());
    EXPECT_EQ(context->conversations().approvals.workspaceId(), harbour);
    // Nothing was interrupted: settled, and the queue flows.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return context->coordination().interruptedWork.state().phase
            == InterruptedWork::Phase::Settled;
    }));
    EXPECT_FALSE(delivery->pending().hold);

    steps.clear();
    // Without this reset the sync time would still be valid from the first bootstrap, and the
    // check after the refresh would prove nothing.
    context->setLastSyncedAt(QDateTime());
    TestSupport::runTask(context->refresh());
    EXPECT_EQ(context->deliveryService(), delivery.data()) << "the running graph is kept";
    EXPECT_TRUE(context->lastSyncedAt().isValid());
    QStringList kept = buildingSteps;
    // erase leaves its end in place, hence the + 1 to take out the reconciliation step too. Of the
    // 38 steps, the 11 from the teardown to the reconciliation go and 27 stay, in the same order.
    kept.erase(kept.begin() + kept.indexOf("tear down the previous graph"),
               kept.begin() + kept.indexOf("start the agent reconciliation") + 1);
    EXPECT_EQ(steps, kept);
    // Gives a second subscribe request time to arrive before the count is read.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(sockets(harbour), 1) << "no second socket";
}

// The role gates read what the workspace record says; the server stays the judge, and a refusal
// closes the gates until the next bootstrap.
TEST_F(WorkspaceBootstrap, AFailedProvisioningOfAConfiguredToolKeepsItsTextUntilOneSucceeds)
{
    // Cursor configured for the project: its credential is provisioned at the bootstrap.
    TestSupport::setTestEnv("TALLOWIN_PROJECT_ROOT", TestSupport::testHome());
    // The tool's configuration and the helper it runs must both be in place before signIn, because
    // the bootstrap looks at them while it checks the credentials.
    QDir().mkpath(TestSupport::testHome() + "/.cursor");
    QFile config(TestSupport::testHome() + "/.cursor/mcp.json");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"mcpServers":{"tallowin":{}}})");
    config.close();
    // The helper the configuration runs is there.
    const QString helper
        = AppPaths::applicationSupportPath() + "/helper/current/tallowin-mcp-helper";
    QDir().mkpath(QFileInfo(helper).path());
    QFile program(helper);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nexit 0\n");
    // Closed before the bootstrap, so that the buffered content is on disk and the program can be
    // run.
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    cloud->faults().add(LocalCloud::Fault::status(403, "forbidden", "no")
                            .on("POST", "/api/workspaces/" + harbour + "/provision-key"));
    // Collects each change of the error, with "none" for a cleared one. The exact comparison below
    // so also proves that the text was set once and not cleared in between.
    QStringList errors;
    QObject::connect(context.get(), &AppContext::credentialProvisionErrorChanged,
                     [&] { errors << context->credentialProvisionError().value_or("none"); });
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_EQ(errors,
              QStringList {"Your workspace role cannot provision MCP credentials. You "
                           "need member access or higher."});

    // With the fault gone the next attempt succeeds, and that success is what clears the text.
    cloud->faults().clear();
    steps.clear();
    ASSERT_TRUE(TestSupport::runTask(context->refresh()));
    EXPECT_TRUE(steps.contains("check the AI tools' credentials"));
    EXPECT_EQ(context->credentialProvisionError(), std::nullopt);
    // One refused request and one accepted: neither bootstrap sends a second one.
    EXPECT_EQ(cloud->countReceived("POST", "/api/workspaces/" + harbour + "/provision-key"), 2);
}

TEST_F(WorkspaceBootstrap, ABootstrapSetsTheRoleFromTheRecordAndARefusalLowersItToViewer)
{
    const QString dev = LocalCloudServer::developmentUser.id;
    // The two roles differ in case on purpose of the check: "MEMBER" and "admin" must both be
    // recognised.
    cloud->state().workspace(harbour)->roles.insert(dev, "MEMBER");
    cloud->state().workspace(quay)->roles.insert(dev, "admin");
    SettingsStore &store = context->settings();
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Viewer) << "before any workspace";
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Member);

    WorkspaceSession &workspaces = context->signIn().workspace;
    // The role changes on the server alone. The client goes on as Member until a request is
    // refused, which the rename brings about.
    cloud->state().workspace(harbour)->roles.insert(dev, "viewer");
    const auto renamed = TestSupport::runTask(workspaces.rename(*workspaces.selected(), "Bay"));
    // The outer layer must hold a result, and that result must be an error.
    ASSERT_TRUE(renamed && !*renamed);
    ASSERT_EQ(renamed->error().kind(), APIError::Kind::Forbidden);
    // The refusal itself lowers the role; the workspace record is not read again for it.
    store.noteRefusal(renamed->error());
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Viewer);

    // The lowered role belongs to Harbour's last answer. The bootstrap of Quay sets the role from
    // its own record, so Admin replaces Viewer.
    select(quay);
    ASSERT_TRUE(bootstrapped(quay));
    EXPECT_EQ(store.capabilities().role, WorkspaceRole::Admin);
}

// The prune runs beside the bootstrap: one request each time, never awaited, its failure
// ignored.
TEST_F(WorkspaceBootstrap, EveryBootstrapStartsOnePruneOfItsWorkspacesKeysWithoutWaiting)
{
    // Lists the workspace of each prune request in the order received. A repeated prune would show
    // as a second entry, so comparing with the exact list proves one request for each bootstrap.
    const auto prunedWorkspaces = [this] {
        QStringList ids;
        for (const LocalCloud::HttpRequest &request : cloud->received())
            if (request.method == "POST" && request.path == "/api/api-keys/prune")
                ids << QJsonDocument::fromJson(request.body)
                           .object()
                           .value("workspace_id")
                           .toString();
        return ids;
    };
    // Shared between the test and the fault: the server holds its reply to the prune until the
    // test opens the gate.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(LocalCloud::Fault::held(gate).on("POST", "/api/api-keys/prune"));
    signIn();
    ASSERT_TRUE(bootstrapped(harbour)) << "done while the prune is still held";
    // Sent without waiting: it may reach the stand-in a moment after the bootstrap ended.
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return prunedWorkspaces() == QStringList {harbour}; }));
    // Opened only after the checks above, which need the prune to be still unanswered.
    gate->open();

    cloud->faults().add(
        LocalCloud::Fault::status(500, "boom", "down").on("POST", "/api/api-keys/prune"));
    select(quay);
    ASSERT_TRUE(bootstrapped(quay));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return prunedWorkspaces() == QStringList {harbour, quay};
    }));
    // The role is set in the step before the prune. Still being Owner shows that the failed prune
    // neither stopped the bootstrap nor lowered the role.
    EXPECT_EQ(context->settings().capabilities().role, WorkspaceRole::Owner);
}

TEST_F(WorkspaceBootstrap, EveryBootstrapThinsTheAIToolsConfigurationBackups)
{
    // One configuration lies in the home folder and one in a workspace folder, so both places must
    // be thinned.
    const QStringList files {TestSupport::testHome() + "/.claude.json",
                             workspacesFolderPath() + "/harbour/.mcp.json"};
    // Makes empty backups whose names differ only in the seconds, padded to two digits:
    // write(file, 0, 7) gives 00 to 06. The padding keeps the order of the names equal to the
    // order of the times.
    const auto write = [](const QString &file, int first, int count) {
        QDir().mkpath(QFileInfo(file).path());
        for (int second = first; second < first + count; ++second) {
            QFile backup(file
                         + QString(".bak-2026-12-16T03-44-%1Z").arg(second, 2, 10, QChar('0')));
            ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        }
    };
    // Both file names begin with a dot, so without QDir::Hidden the listing would be empty.
    const auto backups = [](const QString &file) {
        const QFileInfo info(file);
        return QDir(info.path())
            .entryList({info.fileName() + ".bak-*"}, QDir::Files | QDir::Hidden)
            .size();
    };
    // Seven backups for each file, of which the bootstrap leaves five.
    for (const QString &file : files)
        write(file, 0, 7);
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    for (const QString &file : files)
        EXPECT_TRUE(TestSupport::waitUntil([&] { return backups(file) == 5; })) << qPrintable(file);

    // A bootstrap that keeps the graph thins them too.
    write(files.first(), 10, 3);
    TestSupport::runTask(context->refresh());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return backups(files.first()) == 5; }));
}

TEST_F(WorkspaceBootstrap, AgentsLeavingATeamHaveTheirIdentitiesRetiredWhileTheContextLives)
{
    EXPECT_FALSE(context->shell().hooks.onAgentsRemoved.isInstalled())
        << "nothing bootstrapped yet";
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // The count covers the requests to retire one agent in Harbour, so 1 also rules out a repeated
    // request.
    const auto retired = [this](const QString &agent) {
        return cloud->countReceived("DELETE", "/api/workspaces/" + harbour + "/agents/" + agent);
    };
    // A copy, which outlives the context it was taken from. The call after the reset therefore
    // reaches the hook's code, and that code must notice that its context is gone.
    const auto hook = context->shell().hooks.onAgentsRemoved;
    ASSERT_TRUE(hook.isInstalled());
    hook({{"codex-a", "recipe-1"}}, {"cursor-x"}, "team deleted");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return retired("codex-a") == 1; }));

    // Once the context is gone the hook does nothing.
    context.reset();
    hook({{"codex-b", "recipe-1"}}, {}, "persona removed");
    // Nothing signals that a request was not sent, so the event loop gets some time before the
    // count is read.
    TestSupport::processEventsFor(100ms);
    EXPECT_EQ(retired("codex-b"), 0);
}

TEST_F(WorkspaceBootstrap, ASwitchStopsTheOldServiceAndSocketAndEmptiesTheRegistries)
{
    // The previous run crashed: announced once, by the first reconciliation.
    CrashEvidence crash;
    // Set before signIn, because the first reconciliation is what announces it.
    crash.kind = CrashKind::Crashed;
    context->setPendingCrashEvidence(crash);
    int crashes = 0;
    context->notificationHub().observe(ShellNotification::crashDetected, context.get(),
                                       [&crashes](const QVariant &) { ++crashes; });
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // These become null only when the objects are destroyed; the checks after the switch therefore
    // ask for more than a stopped service and a closed socket.
    QPointer<AgentDeliveryService> old = context->deliveryService();
    QPointer<RealtimeWakeClient> oldSocket = context->realtime().wakeClient();
    // Both registries get an entry first, since finding them empty after the switch would
    // otherwise mean nothing.
    context->conversations().replyArcs.begin("m1", "room", 1, {});
    context->liveState().horizons.record(
        "codex", AgentQuietWindow::DeclaredHorizon {30, context->clock().now(), {}, {}, {}});

    select(quay);
    ASSERT_TRUE(bootstrapped(quay));
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(oldSocket.isNull());
    EXPECT_TRUE(context->conversations().replyArcs.arcs().isEmpty());
    EXPECT_EQ(context->liveState().horizons.size(), 0);
    EXPECT_EQ(context->realtime().workspaceId(), quay);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return sockets(quay) == 1; }));
    // Each of the two bootstraps starts a reconciliation, and only the first may announce the
    // crash.
    EXPECT_EQ(crashes, 1);
}

// Harbour's bootstrap is caught in the middle of its helper deployment, Quay's runs from start to
// end meanwhile, and then Harbour's is let go. When it resumes it must see that its workspace is
// no longer selected and end without touching Quay's graph.
TEST_F(WorkspaceBootstrap, ASwitchDuringASlowHelperDeploymentLeavesTheNewWorkspacesGraph)
{
    // Set before signIn, or the deployment could be over before the hold begins.
    holdDeployOf = harbour;
    signIn();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return deploying == QStringList {harbour}; }));

    // The hold names Harbour only, so Quay's deployment is not delayed.
    select(quay);
    ASSERT_TRUE(bootstrapped(quay));
    // Cleared after Quay has finished and before Harbour is released, so any step listed from here
    // on would come from the bootstrap that was left behind.
    steps.clear();
    holdDeployOf.clear();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !context->isRefreshing(harbour); }));
    EXPECT_TRUE(steps.isEmpty()) << "the left workspace's bootstrap ends after its wait";
    // The graph, the socket, the roster and the approvals are each checked, since a late step of
    // Harbour could move one of them back and leave the others.
    EXPECT_EQ(context->deliveryService()->workspaceId(), quay);
    EXPECT_EQ(context->realtime().workspaceId(), quay);
    EXPECT_EQ(context->realtime().roster().workspaceId(), quay);
    EXPECT_EQ(context->conversations().approvals.workspaceId(), quay);
}

// The agents show with the rooms and the Lobby: the roster reads the workspace as it is selected,
// while the bootstrap still waits on its early steps, and the bootstrap's socket step keeps it.
TEST_F(WorkspaceBootstrap, TheRosterReadsTheWorkspaceAsItIsSelectedNotAtTheSocketStep)
{
    // The agent is there before signIn, so the roster's first read already contains it.
    cloud->state().area<LocalCloud::Roster>().workspaces[harbour].agents
        << QJsonObject {{"id", "agt_ada"},
                        {"agent_id", "ada"},
                        {"display_name", "Ada"},
                        {"kind", "claude"},
                        {"created_at", "2026-03-01T12:00:00Z"}};
    // The deployment is the fourth step and the wake client with the roster the twenty-fifth.
    // Whatever the roster has read during the hold cannot come from that later step.
    holdDeployOf = harbour;
    signIn();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return deploying == QStringList {harbour}; }));
    // The reference is used on both sides of the hold: the bootstrap must go on with this same
    // store.
    WorkspaceRosterStore &roster = context->realtime().roster();
    EXPECT_EQ(roster.workspaceId(), harbour);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return roster.hasLoaded(); }));
    ASSERT_EQ(roster.agents().size(), 1);
    EXPECT_EQ(roster.agents().first().displayName, QStringLiteral("Ada"));
    EXPECT_EQ(context->realtime().wakeClient(), nullptr) << "the socket waits for its step";

    // Counts how often the roster falls back to not loaded. Its state at the end would not show
    // this, as it could have been emptied and read again.
    int emptied = 0;
    // Serves as the context of the connection. It is destroyed before `emptied`, which ends the
    // connection while the counter is still valid; the roster itself lives on until the context
    // goes.
    const QObject watching;
    QObject::connect(&roster, &WorkspaceRosterStore::hasLoadedChanged, &watching, [&] {
        if (!roster.hasLoaded())
            ++emptied;
    });
    holdDeployOf.clear();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_NE(context->realtime().wakeClient(), nullptr);
    EXPECT_EQ(roster.workspaceId(), harbour);
    EXPECT_EQ(emptied, 0) << "the socket step kept the roster it found reading";
}

TEST_F(WorkspaceBootstrap, WorkTheLastQuitInterruptedIsHeldAndItsSnapshotReadOnce)
{
    // The card is created, claimed and started directly on the server, so work is already in
    // progress when the client bootstraps.
    auto &board = cloud->state().area<LocalCloud::TaskBoard>();
    const QString card
        = board.create(cloud->state(), harbour, "Ship", "", "Claude-Code").value("id").toString();
    ASSERT_FALSE(board.act(cloud->state(), harbour, card, "claim", "Claude-Code", {}).refusal);
    ASSERT_FALSE(board.act(cloud->state(), harbour, card, "start", "Claude-Code", {}).refusal);
    // Saved before signIn, because the bootstrap reads it. The snapshot names the agent
    // "claude-mcp" and the card has "Claude-Code", yet the card below must be held.
    InterruptedWorkStore::save(harbour, {"claude-mcp"}, QDateTime::currentDateTimeUtc());

    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // The bootstrap ends before the interrupted work has been sorted out, so the phase needs a
    // wait of its own.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return context->coordination().interruptedWork.state().phase
            == InterruptedWork::Phase::Pending;
    }));
    EXPECT_TRUE(context->coordination().interruptedWork.isHeld(card));
    // Only the interrupted work waits for the answer (here a card, no message): a message sent
    // now goes as soon as its agent is ready.
    EXPECT_FALSE(context->deliveryService()->pending().hold);
    EXPECT_TRUE(context->deliveryService()->pending().awaitingAnswer.isEmpty());
    EXPECT_FALSE(InterruptedWorkStore::load(harbour)) << "a snapshot serves one bootstrap";
}

TEST_F(WorkspaceBootstrap, AStoppedDeliveryServiceIsRebuiltByTheNextBootstrap)
{
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    QPointer<AgentDeliveryService> stopped = context->deliveryService();
    // The service still exists and still belongs to this workspace; it just no longer runs. A
    // check of the workspace id alone would keep it.
    stopped->stop();
    steps.clear();
    TestSupport::runTask(context->refresh());
    // The full list, with the teardown and the build, and not the shorter one of a kept graph.
    EXPECT_EQ(steps, buildingSteps);
    EXPECT_TRUE(stopped.isNull());
    ASSERT_TRUE(context->deliveryService());
    EXPECT_TRUE(context->deliveryService()->isStarted());
}

TEST_F(WorkspaceBootstrap, AFallbackToAnOlderHelperIsNotedUntilAGoodDeployment)
{
    // A failed deployment does not stop the bootstrap: it still ends normally and stores the note
    // as it goes.
    deployed.failure = HelperDeployError(HelperDeployError::Kind::HelperNotExecutable);
    deployed.note = HelperDeployResult::Note::Set;
    deployed.noteText = QStringLiteral("This build's MCP helper won't run, so Tallowin fell back");
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_EQ(context->defaults().stringValue(helperDegradedFallbackKey), deployed.noteText);

    // An in-place check keeps it; a deployment into a version folder clears it.
    deployed = {};
    TestSupport::runTask(context->refresh());
    EXPECT_TRUE(context->defaults().contains(helperDegradedFallbackKey));
    // Only an explicit Clear removes the note.
    deployed.note = HelperDeployResult::Note::Clear;
    TestSupport::runTask(context->refresh());
    EXPECT_FALSE(context->defaults().contains(helperDegradedFallbackKey));
}

TEST_F(WorkspaceBootstrap, AWakeFromSleepAsksForADeliveryPassAtOnce)
{
    // The pacer moves the manual clock along, so the sleeps inside the bootstrap come to an end.
    // It has to run before the context on that clock signs in.
    TestSupport::ClockPacer pacer {manual};
    // Replaces the context SetUp made, which does not run on the manual clock.
    makeContext(&manual);
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    AgentDeliveryService *delivery = context->deliveryService();
    // Time stands still: only a poke starts a pass now.
    pacer.stop();
    // A pass already under way is allowed to finish first; counted later, it would look like the
    // one the wake asked for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !delivery->isTicking(); }));
    TestSupport::processEventsFor(50ms);
    int passes = 0;
    // Connected only after the service has come to rest, so the count starts with the hook.
    QObject::connect(delivery, &AgentDeliveryService::passFinished, [&passes] { ++passes; });

    context->shell().hooks.onWake();

    EXPECT_TRUE(TestSupport::waitUntil([&] { return passes == 1; }));
    // The purge runs with time moving again. It runs here and not in TearDown because the pacer is
    // local to the test, and the reset after it makes TearDown do nothing.
    pacer.start();
    TestSupport::runTask(context->useCases().purge.run());
    context.reset();
}

TEST_F(WorkspaceBootstrap, ARoomShownStartsTheWatchsMinuteLoopOverTheOtherRoomsVisited)
{
    TestSupport::ClockPacer pacer {manual};
    makeContext(&manual);
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // With time stopped before the rooms are shown, the minute is measured exactly from there.
    pacer.stop();
    LocalCloud::CloudState &state = cloud->state();
    // Creates a work package on the server and returns its id.
    const auto room = [&](const QString &name) {
        return state.area<LocalCloud::BoardObjects>()
            .createWorkPackage(state, harbour, {name, name})
            .value("id")
            .toString();
    };
    const QString earlier = room("Earlier");
    const QString shown = room("Shown");
    // What the open room tells the watch as each room comes on screen.
    RoomWatch &watch = context->rooms().watch;
    // Showing "Earlier" first and "Shown" second leaves the first as the visited room that is not
    // on screen, the one the loop must read.
    watch.update(earlier, "Earlier", context->roomWatchContext());
    watch.update(shown, "Shown", context->roomWatchContext());
    const QString earlierPath = "/api/workspaces/" + harbour + "/work-packages/" + earlier;
    // The room may have been read before the loop's first turn, so the checks compare with this
    // count and not with zero.
    const int loads = cloud->countReceived("GET", earlierPath);

    // 59 seconds must not be enough, and the one second after them completes the minute. The two
    // steps together fix the interval at 60 seconds.
    manual.advance(59s);
    TestSupport::processEventsFor(50ms);
    EXPECT_EQ(cloud->countReceived("GET", earlierPath), loads);
    manual.advance(1s);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", earlierPath) == loads + 1; }));
    // Time moves again for the purge, and the context is released while the pacer still exists.
    pacer.start();
    TestSupport::runTask(context->useCases().purge.run());
    context.reset();
}

TEST_F(WorkspaceBootstrap, ANetworkReturnPokesAndWakesButRestartsOnlyARunningSocket)
{
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    RealtimeWakeClient *socket = context->realtime().wakeClient();
    // The socket must have connected once, so that the second subscribe request below can only be
    // the restart.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return socket->status().connected; }));
    int wakes = 0;
    context->realtime().wakeCenter().subscribe([&wakes] { ++wakes; });

    // Running: it reconnects at once, from the first delay.
    context->shell().hooks.onNetworkRestored();
    // No wait is needed: the subscribers are called before the hook returns.
    EXPECT_EQ(wakes, 1);
    EXPECT_TRUE(socket->isRunning());
    EXPECT_EQ(socket->currentDelay(), 2s);
    // The first connection and the restarted one.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return sockets(harbour) == 2; }));

    // Stopped: the fan-out still runs, no socket opens.
    socket->stop();
    context->shell().hooks.onNetworkRestored();
    EXPECT_EQ(wakes, 2);
    TestSupport::processEventsFor(100ms);
    EXPECT_FALSE(socket->isRunning());
    // The count stays where the restart left it, at 2.
    EXPECT_EQ(sockets(harbour), 2);
}

// continueRoom writes two events to the workspace's log: the question as a coordinator's note and
// the answer as a human message. The key ties them together and also records the answer, so a
// second call in the same launch sends nothing, while a new context starts without that record.
TEST_F(WorkspaceBootstrap, OpeningAnInterruptedRoomAsksOncePerLaunchAndAnswersContinue)
{
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // Picks the events of one type in the order of the log, so first() is the oldest and last()
    // the newest.
    const auto ofType = [&](const QString &type) {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(harbour)) {
            if (event.value("type").toString() == type)
                found << event;
        }
        return found;
    };
    // The key holds the room's id and then text that begins with "20". The rest is not fixed by
    // the test, so the prefix is checked here and the whole key is reused below.
    const QString key = context->rooms().resumes.key("wp_1");
    EXPECT_TRUE(key.startsWith("resume:wp_1:20"));
    TestSupport::runTask(context->useCases().interruptedRoom.continueRoom("Claude-Code", "obj_room",
                                                                          "wp_1", "Website"));
    const QList<QJsonObject> questions = ofType("coordinator.note");
    ASSERT_EQ(questions.size(), 1);
    const QJsonObject asked = questions.first().value("payload").toObject();
    EXPECT_EQ(asked.value("kind"), "resume_ask");
    // The call passed "Claude-Code"; the events carry the short id "claude", in the question and
    // in the answer's mentions.
    EXPECT_EQ(asked.value("target_agent_id"), "claude");
    const QJsonObject request = asked.value("decision_request").toObject();
    // The same key returns as the answer's request_id, which links the answer to its question.
    EXPECT_EQ(request.value("id"), key);
    EXPECT_EQ(request.value("options").toArray().at(1).toObject().value("label"), "Don't continue");
    const QList<QJsonObject> answers = ofType("human.message");
    ASSERT_EQ(answers.size(), 1);
    const QJsonObject answer = answers.first().value("payload").toObject();
    EXPECT_EQ(answer.value("text"),
              QString::fromUtf8("Continue \u2014 answering \"Work on \u201CWebsite\u201D stopped "
                                "when Dizuri was last quit. Should it continue?\""));
    EXPECT_EQ(answer.value("mentions").toArray(), QJsonArray {"claude"});
    // Compared as a whole object, so an extra field would fail too.
    EXPECT_EQ(
        answer.value("decision_answer").toObject(),
        (QJsonObject {{"request_id", key}, {"option_id", "continue"}, {"label", "Continue"}}));
    EXPECT_EQ(answer.value("room_id"), "obj_room");
    EXPECT_EQ(answers.first().value("subject_object_id"), "obj_room");
    EXPECT_EQ(context->rooms().resumes.answerState(key), RoomResume::State::Continued);

    // Opened again in this launch: nothing is sent.
    TestSupport::runTask(context->useCases().interruptedRoom.continueRoom("Claude-Code", "obj_room",
                                                                          "wp_1", "Website"));
    EXPECT_EQ(ofType("human.message").size(), 1);

    // After a restart the room is asked and continued again.
    TestSupport::runTask(context->useCases().purge.run());
    // A new context over the same defaults file and the same server: the events of the first
    // launch are still in the log, so the counts below go on from 1 to 2.
    makeContext();
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    // Without a room object id the message leaves the field out instead of sending an empty one,
    // as the last check shows.
    TestSupport::runTask(context->useCases().interruptedRoom.continueRoom(
        "Claude-Code", std::nullopt, "wp_1", "Website"));
    ASSERT_EQ(ofType("human.message").size(), 2);
    EXPECT_EQ(ofType("coordinator.note").size(), 2);
    EXPECT_FALSE(ofType("human.message").last().value("payload").toObject().contains("room_id"));
}

static QString scopeRoom(const QString &folder)
{
    QFile file(folder + "/.tallowin-scope.json");
    if (!file.open(QIODevice::ReadOnly))
        return "<none>";
    return QJsonDocument::fromJson(file.readAll()).object().value("roomId").toString("<absent>");
}

// The bootstrap's MCP repair ends with the permission-gate check of its workspace once a tool
// is connected; with none there is no hook to check, and the workspace is left to check later.
TEST_F(WorkspaceBootstrap, TheRepairStepChecksNoGateWithoutAConnectedTool)
{
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    EXPECT_TRUE(steps.contains("repair the MCP configuration"));
    AgentGateProbe &gate = context->installers().gateProbe;
    // A true answer means that Harbour does not count as checked, so the check is still open for a
    // later time when a tool is connected.
    EXPECT_TRUE(gate.shouldProbe(harbour, false)) << "no tool connected: nothing checked yet";
    EXPECT_TRUE(context->shell().mcpRepair.repairSkips().empty()) << "no tool configured";
}

// An agent's working folder: its scope file names the room asked for or none, and an agent id
// never leaves the workspace's folder. Of an agent of no tool known, with no tool on this
// computer, no tool's configuration is written, there or in the home folder; an agent run by
// Codex gets Codex's alone.
TEST_F(WorkspaceBootstrap, AnAgentsFolderHoldsItsScopeFileAndTheConfigOfItsOwnToolAlone)
{
    signIn();
    ASSERT_TRUE(bootstrapped(harbour));
    const QString workspaceFolder = workspacesFolderPath() + "/" + harbour;
    EXPECT_EQ(context->managedWorkspaceDir(), workspaceFolder) << "the bootstrap's folder";

    const QString room = "obj_0a1b2c3d-0000-4000-8000-00000000abcd";
    // The result has two layers: the outer one from runTask, the inner one the folder's path or
    // nothing if no folder was made. Hence the double dereference below.
    const auto rex = TestSupport::runTask(context->writeAgentScopeFile(QString("rex"), room));
    ASSERT_TRUE(rex && *rex);
    EXPECT_EQ(**rex, workspaceFolder + "/rex");
    EXPECT_EQ(scopeRoom(**rex), room);
    // Paths inside the agent's folder; the next loop looks for the tools' files in the home
    // folder.
    for (const char *file : {"/.mcp.json", "/.cursor/mcp.json", "/.codex/config.toml"})
        EXPECT_FALSE(QFile::exists(**rex + file)) << file;
    for (const char *file : {"/.claude.json", "/.claude", "/.codex", "/.cursor"})
        EXPECT_FALSE(QFileInfo::exists(TestSupport::testHome() + file)) << file;
    // The third argument names the tool that runs the agent, and it alone decides that Codex's
    // file is written here.
    const auto cody = TestSupport::runTask(
        context->writeAgentScopeFile(QString("cody"), room, QString("codex")));
    ASSERT_TRUE(cody && *cody);
    EXPECT_TRUE(QFile::exists(**cody + "/.codex/config.toml"));
    EXPECT_FALSE(QFile::exists(**cody + "/.mcp.json"));
    EXPECT_FALSE(QFile::exists(**cody + "/.cursor/mcp.json"));
    EXPECT_FALSE(QFileInfo::exists(TestSupport::testHome() + "/.claude.json"));
    // Recorded for the agent's session environment.
    EXPECT_EQ(context->liveState().sessionScope.launchRoom("rex"), room);
    EXPECT_EQ(context->liveState().sessionScope.scopeFile("rex"), **rex + "/.tallowin-scope.json");

    // A blank or malformed room id, and none, give an empty room.
    for (const std::optional<QString> &asked :
         {std::optional<QString>("  "), std::optional<QString>("room-1"),
          std::optional<QString>()}) {
        // The same agent each time, so the file is written again for each form of a missing room.
        const auto ada = TestSupport::runTask(context->writeAgentScopeFile(QString("ada"), asked));
        ASSERT_TRUE(ada && *ada);
        EXPECT_EQ(scopeRoom(**ada), "");
    }

    // An agent seated in a room's bound team, launched without a room or with a blank one.
    RecipeStore &recipes = context->teams().recipes;
    const std::optional<QString> team = recipes.createTeam(QString("Bound"), "ondrel-managed", {});
    ASSERT_TRUE(team);
    recipes.recordDeployment({*team,
                              "Bound",
                              QString("lead-bound"),
                              {"rex-bound"},
                              QString("ondrel-managed"),
                              {},
                              room,
                              true});
    recipes.assignTeam(*team, room);
    ASSERT_EQ(recipes.roomId("rex-bound"), room);
    // The same kinds of unusable room as for "ada", but here the team's room takes their place
    // instead of an empty one.
    for (const std::optional<QString> &asked :
         {std::optional<QString>(), std::optional<QString>(" "), std::optional<QString>("x")}) {
        const auto bound
            = TestSupport::runTask(context->writeAgentScopeFile(QString("rex-bound"), asked));
        ASSERT_TRUE(bound && *bound);
        EXPECT_EQ(scopeRoom(**bound), room);
    }

    // ".." names no folder; "../x" and "a/b" stay one encoded name inside the workspace's.
    const auto up = TestSupport::runTask(context->writeAgentScopeFile(QString(".."), room));
    // The task must finish and yet return no folder. The check after it makes sure that no scope
    // file was written one level up, where ".." would lead.
    ASSERT_TRUE(up);
    EXPECT_FALSE(*up);
    EXPECT_FALSE(QFile::exists(workspacesFolderPath() + "/.tallowin-scope.json"));
    for (const QString &agent : {QString("../x"), QString("a/b")}) {
        const auto inside = TestSupport::runTask(context->writeAgentScopeFile(agent, room));
        ASSERT_TRUE(inside && *inside) << agent.toStdString();
        // Takes what follows the workspace's folder, the + 1 skipping the slash. A name without a
        // further slash is a direct child of that folder, so the agent id has not opened a level
        // of its own.
        const QString name = (*inside)->mid(workspaceFolder.size() + 1);
        EXPECT_TRUE((*inside)->startsWith(workspaceFolder + "/")) << (*inside)->toStdString();
        EXPECT_FALSE(name.contains('/')) << name.toStdString();
        EXPECT_FALSE(name.isEmpty());
        // The encoded folder works like any other: its scope file names the room asked for.
        EXPECT_EQ(scopeRoom(**inside), room);
    }
}

} // namespace workspace_bootstrap_test
