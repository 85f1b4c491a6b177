/*
 * Hands out one workspace model per canonical agent id, making it on first request and deleting it
 * on removal or with the owner. A coroutine lets a caller wait for a removal by polling the same
 * map. It shares a cancellation token with the destructor, which ends the wait when the owner goes
 * away first.
 */
#include "agents/terminal/agent_terminal_sessions.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "foundation/agent_id.h"

AgentTerminalSessions::AgentTerminalSessions(std::function<TerminalWorkspaceServices()> services,
                                             DispatchTelemetrySink &telemetry,
                                             std::function<void(const QString &)> forget)
    : m_services(std::move(services))
    , m_telemetry(telemetry)
    , m_lifetime(TallowinKit::Cancellation::create())
{
    m_forget = std::move(forget);
}

AgentTerminalSessions::~AgentTerminalSessions()
{
    // Cancelled before the models go, so a suspended waitForTeardown() stops without reading the
    // map again.
    m_lifetime->cancel();
    qDeleteAll(m_models);
}

TerminalWorkspaceModel &AgentTerminalSessions::model(const QString &agentId,
                                                     const std::optional<QString> &cwd)
{
    const QString id = canonicalAgentID(agentId);
    if (TerminalWorkspaceModel *existing = m_models.value(id))
        return *existing;
    auto *made = new TerminalWorkspaceModel(cwd, m_services());
    m_models.insert(id, made);
    return *made;
}

TerminalWorkspaceModel *AgentTerminalSessions::existingModel(const QString &agentId) const
{
    return m_models.value(canonicalAgentID(agentId));
}

bool AgentTerminalSessions::hasSession(const QString &agentId) const
{
    return m_models.contains(canonicalAgentID(agentId));
}

void AgentTerminalSessions::remove(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    // The model may be handling its own last exit right now.
    if (TerminalWorkspaceModel *model = m_models.take(id))
        model->deleteLater();
    // Runs after the map entry is gone, so hasSession() is already false inside the hook. It also
    // runs when the agent had no model.
    m_forget(id);
}

QCoro::Task<> AgentTerminalSessions::waitForTeardown(QString agentId,
                                                     TallowinKit::Milliseconds timeout)
{
    const QString id = canonicalAgentID(agentId);
    if (!m_models.contains(id))
        co_return;
    // The coroutine keeps its own token, since this object may be destroyed while it sleeps.
    const TallowinKit::CancellationToken lifetime = m_lifetime;
    const TerminalWorkspaceServices services = m_services();
    TallowinKit::Clock &clock = services.runtime.clock;
    TallowinKit::Sleeper &sleeper = services.runtime.sleeper;
    const TallowinKit::Milliseconds deadline = clock.monotonicNow() + timeout;
    // The token is tested first: m_models may no longer exist once it is cancelled.
    while (!lifetime->isCancelled() && m_models.contains(id)) {
        // Checked before each 100 ms sleep, so a zero timeout logs and returns at once if the
        // model is still there. The log shows whole seconds: 1500 ms prints as 1s.
        if (clock.monotonicNow() >= deadline) {
            m_telemetry.diag(QStringLiteral("[recycle] teardown wait timed out after %1s for %2")
                                 .arg(timeout.count() / 1000)
                                 .arg(id));
            co_return;
        }
        if (!co_await sleeper.sleep(TallowinKit::Milliseconds(100), lifetime))
            co_return;
    }
}
