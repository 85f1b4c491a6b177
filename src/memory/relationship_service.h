#pragma once

#include "api/api_result.h"
#include "memory/memory_records.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class APIClient;

// The workspace's relationship endpoints: one relationship created, and the whole list with both
// ends' titles (unpaged; the server's order). A plain value its caller builds over its own
// client when it needs one; failures are the client's. Main thread.
class RelationshipService
{
public:
    RelationshipService(APIClient &api, QString workspaceId)
        : m_api(&api)
        , m_workspaceId(std::move(workspaceId))
    { }

    // POST ".../relationships" with the three texts exactly as given (no checks: the caller
    // decides the direction); the relationship the server made.
    QCoro::Task<APIResult<RelationshipDTO>> create(QString sourceId, QString targetId,
                                                   QString type);
    // GET ".../relationships?include_titles=1"; `cancellation` ends it with `cancelled`.
    QCoro::Task<APIResult<QList<RelationshipDTO>>> list(TallowinKit::CancellationToken cancellation
                                                        = {});

private:
    APIClient *m_api;
    QString m_workspaceId;
};
