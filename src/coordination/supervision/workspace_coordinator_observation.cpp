/*
 * Takes each coordination event through a fixed sequence: it is recorded for diagnostics, given to
 * the dispatch monitor along with its coordinator and lookups into the directory and pause
 * registry, and the actions the monitor returns are performed. The monitor holds the supervision
 * state; the two mirror steps copy its horizons and stalls into other registries, so they must
 * follow its observe call. The task, diagnostics and agent-post observers run last, on the same
 * event.
 */
#include "workspace_coordinator_observation.h"

#include "coordinator_actions.h"
#include "coordinator_directory.h"
#include "coordinator_dispatch_monitor.h"

#include "agents/agent_attention_registry.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/event_targets.h"
#include "agents/terminal/terminal_registry.h"
#include "coordination/delivery/dispatch_lifecycle_telemetry.h"
#include "coordination/delivery/dispatch_recovery.h"
#include "coordination/delivery/dispatch_resolution.h"
#include "coordination/delivery/dispatch_stall_registry.h"
#include "coordination/delivery/event_payload.h"
#include "coordination/ports/dispatch_recorders.h"
#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "tallowin_kit/clock.h"

using TallowinKit::CoordinationEvent;

WorkspaceCoordinatorObservation::WorkspaceCoordinatorObservation(Collaborators collaborators)
    : m_c(std::move(collaborators))
{ }

void WorkspaceCoordinatorObservation::diag(const QString &line) const
{
    m_c.telemetry.diag(line);
}

void WorkspaceCoordinatorObservation::observe(const CoordinationEvent &event)
{
    // The mirror keeps events only while it records; the bug-report buffer always does.
    if (m_c.shared.mirror.isCapturing())
        m_c.shared.mirror.recordEvent(event);
    m_c.shared.bugReports.recordEvent(event);
    logScopeMismatch(event);

    CoordinatorDirectory &directory = m_c.directory;
    const AgentPauseRegistry *pauses = &m_c.pauses;
    CoordinatorDispatchMonitor::AgentLookups lookups;
    lookups.effectiveStatus
        = [&directory](const QString &agent) { return directory.effectiveStatus(agent); };
    lookups.displayName = [&directory](const QString &agent) {
        return directory.displayName(agent).value_or(QStringLiteral("Unknown agent"));
    };
    lookups.canLaunch
        = [&directory](const QString &agent) { return directory.isLaunchable(agent); };
    lookups.isPaused = [pauses](const QString &agent) {
        // The paused set is matched on canonical ids, so the id is folded before the look-up.
        return pauses->paused().contains(canonicalAgentID(agent));
    };
    lookups.isRemote = [&directory](const QString &agent) { return directory.isRemote(agent); };
    // An event whose scope has no coordinator still reaches the monitor, with nullopt in that
    // place.
    const QList<Supervision::CoordinatorAction> actions = m_c.coordinatorMonitor.observe(
        event, coordinatorOf(event), m_c.clock.now(), directory.nameByAgent(), lookups);

    mirrorHorizons(event);
    if (!actions.isEmpty())
        m_c.coordinatorActions.perform(actions);
    // Read after the actions have run, so the registry gets the stalls as they stand at that
    // point.
    mirrorStalls();

    observeTaskEscalation(event);
    relayHostDiagnostics(event);
    observeAgentPost(event);
}

std::optional<CoordinatorContext>
WorkspaceCoordinatorObservation::coordinatorOf(const CoordinationEvent &event)
{
    // The event maps to a directory key and the key to a coordinator; resolution then builds the
    // context from its id and name.
    const std::optional<CoordinatorInfo> info
        = m_c.directory.coordinator(m_c.directory.coordinatorKey(event));
    if (!info)
        return std::nullopt;
    return m_c.resolution.resolve(info->agentID, info->name);
}

void WorkspaceCoordinatorObservation::logScopeMismatch(const CoordinationEvent &event)
{
    if (event.type != u"agent.message")
        return;
    const QString agent = canonicalAgentID(event.source);
    if (agent.isEmpty() || !m_c.registry.runtime(agent))
        return;
    const std::optional<QString> last = m_c.host.lastDispatchScope(agent);
    if (!last || last->trimmed().isEmpty())
        return;
    // A reply with no subject becomes an empty scope. Since the last scope is known to be
    // non-blank here, that counts as a mismatch and is logged as General.
    const QString reply = event.subject_object_id.value_or(QString()).trimmed();
    const QString lastScope = last->trimmed();
    if (reply == lastScope)
        return;
    diag(QStringLiteral("[scope] %1 replied in %2 — last dispatched in %3 (evt=%4)")
             .arg(agent, reply.isEmpty() ? QStringLiteral("General") : reply, lastScope, event.id));
}

void WorkspaceCoordinatorObservation::mirrorHorizons(const CoordinationEvent &event)
{
    AgentHorizonRegistry &horizons = m_c.shared.horizons;
    CoordinatorDispatchMonitor &monitor = m_c.coordinatorMonitor;
    const QStringList retired = monitor.takeRetiredHorizonAgents();
    // Yields nullopt for an agent without a declaration; the loops below pass that on to record
    // instead of skipping the agent.
    const auto declared = [&monitor](const QString &agent) {
        return monitor.state().declaredHorizons.contains(agent)
            ? std::optional(monitor.state().declaredHorizons.value(agent))
            : std::nullopt;
    };
    const QString sender = canonicalAgentID(event.source);
    if (!sender.isEmpty())
        horizons.record(sender, monitor.declaredHorizon(sender));
    TargetDirectory names;
    names.nameIndex = m_c.directory.agentIDsByName();
    names.rosterIds = m_c.directory.rosterAgentIDs();
    for (const QString &target : intendedTargets(eventAddress(event), names).agents) {
        const QString agent = canonicalAgentID(target);
        // The sender already has its record from above, even when it addresses itself.
        if (!agent.isEmpty() && agent != sender)
            horizons.record(agent, declared(agent));
    }
    // The current declaration is looked up instead of assuming none, so a listed agent that has
    // one keeps it.
    for (const QString &agent : retired)
        horizons.record(agent, declared(canonicalAgentID(agent)));
}

void WorkspaceCoordinatorObservation::mirrorStalls()
{
    // The registry announces only a change.
    m_c.stallRegistry.update(m_c.coordinatorMonitor.scopeStalls());
}
