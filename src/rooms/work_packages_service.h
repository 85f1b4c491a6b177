#pragma once

#include "api/api_client.h"
#include "coordination/board/work_package_summary.h"
#include "tallowin_kit/work_package.h"

#include <QString>

#include <optional>

// What a room's stored content says of it. Only the objective and name so far; the room screens
// complete it.
struct WorkPackageContent
{
    QString objective;
    std::optional<QString> name;

    // Lenient: a missing or mistyped member takes its default.
    static WorkPackageContent fromObject(const TallowinKit::MemoryObjectDTO &object);
};

// The rooms' REST reads: the room list (archived rooms included, at most 100), and the detail of
// one room: its object and its links with their cards' live state.
class APIWorkPackagesService
{
public:
    explicit APIWorkPackagesService(APIClient &api)
        : m_api(api)
    { }

    QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>> list(QString workspaceId);
    QCoro::Task<APIResult<TallowinKit::WorkPackageDetailDTO>> detail(QString workspaceId,
                                                                     QString roomId);

private:
    APIClient &m_api;
};
