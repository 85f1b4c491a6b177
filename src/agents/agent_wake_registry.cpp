/*
 * Tracks which agents are starting and how each one's CLI last ended; an agent is never in both
 * tables, since a mark forgets the end and a recorded end removes the mark. markWaking opens a
 * timed wake, markLaunched makes it open-ended, and clear, recordEnd or settleOnline closes it.
 * Each launched id is also in m_waking, and a timer is held just for wakes without a launch.
 */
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

std::optional<PaneEnd> AgentWakeRegistry::end(const QString &agentId) const
{
    const auto found = m_ends.constFind(canonicalAgentID(agentId));
    return found == m_ends.cend() ? std::nullopt : std::optional(*found);
}

void AgentWakeRegistry::markWaking(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto previous = m_timeouts.take(id))
        previous->cancel();
    const bool added = !m_waking.contains(id);
    const bool forgot = m_ends.remove(id) > 0;
    m_waking.insert(id);
    // A new mark puts the agent back before its launch, so the timer and settleOnline can end the
    // wake again.
    m_launched.remove(id);
    auto timer = TallowinKit::Cancellation::create();
    m_timeouts.insert(id, timer);
    clearAfterTimeout(id, timer);
    if (added || forgot)
        Q_EMIT changed();
}

void AgentWakeRegistry::markLaunched(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    const bool added = !m_waking.contains(id);
    const bool forgot = m_ends.remove(id) > 0;
    m_waking.insert(id);
    m_launched.insert(id);
    if (added || forgot)
        Q_EMIT changed();
}

void AgentWakeRegistry::settleOnline(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    // Being online does not prove that the pane launched here is ready, so a launched wake stays
    // until clear or recordEnd.
    if (m_launched.contains(id) || !m_waking.contains(id))
        return;
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    m_waking.remove(id);
    Q_EMIT changed();
}

void AgentWakeRegistry::forgetEnd(const QString &agentId)
{
    if (m_ends.remove(canonicalAgentID(agentId)) > 0)
        Q_EMIT changed();
}

void AgentWakeRegistry::recordEnd(const QString &agentId, const PaneEnd &end)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    m_launched.remove(id);
    const bool ended = m_waking.remove(id);
    // value gives a default PaneEnd for an unknown id, which could equal the reported one;
    // contains tells a repeated end from a first one.
    if (!ended && m_ends.value(id) == end && m_ends.contains(id))
        return;
    m_ends.insert(id, end);
    Q_EMIT changed();
}

QCoro::Task<> AgentWakeRegistry::clearAfterTimeout(QString id, TallowinKit::CancellationToken timer)
{
    QPointer<AgentWakeRegistry> self(this);
    const bool elapsed = co_await m_sleeper.sleep(timeout, timer);
    // Cancellation can come after the sleep elapsed but before this resumes; the token check keeps
    // an old timer from ending a newer wake.
    if (elapsed && self && !timer->isCancelled())
        self->clear(id);
}

void AgentWakeRegistry::clear(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    const bool forgot = m_ends.remove(id) > 0;
    m_launched.remove(id);
    // The removal stands left of the || because a true forgot in front would skip it and leave the
    // agent waking.
    if (m_waking.remove(id) || forgot)
        Q_EMIT changed();
}
