/*
 * Builds the HTTP requests for a workspace's agents and returns the decoded replies. Paths grow
 * from the workspace path through agentsPath to agentPath, and the single-field updates and the
 * full one all end in patch. An agent id that goes into a path is checked before anything is sent,
 * while ids carried in a JSON body are not. Failures come back as an APIError in the result.
 */
#include "agent_admin_service.h"

#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>

QJsonObject AgentAdminService::NewAgent::body() const
{
    return {{QStringLiteral("agent_id"), agentId},
            {QStringLiteral("display_name"), displayName},
            {QStringLiteral("kind"), kind},
            {QStringLiteral("model"), model},
            {QStringLiteral("avatar_color"), avatarColor},
            {QStringLiteral("reasoning_effort"), reasoningEffort}};
}

std::optional<AgentAdminService::Deleted>
AgentAdminService::Deleted::fromJson(const QJsonValue &value)
{
    // A value that is not an object reads as an empty one here, so the member is undefined and the
    // check below rejects it. A "deleted" of 1 or "true" is rejected as well, since only a JSON
    // boolean counts.
    const QJsonValue deleted = value.toObject().value(QStringLiteral("deleted"));
    if (!value.isObject() || !deleted.isBool())
        return std::nullopt;
    return Deleted {deleted.toBool()};
}

// The client is kept by reference, so it must outlive this service and each task still running.
AgentAdminService::AgentAdminService(APIClient &api, QString workspaceId)
    : m_api(api)
    , m_workspaceId(std::move(workspaceId))
{ }

QString AgentAdminService::agentsPath() const
{
    return TallowinKit::workspacePath(m_workspaceId) + QStringLiteral("/agents");
}

QString AgentAdminService::agentPath(const QString &agentId) const
{
    return agentsPath() + QLatin1Char('/') + TallowinKit::pathSegment(agentId);
}

RecordsReading AgentAdminService::agentsReading(const QString &workspaceId)
{
    return {positionPaged(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/agents")),
            RecordsReading::everyRecord, agentsPage};
}

QCoro::Task<APIResult<QList<DiscussionAgent>>> AgentAdminService::list()
{
    // Held in the coroutine's frame, so the reading stays valid across the suspension while pages
    // are fetched.
    const RecordsReading reading = agentsReading(m_workspaceId);
    co_return co_await readFirstRecords<QList<DiscussionAgent>>(m_api, reading);
}

QCoro::Task<APIResult<DiscussionAgent>> AgentAdminService::create(NewAgent agent)
{
    // The id travels in the body, not in the path, so it needs no path segment check here.
    const APIRequest request = APIRequest::withJson(HTTPMethod::Post, agentsPath(), agent.body());
    co_return co_await m_api.requestData<DiscussionAgent>(request);
}

// The texts are taken by value because a coroutine may outlive its caller's variables. All five
// fields are sent each time: an empty text goes out as "" and is not left out, so callers must
// pass the current value of a field they don't mean to change.
QCoro::Task<APIResult<DiscussionAgent>>
AgentAdminService::update(QString agentId, QString displayName, QString kind, QString model,
                          QString avatarColor, QString reasoningEffort)
{
    QJsonObject fields {{QStringLiteral("display_name"), displayName},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("model"), model},
                        {QStringLiteral("avatar_color"), avatarColor},
                        {QStringLiteral("reasoning_effort"), reasoningEffort}};
    co_return co_await patch(agentId, fields);
}

QCoro::Task<APIResult<DiscussionAgent>> AgentAdminService::updateModel(QString agentId,
                                                                       QString model)
{
    // Only this key is in the body, so the request doesn't carry the agent's other fields.
    QJsonObject fields {{QStringLiteral("model"), model}};
    co_return co_await patch(agentId, fields);
}

QCoro::Task<APIResult<DiscussionAgent>> AgentAdminService::updateKind(QString agentId, QString kind)
{
    QJsonObject fields {{QStringLiteral("kind"), kind}};
    co_return co_await patch(agentId, fields);
}

QCoro::Task<APIResult<DiscussionAgent>>
AgentAdminService::updateReasoningEffort(QString agentId, QString reasoningEffort)
{
    QJsonObject fields {{QStringLiteral("reasoning_effort"), reasoningEffort}};
    co_return co_await patch(agentId, fields);
}

QCoro::Task<APIResult<DiscussionAgent>> AgentAdminService::patch(QString agentId,
                                                                 QJsonObject fields)
{
    // Must come before agentPath: a refused id is answered as "not found" without a request.
    if (TallowinKit::isRefusedPathSegment(agentId))
        co_return APIError::notFound();
    const APIRequest request = APIRequest::withJson(HTTPMethod::Patch, agentPath(agentId), fields);
    co_return co_await m_api.requestData<DiscussionAgent>(request);
}

QCoro::Task<APIResult<void>> AgentAdminService::remove(QString agentId)
{
    if (TallowinKit::isRefusedPathSegment(agentId))
        co_return APIError::notFound();
    APIRequest request;
    request.method = HTTPMethod::Delete;
    request.path = agentPath(agentId);
    // A reply without a boolean "deleted" does not decode and ends as an error in the first check;
    // a decoded false is caught by the second.
    const APIResult<Deleted> reply = co_await m_api.requestData<Deleted>(request);
    if (!reply)
        co_return reply.error();
    // A server that answers "not deleted" did not remove the agent.
    if (!reply->deleted)
        co_return APIError::decoding();
    co_return APIResult<void>();
}

APIRequest AgentAdminService::coordinatorRequest(const QString &workspaceId,
                                                 const std::optional<QString> &agentId)
{
    // The key is present in both cases, with an explicit null for no agent, so clearing is
    // distinct from not mentioning the coordinator.
    const QJsonObject body {{QStringLiteral("coordinator_agent_id"),
                             agentId ? QJsonValue(*agentId) : QJsonValue(QJsonValue::Null)}};
    return APIRequest::withJson(HTTPMethod::Patch, TallowinKit::workspacePath(workspaceId), body);
}

QCoro::Task<APIResult<void>> AgentAdminService::setCoordinator(QString agentId)
{
    // The text becomes a filled optional, so this method names a coordinator and never clears one:
    // an empty id is sent as "", not as null.
    const APIRequest request = coordinatorRequest(m_workspaceId, agentId);
    const APIResult<Ignore> reply = co_await m_api.requestData<Ignore>(request);
    if (!reply)
        co_return reply.error();
    co_return APIResult<void>();
}
