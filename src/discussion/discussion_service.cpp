/*
 * Builds the requests behind a conversation, such as its agents, permission requests, events,
 * replies and uploads, and hands them to the shared API client or its paging readers. The list
 * builders return descriptions of how to request a page, and the fetch methods run them, so one
 * description serves every position in a list. Failures come back as values in the result. The
 * coroutines take their arguments by value because a reference could dangle once the caller's full
 * expression ends while the request is still pending.
 */
#include "discussion_service.h"

#include "resource_paths.h"

#include "agents/admin/agent_admin_service.h"

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;
using TallowinKit::percentEncoded;
using TallowinKit::workspacePath;

QCoro::Task<APIResult<QList<DiscussionAgent>>> DiscussionService::listAgents(QString workspaceId)
{
    const RecordsReading reading = AgentAdminService::agentsReading(workspaceId);
    co_return co_await readFirstRecords<QList<DiscussionAgent>>(m_api, reading);
}

QCoro::Task<APIResult<WorkspaceDTO>> DiscussionService::fetchWorkspace(QString workspaceId)
{
    const APIRequest request = APIRequest::get(workspacePath(workspaceId));
    co_return co_await m_api.requestData<WorkspaceDTO>(request);
}

QCoro::Task<APIResult<WorkspaceDTO>>
DiscussionService::setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId)
{
    const APIRequest request = AgentAdminService::coordinatorRequest(workspaceId, agentId);
    co_return co_await m_api.requestData<WorkspaceDTO>(request);
}

QCoro::Task<APIResult<QByteArray>> DiscussionService::artifactContent(QString workspaceId,
                                                                      QString objectId)
{
    // Ids that do not fit a path end in a decoding error before any request is made.
    if (!idsFitPath({workspaceId, objectId}))
        co_return APIError::decoding();
    const QString path = workspaceResourcePath(
        workspaceId, {QStringLiteral("artifacts"), objectId, QStringLiteral("content")});
    co_return co_await m_api.getData(path);
}

QCoro::Task<APIResult<QList<PermissionRequest>>>
DiscussionService::listPermissionRequests(QString workspaceId, std::optional<QString> status)
{
    const RecordsReading reading = permissionRequestsReading(workspaceId, status);
    co_return co_await readFirstRecords<QList<PermissionRequest>>(m_api, reading);
}

RecordsReading DiscussionService::permissionRequestsReading(const QString &workspaceId,
                                                            const std::optional<QString> &status)
{
    QString path = workspacePath(workspaceId) + QStringLiteral("/permission-requests");
    // No status means no filter, whereas an empty one would still be sent as "?status=".
    if (status)
        path += QStringLiteral("?status=") + percentEncoded(*status);
    return {positionPaged(path), RecordsReading::everyRecord, permissionRequestsPage};
}

QCoro::Task<PermissionDecisionResult>
DiscussionService::decidePermission(QString workspaceId, QString requestId, QString decision,
                                    std::optional<QString> reason)
{
    co_return co_await sendPermissionDecision(m_api, workspaceId, requestId, decision, reason);
}

// Latest and Before read from the newest end backwards, After reads one page forwards from a
// cursor. The position's own limit applies in each case: 50 unless the caller set another.
QCoro::Task<APIResult<EventListResult>>
DiscussionService::fetchEvents(QString workspaceId, DiscussionMode mode, EventPagePosition position)
{
    if (position.kind != EventPagePosition::Kind::After) {
        NewestEventsList newest = newestEventsList(workspaceId, mode);
        // Only Before carries a starting number. Latest passes none, which newestEventsList()
        // turns back into a Latest query.
        const std::optional<qint64> from = position.kind == EventPagePosition::Kind::Before
            ? std::optional<qint64>(position.seq)
            : std::nullopt;
        co_return co_await readNewestEvents<EventListResult>(m_api, newest, position.limit, from);
    }
    CursorList events = eventsList(workspaceId, mode, position.kind);
    // The cursor travels as decimal text and is parsed again in eventsList(): after 120 becomes
    // "120" and ends up as "after=120".
    std::optional<QString> cursor = QString::number(position.seq);
    APIResult<ListPage<EventListResult>> page
        = co_await readListPage<EventListResult>(m_api, events, cursor, position.limit);
    if (!page)
        co_return page.error();
    co_return std::move(page.value().data);
}

// Reads a single page of a message's replies; a caller that wants more calls again with a later
// `after`.
QCoro::Task<APIResult<EventListResult>>
DiscussionService::fetchReplies(QString workspaceId, QString rootId, qint64 after, int limit)
{
    CursorList replies = repliesList(workspaceId, rootId);
    std::optional<QString> cursor = QString::number(after);
    APIResult<ListPage<EventListResult>> page
        = co_await readListPage<EventListResult>(m_api, replies, cursor, limit);
    if (!page)
        co_return page.error();
    co_return std::move(page.value().data);
}

CursorList DiscussionService::eventsList(const QString &workspaceId, const DiscussionMode &mode,
                                         EventPagePosition::Kind kind)
{
    const QString base = workspacePath(workspaceId) + QStringLiteral("/events");
    // The request builder holds copies of the path, mode and kind, since it is called after this
    // function has returned and its reference arguments may be gone.
    CursorList list {
        [base, mode, kind](const std::optional<QString> &seq, int limit) {
            // Without a cursor the number is 0, so an After list starts from the beginning. The
            // limit is passed to eventPageQuery() as well, because that function reads its own
            // parameter and not the position's.
            const EventPagePosition position {kind, seq ? seq->toLongLong() : 0, limit};
            return APIRequest::get(base + eventPageQuery(mode, position, limit));
        },
        CursorList::Next::DataCursor};
    // Only a page after a seq can step over the event after it.
    if (kind == EventPagePosition::Kind::After)
        list.past = CursorList::nextNumber;
    return list;
}

NewestEventsList DiscussionService::newestEventsList(const QString &workspaceId,
                                                     const DiscussionMode &mode)
{
    const QString base = workspacePath(workspaceId) + QStringLiteral("/events");
    return {[base, mode](std::optional<qint64> before, int limit) {
        // The presence of `before` picks the kind, so one builder serves both the first page and
        // each older one. The 0 given for Latest never reaches the query.
        const EventPagePosition position {before ? EventPagePosition::Kind::Before
                                                 : EventPagePosition::Kind::Latest,
                                          before.value_or(0), limit};
        return APIRequest::get(base + eventPageQuery(mode, position, limit));
    }};
}

CursorList DiscussionService::repliesList(const QString &workspaceId, const QString &rootId)
{
    // The fixed topic already opens the query, so everything added later starts with "&". Root "
    // r1 " after 5 with limit 20 gives "?topic=agent.message&parent_id=r1&after=5&limit=20"; a
    // blank root leaves parent_id out, and the list is then not narrowed to one thread.
    QString base = workspacePath(workspaceId) + QStringLiteral("/events?topic=agent.message");
    if (const QString parent = rootId.trimmed(); !parent.isEmpty())
        base += QStringLiteral("&parent_id=") + percentEncoded(parent);
    return {[base](const std::optional<QString> &after, int limit) {
                return APIRequest::get(base + QStringLiteral("&after=") + after.value_or("0")
                                       + QStringLiteral("&limit=") + QString::number(limit));
            },
            CursorList::Next::DataCursor, CursorList::nextNumber};
}

QCoro::Task<APIResult<CoordinationEvent>>
DiscussionService::postEvent(QString workspaceId, QJsonObject body, QString idempotencyKey)
{
    APIRequest request = APIRequest::withJson(
        HTTPMethod::Post, workspacePath(workspaceId) + QStringLiteral("/events"), body);
    // The key comes from the caller, who has to pass the same one when sending the same message
    // again for the repeat to be recognisable as one.
    request.idempotencyKey = std::move(idempotencyKey);
    co_return co_await m_api.requestData<CoordinationEvent>(request);
}

QCoro::Task<APIResult<ArtifactRef>> DiscussionService::uploadAttachment(QString workspaceId,
                                                                        QByteArray data,
                                                                        QString filename,
                                                                        QString mime)
{
    // A query value is encoded whole: "&", "=", "+" and "#" in a name stay part of the name.
    APIRequest request;
    // Filled in by hand because the body is the file's raw bytes under the caller's MIME type, not
    // JSON. The name can therefore travel only in the query.
    request.method = HTTPMethod::Post;
    request.path = workspacePath(workspaceId) + QStringLiteral("/artifacts?filename=")
        + percentEncoded(filename);
    request.body = std::move(data);
    request.contentType = std::move(mime);
    co_return co_await m_api.requestData<ArtifactRef>(request);
}
