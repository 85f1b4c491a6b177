#include "desktop_setup_notifications.h"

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
