// The road of one message through the delivery service, the stand-in and the dispatch
// telemetry: queued and confirmed in the trace file, closed by the agent's reply, or timed out
// after 180 s and told to the room.
#include "agents/agent_working_state.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "delivery_world.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "manual_clock.h"
#include "no_room_knowledge.h"
#include "observation_world.h"
#include "quiet_dispatch_outward.h"
#include "quiet_receipts.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "subscriptions.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dispatch_road_test {

using LocalCloud::LocalCloudServer;
using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using namespace std::chrono_literals;

// An agent state in which nobody is ever working and sleeps or publishes change nothing. The only
// input is the idleAt map, so a stamp set by a test stays as it is until that test changes it.
class Idle final : public AgentWorkingState
{
public:
    QHash<QString, QDateTime> idleAt;
    bool isWorking(const QString &, const QDateTime &) const override { return false; }
    void shiftForSleep(std::chrono::milliseconds, const QDateTime &) override { }
    void retireByPublish(const QString &, const QDateTime &) override { }
    // An agent missing from the map gives nullopt, which means "not observed". The contains()
    // check is needed because value() alone would return an invalid QDateTime inside a filled
    // optional.
    std::optional<QDateTime> observedIdleAt(const QString &agentId) const override
    {
        return idleAt.contains(agentId) ? std::optional<QDateTime>(idleAt.value(agentId))
                                        : std::nullopt;
    }
};

class DispatchRoadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        // Both tests append their message before the first tick, so reading must begin with what
        // the log already holds and not at its end.
        stand.cloud->state().area<LocalCloud::Subscriptions>().startAtHead = false;
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // The lambda captures nothing, so the coroutine doesn't depend on a closure that may be
        // gone when it resumes.
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            // The row id differs from the agent id on purpose. Mentions, the pane and the trace
            // filter use "claude", and the sentence told to the room uses the display name
            // "Claude".
            DiscussionAgent claude {.id = "row-claude",
                                    .agentId = "claude",
                                    .displayName = "Claude",
                                    .effectiveStatus = "online",
                                    .kind = "claude"};
            co_return QList<DiscussionAgent> {claude};
        };
        directory = std::make_unique<CoordinatorDirectory>(workspaceId, callbacks, clock,
                                                           noRooms.collaborators());
        // The roster is read to the end here, so the directory already knows the agent when the
        // service is built on it.
        runTask(directory->refreshRoster());
        // The pane is opened for the same agent id as the roster row, which gives the message a
        // terminal to go to. The profile is dereferenced unchecked, so its raw value has to be one
        // that TerminalProfiles knows.
        pane.open("pane-1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")), "claude",
                  TerminalRuntimeServices::quiet(clock, clock));
        registry.registerWorkspace(&pane);
        trace = dir.path() + "/dispatch-trace/dispatch.jsonl";
        // Telemetry comes before the reconciler, the egress bridge and the service because each of
        // them is handed this object. It shares the manual clock, so the age of a dispatch grows
        // only when a test advances that clock.
        telemetry = std::make_unique<DispatchTelemetry>(trace, clock, outward.outward());
        notePublisher = std::make_unique<WorkspaceNotePublisher>(*subscriptions, workspaceId,
                                                                 "console-native:road");
        scopes = std::make_unique<WorkspaceScopeReconciler>(
            WorkspaceScopeReconciler::Collaborators {.directory = *directory,
                                                     .notePublisher = *notePublisher,
                                                     .telemetry = *telemetry,
                                                     .clock = clock,
                                                     .sessionScope = world.sessionScope,
                                                     .dispatchScopes = world.dispatchScopes,
                                                     .boardIndex = world.boardIndex});
        egress = std::make_unique<LocalAgentEgressBridge>(
            workspaceId, "console-native:road", *subscriptions, registry, *telemetry, clock,
            LocalAgentEgressBridge::Collaborators::none());
        // The fields are filled by position, so their order must follow the struct. Neighbours of
        // one type, such as the two clocks or the two noQuestion entries, could be swapped without
        // a compile error. The registries connect the service to this telemetry and to the Idle
        // double. Most of the remaining outward calls are given do-nothing versions.
        AgentDeliveryService::Dependencies d {
            workspaceId,
            "console-native:road",
            *subscriptions,
            *directory,
            monitor,
            registry,
            *telemetry,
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
            world.registries({.lifecycles = telemetry.get(), .working = &working}),
            observed.shared(),
            [] { return true; },
            *egress,
            CardDispatchRecording::none(),
            AgentDeliveryService::noThread,
            AgentDeliveryService::noArtifactText,
            [](bool) {},
            AgentDeliveryService::noQuestion,
            AgentDeliveryService::noQuestion,
            AgentDeliveryService::noInAppModel,
            RoomBriefSessions::WorkspaceReads::none()};
        service = std::make_unique<AgentDeliveryService>(std::move(d));
        service->start();
    }

    void TearDown() override
    {
        // The service goes first, so nothing it does while being destroyed can refill the store
        // after the next line empties it. The store is reached by workspace id and not through a
        // fixture member, so it is cleared explicitly.
        service.reset();
        PendingDeliveryStore::save(workspaceId, {});
    }

    // Appends a message straight to the cloud's log, as if another client had sent it. Each event
    // mentions claude, belongs to the room and carries no parent id. The event is parsed back from
    // its stored form, so its id is the one the log keeps and the trace can be searched by it.
    CoordinationEvent post(const QString &source, const QString &type, const QString &text)
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = type;
        event.payload = QJsonObject {{"text", text}, {"mentions", QJsonArray {"claude"}}};
        event.subjectObjectId = room;
        event.source = source;
        // One name serves as source and actor: "manual" stands for the human, "claude" for the
        // agent answering.
        event.actorId = source;
        const QJsonObject stored = cloud->state().area<LocalCloud::EventLog>().append(
            cloud->state(), workspaceId, event);
        return *CoordinationEvent::fromJson(stored);
    }

    // The trace's records of one dispatch, in order.
    QList<DispatchLifecycleRecord> traced(const QString &dispatchId)
    {
        // Records still on their way to the file must land first, or the read below could miss the
        // newest phase.
        telemetry->waitForIdle();
        QList<DispatchLifecycleRecord> records;
        QFile file(trace);
        // A trace that can't be opened reads as an empty list, so a polling caller simply tries
        // again.
        if (!file.open(QIODevice::ReadOnly))
            return records;
        for (const QByteArray &line : file.readAll().split('\n')) {
            // The piece after the last line break is empty and parses to no record, so it drops
            // out here together with records of other dispatches or agents.
            const auto record = DispatchLifecycleRecord::fromJson(line);
            if (record && record->dispatchId == dispatchId && record->agentId == "claude")
                records << *record;
        }
        return records;
    }

    // Reads the file afresh on each call, which lets waitUntil poll it until an expected phase
    // count is reached.
    QList<DispatchPhase> phases(const QString &dispatchId)
    {
        QList<DispatchPhase> out;
        for (const DispatchLifecycleRecord &record : traced(dispatchId))
            out << record.phase;
        return out;
    }

    const QString room = "room-1";
    TestSupport::StandInClient stand {"Crew"};
    TestSupport::ManualClock &clock = stand.clock;
    LocalCloud::LocalCloudServer *cloud = stand.cloud.get();
    const QString workspaceId = stand.ws;
    QTemporaryDir dir;
    QString trace;
    std::unique_ptr<SubscriptionClient> subscriptions;
    TestSupport::NoRoomKnowledge noRooms;
    std::unique_ptr<CoordinatorDirectory> directory;
    CoordinatorDispatchMonitor monitor;
    FakeTerminalWorkspace pane;
    TerminalRegistry registry;
    TestSupport::QuietDispatchOutward outward;
    std::unique_ptr<DispatchTelemetry> telemetry;
    Idle working;
    DeliveryLoopHealth health;
    DeliveryHooks hooks;
    BoardHoldRegistry holds;
    TestSupport::QuietReceipts quiet {clock};
    TestSupport::DeliveryWorld world {clock, clock};
    TestSupport::ObservationWorld observed {clock, clock};
    HostedAgentResponder responder;
    CoordinatorWake wake;
    std::unique_ptr<WorkspaceNotePublisher> notePublisher;
    std::unique_ptr<WorkspaceScopeReconciler> scopes;
    std::unique_ptr<LocalAgentEgressBridge> egress;
    // Declared last and therefore destroyed first, before the collaborators above that were handed
    // to it, even if TearDown did not reset it.
    std::unique_ptr<AgentDeliveryService> service;
};

// The trace must grow from Queued and InputVerified to Responded. The reply names no parent
// message, so the dispatch is closed by its sender and room alone.
TEST_F(DispatchRoadTest, AMessageIsTracedAndItsAgentsReplyClosesIt)
{
    const CoordinationEvent asked = post("manual", "human.message", "please review the docs");
    runTask(service->tick());
    // The pane's echo check confirms the input.
    telemetry->report(asked.id, DispatchPhase::InputVerified, DispatchTransport::Terminal, "claude",
                      std::nullopt, "echo verified", 0);
    EXPECT_EQ(phases(asked.id),
              QList<DispatchPhase>({DispatchPhase::Queued, DispatchPhase::InputVerified}));
    EXPECT_EQ(traced(asked.id).first().scope, room);
    // Qt keeps one hex digit per class of user, and 0x0077 covers group and others. A file its
    // owner can read and write gives 0x6600, and 0x6600 & 0x0077 is 0; one that others can read
    // adds 0x0004 and fails.
    EXPECT_EQ(QFile::permissions(trace) & 0x0077, 0);

    post("claude", "agent.message", "Reviewed: two typos fixed.");
    runTask(service->tick());
    // An assertion and not an expectation, because last() below needs a record to be there.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return phases(asked.id).size() == 3; }));
    const DispatchLifecycleRecord answered = traced(asked.id).last();
    EXPECT_EQ(answered.phase, DispatchPhase::Responded);
    EXPECT_EQ(answered.detail, "observed reply");
}

TEST_F(DispatchRoadTest, WithoutAReplyTheSweepTimesItOutAndTellsTheRoom)
{
    const CoordinationEvent asked = post("manual", "human.message", "any news?");
    runTask(service->tick());
    telemetry->report(asked.id, DispatchPhase::InputVerified, DispatchTransport::Terminal, "claude",
                      std::nullopt, "echo verified", 0);
    // The agent is seen idle 30 s after the input was confirmed, which falls inside the 180 s
    // wait. This makes the case "went idle without replying" and not one of an unobserved agent.
    working.idleAt.insert("claude", clock.now().addSecs(30));
    // Exactly the limit: the input was confirmed at the old time, so the dispatch is now 180 s
    // old, and 180 s reads as 3m00s in the note.
    clock.advance(180s);
    // The time-out belongs to the supervision tick; the delivery tick isn't run again in this
    // test.
    service->supervisionTick();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return phases(asked.id).size() == 3; }));
    EXPECT_EQ(traced(asked.id).last().phase, DispatchPhase::TimedOut);
    const auto events
        = [&] { return cloud->state().area<LocalCloud::EventLog>().events(workspaceId); };
    // The note reaches the log some time after the TimedOut record, so it gets a wait of its own.
    // The log already holds the question, so last() has an event from the first poll on.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return events().last().value("type").toString() == "coordinator.note"; }));
    const QJsonObject payload = events().last().value("payload").toObject();
    EXPECT_EQ(payload.value("kind").toString(), "reply_timeout");
    // Only the opening is compared, which leaves room for a sentence about following up.
    EXPECT_TRUE(payload.value("text").toString().startsWith(
        "⚠️ Claude went idle without replying after 3m00s."))
        << payload.value("text").toString().toStdString();
    EXPECT_EQ(events().last().value("subject_object_id").toString(), room);
}

} // namespace dispatch_road_test
