#pragma once

#include "api/api_result.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

class APIClient;

// Changes to one agent's roster row of a workspace: one PATCH per change.
class AgentAdminService
{
public:
    AgentAdminService(APIClient &api, QString workspaceId);

    QCoro::Task<APIResult<void>> updateModel(QString agentId, QString model);
    QCoro::Task<APIResult<void>> updateReasoningEffort(QString agentId, QString effort);
    QCoro::Task<APIResult<void>> updateKind(QString agentId, QString kind);
    // Any of the row's fields, as one JSON object.
    QCoro::Task<APIResult<void>> update(QString agentId, QJsonObject fields);

private:
    APIClient &m_api;
    QString m_workspaceId;
};
