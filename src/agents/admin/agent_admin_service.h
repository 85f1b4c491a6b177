#pragma once

#include "api/api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class APIClient;

// A workspace's agent administration: creating and deleting roster rows, and changes to one
// row (one PATCH per change).
class AgentAdminService
{
public:
    // The six texts an agent is created with.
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

    AgentAdminService(APIClient &api, QString workspaceId);

    const QString &workspaceId() const { return m_workspaceId; }

    // POSTs the agent (an agent id the workspace has is announced again); the answer's row, as
    // its `data` object.
    QCoro::Task<APIResult<QJsonObject>> create(NewAgent agent);
    // DELETEs the agent's row. An id that cannot be one path segment is refused unsent.
    QCoro::Task<APIResult<void>> remove(QString agentId);

    QCoro::Task<APIResult<void>> updateModel(QString agentId, QString model);
    QCoro::Task<APIResult<void>> updateReasoningEffort(QString agentId, QString effort);
    QCoro::Task<APIResult<void>> updateKind(QString agentId, QString kind);
    // Any of the row's fields, as one JSON object.
    QCoro::Task<APIResult<void>> update(QString agentId, QJsonObject fields);

private:
    APIClient &m_api;
    QString m_workspaceId;
};
