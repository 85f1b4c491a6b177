#pragma once

#include "api/api_result.h"
#include "memory/collections/collection_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One page of a collections list: its entries in the reply's order and the next page's cursor.
template<typename T> struct CollectionsPage
{
    QList<T> items;
    std::optional<QString> nextCursor;
    bool operator==(const CollectionsPage &) const = default;
};

// The one way the collections screens read and change collections. The program's is the
// workspace-scoped service; every failure is an APIError. Main thread.
class CollectionsService
{
public:
    virtual ~CollectionsService() = default;

    virtual QCoro::Task<APIResult<CollectionsPage<CollectionSummaryDTO>>>
    listCollections(std::optional<QString> query, std::optional<QString> cursor) = 0;
    virtual QCoro::Task<APIResult<CollectionDetailDTO>> getCollection(QString collectionId) = 0;
    virtual QCoro::Task<APIResult<CollectionsPage<CollectionActivityDTO>>>
    listActivity(QString collectionId, std::optional<QString> cursor) = 0;
    virtual QCoro::Task<APIResult<CollectionsPage<CollectionMemberDTO>>>
    listObjects(QString collectionId, std::optional<QString> cursor) = 0;
    virtual QCoro::Task<APIResult<QList<RelatedCollectionDTO>>> listRelated(QString collectionId)
        = 0;
    virtual QCoro::Task<APIResult<CollectionDetailDTO>>
    createCollection(QString name, std::optional<QString> description) = 0;
    virtual QCoro::Task<APIResult<CollectionDetailDTO>> renameCollection(QString collectionId,
                                                                         QString name)
        = 0;
    // Adds the objects not yet in the collection, at its end, saying where the person added
    // them from.
    virtual QCoro::Task<APIResult<void>> addObjects(QString collectionId, QStringList objectIds,
                                                    CollectionMemberSource addedVia)
        = 0;
    virtual QCoro::Task<APIResult<CollectionRemoveResultDTO>> removeObjects(QString collectionId,
                                                                            QStringList objectIds)
        = 0;
    virtual QCoro::Task<APIResult<void>> undoRemoveObjects(QString collectionId, QString undoToken)
        = 0;
};
