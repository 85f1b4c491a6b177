/*
 * Two coroutine loops, each with its own cancellation token, keep usage readings and plan limits
 * fresh. Both work through refreshNow(), which takes a new generation number before it waits and
 * writes to the registries only if that number is still current afterwards. start() and stop()
 * raise the same number, so a poll begun before either of them writes nothing. The store can be
 * destroyed during a wait, so the coroutines hold a QPointer to it and test that before they touch
 * a member again.
 */
#include "usage/usage_store.h"

#include "agents/terminal/terminal_profile.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "foundation/agent_id.h"
#include "foundation/user_defaults.h"
#include "usage/agent_usage_registry.h"
#include "usage/application_activity.h"
#include "usage/claude_usage_probe.h"
#include "usage/native_usage_provider.h"

#include <QSet>

using TallowinKit::Cancellation;
using TallowinKit::CancellationToken;
using TallowinKit::Milliseconds;

UsageStore::UsageStore(Collaborators collaborators, Milliseconds interval, QObject *parent)
    : QObject(parent)
    , m_c(std::move(collaborators))
    , m_interval(interval)
{ }

UsageStore::~UsageStore()
{
    // The loops' sleeps are cut short: a clock ending uncancelled sleeps would leave them
    // suspended. Each resumed loop sees its token cancelled and touches nothing of the store.
    if (m_loop)
        m_loop->cancel();
    if (m_planLoop)
        m_planLoop->cancel();
}

void UsageStore::start()
{
    // A poll begun earlier holds a smaller number, so its readings are dropped when they arrive.
    ++m_generation;
    m_c.registry.clear();
    m_c.planRegistry.clear();
    if (m_loop)
        m_loop->cancel();
    removeObservers();
    m_loop = Cancellation::create();
    // QCoro tasks start at once and go on after the returned Task is dropped. The loop therefore
    // runs here up to its first real wait, and from then on the token is the only handle on it.
    contextLoop(this, m_loop);
    startPlanLoop();
    // Not forced: with a one-hour interval, coming back 20 minutes after the last refresh reads
    // nothing.
    m_becameActive = connect(&m_c.activity, &ApplicationActivity::becameActive, this,
                             [this] { refreshPlanLimits(false, m_c.clock.now()); });
    m_observesInterval = true;
}

void UsageStore::stop()
{
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
    if (m_planLoop)
        m_planLoop->cancel();
    m_planLoop.reset();
    removeObservers();
    // Otherwise a store started again while the application is inactive could skip the refresh at
    // the next activation.
    m_lastPlanLimitRefreshAt.reset();
    m_c.registry.clear();
    m_c.planRegistry.clear();
    // A poll still waiting for its readings would otherwise refill what was just emptied.
    ++m_generation;
}

void UsageStore::removeObservers()
{
    // Each start() connects anew, so a connection left in place would refresh twice per
    // activation. On the first start the handle is empty, which disconnect() accepts.
    disconnect(m_becameActive);
    m_becameActive = {};
    m_observesInterval = false;
}

QCoro::Task<> UsageStore::refreshNow()
{
    QList<UsageSourceRef> toRead = sources();
    if (toRead.isEmpty())
        co_return;
    // Taken only once there is something to read, so an empty source list does not supersede a
    // poll in flight. If poll 5 is still waiting when poll 6 starts, 5 finds the number changed
    // and writes nothing.
    const quint64 token = ++m_generation;
    QPointer<UsageStore> self = this;
    QCoro::Task<QHash<QString, AgentUsageReading>> pass = m_c.provider.readings(std::move(toRead));
    const QHash<QString, AgentUsageReading> readings = co_await std::move(pass);
    if (!self || m_generation != token)
        co_return;
    m_c.registry.update(readings, m_c.clock.now());
    m_c.planRegistry.update(planWindowsByAgent(readings));
}

QCoro::Task<> UsageStore::refreshPlanLimits(bool force, QDateTime now)
{
    if (!m_c.activity.isActive())
        co_return;
    const std::chrono::seconds period
        = PlanLimitRefreshIntervals::period(refreshInterval(m_c.defaults));
    // A wait of exactly the period is enough: at one hour, 3,599,999 ms is too early and 3,600,000
    // ms is due.
    if (!force && m_lastPlanLimitRefreshAt
        && m_lastPlanLimitRefreshAt->msecsTo(now) < std::chrono::milliseconds(period).count())
        co_return;
    QPointer<UsageStore> self = this;
    co_await refreshNow();
    if (!self)
        co_return;
    co_await m_c.probe.probe(m_c.clock.now(), m_c.planRegistry);
    if (!self)
        co_return;
    // The period counts from when the refresh was asked for, not from when the probe finished.
    m_lastPlanLimitRefreshAt = now;
}

void UsageStore::startPlanLoop()
{
    if (m_planLoop)
        m_planLoop->cancel();
    m_planLoop = Cancellation::create();
    planLoop(this, m_planLoop);
}

void UsageStore::refreshIntervalChanged()
{
    if (m_observesInterval && m_planLoop)
        startPlanLoop();
}

QCoro::Task<> UsageStore::contextLoop(QPointer<UsageStore> self, CancellationToken cancel)
{
    if (!self)
        co_return;
    const Milliseconds interval = self->m_interval;
    TallowinKit::Sleeper &sleeper = self->m_c.sleeper;
    while (!cancel->isCancelled()) {
        if (self)
            co_await self->refreshNow();
        // A living store is not enough: start() can have replaced this loop with a new one on
        // another token.
        if (cancel->isCancelled() || !self)
            co_return;
        co_await sleeper.sleep(interval, cancel);
    }
}

QCoro::Task<> UsageStore::planLoop(QPointer<UsageStore> self, CancellationToken cancel)
{
    while (self && !cancel->isCancelled()) {
        // Forced, because the sleep below already sets the pace. A turn while inactive only
        // sleeps, and the activation signal covers the return.
        if (self->m_c.activity.isActive())
            co_await self->refreshPlanLimits(true, self->m_c.clock.now());
        if (cancel->isCancelled() || !self)
            co_return;
        // Read again each turn: a changed preference applies from the next sleep.
        const Milliseconds period
            = PlanLimitRefreshIntervals::period(refreshInterval(self->m_c.defaults));
        co_await self->m_c.sleeper.sleep(period, cancel);
    }
}

QHash<QString, QList<PlanWindow>>
UsageStore::planWindowsByAgent(const QHash<QString, AgentUsageReading> &readings)
{
    QHash<QString, QList<PlanWindow>> windows;
    for (auto it = readings.cbegin(); it != readings.cend(); ++it) {
        if (!it->planWindows.isEmpty())
            windows.insert(it.key(), it->planWindows);
    }
    return windows;
}

PlanLimitRefreshInterval UsageStore::refreshInterval(const UserDefaults &defaults)
{
    return PlanLimitRefreshIntervals::fromRawValue(defaults.stringValue(refreshIntervalKey))
        .value_or(PlanLimitRefreshInterval::Hour1);
}

QList<UsageSourceRef> UsageStore::paneSources(TerminalRegistry &terminals)
{
    QList<UsageSourceRef> sources;
    QSet<QString> handled;
    const QSet<QString> live = terminals.liveAgentIDs();
    for (const QString &id : live) {
        const QString canonical = canonicalAgentID(id);
        // When several live ids share a canonical id, the first one met supplies profile and
        // folder; QSet promises no order.
        if (handled.contains(canonical))
            continue;
        handled.insert(canonical);
        const TerminalRuntime *runtime = terminals.runtime(id);
        if (!runtime)
            continue;
        sources.append(UsageSourceRef::forAgent(
            canonical, TerminalProfiles::rawValue(runtime->profile()), runtime->cwd()));
    }
    return sources;
}
