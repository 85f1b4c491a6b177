#include "launch_utilities.h"

#include "foundation/settings/app_preferences.h"
#include "foundation/user_defaults.h"
#include "hosting/hosting_launch.h"

#include <QFile>
#include <QWindow>

#include <time.h>

#include <unistd.h>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

bool isHostingStart(const QStringList &arguments, const UserDefaults &defaults)
{
    return isHostingLaunch(arguments) && defaults.boolValue(AppPreferences::hostingModeKey, false);
}

void logToStandardError(const QString &message)
{
    const QByteArray line = QByteArrayLiteral("[TW] ") + message.toUtf8() + '\n';
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.constData(), line.size());
}

std::optional<double> secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name in parentheses may hold spaces: the fields are counted after it. The
    // start time is the 22nd field, the 20th after the name.
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(name + 2).split(' ');
    timespec boot {};
    const long ticks = sysconf(_SC_CLK_TCK);
    if (name < 0 || fields.size() < 20 || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return std::nullopt;
    bool ok = false;
    const double started = static_cast<double>(fields.at(19).toULongLong(&ok)) / ticks;
    if (!ok)
        return std::nullopt;
    return static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) / 1e9 - started;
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
