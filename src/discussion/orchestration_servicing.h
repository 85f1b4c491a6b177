#pragma once

#include "decision_record.h"
#include "dispatch_template.h"

#include "api/api_result.h"

#include <QCoroTask>
#include <QList>

// The workspace's recorded decisions and dispatch templates, as the orchestration sheets read
// and apply them. The orchestration service implements it over the workspace API; the default
// lists nothing and applies nothing.
class OrchestrationServicing
{
public:
    virtual ~OrchestrationServicing() = default;
    // The decisions of a workspace, of one discussion when `discussionId` is given, in the
    // server's order.
    virtual QCoro::Task<APIResult<QList<DecisionRecord>>>
    decisions(QString workspaceId, std::optional<QString> discussionId)
    {
        Q_UNUSED(workspaceId)
        Q_UNUSED(discussionId)
        co_return QList<DecisionRecord> {};
    }
    // The workspace's dispatch templates, in the server's order.
    virtual QCoro::Task<APIResult<QList<DispatchTemplate>>> dispatchTemplates(QString workspaceId)
    {
        Q_UNUSED(workspaceId)
        co_return QList<DispatchTemplate> {};
    }
    // Applies a template to a discussion. Without a service nothing is applied, which is not
    // a success.
    virtual QCoro::Task<APIResult<void>>
    applyDispatchTemplate(QString workspaceId, QString templateId, QString discussionId)
    {
        Q_UNUSED(workspaceId)
        Q_UNUSED(templateId)
        Q_UNUSED(discussionId)
        co_return APIError::offline();
    }
};
