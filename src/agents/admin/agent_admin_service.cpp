#include "agent_admin_service.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

AgentAdminService::AgentAdminService(APIClient &api, QString workspaceId)
    : m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QCoro::Task<APIResult<void>> AgentAdminService::updateModel(QString agentId, QString model)
{
    QJsonObject fields {{QStringLiteral("model"), model}};
    co_return co_await update(std::move(agentId), std::move(fields));
}

QCoro::Task<APIResult<void>> AgentAdminService::updateReasoningEffort(QString agentId,
                                                                      QString effort)
{
    QJsonObject fields {{QStringLiteral("reasoning_effort"), effort}};
    co_return co_await update(std::move(agentId), std::move(fields));
}

QCoro::Task<APIResult<void>> AgentAdminService::updateKind(QString agentId, QString kind)
{
    QJsonObject fields {{QStringLiteral("kind"), kind}};
    co_return co_await update(std::move(agentId), std::move(fields));
}

QCoro::Task<APIResult<void>> AgentAdminService::update(QString agentId, QJsonObject fields)
{
    const QString path = TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/agents/")
        + TallowinKit::pathSegment(agentId);
    APIRequest request = APIRequest::withJson(HTTPMethod::Patch, path, fields);
    APIResult<QByteArray> sent = co_await m_api.send(std::move(request));
    if (!sent)
        co_return sent.error();
    co_return APIResult<void>();
}
