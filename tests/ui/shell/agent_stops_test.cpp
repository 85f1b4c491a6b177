// Stopping agents in the running program, with fake-CLI panes against the stand-in, both on a
// manual clock: one stop with its console open, a Shutdown from the participant menu, two stops
// during a presence sync, the stop of every live service, signing out, which stops the local
// agents and purges what the account left here, and a pane's own end in its seat folder.
#include "agents/adapters/agent_history_cleanup.h"
#include "agents/agent_attention_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_registry.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/work_end_reason.h"
#include "agents/terminal_services.h"
#include "api/credentials/credential_broker.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/workspace_session.h"
#include "app/app_context.h"
#include "app/app_use_cases.h"
#include "app/needs_you_store.h"
#include "app/workspace_graph.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "foundation/app_paths.h"
#include "foundation/user_defaults.h"
#include "realtime/workspace_roster_store.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/tallowin_app.h"
#include "ui/terminal/agent_terminal_windows.h"

#include "application_info_keys.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "log_lines.h"
#include "program_test.h"
#include "roster.h"
#include "task_runner.h"
#include "test_environment.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QUuid>

#include <gtest/gtest.h>

namespace agent_stops_test {

using namespace std::chrono_literals;
using LocalCloud::Fault;
using LocalCloud::LocalCloudServer;

namespace {

// Opening a QFile for writing does not create missing folders, so the parent path is made first.
// The content is one byte because the tests ask just whether the file still exists. A failed
// ASSERT here returns from this helper and not from the test that called it.
void writeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

// Fixture that runs the whole program against a local server, with one manual clock for both.
// Members are built in declaration order, so `clock` has to stay above `pacer`, which is made from
// it. Two workspaces exist: `ws`, where the tests work, and `quay`, which the switch test moves
// to.
class AgentStops : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // The start helpers can fail fatally inside themselves, which would return from the helper
        // alone; the wrapper turns that into an end of SetUp, so the test body is skipped.
        ASSERT_NO_FATAL_FAILURE(startCloud({.clock = &clock, .welcome = Welcome::Ahead}));
        quay = cloud->state()
                   .createWorkspace("Quay", "quay", LocalCloudServer::developmentUser.id)
                   .id;
        // Its own keyring items: the purge removes every credential of the schema.
        ASSERT_NO_FATAL_FAILURE(startProgram({.ownKeyring = true, .clock = &clock}));
        // The delivery service belongs to the workspace graph and appears some time after the
        // start. The tests dereference `delivery()` at once, so none may begin before it exists.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return delivery() != nullptr; },
                                           TestSupport::programBound));
    }

    // Runs even after SetUp has failed, so `app` may be null here. Panes end first, then the
    // keyring items go, and the base class takes down the program last.
    void TearDown() override
    {
        if (app) {
            app->context().terminals().registry.terminateAll(QStringLiteral("test over"));
            // terminateAll starts the ending of the panes; the registry empties as events are
            // processed, so the wait keeps the program alive until no agent is listed as live.
            TestSupport::waitUntil(
                [&] { return app->context().terminals().registry.liveAgentIDs().isEmpty(); });
            // Both services are cleared under the test's own schema. The foreign item needs its
            // own removal because signing out is expected to leave it in place.
            Keyring(keyringSchema).removeAll(KeychainStore::developmentService);
            Keyring(keyringSchema).removeAll(foreignService);
        }
        ProgramTest::TearDown();
    }

    AppContext &context() { return app->context(); }
    // Read anew on each call, because the answer changes within a test: it is null after signing
    // out and serves the other workspace after a switch.
    AgentDeliveryService *delivery() { return context().deliveryService(); }

    // The agent's pane, running in its hidden console (in `folder` when given).
    TerminalRuntime *launch(const QString &agentId, std::optional<QString> folder = std::nullopt)
    {
        TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
        request.agentID = agentId;
        request.cwd = folder;
        request.startHidden = true;
        // A function that returns a value cannot use ASSERT, so failures here are recorded and the
        // code goes on. Callers therefore check the result for null before they use it.
        EXPECT_NE(app->agentWindows().openWindow(request), nullptr);
        TerminalRuntime *pane = nullptr;
        // The console window exists before its CLI runs. The registry is asked again on each pass
        // until it has a runtime, that runtime has a session and the session is running; a null at
        // either of the first two steps just means not yet.
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] {
                pane = context().terminals().registry.runtime(agentId);
                return pane && pane->session() && pane->session()->isRunning();
            },
            30s));
        return pane;
    }

    // Counts requests as they arrive, not as they are answered: a report whose reply is held back
    // is already included.
    int presenceReports() const
    {
        return cloud->countReceived("POST", "/api/workspaces/" + ws + "/agents/presence");
    }

    const QString foreignService = QStringLiteral("org.example.other-app");
    TestSupport::FakeCliFolder cli;
    TestSupport::ManualClock clock {QDateTime::currentDateTimeUtc()};
    // Time moves on its own while the tests wait, until a test takes it over.
    TestSupport::ClockPacer pacer {clock};
    QString quay;
};

// The stop is asked for under the alias "claude-code", while all the marks below are set and read
// back under "claude". A registry cleared under the name as given would keep its mark and fail its
// check.
TEST_F(AgentStops, OneStopUnderAnAliasClosesTheConsoleAndClearsEveryMarkUnderTheCanonicalId)
{
    TerminalRuntime *pane = launch("claude");
    ASSERT_NE(pane, nullptr);
    AgentTerminalWindows &windows = app->agentWindows();
    // launch() starts the console hidden, so it is revealed first; otherwise its closing could not
    // be told from never having been shown.
    windows.reveal("claude", TerminalConsoleVisibility::RevealReason::Caution);
    // A QPointer turns null when the window is destroyed, which a plain pointer could not show and
    // a hidden window would not cause.
    QPointer<AgentConsoleWindow> console = windows.window("claude");
    ASSERT_TRUE(console && console->isVisible());
    // One time is taken for both setting and reading the working mark, because the pacer keeps
    // moving the clock and a later reading could differ for that reason alone.
    const QDateTime now = context().clock().now();
    context().terminals().pauses.setPaused("claude", true);
    context().terminals().wake.markWaking("claude");
    context().liveState().thinking.begin("claude");
    // Whatever the method's name suggests, this call leaves the agent counted as working at `now`;
    // the shutdown test makes the same call and asserts it.
    context().liveState().working.stop("claude", pane->id(), true, now, WorkEndReason::ObservedIdle,
                                       std::nullopt);
    context().liveState().sessionScope.setWorkspace("claude", ws);
    // Connected after the marks are set, so the count starts at 0 and includes nothing but what
    // the stops cause.
    int workingChanges = 0;
    QObject::connect(&context().liveState().working, &AgentWorkingRegistry::changed,
                     [&workingChanges] { ++workingChanges; });

    context().useCases().stops.stopAgent("claude-code", "coordinator decision");

    // Read straight after the stop, before any wait runs the event loop: an ended pane forgets its
    // cause and is then deleted, so `pane` must not be used further down.
    EXPECT_EQ(pane->terminationCause(), AgentLifecycleController::deliberateStop);
    EXPECT_TRUE(delivery()->presence().intentionalOffline.contains("claude"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return console.isNull(); }))
        << "the console is gone, not hidden";
    EXPECT_FALSE(windows.hasWindow("claude"));
    EXPECT_FALSE(context().terminals().pauses.isPaused("claude"));
    EXPECT_FALSE(context().terminals().wake.isWaking("claude"));
    EXPECT_FALSE(context().liveState().thinking.isThinking("claude"));
    EXPECT_FALSE(context().liveState().working.isWorking("claude", now));
    EXPECT_EQ(workingChanges, 1);
    EXPECT_EQ(context().liveState().sessionScope.workspace("claude"), std::nullopt);

    // A second stop finds nothing and tells no registry.
    context().useCases().stops.stopAgent("claude", "again");
    // Still 1 and not 2: the first stop already cleared the working mark, so there was no change
    // left to announce.
    EXPECT_EQ(workingChanges, 1);
}

// The menu takes another way in than stopAgent, through the lifecycle controller, yet has to leave
// the same state: the deliberate cause, no launch scope, no working mark and the agent listed as
// intentionally offline.
TEST_F(AgentStops, AShutdownFromTheParticipantMenuIsTheApplicationsOwnStop)
{
    TerminalRuntime *pane = launch("claude");
    ASSERT_NE(pane, nullptr);
    AgentSessionScope &scope = context().liveState().sessionScope;
    // The launch room and the workspace are two separate entries of the scope. Both are filled, so
    // that the checks after the shutdown show both being cleared.
    scope.record("claude", QStringLiteral("room-1"), std::nullopt);
    scope.setWorkspace("claude", ws);
    const QDateTime now = context().clock().now();
    context().liveState().working.stop("claude", pane->id(), true, now, WorkEndReason::ObservedIdle,
                                       std::nullopt);
    // Proves the mark was really set; without it the later check that the agent is not working
    // could pass for an agent that never was.
    ASSERT_TRUE(context().liveState().working.isWorking("claude", now));
    // The row's `id` differs from its `agentId`, as the pane is registered under "claude": a
    // shutdown that looked it up by "row-claude" would find nothing to stop.
    DiscussionAgent claude {.id = QStringLiteral("row-claude"),
                            .agentId = QStringLiteral("claude"),
                            .displayName = QStringLiteral("Claude"),
                            .kind = QStringLiteral("claude")};

    context().agentControl().lifecycle.restartOrShutdown(claude, ParticipantMenuAction::Shutdown);

    EXPECT_EQ(pane->terminationCause(), AgentLifecycleController::deliberateStop);
    EXPECT_EQ(scope.workspace("claude"), std::nullopt)
        << "auto mode no longer approves it as launched here";
    EXPECT_EQ(scope.launchRoom("claude"), std::nullopt);
    EXPECT_FALSE(context().liveState().working.isWorking("claude", now));
    EXPECT_TRUE(delivery()->presence().intentionalOffline.contains("claude"));
}

// An agent's CLI that ends by itself in its seat folder leaves Claude Code's history: the
// transcript it wrote there moves to the application's agent history.
TEST_F(AgentStops, APaneEndingInItsSeatFolderMovesItsTranscriptToTheAgentHistory)
{
    const AgentHistoryFolders &folders = context().terminals().agentHistory.folders();
    // The seat is the agent's folder inside its workspace's folder, whose name comes from the
    // workspace id through idFileStem. The test builds the path the same way, so the pane counts
    // as running in its seat.
    const QString seat = folders.workspaces + "/" + AppPaths::idFileStem(ws) + "/claude";
    ASSERT_TRUE(QDir().mkpath(seat));
    // The project folder's name is derived from the seat's path. The transcript is planted under
    // that name, and the same name is expected again below the history folder.
    const QString project = *AgentHistory::claudeProjectName(seat);
    const QString session = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".jsonl";
    const QString transcript = folders.claudeProjects() + "/" + project + "/" + session;
    writeFile(transcript);
    TerminalRuntime *pane = launch("claude", seat);
    ASSERT_NE(pane, nullptr);
    // A pane that had started in some other folder would make the later checks meaningless, so the
    // test ends here in that case.
    ASSERT_EQ(pane->cwd(), seat);
    // The prompt character on screen shows that the CLI has started and is reading its input, so
    // the byte sent next is not lost to a program still starting.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return pane->session()->visibleRows().join('\n').contains(QString::fromUtf8("\u276F"));
    }));

    pane->session()->send("\x04"); // the CLI's own end, as its /exit

    // No stop was requested through the application, so the move has to follow from the pane's own
    // exit. Project folder and file name stay the same; just the root changes.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return QFile::exists(folders.history() + "/" + project + "/" + session); }));
    // Tells a move from a copy.
    EXPECT_FALSE(QFile::exists(transcript));
}

// Requests that arrive while a sync is running are merged into one follow-up. With 3 reports
// before the test, the held one is the 4th and both stops together make the 5th; a 6th would mean
// that each stop had queued its own.
TEST_F(AgentStops, TwoQuickStopsDuringARunningPresenceSyncCauseExactlyOneMoreSync)
{
    // Time stands still: no timed presence report joins the ones counted.
    pacer.stop();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !delivery()->presence().syncing; }, 30s));
    // A report already on its way when the sync flag fell still has to reach the server, or it
    // would be missing from `before` and spoil both later counts.
    TestSupport::processEventsFor(200ms);
    const int before = presenceReports();
    // Shared between the fault and the test: the server keeps replies waiting on it until the test
    // opens it.
    auto gate = std::make_shared<LocalCloud::ReplyGate>();
    cloud->faults().add(Fault::held(gate).on("POST", "/api/workspaces/" + ws + "/agents/presence"));
    delivery()->hostSessionSync().requestPresenceSync();
    // The held report has arrived but has no answer, so the sync is certainly still running when
    // the two stops come.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenceReports() == before + 1; }, 30s));

    // Neither agent has a pane in this test, so the further report comes from the stop calls
    // themselves and not from a pane that ended.
    context().useCases().stops.stopAgent("claude", "shutdown");
    context().useCases().stops.stopAgent("codex", "shutdown");
    gate->open();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return presenceReports() == before + 2; }, 30s));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !delivery()->presence().syncing; }, 30s));
    // The wait above ends as soon as the count is reached. Counting again after the sync has
    // finished catches a report that came later.
    EXPECT_EQ(presenceReports(), before + 2);
}

TEST_F(AgentStops, StoppingTheLiveServicesEndsEveryPaneAndLeavesTheHostWithNothingRunning)
{
    TerminalRuntime *claude = launch("claude");
    TerminalRuntime *codex = launch("codex");
    ASSERT_TRUE(claude && codex);
    // Each pane's cause as it ends (an ended pane forgets it and is deleted soon after).
    QStringList causes;
    // Connected before the stop, because the cause has to be read inside the signal while the pane
    // still holds it.
    for (TerminalRuntime *pane : {claude, codex})
        QObject::connect(pane, &TerminalRuntime::isExitedChanged, [&causes, pane] {
            // A pane that ends without a cause adds "none", so it shows up as a difference in the
            // comparison below.
            causes << pane->terminationCause().value_or(QStringLiteral("none"));
        });
    QPointer<AgentDeliveryService> service = delivery();
    // The socket must be open first, or the final count of 0 would say nothing about closing it.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->state().area<LocalCloud::EventLog>().wakeSocketCount(ws) == 1; }, 30s));

    TestSupport::runTask(context().useCases().stops.stopLiveServices());

    EXPECT_TRUE(TestSupport::waitUntil([&] { return causes.size() == 2; }, 30s));
    EXPECT_EQ(causes, QStringList(2, AgentLifecycleController::deliberateStop));
    for (const LocalCloud::Roster::Host &host :
         cloud->state().area<LocalCloud::Roster>().workspaces.value(ws).hosts)
        EXPECT_TRUE(host.agentIds.isEmpty()) << "the host reported no agents";
    ASSERT_EQ(delivery(), service.data()) << "the slot keeps the stopped service";
    // The service is stopped in place: it is the same object as before, no longer started. Signing
    // out differs, as there the slot becomes null.
    EXPECT_FALSE(service->isStarted());
    ASSERT_NE(context().realtime().wakeClient(), nullptr);
    EXPECT_FALSE(context().realtime().wakeClient()->isRunning());
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->state().area<LocalCloud::EventLog>().wakeSocketCount(ws) == 0; }, 30s));
}

// Three agents cover the three cases: "claude" belongs to the workspace being left, "codex" to the
// one entered, and "cursor" to none. Just the first is stranded by the switch; an agent without a
// recorded workspace is left running.
TEST_F(AgentStops, ASwitchStopsOnlyTheAgentsLaunchedIntoTheWorkspaceLeft)
{
    TestSupport::LogLines lines("[identity] stopped");
    ASSERT_TRUE(launch("cursor") && launch("codex") && launch("claude"));
    AgentSessionScope &scope = context().liveState().sessionScope;
    scope.setWorkspace("claude", ws);
    scope.setWorkspace("codex", quay);
    // Removes whatever the launch may have recorded, so the agent truly has no workspace.
    scope.forget("cursor");

    TestSupport::runTask(context().useCases().workspaceSwitch.switchTo(quay));
    // The service may be null while one graph replaces the other, hence the null check before its
    // workspace is read.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return delivery() && delivery()->workspaceId() == quay; }, 30s));

    EXPECT_EQ(lines.lines(),
              QStringList {"[identity] stopped stranded agents [\"claude\"] — workspace changed"});
    EXPECT_EQ(context().terminals().registry.liveAgentIDs(), QSet<QString>({"codex", "cursor"}));
}

TEST_F(AgentStops, SigningOutStopsTheLocalAgentsInOrderAndPurgesWhatTheAccountLeftHere)
{
    TestSupport::LogLines lines("[identity] stopped");
    ASSERT_TRUE(launch("codex") && launch("claude"));
    // The person has the agent's console open.
    app->agentWindows().reveal("claude", TerminalConsoleVisibility::RevealReason::Caution);
    QPointer<AgentConsoleWindow> console = app->agentWindows().window("claude");
    ASSERT_TRUE(console && console->isVisible());
    // What the account left here: credentials beside a foreign item, files and settings.
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("twk_secret");
    credential.apiUrl = cloud->baseUrl().toString();
    credential.workspaceId = ws;
    credential.client = QStringLiteral("claude");
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    const QString account = CredentialBroker::account(ws, QStringLiteral("codex"));
    // The result converts to true when there is an error, so false is success here; the keyring's
    // `add` below reports success as 0.
    ASSERT_FALSE(context().signIn().credentials.store(credential, account));
    const Keyring keyring(keyringSchema);
    ASSERT_EQ(keyring.add(foreignService, "someone", "Another program's item", "kept"), 0);
    const QString data = AppPaths::applicationSupportDir();
    // The first three entries are expected to survive the purge and the last three to go; the
    // folder listing after the sign-out checks both halves at once.
    for (const char *entry : {"device-id", "node-path", "workspaces/ws/claude/notes.md",
                              "recipes/mine.json", "agents/live.json", "pending-delivery.json"})
        writeFile(data + "/" + entry);
    UserDefaults &defaults = context().defaults();
    // Of these four settings the device's user id and the foreign key stay, while the preference
    // and the window position under "tw." are removed.
    defaults.setValue("tallowin.deviceUserID", "device-user");
    defaults.setValue("tallowin.prefs.approvalMode", "risky");
    defaults.setValue("tw.terminal.claude", QRect(1, 2, 300, 400));
    defaults.setValue("org.example.theirs", 7);
    QStringList purgeSteps;
    // The observer stays set to the end of the test, so the same list also shows whether the
    // second sign-in and the second sign-out purge anything.
    context().useCases().purge.setObserver([&](const QString &step) { purgeSteps << step; });
    const QString socketPath = "/api/workspaces/" + ws + "/events/subscribe";
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->state().area<LocalCloud::EventLog>().wakeSocketCount(ws) == 1; }, 30s));

    const QString shots = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        TestSupport::processEventsFor(500ms);
        EXPECT_TRUE(app->dashboardIfOpen()->grab().save(shots + "/before-sign-out-dashboard.png"));
        EXPECT_TRUE(console->grab().save(shots + "/before-sign-out-console.png"));
    }

    // The record of the tools' files the program wrote outlives the account, when there is one.
    const bool toolFilesRecorded = QFile::exists(data + "/created-tool-files");
    // As the tray's "Sign Out" does.
    ASSERT_TRUE(TestSupport::runTask(context().signIn().session.signOut()));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return console.isNull(); })) << "the console closed";
    if (!shots.isEmpty()) {
        TestSupport::processEventsFor(500ms);
        EXPECT_TRUE(app->dashboardIfOpen()->grab().save(shots + "/after-sign-out-dashboard.png"));
    }

    // The names come in alphabetical order, not in launch order: "codex" was started first.
    EXPECT_EQ(lines.lines(),
              QStringList {"[identity] stopped local agents [\"claude\", \"codex\"] — account "
                           "changed"});
    // Agents have to end before their files and credentials are removed, or a running one could
    // still use or rewrite them.
    EXPECT_EQ(purgeSteps.first(), "stop the local agents");
    EXPECT_TRUE(context().terminals().registry.liveAgentIDs().isEmpty());
    EXPECT_EQ(context().workspaceGraph(), nullptr) << "the graph is torn down";
    EXPECT_EQ(context().deliveryService(), nullptr);
    EXPECT_EQ(context().realtime().wakeClient(), nullptr);
    EXPECT_FALSE(context().coordination().leaseRenewal.isRunning());
    EXPECT_FALSE(
        std::holds_alternative<WorkspaceCredential>(context().signIn().credentials.load(account)));
    EXPECT_EQ(keyring.find(foreignService, "someone").data, std::optional<QByteArray>("kept"));
    QStringList left = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    // Written in sorted order to match the sorted listing; "created-tool-files" sorts before
    // "device-id", so putting it in front keeps that order.
    QStringList kept {"device-id", "node-path", "workspaces"};
    if (toolFilesRecorded)
        kept.prepend("created-tool-files");
    EXPECT_EQ(left, kept);
    EXPECT_TRUE(QFile::exists(data + "/workspaces/ws/claude/notes.md")) << "the agents' files stay";
    EXPECT_EQ(defaults.keys("tallowin."), QStringList {"tallowin.deviceUserID"});
    EXPECT_TRUE(defaults.keys("tw.").isEmpty());
    EXPECT_EQ(defaults.value("org.example.theirs").toInt(), 7);
    EXPECT_TRUE(context().signIn().workspace.workspaces().isEmpty());
    EXPECT_FALSE(context().realtime().roster().workspaceId());
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->state().area<LocalCloud::EventLog>().wakeSocketCount(ws) == 0; }, 30s));
    // Once what was already on its way has arrived, nothing of the old session follows, however
    // long the longest poll of the program waits.
    TestSupport::processEventsFor(300ms);
    pacer.stop();
    const qsizetype seen = cloud->received().size();
    // Time moves in steps of one second with events processed in between, so a timer that is set
    // again in one step can fire in a later one. The loop runs 30 seconds past the poll interval,
    // so a poll left running would come due at least once.
    for (auto waited = 0s; waited < NeedsYouStore::pollInterval + 30s; waited += 1s) {
        clock.advance(1s);
        TestSupport::processEventsFor(2ms);
    }
    TestSupport::processEventsFor(100ms);
    // Looks at the requests received since `seen` and objects to those that name the old
    // workspace; others may still be sent.
    for (qsizetype i = seen; i < cloud->received().size(); ++i)
        EXPECT_FALSE(QString::fromLatin1(cloud->received().at(i).target).contains(ws))
            << cloud->received().at(i).target.toStdString();
    // The waits below need time to move by itself again.
    pacer.start();

    // Signed in again as the same person: no purge, and the workspace gets a new graph.
    purgeSteps.clear();
    lines.clear();
    ASSERT_TRUE(TestSupport::runTask(context().signIn().session.start()));
    const auto loaded = TestSupport::runTask(context().signIn().workspace.reload());
    ASSERT_TRUE(loaded && *loaded);
    for (const WorkspaceDTO &row : context().signIn().workspace.workspaces()) {
        if (row.id == ws)
            context().signIn().workspace.select(row);
    }
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return delivery() && delivery()->workspaceId() == ws; }, 30s));
    EXPECT_TRUE(purgeSteps.isEmpty());

    // Signing out with no pane open writes no line.
    ASSERT_TRUE(TestSupport::runTask(context().signIn().session.signOut()));
    // The purge runs on this sign-out too, but its step for the agents finds none, so there is
    // nothing to log.
    EXPECT_FALSE(purgeSteps.isEmpty());
    EXPECT_TRUE(lines.lines().isEmpty());
}

} // namespace agent_stops_test
