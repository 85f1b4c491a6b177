#include "onboarding/desktop_app_probe.h"

#include "installers/client_discovery.h"

#include <QFileInfo>

namespace DesktopAppProbe {

const QList<DesktopApp> &candidates()
{
    static const QList<DesktopApp> table {
        {ClientID::ClaudeDesktop, QStringLiteral("com.anthropic.claudefordesktop"),
         QStringLiteral("Claude")},
        {ClientID::Cursor, QStringLiteral("com.todesktop.230313mzl4w4u92"),
         QStringLiteral("Cursor")},
    };
    return table;
}

QList<DesktopApp> installed()
{
    return installed(ClientDiscovery::Lookup::fromEnvironment().applicationFolders);
}

QList<DesktopApp> installed(const QStringList &applicationFolders)
{
    QList<DesktopApp> found;
    for (const DesktopApp &app : candidates()) {
        const QString entry = app.bundleID + QStringLiteral(".desktop");
        for (const QString &folder : applicationFolders) {
            if (QFileInfo(folder + QLatin1Char('/') + entry).isFile()) {
                found.append(app);
                break;
            }
        }
    }
    return found;
}

} // namespace DesktopAppProbe
