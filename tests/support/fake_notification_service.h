#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

class FakeNotificationService;

// The object the bus calls, living on the service's thread.
class FakeNotificationEndpoint final
    : public QObject
    , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationEndpoint(FakeNotificationService &owner);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int);
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("tallowin-tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint) { }

private:
    FakeNotificationService &m_owner;
};

// A desktop notification service on the test session bus, under a name of this process's own
// (tests run side by side on one bus). It answers on a thread of its own, so a call that waits
// in place on the main thread is answered too; it records every Notify call and sends
// ActionInvoked when a test clicks.
class FakeNotificationService final
{
public:
    struct Notified
    {
        uint id;
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // A name of this process that nobody owns until a fake registers it.
    static QString serviceName(int index)
    {
        return QStringLiteral("com.tallowin.test.Notifications.p%1.n%2")
            .arg(QCoreApplication::applicationPid())
            .arg(index);
    }

    explicit FakeNotificationService(int index)
        : m_connectionName(QStringLiteral("fake-notifications-%1").arg(index))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
        , m_service(serviceName(index))
        , m_endpoint(new FakeNotificationEndpoint(*this))
    {
        m_endpoint->moveToThread(&m_thread);
        m_thread.start();
        m_registered = m_bus.isConnected()
            && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), m_endpoint,
                                    QDBusConnection::ExportAllSlots)
            && m_bus.registerService(m_service);
    }
    ~FakeNotificationService()
    {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        m_endpoint->deleteLater();
        m_thread.quit();
        m_thread.wait();
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    bool isRegistered() const { return m_registered; }
    QString service() const { return m_service; }
    QList<Notified> notified() const
    {
        QMutexLocker locker(&m_lock);
        return m_notified;
    }

    uint nextId() const
    {
        QMutexLocker locker(&m_lock);
        return uint(m_notified.size()) + 1;
    }

    uint record(const QString &appName, uint replacesId, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints)
    {
        QMutexLocker locker(&m_lock);
        const uint id = uint(m_notified.size()) + 1;
        m_notified.append({id, appName, replacesId, summary, body, actions, hints});
        return id;
    }

    // The person clicks the notification.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }
    // The service closes the notification, as it does after a click.
    void close(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("NotificationClosed"));
        signal << id << uint(2);
        m_bus.send(signal);
    }
    // What the caller reads of the next notifications before its answer to Notify: as when the
    // answer reaches the caller's thread a turn after a click that came at once.
    struct Before
    {
        bool click = false;
        bool close = false;
    };
    void tellBeforeAnswering(Before before)
    {
        QMutexLocker locker(&m_lock);
        m_before = before;
    }
    Before toldBeforeAnswering() const
    {
        QMutexLocker locker(&m_lock);
        return m_before;
    }

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    QString m_service;
    QThread m_thread;
    FakeNotificationEndpoint *m_endpoint;
    bool m_registered = false;
    mutable QMutex m_lock;
    QList<Notified> m_notified;
    Before m_before;
};

inline FakeNotificationEndpoint::FakeNotificationEndpoint(FakeNotificationService &owner)
    : m_owner(owner)
{ }

inline uint FakeNotificationEndpoint::Notify(const QString &appName, uint replacesId,
                                             const QString &, const QString &summary,
                                             const QString &body, const QStringList &actions,
                                             const QVariantMap &hints, int)
{
    // Answered before it is recorded: a test that sees the record and clicks then sends its
    // click after the caller has the id, as a person's click always comes.
    setDelayedReply(true);
    const FakeNotificationService::Before before = m_owner.toldBeforeAnswering();
    if (before.click)
        m_owner.click(m_owner.nextId());
    if (before.close)
        m_owner.close(m_owner.nextId());
    connection().send(message().createReply(QVariant::fromValue(m_owner.nextId())));
    return m_owner.record(appName, replacesId, summary, body, actions, hints);
}
