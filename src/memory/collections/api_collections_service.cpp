/*
 * Turns each collection operation into a REST request under "workspaces/<id>/collections" and its
 * reply into a typed result. The list operations build a RecordsReading and pass it through
 * readList, which follows the pages; the others send one APIRequest through the client. Errors go
 * back to the caller as they came. The client pointer is read before a call first waits, so the
 * service object itself need not outlive the call, but the client must.
 */
#include "api_collections_service.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

namespace {

// The envelope of a reply whose data is not looked at: "data" must be there, null included.
struct IgnoredDataEnvelope
{
    static std::optional<IgnoredDataEnvelope> fromJson(const QJsonValue &value)
    {
        Json::ObjectReader json(value);
        json.required<APIMeta>(QLatin1String("meta"));
        // Looks for the key and not for a value: "data": null passes, a reply without "data" is
        // refused.
        if (!json.object().contains(QLatin1String("data")))
            return std::nullopt;
        return json.finish(IgnoredDataEnvelope {});
    }
};

// "?name=value&…" of the items given, names and values percent-encoded; empty for none.
QString queryOf(const QList<std::pair<QString, std::optional<QString>>> &items)
{
    // Only the value is encoded here; a name goes in as written, so it has to be one that needs no
    // escaping, such as "q". An item without a value is left out, while one with an empty value
    // would still give "q=".
    QStringList parts;
    for (const auto &[name, value] : items) {
        if (value)
            parts.append(name + u'=' + TallowinKit::percentEncoded(*value));
    }
    return parts.isEmpty() ? QString() : u'?' + parts.join(u'&');
}

} // namespace

// For workspace "w1", collection "c1" and suffix "/objects" this gives
// "workspaces/w1/collections/c1/objects". The suffix is appended unencoded and brings its own
// leading slash; ids are encoded, so a slash inside one cannot add a path level.
QString APICollectionsService::pathOf(const QString &workspaceId,
                                      const std::optional<QString> &collectionId,
                                      const QString &suffix)
{
    QString path = QStringLiteral("workspaces/") + TallowinKit::pathSegment(workspaceId)
        + QStringLiteral("/collections");
    if (collectionId)
        path += u'/' + TallowinKit::pathSegment(*collectionId);
    return path + suffix;
}

// Static pathOf does the work so that the readings below can be built without a service object.
QString APICollectionsService::path(const std::optional<QString> &collectionId,
                                    const QString &suffix) const
{
    return pathOf(m_workspaceId, collectionId, suffix);
}

RecordsReading APICollectionsService::collectionsReading(const QString &workspaceId,
                                                         const std::optional<QString> &query)
{
    // An empty search text counts as no search: "" asks for "workspaces/w1/collections", while
    // "note" adds "?q=note".
    const std::optional<QString> asked = query && query->isEmpty() ? std::nullopt : query;
    return {positionPaged(pathOf(workspaceId) + queryOf({{QStringLiteral("q"), asked}})),
            RecordsReading::everyRecord, listPage};
}

RecordsReading APICollectionsService::activityReading(const QString &workspaceId,
                                                      const QString &collectionId)
{
    // The reading is only a description of the list; nothing is sent until readFirstRecords runs
    // it.
    return {positionPaged(pathOf(workspaceId, collectionId, QStringLiteral("/activity"))),
            RecordsReading::everyRecord, listPage};
}

RecordsReading APICollectionsService::objectsReading(const QString &workspaceId,
                                                     const QString &collectionId)
{
    return {positionPaged(pathOf(workspaceId, collectionId, QStringLiteral("/objects"))),
            RecordsReading::everyRecord, listPage};
}

RecordsReading APICollectionsService::relatedReading(const QString &workspaceId,
                                                     const QString &collectionId)
{
    return {positionPaged(pathOf(workspaceId, collectionId, QStringLiteral("/related"))),
            RecordsReading::everyRecord, listPage};
}

// Both parameters are taken by value because the coroutine may outlast the caller's own copies,
// and the reading is altered below.
template<typename T>
QCoro::Task<APIResult<QList<T>>> APICollectionsService::readList(RecordsReading reading,
                                                                 std::optional<QString> cursor)
{
    if (cursor) {
        // The first page asked from the given position; the next ones where each page ends.
        reading.list.request = [request = std::move(reading.list.request),
                                start = *cursor](const std::optional<QString> &at, int limit) {
            // Only the first page comes without a position. With cursor "200" the first call asks
            // from "200"; when that page ends at "300", the next call passes "300" through
            // unchanged.
            return request(at ? at : std::optional<QString>(start), limit);
        };
    }
    // Taken before the first wait, so nothing later in this coroutine goes through the service
    // object.
    APIClient &client = *m_client;
    co_return co_await readFirstRecords<QList<T>>(client, reading);
}

QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
APICollectionsService::listCollections(std::optional<QString> query, std::optional<QString> cursor)
{
    const RecordsReading reading = collectionsReading(m_workspaceId, query);
    APIResult<QList<CollectionSummaryDTO>> items
        = co_await readList<CollectionSummaryDTO>(reading, cursor);
    if (!items)
        co_return items.error();
    // No next cursor, because the pages have already been followed to the end of the list.
    co_return CollectionsPage<CollectionSummaryDTO> {std::move(items.value()), std::nullopt};
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::getCollection(QString collectionId)
{
    // A collection's own path, without a suffix, answers with its detail record.
    const APIRequest request = APIRequest::get(path(collectionId));
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>>
APICollectionsService::listActivity(QString collectionId, std::optional<QString> cursor)
{
    const RecordsReading reading = activityReading(m_workspaceId, collectionId);
    APIResult<QList<CollectionActivityDTO>> items
        = co_await readList<CollectionActivityDTO>(reading, cursor);
    // The caller gets either the whole list or the error, never a page beside an error.
    if (!items)
        co_return items.error();
    co_return CollectionsPage<CollectionActivityDTO> {std::move(items.value()), std::nullopt};
}

QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>>
APICollectionsService::listObjects(QString collectionId, std::optional<QString> cursor)
{
    // Members are read from the same "/objects" path that addObjects posts to and removeObjects
    // deletes from.
    const RecordsReading reading = objectsReading(m_workspaceId, collectionId);
    APIResult<QList<CollectionMemberDTO>> items
        = co_await readList<CollectionMemberDTO>(reading, cursor);
    if (!items)
        co_return items.error();
    co_return CollectionsPage<CollectionMemberDTO> {std::move(items.value()), std::nullopt};
}

QCoro::Task<APIResult<QList<RelatedCollectionDTO>>>
APICollectionsService::listRelated(QString collectionId)
{
    const RecordsReading reading = relatedReading(m_workspaceId, collectionId);
    // With no cursor, readList leaves the request as it is and the list starts at its beginning.
    // The result is a bare list, since this operation has no cursor to take or give.
    const std::optional<QString> fromStart;
    co_return co_await readList<RelatedCollectionDTO>(reading, fromStart);
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::createCollection(QString name, std::optional<QString> description)
{
    // Posted to the workspace's collection root, as the new collection has no id yet. The reply is
    // read as the same detail record that getCollection returns.
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, path(),
        CreateCollectionBody {std::move(name), std::move(description)}.toJson());
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::renameCollection(QString collectionId, QString name)
{
    // The name is sent as given; trimming it and refusing a blank one is up to the caller, as
    // CollectionDetailViewModel::rename does.
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Patch, path(collectionId), RenameCollectionBody {std::move(name)}.toJson());
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<void>> APICollectionsService::addObjects(QString collectionId,
                                                               QStringList objectIds,
                                                               CollectionMemberSource addedVia)
{
    // One addedVia covers the whole batch. An empty id list is not caught here and still sends a
    // request.
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Post, path(collectionId, QStringLiteral("/objects")),
                               AddObjectsBody {std::move(objectIds), addedVia}.toJson());
    // Uses request with the envelope type instead of requestData, so that a null "data" still
    // counts as success.
    APIResult<IgnoredDataEnvelope> reply = co_await m_client->request<IgnoredDataEnvelope>(request);
    if (!reply)
        co_return reply.error();
    // An empty result stands for success without a value.
    co_return {};
}

QCoro::Task<APIResult<CollectionRemoveResultDTO>>
APICollectionsService::removeObjects(QString collectionId, QStringList objectIds)
{
    // The DELETE carries its body like the writes above.
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Delete, path(collectionId, QStringLiteral("/objects")),
                               RemoveObjectsBody {std::move(objectIds)}.toJson());
    // The reply holds the number removed and, when the removal can be undone, the token that
    // undoRemoveObjects takes.
    co_return co_await m_client->requestData<CollectionRemoveResultDTO>(request);
}

QCoro::Task<APIResult<void>> APICollectionsService::undoRemoveObjects(QString collectionId,
                                                                      QString undoToken)
{
    // Undo is a POST of the token to its own path below the members; the ids removed are not sent
    // again.
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, path(collectionId, QStringLiteral("/objects/undo")),
        UndoBody {std::move(undoToken)}.toJson());
    APIResult<IgnoredDataEnvelope> reply = co_await m_client->request<IgnoredDataEnvelope>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}
