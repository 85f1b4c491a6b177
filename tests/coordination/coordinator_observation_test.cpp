// The workspace's coordinator observation as the delivery service builds it: events polled from
// the stand-in reach the dispatch monitor, whose notes go back to the stand-in and whose
// hand-offs reach the coordinator's pane; horizons and stalls are mirrored; replies outside
// their last dispatch scope are logged.
#include "agents/live_state/agent_horizon_registry.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "diagnostics/dispatch_recorders.h"
#include "discussion/workspace_coordinator.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "subscriptions.h"
#include "supervision_test_support.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace coordinator_observation_test {

using TallowinKit::CoordinationEvent;
using TestSupport::runTask;
using TestSupport::waitUntil;

DiscussionAgent rosterRow(const QString &id, const QString &name, const QString &kind,
                          const QString &status)
{
    DiscussionAgent row;
    row.id = QStringLiteral("row-") + id;
    row.agentId = id;
    row.displayName = name;
    row.kind = kind;
    row.effectiveStatus = status;
    return row;
}

struct Lines final : DispatchTelemetrySink
{
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
    QStringList starting(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines) {
            if (line.startsWith(prefix))
                out << line;
        }
        return out;
    }
};

struct Mirror final : DebugMirrorDispatch
{
    QStringList events;
    void recordEvent(const CoordinationEvent &event) override { events << event.id; }
};

class ObservationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        stand.cloud->state().area<LocalCloud::Subscriptions>().startAtHead = false;
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks;
        callbacks.listAgents = [](QString) -> QCoro::Task<QList<DiscussionAgent>> {
            co_return QList<DiscussionAgent> {rosterRow("claude", "Claude", "claude", "online"),
                                              rosterRow("cy", "Cy", "custom", "offline")};
        };
        callbacks.fetchWorkspaceCoordinator = []() -> QCoro::Task<WorkspaceCoordinator> {
            co_return WorkspaceCoordinator::agent(QStringLiteral("claude"));
        };
        directory = std::make_unique<CoordinatorDirectory>(stand.ws, callbacks, stand.clock);
        ASSERT_TRUE(runTask(directory->refreshRoster()));
        runTask(directory->refreshCoordinators());
        claude = pane.open("pane-1", TerminalProfile::Claude, "claude",
                           TerminalRuntimeServices::quiet(stand.clock, stand.clock));
        registry.registerWorkspace(&pane);
        AgentDeliveryService::Dependencies d {stand.ws,
                                              "console-native:observe",
                                              *subscriptions,
                                              *directory,
                                              monitor,
                                              registry,
                                              lines,
                                              stand.clock,
                                              stand.clock,
                                              health,
                                              hooks,
                                              holds,
                                              [] { return true; }};
        d.stallRegistry = &stalls;
        d.observationShared.horizons = &horizons;
        d.observationShared.mirror = &mirror;
        service = std::make_unique<AgentDeliveryService>(std::move(d));
    }

    void TearDown() override
    {
        service.reset();
        PendingDeliveryStore::save(stand.ws, {});
    }

    void post(const QString &source, const QString &type, const QJsonObject &payload)
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = type;
        event.payload = payload;
        event.subjectObjectId = room;
        event.source = source;
        event.actorId = source;
        stand.cloud->state().area<LocalCloud::EventLog>().append(stand.cloud->state(), stand.ws,
                                                                 event);
    }

    QList<QJsonObject> notes() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event :
             stand.cloud->state().area<LocalCloud::EventLog>().events(stand.ws)) {
            if (event.value("type").toString() == "coordinator.note")
                found << event;
        }
        return found;
    }

    CoordinatorObservation &observation() { return service->observation(); }

    const QString room = "room-1";
    TestSupport::StandInClient stand {"Crew"};
    std::unique_ptr<SubscriptionClient> subscriptions;
    std::unique_ptr<CoordinatorDirectory> directory;
    CoordinatorDispatchMonitor monitor;
    FakeTerminalWorkspace pane;
    TerminalRuntime *claude = nullptr;
    TerminalRegistry registry;
    Lines lines;
    DeliveryLoopHealth health;
    DeliveryHooks hooks;
    BoardHoldRegistry holds;
    DispatchStallRegistry stalls;
    AgentHorizonRegistry horizons;
    Mirror mirror;
    std::unique_ptr<AgentDeliveryService> service;
};

TEST_F(ObservationTest, APersonsMessageToAnOfflineAgentIsHeldAtTheStandInAndHandedToItsCoordinator)
{
    post("manual", "human.message",
         {{"text", "Is the build green?"}, {"mentions", QJsonArray {"Cy"}}});
    runTask(service->tick());

    ASSERT_TRUE(waitUntil([&] { return !notes().isEmpty(); }));
    const QJsonObject note = notes().first();
    EXPECT_EQ(note.value("subject_object_id").toString(), room);
    const QJsonObject payload = note.value("payload").toObject();
    EXPECT_EQ(payload.value("kind").toString(), "offline_hold");
    EXPECT_EQ(payload.value("target_agent_id").toString(), "cy");
    EXPECT_EQ(payload.value("text").toString(),
              "⚠️ Cy is offline — I've held this message and will deliver it when Cy "
              "reconnects.");

    QStringList typed;
    for (const QueuedDispatch &queued : claude->dispatchQueue())
        typed << queued.text;
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_TRUE(std::any_of(typed.begin(), typed.end(), [](const QString &text) {
        return text.startsWith("As COORDINATOR of") && text.contains("Cy never answered");
    })) << typed.join("\n---\n").toStdString();
    EXPECT_EQ(mirror.events.size(), 1);
}

TEST_F(ObservationTest, HorizonsOfTheSenderItsAddresseesAndRetiredAgentsAreMirrored)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    QJsonObject stamped = message("on it");
    stamped.insert("check_back_min", 20);
    observation().observe(event("e1", "agent.message", "claude-mcp", room, 1, stamped));
    ASSERT_TRUE(horizons.horizon(QString("claude")));
    EXPECT_EQ(horizons.horizon(QString("claude"))->minutes, 20);

    // No source: nobody's own horizon, but the addressee's is written (here: none).
    horizons.record("cy", monitor.declaredHorizon("claude"));
    observation().observe(event("e2", "agent.message", "", room, 2, message("ping", {"Cy"})));
    EXPECT_FALSE(horizons.horizon(QString("cy")));
    EXPECT_TRUE(horizons.horizon(QString("claude")));
}

TEST_F(ObservationTest, EqualStallReadingsAnnounceNothing)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    // An ask already chased once: the scope reads as stalled.
    CoordinatorDispatchMonitor::State state;
    CoordinatorDispatchMonitor::Pending ask;
    ask.eventId = "e0";
    ask.scope = room;
    ask.coordinator = "claude";
    ask.targets = {"cy"};
    ask.createdAt = stand.clock.now();
    ask.escalations = 1;
    state.pending.insert(ask.eventId, ask);
    monitor = CoordinatorDispatchMonitor({}, &CoordinatorDispatchMonitor::writeLadderLine, state);

    QSignalSpy changed(&stalls, &DispatchStallRegistry::stallsChanged);
    observation().observe(event("e1", "agent.message", "claude", room, 1, message("one")));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(stalls.stalls().size(), 1);
    EXPECT_EQ(stalls.stalls().value(room).waitingOn, QStringList {"cy"});
    observation().observe(event("e2", "agent.message", "claude", room, 2, message("two")));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ObservationTest, AReplyOutsideItsLastDispatchScopeIsLoggedOnce)
{
    using SupervisionTestSupport::event;
    using SupervisionTestSupport::message;
    service->pipeline().rememberScope("claude", QString(room));
    struct Case
    {
        QString source;
        std::optional<QString> subject;
        QString line; // empty: none
    };
    const QList<Case> cases {
        {"claude", QString("room-2"),
         "[scope] claude replied in room-2 — last dispatched in room-1 (evt=e0)"},
        {"Claude-MCP", std::nullopt,
         "[scope] claude replied in General — last dispatched in room-1 (evt=e1)"},
        {"claude", QString(" room-1\n"), ""},
        {"cy", QString("room-2"), ""}, // no pane here
    };
    for (int i = 0; i < cases.size(); ++i) {
        lines.lines.clear();
        observation().observe(event(QStringLiteral("e%1").arg(i), "agent.message", cases[i].source,
                                    cases[i].subject, i + 1, message("hi")));
        const QStringList logged = lines.starting("[scope] ");
        EXPECT_EQ(logged, cases[i].line.isEmpty() ? QStringList() : QStringList {cases[i].line})
            << i;
    }
    // Another type is not a reply.
    lines.lines.clear();
    observation().observe(event("e9", "task.claimed", "claude", QString("room-2"), 9, {}));
    EXPECT_TRUE(lines.starting("[scope] ").isEmpty());
}

TEST(CanonicalAgentIDs, GivesEachIdsCanonicalForm)
{
    QStringList ids = canonicalAgentIDs({"Claude-MCP", "claude", "Codex-mcp"});
    ids.sort();
    EXPECT_EQ(ids, QStringList({"claude", "claude", "codex"}));
}

} // namespace coordinator_observation_test
