#include "discussion_service.h"

#include "resource_paths.h"

#include "agents/admin/agent_admin_service.h"

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;
using TallowinKit::percentEncoded;
using TallowinKit::workspacePath;

QCoro::Task<APIResult<QList<DiscussionAgent>>> DiscussionService::listAgents(QString workspaceId)
{
    co_return co_await m_api.requestData<QList<DiscussionAgent>>(
        APIRequest::get(workspacePath(workspaceId) + QStringLiteral("/agents")));
}

QCoro::Task<APIResult<WorkspaceDTO>> DiscussionService::fetchWorkspace(QString workspaceId)
{
    co_return co_await m_api.requestData<WorkspaceDTO>(APIRequest::get(workspacePath(workspaceId)));
}

QCoro::Task<APIResult<WorkspaceDTO>>
DiscussionService::setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId)
{
    co_return co_await m_api.requestData<WorkspaceDTO>(
        AgentAdminService::coordinatorRequest(workspaceId, agentId));
}

QCoro::Task<APIResult<QByteArray>> DiscussionService::artifactContent(QString workspaceId,
                                                                      QString objectId)
{
    if (!idsFitPath({workspaceId, objectId}))
        co_return APIError::decoding();
    const QString path = workspaceResourcePath(
        workspaceId, {QStringLiteral("artifacts"), objectId, QStringLiteral("content")});
    co_return co_await m_api.getData(path);
}

QCoro::Task<APIResult<QList<PermissionRequest>>>
DiscussionService::listPermissionRequests(QString workspaceId, std::optional<QString> status)
{
    QString path = workspacePath(workspaceId) + QStringLiteral("/permission-requests");
    if (status)
        path += QStringLiteral("?status=") + percentEncoded(*status);
    co_return co_await m_api.requestData<QList<PermissionRequest>>(APIRequest::get(path));
}

QCoro::Task<PermissionDecisionResult>
DiscussionService::decidePermission(QString workspaceId, QString requestId, QString decision,
                                    std::optional<QString> reason)
{
    co_return co_await sendPermissionDecision(m_api, std::move(workspaceId), std::move(requestId),
                                              std::move(decision), std::move(reason));
}

QCoro::Task<APIResult<EventListResult>>
DiscussionService::fetchEvents(QString workspaceId, DiscussionMode mode, EventPagePosition position)
{
    co_return co_await m_api.requestData<EventListResult>(
        APIRequest::get(workspacePath(workspaceId) + QStringLiteral("/events")
                        + eventPageQuery(mode, position, position.limit)));
}

QCoro::Task<APIResult<EventListResult>>
DiscussionService::fetchReplies(QString workspaceId, QString rootId, qint64 after, int limit)
{
    QString query = QStringLiteral("?topic=agent.message");
    const QString parent = rootId.trimmed();
    if (!parent.isEmpty())
        query += QStringLiteral("&parent_id=") + percentEncoded(parent);
    query += QStringLiteral("&after=") + QString::number(after) + QStringLiteral("&limit=")
        + QString::number(limit);
    APIRequest apiRequest
        = APIRequest::get(workspacePath(workspaceId) + QStringLiteral("/events") + query);
    co_return co_await m_api.requestData<EventListResult>(std::move(apiRequest));
}

QCoro::Task<APIResult<CoordinationEvent>> DiscussionService::postEvent(QString workspaceId,
                                                                       QJsonObject body)
{
    co_return co_await m_api.requestData<CoordinationEvent>(APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId) + QStringLiteral("/events"), body));
}

QCoro::Task<APIResult<ArtifactRef>> DiscussionService::uploadAttachment(QString workspaceId,
                                                                        QByteArray data,
                                                                        QString filename,
                                                                        QString mime)
{
    // A query value is encoded whole: "&", "=", "+" and "#" in a name stay part of the name.
    APIRequest request;
    request.method = HTTPMethod::Post;
    request.path = workspacePath(workspaceId) + QStringLiteral("/artifacts?filename=")
        + percentEncoded(filename);
    request.body = std::move(data);
    request.contentType = std::move(mime);
    co_return co_await m_api.requestData<ArtifactRef>(std::move(request));
}
