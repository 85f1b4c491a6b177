/*
 * Matches a fixed table of two applications against the desktop entries found in a list of
 * folders. The overload without arguments takes its folders from the environment and hands them to
 * the other one.
 */
#include "onboarding/desktop_app_probe.h"

#include "installers/client_discovery.h"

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
    // The same desktop entries that show the tools in the sources view.
    const ClientDiscovery discovery(ClientDiscovery::Lookup {applicationFolders});
    QList<DesktopApp> found;
    for (const DesktopApp &app : candidates()) {
        // The entry serves only as proof of presence; walking the table keeps its order in the
        // result.
        if (discovery.desktopEntry(app.client))
            found.append(app);
    }
    return found;
}

} // namespace DesktopAppProbe
