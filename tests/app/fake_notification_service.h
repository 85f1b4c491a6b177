/*
 * Stands in for a desktop's notification service inside the test process. The constructor opens a
 * bus connection, exports this object's public slots on it and then claims the service name. Calls
 * from the bus land in those slots, where Notify appends to the list that notified() hands to the
 * test, and click() sends a signal the other way. The destructor undoes the registration. Fakes
 * alive together need different indexes, since both the connection name and the service name are
 * made from the index.
 */
#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop notification service on the test session bus, under a name of this process's own
// (tests run side by side on one bus). It records every Notify call and sends ActionInvoked
// when a test clicks.
class FakeNotificationService final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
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
        // Process 4242 with index 1 gives "com.tallowin.test.Notifications.p4242.n1". The letters
        // before the numbers are needed: no part of a D-Bus service name may begin with a digit.
        return QStringLiteral("com.tallowin.test.Notifications.p%1.n%2")
            .arg(QCoreApplication::applicationPid())
            .arg(index);
    }

    explicit FakeNotificationService(int index)
        : m_connectionName(QStringLiteral("fake-notifications-%1").arg(index))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
        , m_service(serviceName(index))
    {
        // The object is exported before the name is claimed, so a client that sees the name finds
        // the object behind it. A failed step skips the later ones and shows only in
        // isRegistered().
        m_registered = m_bus.isConnected()
            && m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportAllSlots)
            && m_bus.registerService(m_service);
    }
    ~FakeNotificationService() override
    {
        m_bus.unregisterService(m_service);
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_connectionName);
    }

    bool isRegistered() const { return m_registered; }
    QString service() const { return m_service; }
    const QList<Notified> &notified() const { return m_notified; }

    // The person clicks the notification.
    void click(uint id)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
        signal << id << QStringLiteral("default");
        m_bus.send(signal);
    }

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        // The id is the new length of the list, and nothing is taken out of it: the first call
        // returns 1, the second 2. Zero is not given out.
        const uint id = uint(m_notified.size()) + 1;
        m_notified.append({id, appName, replacesId, summary, body, actions, hints});
        return id;
    }
    // Qt sends the return value as the first output argument and the reference parameters after
    // it, in this order.
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        vendor = QStringLiteral("tallowin-tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }
    void CloseNotification(uint) { }

private:
    QString m_connectionName;
    // Opened with m_connectionName, so it has to be declared after it.
    QDBusConnection m_bus;
    QString m_service;
    bool m_registered = false;
    QList<Notified> m_notified;
};
