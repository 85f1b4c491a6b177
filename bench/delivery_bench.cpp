// Event-to-keystroke time on loopback: a person's message posted at the local stand-in until
// its first byte reaches the fake Claude CLI in a real pseudo-terminal, through the delivery
// service's pass (poked as a realtime wake would), each post finding the CLI at its prompt with
// no turn open. Reports p50 and p95.

#include "agents/ports/terminal_recorders.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "api/token_providing.h"
#include "api/url_session_api_client.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/delivery_hooks.h"
#include "coordination/delivery/delivery_loop_health.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/delivery/workspace_note_publisher.h"
#include "coordination/pipeline/room_brief_sessions.h"
#include "coordination/pipeline/workspace_scope_reconciler.h"
#include "coordination/ports/card_dispatch_recording.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "delivery_world.h"
#include "event_log.h"
#include "fake_cli_folder.h"
#include "local_cloud_server.h"
#include "no_room_knowledge.h"
#include "observation_world.h"
#include "quiet_pane_parts.h"
#include "quiet_receipts.h"
#include "realtime/subscription_client.h"
#include "test_environment.h"

#include "loop_samples.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using LocalCloud::LocalCloudServer;

using BenchLoop::spinUntil;

// Builds one server, one pane and one delivery service, then sends the messages through them one
// after another, so the cost of starting them stays out of the samples. Locals are destroyed in
// reverse order: the service, declared after the parts it is given, goes before them. Keep that
// order when adding a part.
void BM_EventToKeystroke(benchmark::State &state)
{
    TestSupport::FakeCliFolder fake;
    TallowinKit::SystemClock clock;
    auto cloud = LocalCloudServer::start(&clock);
    const QString workspaceId
        = cloud->state().createWorkspace("Bench", "bench", LocalCloudServer::developmentUser.id).id;
    QNetworkAccessManager network;
    StaticTokenProvider tokens {LocalCloudServer::developmentToken};
    URLSessionAPIClient api(cloud->baseUrl(), network, tokens, clock);
    SubscriptionClient subscriptions(api);
    TestSupport::NoRoomKnowledge noRooms;
    CoordinatorDirectory directory(workspaceId, CoordinatorDirectory::Callbacks::none(), clock,
                                   noRooms.collaborators());
    CoordinatorDispatchMonitor monitor {
        [](const std::optional<QString> &, const std::optional<QString> &, const QString &) {}};
    // The same registry goes to the pane services, the egress bridge and the delivery service, so
    // that all of them look at the same terminals.
    TerminalRegistry registry;
    TestSupport::QuietPaneParts parts;
    DispatchTelemetrySink telemetry;
    DeliveryLoopHealth health;
    DeliveryHooks hooks;
    BoardHoldRegistry holds;
    TestSupport::QuietReceipts quiet {clock};
    TestSupport::DeliveryWorld world {clock, clock};
    TestSupport::ObservationWorld observed {clock, clock};
    TerminalWorkspaceServices services
        = parts.services(registry, TerminalRuntimeServices::quiet(clock, clock));
    TerminalWorkspaceModel panes(TestSupport::testHome(), services);
    const TerminalPane pane = panes.launch(
        *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {}, {}, {}, {}, {});
    panes.addTab(pane.title, pane);
    TerminalRuntime *runtime = panes.runtime(pane.id);
    PaneSpawnSettings settings;
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    DescriptorWatch watch;
    TerminalChildLedger ledger;
    DebugMirrorRecording mirror;
    // The checks run left to right and each guards the next: a null runtime is not dereferenced,
    // and no session is started for a pane without an agent id, which the messages below need for
    // their mention.
    if (!runtime || !runtime->agentID()
        || !ensurePaneSession(*runtime, settings, watch, ledger, mirror)) {
        state.SkipWithError("the fake CLI pane did not start");
        return;
    }
    const QString agent = *runtime->agentID();
    // One subscriber id for the note publisher, the egress bridge and the delivery service, so the
    // three act under the same name.
    const QString subscriber = QStringLiteral("console-native:bench");
    HostedAgentResponder responder;
    CoordinatorWake wake;
    WorkspaceNotePublisher notes(subscriptions, workspaceId, subscriber);
    WorkspaceScopeReconciler scopes({.directory = directory,
                                     .notePublisher = notes,
                                     .telemetry = telemetry,
                                     .clock = clock,
                                     .sessionScope = world.sessionScope,
                                     .dispatchScopes = world.dispatchScopes,
                                     .boardIndex = world.boardIndex});
    LocalAgentEgressBridge egress(workspaceId, subscriber, subscriptions, registry, telemetry,
                                  clock, LocalAgentEgressBridge::Collaborators::none());
    // The arguments go by position, and some neighbours are the same value (clock twice,
    // noQuestion twice), so a swap there compiles unnoticed. Parts this measurement does without
    // are filled with the none() and no... values of their types.
    AgentDeliveryService service({workspaceId,
                                  subscriber,
                                  subscriptions,
                                  directory,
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
                                  notes,
                                  scopes,
                                  quiet.receipts,
                                  LocalAgentCommands::none(),
                                  world.registries(),
                                  observed.shared(),
                                  [] { return true; },
                                  egress,
                                  CardDispatchRecording::none(),
                                  AgentDeliveryService::noThread,
                                  AgentDeliveryService::noArtifactText,
                                  [](bool) {},
                                  AgentDeliveryService::noQuestion,
                                  AgentDeliveryService::noQuestion,
                                  AgentDeliveryService::noInAppModel,
                                  RoomBriefSessions::WorkspaceReads::none()});
    service.start();
    // Lets the pass that start() may have begun finish first, so its work does not fall into the
    // first sample.
    spinUntil([&] { return !service.isTicking(); });

    QList<double> samples;
    int n = 0;
    for (auto _ : state) {
        // What the CLI has received so far is the baseline: arrival is judged by growth beyond it,
        // since earlier messages stay in the record.
        const qsizetype before = fake.received(QStringLiteral("claude")).size();
        LocalCloud::EventLog::NewEvent posted;
        posted.topic = QStringLiteral("agent.message");
        posted.type = QStringLiteral("human.message");
        posted.source = QStringLiteral("manual");
        posted.actorId = LocalCloudServer::developmentUser.id;
        // The counter makes each text different, and the mention names the pane's agent as the one
        // addressed.
        posted.payload = QJsonObject {{"text", QStringLiteral("bench message %1").arg(++n)},
                                      {"mentions", QJsonArray {agent}}};
        // Started once the event is built, so a sample covers the append, the poke and the
        // delivery, but not the making of the message.
        QElapsedTimer timer;
        timer.start();
        cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspaceId, posted);
        // Asks for a pass directly, so the time a realtime wake would take to arrive is not part
        // of the sample.
        service.poke();
        // Any growth ends the wait, so the sample stops at the first bytes seen and not at the
        // whole message. How often spinUntil looks limits how finely the time is measured. On
        // failure the loop is left, and the figures below cover the samples already taken.
        if (!spinUntil([&] { return fake.received(QStringLiteral("claude")).size() > before; })) {
            state.SkipWithError("the message never reached the CLI");
            break;
        }
        // Nanoseconds to milliseconds for the samples, then to the seconds SetIterationTime
        // expects: 12,500,000 ns is 12.5 ms and is reported as 0.0125 s.
        const double ms = timer.nsecsElapsed() / 1e6;
        samples << ms;
        state.SetIterationTime(ms / 1000);
        // The CLI's turn ends before the next message, so a post never waits behind an open
        // turn (the runtime's quiet time that ends one): each sample is delivery alone.
        state.PauseTiming();
        // All three must hold: no dispatch under way, nothing being typed into the terminal and
        // nothing queued. With one left out, the next post could find the pane still busy and
        // measure that wait too.
        spinUntil([&] {
            return !runtime->dispatchInFlight() && !runtime->isInjecting()
                && runtime->dispatchQueue().isEmpty();
        });
        state.ResumeTiming();
    }
    // Stopped before the figures are worked out and while everything the service was given still
    // exists.
    service.stop();
    // The text is the reason the run fails with if there are no samples; count() passes it on in
    // place of a figure.
    const SampleFigures::Sample delivered(samples,
                                          "no message reached the CLI: the bench measured nothing");
    BenchFigures::count(state, "p50_ms", delivered.percentile(0.50));
    BenchFigures::count(state, "p95_ms", delivered.percentile(0.95));
}
// TALLOWIN_DELIVERY_EVENTS sets how many (20 by default).
BENCHMARK(BM_EventToKeystroke)
    ->UseManualTime()
    ->Iterations(BenchLoop::countFromEnvironment("TALLOWIN_DELIVERY_EVENTS", 20))
    ->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark above is registered during static initialisation, before main runs, so
// TALLOWIN_DELIVERY_EVENTS has to be in the environment when the process starts.
int main(int argc, char **argv)
{
    return BenchLoop::runIsolated<QGuiApplication>(argc, argv);
}
