/*
 * Keeps events for agents that cannot take them yet and types them into the agent's pane later.
 * The shared state is `byAgent`: `stash` and `stashBehind` add to it, `take` and `runFlush` remove
 * from it, and each change is written through to the workspace's file by the pure map functions of
 * the store. `flush` finds the live pane, marks the agent in `m_flushing` and starts `runFlush`, a
 * coroutine that works through a sorted snapshot and can suspend between events. An event that
 * cannot go yet is left in `byAgent` for a later flush. The queue does not load the file itself,
 * so `byAgent` has to be filled from outside.
 */
#include "pending_delivery.h"

#include "event_payload.h"

#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/event_targets.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "coordination/ports/room_board_index.h"
#include "coordination/supervision/board_hold_registry.h"
#include "discussion/message_delivery_registry.h"
#include "foundation/agent_id.h"
#include "foundation/app_paths.h"
#include "foundation/snapshot_file.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/iso8601_date_parser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

using TallowinKit::CoordinationEvent;

// When the subject and the payload room are the same id, it is listed twice; the callers here only
// test for membership or emptiness, so that changes nothing for them.
QStringList deliveryScopeKeys(const CoordinationEvent &event)
{
    QStringList keys;
    if (event.subject_object_id) {
        const QString subject = event.subject_object_id->trimmed();
        if (!subject.isEmpty())
            keys << subject;
    }
    if (const auto room = payloadRoomID(event))
        keys << *room;
    return keys;
}

// One match is enough: an event whose subject is running but whose payload room is in `held` still
// counts as stopped. An event with no scope is never stopped.
bool isBoardStopped(const CoordinationEvent &event, const QSet<QString> &held)
{
    if (held.isEmpty())
        return false;
    const QStringList keys = deliveryScopeKeys(event);
    return std::any_of(keys.begin(), keys.end(),
                       [&held](const QString &key) { return held.contains(key); });
}

namespace PendingDeliveryStore {

namespace {

// Used for both writing and reading, so changing it makes files saved earlier unreadable to
// `load`.
const QString byAgentKey = QStringLiteral("byAgent");

struct AgentEntry
{
    QString agent;
    QList<CoordinationEvent> events;
};

} // namespace

QString filePath(const QString &workspaceId)
{
    return AppPaths::idFile(QStringLiteral("pending-delivery"), workspaceId);
}

void save(const QString &workspaceId, const HeldDeliveries &byAgent)
{
    const QString path = filePath(workspaceId);
    if (byAgent.isEmpty()) {
        QFile::remove(path);
        return;
    }
    SnapshotFile::write(path, schemaVersion, byAgentKey, toJson(byAgent),
                        SnapshotFile::Privacy::OwnerOnly);
}

// The keys are written as they stand in the map, so they come back from `fromJson` as canonical
// ids only if they went in that way.
QJsonObject toJson(const HeldDeliveries &byAgent)
{
    QJsonObject agents;
    for (auto it = byAgent.cbegin(); it != byAgent.cend(); ++it) {
        QJsonArray events;
        for (const CoordinationEvent &event : it.value())
            events.append(event.toJson());
        agents.insert(it.key(), events);
    }
    return agents;
}

HeldDeliveries fromJson(const QJsonObject &object)
{
    HeldDeliveries byAgent;
    for (auto it = object.begin(); it != object.end(); ++it) {
        QList<CoordinationEvent> events;
        // A value that is not an array converts to an empty one, so that agent ends up with no
        // events and is left out below.
        for (const QJsonValue &value : it.value().toArray()) {
            if (auto event = CoordinationEvent::fromJson(value))
                events << *event;
        }
        if (!events.isEmpty())
            byAgent.insert(it.key(), events);
    }
    return byAgent;
}

HeldDeliveries load(const QString &workspaceId, const QDateTime &now)
{
    const QString path = filePath(workspaceId);
    const auto contents = SnapshotFile::read(path, byAgentKey);
    if (!contents || contents->schemaVersion != schemaVersion || !contents->payload.isObject())
        return {};
    // Age is judged after decoding, against the `now` passed in, so time spent with the app closed
    // counts too. The file itself is not rewritten here; it changes at the next save.
    return dropStale(fromJson(contents->payload.toObject()), now, maximumAgeSeconds);
}

// Whole seconds, for log lines. The division cuts the fraction off, so 1800.5 s reads as 1800; the
// staleness checks compare milliseconds instead. A creation time ahead of `now` by a second or
// more gives a negative age.
qint64 ageSeconds(const CoordinationEvent &event, const QDateTime &now)
{
    const auto created = TallowinKit::ISO8601DateParser::parse(QStringView(event.created_at));
    if (!created)
        return 0;
    return created->msecsTo(now) / 1000;
}

// Events whose time does not parse are kept, since their age is unknown, and so are those dated
// after `now`, whose age is negative. An agent left with no events loses its entry, which lets
// `save` delete the file once the map is empty.
HeldDeliveries dropStale(const HeldDeliveries &byAgent, const QDateTime &now, qint64 maximumAge)
{
    HeldDeliveries kept;
    for (auto it = byAgent.cbegin(); it != byAgent.cend(); ++it) {
        QList<CoordinationEvent> events;
        for (const CoordinationEvent &event : it.value()) {
            const auto created
                = TallowinKit::ISO8601DateParser::parse(QStringView(event.created_at));
            // The exact age decides: 1800.5 s is older than 1800 s.
            if (!created || created->msecsTo(now) <= maximumAge * 1000)
                events << event;
        }
        if (!events.isEmpty())
            kept.insert(it.key(), events);
    }
    return kept;
}

// Removes the ids for all agents at once, where `removingEvent` touches a single agent's list.
HeldDeliveries removingEvents(const QSet<QString> &ids, const HeldDeliveries &byAgent)
{
    HeldDeliveries kept;
    for (auto it = byAgent.cbegin(); it != byAgent.cend(); ++it) {
        QList<CoordinationEvent> events;
        for (const CoordinationEvent &event : it.value()) {
            if (!ids.contains(event.id))
                events << event;
        }
        if (!events.isEmpty())
            kept.insert(it.key(), events);
    }
    return kept;
}

// The same event may be held for several agents, so only the named agent's copy goes. With a and b
// both holding event 7, removing it for a leaves b's delivery waiting.
HeldDeliveries removingEvent(const QString &eventId, const QString &agent,
                             const HeldDeliveries &byAgent)
{
    if (!byAgent.contains(agent))
        return byAgent;
    HeldDeliveries kept = byAgent;
    // `kept` shares its data with `byAgent` until this non-const access detaches it, so the
    // caller's map is not altered.
    QList<CoordinationEvent> &events = kept[agent];
    events.removeIf([&eventId](const CoordinationEvent &event) { return event.id == eventId; });
    if (events.isEmpty())
        kept.remove(agent);
    return kept;
}

} // namespace PendingDeliveryStore

// The collaborators are held by reference, or by plain pointer for the board index, so they must
// outlive the queue.
PendingDeliveryQueue::PendingDeliveryQueue(QString workspaceId, Collaborators collaborators,
                                           QObject *parent)
    : QObject(parent)
    , m_workspaceId(std::move(workspaceId))
    , m_collaborators(collaborators)
{ }

bool PendingDeliveryQueue::stash(const CoordinationEvent &event, const QSet<QString> &handled,
                                 const QHash<QString, QString> &nameMap,
                                 const QSet<QString> &onlyFor, const QSet<QString> &hostedOrRemote)
{
    TargetDirectory directory;
    directory.nameIndex = nameMap;
    // Resolves the names in the event's address through `nameMap`. An event for everyone, or one
    // that names no agent, is turned away here and nothing is saved.
    const IntendedTargets addressees = intendedTargets(eventAddress(event), directory);
    if (addressees.addressesAll || addressees.agents.isEmpty())
        return false;
    bool changed = false;
    for (const QString &addressee : addressees.agents) {
        // Map keys and the three filter sets are compared in canonical form. If two spellings of
        // one agent are addressed, the second finds the event already held and is skipped.
        const QString agent = canonicalAgentID(addressee);
        if (agent.isEmpty() || handled.contains(agent) || hostedOrRemote.contains(agent)
            || (!onlyFor.isEmpty() && !onlyFor.contains(agent)))
            continue;
        QList<CoordinationEvent> events = byAgent.value(agent);
        if (std::any_of(events.begin(), events.end(),
                        [&event](const CoordinationEvent &held) { return held.id == event.id; }))
            continue;
        events << event;
        // The cap pushes out the oldest stashed entries from the front: with 20 held, the 21st
        // event removes the first. The order here is that of stashing, not of `seq`.
        if (events.size() > maxPerAgent)
            events.remove(0, events.size() - maxPerAgent);
        byAgent.insert(agent, events);
        changed = true;
    }
    // Saved once after the loop, so an event with several addressees costs one write.
    if (changed)
        PendingDeliveryStore::save(m_workspaceId, byAgent);
    return changed;
}

bool PendingDeliveryQueue::hasPendingHumanAsk(const QString &agentId,
                                              const std::optional<QString> &scope) const
{
    // A missing scope and a blank one are the same: both match only events that carry no scope
    // key. The search covers everything held, including work in `awaitingAnswer`.
    const QString wanted = scope ? scope->trimmed() : QString();
    for (const CoordinationEvent &event : byAgent.value(canonicalAgentID(agentId))) {
        // Only the server-filled source names the person; an agent may type any "human." event.
        if (!isHumanOrigin(event))
            continue;
        const QStringList keys = deliveryScopeKeys(event);
        if (wanted.isEmpty() ? keys.isEmpty() : keys.contains(wanted))
            return true;
    }
    return false;
}

bool PendingDeliveryQueue::holdsAhead(const QString &agentId, bool paneReady) const
{
    const QString agent = canonicalAgentID(agentId);
    // With something flushable, no hold, no running flush and a ready pane this is false: the held
    // events do not by themselves make a new message wait. `flush` uses the same hold and
    // `m_flushing` tests to decide whether it may start.
    return !flushable(agent).isEmpty() && (hold || m_flushing.contains(agent) || !paneReady);
}

// Filters a copy; the events in `awaitingAnswer` stay in `byAgent` and in the saved file.
QList<CoordinationEvent> PendingDeliveryQueue::flushable(const QString &agent) const
{
    QList<CoordinationEvent> events = byAgent.value(agent);
    events.removeIf(
        [this](const CoordinationEvent &event) { return awaitingAnswer.contains(event.id); });
    return events;
}

// Unlike `stash`, this does not look at the event's address: the caller names the agent. If a
// flush is running for that agent, the end of `runFlush` notices the new event and starts another.
void PendingDeliveryQueue::stashBehind(const CoordinationEvent &event, const QString &agentId)
{
    QList<CoordinationEvent> &events = byAgent[canonicalAgentID(agentId)];
    if (std::any_of(events.cbegin(), events.cend(),
                    [&event](const CoordinationEvent &held) { return held.id == event.id; }))
        return;
    events << event;
    if (events.size() > maxPerAgent)
        events.remove(0, events.size() - maxPerAgent);
    PendingDeliveryStore::save(m_workspaceId, byAgent);
}

void PendingDeliveryQueue::flush(const QString &agentId, const FlushHooks &hooks)
{
    const QString agent = canonicalAgentID(agentId);
    // One flush per agent at a time. `runFlush` can suspend while its events are still in
    // `byAgent`, so a second one started meanwhile would type them again.
    if (hold || m_flushing.contains(agent) || flushable(agent).isEmpty())
        return;
    std::optional<QString> paneId;
    // The registry's own spelling of the id is kept in `paneId`, because the runtime is looked up
    // by it later, while the held events are keyed by the canonical form. Without a live pane
    // nothing is marked and the events stay held.
    for (const QString &live : m_collaborators.registry.liveAgentIDs()) {
        if (canonicalAgentID(live) == agent) {
            paneId = live;
            break;
        }
    }
    if (!paneId)
        return;
    // Set before the coroutine starts, which runs at once up to its first suspension; `runFlush`
    // clears it when it is through.
    m_flushing.insert(agent);
    QList<CoordinationEvent> events = flushable(agent);
    // Stash order can differ from the order of `seq`, so the snapshot is sorted. Events with an
    // equal `seq` keep their stash order.
    std::stable_sort(
        events.begin(), events.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    diag(QStringLiteral("[deliver] FLUSH %1 pending for %2 → terminal %3")
             .arg(events.size())
             .arg(agent, *paneId));
    runFlush(std::move(events), agent, *paneId, hooks);
}

// Stale events are discarded along with the handed-over ones, without a log line. Since the rest
// is removed and saved before returning, the caller holds the only copy of what it receives.
QList<CoordinationEvent> PendingDeliveryQueue::take(const QString &agentId)
{
    const QString agent = canonicalAgentID(agentId);
    if (hold || !byAgent.contains(agent))
        return {};
    // Only the flushable events are aged; those awaiting an answer stay held however old they are.
    const HeldDeliveries fresh
        = PendingDeliveryStore::dropStale({{agent, flushable(agent)}}, m_collaborators.clock.now(),
                                          PendingDeliveryStore::maximumAgeSeconds);
    QList<CoordinationEvent> events = fresh.value(agent);
    // The interrupted work stays for the person's answer.
    QList<CoordinationEvent> waiting = byAgent.value(agent);
    // The opposite filter to `flushable`, so each event is either handed over (or stale) or put
    // back, never both.
    waiting.removeIf(
        [this](const CoordinationEvent &event) { return !awaitingAnswer.contains(event.id); });
    if (waiting.isEmpty())
        byAgent.remove(agent);
    else
        byAgent.insert(agent, waiting);
    PendingDeliveryStore::save(m_workspaceId, byAgent);
    std::stable_sort(
        events.begin(), events.end(),
        [](const CoordinationEvent &a, const CoordinationEvent &b) { return a.seq < b.seq; });
    return events;
}

void PendingDeliveryQueue::flushAll(const FlushHooks &hooks)
{
    for (const QString &agent : m_collaborators.registry.liveAgentIDs())
        flush(agent, hooks);
}

// The arguments are taken by value because `flush` returns while this is suspended, and references
// to its locals would then dangle.
QCoro::Task<> PendingDeliveryQueue::runFlush(QList<CoordinationEvent> events, QString agent,
                                             QString paneId, FlushHooks hooks)
{
    // The queue may be destroyed during an await. Each resumption checks this pointer before
    // touching a member.
    QPointer<PendingDeliveryQueue> self = this;
    co_await hooks.refreshRoomIndex();
    if (!self)
        co_return;
    // Walks the snapshot, so replacing `byAgent` inside the loop does not disturb it. An event
    // skipped with `continue` and not dropped stays held, and later events are still tried, so one
    // of them can be typed ahead of it.
    for (const CoordinationEvent &event : std::as_const(events)) {
        const bool fromCoordinator = hooks.isFromScopeCoordinator(event);
        const auto created = TallowinKit::ISO8601DateParser::parse(QStringView(event.created_at));
        // Read anew for each event, since composing the ones before it may have taken time.
        const QDateTime now = m_collaborators.clock.now();
        // A message a restart carried is kept however old: only an answer or the person's
        // decline lets it go.
        if (created && created->msecsTo(now) > PendingDeliveryStore::maximumAgeSeconds * 1000
            && !hooks.isCarried(event.id)) {
            drop(event, agent,
                 QStringLiteral("stale age=%1s").arg(PendingDeliveryStore::ageSeconds(event, now)));
            continue;
        }
        // A closed or vanished room ends only ordinary agent messages; those from a person or the
        // scope's coordinator still go through.
        if (!isHumanOrigin(event) && !fromCoordinator) {
            if (const auto reason = closedRoomReason(event)) {
                drop(event, agent, *reason);
                continue;
            }
        }
        // A stopped board delays rather than drops. The holds are read again for each event, so a
        // stop made while an earlier one was being composed takes effect.
        if (isBoardStopped(event, m_collaborators.boardHolds.held())) {
            diag(QStringLiteral("[deliver] HOLD pending evt=%1 for %2 — board stopped")
                     .arg(event.id, agent));
            continue;
        }
        const std::optional<EnrichedDispatch> composed = co_await hooks.compose(event, paneId);
        if (!self)
            co_return;
        if (!composed) {
            diag(QStringLiteral("[deliver] HOLD pending evt=%1 for %2 — no composer")
                     .arg(event.id, agent));
            continue;
        }
        const std::optional<QString> scope = event.subject_object_id;
        hooks.rememberScope(agent, scope);
        // Looked up after the await, as the pane may have closed meanwhile. With no runtime the
        // transport is recorded as Terminal, the event goes from Queued to Failed, and it stays
        // held.
        TerminalRuntime *runtime = m_collaborators.registry.runtime(paneId);
        const DispatchTransport transport
            = runtime && TerminalProfiles::runsLocalModels(runtime->profile())
            ? DispatchTransport::Ollama
            : DispatchTransport::Terminal;
        DispatchTelemetrySink &telemetry = m_collaborators.telemetry;
        const QString flushed = QStringLiteral("flushed after online");
        telemetry.logTransition(event.id, DispatchPhase::Queued, transport, agent, scope, flushed,
                                0);
        telemetry.transition(event.id, DispatchPhase::Queued, transport, agent, scope, flushed, 0,
                             m_collaborators.clock.now());
        if (!runtime) {
            const QString rejected = QStringLiteral("flush enqueue rejected");
            telemetry.logTransition(event.id, DispatchPhase::Failed, transport, agent, scope,
                                    rejected, 0);
            telemetry.transition(event.id, DispatchPhase::Failed, transport, agent, scope, rejected,
                                 0, m_collaborators.clock.now());
            continue;
        }
        runtime->enqueueDispatch(
            composed->text, true, event.id, composed->threadRoot, composed->covers,
            hooks.isCarried(event.id) ? PaneTyper::CarriedDelivery : PaneTyper::HeldDelivery);
        m_collaborators.receipts.mark(event.id, MessageDeliveryRegistry::Receipt::Sent);
        hooks.noteDispatched(event, agent);
        // Removed only after the event is enqueued, and saved each time, so the file lists what
        // has not been handed to the pane yet.
        byAgent = PendingDeliveryStore::removingEvent(event.id, agent, byAgent);
        PendingDeliveryStore::save(m_workspaceId, byAgent);
    }
    // Must come before the `flush` below, whose guard would otherwise return at once.
    m_flushing.remove(agent);
    // What came to wait behind this flush while it ran goes now, in its turn.
    const QList<CoordinationEvent> left = flushable(agent);
    // Only events absent from the snapshot start another round; counting those held back would
    // restart the flush endlessly. With snapshot {a, b} and b held, what is left is {b} and it
    // ends; if c arrived meanwhile, {b, c} is flushed.
    const bool cameBehind
        = std::any_of(left.cbegin(), left.cend(), [&events](const CoordinationEvent &held) {
              return std::none_of(events.cbegin(), events.cend(),
                                  [&held](const CoordinationEvent &e) { return e.id == held.id; });
          });
    if (cameBehind)
        flush(agent, hooks);
}

std::optional<QString> PendingDeliveryQueue::closedRoomReason(const CoordinationEvent &event) const
{
    const RoomBoardIndex *index = m_collaborators.boardIndex;
    const auto room = payloadRoomID(event);
    // An unloaded index proves nothing about a room, so the event is not judged and goes on.
    if (!room || !index || !index->hasLoaded())
        return std::nullopt;
    if (index->isClosed(*room))
        return QStringLiteral("room %1 closed").arg(*room);
    // A room without a status counts as gone only when the list is complete; missing from a
    // partial list, it may simply not have been fetched.
    if (!index->status(*room) && index->listComplete())
        return QStringLiteral("room %1 gone").arg(*room);
    return std::nullopt;
}

// Final for this agent: the event leaves the map and the file, while copies held for other agents
// stay.
void PendingDeliveryQueue::drop(const CoordinationEvent &event, const QString &agent,
                                const QString &reason)
{
    diag(QStringLiteral("[deliver] DROP pending evt=%1 for %2 — %3").arg(event.id, agent, reason));
    byAgent = PendingDeliveryStore::removingEvent(event.id, agent, byAgent);
    PendingDeliveryStore::save(m_workspaceId, byAgent);
}

void PendingDeliveryQueue::diag(const QString &line) const
{
    m_collaborators.telemetry.diag(line);
}
