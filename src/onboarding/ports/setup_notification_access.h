#pragma once

#include "foundation/notif_permission.h"

#include <QCoroTask>

// What the setup wizard needs of the application's notifications: the desktop's current answer,
// asking for permission, and the notification service's stored permission. The application
// fills it; without it the wizard reads the permission as not determined. Main thread.
class SetupNotificationAccess
{
public:
    virtual ~SetupNotificationAccess() = default;
    // The notification centre's status now.
    virtual QCoro::Task<NotifPermission> currentSettings() = 0;
    // Asks for alerts and sounds; true when allowed (an error counts as no).
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Writes the notification service's permission.
    virtual void storePermission(NotifPermission permission) = 0;
};
