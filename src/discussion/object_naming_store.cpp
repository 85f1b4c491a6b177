/*
 * Resolves object ids to names, fetching unknown ones in delayed batches. prefetch() queues ids, a
 * single timer leads to flush(), and store() keeps each answer and queues the objects its title
 * refers to, so names can pull in further names. Titles are kept as fetched and turned into their
 * shown form on each read. An id moves from queued to in flight and ends as resolved or
 * unresolved, where it stays until reset(). The workspace epoch ties answers to the workspace that
 * asked for them.
 */
#include "object_naming_store.h"

#include "resource_paths.h"

#include "api/api_client.h"
#include "foundation/json_decoding.h"
#include "foundation/memory_kind.h"

#include <QPointer>
#include <QScopeGuard>

#include <vector>

namespace {

// One object as the naming fetch reads it; other keys are ignored.
struct ObjectNamingDTO
{
    std::optional<QString> title;
    std::optional<QString> type;
    std::optional<QString> kind;

    static std::optional<ObjectNamingDTO> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader json(value);
        ObjectNamingDTO dto;
        dto.title = json.optional<QString>(QLatin1String("title"));
        dto.type = json.optional<QString>(QLatin1String("type"));
        dto.kind = json.optional<QString>(QLatin1String("kind"));
        return json.finish(std::move(dto));
    }
};

} // namespace

ObjectNamingStore::ObjectNamingStore(TallowinKit::Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_sleeper(sleeper)
{ }

ObjectNamingStore::~ObjectNamingStore()
{
    // Ends the pending wait early; the coroutine then finds its guarded pointer empty and does not
    // touch the store.
    if (m_flushTask)
        m_flushTask->cancel();
}

std::optional<ObjectNamingStore::Naming> ObjectNamingStore::naming(const QString &objectId) const
{
    const auto found = m_resolved.constFind(objectId);
    return found == m_resolved.cend() ? std::nullopt : std::optional(named(*found));
}

QHash<QString, ObjectNamingStore::Naming> ObjectNamingStore::resolved() const
{
    QHash<QString, Naming> out;
    out.reserve(m_resolved.size());
    for (auto it = m_resolved.cbegin(); it != m_resolved.cend(); ++it)
        out.insert(it.key(), named(it.value()));
    return out;
}

QString ObjectNamingStore::titled(const QString &type, const QString &storedTitle) const
{
    // A name the titling reads while it titles another object reads as stored, so a fact said to
    // be about itself cannot loop.
    if (m_titlingActive)
        return storedTitle;
    m_titlingActive = true;
    // Clears the flag on leaving, after the titling has returned its text, so nested reads during
    // that call get stored titles.
    const auto done = qScopeGuard([this] { m_titlingActive = false; });
    return m_titling.title(type, storedTitle);
}

ObjectNamingStore::Naming ObjectNamingStore::named(const Naming &stored) const
{
    Naming shown = stored;
    if (shown.title)
        shown.title = titled(stored.type, *stored.title);
    return shown;
}

void ObjectNamingStore::store(const QString &objectId, const Naming &stored)
{
    m_resolved.insert(objectId, stored);
    // A title may be built from other objects' names, so those are queued as well. Ids already
    // known, failed or under way are filtered out in prefetch(), which keeps objects that name
    // each other from being fetched forever.
    if (stored.title)
        prefetch(m_titling.namedBy(stored.type, *stored.title));
}

void ObjectNamingStore::prefetch(const QStringList &objectIds)
{
    const QSet<QString> queued(m_queued.cbegin(), m_queued.cend());
    QStringList collected;
    for (const QString &id : objectIds) {
        // One id is asked for once, whatever stage it is at; the last test catches duplicates
        // within this call. Failed ids are skipped too, until a reset.
        if (m_resolved.contains(id) || m_inFlight.contains(id) || m_unresolved.contains(id)
            || queued.contains(id) || collected.contains(id))
            continue;
        collected.append(id);
    }
    if (collected.isEmpty())
        return;
    m_queued.append(collected);
    // Without a workspace there is nothing to fetch with; the ids wait in the queue until
    // configure() starts the flush.
    if (m_fetch)
        scheduleFlush();
}

void ObjectNamingStore::scheduleFlush()
{
    // A wait already running will pick up the new ids too, so a burst of calls shares one flush.
    if (m_flushTask)
        return;
    m_flushTask = TallowinKit::Cancellation::create();
    flushAfterDelay(m_flushTask);
}

QCoro::Task<> ObjectNamingStore::flushAfterDelay(TallowinKit::CancellationToken cancel)
{
    // The store may be destroyed during the wait, so it is reached only through the guarded
    // pointer afterwards.
    QPointer<ObjectNamingStore> self(this);
    // A reset cuts the wait short; the flush then finds the queue as the reset left it.
    co_await m_sleeper.sleep(flushDelay, cancel);
    if (self)
        co_await self->flush();
}

QCoro::Task<> ObjectNamingStore::flush()
{
    // Released first, so ids queued while this batch is being fetched can schedule a flush of
    // their own.
    m_flushTask.reset();
    if (!m_fetch || m_queued.isEmpty())
        co_return;
    const QStringList batch = m_queued.mid(0, batchSize);
    m_queued.remove(0, batch.size());
    for (const QString &id : batch)
        m_inFlight.insert(id);
    // Local copies, because configure() may replace the fetch and raise the epoch while this
    // coroutine waits.
    const Fetch fetch = *m_fetch;
    const int epoch = m_workspaceEpoch;
    QPointer<ObjectNamingStore> self(this);

    // Started together; each runs until its first wait before the next starts.
    std::vector<QCoro::Task<std::optional<Naming>>> running;
    for (const QString &id : batch)
        running.push_back(fetch(id));
    QHash<QString, Naming> results;
    QStringList misses;
    for (size_t i = 0; i < running.size(); ++i) {
        // Awaited in batch order, so index i belongs to the same id in both lists. A slow first
        // answer does not hold back the others, which are already running.
        const std::optional<Naming> naming = co_await running[i];
        if (naming)
            results.insert(batch.at(qsizetype(i)), *naming);
        else
            misses.append(batch.at(qsizetype(i)));
    }
    // After a reset the answers belong to the former workspace and are dropped. Nothing needs
    // undoing, as reset() has already emptied the in-flight set. The pointer is tested first,
    // since the store may be gone.
    if (!self || self->m_workspaceEpoch != epoch)
        co_return;
    for (const QString &id : batch)
        m_inFlight.remove(id);
    for (const QString &id : std::as_const(misses))
        m_unresolved.insert(id);
    if (!results.isEmpty()) {
        for (auto it = results.cbegin(); it != results.cend(); ++it)
            store(it.key(), it.value());
        // One step and one signal for the whole batch, raised after every name is stored, so
        // listeners see them together.
        ++m_namingVersion;
        Q_EMIT resolvedChanged();
    }
    // Takes the ids beyond the batch size and those that store() has just queued; it does nothing
    // if a flush is already scheduled.
    if (!m_queued.isEmpty())
        scheduleFlush();
}

QCoro::Task<std::optional<ObjectNamingStore::Naming>> ObjectNamingStore::resolve(QString objectId)
{
    if (const auto found = m_resolved.constFind(objectId); found != m_resolved.cend())
        co_return named(*found);
    // An earlier failure answers at once without a new request, until the next reset.
    if (m_unresolved.contains(objectId) || !m_fetch)
        co_return std::nullopt;
    const int epoch = m_workspaceEpoch;
    const Fetch fetch = *m_fetch;
    QPointer<ObjectNamingStore> self(this);
    const std::optional<Naming> naming = co_await fetch(objectId);
    // Only an answer for the current workspace is recorded. A later one still goes back to the
    // caller, with its title as fetched, but leaves the store unchanged.
    if (self && self->m_workspaceEpoch == epoch) {
        if (!naming) {
            self->m_unresolved.insert(objectId);
        } else {
            self->store(objectId, *naming);
            ++self->m_namingVersion;
            Q_EMIT self->resolvedChanged();
            co_return self->named(*naming);
        }
    }
    co_return naming;
}

void ObjectNamingStore::reset()
{
    if (m_flushTask) {
        m_flushTask->cancel();
        m_flushTask.reset();
    }
    m_queued.clear();
    m_resolved.clear();
    Q_EMIT resolvedChanged();
    m_inFlight.clear();
    m_unresolved.clear();
    ++m_namingVersion;
    // Makes every flush() and resolve() still waiting on a fetch discard its result instead of
    // storing it.
    ++m_workspaceEpoch;
}

void ObjectNamingStore::configure(APIClient *api, const std::optional<QString> &workspaceId)
{
    // Ids queued before any workspace was set are carried over to the first one. With a fetch in
    // place the queue belongs to the old workspace and is dropped. Read before reset(), which
    // empties it.
    const QStringList kept = m_fetch ? QStringList() : m_queued;
    reset();
    if (!workspaceId || !api) {
        m_fetch.reset();
        return;
    }
    m_queued = kept;
    // Holds its own copy of the workspace id but only a pointer to the client, which must outlive
    // every fetch made through it.
    m_fetch = [api, workspace = *workspaceId](QString objectId) {
        return fetchNaming(*api, workspace, std::move(objectId));
    };
    if (!m_queued.isEmpty())
        scheduleFlush();
}

// Takes the ids by value because the coroutine outlives the call that starts it. Any failed
// request gives no naming, which callers record as unresolved. Only the type "artifact" is
// openable, and a missing type is stored as an empty string.
QCoro::Task<std::optional<ObjectNamingStore::Naming>>
ObjectNamingStore::fetchNaming(APIClient &api, QString workspaceId, QString objectId)
{
    const APIResult<ObjectNamingDTO> dto = co_await api.requestData<ObjectNamingDTO>(
        APIRequest::get(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects/")
                        + TallowinKit::pathSegment(objectId)));
    if (!dto)
        co_return std::nullopt;
    co_return Naming {dto->title, objectKindWord(dto->type, dto->kind),
                      dto->type == QStringLiteral("artifact"), dto->type.value_or(QString())};
}
