#pragma once

#include "discussion/orchestration_servicing.h"

#include "api/api_client.h"
#include "api/list_records.h"

// The orchestration calls over the workspace API. Errors reach the caller unchanged; a list is
// read whole in pages, and a record missing a required key costs itself. Room and discussion ids
// travel as encoded query values, template ids as one path segment.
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

    // The records a page asks for at most.
    static constexpr int recordsPage = 100;
    // The decisions as the three readers read them: all (`query` empty), or those of
    // "discussion_id" or "room" `value`; every one, in pages of `recordsPage`.
    static RecordsReading decisionsReading(const QString &workspaceId, const QString &query,
                                           const std::optional<QString> &value);
    static RecordsReading templatesReading(const QString &workspaceId);

private:
    APIClient &m_api;
};
