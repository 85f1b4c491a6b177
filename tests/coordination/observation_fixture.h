#pragma once

// A workspace's delivery service against the stand-in, with Claude's pane here and the
// workspace's own coordinator observation: what the observation tests share.
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/terminal/session_environment.h"
#include "api/credentials/credential_broker.h"
#include "api/credentials/keyring.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/ports/dispatch_recorders.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "delivery_world.h"
#include "discussion/workspace_coordinator.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "observation_world.h"
#include "quiet_receipts.h"
#include "realtime/subscription_client.h"
#include "roster_agents.h"
#include "stand_in_client.h"
#include "subscriptions.h"
#include "supervision_test_support.h"
#include "task_runner.h"
#include "terminal_workspace_double.h"

#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace observation_fixture {

// Claude, then Codex with the given status.
inline QList<DiscussionAgent> claudeAndCodex(const QString &codexStatus = QStringLiteral("online"))
{
    return {rosterAgent("claude", "Claude",
                        {.rowId = "row-claude", .kind = "claude", .status = "online"}),
            rosterAgent("codex", "Codex",
                        {.rowId = "row-codex", .kind = "codex", .status = codexStatus})};
}

// The diagnostic lines written.
struct Lines final : DispatchTelemetrySink
{
    // Kept in the order written, so tests can compare an exact list and not just look for a line.
    QStringList lines;
    void diag(const QString &line) override { lines << line; }
    // Matches only at the start of a line and keeps the order: with the prefix "[recycle] ", a
    // line that mentions recycling further in is left out.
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

// Keeps only the ids of the recorded events; the rest of each event is dropped.
struct Mirror final : DebugMirrorDispatch
{
    QStringList events;
    // Reports capturing as on, so code that asks before it records still reaches recordEvent.
    bool isCapturing() const override { return true; }
    void recordEvent(const TallowinKit::CoordinationEvent &event) override { events << event.id; }
};

// Claude (online, the workspace's coordinator, a pane here) and Cy (offline, of a kind this
// host does not launch), unless a test lists its own roster before `SetUp`.
class ObservationFixture : public testing::Test
{
protected:
    // A derived fixture must have set its roster, `own` and registry pointers before this runs,
    // because the directory, the registries and the observation are wired from them here.
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body but still run
        // TearDown, so TearDown has to cope with a service that was never created.
        ASSERT_TRUE(stand.cloud);
        // Set before the subscription client exists, so the setting holds for every subscription
        // that client makes.
        stand.cloud->state().area<LocalCloud::Subscriptions>().startAtHead = false;
        subscriptions = std::make_unique<SubscriptionClient>(*stand.client);
        CoordinatorDirectory::Callbacks callbacks = CoordinatorDirectory::Callbacks::none();
        // Both lambdas read the fixture's members each time they are called, so a roster or
        // coordinator changed during a test shows up at the next refresh. They capture the fixture
        // and must not be called after it is gone.
        callbacks.listAgents
            = [this](QString) -> QCoro::Task<QList<DiscussionAgent>> { co_return roster; };
        callbacks.fetchWorkspaceCoordinator = [this]() -> QCoro::Task<WorkspaceCoordinator> {
            co_return coordinatorId.isEmpty() ? WorkspaceCoordinator::none()
                                              : WorkspaceCoordinator::agent(coordinatorId);
        };
        directory = std::make_unique<CoordinatorDirectory>(
            stand.ws, callbacks, stand.clock,
            CoordinatorDirectoryCollaborators {
                .boardIndex = directoryBoardIndex ? *directoryBoardIndex : noRooms.boardIndex,
                .recipes = directoryRecipes ? *directoryRecipes : noRooms.seats,
                .roomOverrides = noRooms.overrides});
        // Both refreshes run to completion here, so the directory already knows the agents and the
        // coordinator when the service is built on it. Only the roster's result is a condition for
        // going on.
        ASSERT_TRUE(TestSupport::runTask(directory->refreshRoster()));
        TestSupport::runTask(directory->refreshCoordinators());
        // The dereference relies on "claude" being the raw value of an existing terminal profile.
        claude = pane.open("pane-1", *TerminalProfiles::fromRawValue(QStringLiteral("claude")),
                           "claude", TerminalRuntimeServices::quiet(stand.clock, stand.clock));
        // The registry is given the workspace by address, so panes that derived fixtures open in
        // it later are found as well.
        registry.registerWorkspace(&pane);
        notePublisher = std::make_unique<WorkspaceNotePublisher>(*subscriptions, stand.ws,
                                                                 "console-native:observe");
        // The reconciler reads the registries the delivery does, as in the workspace graph.
        const AgentDeliveryService::Registries registries
            = world.registries({.recipes = directoryRecipes,
                                .boardIndex = directoryBoardIndex,
                                .lifecycles = lifecycles,
                                .sessionScope = sessionScope});
        // Takes the session scope, dispatch scopes and board index from the same `registries`
        // value that the service receives below, so a scope recorded on one side is seen on the
        // other.
        scopes = std::make_unique<WorkspaceScopeReconciler>(
            WorkspaceScopeReconciler::Collaborators {.directory = *directory,
                                                     .notePublisher = *notePublisher,
                                                     .telemetry = lines,
                                                     .clock = stand.clock,
                                                     .sessionScope = registries.sessionScope,
                                                     .dispatchScopes = registries.dispatchScopes,
                                                     .boardIndex = registries.boardIndex});
        egress = std::make_unique<LocalAgentEgressBridge>(
            stand.ws, "console-native:observe", *subscriptions, registry, lines, stand.clock,
            LocalAgentEgressBridge::Collaborators::none());
        // The entries are matched by position, so their order has to follow the struct's
        // declaration. The clock and `noQuestion` each appear twice in a row for separate fields.
        // `own` is handed to the observation here, which is why derived fixtures fill it in before
        // calling the base SetUp.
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
                                              responder,
                                              wake,
                                              *notePublisher,
                                              *scopes,
                                              quiet.receipts,
                                              LocalAgentCommands::none(),
                                              registries,
                                              observed.shared(own),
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
    }

    // Destroys the service while everything it was built from still exists, including members of
    // derived fixtures, which C++ destroys before the base's members. When SetUp stopped early the
    // pointer is empty and the reset does nothing.
    void TearDown() override
    {
        service.reset();
        // The store is reached through a static call, so destroying the fixture does not undo it.
        // Saving an empty set after the service is gone keeps its pending deliveries from staying
        // behind under this workspace.
        PendingDeliveryStore::save(stand.ws, {});
    }

    // Appends an event at the stand-in as `source` (the server fills its source) in `subject`.
    QJsonObject post(const QString &source, const QString &type, const QJsonObject &payload,
                     const std::optional<QString> &subject)
    {
        LocalCloud::EventLog::NewEvent event;
        // The topic is the same whatever the type, so a "human.message" is also logged under
        // "agent.message".
        event.topic = "agent.message";
        event.type = type;
        event.payload = payload;
        event.subjectObjectId = subject;
        // Stands beside the payload, not in it. A "source" key inside the payload leaves this
        // value alone, which the forged-answer test depends on.
        event.source = source;
        event.actorId = source;
        return stand.cloud->state().area<LocalCloud::EventLog>().append(stand.cloud->state(),
                                                                        stand.ws, event);
    }

    QList<QJsonObject> notes() const
    {
        QList<QJsonObject> found;
        // Walks the whole log in its own order, so the first and last notes in the result are the
        // earliest and latest logged. Notes are posted asynchronously, so callers wait for the
        // size they expect before they index into it.
        for (const QJsonObject &event :
             stand.cloud->state().area<LocalCloud::EventLog>().events(stand.ws)) {
            if (event.value("type").toString() == "coordinator.note")
                found << event;
        }
        return found;
    }

    // Refers into the service, so the reference is good only until TearDown resets it.
    CoordinatorObservation &observation() { return service->observation(); }

    const QString room = "room-1";
    QList<DiscussionAgent> roster {
        rosterAgent("claude", "Claude",
                    {.rowId = "row-claude", .kind = "claude", .status = "online"}),
        rosterAgent("cy", "Cy", {.rowId = "row-cy", .kind = "custom", .status = "offline"})};
    // Must be an agent id as the roster spells it, not a row id such as "row-claude".
    QString coordinatorId = "claude"; // empty: the workspace has none
    // The room index and seats a test gives the directory and delivery (none: they have none).
    RoomBoardIndex *directoryBoardIndex = nullptr;
    const SeatReading *directoryRecipes = nullptr;
    TestSupport::NoRoomKnowledge noRooms;
    // What a test gives the observation of its own (the fixture's horizons and mirror).
    TestSupport::ObservationWorld::Own own {.horizons = &horizons, .mirror = &mirror};
    AgentSessionScope *sessionScope = nullptr;
    DispatchTelemetry *lifecycles = nullptr;
    // Declared ahead of `quiet`, `world` and `observed`, whose initialisers take its clock.
    // Members are built in declaration order, so moving it below them would hand out a clock that
    // does not exist yet.
    TestSupport::StandInClient stand {"Crew"};
    TestSupport::QuietReceipts quiet {stand.clock};
    TestSupport::DeliveryWorld world {stand.clock, stand.clock};
    TestSupport::ObservationWorld observed {stand.clock, stand.clock};
    std::unique_ptr<SubscriptionClient> subscriptions;
    std::unique_ptr<CoordinatorDirectory> directory;
    CoordinatorDispatchMonitor monitor;
    FakeTerminalWorkspace pane;
    // Null until SetUp opens the pane; the pointer comes from `pane`.
    TerminalRuntime *claude = nullptr;
    TerminalRegistry registry;
    Lines lines;
    DeliveryLoopHealth health;
    DeliveryHooks hooks;
    BoardHoldRegistry holds;
    // An alias into `world`, so it has to stay declared after it.
    DispatchStallRegistry &stalls = world.stalls;
    AgentHorizonRegistry horizons;
    Mirror mirror;
    HostedAgentResponder responder;
    CoordinatorWake wake;
    std::unique_ptr<WorkspaceNotePublisher> notePublisher;
    std::unique_ptr<WorkspaceScopeReconciler> scopes;
    std::unique_ptr<LocalAgentEgressBridge> egress;
    // Declared last, so that even without TearDown it would be destroyed before the members it was
    // built from.
    std::unique_ptr<AgentDeliveryService> service;
};

// The host diagnostics relay's world: Codex-7 runs here on a key of its own (its kind is
// "codex"); Claude runs here on the shared one; Cy has no pane here. The keyring is a private
// schema of the real Secret Service.
class LiveCheckFixture : public ObservationFixture
{
protected:
    // Sets the roster, the broker and the session scope first, because the base SetUp hands them
    // on. The second pane and the stored credential come afterwards, as they need the terminal
    // workspace and the workspace id in use.
    void SetUp() override
    {
        roster
            = {rosterAgent("claude", "Claude",
                           {.rowId = "row-claude", .kind = "claude", .status = "online"}),
               rosterAgent("codex-7", "Codex",
                           {.rowId = "row-codex-7", .kind = "codex", .status = "online"}),
               rosterAgent("cy", "Cy", {.rowId = "row-cy", .kind = "custom", .status = "offline"})};
        own.credentials = &broker;
        sessionScope = &sessions;
        ObservationFixture::SetUp();
        pane.open("pane-2", *TerminalProfiles::fromRawValue(QStringLiteral("codex")), "codex-7",
                  TerminalRuntimeServices::quiet(stand.clock, stand.clock));
        // Built from the workspace, the kind "codex" and the agent id "codex-7", and kept so a
        // test can remove exactly this entry and make the credential unreachable.
        account = CredentialBroker::account(stand.ws, "codex", "codex-7");
        WorkspaceCredential credential;
        credential.apiKey = "twk_agent";
        credential.apiUrl = "https://api.example";
        credential.workspaceId = stand.ws;
        credential.client = "codex";
        credential.createdAt = stand.clock.now();
        // `store` returns an optional that holds a value when storing failed, so an empty result
        // is the success being asserted.
        ASSERT_FALSE(broker.store(credential, account).has_value());
    }

    // The base TearDown runs last and resets the service while `broker` and `sessions`, which it
    // was given, still exist.
    void TearDown() override
    {
        // The real Secret Service outlives the test process, so the entries have to be removed
        // explicitly.
        keyring.removeAll(QStringLiteral("com.tallowin.credential.v1.dev"));
        ObservationFixture::TearDown();
    }

    // A server diagnostic note naming the agents, handed to the observation.
    QString serverNote(const QString &id, const QString &targets)
    {
        QJsonObject payload {{"kind", "diagnostic"},
                             {"diagnostic_origin", "server"},
                             {"text", "Codex looks stuck."}};
        // A null string leaves the field out of the note, while an empty but non-null string would
        // still be inserted as "".
        if (!targets.isNull())
            payload.insert("target_agent_id", targets);
        observation().observe(
            SupervisionTestSupport::event(id, "coordinator.note", "server", room, 1, payload));
        return id;
    }

    // The host's answers to the server's diagnostic notes.
    QList<QJsonObject> liveChecks() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &note : notes()) {
            const QJsonObject payload = note.value("payload").toObject();
            // The origin is what separates the two sides: a server note has the same kind,
            // "diagnostic", and would otherwise be counted as an answer.
            if (payload.value("kind") == "diagnostic"
                && payload.value("diagnostic_origin") == "host")
                found << note;
        }
        return found;
    }

    // The random part gives each fixture its own schema, so test processes running at once, or
    // entries left by an aborted run, do not touch each other.
    Keyring keyring {QStringLiteral("com.tallowin.Test.")
                     + QUuid::createUuid().toString(QUuid::Id128)};
    // Takes `keyring`, so it must stay declared after it.
    CredentialBroker broker {KeychainStore::forAccessGroup({}), keyring};
    AgentSessionScope sessions;
    QString account;
};

} // namespace observation_fixture
