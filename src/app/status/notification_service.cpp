/*
 * Decides whether a notification reaches the scheduler. A post must pass the permission check and
 * then the throttle, which records the time as it admits.
 */
#include "notification_service.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

QString notifReasonName(NotifReason reason)
{
    // With no default label, the compiler can warn about a reason added without a name.
    switch (reason) {
    case NotifReason::ConnectionFailure:
        return QStringLiteral("connectionFailure");
    case NotifReason::ImportantCompletion:
        return QStringLiteral("importantCompletion");
    case NotifReason::BlockedWork:
        return QStringLiteral("blockedWork");
    case NotifReason::ApprovalNeeded:
        return QStringLiteral("approvalNeeded");
    case NotifReason::DecisionNeeded:
        return QStringLiteral("decisionNeeded");
    case NotifReason::Mention:
        return QStringLiteral("mention");
    case NotifReason::NotificationTest:
        return QStringLiteral("notificationTest");
    }
    return {};
}

bool NotifThrottle::shouldShow(const QString &key, NotifReason reason, const QDateTime &now)
{
    // The reason is part of the key, so one key with two reasons is throttled separately for each.
    const QString throttleKey = key + QLatin1Char('#') + notifReasonName(reason);
    const auto shown = lastShown.constFind(throttleKey);
    // The comparison is strict: with a window of 60, a repeat after 59.9 seconds is refused and
    // one after exactly 60 passes.
    if (shown != lastShown.constEnd() && double(shown->msecsTo(now)) / 1000.0 < window)
        return false;
    lastShown.insert(throttleKey, now);
    return true;
}

bool postNotification(NotificationService &service, const QString &key, const NotifContent &content,
                      const QDateTime &now)
{
    // Checked before the throttle, so a post refused for lack of permission leaves no record that
    // would hold back the next one.
    if (service.permission != NotifPermission::Authorized
        && service.permission != NotifPermission::Provisional)
        return false;
    if (!service.throttle.shouldShow(key, content.reason, now))
        return false;
    service.scheduler->schedule(content);
    return true;
}

bool postApprovalNeededNotification(NotificationService &service, const QDateTime &now)
{
    // The fixed key gives every caller the same throttle entry, "terminal#approvalNeeded".
    return postNotification(service, QStringLiteral("terminal"),
                            {QStringLiteral("Approval needed"),
                             QStringLiteral("Something is waiting for your approval. Open to act."),
                             QUrl(QStringLiteral("tallowin://terminal")),
                             NotifReason::ApprovalNeeded},
                            now);
}
