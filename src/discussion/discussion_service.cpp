#include "discussion_service.h"

namespace {

QString workspacePath(const QString &workspaceId)
{
    return QStringLiteral("/api/workspaces/") + workspaceId;
}

template<typename Data> QCoro::Task<APIResult<Data>> dataOf(APIClient &api, APIRequest request)
{
    APIResult<APIEnvelope<Data>> reply
        = co_await api.request<APIEnvelope<Data>>(std::move(request));
    if (!reply)
        co_return reply.error();
    co_return std::move(reply.value().data);
}

} // namespace

QCoro::Task<APIResult<QList<DiscussionAgent>>> DiscussionService::listAgents(QString workspaceId)
{
    co_return co_await dataOf<QList<DiscussionAgent>>(
        m_api, APIRequest::get(workspacePath(workspaceId) + QStringLiteral("/agents")));
}

QCoro::Task<APIResult<WorkspaceDTO>> DiscussionService::fetchWorkspace(QString workspaceId)
{
    co_return co_await dataOf<WorkspaceDTO>(m_api, APIRequest::get(workspacePath(workspaceId)));
}

QCoro::Task<APIResult<WorkspaceDTO>>
DiscussionService::setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId)
{
    const QJsonObject body {{QStringLiteral("coordinator_agent_id"),
                             agentId ? QJsonValue(*agentId) : QJsonValue(QJsonValue::Null)}};
    co_return co_await dataOf<WorkspaceDTO>(
        m_api, APIRequest::withJson(HTTPMethod::Patch, workspacePath(workspaceId), body));
}
