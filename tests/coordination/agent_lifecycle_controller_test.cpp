// The agent lifecycle with real panes running the fake CLI, the stand-in's host commands and
// events, and a manual clock.
#include "coordination/responders/agent_lifecycle_controller.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_busy_registry.h"
#include "agents/agent_wake_registry.h"
#include "agents/live_state/agent_thinking_state.h"
#include "agents/ports/agent_usage.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/agent_terminal_sessions.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "api/url_session_api_client.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/interrupted_work.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/ports/service_status_reading.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_client.h"

#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "quiet_handoff_sources.h"
#include "quiet_pane_parts.h"
#include "roster.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "test_environment.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace agent_lifecycle_controller_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;

// The host session as far as the lifecycle reaches it: host commands go to the stand-in.
class StandInHosts final : public HostSessionSync
{
public:
    // Keeps a reference to the subscription client, so the client must outlive this object. The
    // fixture declares subscriptions before hosts, and members are destroyed in reverse order.
    StandInHosts(SubscriptionServicing &subscriptions, QString workspaceId)
        : m_subscriptions(subscriptions)
        , m_workspaceId(std::move(workspaceId))
    { }
    // Empty unless a test sets it.
    // RemoteStopRestartAndPauseReachTheHostAndARefusedPauseRestoresTheMark gives this machine a
    // host id that differs from the one the agent is hosted by.
    std::optional<QString> own;
    int presenceSyncs = 0;
    QStringList startFailures;

    std::optional<QString> hostId() const override { return own; }
    void requestPresenceSync() override { ++presenceSyncs; }
    // The API outcome is reduced to a bool: a refused or failed request returns false, which is
    // what makes the controller take back a pause mark or a busy label.
    QCoro::Task<bool> sendCommand(QString hostId, QString agentId, QString action) override
    {
        const APIResult<void> sent
            = co_await m_subscriptions.sendHostCommand(m_workspaceId, hostId, agentId, action);
        co_return sent.ok();
    }
    // Recorded as one "id: message" string, so a test compares both parts at once, for example
    // "rex: The claude CLI is not installed."
    void reportStartFailure(const QString &agentId, const QString &message) override
    {
        startFailures << agentId + ": " + message;
    }
    void agentEnded(const QString &agentId) override { ended << agentId; }
    QStringList ended;

private:
    SubscriptionServicing &m_subscriptions;
    QString m_workspaceId;
};

// Coordinator notes posted to the stand-in's event log.
class StandInNotes final : public HostNotePublisher
{
public:
    StandInNotes(SubscriptionServicing &subscriptions, QString workspaceId)
        : m_subscriptions(subscriptions)
        , m_workspaceId(std::move(workspaceId))
    { }
    QCoro::Task<std::optional<APIError>> post(QString text, std::optional<QString> subject,
                                              QJsonObject payload) override
    {
        const QString topic = QStringLiteral("agent.message");
        // noteTexts() filters the log on this exact type; change both together or the notes vanish
        // from the tests' view.
        const QString type = QStringLiteral("coordinator.note");
        co_await m_subscriptions.publishPayload(m_workspaceId, topic, type, text, subject, payload);
        co_return std::nullopt;
    }

private:
    SubscriptionServicing &m_subscriptions;
    QString m_workspaceId;
};

// An agent's model goes when its last pane has left, as the shell's pane events do it.
class LeavingEvents final : public TerminalPaneEvents
{
public:
    // Null while the fixture's members are being built, because the session store is created
    // later, in SetUp, and is given this events object. agentLeft does nothing until the pointer
    // is set.
    AgentTerminalSessions *sessions = nullptr;
    QStringList failures;
    void agentLeft(const QString &agentId) override
    {
        if (sessions)
            sessions->remove(agentId);
    }
    void launchFailed(const QString &agentId, const QString &message) override
    {
        failures << agentId + ": " + message;
    }
};

// The consoles: each request starts its agent's pane as a console view would, never shown.
class PaneConsoles final : public AgentConsoleWindows
{
public:
    // Holds references to the session store, the ledger and the mirror, all of which the fixture
    // declares before consoles, so they are destroyed after it.
    PaneConsoles(AgentTerminalSessions &sessions, TerminalChildLedger &ledger,
                 DebugMirrorRecording &mirror, QString path)
        : m_sessions(sessions)
        , m_ledger(ledger)
        , m_mirror(mirror)
        , m_path(std::move(path))
    { }
    // Holds the requests received, not the panes started: a request for an agent that already has
    // a pane is added here too.
    QList<TerminalLaunchRequest> opened;
    int hides = 0;
    QStringList closed;
    // openWindow inserts ids in canonical form, and hasWindow looks them up by the id it is given.
    QSet<QString> windows;

    // Gets the agent's workspace model, adds a pane in a new tab and starts the pane's session
    // directly, with no view involved. The request must carry an agent id and a kind that
    // TerminalProfiles knows, as both are dereferenced unchecked.
    void openWindow(const TerminalLaunchRequest &request) override
    {
        // Recorded before the early return below, so a second request for a running agent still
        // counts in the tests' checks on opened.size().
        opened << request;
        windows.insert(canonicalAgentID(*request.agentID));
        TerminalWorkspaceModel &model = m_sessions.model(*request.agentID, request.cwd);
        // An agent with a runtime keeps it, and a repeated request starts no second pane. A
        // restart therefore gets a new pane only after the old one has left and its model was
        // removed by LeavingEvents.
        if (!model.runtimesForAgent(*request.agentID).isEmpty())
            return;
        const TerminalProfile profile = *TerminalProfiles::fromKind(*request.kind);
        const TerminalPane pane = model.launch(profile, request.model, request.reasoningEffort, {},
                                               request.agentID, request.identity);
        model.addTab(TerminalProfiles::displayName(profile), pane);
        PaneSpawnSettings settings;
        settings.shell = QStringLiteral("/bin/sh");
        // This PATH starts with the fake CLI's folder, so a command such as claude resolves to the
        // fake before any installed one is looked for.
        settings.resolvedPATH = m_path;
        settings.homeFolder = TestSupport::testHome();
        ensurePaneSession(*model.runtime(pane.id), settings, m_watch, m_ledger, m_mirror);
    }
    // The controller asks for this some time after a hidden launch; the restart test checks that
    // the count rises 400 ms after the relaunch and not before.
    void hideUnrevealed() override { ++hides; }
    bool hasWindow(const QString &agentId) const override { return windows.contains(agentId); }
    void closeWindow(const QString &agentId) override
    {
        closed << agentId;
        windows.remove(agentId);
    }

private:
    AgentTerminalSessions &m_sessions;
    DescriptorWatch m_watch;
    TerminalChildLedger &m_ledger;
    DebugMirrorRecording &m_mirror;
    QString m_path;
};

// The platform's status as the test sets it; counts its reads.
class SetStatus final : public ServiceStatusReading
{
public:
    // Finishes without suspending, so a launch that reads the status is not held up by it. The
    // count lets a test prove that a background launch did no read.
    QCoro::Task<> refresh() override
    {
        ++refreshes;
        co_return;
    }
    Severity severity() const override { return reading; }
    // Operational by default, so no incident sentence is added to a toast unless a test raises
    // this.
    Severity reading = Severity::Operational;
    int refreshes = 0;
};

class Lifecycle : public testing::Test
{
protected:
    // Order matters here: the client comes before the hosts and notes that refer to it, and the
    // sessions come before the recycler-era services, the consoles and the controller, which is
    // built last from references to the rest.
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to
        // dereference a server that is not there.
        ASSERT_TRUE(cloud);
        subscriptions = std::make_unique<SubscriptionClient>(api);
        hosts = std::make_unique<StandInHosts>(*subscriptions, workspaceId);
        notes = std::make_unique<StandInNotes>(*subscriptions, workspaceId);

        // The store receives a function rather than finished services, so the pane services are
        // put together from the fixture's members whenever the store calls it.
        sessions = std::make_unique<AgentTerminalSessions>(
            [this] {
                return paneParts.services(registry,
                                          runtimeServicesOver(clock, clock, telemetry, receipts,
                                                              bugReports, mirror, usage),
                                          events);
            },
            telemetry);
        // Closes the circle: the store's services refer to events, and events needs the store to
        // remove an agent's model when its last pane leaves.
        events.sessions = sessions.get();
        recycler = std::make_unique<ContextRecycler>(
            ContextRecycler::Services {clock, registry, sessionScope, telemetry, api,
                                       usageSnapshots, TestSupport::quietHandoffSources()},
            ContextRecycler::Listeners::none());
        // Answers with the same PATH that PaneConsoles gives its panes, so the launch environment
        // and the panes agree on where the CLI is found.
        launchEnvironment.setProbe(
            [this](QString, TallowinKit::Milliseconds) -> QCoro::Task<std::optional<QString>> {
                co_return path();
            });
        consoles = std::make_unique<PaneConsoles>(*sessions, ledger, mirror, path());

        // Filled by position, so the order must follow the declaration of Services. Two tests
        // below repeat this list with their own persona in the place of recipes; a change here has
        // to be made there too.
        AgentLifecycleController::Services services {
            clock,       busy,      pauses,           wake,      thinking,          registry,
            *sessions,   *recycler, recipes,          telemetry, launchEnvironment, sessionScope,
            interrupted, status,    noDecisionProfile};
        // Read on each call, so a test can assign roster after SetUp and the controller still sees
        // it.
        services.roster = [this] { return roster; };
        // Evaluated on each call as well: a test that clears withDelivery takes the delivery
        // service away from a controller that is already built. intentionalOffline is handed over
        // so that the controller's marks show up in the fixture.
        services.delivery = [this]() -> std::optional<AgentLifecycleController::DeliveryReach> {
            if (!withDelivery)
                return std::nullopt;
            return AgentLifecycleController::DeliveryReach {*hosts, *notes, intentionalOffline};
        };
        services.workspaceId = [this]() -> std::optional<QString> { return workspaceId; };
        // The returned text is an error and an empty optional means success, so workspaceKeyError
        // decides the outcome. The record is the bare client name, for example "claude".
        services.provisionWorkspaceKey
            = [this](ClientID client) -> QCoro::Task<std::optional<QString>> {
            provisioned << clientIDText(client);
            co_return std::optional<QString>(workspaceKeyError);
        };
        // Records "client:agent", for example "claude:rex", which keeps an agent's own key apart
        // from the tool's key in the same list.
        services.provisionAgentKey
            = [this](ClientID client, QString agentId) -> QCoro::Task<std::optional<QString>> {
            provisioned << clientIDText(client) + ":" + agentId;
            co_return std::optional<QString>(agentKeyError);
        };
        // A missing agent or room is written as "-", so a launch into no room by an agent without
        // an id of its own reads "-@-". The folder returned becomes the working directory of the
        // pane's request.
        services.writeScopeFile
            = [this](std::optional<QString> agentId, std::optional<QString> room,
                     std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
            scopeFiles << agentId.value_or("-") + "@" + room.value_or("-");
            co_return std::optional<QString>(folder.path());
        };
        // An empty result means the server accepted the correction. The test for stale rows
        // replaces this with one that refuses.
        services.updateRow = [this](QString workspace, QString agentId, QString field,
                                    QString value) -> QCoro::Task<std::optional<QString>> {
            rowUpdates << agentId + " " + field + "=" + value;
            EXPECT_EQ(workspace, workspaceId);
            co_return std::nullopt;
        };
        controller = std::make_unique<AgentLifecycleController>(std::move(services));
        // The windows and the two callbacks below are set after construction and before any test
        // launches an agent.
        controller->setConsoleWindows(consoles.get());
        controller->showToast = [this](const QString &text) { toasts << text; };
        // Asked at the moment of need, not remembered: the restart test sets openRoom after the
        // first launch and expects the relaunch to use it.
        controller->openRoomID = [this] { return openRoom; };
    }

    // Ends the panes while the registry, clock, mirror and events they report to still exist.
    // Leaving that to the members' destructors would make the outcome depend on their order.
    void TearDown() override
    {
        registry.terminateAll(QStringLiteral("test over"));
        // Termination is not immediate: the event loop has to run until the registry lists no live
        // agent, so that the exits are handled here.
        waitUntil([this] { return registry.liveAgentIDs().isEmpty(); });
        // Pane models removed on a last turn go while the mirror and the rest they use still
        // exist; left for later, the clock's end would wake their retire timers after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The fake CLI's folder comes first; the system folders stay for the ordinary tools that a
    // shell script may call.
    QString path() const { return cli.binDir() + ":/usr/bin:/bin"; }

    // Returns the texts in the log's order and skips events of other types, so the count is that
    // of coordinator notes alone.
    QStringList noteTexts() const
    {
        QStringList texts;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("type").toString() == "coordinator.note")
                texts << event.value("payload").toObject().value("text").toString();
        }
        return texts;
    }

    QStringList queuedCommands() const
    {
        QStringList out;
        const auto &roster
            = cloud->state().area<LocalCloud::Roster>().workspaces.value(workspaceId);
        for (const LocalCloud::Roster::Command &command : roster.commands)
            out << command.hostId + " " + command.agentId + " " + command.action;
        return out;
    }

    // Registers a host at the stand-in by a presence report of its own.
    void registerHost(const QString &sessionId)
    {
        // A failed ASSERT in a helper leaves just the helper, not the test. The caller therefore
        // checks for itself that one host row exists.
        ASSERT_TRUE(*runTask(subscriptions->syncPresence(workspaceId, {}, sessionId, {}, {})));
    }

    // Asks the registry for live agents, which is a separate matter from the row's status: an
    // agent whose row says "online" is not live here until its pane runs.
    bool live(const QString &agentId) { return registry.liveAgentIDs().contains(agentId); }

    // Must stay the first member: the four references below bind into it, and it has to be built
    // before them and destroyed after everything that uses its clock or client.
    TestSupport::StandInClient standIn {QStringLiteral("Crew")};
    // Time stands still until a test calls advance, so a step that waits on this clock cannot
    // happen by itself.
    ManualClock &clock = standIn.clock;
    std::unique_ptr<LocalCloudServer> &cloud = standIn.cloud;
    const QString &workspaceId = standIn.ws;
    URLSessionAPIClient &api = *standIn.client;
    TestSupport::FakeCliFolder cli;
    QTemporaryDir folder;
    std::unique_ptr<SubscriptionClient> subscriptions;
    std::unique_ptr<StandInHosts> hosts;
    std::unique_ptr<StandInNotes> notes;
    RecordingTelemetry telemetry;
    RecordingReceipts receipts;
    BugReportRecording bugReports;
    RecordingMirror mirror;
    RecordingUsage usage;
    TerminalRegistry registry;
    TestSupport::QuietPaneParts paneParts;
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    // Declared before sessions, whose services refer to it.
    LeavingEvents events;
    std::unique_ptr<AgentTerminalSessions> sessions;
    AgentBusyRegistry busy {clock};
    AgentPauseRegistry pauses;
    AgentWakeRegistry wake {clock};
    AgentThinkingState thinking;
    AgentSessionScope sessionScope;
    AgentUsageSnapshots usageSnapshots;
    std::unique_ptr<ContextRecycler> recycler;
    LaunchEnvironment launchEnvironment {clock, clock, telemetry};
    InterruptedWork interrupted {clock, clock, telemetry};
    SetStatus status;
    SeatReading recipes;
    std::unique_ptr<PaneConsoles> consoles;
    // Declared after the services it refers to, so it is destroyed before them.
    std::unique_ptr<AgentLifecycleController> controller;
    QList<DiscussionAgent> roster;
    // Cleared by a test to make the delivery function return nothing, as when no delivery service
    // runs.
    bool withDelivery = true;
    QSet<QString> intentionalOffline;
    std::optional<QString> openRoom;
    // While set, provisionWorkspaceKey fails with this text. Such a failure is told to the person
    // but does not stop the launch, unlike agentKeyError.
    std::optional<QString> workspaceKeyError;
    // While set, an agent's own key is refused with this text, and the launch is given up.
    std::optional<QString> agentKeyError;
    QStringList provisioned;
    QStringList scopeFiles;
    QStringList rowUpdates;
    QStringList toasts;
};

// Follows one agent through both halves of a restart. The stop acts at once and needs the event
// loop, while the relaunch and the later hiding wait on the clock, at 500 ms and then 400 ms.
TEST_F(Lifecycle, ALocalRestartStopsThePaneAndRelaunchesItHiddenHalfASecondLaterIntoTheOpenRoom)
{
    const DiscussionAgent rex
        = rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "online"});
    ASSERT_TRUE(*runTask(controller->launch(rex, true, std::nullopt)));
    ASSERT_TRUE(waitUntil([&] { return live("rex"); }));
    ASSERT_EQ(consoles->opened.size(), 1);
    EXPECT_TRUE(consoles->opened.first().startHidden);
    EXPECT_EQ(consoles->opened.first().id, "agent:rex");
    EXPECT_EQ(consoles->opened.first().cwd, folder.path());

    // Set after the first launch, so a room found in the relaunch's scope file must have been read
    // at the relaunch.
    openRoom = "obj_room";
    controller->restartOrShutdown(rex, ParticipantMenuAction::Restart);
    // These checks run before the event loop turns: the label, the offline mark, the closed window
    // and the presence request are all made within the call itself.
    EXPECT_EQ(busy.label("rex"), "Restarting…");
    EXPECT_TRUE(intentionalOffline.contains("rex"));
    EXPECT_EQ(consoles->closed, QStringList {"rex"});
    EXPECT_EQ(hosts->presenceSyncs, 1);
    // The real process has to end first. The clock has not moved meanwhile, which is why the count
    // of requests must still be one.
    ASSERT_TRUE(waitUntil([&] { return !live("rex"); }));
    EXPECT_EQ(consoles->opened.size(), 1) << "nothing relaunches before the pause";

    // Exactly the pause before the relaunch; the wait that follows lets the coroutine run on and
    // reach the consoles.
    clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return consoles->opened.size() == 2; }));
    // The relaunch goes into the room open at that moment: its scope file names it.
    EXPECT_EQ(scopeFiles.last(), "rex@obj_room");
    ASSERT_TRUE(waitUntil([&] { return live("rex"); }));
    EXPECT_EQ(consoles->hides, 0);
    // The clock must not be advanced before the 400 ms sleep has been asked for: a sleep that
    // starts after the advance would wait for time that nobody adds, and the hide would never
    // come.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(400ms); }));
    clock.advance(400ms);
    EXPECT_TRUE(waitUntil([&] { return consoles->hides == 1; }));
}

// A pause outlives a quit: the agent the person paused before it is started by nothing on its
// own (a wake, the coordinator's tools, a start from the server), only by their Resume.
TEST_F(Lifecycle, APausedAgentIsStartedOnlyByItsResume)
{
    const DiscussionAgent rex
        = rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"});
    pauses.setPaused("rex", true);
    // The refusal is returned at once, so the caller learns that nothing was started.
    EXPECT_FALSE(controller->localCommands().launch(rex, std::nullopt));
    // Gives a launch that was wrongly begun in the background the chance to show itself; checking
    // straight away would pass even then.
    TestSupport::processEventsFor(200ms);
    EXPECT_FALSE(live("rex"));
    EXPECT_TRUE(consoles->opened.isEmpty());

    // The same action pauses and resumes. As rex is marked paused, this call clears the mark and
    // launches the agent too.
    controller->restartOrShutdown(rex, ParticipantMenuAction::TogglePause);
    EXPECT_FALSE(pauses.isPaused("rex"));
    ASSERT_TRUE(waitUntil([&] { return live("rex"); }));
    EXPECT_EQ(consoles->opened.size(), 1);
}

// Covers two rounds of interrupted work: one with a prompt handler, where three launches lead to a
// single question, and one without a handler, where the work must stay pending.
TEST_F(Lifecycle, TheFirstLaunchAfterAnInterruptedQuitAsksOnceAndDeclinesNothingWithNoPromptToShow)
{
    const InterruptedWorkPolicy::Summary held {{{"t1", "rex", "Ship it", std::nullopt}}, 0};
    // Each round is prepared by this pair of calls, which leaves the held summary waiting for a
    // launch to raise the prompt.
    interrupted.beginPreparation();
    interrupted.finishPreparation(held, {});
    QList<InterruptedWorkPolicy::Summary> shown;
    controller->presentResumePrompt = [&shown](const InterruptedWorkPolicy::Summary &summary) {
        shown << summary;
        // True tells the controller that the prompt is on screen.
        return true;
    };
    // An agent that is no CLI is not launched and asks nothing.
    EXPECT_FALSE(*runTask(controller->launch(
        rosterAgent("gpt", "Gpt", {.rowId = "agt_gpt", .kind = "openai", .status = "offline"}),
        true, std::nullopt)));
    EXPECT_TRUE(shown.isEmpty());
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    // The work is still pending at this second launch, so it is the earlier question, not a
    // changed phase, that keeps the prompt from coming again.
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("max", "Max", {.rowId = "agt_max", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    EXPECT_EQ(shown, QList<InterruptedWorkPolicy::Summary> {held}) << "asked once";
    EXPECT_EQ(interrupted.state().phase, InterruptedWork::Phase::Pending);
    // Ends the first round, so that the preparation below starts another with the same summary.
    interrupted.resume();

    // With no window to ask in, the launch asks nothing and goes on: nobody declined the work,
    // which waits for a window to ask.
    controller->presentResumePrompt = {};
    interrupted.beginPreparation();
    interrupted.finishPreparation(held, {});
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("kit", "Kit", {.rowId = "agt_kit", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    EXPECT_EQ(interrupted.state().phase, InterruptedWork::Phase::Pending);
    // The prompt must not count as raised: otherwise a window that appears later would find the
    // question already used up.
    EXPECT_FALSE(interrupted.promptRaised());
    EXPECT_FALSE(interrupted.declinedThisLaunch());
    // Rex, Max and Kit each made one request; the openai agent was turned away before the
    // consoles.
    EXPECT_EQ(consoles->opened.size(), 3);
}

// Walks one list of queued commands from stop to pause, so each size check depends on the steps
// before it. The second half repeats the actions against a host that was not registered.
TEST_F(Lifecycle, RemoteStopRestartAndPauseReachTheHostAndARefusedPauseRestoresTheMark)
{
    registerHost("console-native:other");
    const auto &hostRows = cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].hosts;
    ASSERT_EQ(hostRows.size(), 1);
    // Commands are addressed by the id in the server's row, so the test reads it there instead of
    // using the session id it registered with.
    const QString other = hostRows.first().id;
    // The agent counts as remote because its host's id differs from this one.
    hosts->own = "host_here";
    DiscussionAgent ada
        = rosterAgent("ada", "Ada", {.rowId = "agt_ada", .kind = "codex", .status = "online"});
    ada.hostedBy = DiscussionAgent::HostedBy {other, "Studio", std::nullopt};
    EXPECT_TRUE(controller->isRemote(ada));
    EXPECT_FALSE(controller->isLocal(ada));

    controller->restartOrShutdown(ada, ParticipantMenuAction::Shutdown);
    EXPECT_EQ(busy.label("ada"), "Shutting down…");
    ASSERT_TRUE(waitUntil([&] { return queuedCommands().size() == 1; }));
    EXPECT_EQ(queuedCommands().last(), other + " ada stop");
    EXPECT_TRUE(busy.isBusy("ada")) << "the roster clears the label, not the queued command";

    controller->restartOrShutdown(ada, ParticipantMenuAction::Restart);
    // The new action replaces the "Shutting down…" label, although the agent was still busy with
    // it.
    EXPECT_EQ(busy.label("ada"), "Restarting…");
    ASSERT_TRUE(waitUntil([&] { return queuedCommands().size() == 2; }));
    // A remote restart queues one command, sleeps 500 ms and queues the start. Waiting for the
    // sleep request first makes sure the advance below reaches a sleep that already exists.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(500ms); }));
    clock.advance(500ms);
    ASSERT_TRUE(waitUntil([&] { return queuedCommands().size() == 3; }));
    EXPECT_EQ(queuedCommands().last(), other + " ada start");

    controller->restartOrShutdown(ada, ParticipantMenuAction::TogglePause);
    EXPECT_TRUE(pauses.isPaused("ada")) << "marked at once";
    ASSERT_TRUE(waitUntil([&] { return queuedCommands().size() == 4; }));
    EXPECT_EQ(queuedCommands().last(), other + " ada pause");
    // Checked again after the command was queued: an accepted pause keeps the mark that was set in
    // advance.
    EXPECT_TRUE(pauses.isPaused("ada"));

    // A host the server does not know refuses the command: the mark goes back.
    DiscussionAgent gone
        = rosterAgent("gone", "Gone", {.rowId = "agt_gone", .kind = "codex", .status = "online"});
    gone.hostedBy = DiscussionAgent::HostedBy {"host_unknown", "Old", std::nullopt};
    controller->restartOrShutdown(gone, ParticipantMenuAction::TogglePause);
    // The mark is still there because the server's refusal cannot arrive before the event loop
    // runs; the next line waits for it.
    EXPECT_TRUE(pauses.isPaused("gone"));
    EXPECT_TRUE(waitUntil([&] { return !pauses.isPaused("gone"); }));
    controller->restartOrShutdown(gone, ParticipantMenuAction::Shutdown);
    // A refused shutdown drops its busy label, in contrast to Ada's accepted one, which stayed
    // after the command was queued.
    EXPECT_TRUE(waitUntil([&] { return !busy.isBusy("gone"); }));

    // A refresh of an agent elsewhere does nothing.
    controller->restartOrShutdown(ada, ParticipantMenuAction::RefreshContext);
    EXPECT_TRUE(recycler->recycling().isEmpty());
}

// With no delivery service the controller cannot send a command at all, so the mark and the label
// must be gone again by the time the call returns. No wait is used, which would hide a late undo.
TEST_F(Lifecycle, WithoutADeliveryServiceRemoteTasksUndoTheirMarks)
{
    // Works although the controller already exists, since the delivery function looks at this flag
    // on each call.
    withDelivery = false;
    DiscussionAgent ada
        = rosterAgent("ada", "Ada", {.rowId = "agt_ada", .kind = "codex", .status = "offline"});
    ada.hostedBy = DiscussionAgent::HostedBy {"host_b", "Studio", std::nullopt};
    controller->restartOrShutdown(ada, ParticipantMenuAction::TogglePause);
    EXPECT_FALSE(pauses.isPaused("ada"));
    controller->restartOrShutdown(ada, ParticipantMenuAction::Shutdown);
    EXPECT_FALSE(busy.isBusy("ada"));
    // Shutting down an agent that is not online waits to see it online first.
    const DiscussionAgent idle
        = rosterAgent("idle", "Idle", {.rowId = "agt_idle", .kind = "claude", .status = "offline"});
    // Idle has no host set and so takes the local path, which needs no delivery service; its busy
    // entry stays.
    controller->restartOrShutdown(idle, ParticipantMenuAction::Shutdown);
    ASSERT_TRUE(busy.entry("idle"));
    EXPECT_FALSE(busy.entry("idle")->sawOpposite);
    // A shutdown is over when the agent is offline, so coming online must not be what clears this
    // label.
    EXPECT_FALSE(busy.entry("idle")->clearWhenOnline);
}

// Checks the order of a recycle: label at once, then the note to the room's readers, then the
// teardown, and the relaunch last. It needs a live pane first, or there would be nothing to tear
// down.
TEST_F(Lifecycle, ARecyclePostsTheRefreshingNoteAndRelaunchesAfterTheTeardown)
{
    const DiscussionAgent rex
        = rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "online"});
    ASSERT_TRUE(*runTask(controller->launch(rex, false, std::nullopt)));
    ASSERT_TRUE(waitUntil([&] { return live("rex"); }));

    controller->recycleContext(rex, std::nullopt);
    EXPECT_EQ(busy.label("rex"), "Refreshing context…");
    // The clock has not been advanced yet, so the note cannot depend on the teardown's timed
    // polling.
    ASSERT_TRUE(waitUntil([&] { return !noteTexts().isEmpty(); }));
    EXPECT_EQ(noteTexts().first(),
              "♻️ Refreshing Rex's context — briefly offline, back in a moment.");
    const QJsonObject payload = cloud->state()
                                    .area<LocalCloud::EventLog>()
                                    .events(workspaceId)
                                    .last()
                                    .value("payload")
                                    .toObject();
    EXPECT_EQ(payload.value("kind").toString(), "context_recycle");
    EXPECT_EQ(payload.value("detail").toString(), "context recycle (budget)");
    // Relaunched once the old pane has gone (the wait polls every 100 ms).
    ASSERT_TRUE(waitUntil([&] {
        // The condition itself moves time: each pass adds one polling interval, so the
        // controller's wait goes on while the event loop lets the old process end.
        clock.advance(100ms);
        return consoles->opened.size() == 2;
    }));
    // Fifty passes of the loop would add 5000 ms. Staying below shows that the relaunch followed
    // the pane's exit and not the expiry of the wait.
    EXPECT_LT(clock.monotonicNow(), 5000ms) << "not the teardown limit";
    EXPECT_TRUE(waitUntil([&] { return live("rex"); }));
    // The agent must leave the recycling set once it is back.
    EXPECT_TRUE(recycler->recycling().isEmpty());
}

// One failure is sent down four ways: a note in the log, a toast, a report to the host and, for
// the known agent, the room given as subject.
TEST_F(Lifecycle, ALaunchFailureIsPostedIntoItsRoomShownAndReportedToTheHost)
{
    // The roster supplies the display name. "rex" is found and becomes "Rex", while "nobody" is
    // not listed and becomes "An agent".
    roster
        = {rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"})};
    controller->launchFailed("rex", "The claude CLI is not installed.", QStringLiteral("obj_r1"));
    controller->launchFailed("nobody", "No shell.", std::nullopt);
    // The notes are posted asynchronously, so both must have arrived before their order and texts
    // are compared.
    ASSERT_TRUE(waitUntil([&] { return noteTexts().size() == 2; }));
    EXPECT_EQ(noteTexts().at(0), "Rex couldn’t start. The claude CLI is not installed.");
    EXPECT_EQ(noteTexts().at(1), "An agent couldn’t start. No shell.");
    // The room passed to launchFailed arrives as the subject of the first event.
    EXPECT_EQ(cloud->state()
                  .area<LocalCloud::EventLog>()
                  .events(workspaceId)
                  .first()
                  .value("subject_object_id")
                  .toString(),
              "obj_r1");
    EXPECT_EQ(toasts,
              QStringList({"Rex couldn’t start. The claude CLI is not installed.",
                           "An agent couldn’t start. No shell."}));
    EXPECT_EQ(hosts->startFailures.first(), "rex: The claude CLI is not installed.");
    // A CLI that ended by itself leaves this host's presence at once.
    controller->agentEnded("rex");
    EXPECT_EQ(hosts->ended, QStringList {"rex"});
}

// Runs several launches through one fixture, so provisioned, toasts and the error settings carry
// over from step to step; the clears and snapshots below keep each check to its own launch.
TEST_F(Lifecycle, TheLaunchProvisionsKeysByKindAndRefusesAnAgentWithoutItsOwnKey)
{
    // Not a CLI kind: nothing happens.
    EXPECT_FALSE(*runTask(controller->launch(
        rosterAgent("gpt", "Gpt", {.rowId = "agt_gpt", .kind = "openai", .status = "offline"}),
        true, std::nullopt)));
    EXPECT_TRUE(provisioned.isEmpty());
    EXPECT_TRUE(consoles->opened.isEmpty());

    // An agent named after its kind gets the tool's key only, and a scope file without an id.
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("claude", "Claude",
                    {.rowId = "agt_claude", .kind = "claude", .status = "offline"}),
        true, std::nullopt)));
    EXPECT_EQ(provisioned, QStringList {"claude"});
    // Neither part is filled: the id is left out for this agent, and no room was passed or open.
    EXPECT_EQ(scopeFiles.last(), "-@-");

    // Ollama needs no credentials.
    provisioned.clear();
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("llama", "Llama",
                    {.rowId = "agt_llama", .kind = "ollama", .status = "offline"}),
        true, std::nullopt)));
    EXPECT_TRUE(provisioned.isEmpty());

    // A refused key of its own: the refusal is posted and shown, and no pane opens.
    const int opened = int(consoles->opened.size());
    agentKeyError = "Keyring locked";
    EXPECT_FALSE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        true, "obj_r2")));
    // The order shows the steps: the tool's key first, then the agent's own. The first entry comes
    // from this launch, as the list was cleared before the Ollama one.
    EXPECT_EQ(provisioned, QStringList({"claude", "claude:rex"}));
    EXPECT_EQ(consoles->opened.size(), opened);
    // The launch must take back its waking mark when it gives up, or the agent would look as if it
    // were still starting.
    EXPECT_FALSE(wake.isWaking("rex"));
    // The comparison is exact, down to the apostrophes: this text has straight ones, while the
    // "Couldn’t finish" toasts below have curly ones.
    const QString refusal = "⛔ Couldn't start Rex — Dizuri couldn't give it a workspace key of "
                            "its own, so it would come up unable to reply. Keyring locked";
    EXPECT_EQ(toasts.last(), refusal);
    ASSERT_TRUE(waitUntil([&] { return noteTexts().contains(refusal); }));

    // A failed workspace key is only told; the launch goes on.
    agentKeyError.reset();
    workspaceKeyError = "offline";
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        true, "obj_r2")));
    EXPECT_EQ(toasts.last(), "Couldn’t finish preparing access for Rex: offline");
    EXPECT_TRUE(
        telemetry.lines.contains("[identity] rex workspace credential provision failed: offline"));

    // An incident at the platform is named; a launch the person did not ask for reads no
    // status and shows nothing.
    status.reading = ServiceStatusReading::Severity::Minor;
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        true, "obj_r2")));
    EXPECT_EQ(toasts.last(),
              "Couldn’t finish preparing access for Rex: offline Cloudflare is "
              "reporting an incident right now — this may be the platform, not "
              "your setup.");
    // Both counts are taken before the background launch, which fails on the same key and must
    // still leave them unchanged.
    const int refreshes = status.refreshes;
    const qsizetype shown = toasts.size();
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        false, "obj_r2")));
    EXPECT_EQ(status.refreshes, refreshes);
    EXPECT_EQ(toasts.size(), shown);
}

// Compares what was launched with what the agent's row says, first with no difference and then
// with three. The second part needs another controller, because the persona source is a reference
// fixed at construction.
TEST_F(Lifecycle, AStaleRowIsCorrectedOncePerFieldThatDiffers)
{
    DiscussionAgent rex
        = rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"});
    // The fixture's plain SeatReading is in use here, and the launch follows these row values, so
    // there is nothing to correct.
    rex.model = "claude-old";
    rex.reasoningEffort = "high";
    ASSERT_TRUE(*runTask(controller->launch(rex, false, std::nullopt)));
    EXPECT_TRUE(rowUpdates.isEmpty()) << "launched as the row says";

    class Persona final : public SeatReading
    {
    public:
        std::optional<AgentRecipe> recipe(const QString &agentId) const override
        {
            if (agentId != "max")
                return std::nullopt;
            // The recipe names a model but no kind. The expected "kind=codex" therefore follows
            // from the gpt-5 model, against the row's claude.
            AgentRecipe persona;
            persona.id = "critic";
            persona.model.prefers = "gpt-5";
            // The spaces are part of the check: the correction is expected as "max", so the effort
            // has to be trimmed before it is compared and written.
            persona.reasoningEffort = " max ";
            return persona;
        }
    };
    // A persona that asks for another model, effort and tool corrects the row's model, effort and
    // kind: the persona's effort wins over the row's.
    Persona persona;
    // Functions not set here, such as those for delivery and key provisioning, stay empty; the
    // launch must get along without them. The persona is declared earlier, so it outlives the
    // controller.
    AgentLifecycleController::Services services {
        clock,       busy,      pauses,           wake,      thinking,          registry,
        *sessions,   *recycler, persona,          telemetry, launchEnvironment, sessionScope,
        interrupted, status,    noDecisionProfile};
    services.workspaceId = [this]() -> std::optional<QString> { return workspaceId; };
    services.writeScopeFile
        = [this](std::optional<QString>, std::optional<QString>,
                 std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(folder.path());
    };
    services.updateRow = [this](QString, QString agentId, QString field,
                                QString value) -> QCoro::Task<std::optional<QString>> {
        rowUpdates << agentId + " " + field + "=" + value;
        // A refusal for each field makes the controller write the telemetry lines checked below.
        co_return QStringLiteral("refused");
    };
    AgentLifecycleController other(std::move(services));
    other.setConsoleWindows(consoles.get());
    ASSERT_TRUE(*runTask(other.launch(
        rosterAgent("max", "Max", {.rowId = "agt_max", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    // The corrections run on after the launch has returned, so the test waits for all three before
    // it compares their order. In "max reasoning_effort=max" the first word is the agent and the
    // last the effort.
    ASSERT_TRUE(waitUntil([&] { return rowUpdates.size() == 3; }));
    EXPECT_EQ(rowUpdates,
              QStringList({"max model=gpt-5", "max reasoning_effort=max", "max kind=codex"}));
    ASSERT_TRUE(waitUntil([&] { return telemetry.lines.size() >= 3; }));
    // The dash after "still says" stands for a row that has no model, since Max's row sets none.
    EXPECT_TRUE(
        telemetry.lines.contains("[model] max: row still says —, launched gpt-5 — refused"));
    EXPECT_TRUE(
        telemetry.lines.contains("[kind] max: row still says claude, launched codex — refused"));
}

// Covers two preparations of a codex launch: the version file is updated before the CLI starts,
// and the persona's preferred model gives way to one that the CLI lists.
TEST_F(Lifecycle, ACodexLaunchDismissesItsPendingUpdatePromptAndFallsBackToAListedModel)
{
    const QString versionFile = folder.filePath("version.json");
    QFile file(versionFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The latest version is ahead of the dismissed one, which is what makes a prompt pending.
    // After the launch the dismissed version must have caught up, from 0.8.0 to 0.9.0.
    file.write(R"({"latest_version":"0.9.0","dismissed_version":"0.8.0"})");
    file.close();

    class Persona final : public SeatReading
    {
    public:
        std::optional<AgentRecipe> recipe(const QString &) const override
        {
            AgentRecipe persona;
            persona.id = "builder";
            // Overrides the claude kind in Max's row, so the launch is treated as codex and
            // touches the version file.
            persona.kind = "codex";
            // Tried in order: gpt-9 is missing from the listed models below, so gpt-5, which is
            // listed, is launched.
            persona.model = {"gpt-9", "gpt-5"};
            return persona;
        }
    };
    Persona persona;
    AgentLifecycleController::Services services {
        clock,       busy,      pauses,           wake,      thinking,          registry,
        *sessions,   *recycler, persona,          telemetry, launchEnvironment, sessionScope,
        interrupted, status,    noDecisionProfile};
    services.writeScopeFile
        = [this](std::optional<QString>, std::optional<QString>,
                 std::optional<QString>) -> QCoro::Task<std::optional<QString>> {
        co_return std::optional<QString>(folder.path());
    };
    // Kinds other than codex get an empty list here.
    services.listedModels = [](const QString &kind) {
        return kind == "codex" ? QStringList {"gpt-5", "gpt-4.1"} : QStringList();
    };
    // Points the controller at the file in the temporary folder, which the test can write and read
    // back.
    services.codexVersionFile = versionFile;
    AgentLifecycleController other(std::move(services));
    other.setConsoleWindows(consoles.get());

    // A claude launch leaves the file alone.
    ASSERT_TRUE(*runTask(controller->launch(
        rosterAgent("rex", "Rex", {.rowId = "agt_rex", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("0.8.0"));
    file.close();

    ASSERT_TRUE(*runTask(other.launch(
        rosterAgent("max", "Max", {.rowId = "agt_max", .kind = "claude", .status = "offline"}),
        false, std::nullopt)));
    EXPECT_EQ(consoles->opened.last().kind, "codex");
    EXPECT_EQ(consoles->opened.last().model, "gpt-5") << "the CLI does not list gpt-9";
    // Opens the file afresh, so the content read is what the launch left on disk.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject version = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(version.value("dismissed_version").toString(), "0.9.0");
    EXPECT_TRUE(
        telemetry.lines.contains("[wake] codex: dismissed a pending update prompt before launch"));
}

// The current team's agents that are not online, one per persona, in the sidebar's order.
TEST(CurrentTeamRoster, TheCurrentOrFirstDeployedTeamsAgentsThatAreNotOnline)
{
    // Overrides just the readings that the roster function needs; current and teams are public so
    // the test can change them between calls.
    class Teams final : public SeatReading
    {
    public:
        std::optional<QString> currentTeamId() const override { return current; }
        QList<DeployedTeam> deployedTeams() const override { return teams; }
        QHash<QString, QString> personaByAgent() const override
        {
            // The capital in "Rex" is deliberate test data: the row's id is "rex", and the two
            // must still be matched as one persona with rex2. Agents missing here have no persona
            // and stand for themselves.
            return {{"Rex", "critic"}, {"rex2", "critic"}};
        }
        QSet<QString> roomTeamAgentIds(const std::optional<QString> &room) const override
        {
            return room == "obj_r" ? QSet<QString> {"rex"} : QSet<QString>();
        }
        std::optional<QString> current;
        QList<DeployedTeam> teams;
    };
    const auto row = [](const QString &id, std::optional<QString> status,
                        std::optional<QString> seen = std::nullopt) {
        // Designated initializers must follow the order in which DiscussionAgent declares its
        // fields.
        return DiscussionAgent {
            .agentId = id, .lastSeenAt = std::move(seen), .effectiveStatus = std::move(status)};
    };
    // The result keeps this order, not the order of the team's own list. Rex and rex2 differ in
    // when they were last seen, 10:00 against 11:00, which decides between them when no room does.
    const QList<DiscussionAgent> roster {row("rex", "offline", "2026-03-01T10:00:00Z"),
                                         row("max", "online"),
                                         row("lou", "offline"),
                                         row("rex2", "offline", "2026-03-01T11:00:00Z"),
                                         row("ann", std::nullopt),
                                         row("kit", "Online")};
    const auto ids = [](const QList<DiscussionAgent> &agents) {
        QStringList out;
        for (const DiscussionAgent &agent : agents)
            out << agent.agentId;
        return out;
    };
    Teams store;
    EXPECT_TRUE(currentTeamRosterAgents(std::nullopt, store, roster).isEmpty()) << "no team";
    // The team writes "REX" where the row has "rex", so membership has to ignore case too. Lou is
    // offline but belongs to the second team, and so is absent while the first is used.
    store.teams = {{.id = "t1", .name = "Crew", .agentIds = {"REX", "rex2", "max", "ann", "kit"}},
                   {.id = "t2", .name = "Other", .agentIds = {"lou"}}};
    // No current team: the first deployed one. The persona's later-seen agent stands for it at
    // its first agent's place; "Online" is not online; a missing status counts as not online.
    EXPECT_EQ(ids(currentTeamRosterAgents(std::nullopt, store, roster)),
              QStringList({"rex2", "ann", "kit"}));
    // The room's own seat is preferred over the later-seen one.
    EXPECT_EQ(ids(currentTeamRosterAgents("obj_r", store, roster)),
              QStringList({"rex", "ann", "kit"}));
    store.current = "t2";
    EXPECT_EQ(ids(currentTeamRosterAgents(std::nullopt, store, roster)), QStringList {"lou"});
    // An id that matches no deployed team falls back to the first one, giving the same three
    // agents as with no current team.
    store.current = "gone";
    EXPECT_EQ(ids(currentTeamRosterAgents(std::nullopt, store, roster)).size(), 3);
}

} // namespace agent_lifecycle_controller_test
