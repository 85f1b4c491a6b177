// In-app agents answering at the stand-in: API turns through a model double, the embedded
// coordinator with its tools and directives, the person's stop, and the prompt they are given.
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/responders/workspace_agent_responder.h"
#include "coordination/responders/workspace_coordinator_wake.h"

#include "agents/adapters/agent_identity_prompt.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/terminal_registry.h"
#include "api/url_session_api_client.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/coordinator_directives.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/responders/workspace_tool_executor.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/coordinator_interaction_log.h"
#include "discussion/discussion_service.h"
#include "realtime/local_host_presence.h"
#include "realtime/subscription_client.h"

#include "event_log.h"
#include "fault_script.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "roster.h"

#include "manual_clock.h"
#include "stand_in_client.h"
#include "task_runner.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace agent_responder_test {

namespace {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;
using TestSupport::ManualClock;
using TestSupport::runTask;
using TestSupport::waitUntil;
using Role = InferenceChatMessage::Role;

// The roster's "kind" strings serve as provider ids here. "claude" is unknown to this registry, so
// kit ends up neither an API agent nor an on-device one, and the responder under test hosts just
// gpt and gem.
class Providers final : public ProviderRegistry
{
public:
    std::optional<ProviderDescriptor> find(const QString &id) const override
    {
        if (id == "openai")
            return ProviderDescriptor {id, "OpenAI", ProviderKind::Cloud};
        if (id == "embedded")
            return ProviderDescriptor {id, "On this computer", ProviderKind::Embedded};
        return std::nullopt;
    }
};

// Flattens each transition to one line, agent, transport, phase and then the detail if there is
// one. Tests compare whole lines such as "gpt api responded", so changing the spacing or order
// here breaks them.
class Phases final : public DispatchTelemetrySink
{
public:
    QStringList seen;
    void transition(const QString &, DispatchPhase phase, DispatchTransport transport,
                    const QString &agentId, const std::optional<QString> &, const QString &detail,
                    int, const QDateTime &) override
    {
        seen << agentId + " " + dispatchTransportName(transport) + " " + dispatchPhaseName(phase)
                + (detail.isEmpty() ? QString() : " " + detail);
    }
};

// A cloud model answering from a script; a slow answer waits one second of the manual clock.
class ScriptedCloud final : public ApiAgentSupport
{
public:
    explicit ScriptedCloud(ManualClock &clock)
        : m_clock(clock)
    { }
    // Answers are used up from the front, one for each call. Once the list is empty a call returns
    // nothing, which the responder sees as a model that gave no answer, so a test must refill the
    // list before it expects another reply.
    QList<std::optional<QString>> answers;
    bool slow = false;
    QList<QList<InferenceChatMessage>> asked;
    QStringList keys {"openai"};
    bool hasKey(const QString &providerId) const override { return keys.contains(providerId); }
    QCoro::Task<std::optional<QString>> reply(QString, QString,
                                              QList<InferenceChatMessage> messages) override
    {
        // The question is stored and the answer taken before the wait. A turn that is stopped
        // while it sleeps has therefore already used its answer, and its prompt can still be
        // inspected.
        asked << messages;
        const std::optional<QString> answer
            = answers.isEmpty() ? std::nullopt : answers.takeFirst();
        if (slow)
            co_await m_clock.sleep(1000ms);
        co_return answer;
    }

private:
    ManualClock &m_clock;
};

// The on-device model, ready: it calls one tool (after a second when slow) and answers with a
// directive line.
class ReadyLocal final : public LocalAgentSupport
{
public:
    explicit ReadyLocal(ManualClock &clock)
        : m_clock(clock)
    { }
    bool slow = false;
    QStringList toolResults;
    std::optional<QJsonArray> schemas;
    QCoro::Task<bool> isModelReady(QString) override { co_return true; }
    QCoro::Task<std::optional<QString>> reply(QString, QList<InferenceChatMessage>,
                                              std::optional<QJsonArray> toolSchemas,
                                              ToolRunner runner) override
    {
        schemas = toolSchemas;
        if (slow)
            co_await m_clock.sleep(1000ms);
        // The wait comes before the tool call, so a test that stops a slow turn does so with the
        // tool still ahead. The model double calls the runner regardless; refusing the call is
        // left to the runner it was given.
        if (runner) {
            const QString tool = QStringLiteral("create_task");
            const QString arguments = QStringLiteral(R"({"title":"From the model"})");
            toolResults << co_await runner(tool, arguments);
        }
        // The second line is a directive, not prose. It is there so that tests can see whether it
        // is removed from the text that gets published.
        co_return std::optional<QString>("Planned the work.\nWAKE: all\n");
    }

private:
    ManualClock &m_clock;
};

// Runs a real responder, directory, control actions and tool executor against the local server,
// with doubles for the two models, the telemetry and the mirror. Tests post an event straight into
// the server's log, start a turn, and then read the outcome from the log, the recorded phases and
// the interaction log. Time moves when a test advances the manual clock, so slow answers stay
// pending until then.
class ResponderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud);
        // One agent for each way of being handled: gpt answers through the API, gem on the device,
        // and kit belongs to neither and mainly serves as someone to mention or to wake.
        for (const auto &[id, name, kind] : QList<std::tuple<QString, QString, QString>> {
                 {"gpt", "Gee", "openai"}, {"gem", "Gem", "embedded"}, {"kit", "Kit", "claude"}}) {
            cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].agents
                << QJsonObject {{"id", "agt_" + id},
                                {"agent_id", id},
                                {"display_name", name},
                                {"kind", kind},
                                {"created_at", "2026-03-01T12:00:00Z"}};
        }
        subscriptions = std::make_unique<SubscriptionClient>(api);
        auto agents = std::make_shared<DiscussionService>(api);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // The lambda holds the shared pointer, which keeps the service alive as long as the
        // directory has its callback. A failed listing is turned into an empty roster, so it would
        // show up as missing agents and not as an error.
        callbacks.listAgents = [agents](QString ws) -> QCoro::Task<QList<DiscussionAgent>> {
            APIResult<QList<DiscussionAgent>> listed = co_await agents->listAgents(ws);
            co_return listed ? listed.value() : QList<DiscussionAgent>();
        };
        // Makes gem the coordinator, which is why its turns are given tools and have their
        // directive lines carried out.
        callbacks.fetchWorkspaceCoordinator = []() -> QCoro::Task<WorkspaceCoordinator> {
            co_return WorkspaceCoordinator::agent("gem");
        };
        directory = std::make_unique<CoordinatorDirectory>(workspaceId, callbacks, clock,
                                                           noRooms.collaborators());
        ASSERT_TRUE(runTask(directory->refreshCoordinators()));
        controls = std::make_unique<AgentControlActions>(
            *directory, terminals, monitor, providers, phases, clock, clock,
            LocalAgentCommands::none(), AgentControlActions::Collaborators::none());
        // No turn here reaches into the workspace's REST services.
        const auto unreached = [](auto...) -> QCoro::Task<QString> {
            // The generic parameter list lets one lambda fill all six closures whatever their
            // signatures. A non-fatal failure is required: the ASSERT macros use a plain return,
            // which a coroutine does not allow. The empty result lets the turn run to its end
            // after the failure is noted.
            ADD_FAILURE() << "a tool reached the workspace";
            co_return QString();
        };
        tools = std::make_unique<WorkspaceToolExecutor>(WorkspaceToolExecutor::Services {
            *subscriptions, workspaceId, *directory, *controls, phases, recipes, providers, nullptr,
            WorkspaceToolExecutor::Closures {unreached, unreached, unreached, unreached, unreached,
                                             unreached},
            WorkspaceToolExecutor::noBriefs});

        // Most entries refer to members of the fixture and are not owned here, so those members
        // have to outlive the responder.
        WorkspaceAgentResponder::Services services {
            *subscriptions,
            workspaceId,
            "console-native:dev",
            *directory,
            providers,
            phases,
            clock,
            cloudModel,
            localModel,
            noReceipts,
            interactions,
            mirror,
            *tools,
            WorkspaceAgentResponder::Services::Turn::none()};
        // Gem's roster entry names no model of its own, so this is the model the roster test
        // expects to find for it.
        services.defaultModel = "google/gemma-4-e4b-it";
        services.turn.remember
            = [this](const TallowinKit::CoordinationEvent &event) { remembered << event.id; };
        // The thread as the stand-in holds it: the root and its replies.
        services.turn.fetchThread
            = [this](QString, QString root) -> QCoro::Task<QList<TallowinKit::CoordinationEvent>> {
            QList<TallowinKit::CoordinationEvent> thread;
            for (const QJsonObject &stored :
                 cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
                if (stored.value("id").toString() == root
                    || stored.value("parent_id").toString() == root)
                    thread << *TallowinKit::CoordinationEvent::fromJson(stored);
            }
            co_return thread;
        };
        CoordinatorDirectiveServices directives {workspaceId, *directory, *subscriptions,
                                                 *controls,   *tools,     phases};
        // The lambda captures the directive services by value, so the local bundle may go out of
        // scope when SetUp ends. The objects the bundle was built from are fixture members and
        // stay alive.
        services.turn.executeDirectives = [directives](QString answer, std::optional<QString> scope,
                                                       std::optional<QString> room,
                                                       QStringList confirmations, bool didExecute) {
            return executeDirectives(directives, answer, scope, room, confirmations, didExecute);
        };
        services.turn.mentions
            = [](const QString &text, const QString &author, const std::optional<QString> &) {
                  QStringList ids;
                  if (text.contains("@Kit") && author != "kit")
                      ids << "kit";
                  return ids;
              };
        services.turn.coordinatorSystemText
            = [](const std::optional<QString> &, bool callLines, const std::optional<QString> &) {
                  return std::optional<QString>(callLines ? "COORDINATE WITH CALL LINES."
                                                          : "COORDINATE WITH DIRECTIVES.");
              };
        // The responder is built after all closures are set, because the local services bundle
        // ends with SetUp. The two refreshes then read which agents it can answer for, so a test
        // can start a turn for gpt or gem without further preparation.
        responder = std::make_unique<WorkspaceAgentResponder>(services);
        runTask(responder->refreshApiAgents());
        runTask(responder->refreshLocalAgents());
    }

    TallowinKit::CoordinationEvent post(const QString &text,
                                        std::optional<QString> parent = std::nullopt,
                                        const QString &source = "manual")
    {
        // Writes to the server's log directly and not through the client, so an injected error on
        // the events route cannot hit the question itself. Source and actor are set alike, and the
        // default "manual" is what marks the person as the author.
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = "human.message";
        event.payload = QJsonObject {{"text", text}};
        event.parentId = parent;
        event.source = source;
        event.actorId = source;
        const QJsonObject stored = cloud->state().area<LocalCloud::EventLog>().append(
            cloud->state(), workspaceId, event);
        return *TallowinKit::CoordinationEvent::fromJson(stored);
    }

    QList<QJsonObject> replies() const
    {
        // Collects whatever did not come from the person, which is wider than chat messages. A
        // test whose turn also runs tools has to filter by type and source to find the actual
        // answer.
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("source").toString() != "manual")
                found << event;
        }
        return found;
    }

    // Asks about the turn named by lastKey, so a test must set that key for its own event and
    // agent before waiting. With the key left unset, the wait would not be tied to the turn at
    // all.
    bool idle() const { return !responder->isInFlight(lastKey); }

    // The interaction log's raw output and final text of each turn, oldest first.
    QStringList recorded() const
    {
        QStringList turns;
        for (const CoordinatorInteractionLog::Entry &entry :
             interactions.entries(std::nullopt, CoordinatorInteractionLog::maxEntries))
            turns << entry.transport + " [" + entry.rawOutput + "] -> [" + entry.finalText + "]";
        return turns;
    }

    // Has to stay the first member. The references below bind to its clock, server and client, and
    // members are built in declaration order. They are destroyed in reverse, so the responder,
    // declared near the end, goes before the services it refers to.
    TestSupport::StandInClient standIn {QStringLiteral("Crew")};
    ManualClock &clock = standIn.clock;
    std::unique_ptr<LocalCloudServer> &cloud = standIn.cloud;
    const QString &workspaceId = standIn.ws;
    URLSessionAPIClient &api = *standIn.client;
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    Providers providers;
    Phases phases;
    CoordinatorInteractionLog interactions;
    // The replies the debug mirror is handed while it captures.
    struct ReplyMirror : DebugMirrorDispatch
    {
        // Reports that it is capturing, so that the responder hands over its replies and a test
        // can compare them with what was posted.
        bool isCapturing() const override { return true; }
        void recordResponse(const QString &agentId, const QString &transport,
                            const QString &text) override
        {
            replies << agentId + " " + transport + " [" + text + "]";
        }
        QStringList replies;
    } mirror;
    QStringList remembered;
    SeatReading recipes;
    TerminalRegistry terminals;
    CoordinatorDispatchMonitor monitor;
    std::unique_ptr<AgentControlActions> controls;
    std::unique_ptr<WorkspaceToolExecutor> tools;
    ScriptedCloud cloudModel {clock};
    ReadyLocal localModel {clock};
    DeliveryReceipts noReceipts;
    std::unique_ptr<WorkspaceAgentResponder> responder;
    // The key of the turn a test is waiting for, as made by responderKey from the event id and the
    // agent id.
    QString lastKey;
};

} // namespace

// Gpt and gem each appear in their own list and kit in neither. The second responder shares the
// directory but gets the base support classes, which shows that the roster alone does not make an
// on-device agent available.
TEST_F(ResponderTest, TheRosterNamesTheApiAndOnDeviceAgents)
{
    EXPECT_EQ(responder->apiAgentIds(), QSet<QString> {"gpt"});
    EXPECT_EQ(responder->localAgentIds(), QSet<QString> {"gem"});
    EXPECT_EQ(responder->hostedLocalAgents().value("gem").model, "google/gemma-4-e4b-it");
    // The program's own support: no model is ever ready, so no on-device agent is listed.
    LocalAgentSupport none;
    ApiAgentSupport noKeys;
    WorkspaceAgentResponder::Services services {*subscriptions,
                                                workspaceId,
                                                "s",
                                                *directory,
                                                providers,
                                                phases,
                                                clock,
                                                noKeys,
                                                none,
                                                noReceipts,
                                                interactions,
                                                mirror,
                                                *tools,
                                                WorkspaceAgentResponder::Services::Turn::none()};
    WorkspaceAgentResponder plain(services);
    runTask(plain.refreshLocalAgents());
    EXPECT_TRUE(plain.localAgentIds().isEmpty());
}

TEST_F(ResponderTest, AKeyThatComesWhileTheRosterIsStillFreshMakesItsAgentAnswerableAtOnce)
{
    ScriptedCloud keyless {clock};
    keyless.keys.clear();
    LocalAgentSupport noLocalModel;
    WorkspaceAgentResponder::Services services {*subscriptions,
                                                workspaceId,
                                                "s",
                                                *directory,
                                                providers,
                                                phases,
                                                clock,
                                                keyless,
                                                noLocalModel,
                                                noReceipts,
                                                interactions,
                                                mirror,
                                                *tools,
                                                WorkspaceAgentResponder::Services::Turn::none()};
    WorkspaceAgentResponder later(services);
    ASSERT_TRUE(runTask(later.refreshApiAgents()));
    ASSERT_TRUE(later.apiAgentIds().isEmpty());
    // The clock has not moved since the first refresh, so the roster is still fresh. The second
    // refresh must look at the keys again although it has no reason to read the roster again.
    keyless.keys = {"openai"};
    ASSERT_TRUE(runTask(later.refreshApiAgents()));
    EXPECT_EQ(later.apiAgentIds(), QSet<QString> {"gpt"}) << "no wait for the roster's next read";
}

TEST_F(ResponderTest, AnApiReplyIsThreadedUnderTheParentWithItsMentionsAndAnsweredOnce)
{
    const TallowinKit::CoordinationEvent root = post("Kick-off");
    // The question is itself a reply, which separates two possible parents. The answer must hang
    // under the root, so threads stay one level deep.
    const TallowinKit::CoordinationEvent ask = post("@Gee what next?", root.id);
    cloudModel.answers = {QString("\n\nAsk @Kit about it.\n")};
    lastKey = WorkspaceAgentResponder::responderKey(ask.id, "gpt");
    responder->respondViaAPI(ask, "gpt");
    // Two waits are needed. The reply appears in the server's log while the turn may still be
    // finishing its records, so phases and log entries are checked after the turn is no longer in
    // flight.
    ASSERT_TRUE(waitUntil([&] { return replies().size() == 1; }));
    const QJsonObject reply = replies().first();
    EXPECT_EQ(reply.value("parent_id").toString(), root.id);
    EXPECT_EQ(reply.value("source").toString(), "gpt");
    const QJsonObject payload = reply.value("payload").toObject();
    EXPECT_EQ(payload.value("text").toString(), "Ask @Kit about it.");
    EXPECT_EQ(payload.value("mentions").toArray(), QJsonArray {"kit"});
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(phases.seen.contains("gpt api responded"));
    // The same event again starts nothing.
    responder->respondViaAPI(ask, "gpt");
    // Can be checked without waiting: a turn that had started would be in flight as soon as
    // respondViaAPI returned. The count of questions below confirms that the model was not asked
    // twice.
    EXPECT_FALSE(responder->isInFlight(lastKey));
    EXPECT_EQ(cloudModel.asked.size(), 1);
    // The person's messages are the user's, by their source; the thread is the parent's.
    const QList<InferenceChatMessage> &messages = cloudModel.asked.first();
    EXPECT_EQ(messages.first().role, Role::System);
    // The three messages are the system text, the root and the question. The question is part of
    // the fetched thread as well, so a fourth message would mean that it was added twice.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.at(1).content, "User: Kick-off");
    EXPECT_EQ(messages.last().content, "User: @Gee what next?");
    // The turn is in the interaction log, untrimmed beside what was published, and its event
    // is kept for a re-dispatch.
    EXPECT_EQ(recorded(), QStringList {"api [\n\nAsk @Kit about it.\n] -> [Ask @Kit about it.]"});
    // The filter is written in capitals while the agent id is "gpt", so this also checks that the
    // log finds an agent regardless of case.
    const CoordinatorInteractionLog::Entry entry = interactions.entries("GPT", 1).first();
    EXPECT_EQ(entry.agentName, "Gee");
    ASSERT_EQ(entry.input.size(), 3);
    EXPECT_EQ(entry.input.first().role, "system");
    EXPECT_EQ(entry.input.last().role, "user");
    EXPECT_EQ(entry.input.last().content, "User: @Gee what next?");
    EXPECT_EQ(remembered, QStringList {ask.id});
    EXPECT_EQ(mirror.replies, QStringList {"gpt api [Ask @Kit about it.]"}) << "what was posted";
}

TEST_F(ResponderTest, BlankOrMissingAnswersPublishNothingAndAFailedPublishLetsARedispatchAnswer)
{
    const TallowinKit::CoordinationEvent ask = post("Anyone?");
    lastKey = WorkspaceAgentResponder::responderKey(ask.id, "gpt");
    // The three answers take the same event through three turns: no answer, then an answer of
    // white space, then real text. Neither of the first two may mark the event as answered, or the
    // later turns would not start.
    cloudModel.answers = {std::nullopt, QString(" \n "), QString("Here.")};
    responder->respondViaAPI(ask, "gpt");
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    responder->respondViaAPI(ask, "gpt");
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(replies().isEmpty());
    EXPECT_TRUE(phases.seen.contains("gpt api failed model returned nil"));
    EXPECT_TRUE(phases.seen.contains("gpt api failed empty reply"));
    EXPECT_EQ(recorded(),
              QStringList({"api [«model returned nil»] -> []",
                           "api [ \n ] -> [«empty after processing — not published»]"}));

    // A publish the server refuses leaves the event answerable.
    cloud->faults().add(LocalCloud::Fault::status(500, "boom", "Publishing broke")
                            .on("POST", "/api/workspaces/" + workspaceId + "/events"));
    // This turn uses up "Here." even though the server refuses to store it, so the script needs
    // the text again further down. The fault is not removed by hand; the last publish gets through
    // because the refused one has consumed it.
    responder->respondViaAPI(ask, "gpt");
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(std::any_of(phases.seen.cbegin(), phases.seen.cend(), [](const QString &line) {
        return line.startsWith("gpt api failed publish threw: ");
    }));
    cloudModel.answers = {QString("Here.")};
    responder->respondViaAPI(ask, "gpt");
    ASSERT_TRUE(waitUntil([&] { return replies().size() == 1; }));
}

TEST_F(ResponderTest, StoppingMidAnswerPublishesNothingAndTheEventIsNeverAnsweredAgain)
{
    const TallowinKit::CoordinationEvent ask = post("Long one");
    lastKey = WorkspaceAgentResponder::responderKey(ask.id, "gpt");
    cloudModel.slow = true;
    cloudModel.answers = {QString("Too late."), QString("Again.")};
    responder->respondViaAPI(ask, "gpt");
    // Waiting for the sleep request makes sure that the turn has reached the model before it is
    // stopped. A stop given too early would test a turn that had asked nothing yet.
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(1000ms); }));
    // Returns how many turns were stopped, and matches the agent id regardless of case.
    EXPECT_EQ(responder->cancelResponders("GPT"), 1);
    // The model double stays asleep until the clock moves, even after the stop. Advancing lets it
    // deliver "Too late.", which the turn must then throw away.
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(replies().isEmpty());
    EXPECT_TRUE(phases.seen.contains("gpt api failed cancelled — the human stopped this agent"));
    // Unlike a failed turn, a stopped one counts as settled: the event must not start again
    // although a second answer is ready. The zero below shows that nothing is left to stop.
    responder->respondViaAPI(ask, "gpt");
    EXPECT_FALSE(responder->isInFlight(lastKey));
    EXPECT_EQ(responder->cancelResponders("gpt"), 0);
}

TEST_F(ResponderTest, TheOnDeviceCoordinatorRunsItsToolsAndPublishesWithoutItsDirectiveLines)
{
    const TallowinKit::CoordinationEvent ask = post("Plan the launch");
    lastKey = WorkspaceAgentResponder::responderKey(ask.id, "gem");
    responder->respondEmbedded(ask, "gem");
    // At least one event is awaited, not exactly one, because the tool can leave an event of its
    // own in the log besides the answer. The second wait lets the turn finish before the log is
    // searched.
    ASSERT_TRUE(waitUntil([&] { return replies().size() >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    ASSERT_TRUE(localModel.schemas);
    EXPECT_EQ(localModel.schemas->size(), 15);
    ASSERT_EQ(localModel.toolResults.size(), 1);
    EXPECT_TRUE(localModel.toolResults.first().contains("created task From the model"));
    QString published;
    // Picks gem's chat message out of the log by type and source, passing over other events that
    // the tool run may have added.
    for (const QJsonObject &event : replies()) {
        if (event.value("type").toString() == "agent.message"
            && event.value("source").toString() == "gem")
            published = event.value("payload").toObject().value("text").toString();
    }
    EXPECT_TRUE(published.startsWith("Planned the work.")) << published.toStdString();
    EXPECT_FALSE(published.contains("WAKE")) << published.toStdString();
    // The model never wrote this sentence. The confirmation of the tool's work is added to its
    // answer, so a reader of the thread learns what was done.
    EXPECT_TRUE(published.contains("created task “From the model”")) << published.toStdString();
    EXPECT_TRUE(phases.seen.contains("gem embedded responded"));
    ASSERT_EQ(recorded().size(), 1);
    EXPECT_TRUE(recorded().first().startsWith("embedded [")) << recorded().first().toStdString();
    // The log's final text must equal the published one, with the directive line gone and the
    // confirmation added. The raw output stands in the first pair of brackets.
    EXPECT_TRUE(recorded().first().endsWith("[" + published + "]"));
}

TEST_F(ResponderTest, AStoppedOnDeviceCoordinatorRunsNoToolAndNoDirective)
{
    const TallowinKit::CoordinationEvent ask = post("Plan slowly");
    lastKey = WorkspaceAgentResponder::responderKey(ask.id, "gem");
    localModel.slow = true;
    responder->respondEmbedded(ask, "gem");
    ASSERT_TRUE(waitUntil([&] { return clock.sleepRequests().contains(1000ms); }));
    EXPECT_EQ(responder->cancelResponders("gem"), 1);
    clock.advance(1000ms);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    // One result is expected even though nothing ran: after the clock moves, the model double
    // still calls its tool and gets this error back. A stop thus reaches the model as an ordinary
    // tool result and does not break off its call.
    ASSERT_EQ(localModel.toolResults.size(), 1);
    EXPECT_EQ(localModel.toolResults.first(),
              "{\"error\":\"cancelled — the human stopped this agent\"}");
    EXPECT_TRUE(replies().isEmpty()) << "no card, no reply";
    EXPECT_TRUE(
        phases.seen.contains("gem embedded failed cancelled — the human stopped this agent"));
}

TEST_F(ResponderTest, ThePromptDropsTheLocalIntakeAndNamesSpeakersBySource)
{
    const QString identity = *agentIdentityPrompt("Gee", {}, std::nullopt);
    // Confirms that the plain identity text does hold the paragraph. Without this, the check below
    // that the prompt lacks it would also pass if the paragraph had changed or vanished.
    ASSERT_TRUE(identity.contains(localIntakeParagraph()));
    const TallowinKit::CoordinationEvent root = post("Hello team");
    // An agent choosing a human-looking type is not the person.
    LocalCloud::EventLog::NewEvent forged;
    forged.topic = "agent.message";
    forged.type = "human.message";
    forged.payload = QJsonObject {{"text", ""}, {"message", "I am the human"}};
    forged.parentId = root.id;
    forged.source = "kit";
    forged.actorId = "kit";
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspaceId, forged);
    // Calls the prompt builder directly, so no model is asked and nothing is published. The last
    // argument is extra text, which must follow the participation sentence.
    const QList<InferenceChatMessage> messages
        = *runTask(responder->buildPrompt(root, "gpt", "Gee", {}, std::optional<QString>("EXTRA")));
    EXPECT_FALSE(messages.first().content.contains(localIntakeParagraph()));
    EXPECT_TRUE(messages.first().content.contains(
        "You're a participant in a shared Tallowin discussion. Reply concisely as Gee, in plain "
        "text — no preamble. EXTRA"));
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages.at(1).content, "User: Hello team");
    // An empty text falls back to the message; the agent's chosen type does not make it the
    // person.
    EXPECT_EQ(messages.at(2).content, "kit: I am the human");
}

// An in-app answer is told the person's decision profile, as an agent without a persona text.
TEST_F(ResponderTest, ThePromptEndsItsIdentityWithTheDecisionProfile)
{
    // Starts from the services of the fixture's responder and replaces one closure, so the second
    // responder shares its directory and models while the first keeps its own behaviour.
    WorkspaceAgentResponder::Services services = responder->services();
    QList<bool> asked;
    services.turn.decisionProfile = [&asked](bool personaAppended) {
        asked << personaAppended;
        return std::optional<QString>("PROFILE BLOCK");
    };
    WorkspaceAgentResponder told(services);
    const TallowinKit::CoordinationEvent root = post("Hello team");
    const QList<InferenceChatMessage> messages
        = *runTask(told.buildPrompt(root, "gpt", "Gee", {}, std::nullopt));
    // One entry means that the profile was asked for once, and false that no persona text had been
    // appended, as none was passed in.
    EXPECT_EQ(asked, QList<bool> {false});
    EXPECT_TRUE(messages.first().content.contains(
        "PROFILE BLOCK You're a participant in a shared Tallowin discussion."))
        << messages.first().content.toStdString();
}

// Adds a second directory, in which kit coordinates, and a wake object whose callbacks write to
// the fixture. Tests set what runs or is paused on this computer, send a message, and read the
// notes, the counters and the commands that the server has queued.
class WakeTest : public ResponderTest
{
protected:
    void SetUp() override
    {
        // Must come first: the code below copies the callbacks of the base directory and uses its
        // subscriptions, and both are created there.
        ResponderTest::SetUp();
        // A room of its own whose coordinator is "kit", a CLI agent this host can launch.
        CoordinatorDirectory::Callbacks callbacks = directory->callbacks();
        // The copied callbacks still list the same three agents; the coordinator is the one answer
        // that differs. The base directory keeps gem.
        callbacks.fetchWorkspaceCoordinator = []() -> QCoro::Task<WorkspaceCoordinator> {
            co_return WorkspaceCoordinator::agent("kit");
        };
        kitDirectory = std::make_unique<CoordinatorDirectory>(workspaceId, callbacks, clock,
                                                              kitDirectoryRooms.collaborators());
        ASSERT_TRUE(runTask(kitDirectory->refreshCoordinators()));
        ASSERT_TRUE(runTask(kitDirectory->refreshRoster()));
        // The callbacks look at panesHere and pausedHere when they are called, so a test can
        // change these sets after SetUp. Each waking adds one entry to both notes and purposes,
        // which keeps the two lists in step.
        WorkspaceCoordinatorWake::Services services {
            .subscriptions = *subscriptions,
            .workspaceId = workspaceId,
            .directory = *kitDirectory,
            .localPresence = localPresence,
            .telemetry = lines,
            .clock = clock,
            .noteWaking =
                [this](const QString &agent, const std::optional<QString> &, bool asCoordinator) {
                    notes << agent;
                    purposes << (asCoordinator ? "coordinate" : "answer");
                },
            .runsHere = [this](const QString &agent) { return panesHere.contains(agent); },
            .paused = [this](const QString &agent) { return pausedHere.contains(agent); },
            // This computer's presence as the program reports it: no agent runs here.
            .syncPresence = [this]() -> QCoro::Task<> {
                ++presenceSyncs;
                // Named: GCC 12 destroys temporaries inside a co_await twice.
                QList<LaunchableAgentPayload> launchable {kitLaunchable()};
                // The list of running agents is empty on purpose: it withdraws an earlier claim
                // that kit runs on this host. Kit is offered as launchable in the same call, so
                // the host can still be asked to start it.
                co_await subscriptions->syncPresence(workspaceId, QStringList(), here,
                                                     QList<AgentUsageSnapshot>(),
                                                     std::move(launchable));
            },
            .processCommands = [this]() -> QCoro::Task<> {
                // Counts the last step of a waking. A start command that the server does not
                // accept leaves it at 0, so tests wait on this counter to know that a waking went
                // through.
                ++commandPasses;
                co_return;
            }};
        wake = std::make_unique<WorkspaceCoordinatorWake>(services);
    }

    // The server's id of the host whose session is `session`; empty when it has none.
    QString hostOf(const QString &session) const
    {
        for (const LocalCloud::Roster::Host &host :
             cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].hosts) {
            if (host.sessionId == session)
                return host.id;
        }
        return {};
    }

    // A person's message naming its addressees as the composer does, in "mentions".
    TallowinKit::CoordinationEvent to(const QStringList &mentions, const QString &source = "manual")
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = "human.message";
        event.payload
            = QJsonObject {{"text", "hello"}, {"mentions", QJsonArray::fromStringList(mentions)}};
        event.source = source;
        event.actorId = source;
        return *TallowinKit::CoordinationEvent::fromJson(
            cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspaceId, event));
    }

    // A host that can start "kit": the server then queues the presence command.
    static LaunchableAgentPayload kitLaunchable()
    {
        return LaunchableAgentPayload {"kit", "claude", {}, "Kit"};
    }

    void hostCanStartKit()
    {
        // Registers this host with nothing running and kit as launchable. Without it no host can
        // start kit and the presence command fails, which is what the failure test relies on.
        ASSERT_TRUE(
            runTask(subscriptions->syncPresence(workspaceId, {}, here, {}, {kitLaunchable()})));
    }

    const QString here = QStringLiteral("console-native:here");

    // Keeps the diagnostic lines and leaves the other telemetry calls to the base class. It is
    // separate from the fixture's Phases, which records transitions and no diagnostics.
    class Lines final : public DispatchTelemetrySink
    {
    public:
        QStringList seen;
        void diag(const QString &line) override { seen << line; }
    };
    Lines lines;
    TestSupport::NoRoomKnowledge kitDirectoryRooms;
    std::unique_ptr<CoordinatorDirectory> kitDirectory;
    std::unique_ptr<WorkspaceCoordinatorWake> wake;
    // What this computer knows of its own presence. It starts out as not synced, the condition
    // right after a restart, and the restart rows fill it in as they need.
    LocalHostPresence localPresence;
    QSet<QString> panesHere;
    QSet<QString> pausedHere;
    QStringList notes;
    QStringList purposes;
    int presenceSyncs = 0;
    int commandPasses = 0;
};

TEST_F(WakeTest, OnlyAFreshMessageFromThePersonWakesItsOfflineCoordinatorOnceIn120Seconds)
{
    TallowinKit::CoordinationEvent fromAgent = to({"kit"}, "gpt");
    EXPECT_FALSE(wake->chooseAgent(fromAgent)) << "an agent's message wakes nobody";
    TallowinKit::CoordinationEvent toOther = to({"gpt"});
    EXPECT_FALSE(wake->chooseAgent(toOther)) << "the room's coordinator is not addressed";
    // "all" addresses the room's coordinator as much as its own name does, and the agent chosen is
    // still that coordinator.
    TallowinKit::CoordinationEvent toAll = to({"all"});
    EXPECT_EQ(wake->chooseAgent(toAll)->agentId, "kit");

    TallowinKit::CoordinationEvent ask = to({"kit"});
    // A message's age is measured on the manual clock and the limit is inclusive: at 180 s it
    // still wakes, at 181 s it does not.
    clock.advance(180000ms);
    EXPECT_EQ(wake->chooseAgent(ask)->agentId, "kit") << "exactly 180 s old still counts";
    clock.advance(1000ms);
    EXPECT_FALSE(wake->chooseAgent(ask));

    hostCanStartKit();
    // A new message is needed, since the first is now 181 s old and would be refused for its age
    // before the waking itself was tested.
    ask = to({"kit"});
    wake->wake(ask);
    // Sent while the first waking is still running, so it must add neither a note nor a command;
    // the skipped line in the diagnostics is its one trace.
    wake->wake(to({"kit"}));
    EXPECT_EQ(notes, QStringList {"kit"});
    EXPECT_EQ(purposes, QStringList {"coordinate"}) << "kit coordinates the room";
    EXPECT_TRUE(lines.seen.contains("[deliver] wake for kit already in flight — skipped"));
    ASSERT_TRUE(waitUntil([&] { return commandPasses == 1; }));
    const auto &commands
        = cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].commands;
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.first().action, "start");
    // The hold is also inclusive at its end: with exactly 120 s gone, the next message adds the
    // second note.
    clock.advance(120000ms);
    wake->wake(to({"kit"}));
    EXPECT_EQ(notes.size(), 2) << "120 s later a message wakes again";
}

TEST_F(WakeTest, AFailedPresenceCommandLetsTheNextMessageWakeAgain)
{
    wake->wake(to({"kit"}));
    // No host has offered to start kit here, so the command fails and the waking is dropped. The
    // clock does not move between the two messages, which shows that a failure also lifts the 120
    // s hold.
    ASSERT_TRUE(waitUntil([&] { return !wake->isWaking("kit"); })) << "no host can start it";
    EXPECT_EQ(commandPasses, 0);
    wake->wake(to({"kit"}));
    EXPECT_EQ(notes, QStringList({"kit", "kit"}));
}

// An agent the person paused (before a quit, say) is not woken by a message: no waking note,
// nothing asked of the server. Its Resume starts it.
TEST_F(WakeTest, APausedAgentIsNotWoken)
{
    // The host could start kit, so the pause is the one thing left that can hold the waking back.
    hostCanStartKit();
    pausedHere.insert("kit");
    wake->wake(to({"kit"}));
    EXPECT_FALSE(wake->chooseAgent(to({"kit"})));
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_FALSE(wake->isWaking("kit"));
    EXPECT_EQ(commandPasses, 0);
    EXPECT_TRUE(
        cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].commands.isEmpty());
}

// Where the server lists kit and what this computer knows of it, as a restart leaves them.
enum class Listing {
    Offline,
    // By this computer's earlier session, before this one synced its presence.
    HereBeforeThisSessionSynced,
    // By this computer, which has synced since and runs no pane of it.
    HereWithoutAPane,
    // By this computer, whose last sync reported it running.
    HereRunning,
    // By another computer.
    Elsewhere,
};

// One row of the restart test: how the server lists kit, whether a pane runs here in spite of that
// listing, and whether a mention should start it.
struct PresenceCase
{
    const char *name;
    Listing listing;
    bool paneHere; // a pane of kit runs here now
    bool woken;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a test fails.
// Without it the struct would be shown as raw bytes.
void PrintTo(const PresenceCase &row, std::ostream *out)
{
    *out << row.name;
}

class WakeAfterARestart
    : public WakeTest
    , public testing::WithParamInterface<PresenceCase>
{
protected:
    // Kit listed as the row says, in the roster the directory reads next.
    void list(Listing listing)
    {
        // Runs for all rows, so each of them has a host that offered to start kit. The rows that
        // expect no waking therefore cannot pass merely because no host was able to.
        hostCanStartKit();
        const QString there = QStringLiteral("console-native:there");
        if (listing == Listing::Elsewhere)
            ASSERT_TRUE(runTask(subscriptions->syncPresence(workspaceId, {"kit"}, there, {}, {})));
        else if (listing != Listing::Offline)
            ASSERT_TRUE(runTask(subscriptions->syncPresence(workspaceId, {"kit"}, here, {}, {})));
        // Three of the listings look alike on the server, with kit online on this host, and differ
        // just in what is set here. Before the first sync nothing is set; after it the host id is
        // known, and liveIDs tells whether the sync reported kit as running.
        if (listing != Listing::HereBeforeThisSessionSynced && listing != Listing::Offline) {
            localPresence.hasSynced = true;
            localPresence.localHostId = hostOf(here);
            if (listing == Listing::HereRunning)
                localPresence.liveIDs = {"kit"};
        }
        // The directory keeps its roster for this long. Without the advance it could answer from
        // the copy read in SetUp, and the listing made above would go unnoticed.
        clock.advance(CoordinatorDirectory::rosterCacheTTL);
        ASSERT_TRUE(runTask(kitDirectory->refreshRoster()));
    }
};

// After a restart the server may still list an agent online from this computer's earlier
// session: only a pane that runs, here or on another computer, keeps it from being woken, and
// the server hears that this computer runs nothing before it is asked to start it.
TEST_P(WakeAfterARestart, AnAgentThatRunsNowhereIsWokenAtItsFirstMention)
{
    const PresenceCase &row = GetParam();
    // An ASSERT inside list leaves that function alone and not the test. This wrapper stops the
    // test as well, so it does not go on with a half-prepared roster.
    ASSERT_NO_FATAL_FAILURE(list(row.listing));
    if (row.paneHere)
        panesHere.insert("kit");
    wake->wake(to({"kit"}));
    // No wait is needed here, as a waking would add its note and count as in flight before wake
    // returns.
    if (!row.woken) {
        EXPECT_TRUE(notes.isEmpty());
        EXPECT_FALSE(wake->isWaking("kit"));
        return;
    }
    EXPECT_EQ(notes, QStringList {"kit"});
    ASSERT_TRUE(waitUntil([&] { return commandPasses == 1; })) << "the server was asked";
    const auto &commands
        = cloud->state().area<LocalCloud::Roster>().workspaces[workspaceId].commands;
    ASSERT_EQ(commands.size(), 1) << "the server takes the start for one still to do";
    EXPECT_EQ(commands.first().action, "start");
    EXPECT_EQ(commands.first().hostId, hostOf(here));
    // A host that the server lists as running kit must first report that it does not, or the start
    // would look already done; that costs one sync. With kit listed offline there is nothing to
    // correct, so none is made.
    EXPECT_EQ(presenceSyncs, row.listing == Listing::Offline ? 0 : 1);
}

// The last row is the reverse of the stale listings: the server says offline, but a pane runs
// here, and the pane decides. Between them the rows cover each listing once without a pane.
INSTANTIATE_TEST_SUITE_P(
    Listings, WakeAfterARestart,
    testing::Values(PresenceCase {"ListedOffline", Listing::Offline, false, true},
                    PresenceCase {"ListedByTheEarlierSessionHere",
                                  Listing::HereBeforeThisSessionSynced, false, true},
                    PresenceCase {"ListedHereWithoutAPane", Listing::HereWithoutAPane, false, true},
                    PresenceCase {"RunningHere", Listing::HereRunning, false, false},
                    PresenceCase {"RunningOnAnotherComputer", Listing::Elsewhere, false, false},
                    PresenceCase {"APaneHereNotListedYet", Listing::Offline, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace agent_responder_test
