#pragma once

#include "api/list_records.h"
#include "memory/collections/collections_service.h"

class APIClient;

// The collections of one workspace over the REST API, nothing cached. Its four lists are read
// whole, from their start (or from the position a cursor names), in pages of `listPage` through
// `readFirstRecords`, so a record that does not read costs itself and a list larger than one
// reply is still read (a page's next cursor is always none); every other operation is one
// request. Paths are relative ("workspaces/<id>/collections…"), so they land under the client's
// base path; both ids go in as one path segment each. A value made for one or more calls and
// dropped.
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
    static QString pathOf(const QString &workspaceId,
                          const std::optional<QString> &collectionId = std::nullopt,
                          const QString &suffix = {});

    // The lists as the screens read them, every record: the workspace's collections (those whose
    // name holds `query`, when one is given), and a collection's activity, members and related
    // collections.
    static RecordsReading collectionsReading(const QString &workspaceId,
                                             const std::optional<QString> &query);
    static RecordsReading activityReading(const QString &workspaceId, const QString &collectionId);
    static RecordsReading objectsReading(const QString &workspaceId, const QString &collectionId);
    static RecordsReading relatedReading(const QString &workspaceId, const QString &collectionId);

    // The records one page of a list asks for at most.
    static constexpr int listPage = 100;

private:
    // The list of `reading`, from the position `cursor` names when one is given.
    template<typename T>
    QCoro::Task<APIResult<QList<T>>> readList(RecordsReading reading,
                                              std::optional<QString> cursor);

    APIClient *m_client;
    QString m_workspaceId;
};
