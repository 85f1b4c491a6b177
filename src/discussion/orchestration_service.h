#pragma once

#include "discussion/orchestration_servicing.h"

#include "api/api_client.h"

// The orchestration calls over the workspace API. Errors reach the caller unchanged; a record
// missing a required key fails the whole list. Room and discussion ids travel as encoded query
// values, template ids as one path segment.
class OrchestrationService final : public OrchestrationServicing
{
public:
    explicit OrchestrationService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<DecisionRecord>>>
    decisions(QString workspaceId, std::optional<QString> discussionId) override;
    QCoro::Task<APIResult<QList<DispatchTemplate>>> dispatchTemplates(QString workspaceId) override;
    // Sends {"discussion_id"} alone; the reply's record is read and dropped.
    QCoro::Task<APIResult<void>> applyDispatchTemplate(QString workspaceId, QString templateId,
                                                       QString discussionId) override;
    // The decisions of one room (the dispatch enricher's room brief reads them).
    QCoro::Task<APIResult<QList<DecisionRecord>>> decisionsForRoom(QString workspaceId,
                                                                   QString room);

private:
    APIClient &m_api;
};
