#include "agent_stops.h"

#include "agent_control_services.h"
#include "agents/adapters/cli_invoke.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "api/workspace_session.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/pipeline/host_session_sync.h"
#include "diagnostics/diagnostics_services.h"
#include "foundation/agent_id.h"
#include "usage/usage_services.h"

#include <QPointer>

#include <algorithm>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// ["claude", "codex"]: the ids in the order given, each quoted.
QString bracketedIdList(const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

AgentStops::AgentStops(Around around)
    : m_a(std::move(around))
{ }

QStringList AgentStops::stopAscending(const QSet<QString> &ids, const QString &reason,
                                      const QString &what)
{
    QStringList stopped(ids.cbegin(), ids.cend());
    std::sort(stopped.begin(), stopped.end());
    for (const QString &id : std::as_const(stopped))
        stopAgent(id, reason);
    if (!stopped.isEmpty())
        m_a.coordination.telemetry.diag(QStringLiteral("[identity] stopped %1 %2 — %3")
                                            .arg(what, bracketedIdList(stopped), reason));
    return stopped;
}

void AgentStops::stopAgent(const QString &agentId, const QString &reason)
{
    const QString id = canonicalAgentID(agentId);
    AgentWorkingRegistry *working = &m_a.liveState.working;
    m_a.agentControl.lifecycle.runShutdownPlan(
        agentId, AgentLifecycleController::deliberateStop,
        [working](const QString &canonicalId) { working->clear(canonicalId); });
    m_a.liveState.sessionScope.forget(id);
    DebugMirrorRecording &mirror = m_a.diagnostics.debugMirror;
    if (mirror.isRecording())
        mirror.recordTerminal(agentId, QStringLiteral("stop"), reason);
}

void AgentStops::stopAgents(const QStringList &agentIds, const QString &reason)
{
    const QSet<QString> live = m_a.terminals.registry.liveAgentIDs();
    for (const QString &id : agentIds) {
        if (live.contains(id))
            stopAgent(id, reason);
    }
}

QStringList AgentStops::stopLocalAgents(const QString &reason)
{
    return stopAscending(m_a.terminals.registry.liveAgentIDs(), reason,
                         QStringLiteral("local agents"));
}

QStringList AgentStops::stopStrandedAgents(const QString &reason)
{
    const QSet<QString> live = m_a.terminals.registry.liveAgentIDs();
    const std::optional<WorkspaceDTO> &workspace = m_a.workspaces.selected();
    const std::optional<QString> selected
        = workspace ? std::optional<QString>(workspace->id) : std::nullopt;
    if (!selected || selected->isEmpty() || live.isEmpty())
        return {};
    QSet<QString> stranded;
    for (const QString &id : live) {
        const std::optional<QString> launchedInto
            = m_a.liveState.sessionScope.workspace(canonicalAgentID(id));
        if (launchedInto && *launchedInto != *selected)
            stranded.insert(id);
    }
    return stopAscending(stranded, reason, QStringLiteral("stranded agents"));
}

QCoro::Task<> AgentStops::stopLiveServices()
{
    QPointer<AgentStops> self = this;
    const Around a = m_a;
    QPointer<AgentDeliveryService> delivery = a.delivery();
    // Named: GCC 12 loses a range-for's temporary inside a coroutine.
    const QSet<QString> live = a.terminals.registry.liveAgentIDs();
    for (const QString &id : live) {
        // Said before the panes end, so the agent is never reported lost.
        if (delivery)
            delivery->presence().intentionalOffline.insert(canonicalAgentID(id));
        a.terminals.registry.terminate(id, AgentLifecycleController::deliberateStop);
    }
    // A probe under way would make its scratch folder again after the reset removed it.
    a.terminals.cliInvoke.endEveryRun();
    if (delivery)
        co_await delivery->hostSessionSync().goOffline();
    if (!self)
        co_return;
    if (delivery)
        delivery->stop();
    if (RealtimeWakeClient *wake = a.realtime.wakeClient())
        wake->stop();
    a.usage.store.stop();
    a.terminals.recycler.unbind();
    a.diagnostics.debugMirror.stop();
    a.diagnostics.debugMirror.stopRelay();
    a.diagnostics.debugMirror.reset();
    // The mirror's routes go first; the server they ride on stops last.
    a.diagnostics.localIntake.stop();
}
