#pragma once

#include "foundation/hook.h"
#include "notification_service.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

class QWindow;
class ShellNotificationHub;

// Posts the application's notifications to the desktop's notification service
// (org.freedesktop.Notifications) and answers a click on one of them: the application comes
// forward, or the dashboard opens when no main window exists. The link a notification carries
// is not followed. One instance for the whole run, on the main thread.
class UserNotificationScheduler final
    : public QObject
    , public NotifScheduling
{
    Q_OBJECT
public:
    // Where the desktop's notification service answers; tests give a name of their own.
    struct Target
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        QString service = QStringLiteral("org.freedesktop.Notifications");
    };
    static constexpr const char *objectPath = "/org/freedesktop/Notifications";
    static constexpr const char *interfaceName = "org.freedesktop.Notifications";
    // The vendor hint that keeps the notification's link.
    static constexpr const char *deepLinkHint = "x-tallowin-deep-link";

    UserNotificationScheduler(Target target, ShellNotificationHub &hub, QObject *parent = nullptr);

    // Each call is a new notification; a failed call is ignored.
    void schedule(const NotifContent &content) override;

    // Authorized while the service answers; denied when nobody owns its name or the call fails.
    static QCoro::Task<NotifPermission> currentSettings(Target target);
    // The same answer, read in place (within 1 s) and handed to `onRead`.
    void readPermission(std::function<void(NotifPermission)> onRead);

    // The application's windows, and how one is brought back (restored, raised, activated).
    Hook<QList<QWindow *>()> windows;
    Hook<void(QWindow *)> activate;

private Q_SLOTS:
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);

private:
    void clicked();

    Target m_target;
    ShellNotificationHub &m_hub;
    // The ids the service gave our notifications, until it closes them.
    QSet<uint> m_ours;
    // The service may tell of a click or a close before its answer to Notify is read here (the
    // answer reaches this thread a turn later than the signal): what it told of an id not yet
    // ours while calls are in flight waits for those answers.
    struct Told
    {
        bool clicked = false;
        bool closed = false;
    };
    int m_callsInFlight = 0;
    QHash<uint, Told> m_toldEarly;
    void answered(std::optional<uint> id);
};
