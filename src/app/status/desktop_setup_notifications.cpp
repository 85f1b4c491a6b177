#include "desktop_setup_notifications.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QCoro::Task<NotifPermission> DesktopSetupNotifications::currentSettings()
{
    co_return co_await UserNotificationScheduler::currentSettings(m_target);
}

QCoro::Task<bool> DesktopSetupNotifications::requestAuthorization()
{
    const UserNotificationScheduler::Target target = m_target;
    co_return co_await UserNotificationScheduler::currentSettings(target)
        == NotifPermission::Authorized;
}
