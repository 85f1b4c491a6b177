#pragma once

#include "foundation/hook.h"
#include "memory/collections/api_collections_service.h"

#include <functional>

class APIClient;

// The program's collections service: at the start of every call it reads the selected
// workspace and forwards the call to an APICollectionsService for it, so one object serves
// across workspace switches. Without a workspace (none or empty) every call fails with
// `unauthorized` "no-workspace" and nothing is sent. Main thread; the workspace is read there.
class WorkspaceScopedCollectionsService final : public CollectionsService
{
public:
    using WorkspaceId = Required<std::optional<QString>()>;

    WorkspaceScopedCollectionsService(APIClient &api, WorkspaceId workspaceId)
        : m_api(api)
        , m_workspaceId(std::move(workspaceId))
    { }

    APIClient &api() const { return m_api; }
    // The workspace the next call addresses.
    std::optional<QString> workspaceId() const { return m_workspaceId(); }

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

private:
    // The service for the workspace selected now, or none.
    std::optional<APICollectionsService> forSelected() const;

    APIClient &m_api;
    WorkspaceId m_workspaceId;
};
