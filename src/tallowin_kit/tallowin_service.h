#pragma once

#include "agent_power.h"
#include "api_client.h"
#include "artifact_ref.h"
#include "board.h"
#include "discussion_decisions.h"
#include "persona_library.h"
#include "steps_object.h"
#include "team_object.h"
#include "wire_records.h"
#include "work_package.h"

#include <memory>
#include <optional>

namespace TallowinKit {

// The library's facade over the workspace REST API: one operation per endpoint, each returning
// the library's records or the client's APIError unchanged. No state of its own; every id and
// query value is percent-encoded.
class TallowinService
{
public:
    // What the test-notification endpoint reports.
    struct TestNotificationResult
    {
        bool configured = false;
        qint64 devices = 0;
        qint64 sent = 0;
        qint64 evicted = 0;

        static std::optional<TestNotificationResult> fromJson(const QJsonValue &value);
        friend bool operator==(const TestNotificationResult &, const TestNotificationResult &)
            = default;
    };

    // The inputs of listEvents after the workspace id, in query order.
    struct EventQuery
    {
        std::optional<QString> subjectObjectId;
        bool unscoped = false;
        std::optional<QString> topic;
        std::optional<qint64> after;
        std::optional<qint64> before;
        bool latest = false;
        qint64 limit = 50;
        bool roots = false;
        std::optional<QString> parentId;
        bool includeRoot = false;
        std::optional<QString> mentionedAgent;
    };

    // The inputs of publishMessage after the workspace id.
    struct MessageDraft
    {
        QString text;
        QStringList mentions;
        std::optional<QString> subjectObjectId;
        std::optional<QString> parentId;
        std::optional<QString> discussionName;
        std::optional<QString> roomID;
        std::optional<QString> taskID;
        QList<ArtifactRef> attachments;
        std::optional<DecisionAnswerStamp> decisionAnswer;
    };

    explicit TallowinService(std::shared_ptr<APIClient> api);

    // The query of listEvents ("limit=50&topic=..."), encoded.
    static QString eventQuery(const EventQuery &query);
    // The JSON body publishMessage posts.
    static QVariantMap messageBody(const MessageDraft &draft);

    // Reads.
    // Every workspace of the person, page after page.
    QCoro::Task<APIResult<QList<WorkspaceDTO>>> listWorkspaces(CancellationToken c = {});
    QCoro::Task<APIResult<WorkspaceDTO>> getWorkspace(QString workspaceId,
                                                      CancellationToken c = {});
    QCoro::Task<APIResult<QList<AgentDTO>>> listAgents(QString workspaceId,
                                                       CancellationToken c = {});
    QCoro::Task<APIResult<QList<RoomDTO>>> listRooms(QString workspaceId, qint64 limit,
                                                     CancellationToken c = {});
    QCoro::Task<APIResult<WorkPackageDetailDTO>> getRoomDetail(QString workspaceId, QString roomId,
                                                               CancellationToken c = {});
    QCoro::Task<APIResult<QList<Discussion>>> listDiscussions(QString workspaceId,
                                                              CancellationToken c = {});
    // One page of events; a page larger than the program reads is read in fewer events (the
    // newest ones in older pages after it, up to `limit`), an event too large alone stepped over.
    QCoro::Task<APIResult<EventListResult>> listEvents(QString workspaceId, EventQuery query,
                                                       CancellationToken c = {});
    QCoro::Task<APIResult<QList<PermissionRequest>>>
    listPermissionRequests(QString workspaceId, std::optional<QString> status,
                           CancellationToken c = {});
    QCoro::Task<APIResult<QList<HostDTO>>> listHosts(QString workspaceId, CancellationToken c = {});
    QCoro::Task<APIResult<QList<HostCommandDTO>>>
    listHostCommands(QString workspaceId, QString hostId, CancellationToken c = {});
    QCoro::Task<APIResult<QByteArray>> artifactData(QString workspaceId, QString objectId,
                                                    CancellationToken c = {});
    // Teams and step sets are picked out of one page of the workspace's objects.
    QCoro::Task<APIResult<QList<TeamDTO>>> listProjections(QString workspaceId, qint64 limit,
                                                           CancellationToken c = {});
    QCoro::Task<APIResult<QList<StepsSetDTO>>> listStepsSets(QString workspaceId, qint64 limit,
                                                             CancellationToken c = {});
    QCoro::Task<APIResult<PersonaLibrary>> personaLibrary(CancellationToken c = {});

    // Writes.
    QCoro::Task<APIResult<MemoryObjectDTO>> createWorkPackage(QString workspaceId,
                                                              QString objective,
                                                              std::optional<QString> name,
                                                              CancellationToken c = {});
    QCoro::Task<APIResult<CoordinationEvent>>
    publishMessage(QString workspaceId, MessageDraft draft, CancellationToken c = {});
    QCoro::Task<APIResult<ArtifactRef>> uploadArtifact(QString workspaceId, QString filename,
                                                       QString mime, QByteArray data,
                                                       CancellationToken c = {});
    QCoro::Task<APIResult<PermissionRequest>>
    decidePermissionRequest(QString workspaceId, QString permissionId, QString decision,
                            std::optional<QString> reason, CancellationToken c = {});
    QCoro::Task<APIResult<PresenceCommandReply>> setAgentPower(QString workspaceId, QString agentId,
                                                               AgentPowerAction action,
                                                               CancellationToken c = {});
    QCoro::Task<APIResult<EmptyResponse>> taskVerb(QString workspaceId, QString taskId,
                                                   BoardVerb verb, QString agentId,
                                                   std::optional<qint64> leaseSeconds,
                                                   std::optional<QString> reason,
                                                   CancellationToken c = {});
    QCoro::Task<APIResult<MemoryObjectDTO>> createTask(QString workspaceId, QString title,
                                                       QString summary, CancellationToken c = {});
    QCoro::Task<APIResult<EmptyResponse>> attachToRoom(QString workspaceId, QString roomId,
                                                       QString targetObjectId, QString edgeType,
                                                       CancellationToken c = {});
    // The platform word stays "ios": the server's push service knows it by that value.
    QCoro::Task<APIResult<EmptyResponse>> registerDevice(QString token, QString environment,
                                                         std::optional<QString> appVersion,
                                                         CancellationToken c = {});
    QCoro::Task<APIResult<TestNotificationResult>> sendTestNotification(CancellationToken c = {});
    QCoro::Task<APIResult<EmptyResponse>> unregisterDevice(QString token, CancellationToken c = {});

private:
    QString workspacePath(const QString &workspaceId) const;
    QString objectsPath(const QString &workspaceId, qint64 limit) const;

    std::shared_ptr<APIClient> m_api;
};

} // namespace TallowinKit
