// Stopping agents on this computer: one agent, a list, every live agent with the workspace's
// live services, the local agents at an account change, and the agents stranded by a switch.
#include "agent_control_services.h"
#include "agents/live_state/live_state_services.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/pipeline/host_session_sync.h"
#include "diagnostics/diagnostics_services.h"
#include "foundation/agent_id.h"
#include "usage/usage_services.h"

#include <QPointer>

#include <algorithm>

namespace {

// ["claude", "codex"]: the ids in the order given, each quoted.
QString bracketedIdList(const QStringList &ids)
{
    QStringList quoted;
    for (const QString &id : ids)
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Stops the agents in ascending id order and says so in one line ("[identity] stopped <what>
// [...] — <reason>") when there were any.
QStringList stopAscending(AppContext &context, const QSet<QString> &ids, const QString &reason,
                          const QString &what)
{
    QStringList stopped(ids.cbegin(), ids.cend());
    std::sort(stopped.begin(), stopped.end());
    for (const QString &id : std::as_const(stopped))
        context.stopAgent(id, reason);
    if (!stopped.isEmpty())
        context.coordination().telemetry.diag(QStringLiteral("[identity] stopped %1 %2 — %3")
                                                  .arg(what, bracketedIdList(stopped), reason));
    return stopped;
}

} // namespace

void AppContext::stopAgent(const QString &agentId, const QString &reason)
{
    const QString id = canonicalAgentID(agentId);
    AgentWorkingRegistry *working = &m_liveState->working;
    m_agentControl->lifecycle.runShutdownPlan(
        agentId, AgentLifecycleController::deliberateStop,
        [working](const QString &canonicalId) { working->clear(canonicalId); });
    m_liveState->sessionScope.forget(id);
    DebugMirrorRecording &mirror = m_diagnostics->debugMirror;
    if (mirror.isRecording())
        mirror.recordTerminal(agentId, QStringLiteral("stop"), reason);
}

void AppContext::stopAgents(const QStringList &agentIds, const QString &reason)
{
    const QSet<QString> live = m_terminals->registry.liveAgentIDs();
    for (const QString &id : agentIds) {
        if (live.contains(id))
            stopAgent(id, reason);
    }
}

QStringList AppContext::stopLocalAgents(const QString &reason)
{
    return stopAscending(*this, m_terminals->registry.liveAgentIDs(), reason,
                         QStringLiteral("local agents"));
}

QStringList AppContext::stopStrandedAgents(const QString &reason)
{
    const QSet<QString> live = m_terminals->registry.liveAgentIDs();
    const std::optional<QString> selected = selectedWorkspaceId();
    if (!selected || selected->isEmpty() || live.isEmpty())
        return {};
    QSet<QString> stranded;
    for (const QString &id : live) {
        const std::optional<QString> launchedInto
            = m_liveState->sessionScope.workspace(canonicalAgentID(id));
        if (launchedInto && *launchedInto != *selected)
            stranded.insert(id);
    }
    return stopAscending(*this, stranded, reason, QStringLiteral("stranded agents"));
}

QCoro::Task<> AppContext::stopLiveServices()
{
    QPointer<AppContext> self = this;
    QPointer<AgentDeliveryService> delivery = deliveryService();
    // Named: GCC 12 loses a range-for's temporary inside a coroutine.
    const QSet<QString> live = m_terminals->registry.liveAgentIDs();
    for (const QString &id : live) {
        // Said before the panes end, so the agent is never reported lost.
        if (delivery)
            delivery->presence().intentionalOffline.insert(canonicalAgentID(id));
        m_terminals->registry.terminate(id, AgentLifecycleController::deliberateStop);
    }
    if (delivery)
        co_await delivery->hostSessionSync().goOffline();
    if (!self)
        co_return;
    if (delivery)
        delivery->stop();
    if (RealtimeWakeClient *wake = m_realtime->wakeClient())
        wake->stop();
    m_usage->store.stop();
    m_terminals->recycler.unbind();
    m_diagnostics->debugMirror.stop();
    m_diagnostics->debugMirror.stopRelay();
    m_diagnostics->debugMirror.reset();
}
