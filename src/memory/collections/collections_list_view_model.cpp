/*
 * Loads the first page of collection summaries for the current search text and signals changes of
 * state and query. setQuery only stores the text, so load must be called afterwards for the list
 * to follow it. Loads may overlap, and a shared counter lets only the newest one reach setState.
 */
#include "collections_list_view_model.h"

#include <QPointer>

CollectionsListViewModel::CollectionsListViewModel(CollectionsService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{ }

void CollectionsListViewModel::setState(State state)
{
    // Reloading an identical list emits nothing, so views are not rebuilt for it.
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void CollectionsListViewModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

QCoro::Task<> CollectionsListViewModel::load()
{
    // The model may be destroyed during the wait, so this pointer is tested before any member is
    // touched again.
    QPointer<CollectionsListViewModel> self(this);
    // With two loads running, the first holds 1 and the second raises the counter to 2, so the
    // first one's answer is dropped whenever it arrives.
    const quint64 generation = ++m_generation;
    std::optional<QString> query;
    if (!m_query.isEmpty())
        query = m_query;
    APIResult<CollectionsPage<CollectionSummaryDTO>> page
        = co_await m_service.listCollections(query, std::nullopt);
    // An answer overtaken by a newer load would show a list the field no longer asks for.
    if (!self || generation != m_generation)
        co_return;
    if (page) {
        setState(State::loaded(std::move(page.value().items)));
        co_return;
    }
    const CollectionsLoadError error = CollectionsLoadError::fromError(page.error());
    if (error.kind() == CollectionsLoadError::Case::Offline && m_state.isLoaded())
        co_return;
    setState(State::failed(error));
}
