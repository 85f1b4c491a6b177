/*
 * Loads a workspace's objects once per load call and filters them locally as the query changes.
 * The loaded list stays whole: exclusions and search text are applied each time filteredObjects
 * runs, so typing needs no new request. Progress is reported through phases, with signals sent
 * only on real changes.
 */
#include "graph_object_picker_model.h"

#include "api/api_client.h"
#include "memory/memory_lists.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>

GraphObjectPickerModel::GraphObjectPickerModel(APIClient &api, QString workspaceId,
                                               QSet<QString> excluding, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_workspaceId(std::move(workspaceId))
    , m_excluding(std::move(excluding))
{ }

void GraphObjectPickerModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

QList<MemoryObjectDTO> GraphObjectPickerModel::filteredObjects() const
{
    // Trimming makes a query of spaces alone match everything, like an empty one. Both sides are
    // lowercased, so case doesn't matter.
    const QString needle = m_query.trimmed().toLower();
    QList<MemoryObjectDTO> kept;
    for (const MemoryObjectDTO &object : m_objects) {
        if (m_excluding.contains(object.id))
            continue;
        // An empty type has an empty label, which holds no needle.
        if (needle.isEmpty() || titleOf(object).toLower().contains(needle)
            || kindOf(object).toLower().contains(needle))
            kept.append(object);
    }
    return kept;
}

RecordsReading GraphObjectPickerModel::objectsReading(const QString &workspaceId)
{
    // Every page: the search runs here, so an object past the first page must be among them.
    return {MemoryLists::objects(workspaceId, false), RecordsReading::everyRecord, pageSize};
}

QCoro::Task<> GraphObjectPickerModel::load()
{
    QPointer<GraphObjectPickerModel> self(this);
    setPhase(Phase::Loading);
    // The search text never goes to the server.
    QCoro::Task<APIResult<QList<MemoryObjectDTO>>> sent
        = readFirstRecords<QList<MemoryObjectDTO>>(m_api, objectsReading(m_workspaceId));
    APIResult<QList<MemoryObjectDTO>> objects = co_await std::move(sent);
    // The model may be destroyed while the request is pending; no member may be touched after the
    // await until this check has passed.
    if (!self)
        co_return;
    // A failed load leaves the objects of an earlier one in place.
    if (!objects) {
        setPhase(Phase::Failed);
        co_return;
    }
    // The objects are replaced before Ready is announced, so a listener to phaseChanged already
    // finds the new list.
    m_objects = std::move(objects).value();
    Q_EMIT objectsChanged();
    setPhase(Phase::Ready);
}

void GraphObjectPickerModel::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}
