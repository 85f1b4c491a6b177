#include "live_agent_ledger.h"

#include "foundation/app_paths.h"

#include <QDir>

namespace LiveAgentLedger {

QString directory()
{
    const QString dir = AppPaths::applicationSupportFile(QStringLiteral("live-agents"));
    if (!dir.isEmpty())
        QDir().mkpath(dir);
    return dir;
}

QString fileName(const QString &workspaceId)
{
    return QString(workspaceId).replace(QLatin1Char('/'), QLatin1Char('_'))
        + QStringLiteral(".json");
}

void clearAll()
{
    const QString dir = directory();
    if (dir.isEmpty())
        return;
    QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".json")))
            folder.remove(name);
    }
}

} // namespace LiveAgentLedger
