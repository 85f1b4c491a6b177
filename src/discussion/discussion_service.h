#pragma once

#include "api/artifact_ref.h"
#include "discussion_agent.h"
#include "discussion_mode.h"
#include "permission_decision.h"
#include "permission_request.h"

#include "api/api_client.h"
#include "api/api_envelope.h"
#include "api/list_pages.h"
#include "api/list_records.h"
#include "tallowin_kit/wire_records.h"

#include <QJsonObject>

// The conversation's REST calls: the workspace row and its coordinator, the roster, attachment
// bytes, permission requests and their decision, and the conversation model's event pages,
// message post and attachment upload. Every call fails with the API client's error unchanged;
// an id that cannot stand as one path segment fails with `decoding` before any request.
class DiscussionServicing
{
public:
    virtual ~DiscussionServicing() = default;
    // The workspace's agents, in the server's order.
    virtual QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString workspaceId) = 0;
    virtual QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString workspaceId) = 0;
    // Sets the default coordinator; none clears it (sent as JSON null).
    virtual QCoro::Task<APIResult<WorkspaceDTO>>
    setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId) = 0;
    // The stored bytes of an attachment, unchanged (no envelope).
    virtual QCoro::Task<APIResult<QByteArray>> artifactContent(QString workspaceId,
                                                               QString objectId)
        = 0;
    // With a status, only the requests in it ("pending").
    virtual QCoro::Task<APIResult<QList<PermissionRequest>>>
    listPermissionRequests(QString workspaceId, std::optional<QString> status) = 0;
    virtual QCoro::Task<PermissionDecisionResult>
    decidePermission(QString workspaceId, QString requestId, QString decision,
                     std::optional<QString> reason)
        = 0;

    // One event page of a conversation scope (at most 50 events).
    virtual QCoro::Task<APIResult<TallowinKit::EventListResult>>
    fetchEvents(QString workspaceId, DiscussionMode mode, EventPagePosition position) = 0;
    // The replies filed under a root message after a cursor, at most `limit`.
    virtual QCoro::Task<APIResult<TallowinKit::EventListResult>>
    fetchReplies(QString workspaceId, QString rootId, qint64 after, int limit) = 0;
    // Posts a message event under `idempotencyKey` (empty: one of its own); the created event.
    virtual QCoro::Task<APIResult<TallowinKit::CoordinationEvent>>
    postEvent(QString workspaceId, QJsonObject body, QString idempotencyKey) = 0;
    // Stores a file as an "artifact" object; the name travels as a query value.
    virtual QCoro::Task<APIResult<ArtifactRef>>
    uploadAttachment(QString workspaceId, QByteArray data, QString filename, QString mime) = 0;
};

class DiscussionService final : public DiscussionServicing
{
public:
    explicit DiscussionService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<DiscussionAgent>>> listAgents(QString workspaceId) override;
    QCoro::Task<APIResult<WorkspaceDTO>> fetchWorkspace(QString workspaceId) override;
    QCoro::Task<APIResult<WorkspaceDTO>>
    setWorkspaceCoordinator(QString workspaceId, std::optional<QString> agentId) override;
    QCoro::Task<APIResult<QByteArray>> artifactContent(QString workspaceId,
                                                       QString objectId) override;
    QCoro::Task<APIResult<QList<PermissionRequest>>>
    listPermissionRequests(QString workspaceId, std::optional<QString> status) override;
    // The permission requests a page asks for at most.
    static constexpr int permissionRequestsPage = 100;
    // The requests as `listPermissionRequests` reads them: every one of the status (all: none),
    // in pages of `permissionRequestsPage`.
    static RecordsReading permissionRequestsReading(const QString &workspaceId,
                                                    const std::optional<QString> &status);
    QCoro::Task<PermissionDecisionResult> decidePermission(QString workspaceId, QString requestId,
                                                           QString decision,
                                                           std::optional<QString> reason) override;
    QCoro::Task<APIResult<TallowinKit::EventListResult>>
    fetchEvents(QString workspaceId, DiscussionMode mode, EventPagePosition position) override;
    QCoro::Task<APIResult<TallowinKit::EventListResult>>
    fetchReplies(QString workspaceId, QString rootId, qint64 after, int limit) override;
    // The events `fetchEvents` and `fetchReplies` read, by seq: in smaller pages while a page is
    // larger than the program reads, and past an event too large alone after a seq.
    static CursorList eventsList(const QString &workspaceId, const DiscussionMode &mode,
                                 EventPagePosition::Kind kind);
    // The newest events of `mode` as `fetchEvents` reads its newest and older pages.
    static NewestEventsList newestEventsList(const QString &workspaceId,
                                             const DiscussionMode &mode);
    static CursorList repliesList(const QString &workspaceId, const QString &rootId);
    QCoro::Task<APIResult<TallowinKit::CoordinationEvent>>
    postEvent(QString workspaceId, QJsonObject body, QString idempotencyKey) override;
    QCoro::Task<APIResult<ArtifactRef>> uploadAttachment(QString workspaceId, QByteArray data,
                                                         QString filename, QString mime) override;

    APIClient &api() const { return m_api; }

private:
    APIClient &m_api;
};
