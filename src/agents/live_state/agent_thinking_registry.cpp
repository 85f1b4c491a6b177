/*
 * Marks agents as thinking until an answer or a timeout, and separately remembers the scope of
 * recent dispatches. Beginning a mark stores a fresh cancellation token and generation, then
 * starts a coroutine that sleeps and ends the mark if its timer is still the current one. The
 * dispatch index pairs a hash with a list in order of first recording, so the oldest id can be
 * dropped first.
 */
#include "agent_thinking_registry.h"

#include "foundation/agent_id.h"

#include <QPointer>

AgentThinkingRegistry::AgentThinkingRegistry(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

AgentThinkingRegistry::~AgentThinkingRegistry()
{
    for (const Timer &timer : std::as_const(m_timeouts))
        timer.cancel->cancel();
}

void AgentThinkingRegistry::begin(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (id.isEmpty() || id == QLatin1String("all") || id == QLatin1String("human"))
        return;
    // Beginning again restarts the full 180 s, but signals nothing because the agent was already
    // marked.
    if (const auto previous = m_timeouts.take(id); previous.cancel)
        previous.cancel->cancel();
    const bool wasThinking = m_thinking.contains(id);
    m_thinking.insert(id);
    const Timer timer {TallowinKit::Cancellation::create(), ++m_generation};
    m_timeouts.insert(id, timer);
    clearAfterTimeout(id, timer);
    if (!wasThinking)
        Q_EMIT changed();
}

void AgentThinkingRegistry::end(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (const auto timer = m_timeouts.take(id); timer.cancel)
        timer.cancel->cancel();
    if (m_thinking.remove(id))
        Q_EMIT changed();
}

bool AgentThinkingRegistry::isThinking(const QString &agentId) const
{
    return m_thinking.contains(canonicalAgentID(agentId));
}

QCoro::Task<> AgentThinkingRegistry::clearAfterTimeout(QString id, Timer timer)
{
    // The registry may be destroyed during the sleep, so after it the members are reached through
    // this pointer, once checked.
    QPointer<AgentThinkingRegistry> self(this);
    const bool elapsed = co_await m_sleeper.sleep(timeout, timer.cancel);
    // A newer begin replaced this timer: its generation no longer matches.
    if (!elapsed || !self || timer.cancel->isCancelled())
        co_return;
    const auto current = self->m_timeouts.constFind(id);
    if (current == self->m_timeouts.cend() || current->generation != timer.generation)
        co_return;
    self->end(id);
}

void DispatchScopeIndex::record(const std::optional<QString> &dispatchId,
                                const std::optional<QString> &scope)
{
    if (!dispatchId || dispatchId->isEmpty() || !scope || scope->isEmpty())
        return;
    const bool known = m_scopes.contains(*dispatchId);
    // A repeated id takes the new scope but keeps its old place in m_order, so recording it again
    // does not delay its removal.
    m_scopes.insert(*dispatchId, *scope);
    if (known)
        return;
    m_order.append(*dispatchId);
    if (m_order.size() > capacity)
        m_scopes.remove(m_order.takeFirst());
}

std::optional<QString> DispatchScopeIndex::scope(const QString &dispatchId) const
{
    const auto found = m_scopes.constFind(dispatchId);
    return found == m_scopes.cend() ? std::nullopt : std::optional(*found);
}
