/*
 * Keeps one labelled operation per agent with a cancellable timer beside it. Beginning an
 * operation replaces both; a roster reading or the timer's coroutine later ends it through clear,
 * which stops the timer, drops the entry and notifies. Ids are made canonical before each lookup,
 * so callers may pass them as they have them.
 */
#include "agent_busy_registry.h"

#include "foundation/agent_id.h"

#include <QPointer>

AgentBusyRegistry::AgentBusyRegistry(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

AgentBusyRegistry::~AgentBusyRegistry()
{
    for (const TallowinKit::CancellationToken &timer : std::as_const(m_timeouts))
        timer->cancel();
}

std::optional<AgentBusyRegistry::Entry> AgentBusyRegistry::entry(const QString &agentId) const
{
    const auto found = m_entries.constFind(canonicalAgentID(agentId));
    if (found == m_entries.cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> AgentBusyRegistry::label(const QString &agentId) const
{
    const std::optional<Entry> found = entry(agentId);
    return found ? std::optional(found->label) : std::nullopt;
}

void AgentBusyRegistry::begin(const QString &agentId, const QString &label, bool clearWhenOnline,
                              bool currentlyOnline)
{
    const QString id = canonicalAgentID(agentId);
    // Without this, a second begin 30 s after the first would be cleared by the old timer 10 s
    // later.
    if (auto previous = m_timeouts.take(id))
        previous->cancel();
    // An online agent being restarted (clearWhenOnline true) starts with sawOpposite false, so
    // online readings before it goes down do not end the entry. Had it been offline already, the
    // first online reading would.
    m_entries.insert(id, {label, clearWhenOnline, currentlyOnline != clearWhenOnline});
    auto timer = TallowinKit::Cancellation::create();
    m_timeouts.insert(id, timer);
    clearAfterTimeout(id, timer);
    Q_EMIT changed();
}

QCoro::Task<> AgentBusyRegistry::clearAfterTimeout(QString id, TallowinKit::CancellationToken timer)
{
    QPointer<AgentBusyRegistry> self(this);
    const bool elapsed = co_await m_sleeper.sleep(timeout, timer);
    // The registry can be destroyed, or the timer replaced, while this coroutine is suspended, so
    // both are checked again before the entry is touched.
    if (elapsed && self && !timer->isCancelled())
        self->clear(id);
}

void AgentBusyRegistry::observePresence(const QString &agentId, bool online)
{
    const QString id = canonicalAgentID(agentId);
    const auto found = m_entries.find(id);
    if (found == m_entries.end())
        return;
    if (online == found->clearWhenOnline) {
        if (found->sawOpposite)
            clear(id);
    } else {
        found->sawOpposite = true;
    }
}

void AgentBusyRegistry::markSawOpposite(const QString &agentId)
{
    const auto found = m_entries.find(canonicalAgentID(agentId));
    if (found != m_entries.end())
        found->sawOpposite = true;
}

void AgentBusyRegistry::clear(const QString &agentId)
{
    const QString id = canonicalAgentID(agentId);
    if (auto timer = m_timeouts.take(id))
        timer->cancel();
    if (m_entries.remove(id))
        Q_EMIT changed();
}
