#include "single_instance.h"

#include "shell_logging.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 maxRequestBytes = 64 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

// Only the user who owns this copy may talk to it.
bool peerIsSameUser(const QLocalSocket *socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length)
        != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QString SingleInstance::socketPath(const QString &bundleIdentifier)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QString name = bundleIdentifier.isEmpty() ? QStringLiteral("tallowin") : bundleIdentifier;
    return QDir(dir).filePath(name + QStringLiteral(".instance"));
}

QList<QUrl> SingleInstance::urlsFromArguments(const QStringList &arguments,
                                              const QString &bundleIdentifier)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1Char('-')))
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString scheme = url.scheme();
        if (scheme == QLatin1String("tallowin")
            || (!bundleIdentifier.isEmpty() && scheme == bundleIdentifier.toLower()))
            urls.append(url);
    }
    return urls;
}

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent)
    , m_socketPath(std::move(socketPath))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QList<QUrl> &urls, std::chrono::milliseconds bound)
{
    QJsonArray list;
    for (const QUrl &url : urls)
        list.append(url.toString(QUrl::FullyEncoded));
    const QJsonObject request {{QStringLiteral("command"), QStringLiteral("open")},
                               {QStringLiteral("urls"), list}};
    return send(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n', bound);
}

bool SingleInstance::askRunningCopyToQuit(std::chrono::milliseconds bound)
{
    const QJsonObject request {{QStringLiteral("command"), QStringLiteral("quit")}};
    return send(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n', bound);
}

// Blocking on purpose: this runs at launch, before the event loop has anything to do.
bool SingleInstance::send(const QByteArray &request, std::chrono::milliseconds bound)
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(bound.count())))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(int(bound.count())))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && socket.waitForReadyRead(int(bound.count())))
        reply += socket.readAll();
    return reply == acknowledgement;
}

bool SingleInstance::listen()
{
    if (m_server.isListening())
        return true;
    // A copy that died left its socket file behind; nobody answered on it above.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        qCWarning(lcShell) << "[instance] cannot listen on" << m_socketPath
                           << m_server.errorString();
        return false;
    }
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server.isListening();
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            qCWarning(lcShell) << "[instance] refused a connection from another user";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Idle connections cannot pile up: past the cap a new one is closed at once.
        m_connections.removeIf([](const QPointer<QLocalSocket> &open) { return !open; });
        if (m_connections.size() >= maxConnections) {
            qCWarning(lcShell) << "[instance] too many open connections; refused one";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        dropIfSilent(QPointer<QLocalSocket>(socket));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxRequestBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            handleRequest(socket, socket->readLine(maxRequestBytes).trimmed());
        });
    }
}

QCoro::Task<> SingleInstance::dropIfSilent(QPointer<QLocalSocket> socket)
{
    QPointer<SingleInstance> self = this;
    co_await m_sleeper->sleep(readDeadline);
    // A request half sent (or never) by now is not coming: the connection goes.
    if (self && socket && !socket->property("answered").toBool()) {
        socket->abort();
        socket->deleteLater();
    }
}

void SingleInstance::handleRequest(QLocalSocket *socket, const QByteArray &line)
{
    socket->setProperty("answered", true);
    const QJsonObject request = QJsonDocument::fromJson(line).object();
    const QString command = request.value(QStringLiteral("command")).toString();
    if (command == QLatin1String("quit")) {
        qCInfo(lcShell) << "[instance] a newer copy started; quitting";
        // Let go of the socket before answering, so the newer copy can take it over safely.
        m_server.close();
        socket->write(acknowledgement);
        socket->flush();
        Q_EMIT quitRequested();
        return;
    }
    if (command == QLatin1String("open")) {
        QList<QUrl> urls;
        for (const QJsonValue &value : request.value(QStringLiteral("urls")).toArray()) {
            const QUrl url(value.toString(), QUrl::StrictMode);
            if (url.isValid())
                urls.append(url);
        }
        // Links may carry sign-in codes: log how many, never what.
        qCInfo(lcShell) << "[instance] received" << urls.size() << "link(s) from another launch";
        socket->write(acknowledgement);
        socket->flush();
        Q_EMIT urlsReceived(urls);
        return;
    }
    socket->abort();
}
