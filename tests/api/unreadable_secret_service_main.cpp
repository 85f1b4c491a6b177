// A Secret Service on the session bus its environment names that finds one unlocked item for
// every search but fails every read of its secret, as a keyring busy past the bus's time-out or
// one whose item went between the search and the read does. Prints "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTextStream>

namespace {

using Attributes = QMap<QString, QString>;

// The object paths nest under root, so one registration of root with its sub-paths covers them
// all.
const QString root = QStringLiteral("/org/freedesktop/secrets");
const QString collection = root + QStringLiteral("/collection/login");
const QString item = collection + QStringLiteral("/1");
const QString session = root + QStringLiteral("/session/1");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Holds the properties for both Get and GetAll. An unknown pair of path and interface gives an
// empty map, which GetAll sends as it is and Get turns into an error.
QVariantMap propertiesOf(const QString &path, const QString &interface)
{
    if (path == root && interface == serviceInterface)
        return {{QStringLiteral("Collections"),
                 QVariant::fromValue(QList<QDBusObjectPath> {QDBusObjectPath(collection)})}};
    // Locked is false, so a client has no unlocking to do and can go straight on to reading the
    // secret, the step that fails here.
    if (path == item && interface == itemInterface)
        return {{QStringLiteral("Locked"), false},
                {QStringLiteral("Attributes"), QVariant::fromValue(Attributes {})},
                {QStringLiteral("Label"), QStringLiteral("unreadable")},
                {QStringLiteral("Created"), QVariant::fromValue(quint64(0))},
                {QStringLiteral("Modified"), QVariant::fromValue(quint64(0))}};
    return {};
}

class UnreadableSecrets final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }

    // Takes the calls for root and all paths below it. Each branch fills in the reply before the
    // one send at the end, and returning true tells Qt that the message has been dealt with.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        QDBusMessage reply;
        // The argument check comes before args.first(), which must not be called on an empty list.
        // A GetAll without arguments falls through to UnknownMethod.
        if (message.interface() == propertiesInterface && member == QLatin1String("GetAll")
            && !args.isEmpty()) {
            reply = message.createReply(
                QVariant::fromValue(propertiesOf(message.path(), args.first().toString())));
        } else if (message.interface() == propertiesInterface && member == QLatin1String("Get")
                   && args.size() == 2) {
            // QMap::value gives an invalid QVariant for a missing name. "Label" on the item path
            // yields "unreadable", while a name not in the map ends as InvalidArgs.
            const QVariant value
                = propertiesOf(message.path(), args.at(0).toString()).value(args.at(1).toString());
            // Get answers with a D-Bus variant, so the value is wrapped in QDBusVariant;
            // unwrapped, it would go out under its own type.
            reply = value.isValid() ? message.createReply(QVariant::fromValue(QDBusVariant(value)))
                                    : message.createErrorReply(QDBusError::InvalidArgs, member);
        } else if (member == QLatin1String("SearchItems")) {
            // The first list holds the unlocked matches, the second the locked ones. The
            // attributes searched for are not looked at.
            reply = message.createReply(
                {QVariant::fromValue(QList<QDBusObjectPath> {QDBusObjectPath(item)}),
                 QVariant::fromValue(QList<QDBusObjectPath> {})});
        } else if (member == QLatin1String("OpenSession")) {
            reply = message.createReply({QVariant::fromValue(QDBusVariant(QString())),
                                         QVariant::fromValue(QDBusObjectPath(session))});
        } else if (member == QLatin1String("GetSecrets") || member == QLatin1String("GetSecret")) {
            // Search and session have succeeded by now, so the client knows of an item whose
            // secret it cannot get, which differs from finding no item.
            reply = message.createErrorReply(QDBusError::Failed,
                                             QStringLiteral("the secret cannot be read"));
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection.send(reply);
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // QtDBus can marshal this map type only once it is registered, so this comes before any reply
    // that carries Attributes.
    qDBusRegisterMetaType<Attributes>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Lives until exec() returns, so it is there for as long as the event loop hands it messages.
    UnreadableSecrets secrets;
    // The object is registered before the name: a client that sees the name owned will find
    // something answering behind it.
    if (!bus.registerVirtualObject(root, &secrets, QDBusConnection::SubPath)
        || !bus.registerService(QStringLiteral("org.freedesktop.secrets"))) {
        QTextStream(stderr) << "unreadable_secret_service: cannot serve on the session bus\n";
        return 1;
    }
    // The temporary stream flushes when the statement ends, so the word is out before exec()
    // blocks.
    QTextStream(stdout) << "ready\n";
    return app.exec();
}
