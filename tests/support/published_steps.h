#pragma once

#include "app/app_context.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "task_runner.h"
#include "teams/team_services.h"

#include <QString>

namespace TestSupport {

// The program publishes its Steps lists into the workspace as it binds it. Waits until that cycle
// is done and takes its "steps" objects out again, for tests whose screens show the seeded
// objects alone; whether it held.
inline bool takeOutPublishedSteps(AppContext &context, LocalCloud::LocalCloudServer &cloud,
                                  const QString &workspaceId)
{
    LocalCloud::MemoryObjects &objects = cloud.state().area<LocalCloud::MemoryObjects>();
    const auto published = [&] {
        QStringList ids;
        for (const QJsonObject &object : objects.objects(workspaceId))
            if (object.value(QStringLiteral("type")) == QStringLiteral("steps"))
                ids.append(object.value(QStringLiteral("id")).toString());
        return ids;
    };
    const qsizetype lists = context.teams().steps.recipes().size();
    if (!waitUntil(
            [&] { return !context.teams().stepsSync.isRunning() && published().size() == lists; }))
        return false;
    for (const QString &id : published())
        objects.remove(workspaceId, id);
    return true;
}

} // namespace TestSupport
