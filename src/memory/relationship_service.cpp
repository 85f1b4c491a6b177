#include "relationship_service.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonObject>

QCoro::Task<APIResult<RelationshipDTO>> RelationshipService::create(QString sourceId,
                                                                    QString targetId, QString type)
{
    const APIRequest request = APIRequest::withJson(
        HTTPMethod::Post,
        TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/relationships"),
        QJsonObject {{QStringLiteral("source_object_id"), sourceId},
                     {QStringLiteral("target_object_id"), targetId},
                     {QStringLiteral("type"), type}});
    co_return co_await m_api->requestData<RelationshipDTO>(request);
}

QCoro::Task<APIResult<QList<RelationshipDTO>>>
RelationshipService::list(TallowinKit::CancellationToken cancellation)
{
    APIRequest request = APIRequest::get(TallowinKit::workspacePath(m_workspaceId)
                                         + QStringLiteral("/relationships?include_titles=1"));
    request.cancellation = std::move(cancellation);
    co_return co_await m_api->requestData<QList<RelationshipDTO>>(request);
}
