#pragma once

#include "api/api_result.h"
#include "api/list_records.h"
#include "memory/memory_records.h"
#include "tallowin_kit/cancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class APIClient;

// The workspace's relationship endpoints: one relationship created, and the whole list with both
// ends' titles (the server's order, read in pages so that a list larger than one reply is still
// read). A plain value its caller builds over its own client when it needs one; failures are the
// client's. Main thread.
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
    // The relationships a page asks for at most.
    static constexpr int relationshipsPage = 250;
    // GET ".../relationships?include_titles=1", every page; `cancellation` ends it with
    // `cancelled`.
    QCoro::Task<APIResult<QList<RelationshipDTO>>> list(TallowinKit::CancellationToken cancellation
                                                        = {});
    // The relationships as `list` reads them.
    static RecordsReading relationshipsReading(const QString &workspaceId);

private:
    APIClient *m_api;
    QString m_workspaceId;
};
