#pragma once

#include "notification_service.h"
#include "onboarding/ports/setup_notification_access.h"
#include "user_notification_scheduler.h"

// The setup wizard's notification steps on this desktop. It asks no question: notifications are
// allowed while the desktop's notification service answers on the session bus, and refused
// otherwise. The answer is stored in the application's notification gate.
class DesktopSetupNotifications final : public SetupNotificationAccess
{
public:
    explicit DesktopSetupNotifications(NotificationService &service,
                                       UserNotificationScheduler::Target target = {})
        : m_service(service)
        , m_target(std::move(target))
    { }

    QCoro::Task<NotifPermission> currentSettings() override;
    QCoro::Task<bool> requestAuthorization() override;
    void storePermission(NotifPermission permission) override { m_service.permission = permission; }

private:
    NotificationService &m_service;
    UserNotificationScheduler::Target m_target;
};
