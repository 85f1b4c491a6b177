#include "launch_utilities.h"

#include "foundation/user_defaults.h"
#include "hosting/hosting_launch.h"

#include <QWindow>

#include <unistd.h>

bool isHostingStart(const QStringList &arguments, const UserDefaults &defaults)
{
    return isHostingLaunch(arguments) && defaults.boolValue(hostingModeKey, false);
}

void logToStandardError(const QString &message)
{
    const QByteArray line = QByteArrayLiteral("[TW] ") + message.toUtf8() + '\n';
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.constData(), line.size());
}

bool hasMainCapableWindow(const QList<QWindow *> &windows)
{
    for (const QWindow *window : windows) {
        if (!window || !window->isVisible())
            continue;
        const Qt::WindowType type = window->type();
        if (type == Qt::Window || type == Qt::Dialog)
            return true;
    }
    return false;
}

LaunchCheckAction launchCheckAction(bool hostingStart, bool hasMainWindow)
{
    if (hasMainWindow)
        return LaunchCheckAction::Nothing;
    return hostingStart ? LaunchCheckAction::RunBootstrap : LaunchCheckAction::OpenDashboard;
}
