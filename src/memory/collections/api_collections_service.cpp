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
        if (!json.object().contains(QLatin1String("data")))
            return std::nullopt;
        return json.finish(IgnoredDataEnvelope {});
    }
};

// "?name=value&…" of the items given, names and values percent-encoded; empty for none.
QString queryOf(const QList<std::pair<QString, std::optional<QString>>> &items)
{
    QStringList parts;
    for (const auto &[name, value] : items) {
        if (value)
            parts.append(name + u'=' + TallowinKit::percentEncoded(*value));
    }
    return parts.isEmpty() ? QString() : u'?' + parts.join(u'&');
}

} // namespace

QString APICollectionsService::path(const std::optional<QString> &collectionId,
                                    const QString &suffix) const
{
    QString path = QStringLiteral("workspaces/") + TallowinKit::pathSegment(m_workspaceId)
        + QStringLiteral("/collections");
    if (collectionId)
        path += u'/' + TallowinKit::pathSegment(*collectionId);
    return path + suffix;
}

template<typename T>
QCoro::Task<APIResult<CollectionsPage<T>>> APICollectionsService::page(QString path)
{
    const APIRequest request = APIRequest::get(std::move(path));
    APIResult<QList<T>> items = co_await m_client->requestData<QList<T>>(request);
    if (!items)
        co_return items.error();
    co_return CollectionsPage<T> {std::move(items.value()), std::nullopt};
}

QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
APICollectionsService::listCollections(std::optional<QString> query, std::optional<QString> cursor)
{
    if (query && query->isEmpty())
        query.reset();
    const QString target
        = path() + queryOf({{QStringLiteral("q"), query}, {QStringLiteral("cursor"), cursor}});
    co_return co_await page<CollectionSummaryDTO>(target);
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::getCollection(QString collectionId)
{
    const APIRequest request = APIRequest::get(path(collectionId));
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>>
APICollectionsService::listActivity(QString collectionId, std::optional<QString> cursor)
{
    const QString target = path(collectionId, QStringLiteral("/activity"))
        + queryOf({{QStringLiteral("cursor"), cursor}});
    co_return co_await page<CollectionActivityDTO>(target);
}

QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>>
APICollectionsService::listObjects(QString collectionId, std::optional<QString> cursor)
{
    const QString target = path(collectionId, QStringLiteral("/objects"))
        + queryOf({{QStringLiteral("cursor"), cursor}});
    co_return co_await page<CollectionMemberDTO>(target);
}

QCoro::Task<APIResult<QList<RelatedCollectionDTO>>>
APICollectionsService::listRelated(QString collectionId)
{
    const APIRequest request = APIRequest::get(path(collectionId, QStringLiteral("/related")));
    co_return co_await m_client->requestData<QList<RelatedCollectionDTO>>(request);
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::createCollection(QString name, std::optional<QString> description)
{
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, path(),
        CreateCollectionBody {std::move(name), std::move(description)}.toJson());
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<CollectionDetailDTO>>
APICollectionsService::renameCollection(QString collectionId, QString name)
{
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Patch, path(collectionId), RenameCollectionBody {std::move(name)}.toJson());
    co_return co_await m_client->requestData<CollectionDetailDTO>(request);
}

QCoro::Task<APIResult<void>> APICollectionsService::addObjects(QString collectionId,
                                                               QStringList objectIds,
                                                               CollectionMemberSource addedVia)
{
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Post, path(collectionId, QStringLiteral("/objects")),
                               AddObjectsBody {std::move(objectIds), addedVia}.toJson());
    APIResult<IgnoredDataEnvelope> reply = co_await m_client->request<IgnoredDataEnvelope>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<APIResult<CollectionRemoveResultDTO>>
APICollectionsService::removeObjects(QString collectionId, QStringList objectIds)
{
    // The DELETE carries its body like the writes above.
    const APIRequest request
        = APIRequest::withJson(HTTPMethod::Delete, path(collectionId, QStringLiteral("/objects")),
                               RemoveObjectsBody {std::move(objectIds)}.toJson());
    co_return co_await m_client->requestData<CollectionRemoveResultDTO>(request);
}

QCoro::Task<APIResult<void>> APICollectionsService::undoRemoveObjects(QString collectionId,
                                                                      QString undoToken)
{
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, path(collectionId, QStringLiteral("/objects/undo")),
        UndoBody {std::move(undoToken)}.toJson());
    APIResult<IgnoredDataEnvelope> reply = co_await m_client->request<IgnoredDataEnvelope>(request);
    if (!reply)
        co_return reply.error();
    co_return {};
}
