/*
 * Builds the requests that create a relationship and read a workspace's list, and hands them to
 * the shared client. Paging is left to `readFirstRecords`, driven by the description that
 * `relationshipsReading` returns.
 */
#include "relationship_service.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonObject>

// Members are read before the first suspension, since a QCoro task starts running at once. The
// service may therefore be a temporary; reading a member after a `co_await` would break that.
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
    RecordsReading reading = relationshipsReading(m_workspaceId);
    // Wraps the paged list with the token before reading starts, so `relationshipsReading` itself
    // needs no knowledge of cancellation.
    reading.list = cancelledWith(std::move(reading.list), std::move(cancellation));
    co_return co_await readFirstRecords<QList<RelationshipDTO>>(*m_api, reading);
}

RecordsReading RelationshipService::relationshipsReading(const QString &workspaceId)
{
    return {positionPaged(TallowinKit::workspacePath(workspaceId)
                          + QStringLiteral("/relationships?include_titles=1")),
            RecordsReading::everyRecord, relationshipsPage};
}
