/*
 * Brings coordination events to the agents running on this host by two paths: a poll loop that
 * pages through a subscription, and a direct path for events handed over as they are posted. Both
 * mark an event as seen before routing it, so whichever comes first handles it, and both then use
 * the same pipeline to gate, resolve, stash and deliver. Messages that cannot be delivered yet
 * wait in a queue per agent, which is saved on stop and flushed when an agent becomes ready, is
 * resumed or is found again. Long work runs in coroutines, which after each wait check a
 * cancellation token, a generation number or a guarded pointer before touching the service. Start
 * loads the saved state and installs the hooks before the loops run, and stop undoes this and
 * moves the generation on.
 */
#include "agent_delivery_service.h"

#include "agent_delivery_collaborators.h"
#include "delivery_hooks.h"
#include "delivery_loop_health.h"
#include "dispatch_lifecycle_telemetry.h"
#include "dispatch_recovery.h"
#include "dispatch_resolution.h"
#include "dispatch_stall_registry.h"
#include "event_payload.h"
#include "host_note_publisher.h"
#include "local_agent_egress_bridge.h"
#include "relay_breaker.h"

#include "agents/agent_attention_registry.h"
#include "agents/agent_working_state.h"
#include "agents/providers/provider_registry.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/event_targets.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "api/list_pages.h"
#include "coordination/pipeline/delivery_pipeline.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/pipeline/workspace_host_session_sync.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/ports/seat_reading.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/room_open_questions.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/coordinator_directory.h"
#include "coordination/supervision/coordinator_dispatch_monitor.h"
#include "coordination/supervision/coordinator_dispatch_state_writer.h"
#include "coordination/supervision/supervision_actions.h"
#include "coordination/supervision/workspace_coordinator_observation.h"
#include "discussion/feed_mentions.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/wake_notes.h"
#include "foundation/agent_id.h"
#include "realtime/subscription_servicing.h"
#include "tallowin_kit/clock.h"

#include <algorithm>
#include <chrono>
#include <coroutine>

using TallowinKit::CancellationToken;
using TallowinKit::CoordinationEvent;

namespace {

// The cast cuts off fractions of a millisecond: 1.5 seconds gives 1500, and 0.0004 gives 0.
TallowinKit::Milliseconds secondsToWait(double seconds)
{
    return TallowinKit::Milliseconds(static_cast<qint64>(seconds * 1000));
}

// The list is taken by value so that the quotes are added to a copy. The items a and b give ["a",
// "b"], and an empty list gives [].
QString quotedList(QStringList items)
{
    for (QString &item : items)
        item = QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A set has no stable order, so the items are sorted to keep log lines for the same agents
// comparable.
QString sortedList(const QSet<QString> &items)
{
    QStringList sorted(items.cbegin(), items.cend());
    sorted.sort();
    return quotedList(sorted);
}

// The guard is tested before the directory is touched, since the hook that calls this can outlive
// the service.
QCoro::Task<> refreshRoomIndexOf(QPointer<AgentDeliveryService> self,
                                 CoordinatorDirectory *directory)
{
    if (self)
        co_await directory->refreshRoomIndex();
}

// The event and the agent id come by value because they must live in the coroutine's frame while
// the enricher is awaited. Nothing is composed once the service is gone.
QCoro::Task<std::optional<EnrichedDispatch>> composeFor(QPointer<AgentDeliveryService> self,
                                                        CoordinationEvent event, QString agentId)
{
    if (!self)
        co_return std::nullopt;
    // The memo is new for each call, so no text is shared between two compositions made here.
    DispatchTextMemo memo;
    DispatchEnricher &enricher = self->enricher();
    const EnrichedDispatch composed = co_await enricher.enrich(event, agentId, memo);
    co_return composed;
}

} // namespace

// The first of a pass's end and its watchdog settles the tick.
struct AgentDeliveryService::TickLatch
{
    // An empty value means that the race is still open. Once set it does not change, and a waiter
    // is stored only while it is empty.
    std::optional<double> value;
    std::coroutine_handle<> waiter;

    void settle(double wait)
    {
        // The later finisher is ignored: if the watchdog has settled the tick and the pass ends
        // afterwards, the pass's wait is dropped.
        if (value)
            return;
        // The value must be set before the waiter is resumed, because the resumed code reads it at
        // once. The handle is taken out first, so it cannot be resumed twice.
        value = wait;
        if (waiter)
            std::exchange(waiter, {}).resume();
    }

    struct Awaiter
    {
        // Holding a share of the latch keeps it alive for the await. If the pass finished without
        // suspending, the value is already there and the tick goes on without waiting.
        std::shared_ptr<TickLatch> latch;
        bool await_ready() const { return latch->value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { latch->waiter = handle; }
        double await_resume() const { return *latch->value; }
    };
};

// The dependencies are moved in first, because the pending queue and the collaborators are built
// from them. The collaborators receive the service while it is still being constructed.
AgentDeliveryService::AgentDeliveryService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_d(std::move(dependencies))
    , m_pending(std::make_unique<PendingDeliveryQueue>(
          m_d.workspaceId,
          PendingDeliveryQueue::Collaborators {m_d.registry, m_d.telemetry, m_d.clock,
                                               m_d.boardHolds, m_d.receipts,
                                               &m_d.registries.boardIndex}))
    , m_carried(m_d.workspaceId)
    , m_c(std::make_unique<Collaborators>(*this))
{
    // A ready agent held while paused is announced as it is resumed.
    connect(&m_d.registries.pauses, &AgentPauseRegistry::changed, this,
            &AgentDeliveryService::announceResumed);
    // What was sent to it while it was paused is held for it: its Resume delivers it, as the
    // message's receipt ("is paused") promised, when its CLI is up here.
    connect(&m_d.registries.pauses, &AgentPauseRegistry::resumed, this,
            [this](const QString &agentId) {
                // The ready set may spell an id differently from the signal, so its entries are
                // compared in canonical form, while the flush gets the spelling under which the
                // agent became ready.
                for (const QString &ready : std::as_const(m_presence.cliReady)) {
                    if (canonicalAgentID(ready) == agentId)
                        m_pending->flush(ready, pendingFlushHooks());
                }
            });
    // A restart carries nothing of an agent paused at the end, nor a message a stop caught.
    connect(&m_d.registries.pauses, &AgentPauseRegistry::changed, this,
            [this] { m_carried.setPaused(m_d.registries.pauses.paused()); });
    // What a stop or a failed turn ended stays ended: not carried over a restart, not chased.
    connect(&m_d.receipts, &MessageDeliveryRegistry::stopped, this,
            [this](const QString &messageId, const QString &agentId) {
                m_carried.forget(messageId);
                m_d.monitor.endFor(messageId, agentId);
            });
    connect(&m_d.receipts, &MessageDeliveryRegistry::turnFailed, this,
            [this](const QString &messageId, const QString &agentId) {
                m_carried.drop(messageId);
                m_d.monitor.endFor(messageId, agentId);
            });
}

AgentDeliveryService::~AgentDeliveryService()
{
    // The loops end at their next step; the hooks stay, doing nothing once this is gone.
    if (m_loopToken)
        m_loopToken->cancel();
    // Code resumed after this sees its token cancelled and must return before it reads a member.
    // The tokens are shared, so the check itself needs no living service.
    if (m_postedToken)
        m_postedToken->cancel();
}

bool AgentDeliveryService::enabled() const
{
    // Asked anew at each call and not cached, so switching delivery off or on takes effect at the
    // next check.
    return m_d.deliveryEnabled();
}

void AgentDeliveryService::diag(const QString &line) const
{
    m_d.telemetry.diag(line);
}

// --- Collaborators ---------------------------------------------------------------------------

HostSessionSync &AgentDeliveryService::hostSessionSync()
{
    // This and the accessors below hand out references into the collaborators the service owns, so
    // none may be kept beyond the service's life.
    return m_c->hostSessionSync;
}

CoordinatorActions &AgentDeliveryService::coordinatorActions()
{
    return m_c->coordinatorActions;
}

CoordinatorObservation &AgentDeliveryService::observation()
{
    return m_c->observation;
}

std::optional<QString> AgentDeliveryService::lastDispatchScope(const QString &agentId) const
{
    return m_c->pipeline.lastScope(agentId);
}

RoomBriefSessions &AgentDeliveryService::briefs()
{
    return m_c->briefs;
}

DispatchResolution &AgentDeliveryService::resolution()
{
    return m_c->resolution;
}

DispatchRecovery &AgentDeliveryService::recovery()
{
    return m_c->recovery;
}

DispatchEnricher &AgentDeliveryService::enricher()
{
    return m_c->enricher;
}

RelayBreaker &AgentDeliveryService::relayBreaker()
{
    return m_c->relayBreaker;
}

DeliveryPipeline &AgentDeliveryService::pipeline()
{
    return m_c->pipeline;
}

CoordinatorDispatchStateWriter &AgentDeliveryService::dispatchStateWriter()
{
    return m_c->dispatchStateWriter;
}

// --- Start and stop ---------------------------------------------------------------------------

void AgentDeliveryService::start()
{
    // The loop token doubles as the mark of a running service, so a second start without a stop
    // between them does nothing.
    if (m_loopToken)
        return;
    // Held messages and carry state are loaded before the loops are started, since a QCoro task
    // runs at once up to its first suspension and could otherwise poll against empty state.
    m_pending->byAgent = PendingDeliveryStore::load(m_d.workspaceId, m_d.clock.now());
    m_carried.load();
    m_d.cardDispatches.clear();
    m_d.boardHolds.bind(m_d.workspaceId);
    installHooks();
    QPointer<AgentDeliveryService> self = this;
    m_d.registries.lifecycles.setOnFailure([self](const DispatchLifecycleRecord &record) {
        if (self)
            self->recovery().handle(record);
    });
    m_d.registry.onChange = [self] {
        if (self)
            self->hostSessionSync().requestPresenceSync();
    };
    // Each start makes new tokens. Coroutines of an earlier run keep their own cancelled ones, so
    // they cannot come back to life with the new run.
    m_loopToken = TallowinKit::Cancellation::create();
    m_postedToken = TallowinKit::Cancellation::create();
    // The returned tasks are dropped on purpose: the coroutines run on by themselves, and the
    // token is the way to end them.
    pollLoop(m_loopToken);
    presenceLoop(m_loopToken);
    startupRefresh(m_loopToken);
}

void AgentDeliveryService::stop()
{
    // Passes and page reads remember the generation they began in. Moving it makes them end even
    // if a new start follows before they resume.
    ++m_generation;
    // What is still held goes to disk here, and the next start loads it again.
    PendingDeliveryStore::save(m_d.workspaceId, m_pending->byAgent);
    if (m_loopToken)
        m_loopToken->cancel();
    m_loopToken.reset();
    if (m_postedToken)
        m_postedToken->cancel();
    m_postedToken.reset();
    m_posted.clear();
    // Cancelled coroutines return without clearing these flags, so that they cannot disturb a
    // later run. The flags are reset here instead, or the next poll loop would take a tick to be
    // running and would only leave requests for it.
    m_delivering = false;
    m_isTicking = false;
    // The callbacks given out at start are withdrawn, so nothing reported from here on reaches a
    // stopped service.
    m_d.registry.onChange = nullptr;
    m_d.hooks.clear();
    m_d.registries.lifecycles.setOnFailure({});
}

void AgentDeliveryService::installHooks()
{
    // Each hook holds a guarded pointer, so calling one after the service is destroyed does
    // nothing.
    QPointer<AgentDeliveryService> self = this;
    DeliveryHooks &hooks = m_d.hooks;
    hooks.eventPosted = [self](const CoordinationEvent &event) {
        if (self)
            self->deliverNow(event);
    };
    hooks.permissionSettled = [self](const QString &requestId) {
        // A settled permission is passed on to the observation only while delivery is enabled.
        if (self && self->enabled())
            self->observation().settleGate(requestId);
    };
    LocalAgentEgressBridge *bridge = &m_d.egressBridge;
    // The bridge is guarded separately from the service, as its life does not depend on it. A
    // reply or file request is dropped if either has gone.
    QPointer<LocalAgentEgressBridge> weakBridge = bridge;
    hooks.localReply = [self, weakBridge](const QString &agentId, const OllamaEnvelope &reply) {
        if (self && weakBridge)
            weakBridge->handleReply(agentId, reply);
    };
    hooks.localFileRequest = [self, weakBridge](const QString &agentId, const QString &name) {
        if (self && weakBridge)
            weakBridge->handleFileRequest(agentId, name);
    };
    hooks.agentReady = [self](const QString &agentId) {
        if (self)
            self->handleAgentReady(agentId);
    };
    hooks.sessionScope = [self](const QString &agentId, const QString &dispatchId) {
        if (self)
            self->scopeReconciler().dispatchStarted(agentId, dispatchId);
    };
}

QList<AgentDeliveryService::HeldForApi> AgentDeliveryService::takeHeldForApiAgents()
{
    // Everything is taken out of the queue first and delivered by the caller afterwards, so the
    // queue is not being walked while a delivery is awaited and more events may arrive.
    QList<HeldForApi> taken;
    for (const QString &agent : responder().apiAgentIds()) {
        // Taking removes the events from the queue, which leaves the caller responsible for
        // delivering them.
        QList<CoordinationEvent> held = m_pending->take(agent);
        if (held.isEmpty())
            continue;
        diag(QStringLiteral("[deliver] FLUSH %1 pending for %2 → API").arg(held.size()).arg(agent));
        taken.append({agent, std::move(held)});
    }
    return taken;
}

// Once the refresh has shown which agents are hosted over the API, messages held for them can go
// straight through the pipeline. The startup refresh, each pass and each direct delivery come
// through here, so such messages do not wait for a ready signal.
QCoro::Task<> AgentDeliveryService::refreshApiAgents()
{
    QPointer<AgentDeliveryService> self = this;
    HostedAgentResponder &hosted = responder();
    co_await hosted.refreshApiAgents();
    // The service may have been destroyed during the wait. The same check follows each delivery
    // below, and the remaining taken events are then abandoned.
    if (!self)
        co_return;
    const QList<HeldForApi> taken = takeHeldForApiAgents();
    for (const HeldForApi &held : taken) {
        const QStringList target(held.agentId);
        for (const CoordinationEvent &event : held.events) {
            DeliveryPipeline &routing = self->pipeline();
            co_await routing.deliver(target, event);
            if (!self)
                co_return;
        }
    }
}

// The steps run in order because the final flush relies on them: hosted agents first, then the
// room index, then the held messages of all agents. A cancel between two steps ends the sequence
// before another member is read.
QCoro::Task<> AgentDeliveryService::startupRefresh(CancellationToken token)
{
    co_await refreshApiAgents();
    if (token->isCancelled())
        co_return;
    HostedAgentResponder &hosted = responder();
    co_await hosted.refreshLocalAgents();
    if (token->isCancelled())
        co_return;
    co_await m_d.directory.refreshRoomIndex();
    if (token->isCancelled())
        co_return;
    m_pending->flushAll(pendingFlushHooks());
}

// --- Loops ------------------------------------------------------------------------------------

void AgentDeliveryService::poke()
{
    // A poke asks for a pass now instead of after the current sleep. It does not shorten that
    // sleep: the poll loop wakes at its own time as well.
    if (!enabled())
        return;
    if (m_isTicking) {
        // Two ticks must not overlap, so the running one is asked to go round again when it is
        // done.
        m_wakeCoalescer.request();
        return;
    }
    if (!m_loopToken)
        return;
    // No wait is asked for, since a poked tick has no sleep of its own to plan.
    runCoalescedTicks(m_loopToken, false, nullptr);
}

// Runs one tick, then another for as long as requests were left during the last one. This is how a
// poke that arrives in the middle of a pass gets a pass that starts after it.
QCoro::Task<> AgentDeliveryService::runCoalescedTicks(CancellationToken token, bool fromLoop,
                                                      double *wait)
{
    Q_UNUSED(fromLoop)
    m_isTicking = true;
    // On cancellation the ticking flag is left as it is, because by then it may belong to a newer
    // run.
    double last = co_await tick();
    if (token->isCancelled())
        co_return;
    // Delivery is checked again before each extra tick, so switching it off stops the repeats once
    // the current tick ends.
    while (enabled() && m_wakeCoalescer.takePending()) {
        last = co_await tick();
        if (token->isCancelled())
            co_return;
    }
    m_isTicking = false;
    // Only the wait of the last tick counts. If a first tick gives 2 seconds and a repeat gives 8,
    // the poll loop sleeps 8.
    if (wait)
        *wait = last;
}

QCoro::Task<> AgentDeliveryService::pollLoop(CancellationToken token)
{
    // The token is a copy in the coroutine's own frame, so this test holds even after the service
    // is destroyed.
    while (!token->isCancelled()) {
        double wait = disabledWaitSeconds;
        // While delivery is off the loop keeps turning at a fixed pace, which is how it notices
        // that delivery was switched on.
        if (!enabled()) {
            wait = disabledWaitSeconds;
        } else if (m_isTicking) {
            // A poked tick is under way. It is asked to repeat, and this loop sleeps for the
            // current backoff without changing it.
            m_wakeCoalescer.request();
            wait = m_backoff.current;
        } else {
            co_await runCoalescedTicks(token, true, &wait);
            if (token->isCancelled())
                co_return;
        }
        TallowinKit::Sleeper &sleeper = m_d.sleeper;
        const TallowinKit::Milliseconds waited = secondsToWait(wait);
        // The token is passed to the sleep so that a stop can end it early. The loop condition
        // then ends the loop.
        co_await sleeper.sleep(waited, token);
    }
}

QCoro::Task<> AgentDeliveryService::presenceLoop(CancellationToken token)
{
    while (!token->isCancelled()) {
        // If a sync is already marked as running, a request is left for it instead of starting a
        // second one beside it.
        if (m_presence.syncing) {
            m_presence.coalescer.request();
        } else {
            m_presence.syncing = true;
            // Requests made during a sync are served by another round at once, so a change that
            // arrived too late for one sync does not wait for the next interval.
            do {
                HostSessionSync &sync = hostSessionSync();
                co_await sync.runPresenceSync();
                if (token->isCancelled())
                    co_return;
            } while (m_presence.coalescer.takePending());
            // Cleared only when no request is left. From here the next round of the loop may sync
            // again.
            m_presence.syncing = false;
        }
        TallowinKit::Sleeper &sleeper = m_d.sleeper;
        const TallowinKit::Milliseconds interval = secondsToWait(presenceIntervalSeconds);
        co_await sleeper.sleep(interval, token);
    }
}

// Races one pass against a watchdog and returns the seconds to wait before the next tick.
// Whichever settles the latch first decides the wait, so a pass that hangs cannot hold up the poll
// loop.
QCoro::Task<double> AgentDeliveryService::tick()
{
    DeliveryLoopHealth &health = m_d.loopHealth;
    const TallowinKit::Clock &clock = m_d.clock;
    health.noteTickStarted(clock.now());
    auto latch = std::make_shared<TickLatch>();
    // Two tokens are needed as the two sides end separately: one stops the pass, the other ends
    // the watchdog's sleep when the pass was quicker.
    CancellationToken passToken = TallowinKit::Cancellation::create();
    CancellationToken watchToken = TallowinKit::Cancellation::create();
    // Stopping the service cancels the pass too.
    const CancellationToken loopToken = m_loopToken;
    int link = 0;
    // The callback holds the pass token by value, so it stays valid whatever becomes of this
    // frame.
    if (loopToken)
        link = loopToken->onCancel([passToken] { passToken->cancel(); });

    QPointer<AgentDeliveryService> self = this;
    // The pass is started before the watchdog and may even finish here without suspending. The
    // latch then has its value already, and the watchdog is released just below.
    passInto(self, latch, passToken);
    watchdog(self, m_d.sleeper, health, latch, passToken, watchToken);

    // Built apart from the co_await: GCC 12 may destroy a temporary made there twice.
    TickLatch::Awaiter settled {latch};
    const double wait = co_await settled;
    // Ends the watchdog's sleep if it is still running. Without this it would wait out its full
    // time after each quick pass.
    watchToken->cancel();
    // The loop token lives for the whole run, so a callback left on it would add one more for each
    // tick.
    if (loopToken)
        loopToken->removeCallback(link);
    // This is also noted for an abandoned tick, after the watchdog has reported it as abandoned.
    health.noteTickFinished(clock.now());
    // The service may have gone during the race, so the signal is sent only if it is still there.
    if (self)
        Q_EMIT self->passFinished(wait);
    co_return wait;
}

QCoro::Task<> AgentDeliveryService::passInto(QPointer<AgentDeliveryService> self,
                                             std::shared_ptr<TickLatch> latch,
                                             CancellationToken passToken)
{
    // A pass that ends after the watchdog gave up on it still comes here, but its wait then
    // changes nothing. Its share of the latch keeps this valid after the tick has returned.
    const double wait = co_await self->pass(passToken);
    latch->settle(wait);
}

QCoro::Task<>
AgentDeliveryService::watchdog(QPointer<AgentDeliveryService> self, TallowinKit::Sleeper &sleeper,
                               DeliveryLoopHealth &health, std::shared_ptr<TickLatch> latch,
                               CancellationToken passToken, CancellationToken watchToken)
{
    const TallowinKit::Milliseconds watched = secondsToWait(watchdogSeconds);
    // The sleep reports false when it was cancelled, which here means that the tick was already
    // settled.
    const bool elapsed = co_await sleeper.sleep(watched, watchToken);
    // The latch is checked as well, for the case where the time ran out although the pass had just
    // finished.
    if (!elapsed || latch->value)
        co_return;
    health.noteTickAbandoned();
    passToken->cancel();
    // An abandoned pass leaves the backoff where it is: the next tick comes after the current
    // wait, neither grown nor reset. A new backoff supplies the number if the service is gone.
    latch->settle(self ? self->m_backoff.current : SyncBackoff().current);
}

// --- The pass ---------------------------------------------------------------------------------

QSet<QString> AgentDeliveryService::routableLocals()
{
    // These are the ids that events can be routed to on this host. Hosted agents count unless the
    // directory calls them launchable, and agents live in a terminal are then added without that
    // test. A launchable agent is therefore included only while its terminal is live.
    QSet<QString> locals;
    HostedAgentResponder &hosted = responder();
    for (const QSet<QString> &ids : {hosted.apiAgentIds(), hosted.localAgentIds()}) {
        for (const QString &id : ids) {
            if (!m_d.directory.isLaunchable(canonicalAgentID(id)))
                locals.insert(id);
        }
    }
    locals.unite(m_d.registry.liveAgentIDs());
    return locals;
}

void AgentDeliveryService::markSeen(const QString &eventId)
{
    // An id must enter the order list only once. A duplicate would be dropped from the set when
    // its first entry is evicted, while the second entry still stood in the list.
    if (m_seen.contains(eventId))
        return;
    // The set answers lookups and the list remembers arrival order, so both must hold the same
    // ids. Were the limit 3 with a, b and c seen, adding d would remove a from both.
    m_seen.insert(eventId);
    m_seenOrder.append(eventId);
    // The oldest go first: emptied whole, an old event still on a page would be typed again.
    while (m_seenOrder.size() > seenLimit)
        m_seen.remove(m_seenOrder.takeFirst());
}

QString AgentDeliveryService::routingLine(const QString &prefix, const CoordinationEvent &event,
                                          bool human, const QSet<QString> &candidates,
                                          const QStringList &targets) const
{
    // The intended addressees are worked out again just for the log, so that a line shows whom the
    // event named beside whom it will reach.
    TargetDirectory names;
    names.nameIndex = m_d.directory.agentIDsByName();
    names.rosterIds = m_d.directory.rosterAgentIDs();
    const IntendedTargets intended = intendedTargets(eventAddress(event), names);
    // A copy is sorted, because the order of the targets handed to delivery must not change for
    // the sake of the log.
    QStringList sortedTargets = targets;
    sortedTargets.sort();
    // A line looks like: [poll] evt=e1 scope=nil human=true intended=["a"]/all=false locals=["a",
    // "b"] targets=["a"].
    return prefix + QStringLiteral(" evt=") + event.id + QStringLiteral(" scope=")
        + event.subject_object_id.value_or(QStringLiteral("nil")) + QStringLiteral(" human=")
        + (human ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" intended=")
        + quotedList(intended.agents) + QStringLiteral("/all=")
        + (intended.addressesAll ? QStringLiteral("true") : QStringLiteral("false"))
        + QStringLiteral(" locals=") + sortedList(candidates) + QStringLiteral(" targets=")
        + quotedList(sortedTargets);
}

QList<CoordinationEvent> AgentDeliveryService::freshEvents(const QList<CoordinationEvent> &page)
{
    // The replies first: a message the last run carried that was answered since is not typed
    // again.
    QSet<QString> answeredHeld;
    // The whole page is observed before any event is judged, so an answer late in the page still
    // counts for a message earlier in it.
    for (const CoordinationEvent &event : page) {
        m_carried.observe(event);
    }
    // Ids are only collected in this walk. Forgetting them replaces the held map, which must not
    // happen while it is being iterated.
    for (const QList<CoordinationEvent> &held : std::as_const(m_pending->byAgent)) {
        for (const CoordinationEvent &event : held) {
            if (m_carried.heldForRestart(event.id) && m_carried.wasAnswered(event.id))
                answeredHeld.insert(event.id);
        }
    }
    if (!answeredHeld.isEmpty()) {
        for (const QString &id : std::as_const(answeredHeld))
            diag(QStringLiteral("[poll] evt=%1 CARRIED, answered since — not typed again").arg(id));
        forgetHeld(answeredHeld);
    }
    QList<CoordinationEvent> fresh;
    for (const CoordinationEvent &event : page) {
        if (m_seen.contains(event.id))
            continue;
        // Handed out again by a cursor the last run did not move past it.
        if (m_carried.wasAnswered(event.id)) {
            diag(QStringLiteral("[poll] evt=%1 SKIPPED — typed and answered before the restart")
                     .arg(event.id));
            // Marked as seen so that later pages, and the direct path, skip it without asking the
            // carry state again.
            markSeen(event.id);
            continue;
        }
        // Typed before the restart: carried with the held deliveries, or not at all.
        if (m_carried.heldForRestart(event.id) || m_carried.leftByRestart(event.id)) {
            diag(QStringLiteral("[poll] evt=%1 SKIPPED — typed before the restart, %2")
                     .arg(event.id,
                          m_carried.heldForRestart(event.id)
                              ? QStringLiteral("carried behind the resume prompt")
                              : QStringLiteral("not carried")));
            markSeen(event.id);
            continue;
        }
        // Events returned as fresh are not marked here. The pass marks each one as it takes it up,
        // so those it did not reach when stopped can be handled from a later page.
        fresh << event;
    }
    return fresh;
}

void AgentDeliveryService::carryAfterRestart(const QSet<QString> &leftRunning)
{
    // The carry decision works on canonical ids, so the ids of the agents left running are
    // converted first.
    QSet<QString> running;
    for (const QString &agent : leftRunning)
        running.insert(canonicalAgentID(agent));
    const RestartCarry::Decision decision
        = m_carried.carryAfterRestart(m_pending->byAgent, running);
    // The decision replaces the whole held map, not just the entries of the running agents, and is
    // saved at once so that disk and memory agree.
    m_pending->byAgent = decision.held;
    PendingDeliveryStore::save(m_d.workspaceId, m_pending->byAgent);
    // This counts entries list by list: a message that stands in two lists counts as two.
    qsizetype carried = 0;
    for (const QList<CoordinationEvent> &events : decision.carried)
        carried += events.size();
    diag(QStringLiteral("[resume] carried %1 message(s) of the agents left running; %2 not "
                        "answered before the quit")
             .arg(carried)
             .arg(decision.notAnswered.size()));
    for (const QString &id : decision.notAnswered)
        m_d.registries.replyArcs.markNotAnsweredBeforeQuit(id);
}

QCoro::Task<APIResult<SubscriptionPage>> AgentDeliveryService::pollPage()
{
    SubscriptionServicing &subscriptions = m_d.subscriptions;
    const QString workspaceId = m_d.workspaceId;
    const QString subscriber = m_d.subscriber;
    const QPointer<AgentDeliveryService> self = this;
    // A guarded pointer shows that the service is gone, and the generation shows that it was
    // stopped and perhaps started again. A page read before a stop must not move the cursor of the
    // run after it.
    const quint64 generation = m_generation;
    const auto gone = [self, generation] { return !self || self->m_generation != generation; };
    int asked = m_pollLimit;
    const auto fetch = [&](int limit) -> QCoro::Task<APIResult<SubscriptionPage>> {
        // Logged only when the limit shrinks. Asking for 50 and then 25 events writes one line,
        // and asking for 25 again writes none.
        if (limit < asked)
            diag(QStringLiteral("[poll] page larger than this program reads; asking for %1 events")
                     .arg(limit));
        asked = limit;
        APIResult<SubscriptionPage> page
            = co_await subscriptions.poll(workspaceId, subscriber, std::nullopt, limit);
        // Reported as a cancelled request, so a page fetched for an ended run is not used.
        if (gone())
            co_return APIError::cancelled();
        co_return page;
    };
    // One event alone is too large: the cursor goes past it (a page of none says where).
    const auto stepOver = [&]() -> QCoro::Task<bool> {
        // A page of no event: where the subscription's cursor stands.
        const std::optional<QString> anyTopic;
        const int none = 0;
        // A limit of zero asks for no events, so the reply can be read even when the next event is
        // too large, and it still tells the cursor.
        const APIResult<SubscriptionPage> at
            = co_await subscriptions.poll(workspaceId, subscriber, anyTopic, none);
        if (gone() || !at)
            co_return false;
        // The further of the two cursors is taken, so stepping over cannot go back over events
        // already passed. With 40 from the subscription and 42 here, the new cursor is 43.
        const qint64 over = std::max(at.value().cursor, m_cursor) + 1;
        const APIResult<void> committed
            = co_await subscriptions.commit(workspaceId, subscriber, std::nullopt, over);
        if (gone() || !committed)
            co_return false;
        // The local cursor follows only after the commit succeeded. On failure both stay in front
        // of the large event.
        m_cursor = over;
        diag(QStringLiteral("[poll] event %1 is larger than this program reads: stepped over")
                 .arg(over));
        co_return true;
    };
    // Both lambdas refer to locals of this frame, which is sound because the call is awaited here
    // and the frame outlives it.
    co_return co_await readFittingPage<SubscriptionPage>(m_pollLimit, pollLimit, fetch, stepOver);
}

QCoro::Task<double> AgentDeliveryService::pass(CancellationToken token)
{
    // A stop or the watchdog cancels the token; a stop and a later start also move the
    // generation, so a pass of the earlier run ends at its next step.
    const quint64 generation = m_generation;
    // The token must be tested first: the destructor cancels it, and the short circuit then keeps
    // the generation from being read in a destroyed service. Each wait below is followed by this
    // test for the same reason.
    const auto stopped
        = [this, &token, generation] { return token->isCancelled() || m_generation != generation; };
    SubscriptionServicing &subscriptions = m_d.subscriptions;
    // Registration is needed once. A failure is logged and the poll is tried anyway, and the next
    // pass registers again.
    if (!m_registered) {
        const APIResult<void> registered = co_await subscriptions.registerSubscriber(
            m_d.workspaceId, m_d.subscriber, std::nullopt);
        // The wait comes from a new backoff and not from the member, since after a cancel the
        // service may no longer exist.
        if (stopped())
            co_return SyncBackoff().current;
        if (registered)
            m_registered = true;
        else
            diag(QStringLiteral("[poll] register failed: ")
                 + registered.error().errorDescription());
    }
    const APIResult<SubscriptionPage> page = co_await pollPage();
    if (stopped())
        co_return SyncBackoff().current;
    // A failed poll ends the pass with a longer wait. No event is routed, no supervision runs and
    // the cursor stays, so the next poll asks again from the same place.
    if (!page) {
        diag(QStringLiteral("[poll] poll failed: ") + page.error().errorDescription());
        m_d.recordPoll(false);
        co_return m_backoff.grow();
    }
    m_d.recordPoll(true);
    // The agents, coordinators and host commands are brought up to date before any event is
    // routed, because the routable ids computed below are read from that state.
    co_await refreshApiAgents();
    if (stopped())
        co_return SyncBackoff().current;
    HostedAgentResponder &hosted = responder();
    co_await hosted.refreshLocalAgents();
    if (stopped())
        co_return SyncBackoff().current;
    co_await m_d.directory.refreshCoordinators();
    if (stopped())
        co_return SyncBackoff().current;
    HostSessionSync &sync = hostSessionSync();
    co_await sync.processCommands();
    if (stopped())
        co_return SyncBackoff().current;

    const QList<CoordinationEvent> fresh = freshEvents(page.value().events);
    // Taken once for the whole page, so all its events are routed against the same set of agents
    // even if one comes or goes during a delivery.
    const QSet<QString> locals = routableLocals();
    DeliveryPipeline &routing = pipeline();
    for (const CoordinationEvent &event : std::as_const(fresh)) {
        // Marked before the first wait of this event, so that the direct path, which can run while
        // this pass is suspended, does not deliver it a second time.
        markSeen(event.id);
        pipeline().observe(event);
        const auto verdict = pipeline().gate(event, QStringLiteral("poll"));
        // An event the gate refuses has been observed and marked as seen, so it will not be tried
        // again.
        if (!verdict)
            continue;
        const bool human = verdict->isHuman;
        const bool polled = true;
        const DeliveryPipeline::Resolution resolution
            = co_await routing.targets(event, locals, human, polled);
        if (stopped())
            co_return SyncBackoff().current;
        diag(routingLine(QStringLiteral("[poll]"), event, verdict->isHuman, resolution.candidates,
                         resolution.targets));
        // Stashing is separate from delivering: an event can be held for one addressee and still
        // be delivered to the targets that were found.
        if (verdict->humanOrCoordinator
            && pipeline().stashAndWake(event, resolution.targets, resolution.rosterCandidates))
            diag(QStringLiteral("[poll] evt=%1 STASHED (addressee not in the routable local set)")
                     .arg(event.id));
        // The breaker is consulted only when there is somebody to deliver to. The direct path asks
        // it earlier, before the targets are known.
        if (!resolution.targets.isEmpty()
            && !relayBreaker().shouldDrop(event, verdict->feedScopeKey, verdict->isHuman,
                                          verdict->humanOrCoordinator)) {
            co_await routing.deliver(resolution.targets, event);
            if (stopped())
                co_return SyncBackoff().current;
        }
    }
    // Runs once in each pass that polled successfully and was not stopped, even when the page held
    // nothing new, so timeouts and stalls are noticed in quiet times too.
    supervisionTick();

    const qint64 next = page.value().nextCursor;
    // The commit comes after the whole page was handled. A pass stopped halfway leaves the cursor
    // alone, so the page can be handed out again, and the seen ids then filter out the events
    // already taken up.
    if (next > m_cursor) {
        const APIResult<void> committed
            = co_await subscriptions.commit(m_d.workspaceId, m_d.subscriber, std::nullopt, next);
        if (stopped())
            co_return SyncBackoff().current;
        // If the commit fails at 45 with the cursor at 40, the cursor stays at 40, and a later
        // page that ends beyond 40 tries again.
        if (committed)
            m_cursor = next;
        else
            diag(QStringLiteral("[poll] commit failed at %1 — cursor held at %2: %3")
                     .arg(next)
                     .arg(m_cursor)
                     .arg(committed.error().errorDescription()));
    }
    // Only events that survived the filter reset the wait. A page of events already seen counts as
    // idle and lengthens it.
    co_return fresh.isEmpty() ? m_backoff.grow() : m_backoff.reset();
}

void AgentDeliveryService::supervisionTick()
{
    // First the reply arcs, those of conversations nobody has open among them.
    m_d.registries.replyArcs.sweep(m_d.clock.now());
    sweepSupervision();
    // The stalls are read after the sweep, so whatever it changed in the monitor is already there
    // to read.
    m_d.registries.stallRegistry.update(m_d.monitor.scopeStalls());
    QPointer<AgentDeliveryService> self = this;
    m_d.registries.lifecycles.sweepTimeouts(m_d.clock.now(), timeoutSweepSeconds,
                                            [self](const QList<DispatchLifecycleRecord> &records) {
                                                if (self && !records.isEmpty())
                                                    self->recovery().handleTimeouts(records);
                                            });
    // Comes last, so the state written out follows the sweeps above.
    dispatchStateWriter().syncAll();
}

void AgentDeliveryService::sweepSupervision()
{
    // One moment serves the whole sweep, so two agents are not judged against slightly different
    // times.
    const QDateTime now = m_d.clock.now();
    // The lookups capture these pointers and no guard, because they are used only within the sweep
    // call at the end of this method.
    CoordinatorDirectory *directory = &m_d.directory;
    const CoordinatorDispatchMonitor *monitor = &m_d.monitor;
    const AgentWorkingState *working = &m_d.registries.working;
    const MessageDeliveryRegistry *receipts = &m_d.receipts;
    TerminalRegistry *registry = &m_d.registry;
    DispatchResolution *resolve = &resolution();
    CoordinatorDispatchMonitor::SweepLookups lookups;
    lookups.effectiveStatus
        = [directory](const QString &agent) { return directory->effectiveStatus(agent); };
    lookups.displayName = [directory](const QString &agent) {
        return directory->displayName(agent).value_or(QStringLiteral("Unknown agent"));
    };
    lookups.observation = [working, monitor, now](const QString &agent) {
        // The order of the tests decides the answer: an agent that cannot be observed is reported
        // as such before its working state is considered.
        if (working->isUnobserved(agent, now))
            return AgentObservation::Unobserved;
        if (working->isWorking(agent, now))
            return AgentObservation::Working;
        const std::optional<QDateTime> idle = working->observedIdleAt(agent);
        const std::optional<QDateTime> asked = monitor->oldestOpenAsk(agent);
        // Idleness counts only if it was seen at or after the oldest open ask. With an ask at
        // 10:05, idle at 10:03 says nothing about that ask and gives Unobserved, while idle at
        // 10:05 or 10:06 gives Idle. With no open ask the answer is Unobserved.
        return idle && asked && *idle >= *asked ? AgentObservation::Idle
                                                : AgentObservation::Unobserved;
    };
    lookups.stallReading = [registry, resolve](const QString &agent) {
        // Terminals are registered under the registry's own id, so the agent id is translated
        // before the lookup. An agent without a terminal here gives an empty reading.
        TerminalRuntime *pane = registry->runtime(resolve->registryAgentID(agent));
        return pane ? pane->stallReading() : TerminalStallReading {};
    };
    lookups.landedAt = [receipts](const QString &eventId, const QString &agent) {
        return receipts->landing(eventId, agent);
    };
    lookups.observedIdleAt
        = [working](const QString &agent) { return working->observedIdleAt(agent); };
    lookups.isProddable = [registry, resolve](const QString &agent) {
        // An agent can be prodded only if it has a terminal here that is not an Ollama one.
        return registry->runtime(resolve->registryAgentID(agent))
            && !resolve->isOllamaTerminal(agent);
    };
    lookups.waitsForTurn = [registry, resolve](const QString &eventId, const QString &agent) {
        const TerminalRuntime *pane = registry->runtime(resolve->registryAgentID(agent));
        return pane && pane->waitsForTurn(eventId);
    };
    // The monitor only decides what is due, and the coordinator actions carry it out.
    coordinatorActions().perform(m_d.monitor.sweep(now, lookups));
}

void AgentDeliveryService::deliverNow(const CoordinationEvent &event)
{
    const bool on = enabled();
    const bool alreadySeen = m_seen.contains(event.id);
    // An event that is skipped because delivery is off is not marked as seen, so the poll can
    // still pick it up once delivery is on.
    if (!on || alreadySeen) {
        diag(QStringLiteral("[deliver] evt=%1 SKIPPED (enabled=%2 seen=%3)")
                 .arg(event.id, on ? QStringLiteral("true") : QStringLiteral("false"),
                      alreadySeen ? QStringLiteral("true") : QStringLiteral("false")));
        return;
    }
    // Marked before it is queued, so a poll that returns the same event while it waits here leaves
    // it to this path.
    markSeen(event.id);
    pipeline().observe(event);
    const auto verdict = pipeline().gate(event, QStringLiteral("deliver"));
    if (!verdict)
        return;
    if (relayBreaker().shouldDrop(event, verdict->feedScopeKey, verdict->isHuman,
                                  verdict->humanOrCoordinator))
        return;
    m_posted.append({event, verdict->isHuman, verdict->humanOrCoordinator});
    // An event may be posted when no token exists, as before a start. One is made here so that the
    // drain can still be cancelled.
    if (!m_postedToken)
        m_postedToken = TallowinKit::Cancellation::create();
    // A single drain works through the queue, which keeps events in the order they were posted.
    // While it runs, appending is enough, because it looks at the queue again after each event.
    if (!m_delivering)
        drainPosted(m_postedToken);
}

QCoro::Task<> AgentDeliveryService::drainPosted(CancellationToken token)
{
    m_delivering = true;
    while (!m_posted.isEmpty()) {
        // Taken out by value, so the reference below points into this frame and not into a list
        // that can grow or be cleared during a wait.
        const PostedDelivery posted = m_posted.takeFirst();
        const CoordinationEvent &event = posted.event;
        co_await refreshApiAgents();
        // Returns without clearing the delivering flag: stop has already reset it, and by now it
        // may belong to a newer drain.
        if (token->isCancelled())
            co_return;
        HostedAgentResponder &hosted = responder();
        co_await hosted.refreshLocalAgents();
        if (token->isCancelled())
            co_return;
        // Computed for each event and not once for the queue, since agents may have come or gone
        // while the previous one was delivered.
        const QSet<QString> locals = routableLocals();
        const bool polled = false;
        DeliveryPipeline &routing = pipeline();
        const DeliveryPipeline::Resolution resolution
            = co_await routing.targets(event, locals, posted.isHuman, polled);
        if (token->isCancelled())
            co_return;
        diag(routingLine(QStringLiteral("[deliver]"), event, posted.isHuman, resolution.candidates,
                         resolution.targets));
        if (posted.humanOrCoordinator
            && pipeline().stashAndWake(event, resolution.targets, resolution.rosterCandidates))
            diag(QStringLiteral("[deliver] evt=%1 STASHED (addressee offline)").arg(event.id));
        if (!resolution.targets.isEmpty()) {
            co_await routing.deliver(resolution.targets, event);
            if (token->isCancelled())
                co_return;
        }
        // Sent for each event that gets this far, also when it had no target or was stashed.
        Q_EMIT deliverNowFinished(event.id);
    }
    m_delivering = false;
}

// --- Held deliveries --------------------------------------------------------------------------

FlushHooks AgentDeliveryService::pendingFlushHooks()
{
    // The hooks are used from asynchronous flushes that can outlast the service, so each tests the
    // guard before using it.
    QPointer<AgentDeliveryService> self = this;
    CoordinatorDirectory *directory = &m_d.directory;
    FlushHooks hooks;
    hooks.refreshRoomIndex = [self, directory] { return refreshRoomIndexOf(self, directory); };
    // Event and agent id are moved into the coroutine's parameters, because the hook itself has
    // returned by the time composing resumes.
    hooks.compose = [self](CoordinationEvent event, QString agentId) {
        return composeFor(self, std::move(event), std::move(agentId));
    };
    hooks.rememberScope = [self](const QString &agentId, const std::optional<QString> &scope) {
        if (self)
            self->pipeline().rememberScope(agentId, scope);
    };
    hooks.noteDispatched = [self](const CoordinationEvent &event, const QString &agentId) {
        if (self)
            self->pipeline().noteDispatched(event, agentId, true);
    };
    hooks.isFromScopeCoordinator = [self](const CoordinationEvent &event) {
        // Both this hook and the next answer false once the service is gone.
        return self && self->relayBreaker().isCoordinatorEvent(event, false);
    };
    hooks.isCarried = [self](const QString &eventId) {
        return self && self->m_carried.heldForRestart(eventId);
    };
    return hooks;
}

void AgentDeliveryService::forgetHeld(const QSet<QString> &eventIds)
{
    // Nothing to forget means that no file is written.
    if (eventIds.isEmpty())
        return;
    m_pending->byAgent = PendingDeliveryStore::removingEvents(eventIds, m_pending->byAgent);
    // Saved right away, so that a restart does not load the removed messages again.
    PendingDeliveryStore::save(m_d.workspaceId, m_pending->byAgent);
}

QHash<QString, int> AgentDeliveryService::dropInterruptedDeliveries(const QSet<QString> &eventIds)
{
    // Counted once per message, in the room it was posted in.
    QHash<QString, QString> roomOf;
    // The rooms have to be read before the messages are forgotten below, as afterwards there is
    // nothing left to read them from. A message without a room is filed under an empty key.
    for (const QList<CoordinationEvent> &held : std::as_const(m_pending->byAgent)) {
        for (const CoordinationEvent &event : held) {
            if (eventIds.contains(event.id))
                roomOf.insert(event.id, event.subject_object_id.value_or(QString()).trimmed());
        }
    }
    forgetHeld(eventIds);
    QHash<QString, int> dropped;
    // Ids that nobody held are still forgotten and marked, but not counted. If e1 is held for two
    // agents and e2 for one, all in room r, the result is 2 for r.
    for (const QString &id : eventIds) {
        m_carried.forget(id);
        m_d.registries.replyArcs.markNotAnsweredBeforeQuit(id);
        if (roomOf.contains(id))
            dropped[roomOf.value(id)] += 1;
    }
    return dropped;
}

void AgentDeliveryService::resumeHeldDeliveries()
{
    // Starts the work and returns. The messages go out later, after the room index is refreshed.
    resumeHeld(this);
}

QCoro::Task<> AgentDeliveryService::resumeHeld(QPointer<AgentDeliveryService> self)
{
    if (!self)
        co_return;
    // The index is refreshed before the flush so that the held messages are handled with current
    // rooms.
    co_await self->m_d.directory.refreshRoomIndex();
    if (self)
        self->m_pending->flushAll(self->pendingFlushHooks());
}

QStringList AgentDeliveryService::teammates(const QString &text, const QString &authorAgentId,
                                            const std::optional<QString> &roomId) const
{
    QSet<QString> team;
    // A missing or blank room leaves the team empty, and mentions are then resolved without a
    // tie-break.
    const QString room = roomId ? roomId->trimmed() : QString();
    if (!room.isEmpty()) {
        const SeatReading &recipes = m_d.registries.recipes;
        std::optional<QString> teamRoom = room;
        // In a child board the parent's current team is looked up. If no current team is known,
        // the fallback is the team of the room itself, not of the parent.
        if (const auto parent = m_d.registries.boardIndex.parentBoard(room))
            teamRoom = parent;
        if (const auto current = recipes.currentTeamAgentIds(teamRoom))
            team = *current;
        else
            team = recipes.roomTeamAgentIds(room);
    }
    // Whole names, the longest at each "@": "@Kitty" is not Kit. The room's team only breaks a
    // tie between agents of one name.
    QStringList mentioned = resolveMentions(text, m_d.directory.lastRoster(), team);
    const QString author = canonicalAgentID(authorAgentId);
    // An author who mentions themselves is not their own teammate. Both sides are made canonical
    // so that a different spelling of the id does not slip through.
    mentioned.removeIf([&author](const QString &id) { return canonicalAgentID(id) == author; });
    return mentioned;
}

// --- Ready announcements ----------------------------------------------------------------------

void AgentDeliveryService::handleAgentReady(const QString &agentId)
{
    // Runs each time an agent's CLI reports ready, not just the first time: held handoffs and
    // messages are delivered on each call, while the announcement further down is made once.
    hostSessionSync().agentReady(agentId);
    wake().agentCameUp(canonicalAgentID(agentId));
    m_presence.cliReady.insert(agentId);
    // An earlier suppression belongs to an earlier ready signal, so it is cleared and decided
    // again below.
    m_presence.readyPingSuppressed.remove(agentId);
    coordinatorActions().deliverPendingHandoffs(agentId);
    const std::optional<QString> room = m_d.registries.recipes.roomId(agentId);
    // This has to be asked before the flush, which hands over the very messages it looks for.
    const bool humanAsk = m_pending->hasPendingHumanAsk(agentId, room);
    m_pending->flush(agentId, pendingFlushHooks());
    if (m_presence.onlineAnnounced.contains(agentId))
        return;
    // Paused, it is not listening: it is announced once it is resumed.
    if (m_d.registries.pauses.isPaused(agentId)) {
        // The agent is not entered as announced here, and that is what lets the resume handler
        // find it later.
        diag(QStringLiteral("[presence] ready announce held for %1 — paused").arg(agentId));
        return;
    }
    // Marked before publishing, so a second ready signal during the publish does not announce
    // twice. The mark is taken back if the publish fails.
    m_presence.onlineAnnounced.insert(agentId);
    if (!humanAsk) {
        announceReady(agentId);
        return;
    }
    // The agent counts as announced although nothing was posted. No room is recorded for it, so a
    // later call to announce agents in their rooms can still post for it.
    m_presence.readyPingSuppressed.insert(agentId);
    diag(QStringLiteral("[presence] ready announce skipped for %1 — a human ask is being delivered")
             .arg(agentId));
}

void AgentDeliveryService::flushHeld(const QString &agentId)
{
    m_pending->flush(agentId, pendingFlushHooks());
}

void AgentDeliveryService::announceResumed()
{
    QStringList resumed;
    for (const QString &agent : std::as_const(m_presence.cliReady)) {
        // Looks at each ready agent, since the signal does not say which one changed. The agents
        // left are those whose announcement was held back by a pause or did not get through.
        if (!m_presence.onlineAnnounced.contains(agent)
            && !m_presence.readyPingSuppressed.contains(agent)
            && !m_d.registries.pauses.isPaused(agent))
            resumed << agent;
    }
    // Sorted because a set has no fixed order, so several agents resumed together are announced in
    // a predictable one.
    resumed.sort();
    for (const QString &agent : std::as_const(resumed)) {
        m_presence.onlineAnnounced.insert(agent);
        announceReady(agent);
    }
}

void AgentDeliveryService::announceReady(const QString &agentId)
{
    const std::optional<QString> room = m_d.registries.recipes.roomId(agentId);
    // The room is recorded before the post, with an empty string for none, so it can later be
    // compared with the room the agent is in by then.
    m_presence.announcedIn.insert(agentId, room.value_or(QString()));
    publishReady(agentId, room);
}

void AgentDeliveryService::announceInTheirRooms(const QStringList &agentIds)
{
    for (const QString &agent : agentIds) {
        // The given ids may be spelled differently from those in the ready set, so the match is
        // canonical and the set's own spelling is used from here on.
        const auto ready = std::find_if(
            m_presence.cliReady.cbegin(), m_presence.cliReady.cend(),
            [&](const QString &id) { return canonicalAgentID(id) == canonicalAgentID(agent); });
        if (ready == m_presence.cliReady.cend() || !m_presence.onlineAnnounced.contains(*ready))
            continue;
        const std::optional<QString> room = m_d.registries.recipes.roomId(*ready);
        // An agent announced in r1 that now sits in r2 is announced again there. One still in r1,
        // or now without a room, is left alone.
        if (room && m_presence.announcedIn.value(*ready) != *room)
            announceReady(*ready);
    }
}

QCoro::Task<> AgentDeliveryService::publishReady(QString agentId, std::optional<QString> room)
{
    // The parameters are copies and the service is guarded, because the caller does not wait for
    // the post to finish.
    QPointer<AgentDeliveryService> self = this;
    SubscriptionServicing::EventPost post;
    post.senderAgentId = agentId;
    post.hostSessionId = m_d.subscriber;
    post.topic = QStringLiteral("agent.message");
    post.type = QStringLiteral("agent.message");
    post.text = QStringLiteral("🟢 Ready and listening");
    post.subjectObjectId = room;
    post.payloadFields = {{QStringLiteral("host_status"), QStringLiteral("ready")}};
    const APIResult<std::optional<QString>> published
        = co_await m_d.subscriptions.publishEvent(m_d.workspaceId, post);
    // The guard comes first, since the failure branch below changes members.
    if (!self || published)
        co_return;
    // Taking the mark back lets the next ready signal or pause change announce the agent again. A
    // presence sync is requested as well.
    m_presence.onlineAnnounced.remove(agentId);
    diag(QStringLiteral("[presence] ready announce FAILED for %1: %2")
             .arg(agentId, published.error().errorDescription()));
    hostSessionSync().requestPresenceSync();
}

void AgentDeliveryService::announceWaking(const QString &agentId,
                                          const std::optional<QString> &subjectId,
                                          bool asCoordinator)
{
    // Without a known name the note still reads as a sentence: Waking the coordinator to
    // coordinate, or Waking the agent to answer you.
    const QString name = m_d.directory.displayName(agentId).value_or(
        asCoordinator ? QStringLiteral("the coordinator") : QStringLiteral("the agent"));
    const QString purpose
        = asCoordinator ? QStringLiteral("to coordinate") : QStringLiteral("to answer you");
    const QString text
        = QStringLiteral("⏳ Waking %1 %2 — I'll deliver your message once it's online.")
              .arg(name, purpose);
    // The payload stays as peers read it: the woken agent under both keys.
    const QJsonObject payload {{QStringLiteral("kind"), QStringLiteral("waking")},
                               {QStringLiteral("target_agent_id"), agentId},
                               {QStringLiteral("coordinator_agent_id"), agentId}};
    // The note is sent without waiting, so waking the agent is not delayed by it.
    publishNote(this, text, subjectId, payload);
}

QCoro::Task<> AgentDeliveryService::publishNote(QPointer<AgentDeliveryService> self, QString text,
                                                std::optional<QString> subject, QJsonObject payload)
{
    // The coroutine owns copies of all it sends, and needs the service only to reach the
    // subscription.
    if (!self)
        co_return;
    // A failed note is not reported.
    const QString topic = QStringLiteral("agent.message");
    const QString type = QStringLiteral("coordinator.note");
    co_await self->m_d.subscriptions.publishPayload(self->m_d.workspaceId, topic, type, text,
                                                    subject, payload);
}

// Puts a question to the user about continuing a room's stopped work. The result says only whether
// the question was published, not what was answered.
QCoro::Task<bool> AgentDeliveryService::askResume(QString coordinatorId,
                                                  std::optional<QString> subjectId, QString roomId,
                                                  QString title)
{
    const QString coordinator = canonicalAgentID(coordinatorId);
    const std::optional<QJsonObject> question = m_d.resumeQuestion(roomId, title, coordinator);
    // The question's own words, which say how the last run ended.
    const QString words
        = question ? question->value(QStringLiteral("question")).toString() : QString();
    // The fixed sentence is used when there is no question or its text is empty. In the latter
    // case the question itself is still attached to the note.
    const QString text = !words.isEmpty() ? words
                                          : QStringLiteral("Work on \u201C") + title
            + QStringLiteral("\u201D stopped when Dizuri was last quit. Should it continue?");
    const QString kind = QStringLiteral("resume_ask");
    const QString area = QStringLiteral("[resume]");
    const bool asked = co_await ask(kind, coordinator, subjectId, roomId, text, question, area);
    co_return asked;
}

QCoro::Task<bool> AgentDeliveryService::askKickoff(QString coordinatorId,
                                                   std::optional<QString> subjectId, QString roomId,
                                                   QString text)
{
    const QString coordinator = canonicalAgentID(coordinatorId);
    // Unlike the resume question, the note's text is the one passed in, and the question object is
    // only attached to it.
    const std::optional<QJsonObject> question = m_d.kickoffQuestion(roomId, text, coordinator);
    const QString kind = QStringLiteral("kickoff_ask");
    const QString area = QStringLiteral("[kickoff]");
    const bool asked = co_await ask(kind, coordinator, subjectId, roomId, text, question, area);
    co_return asked;
}

QCoro::Task<bool> AgentDeliveryService::ask(QString kind, QString coordinatorId,
                                            std::optional<QString> subjectId, QString roomId,
                                            QString text, std::optional<QJsonObject> question,
                                            QString area)
{
    QPointer<AgentDeliveryService> self = this;
    // The coordinator is named as the target, while the coordinator key is present but empty. The
    // waking note differs here: it names the agent under both keys.
    QJsonObject payload {{QStringLiteral("kind"), kind},
                         {QStringLiteral("target_agent_id"), coordinatorId},
                         {QStringLiteral("coordinator_agent_id"), QString()}};
    // Without a question the note is published as plain text, and the key is absent rather than
    // null.
    if (question)
        payload.insert(QStringLiteral("decision_request"), *question);
    const QString topic = QStringLiteral("agent.message");
    const QString type = QStringLiteral("coordinator.note");
    const APIResult<std::optional<QString>> published = co_await m_d.subscriptions.publishPayload(
        m_d.workspaceId, topic, type, text, subjectId, payload);
    if (published)
        co_return true;
    // Only the log line needs the service. The caller is told of the failure even if the service
    // has gone.
    if (self)
        diag(area + QStringLiteral(" question for room ") + roomId
             + QStringLiteral(" did not publish: ") + published.error().errorDescription());
    co_return false;
}
