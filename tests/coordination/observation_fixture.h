#pragma once

// A workspace's delivery service against the stand-in, with Claude's pane here and the
// workspace's own coordinator observation: what the observation tests share.
#include "agents/live_state/agent_horizon_registry.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "discussion/workspace_coordinator.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "realtime/subscription_client.h"
#include "stand_in_client.h"
#include "subscriptions.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace observation_fixture {

inline DiscussionAgent rosterRow(const QString &id, const QString &name, const QString &kind,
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

// Claude, then Codex with the given status.
inline QList<DiscussionAgent> claudeAndCodex(const QString &codexStatus = QStringLiteral("online"))
{
    return {rosterRow(QStringLiteral("claude"), QStringLiteral("Claude"), QStringLiteral("claude"),
                      QStringLiteral("online")),
            rosterRow(QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("codex"),
                      codexStatus)};
}

// The diagnostic lines written.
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
    void recordEvent(const TallowinKit::CoordinationEvent &event) override { events << event.id; }
};

// Claude (online, the workspace's coordinator, a pane here) and Cy (offline, of a kind this
// host does not launch), unless a test lists its own roster before `SetUp`.
class ObservationFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stand.cloud);
        stand.cloud->state().area<LocalCloud::Subscriptions>().startAtHead = false;
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks;
        callbacks.listAgents
            = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return roster; };
        callbacks.fetchWorkspaceCoordinator = [this]() -> QCoro::Task<WorkspaceCoordinator> {
            co_return coordinatorId.isEmpty() ? WorkspaceCoordinator::none()
                                              : WorkspaceCoordinator::agent(coordinatorId);
        };
        directory = std::make_unique<CoordinatorDirectory>(stand.ws, callbacks, stand.clock,
                                                           directoryCollaborators);
        ASSERT_TRUE(TestSupport::runTask(directory->refreshRoster()));
        TestSupport::runTask(directory->refreshCoordinators());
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
        // As the workspace graph does: the supervision tick sweeps the monitor.
        d.supervise = [this] { service->sweepSupervision(); };
        d.observationShared = shared;
        d.observationShared.horizons = &horizons;
        d.observationShared.mirror = &mirror;
        d.boardIndex = directoryCollaborators.boardIndex;
        d.recipes = directoryCollaborators.recipes;
        d.sessionScope = sessionScope;
        service = std::make_unique<AgentDeliveryService>(std::move(d));
    }

    void TearDown() override
    {
        service.reset();
        PendingDeliveryStore::save(stand.ws, {});
    }

    // Appends an event at the stand-in as `source` (the server fills its source) in `subject`.
    QJsonObject post(const QString &source, const QString &type, const QJsonObject &payload,
                     const std::optional<QString> &subject)
    {
        LocalCloud::EventLog::NewEvent event;
        event.topic = "agent.message";
        event.type = type;
        event.payload = payload;
        event.subjectObjectId = subject;
        event.source = source;
        event.actorId = source;
        return stand.cloud->state().area<LocalCloud::EventLog>().append(stand.cloud->state(),
                                                                        stand.ws, event);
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
    QList<DiscussionAgent> roster {rosterRow("claude", "Claude", "claude", "online"),
                                   rosterRow("cy", "Cy", "custom", "offline")};
    QString coordinatorId = "claude"; // empty: the workspace has none
    CoordinatorDirectoryCollaborators directoryCollaborators;
    CoordinatorObservationShared shared;
    AgentSessionScope *sessionScope = nullptr;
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

} // namespace observation_fixture
