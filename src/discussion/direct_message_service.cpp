/*
 * Opens, marks and lists a workspace's direct-message channels through the API client, which must
 * outlive the service and its running calls.
 */
#include "direct_message_service.h"

#include "resource_paths.h"

#include <QJsonObject>

namespace {

const QString directMessagesPiece = QStringLiteral("direct-messages");

} // namespace

// The ids are taken by value so that the coroutine holds its own copies while it is suspended.
QCoro::Task<APIResult<DirectMessage>>
DirectMessageService::openDirectMessage(QString workspaceId, QString partnerAgentId)
{
    const QJsonObject body {{QStringLiteral("partner_agent_id"), partnerAgentId}};
    const QString path = workspaceResourcePath(workspaceId, {directMessagesPiece});
    const APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, body);
    co_return co_await m_api.requestData<DirectMessage>(request);
}

QCoro::Task<APIResult<void>> DirectMessageService::markRead(QString workspaceId,
                                                            QString directMessageId)
{
    // Both ids become path segments. If they fail the check, the call ends with a decoding error
    // and sends nothing.
    if (!idsFitPath({workspaceId, directMessageId}))
        co_return APIError::decoding();
    APIRequest request = APIRequest::get(workspaceResourcePath(
        workspaceId, {directMessagesPiece, directMessageId, QStringLiteral("read")}));
    // Starts as a GET request and only the method is changed, so no JSON body is set.
    request.method = HTTPMethod::Post;
    const APIResult<Json::EmptyRecord> reply
        = co_await m_api.requestData<Json::EmptyRecord>(request);
    // The reply carries no data for the caller; only success or the error is passed on.
    if (!reply)
        co_return reply.error();
    co_return {};
}

RecordsReading DirectMessageService::directMessagesReading(const QString &workspaceId)
{
    return {positionPaged(workspaceResourcePath(workspaceId, {directMessagesPiece})),
            RecordsReading::everyRecord, recordsPage};
}

QCoro::Task<APIResult<QList<DirectMessage>>>
DirectMessageService::listDirectMessages(QString workspaceId)
{
    const RecordsReading reading = directMessagesReading(workspaceId);
    co_return co_await readFirstRecords<QList<DirectMessage>>(m_api, reading);
}
