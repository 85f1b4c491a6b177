#pragma once

#include "foundation/notif_permission.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

// Why a notification is raised; the name enters the throttle key.
enum class NotifReason {
    ConnectionFailure,
    ImportantCompletion,
    BlockedWork,
    ApprovalNeeded,
    DecisionNeeded,
    Mention,
    NotificationTest
};
// "connectionFailure", "approvalNeeded", ...
QString notifReasonName(NotifReason reason);

// One notification as composed: the deep link is always of the "tallowin" scheme.
struct NotifContent
{
    QString title;
    QString body;
    QUrl deepLink;
    NotifReason reason = NotifReason::ApprovalNeeded;

    bool operator==(const NotifContent &) const = default;
};

// Stops the same notification from repeating within a window. A refused attempt records
// nothing, so it does not extend the window; entries are never removed.
struct NotifThrottle
{
    double window = 60.0; // seconds
    QHash<QString, QDateTime> lastShown;

    // Whether the notification with `key` and `reason` may show now; records it when it may.
    bool shouldShow(const QString &key, NotifReason reason, const QDateTime &now);
};

// Hands a notification to the desktop at once. Never reports a failure.
class NotifScheduling
{
public:
    virtual ~NotifScheduling() = default;
    virtual void schedule(const NotifContent &content) = 0;
};

// Drops every notification.
class NoOpNotifScheduler final : public NotifScheduling
{
public:
    void schedule(const NotifContent &) override { }
};

// The application's one gate for notifications: the scheduler, the last known permission and
// the throttle. The composition root makes one for the whole run. Main thread.
struct NotificationService
{
    explicit NotificationService(std::shared_ptr<NotifScheduling> scheduler)
        : scheduler(std::move(scheduler))
    { }

    const std::shared_ptr<NotifScheduling> scheduler;
    NotifPermission permission = NotifPermission::NotDetermined;
    // Nothing reads or changes it yet: texts reach the scheduler as composed.
    bool showDetailsInBanners = false;
    NotifThrottle throttle;
};

// A sender's steps: only with permission, only what the throttle lets through under `key`.
// Whether it was handed to the scheduler.
bool postNotification(NotificationService &service, const QString &key, const NotifContent &content,
                      const QDateTime &now);

// "Approval needed", at most once a minute however many panes ask.
bool postApprovalNeededNotification(NotificationService &service, const QDateTime &now);
