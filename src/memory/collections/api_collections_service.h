#pragma once

#include "memory/collections/collections_service.h"

class APIClient;

// The collections of one workspace over the REST API: one request per operation, nothing
// cached, never paged on its own (a page's next cursor is always none). Paths are relative
// ("workspaces/<id>/collections…"), so they land under the client's base path; both ids go in
// as one path segment each. A value made for one or more calls and dropped.
class APICollectionsService final : public CollectionsService
{
public:
    APICollectionsService(APIClient &client, QString workspaceId)
        : m_client(&client)
        , m_workspaceId(std::move(workspaceId))
    { }

    QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
    listCollections(std::optional<QString> query, std::optional<QString> cursor) override;
    QCoro::Task<APIResult<CollectionDetailDTO>> getCollection(QString collectionId) override;
    QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>>
    listActivity(QString collectionId, std::optional<QString> cursor) override;
    QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>>
    listObjects(QString collectionId, std::optional<QString> cursor) override;
    QCoro::Task<APIResult<QList<RelatedCollectionDTO>>> listRelated(QString collectionId) override;
    QCoro::Task<APIResult<CollectionDetailDTO>>
    createCollection(QString name, std::optional<QString> description) override;
    QCoro::Task<APIResult<CollectionDetailDTO>> renameCollection(QString collectionId,
                                                                 QString name) override;
    QCoro::Task<APIResult<void>> addObjects(QString collectionId, QStringList objectIds,
                                            CollectionMemberSource addedVia) override;
    QCoro::Task<APIResult<CollectionRemoveResultDTO>> removeObjects(QString collectionId,
                                                                    QStringList objectIds) override;
    QCoro::Task<APIResult<void>> undoRemoveObjects(QString collectionId,
                                                   QString undoToken) override;

    // "workspaces/<ws>/collections", then "/<id>" when an id is given, then `suffix`.
    QString path(const std::optional<QString> &collectionId = std::nullopt,
                 const QString &suffix = {}) const;

private:
    template<typename T> QCoro::Task<APIResult<CollectionsPage<T>>> page(QString path);

    APIClient *m_client;
    QString m_workspaceId;
};
