// The rooms list, read page by page to its end; a file of its own, as every caller of the shared
// list readers awaits names only.
#include "rooms/work_packages_service.h"

#include "tallowin_kit/url_encoding.h"

RecordsReading APIWorkPackagesService::roomsReading(const QString &workspaceId)
{
    return {positionPaged(TallowinKit::workspacePath(workspaceId)
                          + QStringLiteral("/work-packages?include_archived=true")),
            RecordsReading::everyRecord, roomsPage};
}

QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> APIWorkPackagesService::list()
{
    const RecordsReading reading = roomsReading(m_workspaceId);
    co_return co_await readFirstRecords<QList<WorkPackageSummaryDTO>>(m_api, reading);
}
