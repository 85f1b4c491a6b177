/*
 * Keeps the room coordinator records in memory and mirrors them to the workspace's facts. A local
 * set or clear goes through apply(), which stores the record and starts a write task, while a pull
 * merges the listed facts back in. Both directions share three sets of rooms: m_writing for a
 * running write task, m_dirty for a change made during one, and m_unsent for a failed write. The
 * object may be destroyed or bound to another workspace while a coroutine is suspended, so
 * coroutines recheck a QPointer and their starting generation after waiting.
 */
#include "rooms/supervision/fact_room_coordinator_override_registry.h"

#include "foundation/agent_id.h"
#include "foundation/steps_timestamp.h"
#include "realtime/subscription_servicing.h"
#include "rooms/rooms_logging.h"
#include "tallowin_kit/clock.h"

#include <QPointer>

FactRoomCoordinatorOverrideRegistry::FactRoomCoordinatorOverrideRegistry(
    const TallowinKit::Clock &clock, QString legacyFolder, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_legacyFolder(std::move(legacyFolder))
{ }

FactRoomCoordinatorOverrideRegistry::~FactRoomCoordinatorOverrideRegistry() = default;

void FactRoomCoordinatorOverrideRegistry::configure(
    const QString &workspaceId, std::shared_ptr<SubscriptionServicing> subscriptions,
    const QString &subscriber)
{
    // The first call takes this branch too, as no workspace is bound yet. Binding the same
    // workspace again keeps the records and only swaps the client and the writer's text.
    if (m_workspaceId != workspaceId) {
        ++m_generation;
        replaceRecords({});
        if (m_resolved) {
            m_resolved = false;
            Q_EMIT resolvedChanged();
        }
        m_writing.clear();
        m_dirty.clear();
        m_unsent.clear();
        // A pull of the older generation returns without resetting this flag, so it is reset here;
        // otherwise the pull() below would return at once.
        m_pulling = false;
    }
    m_workspaceId = workspaceId;
    m_subscriptions = std::move(subscriptions);
    m_subscriber = subscriber;
    pull();
}

std::optional<RoomCoordinatorRecord>
FactRoomCoordinatorOverrideRegistry::record(const QString &roomId) const
{
    const auto found = m_records.constFind(roomId);
    return found == m_records.cend() ? std::nullopt : std::optional(*found);
}

void FactRoomCoordinatorOverrideRegistry::setCoordinator(const QString &roomId,
                                                         const QString &agentId,
                                                         RoomCoordinatorChangeReason reason)
{
    if (roomId.isEmpty())
        return;
    const QString canonical = canonicalAgentID(agentId);
    if (canonical.isEmpty())
        return;
    const auto existing = m_records.constFind(roomId);
    // Setting the agent already in place keeps the old time and reason and sends nothing.
    if (existing != m_records.cend() && existing->coordinator == canonical)
        return;
    apply(stamped(roomId, canonical, reason));
}

void FactRoomCoordinatorOverrideRegistry::clearCoordinator(const QString &roomId,
                                                           RoomCoordinatorChangeReason reason)
{
    if (roomId.isEmpty())
        return;
    const auto existing = m_records.constFind(roomId);
    const bool names = existing != m_records.cend() && existing->coordinator;
    // Before the first pull a room may have a fact this computer has not seen: clear it anyway.
    if (!names && m_resolved)
        return;
    // A clear is stored as a record without a coordinator rather than by removing the record,
    // because write() needs a record to send.
    apply(stamped(roomId, std::nullopt, reason));
}

RoomCoordinatorRecord
FactRoomCoordinatorOverrideRegistry::stamped(const QString &roomId,
                                             std::optional<QString> coordinator,
                                             RoomCoordinatorChangeReason reason) const
{
    return RoomCoordinatorRecord {.v = 1,
                                  .room = roomId,
                                  .coordinator = std::move(coordinator),
                                  .setAt = stepsTimestamp(m_clock.now()),
                                  .setBy = m_subscriber,
                                  .reason = roomCoordinatorReasonWord(reason)};
}

void FactRoomCoordinatorOverrideRegistry::apply(const RoomCoordinatorRecord &record)
{
    QMap<QString, RoomCoordinatorRecord> records = m_records;
    records.insert(record.room, record);
    // The record must be in place before the write is scheduled, since write() takes what it sends
    // from m_records.
    replaceRecords(std::move(records));
    scheduleWrite(record.room);
}

void FactRoomCoordinatorOverrideRegistry::replaceRecords(
    QMap<QString, RoomCoordinatorRecord> records)
{
    // A merge that changes nothing ends here without a signal.
    if (records == m_records)
        return;
    m_records = std::move(records);
    QHash<QString, QString> overrides;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it->coordinator)
            overrides.insert(it.key(), *it->coordinator);
    }
    Q_EMIT recordsChanged();
    // Records can change while the overrides do not, for example when only the time differs, so
    // this signal has its own test.
    if (overrides != m_overrides) {
        m_overrides = std::move(overrides);
        Q_EMIT overridesChanged();
    }
}

QCoro::Task<> FactRoomCoordinatorOverrideRegistry::pull()
{
    return doPull();
}

QCoro::Task<> FactRoomCoordinatorOverrideRegistry::doPull()
{
    // A call made during a running pull is dropped, not queued.
    if (m_pulling || !m_subscriptions || !m_workspaceId)
        co_return;
    QPointer<FactRoomCoordinatorOverrideRegistry> self(this);
    const quint64 gen = m_generation;
    m_pulling = true;
    // This copy keeps the client alive during the wait, even when configure() replaces the member.
    const std::shared_ptr<SubscriptionServicing> subscriptions = m_subscriptions;
    QCoro::Task<APIResult<QList<FactEntry>>> listing
        = subscriptions->listFacts(*m_workspaceId, RoomCoordinatorRecord::factPrefix);
    const APIResult<QList<FactEntry>> listed = co_await std::move(listing);
    if (!self)
        co_return;
    if (!listed) {
        qCCritical(lcRoomCoordinator).noquote()
            << "room coordinator pull failed:" << listed.error().errorDescription();
        // After a change of workspace the flag belongs to the new generation's pull, so an older
        // one must leave it alone. A failed pull leaves the records and the resolved state as they
        // were.
        if (m_generation == gen)
            m_pulling = false;
        co_return;
    }
    if (m_generation != gen)
        co_return;

    QMap<QString, RoomCoordinatorRecord> fetched;
    for (const FactEntry &fact : listed.value()) {
        if (!fact.value)
            continue;
        std::optional<RoomCoordinatorRecord> remote
            = RoomCoordinatorRecord::fromFactValue(*fact.value);
        // A fact is taken only when it parses and lies under the key its own record would have, so
        // a value filed under another room's key is ignored.
        if (!remote || fact.key != remote->factKey())
            continue;
        fetched.insert(remote->room, std::move(*remote));
    }

    QMap<QString, RoomCoordinatorRecord> working = m_records;
    // The union of local and fetched rooms is visited, so that rooms whose fact is gone from the
    // server are found and dropped as well.
    QSet<QString> rooms(m_records.keyBegin(), m_records.keyEnd());
    for (auto it = fetched.keyBegin(); it != fetched.keyEnd(); ++it)
        rooms.insert(*it);
    for (const QString &room : std::as_const(rooms)) {
        // A change this computer has not seen confirmed wins over the server.
        if (m_writing.contains(room) || m_unsent.contains(room))
            continue;
        const auto local = m_records.constFind(room);
        const auto remote = fetched.constFind(room);
        if (remote == fetched.cend()) {
            if (local != m_records.cend())
                working.remove(room);
        } else if (local == m_records.cend() || *local != *remote) {
            working.insert(room, *remote);
        }
    }
    replaceRecords(std::move(working));

    // A copy is walked because scheduleWrite() starts a write task at once, and that task may
    // change m_unsent.
    const QSet<QString> unsent = m_unsent;
    for (const QString &room : unsent) {
        if (!m_writing.contains(room))
            scheduleWrite(room);
    }

    if (!m_resolved) {
        // Set before the import, so later pulls of this workspace skip this block and the import
        // starts once per binding.
        m_resolved = true;
        Q_EMIT resolvedChanged();
        QCoro::Task<> import
            = importLegacy(QSet<QString>(fetched.keyBegin(), fetched.keyEnd()), gen);
        co_await std::move(import);
        if (!self)
            co_return;
        // The hook waits for the import, so it sees the imported rooms. m_pulling is still set
        // here, so a pull() made from the hook returns at once.
        if (m_generation == gen)
            onFirstResolve();
    }
    if (m_generation == gen)
        m_pulling = false;
}

void FactRoomCoordinatorOverrideRegistry::scheduleWrite(const QString &roomId)
{
    if (!m_subscriptions || !m_workspaceId)
        return;
    if (m_writing.contains(roomId)) {
        // The running task picks this mark up after its current write. If A is being sent when B
        // and then C are set, one more write sends C and B is never sent.
        m_dirty.insert(roomId);
        return;
    }
    m_writing.insert(roomId);
    // The task starts at once and runs on after its handle is dropped. It is static and holds a
    // QPointer, so it can tell when the registry is gone.
    writeLoop(QPointer(this), roomId, m_generation);
}

QCoro::Task<>
FactRoomCoordinatorOverrideRegistry::writeLoop(QPointer<FactRoomCoordinatorOverrideRegistry> self,
                                               QString roomId, quint64 generation)
{
    if (!self)
        co_return;
    // The first write reads the newest record anyway, so an earlier mark needs no second write.
    self->m_dirty.remove(roomId);
    while (true) {
        QCoro::Task<bool> writing = self->write(roomId, generation);
        // The result is not needed here: a failed put is already noted in m_unsent for the next
        // pull.
        co_await std::move(writing);
        if (!self)
            co_return;
        // The next write sends the newest record.
        if (self->m_dirty.contains(roomId) && self->m_generation == generation) {
            self->m_dirty.remove(roomId);
            continue;
        }
        break;
    }
    // After a change of workspace this mark may belong to a new task for the same room, so an
    // older task leaves it.
    if (self->m_generation == generation)
        self->m_writing.remove(roomId);
}

QCoro::Task<bool> FactRoomCoordinatorOverrideRegistry::write(QString roomId, quint64 generation)
{
    if (m_generation != generation || !m_subscriptions || !m_workspaceId)
        co_return false;
    const auto found = m_records.constFind(roomId);
    if (found == m_records.cend())
        co_return false;
    // Copied because m_records may change during the wait, and the copy is compared with the
    // current record afterwards.
    const RoomCoordinatorRecord sent = *found;
    const std::optional<QString> value = sent.factValue();
    if (!value)
        co_return false;
    QPointer<FactRoomCoordinatorOverrideRegistry> self(this);
    const std::shared_ptr<SubscriptionServicing> subscriptions = m_subscriptions;
    QCoro::Task<APIResult<void>> putting
        = subscriptions->putFact(*m_workspaceId, sent.factKey(), *value);
    const APIResult<void> stored = co_await std::move(putting);
    if (!self)
        co_return false;
    if (!stored) {
        if (m_generation == generation)
            m_unsent.insert(roomId);
        qCCritical(lcRoomCoordinator).noquote()
            << "room coordinator write failed:" << stored.error().errorDescription();
        co_return false;
    }
    // The room counts as sent only if its record is still the one stored. If it changed meanwhile,
    // an earlier failure mark stays until the newer record gets through.
    if (m_generation == generation && m_records.value(roomId) == sent)
        m_unsent.remove(roomId);
    co_return true;
}

QCoro::Task<> FactRoomCoordinatorOverrideRegistry::importLegacy(QSet<QString> remoteRooms,
                                                                quint64 generation)
{
    if (!m_workspaceId)
        co_return;
    const QString path = RoomCoordinatorOverrideStore::fileURL(m_legacyFolder, *m_workspaceId);
    const std::optional<QList<QPair<QString, QString>>> entries
        = RoomCoordinatorOverrideStore::read(path);
    if (!entries || entries->isEmpty())
        co_return;
    const QList<QPair<QString, QString>> pending
        = RoomCoordinatorOverrideStore::pendingImports(*entries, remoteRooms);
    if (pending.isEmpty()) {
        // With nothing left to bring over, the old file is removed.
        if (m_generation == generation)
            RoomCoordinatorOverrideStore::removeFile(path);
        co_return;
    }
    QPointer<FactRoomCoordinatorOverrideRegistry> self(this);
    bool allStored = true;
    for (const auto &[room, agent] : pending) {
        if (!self || m_generation != generation)
            co_return;
        QMap<QString, RoomCoordinatorRecord> records = m_records;
        records.insert(room,
                       stamped(room, canonicalAgentID(agent), RoomCoordinatorChangeReason::Import));
        replaceRecords(std::move(records));
        // The rooms are written one after another through write() itself, because its result
        // decides whether the file may go.
        QCoro::Task<bool> writing = write(room, generation);
        const bool stored = co_await std::move(writing);
        if (!self)
            co_return;
        allStored = allStored && stored;
    }
    // One failed write keeps the file, so a later binding's first pull can read it again.
    if (allStored && m_generation == generation)
        RoomCoordinatorOverrideStore::removeFile(path);
}
