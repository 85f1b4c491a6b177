// The delivery service against the local stand-in: passes by cursor, immediate deliveries,
// held deliveries flushed when a pane is ready, ready announcements, the loop's waits, pokes
// and watchdog, the monitor fed with every event, and each card handed to an agent recorded.
#include "agents/agent_attention_registry.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/relay_breaker.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "delivery_world.h"
#include "discussion/reply_arc_registry.h"
#include "event_log.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "observation_world.h"
#include "quiet_receipts.h"
#include "realtime/subscription_client.h"
#include "room_and_team_doubles.h"
#include "rooms/board/card_dispatch_registry.h"
#include "roster_agents.h"
#include "subscriptions.h"
#include "task_runner.h"
#include "terminal_doubles.h"
#include "terminal_workspace_double.h"

#include "api/token_providing.h"
#include "api/url_session_api_client.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace agent_delivery_service_test {

namespace {

using LocalCloud::LocalCloudServer;
using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using TestSupport::waitUntil;
using namespace std::chrono_literals;

// One id serves as the subscription's name in the poll path and as the host session in what this
// computer announces.
const QString subscriber = QStringLiteral("console-native:test-device");

// In-app API agents this host answers: those listed, each answer asked recorded.
class ListingResponder final : public HostedAgentResponder
{
public:
    // Gives the set as it stands at the call, so a test can list an agent halfway through by
    // assigning to it.
    QSet<QString> apiAgentIds() const override { return listed; }
    void respondViaAPI(const CoordinationEvent &event, const QString &agentId) override
    {
        // Agent and event id are kept together, so a test can check who was asked about what, and
        // how often.
        answered << agentId + " " + event.id;
    }
    QSet<QString> listed;
    QStringList answered;
};

// Runs a real delivery service against a local cloud server, with doubles for the terminals, the
// telemetry and the in-app agents. Time stands still until a test advances the clock, so passes
// are either run by hand with tick() or released by advancing past the loop's wait.
class DeliveryServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start(&clock);
        // A fatal failure in SetUp keeps the test body from running, so the tests use the server
        // without checking it again.
        ASSERT_TRUE(cloud);
        workspaceId = cloud->state()
                          .createWorkspace("Crew", "crew", LocalCloudServer::developmentUser.id)
                          .id;
        // The subscription reads the log from its start, as one registered before the posts.
        cloud->state().area<LocalCloud::Subscriptions>().startAtHead = false;
        api = std::make_unique<URLSessionAPIClient>(cloud->baseUrl(), network, tokens, clock);
        subscriptions = std::make_unique<SubscriptionClient>(*api);
        // The callbacks start out empty and only the agent listing is filled in. It reads the
        // roster member at each call, so rows a test adds later show up at the next refresh.
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        callbacks.listAgents = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            co_return QList<DiscussionAgent>(roster); // a copy: co_return moves from lvalues
        };
        directory = std::make_unique<CoordinatorDirectory>(workspaceId, std::move(callbacks), clock,
                                                           noRooms.collaborators());
        runTask(directory->refreshRoster());
        // Only claude gets a pane. Codex is on the roster without one, which is what makes
        // messages to it be held in the tests below.
        claude = pane.open("pane-1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                           "claude", TerminalRuntimeServices::quiet(clock, clock));
        registry.registerWorkspace(&pane);
        notePublisher
            = std::make_unique<WorkspaceNotePublisher>(*subscriptions, workspaceId, subscriber);
        scopes = std::make_unique<WorkspaceScopeReconciler>(
            WorkspaceScopeReconciler::Collaborators {.directory = *directory,
                                                     .notePublisher = *notePublisher,
                                                     .telemetry = telemetry,
                                                     .clock = clock,
                                                     .sessionScope = world.sessionScope,
                                                     .dispatchScopes = world.dispatchScopes,
                                                     .boardIndex = world.boardIndex,
                                                     .cardDispatches = handOffs});
        egress = std::make_unique<LocalAgentEgressBridge>(
            workspaceId, subscriber, *subscriptions, registry, telemetry, clock,
            LocalAgentEgressBridge::Collaborators::none());
        // Built last, because its dependencies dereference the objects made above.
        service = std::make_unique<AgentDeliveryService>(serviceDependencies());
    }

    // Kept apart from SetUp so that the restart test can build a second service over the same
    // collaborators.
    AgentDeliveryService::Dependencies serviceDependencies()
    {
        // The values go by position, so their order has to follow the declaration of Dependencies.
        // The switch is passed as a function that reads the flag at each call, so a test turns
        // delivery off by assigning to it.
        return {workspaceId,
                subscriber,
                *subscriptions,
                *directory,
                monitor,
                registry,
                telemetry,
                clock,
                clock,
                health,
                hooks,
                holds,
                responder,
                wake,
                *notePublisher,
                *scopes,
                quiet.receipts,
                LocalAgentCommands::none(),
                world.registries({.recipes = &recipes}),
                observed.shared(),
                [this] { return on; },
                *egress,
                handOffs,
                AgentDeliveryService::noThread,
                AgentDeliveryService::noArtifactText,
                [](bool) {},
                AgentDeliveryService::noQuestion,
                AgentDeliveryService::noQuestion,
                AgentDeliveryService::noInAppModel,
                RoomBriefSessions::WorkspaceReads::none()};
    }

    void TearDown() override
    {
        // The service goes before the held file is cleared, so it cannot write held deliveries
        // again afterwards.
        service.reset();
        // Saving an empty set removes the file, so nothing held here is left on disk for another
        // run.
        PendingDeliveryStore::save(workspaceId, {});
    }

    // Posted with the person's token: the stand-in fills source "manual".
    CoordinationEvent postAsPerson(const QString &text, const QStringList &mentions,
                                   std::optional<QString> subject = std::nullopt)
    {
        QJsonObject body {
            {"topic", "agent.message"},
            {"type", "human.message"},
            {"payload",
             QJsonObject {{"text", text}, {"mentions", QJsonArray::fromStringList(mentions)}}}};
        // Without a subject the key is left out of the body altogether and not sent as null.
        if (subject)
            body.insert("subject_object_id", *subject);
        const auto reply = runTask(api->requestData<CoordinationEvent>(APIRequest::withJson(
            HTTPMethod::Post, "/api/workspaces/" + workspaceId + "/events", body)));
        // A fatal assertion cannot stand in a function that returns a value, so a failed post is
        // recorded here and the caller gets an empty event.
        EXPECT_TRUE(reply && *reply);
        return reply && *reply ? reply->value() : CoordinationEvent {};
    }

    CoordinationEvent postAsAgent(const QString &agent, const QString &type, const QString &text,
                                  const QStringList &mentions)
    {
        // The event goes straight into the server's log and not through the API, with the agent as
        // its source.
        const QJsonObject stored = cloud->state().area<LocalCloud::EventLog>().injectAsAgent(
            cloud->state(), workspaceId, agent, "agent.message", type,
            {{"text", text}, {"mentions", QJsonArray::fromStringList(mentions)}});
        return *CoordinationEvent::fromJson(stored);
    }

    // Reads the runtime's queue without taking anything from it, so the counts in a test add up
    // from one step to the next.
    QStringList typed(TerminalRuntime *runtime) const
    {
        QStringList texts;
        for (const QueuedDispatch &dispatch : runtime->dispatchQueue())
            texts << dispatch.text;
        return texts;
    }

    // Matches only the start of a line, for messages whose tail is long or varies; where the whole
    // line matters the tests compare it in full.
    bool logged(const QString &prefix) const
    {
        return std::any_of(telemetry.lines.begin(), telemetry.lines.end(),
                           [&](const QString &line) { return line.startsWith(prefix); });
    }

    QList<QJsonObject> readyAnnouncements() const
    {
        QList<QJsonObject> found;
        // Read from the server's log, so this counts the announcements that arrived there and not
        // those that were merely attempted.
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("payload").toObject().value("host_status") == "ready")
                found << event;
        }
        return found;
    }

    TestSupport::ManualClock clock {QDateTime::currentDateTimeUtc()};
    QList<DiscussionAgent> roster {
        rosterAgent("claude", "Claude",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("codex", "Codex", {.rowId = "row-codex", .kind = "codex", .status = "online"})};
    FakePersonaReading recipes;
    TestSupport::QuietReceipts quiet {clock};
    TestSupport::DeliveryWorld world {clock, clock};
    TestSupport::ObservationWorld observed {clock, clock};
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    std::unique_ptr<LocalCloudServer> cloud;
    std::unique_ptr<URLSessionAPIClient> api;
    std::unique_ptr<SubscriptionClient> subscriptions;
    QString workspaceId;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    // Each message of the monitor becomes one line of scope, agent and text, with a dash for a
    // missing scope or agent.
    CoordinatorDispatchMonitor monitor {[this](const std::optional<QString> &scope,
                                               const std::optional<QString> &agent,
                                               const QString &text) {
        ladder << scope.value_or("-") + " " + agent.value_or("-") + " " + text;
    }};
    QStringList ladder;
    FakeTerminalWorkspace pane;
    TerminalRuntime *claude = nullptr;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    DeliveryLoopHealth health;
    DeliveryHooks hooks;
    BoardHoldRegistry holds;
    CardDispatchRegistry handOffs;
    bool on = true;
    ListingResponder responder;
    CoordinatorWake wake;
    std::unique_ptr<WorkspaceNotePublisher> notePublisher;
    std::unique_ptr<WorkspaceScopeReconciler> scopes;
    std::unique_ptr<LocalAgentEgressBridge> egress;
    // Declared last and so destroyed first, before the members it refers to. A new collaborator of
    // the service belongs above this line.
    std::unique_ptr<AgentDeliveryService> service;
};

// A page larger than the program reads costs the events that make it so, not the poll: it is
// asked for in fewer events, and an event that alone is too large (one of another server, or
// of a state file from before the stand-in weighed what it keeps) is stepped over, so the
// message after them still reaches its agent.
TEST_F(DeliveryServiceTest, APageTooLargeToReadIsAskedAgainSmallerAndAnEventTooLargeSteppedOver)
{
    // Twelve of these notes come to 36 million characters, so together they overfill a page though
    // each can be read by itself. The note of 33 million characters below is too large even alone.
    const QString large(3 * 1024 * 1024, u'x');
    for (int i = 0; i < 12; ++i)
        postAsAgent("codex", "agent.note", large, {});
    const qint64 huge = postAsAgent("codex", "agent.note", QString(33 * 1024 * 1024, u'y'), {}).seq;
    const CoordinationEvent after = postAsPerson("please review the docs", {"claude"});
    // One pass may get through only part of the log, so up to four are run, and the loop ends
    // early once the cursor has reached the last message.
    for (int pass = 0; pass < 4 && service->cursor() < after.seq; ++pass)
        ASSERT_TRUE(runTask(service->tick()));
    EXPECT_EQ(service->cursor(), after.seq);
    ASSERT_EQ(typed(claude).size(), 1);
    EXPECT_TRUE(typed(claude).first().startsWith("please review the docs"));
    // The event stepped over is named in the log by its sequence number, which is why that number
    // was kept when it was posted.
    EXPECT_TRUE(
        logged(QStringLiteral("[poll] event %1 is larger than this program reads").arg(huge)))
        << telemetry.lines.join('\n').toStdString();
    // Asking again for a smaller page is part of a normal poll and must not be reported as a
    // failed one.
    EXPECT_FALSE(logged("[poll] poll failed"));
}

TEST_F(DeliveryServiceTest, APassTypesAPersonsMessageOnceCommitsAndLogsTheRoute)
{
    const CoordinationEvent posted = postAsPerson("please review the docs", {"claude"});
    const auto wait = runTask(service->tick());
    ASSERT_TRUE(wait);
    // A pass that found something asks for the shortest wait, two seconds.
    EXPECT_EQ(*wait, 2);
    ASSERT_EQ(typed(claude).size(), 1);
    EXPECT_TRUE(typed(claude).first().startsWith("please review the docs"));
    EXPECT_TRUE(service->isRegistered());
    EXPECT_EQ(service->cursor(), posted.seq);
    // The message was posted without a subject, hence the nil scope. Intended agents, local agents
    // and targets are the same here, because the one agent named has its pane on this computer.
    EXPECT_TRUE(telemetry.lines.contains(
        "[poll] evt=" + posted.id
        + R"( scope=nil human=true intended=["claude"]/all=false locals=["claude"] targets=["claude"])"))
        << telemetry.lines.join('\n').toStdString();
    // The text has only entered the pane's queue, so no later phase may be reported for it yet.
    EXPECT_EQ(telemetry.phases(posted.id), (QList<DispatchPhase> {DispatchPhase::Queued}));
    // The monitor saw the event.
    EXPECT_FALSE(ladder.isEmpty());
    EXPECT_EQ(health.current().abandonedTicks, 0);
    EXPECT_TRUE(health.current().tickFinishedAt);

    // The next pass finds nothing new: the wait grows and nothing is typed again.
    EXPECT_EQ(*runTask(service->tick()), 4);
    // Each empty pass doubles the wait, from 2 to 4 to 8, and there it stops: the fourth pass
    // waits 8 again and not 16.
    EXPECT_EQ(*runTask(service->tick()), 8);
    EXPECT_EQ(*runTask(service->tick()), 8);
    EXPECT_EQ(typed(claude).size(), 1);
}

TEST_F(DeliveryServiceTest, AnImmediateDeliveryIsTypedAtOnceAndThePassLeavesItAlone)
{
    service->start();
    // Starting runs a pass at once; it is left to finish so that the delivery below can only come
    // from the hook.
    ASSERT_TRUE(waitUntil([&] { return !service->isTicking(); }));
    const CoordinationEvent posted = postAsPerson("ship it", {"claude"});
    // The hook is there only while the service runs: start() installs it, and stop() at the end of
    // the test takes it away.
    ASSERT_TRUE(hooks.eventPosted.isInstalled());
    hooks.eventPosted(posted);
    ASSERT_TRUE(waitUntil([&] { return typed(claude).size() == 1; }));
    EXPECT_TRUE(logged("[deliver] evt=" + posted.id + " scope=nil human=true"));
    // This pass reads the same event from the log and must pass over it, since the hook has
    // already delivered it.
    runTask(service->tick());
    EXPECT_EQ(typed(claude).size(), 1);

    // Now the other way round: the pass meets the event first and the hook comes second. Both
    // routes go by the same record of seen ids, so the later one is skipped whichever it is.
    const CoordinationEvent polled = postAsPerson("and the notes", {"claude"});
    runTask(service->tick());
    hooks.eventPosted(polled);
    EXPECT_TRUE(telemetry.lines.contains("[deliver] evt=" + polled.id
                                         + " SKIPPED (enabled=true seen=true)"));
    EXPECT_EQ(typed(claude).size(), 2);
    service->stop();
    EXPECT_FALSE(hooks.eventPosted.isInstalled());
}

TEST_F(DeliveryServiceTest, AMessageForAnAgentWithoutAPaneIsHeldAndFlushedWhenItIsReady)
{
    const CoordinationEvent first = postAsPerson("first for codex", {"codex"});
    const CoordinationEvent second = postAsPerson("second for codex", {"codex"});
    // The view that posted the second delivers it at once, before a pass meets the first: the
    // two are held out of their order.
    service->deliverNow(second);
    // deliverNow returns before the event is held, so the test waits for the queue to show it
    // before it runs the pass.
    ASSERT_TRUE(waitUntil([&] { return service->pending().byAgent.value("codex").size() == 1; }));
    runTask(service->tick());
    EXPECT_TRUE(logged("[poll] evt=" + first.id + " STASHED"));
    const QString file = PendingDeliveryStore::filePath(workspaceId);
    ASSERT_TRUE(QFile::exists(file));
    // The file holds the text of people's messages, so the bits for group and others must all be
    // off; masking with them has to give zero.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(file) & others, QFile::Permissions());
    QStringList held;
    for (const CoordinationEvent &event : service->pending().byAgent.value("codex"))
        held << event.id;
    // The held list keeps the order of arrival, second before first. This is asserted so that the
    // order checked after the flush proves a reordering and not luck.
    ASSERT_EQ(held, (QStringList {second.id, first.id}));

    // The workspace was registered with the registry before this pane existed, so a pane opened
    // later has to be found through it too.
    TerminalRuntime *codex
        = pane.open("pane-2", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex",
                    TerminalRuntimeServices::quiet(clock, clock));
    service->handleAgentReady("codex");
    // A person's message was waiting: no ready line.
    EXPECT_TRUE(telemetry.lines.contains(
        "[presence] ready announce skipped for codex — a human ask is being delivered"));
    EXPECT_TRUE(telemetry.lines.contains("[deliver] FLUSH 2 pending for codex → terminal codex"));
    ASSERT_TRUE(waitUntil([&] { return typed(codex).size() == 2; }));
    // Typed in the order they were posted, although they were held the other way round.
    EXPECT_TRUE(typed(codex).at(0).startsWith("first for codex"));
    EXPECT_TRUE(typed(codex).at(1).startsWith("second for codex"));
    EXPECT_TRUE(service->pending().byAgent.isEmpty());
    // Flushing the last held message removes the file as well, so a restart has nothing to deliver
    // a second time.
    EXPECT_FALSE(QFile::exists(file));
    // The skipped ready line is remembered for the agent, and the server's log confirms that none
    // was posted.
    EXPECT_TRUE(service->presence().readyPingSuppressed.contains("codex"));
    EXPECT_TRUE(readyAnnouncements().isEmpty());
}

TEST_F(DeliveryServiceTest, AMessageHeldForAnAPIAgentNotYetListedIsAnsweredOnceItIsListed)
{
    // Scout is on the roster but has no pane and is not in the responder's list, so nothing on
    // this computer can take its message yet.
    roster << rosterAgent("scout", "Scout",
                          {.rowId = "row-scout", .kind = "scout", .status = "online"});
    // One second past the cache's lifetime, so that the refresh fetches the roster again and meets
    // the new row.
    clock.advance(CoordinatorDirectory::rosterCacheTTL + std::chrono::seconds(1));
    runTask(directory->refreshRoster());
    // Its key is not read yet: the agent is not listed, and the person's message is held.
    const CoordinationEvent asked = postAsPerson("what is the plan?", {"scout"});
    service->deliverNow(asked);
    ASSERT_TRUE(waitUntil([&] { return service->pending().byAgent.value("scout").size() == 1; }));
    // A pass that runs while the agent is still unlisted must neither answer the message nor lose
    // it.
    runTask(service->tick());
    EXPECT_TRUE(responder.answered.isEmpty());

    // Changing the list notifies nobody; it is the next pass that notices the agent and flushes
    // what is held for it.
    responder.listed = {"scout"};
    runTask(service->tick());
    EXPECT_EQ(responder.answered, QStringList {"scout " + asked.id});
    EXPECT_TRUE(telemetry.lines.contains("[deliver] FLUSH 1 pending for scout → API"))
        << telemetry.lines.join('\n').toStdString();
    EXPECT_TRUE(service->pending().byAgent.isEmpty());
    EXPECT_FALSE(QFile::exists(PendingDeliveryStore::filePath(workspaceId)));
    // One more pass, to show that the flushed message is gone from the queue and is not answered
    // again.
    runTask(service->tick());
    EXPECT_EQ(responder.answered.size(), 1) << "answered once";
}

TEST_F(DeliveryServiceTest, AReadyAgentIsAnnouncedOnceAsItself)
{
    service->handleAgentReady("claude");
    // The announcement is posted in the background, so the test waits until the server has it.
    ASSERT_TRUE(waitUntil([&] { return readyAnnouncements().size() == 1; }));
    const QJsonObject ready = readyAnnouncements().first();
    // The agent is the source although this computer does the posting; the host session is what
    // tells where it runs.
    EXPECT_EQ(ready.value("source").toString(), "claude");
    EXPECT_EQ(ready.value("type").toString(), "agent.message");
    EXPECT_EQ(ready.value("payload").toObject().value("text").toString(),
              "🟢 Ready and listening");
    EXPECT_EQ(ready.value("host_session_id").toString(), subscriber);
    // A second ready signal and a full pass follow, and the count must stay at one.
    service->handleAgentReady("claude");
    runTask(service->tick());
    EXPECT_EQ(readyAnnouncements().size(), 1);
}

// The person paused an agent still starting: its CLI coming up says nothing while it is paused,
// and it is announced once it is resumed, once.
TEST_F(DeliveryServiceTest, APausedAgentIsAnnouncedReadyOnlyOnceResumed)
{
    world.pauses.setPaused("claude", true);
    service->handleAgentReady("claude");
    runTask(service->tick());
    EXPECT_TRUE(logged("[presence] ready announce held for claude — paused"));
    EXPECT_TRUE(readyAnnouncements().isEmpty());
    // Resuming is enough to release the held announcement; no second ready signal is given.
    world.pauses.setPaused("claude", false);
    ASSERT_TRUE(waitUntil([&] { return readyAnnouncements().size() == 1; }));
    // Codex never came up, so pausing and resuming it has nothing to release, and the count below
    // stays at one.
    world.pauses.setPaused("codex", true);
    world.pauses.setPaused("codex", false);
    service->handleAgentReady("claude");
    runTask(service->tick());
    EXPECT_EQ(readyAnnouncements().size(), 1);
}

TEST_F(DeliveryServiceTest, AnAgentsRelaysInOneScopeStopAtTheSeventh)
{
    // None of the seven posts has a subject, so they share one scope and count together. The first
    // six are typed; the seventh is stopped and recorded as one wedge.
    for (int i = 1; i <= 7; ++i)
        postAsAgent("codex", "agent.message", QStringLiteral("relay %1").arg(i), {"claude"});
    runTask(service->tick());
    EXPECT_EQ(typed(claude).size(), 6);
    EXPECT_EQ(service->relayBreaker().wedges().handled.size(), 1);
}

TEST_F(DeliveryServiceTest, ThreePokesDuringAPassGiveOneMorePass)
{
    int passes = 0;
    QObject::connect(service.get(), &AgentDeliveryService::passFinished, [&] { ++passes; });
    service->start();
    // The first pass is already under way when start() returns, so the three pokes below arrive in
    // the middle of it.
    ASSERT_TRUE(service->isTicking());
    service->poke();
    service->poke();
    service->poke();
    // Two passes: the one that was running and a single further one for the three pokes together.
    ASSERT_TRUE(waitUntil([&] { return passes == 2 && !service->isTicking(); }));
    // Lets events that are already queued run, so that a third pass would have begun to show
    // before the count is checked again.
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 2);
}

TEST_F(DeliveryServiceTest, TheLoopWaitsTwoFourEightAndOnlySleepsWhileDeliveryIsOff)
{
    int passes = 0;
    QObject::connect(service.get(), &AgentDeliveryService::passFinished, [&] { ++passes; });
    // Something to deliver makes the first wait the short one of two seconds, where the doubling
    // starts.
    postAsPerson("hello", {"claude"});
    service->start();
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !service->isTicking(); }));
    int expected = 1;
    // The clock moves by just the wait expected each time. A longer wait would leave the loop
    // asleep and the count short; after the three steps it stands at 4.
    for (const auto step : {2s, 4s, 8s}) {
        clock.advance(step);
        ++expected;
        ASSERT_TRUE(waitUntil([&] { return passes == expected && !service->isTicking(); }));
    }
    QList<qint64> waits;
    // Other sleeps on the same clock, such as the watchdog's, are left out. The requests count in
    // milliseconds, so 2s appears as 2000.
    for (const auto request : clock.sleepRequests()) {
        if (request == 2s || request == 4s || request == 8s)
            waits << request.count();
    }
    EXPECT_EQ(waits.mid(0, 3), (QList<qint64> {2000, 4000, 8000}));

    // While delivery is off the loop wakes and sleeps again without a pass: 18 seconds go by and
    // the count stays at 4.
    on = false;
    clock.advance(8s);
    clock.advance(5s);
    clock.advance(5s);
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 4);
    on = true;
    // Turning delivery on does not wake the loop; the next pass comes when the current sleep of
    // five seconds ends.
    clock.advance(5s);
    ASSERT_TRUE(waitUntil([&] { return passes == 5; }));
}

TEST_F(DeliveryServiceTest, APollStuckPastSixtySecondsIsAbandonedAndCounted)
{
    // The late reply keeps the poll open while the manual clock jumps, so the watchdog's limit is
    // reached first.
    cloud->faults().add(LocalCloud::Fault::delayed(300ms).on(
        "GET", "/api/workspaces/" + workspaceId + "/subscriptions/" + subscriber + "/poll"));
    std::optional<double> wait;
    bool done = false;
    // The pointers are parameters and not captures because the lambda object is gone once this
    // statement ends, while the coroutine goes on; parameters are kept in the coroutine's own
    // frame.
    [](AgentDeliveryService *service, std::optional<double> *wait, bool *done) -> QCoro::Task<> {
        *wait = co_await service->tick();
        *done = true;
    }(service.get(), &wait, &done);
    // The clock may only move once the watchdog sleeps on it; advanced earlier, the jump would be
    // over before the limit was set.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleepers() > 0; }));
    clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(health.current().abandonedTicks, 1);
    // A single abandoned pass is counted but does not yet make the loop unhealthy.
    EXPECT_EQ(DeliveryLoopHealth::verdict(health.current(), clock.now()),
              DeliveryLoopHealth::Verdict::Healthy);
}

TEST_F(DeliveryServiceTest, TheWakingNoteAndTheResumeAskSpeakForThisComputer)
{
    // Reads the server's log anew at each call, so it serves both for waiting and for checking the
    // latest note.
    const auto notes = [&] {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("type") == "coordinator.note")
                found << event;
        }
        return found;
    };
    // The last argument chooses the wording: true for an agent woken to coordinate, false for one
    // woken to answer.
    service->announceWaking("Cora", QStringLiteral("disc_1"), true);
    ASSERT_TRUE(waitUntil([&] { return notes().size() == 1; }));
    const QJsonObject waking = notes().first().value("payload").toObject();
    EXPECT_EQ(waking.value("text").toString(),
              "⏳ Waking the coordinator to coordinate — I'll deliver your message once it's "
              "online.");
    EXPECT_EQ(waking.value("kind").toString(), "waking");
    EXPECT_EQ(waking.value("coordinator_agent_id").toString(), "Cora");
    // An agent woken for the message itself is woken to answer it, not to coordinate.
    service->announceWaking("Sam", QStringLiteral("disc_1"), false);
    ASSERT_TRUE(waitUntil([&] { return notes().size() == 2; }));
    EXPECT_EQ(notes().last().value("payload").toObject().value("text").toString(),
              "⏳ Waking the agent to answer you — I'll deliver your message once it's online.");

    const auto asked = runTask(service->askResume("Cora", std::nullopt, "room-1", "Docs"));
    ASSERT_TRUE(asked && *asked);
    // The result of askResume was awaited above, so the note is already on the server and needs no
    // further wait.
    ASSERT_EQ(notes().size(), 3);
    const QJsonObject resume = notes().last().value("payload").toObject();
    EXPECT_EQ(resume.value("text").toString(),
              "Work on \u201CDocs\u201D stopped when Dizuri was last quit. Should it continue?");
    EXPECT_EQ(resume.value("kind").toString(), "resume_ask");
    // The name was passed as "Cora"; the target is written in lower case.
    EXPECT_EQ(resume.value("target_agent_id").toString(), "cora");
    // The key has to be there with an empty value. Reading a missing key as text gives an empty
    // string too, so the value check alone could not tell the two apart.
    EXPECT_TRUE(resume.contains("coordinator_agent_id"));
    EXPECT_EQ(resume.value("coordinator_agent_id").toString(), "");

    // From here on posting an event is answered with a server error.
    cloud->faults().add(LocalCloud::Fault::status(500, "boom", "down")
                            .on("POST", "/api/workspaces/" + workspaceId + "/events"));
    const auto failed = runTask(service->askKickoff("Cora", std::nullopt, "room-2", "Start?"));
    // The call itself completes; the failed publish comes back as false in its result and is
    // logged with the room's id.
    ASSERT_TRUE(failed);
    EXPECT_FALSE(*failed);
    EXPECT_TRUE(logged("[kickoff] question for room room-2 did not publish: "));
}

TEST_F(DeliveryServiceTest, HeldDeliveriesSurviveARestartOnceAndCanBeForgotten)
{
    const CoordinationEvent first = postAsPerson("one for codex", {"codex"});
    const CoordinationEvent second = postAsPerson("two for codex", {"codex"});
    runTask(service->tick());
    ASSERT_EQ(service->pending().byAgent.value("codex").size(), 2);
    // The assignment below builds the new service before it destroys the old one, so the old one
    // is stopped first and the two never run side by side.
    service->stop();

    // A new service reloads the file; a second start reloads nothing.
    service = std::make_unique<AgentDeliveryService>(serviceDependencies());
    service->start();
    // The new service has polled nothing that could fill its queue, so both messages come from the
    // file.
    ASSERT_EQ(service->pending().byAgent.value("codex").size(), 2);
    service->forgetHeld({second.id});
    service->start();
    ASSERT_EQ(service->pending().byAgent.value("codex").size(), 1);
    EXPECT_EQ(service->pending().byAgent.value("codex").first().id, first.id);
    // Checked in the file as well as in memory, because a message forgotten only in memory would
    // return with the next restart.
    EXPECT_EQ(PendingDeliveryStore::load(workspaceId, clock.now()).value("codex").size(), 1);
    service->forgetHeld({first.id});
    EXPECT_FALSE(QFile::exists(PendingDeliveryStore::filePath(workspaceId)));
}

TEST_F(DeliveryServiceTest, ADispatchNamingACardRecordsTheHandOffAndANewStartForgetsIt)
{
    // The id is posted below with a space on either side and looked up without them, so the record
    // has to be kept under the trimmed id.
    const QString card = QStringLiteral("obj_6f1c2a3b-4d5e-4f60-8a9b-0c1d2e3f4a5b");
    const QJsonObject body {{"topic", "agent.message"},
                            {"type", "human.message"},
                            {"payload",
                             QJsonObject {{"text", "take this card"},
                                          {"mentions", QJsonArray {"claude"}},
                                          {"task_id", " " + card + " "}}}};
    runTask(api->requestData<CoordinationEvent>(APIRequest::withJson(
        HTTPMethod::Post, "/api/workspaces/" + workspaceId + "/events", body)));
    // A message without a card is typed like the other but leaves no record: two texts typed, one
    // hand-off.
    postAsPerson("no card here", {"claude"});
    runTask(service->tick());
    ASSERT_EQ(typed(claude).size(), 2);
    ASSERT_EQ(handOffs.byTask().size(), 1);
    // The clock has not moved since the pass, so the recorded time can be compared exactly.
    EXPECT_EQ(handOffs.dispatched(card),
              (CardDispatchRegistry::Dispatched {"claude", clock.now()}));

    // The pass above was run by hand, so this is the service's first start, and it clears what was
    // recorded before it.
    service->start();
    EXPECT_TRUE(handOffs.byTask().isEmpty()) << "delivery starts with no hand-off";
    handOffs.record(card, "codex", clock.now());
    service->start();
    EXPECT_EQ(handOffs.byTask().size(), 1) << "a running service does not start again";
    service->stop();
    // Only a start that follows a stop begins anew; the hand-off that outlived the repeated start
    // above is dropped here.
    service->start();
    EXPECT_TRUE(handOffs.byTask().isEmpty());
    service->stop();
}

TEST_F(DeliveryServiceTest, AReplysTeammatesAreTheRosterAgentsItNamesByWholeNamesButItsAuthor)
{
    // Names match whatever their case, and claude is left out as the reply's author although the
    // text names it.
    EXPECT_EQ(service->teammates("@Codex can you check, @claude?", "Claude", std::nullopt),
              (QStringList {"codex"}));
    EXPECT_TRUE(service->teammates("no names here", "claude", std::nullopt).isEmpty());

    // Two rows answer to "Sam"; the room's team, which seats the second, breaks the tie.
    DiscussionAgent samA = rosterAgent("sam-a", "Sam-a",
                                       {.rowId = "row-sam-a", .kind = "sam-a", .status = "online"});
    // The ids differ and only the shown name is the same, so "@Sam" alone cannot tell the two rows
    // apart.
    samA.displayName = "Sam";
    DiscussionAgent samB = rosterAgent("sam-b", "Sam-b",
                                       {.rowId = "row-sam-b", .kind = "sam-b", .status = "online"});
    samB.displayName = "Sam";
    roster << rosterAgent("kit", "Kit", {.rowId = "row-kit", .kind = "kit", .status = "online"})
           << rosterAgent("kitty", "Kitty",
                          {.rowId = "row-kitty", .kind = "kitty", .status = "online"})
           << rosterAgent("ada", "Ada", {.rowId = "row-ada", .kind = "ada", .status = "online"})
           << samA << samB;
    clock.advance(CoordinatorDirectory::rosterCacheTTL + 1s);
    ASSERT_EQ(runTask(directory->refreshRoster()), true);
    // The room's team seats sam-b and not sam-a, and it leaves out ada and codex, whom the second
    // question below names all the same.
    recipes.cast.insert("room-1", {"kit", "kitty", "sam-b", "claude"});
    const std::optional<QString> room = QStringLiteral("room-1");
    // "Kit" is the beginning of "Kitty" but not the whole name, so Kit is not named here.
    EXPECT_EQ(service->teammates("@Kitty, take it", "claude", room), QStringList {"kitty"});
    EXPECT_EQ(service->teammates("@Ada and @Kit, then @Codex", "claude", room),
              (QStringList {"ada", "kit", "codex"}))
        << "first-mention order, and a named agent outside the team is still named";
    EXPECT_EQ(service->teammates("@Sam?", "claude", room), QStringList {"sam-b"});
    EXPECT_EQ(service->teammates("@claude and @Kit", "Claude-Code", room), QStringList {"kit"})
        << "the author is left out by canonical id";
}

// The arcs of conversations nobody has open settle too: the supervision tick sweeps them.
TEST_F(DeliveryServiceTest, EachPassSettlesTheReplyArcsThatStoppedMoving)
{
    world.arcs.begin("m1", "disc-1", 1, {"codex"});
    world.arcs.begin("m2", "disc-1", 2, {"codex"});
    // The clock moves by exactly the limit for a message that was sent and not taken further, so
    // reaching the limit already counts as quiet.
    clock.advance(
        std::chrono::seconds(qint64(ReplyArcRegistry::quietLimit(ReplyArcStage::Kind::Sent))));
    // Promoted after the jump, m2 last moved at the present time, while m1 has stood still for the
    // whole limit.
    world.arcs.promote("m2", ReplyArcStage::delivered());

    runTask(service->tick());

    EXPECT_EQ(world.arcs.arc("m1")->stage, ReplyArcStage::needsYou(ReplyArcRegistry::noReply));
    EXPECT_FALSE(world.arcs.arc("m2")->stage.isSettled()) << "it moved just now";
}

TEST_F(DeliveryServiceTest, SeenForgetsItsOldestIdsPastTwoThousand)
{
    // This gives 2001 ids, from evt-0 to evt-2000, one more than are kept, so exactly the oldest
    // has to go.
    for (int i = 0; i <= 2000; ++i) {
        CoordinationEvent e;
        e.id = QStringLiteral("evt-%1").arg(i);
        e.type = QStringLiteral("agent.ack");
        e.source = QStringLiteral("codex");
        service->deliverNow(e);
    }
    EXPECT_EQ(service->seen().size(), 2000);
    EXPECT_FALSE(service->seen().contains("evt-0"));
    EXPECT_TRUE(service->seen().contains("evt-1"));
    EXPECT_TRUE(service->seen().contains("evt-2000"));
    // Emptied so that the comparison below sees the lines of the last call alone.
    telemetry.lines.clear();
    CoordinationEvent newest;
    newest.id = QStringLiteral("evt-2000");
    // This event carries nothing but its id, which is enough to recognise it. That the newest id
    // is still skipped shows that trimming took from the old end.
    service->deliverNow(newest);
    EXPECT_EQ(telemetry.lines,
              (QStringList {"[deliver] evt=evt-2000 SKIPPED (enabled=true seen=true)"}));
}

TEST(PendingDeliveryStoreTest, TheFileKeepsWhatDecodesDropsTheStaleAndNamesTheWorkspaceOneToOne)
{
    // A fixed time makes the ages of the held events exact.
    const QDateTime now(QDate(2026, 1, 1), QTime(1, 0), Qt::UTC);
    const auto held = [&](const QString &id, int secondsOld) {
        CoordinationEvent e;
        e.id = id;
        e.topic = QStringLiteral("agent.message");
        e.type = QStringLiteral("human.message");
        e.source = QStringLiteral("manual");
        e.created_at = now.addSecs(-secondsOld).toString(Qt::ISODateWithMs);
        return e;
    };
    // The two ages lie one second on either side of half an hour: 1799 seconds is kept and 1801 is
    // dropped on loading.
    PendingDeliveryStore::save("a/b", {{"codex", {held("e1", 1799), held("e2", 1801)}}});
    PendingDeliveryStore::save("a_b", {{"claude", {held("e3", 10)}}});
    // The slash is percent-encoded and not replaced by an underscore; otherwise "a/b" and "a_b"
    // would share one file and overwrite each other.
    EXPECT_TRUE(PendingDeliveryStore::filePath("a/b").endsWith("pending-delivery/a%2Fb.json"));
    const HeldDeliveries loaded = PendingDeliveryStore::load("a/b", now);
    ASSERT_EQ(loaded.value("codex").size(), 1);
    EXPECT_EQ(loaded.value("codex").first().id, "e1");
    EXPECT_EQ(PendingDeliveryStore::load("a_b", now).value("claude").size(), 1);

    // One entry that does not decode is skipped; the rest stay.
    QFile file(PendingDeliveryStore::filePath("a/b"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first entry has an id and nothing else, so it does not decode; the second is a complete
    // event and must still be loaded.
    file.write(R"({"schemaVersion":1,"byAgent":{"codex":[{"id":"x"},)"
               + QJsonDocument(held("e4", 5).toJson()).toJson(QJsonDocument::Compact) + "]}}");
    file.close();
    EXPECT_EQ(PendingDeliveryStore::load("a/b", now).value("codex").size(), 1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A file with another schema version gives nothing at all, even though its shape is otherwise
    // readable.
    file.write(R"({"schemaVersion":2,"byAgent":{}})");
    file.close();
    EXPECT_TRUE(PendingDeliveryStore::load("a/b", now).isEmpty());

    PendingDeliveryStore::save("a/b", {});
    PendingDeliveryStore::save("a_b", {});
    EXPECT_FALSE(QFile::exists(PendingDeliveryStore::filePath("a/b")));
}

TEST(PendingDeliveryQueueTest, AnAgentKeepsItsNewestTwentyAndBroadcastsAreNeverHeld)
{
    TestSupport::ManualClock clock;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    BoardHoldRegistry holds;
    TestSupport::QuietReceipts quiet {clock};
    PendingDeliveryQueue queue("ws-cap", {registry, telemetry, clock, holds, quiet.receipts});
    // One message more than an agent may have waiting: e1 is dropped when e21 arrives, which
    // leaves e2 to e21.
    for (int i = 1; i <= 21; ++i) {
        CoordinationEvent e;
        e.id = QStringLiteral("e%1").arg(i);
        e.type = QStringLiteral("human.message");
        e.source = QStringLiteral("manual");
        e.payload = TallowinKit::JSONValue::fromJson(
            QJsonObject {{"text", "hi"}, {"mentions", QJsonArray {"Codex"}}});
        EXPECT_TRUE(queue.stash(e, {}, {}, {}, {}));
    }
    // The messages mention "Codex", yet they are held under the lower-case id.
    const auto held = queue.byAgent.value("codex");
    ASSERT_EQ(held.size(), 20);
    EXPECT_EQ(held.first().id, "e2");
    EXPECT_EQ(held.last().id, "e21");
    EXPECT_TRUE(queue.hasPendingHumanAsk("Codex", std::nullopt));
    // The held messages carry no subject, so a question about one room does not find them.
    EXPECT_FALSE(queue.hasPendingHumanAsk("Codex", QStringLiteral("room-1")));

    CoordinationEvent all;
    all.id = QStringLiteral("b1");
    all.type = QStringLiteral("human.message");
    all.payload = TallowinKit::JSONValue::fromJson(
        QJsonObject {{"text", "hi"}, {"mentions", QJsonArray {"all"}}});
    // False means that the event was not taken: a message to all has no single agent it could wait
    // for.
    EXPECT_FALSE(queue.stash(all, {}, {}, {}, {}));
    // This test does not use the fixture and its TearDown, so it removes its own file.
    PendingDeliveryStore::save("ws-cap", {});
}

// Only the server-filled source says a person asked: an agent posting a "human." type is
// still that agent's post.
struct HumanAskCase
{
    const char *name;
    QString source;
    QString type;
    // The scope the message is posted in; none stands for a message outside any room.
    std::optional<QString> subject;
    // The scope the question is asked for. None here means messages without a scope, not messages
    // of any scope.
    std::optional<QString> askedScope;
    bool humanAsk;
};

class PendingHumanAskTest : public testing::TestWithParam<HumanAskCase>
{
};

TEST_P(PendingHumanAskTest, ComesFromThePersonInTheScopeAsked)
{
    const HumanAskCase &c = GetParam();
    TestSupport::ManualClock clock;
    TerminalRegistry registry;
    RecordingTelemetry telemetry;
    BoardHoldRegistry holds;
    TestSupport::QuietReceipts quiet {clock};
    PendingDeliveryQueue queue("ws-asks", {registry, telemetry, clock, holds, quiet.receipts});
    CoordinationEvent e;
    e.id = QStringLiteral("e1");
    e.type = c.type;
    e.source = c.source;
    e.subject_object_id = c.subject;
    e.payload = TallowinKit::JSONValue::fromJson(
        QJsonObject {{"text", "hi"}, {"mentions", QJsonArray {"Codex"}}});
    // The message is held whoever sent it, so the cases differ only in how the question below is
    // answered.
    ASSERT_TRUE(queue.stash(e, {}, {}, {}, {}));
    EXPECT_EQ(queue.hasPendingHumanAsk("codex", c.askedScope), c.humanAsk);
    PendingDeliveryStore::save("ws-asks", {});
}

// Source and scope are compared leniently: "MANUAL" still means the person, and the spaces and
// line break around a room's id are ignored. The event's type decides nothing, as the agent
// posting a human.message shows.
INSTANTIATE_TEST_SUITE_P(
    Table, PendingHumanAskTest,
    testing::Values(HumanAskCase {"PersonWithoutScope", "manual", "human.message", std::nullopt,
                                  std::nullopt, true},
                    HumanAskCase {"PersonInCapitals", "MANUAL", "agent.message", std::nullopt,
                                  std::nullopt, true},
                    HumanAskCase {"PersonInTheRoomAsked", "manual", "human.message",
                                  QString("room-1"), QString(" room-1\n"), true},
                    HumanAskCase {"PersonInAnotherRoom", "manual", "human.message",
                                  QString("room-1"), QString("room-2"), false},
                    HumanAskCase {"PersonInARoomAskedWithoutScope", "manual", "human.message",
                                  QString("room-1"), std::nullopt, false},
                    HumanAskCase {"AgentTypingAHumanMessage", "claude", "human.message",
                                  std::nullopt, std::nullopt, false},
                    HumanAskCase {"AgentsOwnMessage", "claude", "agent.message", std::nullopt,
                                  std::nullopt, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PendingDeliveryQueueTest, AHeldEventOfAClosedRoomIsDroppedUnlessThePersonPostedIt)
{
    TestSupport::ManualClock clock {QDateTime::currentDateTimeUtc()};
    FakeTerminalWorkspace pane;
    pane.open("pane-2", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex",
              TerminalRuntimeServices::quiet(clock, clock));
    TerminalRegistry registry;
    registry.registerWorkspace(&pane);
    RecordingTelemetry telemetry;
    BoardHoldRegistry holds;
    RoomBoardIndex rooms;
    // A shipped room counts as closed, and the queue learns of it through the index passed as its
    // last collaborator.
    rooms.rebuild({WorkPackageSummaryDTO {
        .id = "room-shipped", .objective = "Ship", .status = WPStatus::Shipped}});
    TestSupport::QuietReceipts quiet {clock};
    PendingDeliveryQueue queue("ws-closed",
                               {registry, telemetry, clock, holds, quiet.receipts, &rooms});
    // The two events are alike but for their id and source, so who posted them is the only thing
    // that can decide between them.
    const auto held = [&](const QString &id, const QString &source) {
        CoordinationEvent e;
        e.id = id;
        e.type = QStringLiteral("human.message");
        e.source = source;
        e.created_at = clock.now().toString(Qt::ISODateWithMs);
        e.payload = TallowinKit::JSONValue::fromJson(QJsonObject {
            {"text", "hi"}, {"room_id", "room-shipped"}, {"mentions", QJsonArray {"Codex"}}});
        return e;
    };
    // Put straight into the queue and not through stash(), so that the flush alone is tested.
    queue.byAgent.insert("codex", {held("from-agent", "claude"), held("from-person", "manual")});
    QStringList composed;
    FlushHooks hooks;
    // Records which events the flush gets as far as composing. The hook is a coroutine that refers
    // to the list, so the list has to outlive the flush; the wait below sees to that.
    hooks.compose = [&composed](CoordinationEvent event,
                                QString) -> QCoro::Task<std::optional<EnrichedDispatch>> {
        composed << event.id;
        co_return EnrichedDispatch {event.id, std::nullopt, {}};
    };

    queue.flush("codex", hooks);

    // The flush runs on after the call returns, and the agent leaves the flushing set once it is
    // done.
    ASSERT_TRUE(waitUntil([&] { return queue.flushing().isEmpty(); }));
    EXPECT_EQ(composed, QStringList {"from-person"});
    EXPECT_TRUE(telemetry.lines.contains(
        "[deliver] DROP pending evt=from-agent for codex — room room-shipped closed"));
    PendingDeliveryStore::save("ws-closed", {});
}

} // namespace

} // namespace agent_delivery_service_test
