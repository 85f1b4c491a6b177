/*
 * Loads the activity page's three lists at the same time and publishes them as one feed with a
 * load state. load() starts the side lists first, then waits for the objects, and hands everything
 * to ActivityFeed::buildEntries. Each load puts its own cancellation token in m_inFlight, which
 * cancel() empties.
 */
#include "activity_view_model.h"

#include "api/api_client.h"
#include "memory/memory_lists.h"
#include "memory/relationship_service.h"
#include "memory/workspace_source_activity.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

namespace {

// A list that counts as empty when it cannot be had.
template<typename T> QCoro::Task<QList<T>> orEmpty(QCoro::Task<APIResult<QList<T>>> request)
{
    // The error ends here, so a failed side list never reaches the page's state.
    APIResult<QList<T>> result = co_await request;
    co_return result ? std::move(result.value()) : QList<T>();
}

} // namespace

// The client and the clock are kept by reference and must outlive the model.
ActivityViewModel::ActivityViewModel(APIClient &api, QString workspaceId, int maxEntries,
                                     const TallowinKit::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_maxEntries(std::max(maxEntries, 0))
    , m_clock(clock)
{ }

void ActivityViewModel::setState(const FeatureLoadState &state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ActivityViewModel::cancel()
{
    // The list is emptied before any token is cancelled, so a load that resumes during the loop
    // can touch m_inFlight without disturbing it.
    const QList<TallowinKit::CancellationToken> loads = std::exchange(m_inFlight, {});
    for (const TallowinKit::CancellationToken &token : loads)
        token->cancel();
}

RecordsReading ActivityViewModel::objectsReading(const QString &workspaceId, int maxEntries)
{
    return {MemoryLists::objects(workspaceId, false), maxEntries};
}

QCoro::Task<> ActivityViewModel::load()
{
    // The model may be destroyed while a request is out; this pointer then turns null.
    QPointer<ActivityViewModel> self(this);
    setState(FeatureLoadState::initialLoading());
    const TallowinKit::CancellationToken cancellation = TallowinKit::Cancellation::create();
    m_inFlight.append(cancellation);
    // Lives in the coroutine's frame, so it is still there when its list is awaited below.
    RelationshipService links(m_api, m_workspaceId);
    // A QCoro task runs as soon as it is called, so this request is out before the next one is
    // built.
    QCoro::Task<QList<RelationshipDTO>> relationships = orEmpty(links.list(cancellation));
    RecordsReading sourcesRead = SourceActivityList::reading(m_workspaceId);
    sourcesRead.list = cancelledWith(std::move(sourcesRead.list), cancellation);
    QCoro::Task<QList<WorkspaceSourceActivityDTO>> sources
        = orEmpty(readFirstRecords<QList<WorkspaceSourceActivityDTO>>(m_api, sourcesRead));
    RecordsReading objectsRead = objectsReading(m_workspaceId, m_maxEntries);
    objectsRead.list = cancelledWith(std::move(objectsRead.list), cancellation);
    APIResult<QList<MemoryObjectDTO>> objects
        = co_await readFirstRecords<QList<MemoryObjectDTO>>(m_api, objectsRead);
    // Both others are waited for whatever the objects gave, and dropped on a failure.
    QList<RelationshipDTO> linked = co_await relationships;
    QList<WorkspaceSourceActivityDTO> writes = co_await sources;
    // No member is used between the first wait and this check.
    if (!self)
        co_return;
    // Finds nothing after cancel(), which has already taken the token out.
    m_inFlight.removeOne(cancellation);
    if (!objects) {
        // The entries of an earlier load stay in place; only the state tells of the failure.
        setState(FeatureLoadState::fromError(objects.error()));
        co_return;
    }
    QList<ActivityEntry> entries
        = ActivityFeed::buildEntries(objects.value(), linked, writes, m_maxEntries, m_clock.now());
    // Age labels take part in the comparison, so a row that merely grew older also emits the
    // signal.
    if (entries != m_entries) {
        m_entries = std::move(entries);
        Q_EMIT entriesChanged();
    }
    setState(m_entries.isEmpty() ? FeatureLoadState::empty()
                                 : FeatureLoadState::loaded(FeatureLoadState::DataSource::live()));
}
