#include "discussion_service.h"

#include "tallowin_kit/url_encoding.h"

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
    const QJsonObject body {{QStringLiteral("coordinator_agent_id"),
                             agentId ? QJsonValue(*agentId) : QJsonValue(QJsonValue::Null)}};
    co_return co_await m_api.requestData<WorkspaceDTO>(
        APIRequest::withJson(HTTPMethod::Patch, workspacePath(workspaceId), body));
}
