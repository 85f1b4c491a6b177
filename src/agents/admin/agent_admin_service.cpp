#include "agent_admin_service.h"

#include "api/api_client.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>

namespace {

QString agentPath(const QString &workspaceId, const QString &agentId)
{
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/agents/")
        + TallowinKit::pathSegment(agentId);
}

} // namespace

QJsonObject AgentAdminService::NewAgent::body() const
{
    return {{QStringLiteral("agent_id"), agentId},
            {QStringLiteral("display_name"), displayName},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("model"), model},
            {QStringLiteral("avatar_color"), avatarColor},
            {QStringLiteral("reasoning_effort"), reasoningEffort}};
}

AgentAdminService::AgentAdminService(APIClient &api, QString workspaceId)
    : m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QCoro::Task<APIResult<QJsonObject>> AgentAdminService::create(NewAgent agent)
{
    const QString path = TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/agents");
    APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, agent.body());
    const APIResult<QByteArray> sent = co_await m_api.send(std::move(request));
    if (!sent)
        co_return sent.error();
    const QJsonValue data
        = QJsonDocument::fromJson(sent.value()).object().value(QStringLiteral("data"));
    if (!data.isObject())
        co_return APIError::decoding();
    co_return data.toObject();
}

QCoro::Task<APIResult<void>> AgentAdminService::remove(QString agentId)
{
    if (TallowinKit::isRefusedPathSegment(agentId)
        || TallowinKit::isRefusedPathSegment(m_workspaceId))
        co_return APIError::notFound();
    APIRequest request;
    request.method = HTTPMethod::Delete;
    request.path = agentPath(m_workspaceId, agentId);
    const APIResult<QByteArray> sent = co_await m_api.send(std::move(request));
    if (!sent)
        co_return sent.error();
    co_return APIResult<void>();
}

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
    APIRequest request
        = APIRequest::withJson(HTTPMethod::Patch, agentPath(m_workspaceId, agentId), fields);
    APIResult<QByteArray> sent = co_await m_api.send(std::move(request));
    if (!sent)
        co_return sent.error();
    co_return APIResult<void>();
}
