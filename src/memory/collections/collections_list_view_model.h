#pragma once

#include "memory/collections/collections_load.h"
#include "memory/collections/collections_service.h"

#include <QCoroTask>
#include <QObject>

// The collections list screen's model: the list's load state and the search text. A load asks
// for the first page for the current query (none when the query is empty, else exactly as
// typed) and never pages further. Only the newest load's outcome is applied, so the list always
// matches the search field; an offline failure keeps a list already shown. Main thread.
class CollectionsListViewModel final : public QObject
{
    Q_OBJECT
public:
    using State = Loadable<QList<CollectionSummaryDTO>>;

    explicit CollectionsListViewModel(CollectionsService &service, QObject *parent = nullptr);

    const State &state() const { return m_state; }
    // The screen sets `loading` before its first load.
    void setState(State state);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // The screen creates collections through it.
    CollectionsService &service() const { return m_service; }

    QCoro::Task<> load();

Q_SIGNALS:
    void stateChanged();
    void queryChanged();

private:
    CollectionsService &m_service;
    State m_state;
    QString m_query;
    quint64 m_generation = 0;
};
