/*
 * Turns the discussion list's operations into REST requests under the workspace's "discussions"
 * path and decodes the replies into typed results. Create, rename, delete and reset each build one
 * request and await it on the API client; a failure goes back to the caller as that client's
 * error. The listing instead hands a paging description to a reader that collects the records. No
 * state is kept between calls.
 */
#include "discussion_thread_service.h"

#include "resource_paths.h"

#include <QJsonObject>

namespace {

const QString discussionsPiece = QStringLiteral("discussions");

} // namespace

std::optional<DiscussionThreadService::Reset>
DiscussionThreadService::Reset::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    Reset reply;
    // Both fields are read as required ones, so the struct's defaults are not meant to stand in
    // for a missing field.
    reply.reset = json.required<bool>(QLatin1String("reset"));
    reply.cleared = json.required<qint64>(QLatin1String("cleared"));
    return json.finish(reply);
}

RecordsReading DiscussionThreadService::discussionsReading(const QString &workspaceId)
{
    return {positionPaged(workspaceResourcePath(workspaceId, {discussionsPiece})),
            RecordsReading::everyRecord, recordsPage};
}

QCoro::Task<APIResult<QList<Discussion>>>
DiscussionThreadService::listDiscussions(QString workspaceId)
{
    const RecordsReading reading = discussionsReading(workspaceId);
    co_return co_await readFirstRecords<QList<Discussion>>(m_api, reading);
}

QCoro::Task<APIResult<Discussion>>
DiscussionThreadService::createDiscussion(QString workspaceId, QString name,
                                          std::optional<QString> coordinatorAgentId,
                                          std::optional<QString> purpose)
{
    // The name goes out as given, neither trimmed nor checked here.
    QJsonObject body {{QStringLiteral("name"), name}};
    if (coordinatorAgentId && !coordinatorAgentId->isEmpty())
        body.insert(QStringLiteral("coordinator_agent_id"), *coordinatorAgentId);
    if (purpose && !purpose->isEmpty())
        body.insert(QStringLiteral("purpose"), *purpose);
    const QString path = workspaceResourcePath(workspaceId, {discussionsPiece});
    const APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, body);
    co_return co_await m_api.requestData<Discussion>(request);
}

QCoro::Task<APIResult<Discussion>>
DiscussionThreadService::renameDiscussion(QString workspaceId, QString discussionId, QString name)
{
    // The discussion id becomes a path segment of its own, so ids that do not fit are refused
    // before a path is built.
    if (!idsFitPath({workspaceId, discussionId}))
        co_return APIError::decoding();
    const QJsonObject body {{QStringLiteral("name"), name}};
    const QString path = workspaceResourcePath(workspaceId, {discussionsPiece, discussionId});
    const APIRequest request = APIRequest::withJson(HTTPMethod::Patch, path, body);
    co_return co_await m_api.requestData<Discussion>(request);
}

QCoro::Task<APIResult<void>> DiscussionThreadService::deleteDiscussion(QString workspaceId,
                                                                       QString discussionId)
{
    if (!idsFitPath({workspaceId, discussionId}))
        co_return APIError::decoding();
    APIRequest request
        = APIRequest::get(workspaceResourcePath(workspaceId, {discussionsPiece, discussionId}));
    // The request is built as a GET and just its method is swapped; no body is set here.
    request.method = HTTPMethod::Delete;
    const APIResult<Json::EmptyRecord> reply
        = co_await m_api.requestData<Json::EmptyRecord>(request);
    // The empty record carries nothing for the caller, so success becomes a bare void result.
    if (!reply)
        co_return reply.error();
    co_return {};
}

QCoro::Task<APIResult<qint64>> DiscussionThreadService::resetDiscussions(QString workspaceId)
{
    APIRequest request = APIRequest::get(
        workspaceResourcePath(workspaceId, {discussionsPiece, QStringLiteral("reset")}));
    request.method = HTTPMethod::Post;
    const APIResult<Reset> reply = co_await m_api.requestData<Reset>(request);
    if (!reply)
        co_return reply.error();
    // The caller gets the count alone; zero is a success with nothing cleared, distinct from an
    // error.
    co_return reply->cleared;
}
