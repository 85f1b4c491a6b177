#include "user_notification_scheduler.h"

#include "app/launch_utilities.h"
#include "app/shell_logging.h"
#include "app/shell_notifications.h"

#include <QCoroDBusPendingCall>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// How long the launch read of the permission waits, in milliseconds.
constexpr int permissionBound = 1000;

// The freedesktop sound theme's name for an incoming message: the desktop's usual sound.
const QString soundName = QStringLiteral("message-new-instant");

QWindow *firstMainCapableWindow(const QList<QWindow *> &windows)
{
    for (QWindow *window : windows) {
        if (hasMainCapableWindow({window}))
            return window;
    }
    return nullptr;
}

} // namespace

UserNotificationScheduler::UserNotificationScheduler(Target target, ShellNotificationHub &hub,
                                                     QObject *parent)
    : QObject(parent)
    , windows([] { return QGuiApplication::topLevelWindows(); })
    , activate([](QWindow *window) {
        // A minimised window comes back too (the windows' composition installs the widgets' own
        // way back).
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    })
    , m_target(std::move(target))
    , m_hub(hub)
{
    if (!m_target.bus.isConnected())
        return;
    m_target.bus.connect(m_target.service, QString::fromLatin1(objectPath),
                         QString::fromLatin1(interfaceName), QStringLiteral("ActionInvoked"), this,
                         SLOT(actionInvoked(uint, QString)));
    m_target.bus.connect(m_target.service, QString::fromLatin1(objectPath),
                         QString::fromLatin1(interfaceName), QStringLiteral("NotificationClosed"),
                         this, SLOT(notificationClosed(uint, uint)));
}

void UserNotificationScheduler::schedule(const NotifContent &content)
{
    if (!m_target.bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_target.service, QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        QStringLiteral("Notify"));
    const QVariantMap hints {
        {QStringLiteral("sound-name"), soundName},
        {QString::fromLatin1(deepLinkHint), content.deepLink.toString(QUrl::FullyEncoded)},
    };
    // No replaces id: every notification is a new one. The "default" action is the click.
    call << QGuiApplication::applicationDisplayName() << uint(0) << QString() << content.title
         << content.body << QStringList {QStringLiteral("default"), QStringLiteral("Open")} << hints
         << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_target.bus.asyncCall(call), this);
    ++m_callsInFlight;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                const QDBusPendingReply<uint> reply = *finished;
                finished->deleteLater();
                if (reply.isError()) {
                    qCInfo(lcShell) << "[notify] not shown:" << reply.error().name();
                    answered(std::nullopt);
                    return;
                }
                answered(reply.value());
            });
}

void UserNotificationScheduler::answered(std::optional<uint> id)
{
    --m_callsInFlight;
    const Told early = id ? m_toldEarly.take(*id) : Told {};
    if (m_callsInFlight <= 0)
        m_toldEarly.clear();
    if (!id)
        return;
    if (!early.closed)
        m_ours.insert(*id);
    if (early.clicked)
        QTimer::singleShot(0, this, &UserNotificationScheduler::clicked);
}

namespace {

QDBusMessage serverInformationCall(const UserNotificationScheduler::Target &target)
{
    return QDBusMessage::createMethodCall(
        target.service, QString::fromLatin1(UserNotificationScheduler::objectPath),
        QString::fromLatin1(UserNotificationScheduler::interfaceName),
        QStringLiteral("GetServerInformation"));
}

NotifPermission permissionFrom(const QDBusMessage &reply)
{
    return reply.type() == QDBusMessage::ReplyMessage ? NotifPermission::Authorized
                                                      : NotifPermission::Denied;
}

} // namespace

QCoro::Task<NotifPermission> UserNotificationScheduler::currentSettings(Target target)
{
    if (!target.bus.isConnected())
        co_return NotifPermission::Denied;
    // Awaited through locals: no temporary lives across the suspension.
    const QDBusMessage call = serverInformationCall(target);
    const QDBusPendingCall pending = target.bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    co_return permissionFrom(reply);
}

void UserNotificationScheduler::readPermission(std::function<void(NotifPermission)> onRead)
{
    // Asked once at launch and answered in place: nobody owning the name is denied at once, and
    // a service that does not answer within the bound counts as failed.
    QDBusConnectionInterface *daemon
        = m_target.bus.isConnected() ? m_target.bus.interface() : nullptr;
    if (!daemon || !daemon->isServiceRegistered(m_target.service).value()) {
        onRead(NotifPermission::Denied);
        return;
    }
    onRead(permissionFrom(
        m_target.bus.call(serverInformationCall(m_target), QDBus::Block, permissionBound)));
}

void UserNotificationScheduler::actionInvoked(uint id, const QString &)
{
    if (!m_ours.contains(id)) {
        if (m_callsInFlight > 0)
            m_toldEarly[id].clicked = true;
        return;
    }
    // Answered on a later turn, as the desktop's callback is.
    QTimer::singleShot(0, this, &UserNotificationScheduler::clicked);
}

void UserNotificationScheduler::notificationClosed(uint id, uint)
{
    if (!m_ours.remove(id) && m_callsInFlight > 0)
        m_toldEarly[id].closed = true;
}

void UserNotificationScheduler::clicked()
{
    if (QWindow *window = firstMainCapableWindow(windows())) {
        activate(window);
        return;
    }
    m_hub.post(ShellNotification::openDashboard);
}
