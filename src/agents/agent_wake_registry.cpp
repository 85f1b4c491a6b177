#include "agent_wake_registry.h"

#include "foundation/agent_id.h"

#include <QPointer>

AgentWakeRegistry::AgentWakeRegistry(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

AgentWakeRegistry::~AgentWakeRegistry()
{
    for (const TallowinKit::CancellationToken &timer : std::as_const(m_timeouts))
        timer->cancel();
}

bool AgentWakeRegistry::isWaking(const QString &agentId) const
{
    return m_waking.contains(canonicalAgentID(agentId));
}

void AgentWakeRegistry::markWaking(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto previous = m_timeouts.take(id))
        previous->cancel();
    const bool added = !m_waking.contains(id);
    m_waking.insert(id);
    auto timer = TallowinKit::Cancellation::create();
    m_timeouts.insert(id, timer);
    clearAfterTimeout(id, timer);
    if (added)
        Q_EMIT changed();
}

QCoro::Task<> AgentWakeRegistry::clearAfterTimeout(QString id, TallowinKit::CancellationToken timer)
{
    QPointer<AgentWakeRegistry> self(this);
    const bool elapsed = co_await m_sleeper.sleep(timeout, timer);
    if (elapsed && self && !timer->isCancelled())
        self->clear(id);
}

void AgentWakeRegistry::clear(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    if (m_waking.remove(id))
        Q_EMIT changed();
}
