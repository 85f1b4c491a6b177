/*
 * Wires the parts of the delivery service together from its one set of dependencies. Small builder
 * functions reshape those dependencies into what each part takes, and the constructor feeds them
 * the service's members and the parts built so far. Parts that need an answer later get a
 * callback, which looks the value up when it is called instead of keeping a copy from
 * construction. The callbacks and references own nothing, so the objects behind them must outlive
 * the parts.
 */
#include "agent_delivery_collaborators.h"

#include "agents/ports/agent_usage.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "discussion/reply_arc_registry.h"

using TallowinKit::CoordinationEvent;

namespace {

WorkspaceHostSessionSync::Dependencies
hostSessionSyncDependencies(const AgentDeliveryService::Dependencies &d,
                            HostPresenceState &presence, HostSessionSyncHost &host)
{
    const AgentDeliveryService::Registries &r = d.registries;
    // These values are matched by position, so a change to the order of the fields has to be
    // repeated here.
    WorkspaceHostSessionSync::Dependencies dependencies {
        d.workspaceId,   d.subscriber, d.subscriptions, presence,    d.responder,
        d.directory,     d.monitor,    d.registry,      d.telemetry, d.clock,
        d.agentCommands, r.pauses,     r.claims,        r.roster,    r.localPresence,
        r.sessionScope,  host};
    const AgentUsageSnapshots *usage = &r.usage;
    // The snapshot is taken at each call, so the presence sync reports the usage of that moment
    // and not that of construction.
    dependencies.usage
        = [usage](const QString &agentId) { return presenceUsage(usage->snapshot(agentId)); };
    return dependencies;
}

// Takes the session sync as a separate argument because it is a sibling part built by the
// constructor, not one of the service's dependencies.
SupervisionActions::Collaborators actionsCollaborators(const AgentDeliveryService::Dependencies &d,
                                                       HostSessionSync &sessions)
{
    SupervisionActions::Collaborators c {d.registry,      d.notePublisher, sessions,
                                         d.subscriptions, d.boardHolds,    d.clock,
                                         d.workspaceId};
    c.arcs = &d.registries.replyArcs;
    c.decideInApp = d.decideInApp;
    // The lambda keeps the sink's address by value, so it relies on the sink's lifetime and on
    // nothing local to this function.
    DispatchTelemetrySink *telemetry = &d.telemetry;
    c.diag = [telemetry](const QString &line) { telemetry->diag(line); };
    return c;
}

DispatchRecovery::Collaborators recoveryCollaborators(const AgentDeliveryService::Dependencies &d,
                                                      DispatchResolution &resolution,
                                                      CoordinatorActions &actions)
{
    TerminalRegistry *registry = &d.registry;
    DispatchRecovery::Collaborators c {
        resolution, actions,     d.responder, d.directory,          d.notePublisher,
        d.registry, d.telemetry, d.clock,     d.registries.working, d.registries.replyArcs};
    // The runtime is looked up by agent id at every reading, so no pointer is kept to one that may
    // since have been replaced. An agent without a runtime gives a default reading, not a failure.
    c.reading = [registry](const QString &agentId) {
        const TerminalRuntime *runtime = registry->runtime(agentId);
        return runtime ? runtime->stallReading() : TerminalStallReading {};
    };
    return c;
}

// Gives the briefs their reads as callbacks. The thread line comes from the caller, because it
// leads back to the enricher, which this function cannot see.
RoomBriefSessions::Sources
briefSources(const AgentDeliveryService::Dependencies &d,
             std::function<std::optional<QString>(const CoordinationEvent &)> threadLine)
{
    CoordinatorDispatchMonitor *monitor = &d.monitor;
    CoordinatorDirectory *directory = &d.directory;
    TerminalRegistry *registry = &d.registry;
    return {d.briefReads,
            // A scope's open asks as the monitor tracks them, the eight oldest, named as the
            // roster names them.
            [monitor, directory](const QString &scope, const QDateTime &now) {
                // An id the directory has no name for still gets a line, under a general label, so
                // that an open ask is not dropped from the brief.
                const auto nameOf = [directory](const QString &agent) {
                    return directory->displayName(agent).value_or(QStringLiteral("Unknown agent"));
                };
                QStringList lines;
                for (const CoordinatorDispatchMonitor::OutstandingDetail &ask :
                     monitor->outstanding(scope, 8))
                    lines << ask.line(nameOf, now);
                return lines;
            },
            [registry](const QString &agentId) -> std::optional<QString> {
                // Answers with the id of the runtime the agent has right now, or none when it has
                // no runtime; callers have to handle both.
                TerminalRuntime *runtime = registry->runtime(agentId);
                return runtime ? std::optional(runtime->id()) : std::nullopt;
            },
            std::move(threadLine)};
}

DispatchEnricher::Collaborators enricherCollaborators(const AgentDeliveryService::Dependencies &d,
                                                      RoomBriefSessions &briefs)
{
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // reordering there stops this from compiling.
    DispatchEnricher::Collaborators c {.directory = d.directory,
                                       .registry = d.registry,
                                       .clock = d.clock,
                                       .recipes = d.registries.recipes,
                                       .boardIndex = d.registries.boardIndex,
                                       .steps = d.registries.steps,
                                       .briefs = briefs};
    // Copied, not moved: the dependencies arrive const and stay whole for the other builders.
    c.fetchThread = d.fetchThread;
    c.fetchArtifactText = d.fetchArtifactText;
    return c;
}

CoordinatorDispatchStateWriter::Collaborators
stateWriterCollaborators(const AgentDeliveryService::Dependencies &d,
                         const DispatchResolution &resolution)
{
    // The writer resolves an agent through this pointer each time it asks, so the answer follows
    // later changes. The resolution is a sibling part and has to live as long as the writer.
    const DispatchResolution *resolve = &resolution;
    DispatchTelemetrySink *telemetry = &d.telemetry;
    return {.directory = d.directory,
            .monitor = d.monitor,
            .subscriptions = d.subscriptions,
            .boardHolds = d.boardHolds,
            .interrupted = d.registries.interrupted,
            .boardIndex = d.registries.boardIndex,
            .recipes = d.registries.recipes,
            .steps = d.registries.steps,
            .clock = d.clock,
            .workspaceId = d.workspaceId,
            .subscriber = d.subscriber,
            .resolve = [resolve](const QString &agent,
                                 const QString &name) { return resolve->resolve(agent, name); },
            .diag = [telemetry](const QString &line) { telemetry->diag(line); }};
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order written here,
// and a part that uses an earlier one while being built depends on that. The service must already
// have its dependencies and its pending store, because the store's pointer is dereferenced here,
// while the carried member only has its address taken. The brief's thread-line callback captures
// this object, and several parts hold references to their siblings, so the object has to stay
// where it was built.
AgentDeliveryService::Collaborators::Collaborators(AgentDeliveryService &service)
    : resolution(service.m_d.directory, service.m_d.registry,
                 [hosted = &service.m_d.responder]() -> std::pair<QSet<QString>, QSet<QString>> {
                     // Asked of the responder at each call, so agents hosted later are seen too.
                     // The API agents come first and the local ones second; both sets have the
                     // same type, so the compiler would not notice a swap.
                     return {hosted->apiAgentIds(), hosted->localAgentIds()};
                 })
    , hostSessionSync(hostSessionSyncDependencies(service.m_d, service.m_presence, service))
    , coordinatorActions(actionsCollaborators(service.m_d, hostSessionSync))
    , recovery(recoveryCollaborators(service.m_d, resolution, coordinatorActions))
    , observation({service, resolution, coordinatorActions, service.m_d.directory,
                   service.m_d.monitor, service.m_d.registry, recovery, service.m_d.notePublisher,
                   service.m_d.subscriptions, service.m_d.workspaceId, service.m_d.telemetry,
                   service.m_d.clock, service.m_d.registries.pauses,
                   service.m_d.registries.lifecycles, service.m_d.registries.boardIndex,
                   service.m_d.registries.recipes, service.m_d.registries.sessionScope,
                   service.m_d.registries.stallRegistry, service.m_d.observationShared})
    // The one cycle here: the enricher gives a room's coordinator its brief, and the brief
    // writes its thread lines as the enricher does; the enricher is built by the time a brief is
    // read.
    , briefs(service.m_d.workspaceId,
             briefSources(
                 service.m_d,
                 [this](const CoordinationEvent &event) { return enricher.threadLine(event); }),
             service.m_d.directory, service.m_d.registries.roomQuestions,
             service.m_d.registries.providers, service.m_d.clock)
    , enricher(service.m_d.workspaceId, enricherCollaborators(service.m_d, briefs))
    , relayBreaker(coordinatorActions, service.m_d.directory, service.m_d.notePublisher,
                   service.m_d.telemetry, service.m_d.clock)
    , pipeline({service.m_d.directory, service.m_d.responder, enricher, observation,
                service.m_d.wake, *service.m_pending, service.m_d.registry, relayBreaker,
                service.m_d.scopeReconciler, service.m_d.boardHolds, service.m_d.telemetry,
                service.m_d.clock, service.m_d.receipts, service.m_d.registries.pauses,
                service.m_d.registries.recipes, service.m_d.registries.boardIndex,
                service.m_d.registries.taskEvents, service.m_d.registries.dispatchScopes,
                &service.m_carried})
    , dispatchStateWriter(stateWriterCollaborators(service.m_d, resolution))
{ }
