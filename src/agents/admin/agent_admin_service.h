#pragma once

#include "agents/admin/discussion_agent.h"
#include "api/api_client.h"
#include "api/api_result.h"
#include "api/list_records.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The client of a workspace's agents resource. Holds no state: every operation is one
// authorised request whose decoded reply (or failure) it returns, but the list, read in pages.
// Agents are addressed by their "agent_id", never by the row's "id".
class AgentAdminService
{
public:
    // The six texts an agent is created with; every key is sent, unset ones as "".
    struct NewAgent
    {
        QString agentId;
        QString displayName;
        QString kind;
        QString model;
        QString avatarColor;
        QString reasoningEffort;
        QJsonObject body() const;
    };

    // The reply of a delete: {"deleted": boolean}; anything else does not decode.
    struct Deleted
    {
        bool deleted = false;
        static std::optional<Deleted> fromJson(const QJsonValue &value);
    };
    // The reply of the coordinator change: any data, nothing kept.
    struct Ignore
    {
        static std::optional<Ignore> fromJson(const QJsonValue &) { return Ignore {}; }
    };

    AgentAdminService(APIClient &api, QString workspaceId);

    const QString &workspaceId() const { return m_workspaceId; }
    // "/api/workspaces/<workspace>/agents"; the workspace id goes in unchanged.
    QString agentsPath() const;
    // The agents path, "/" and the agent id percent-encoded as one path segment.
    QString agentPath(const QString &agentId) const;

    // The agents a page asks for at most.
    static constexpr int agentsPage = 100;
    // The workspace's agents as `list` reads them: every one, in pages of `agentsPage`.
    static RecordsReading agentsReading(const QString &workspaceId);
    // The workspace's agents in server order.
    QCoro::Task<APIResult<QList<DiscussionAgent>>> list();
    // POSTs the agent (an agent id the workspace has is announced again); the answered row.
    QCoro::Task<APIResult<DiscussionAgent>> create(NewAgent agent);
    // The editor's full update: one PATCH with the five members; the updated row.
    QCoro::Task<APIResult<DiscussionAgent>> update(QString agentId, QString displayName,
                                                   QString kind, QString model, QString avatarColor,
                                                   QString reasoningEffort);
    QCoro::Task<APIResult<DiscussionAgent>> updateModel(QString agentId, QString model);
    QCoro::Task<APIResult<DiscussionAgent>> updateKind(QString agentId, QString kind);
    QCoro::Task<APIResult<DiscussionAgent>> updateReasoningEffort(QString agentId,
                                                                  QString reasoningEffort);
    // Any of the row's fields as one PATCH; the updated row.
    QCoro::Task<APIResult<DiscussionAgent>> patch(QString agentId, QJsonObject fields);
    // DELETEs the agent. Only {"deleted": true} is success: false or a reply without the key
    // fails. An id that cannot be one path segment is refused unsent.
    QCoro::Task<APIResult<void>> remove(QString agentId);
    // Makes the agent the workspace's coordinator (a PATCH of the workspace record).
    QCoro::Task<APIResult<void>> setCoordinator(QString agentId);

    // The workspace PATCH that names the coordinator, or clears it with none. The one request
    // both this client and the roster's coordinator change send.
    static APIRequest coordinatorRequest(const QString &workspaceId,
                                         const std::optional<QString> &agentId);

private:
    APIClient &m_api;
    QString m_workspaceId;
};
