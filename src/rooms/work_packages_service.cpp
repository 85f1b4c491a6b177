#include "rooms/work_packages_service.h"

#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonObject>

WorkPackageContent WorkPackageContent::fromObject(const TallowinKit::MemoryObjectDTO &object)
{
    WorkPackageContent content;
    content.objective
        = stringMember(object.content, QStringLiteral("objective")).value_or(QString());
    content.name = stringMember(object.content, QStringLiteral("name"));
    return content;
}

QCoro::Task<APIResult<TallowinKit::WorkPackageDetailDTO>>
APIWorkPackagesService::detail(QString workspaceId, QString roomId)
{
    co_return co_await m_api.requestData<TallowinKit::WorkPackageDetailDTO>(
        APIRequest::get(TallowinKit::workspacePath(workspaceId) + QStringLiteral("/work-packages/")
                        + TallowinKit::pathSegment(roomId)));
}

QCoro::Task<APIResult<QList<WorkPackageSummaryDTO>>>
APIWorkPackagesService::list(QString workspaceId)
{
    APIRequest apiRequest
        = APIRequest::get(TallowinKit::workspacePath(workspaceId)
                          + QStringLiteral("/work-packages?limit=100&include_archived=true"));
    co_return co_await m_api.requestData<QList<WorkPackageSummaryDTO>>(std::move(apiRequest));
}
