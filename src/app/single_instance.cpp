#include "single_instance.h"

#include "shell_logging.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

constexpr qint64 maxRequestBytes = 64 * 1024;
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

// Only the user who owns this copy may talk to it, both ways: the server checks who connected,
// a launch checks who listens before it hands anything over.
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

// A folder only this user can enter: made 0700 when missing; an existing one must be a real
// folder (not a link) of this user's, and is closed to others if it was not.
bool isPrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0 || ::chmod(name.constData(), S_IRWXU) == 0;
}

} // namespace

QString SingleInstance::socketPath(const QString &bundleIdentifier)
{
    const QString name = bundleIdentifier.isEmpty() ? QStringLiteral("tallowin") : bundleIdentifier;
    // Qt checks that the runtime folder is the user's own and private, and answers nothing
    // otherwise.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) {
        // Never the shared temporary folder itself: anyone could listen there first.
        dir = QDir(QDir::tempPath())
                  .filePath(name + QStringLiteral("-") + QString::number(::getuid()));
        if (!isPrivateFolder(dir)) {
            qCWarning(lcShell) << "[instance] no private folder for the instance socket at" << dir;
            return {};
        }
    }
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

SingleInstance::~SingleInstance()
{
    m_closing->cancel();
}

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
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(bound.count())))
        return false;
    // Links may carry sign-in codes: they go to this user's own copy or nowhere.
    if (!peerIsSameUser(&socket)) {
        qCWarning(lcShell) << "[instance] another user listens on" << m_socketPath
                           << "; nothing was handed over";
        socket.abort();
        return false;
    }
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
    if (m_socketPath.isEmpty())
        return false; // logged when the path was looked for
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
        // Idle connections cannot pile up: past the cap the oldest one that has sent nothing
        // yet makes room (a real launch writes its request at once); when every open one has
        // begun a request, the new one is closed.
        m_connections.removeIf([](const QPointer<QLocalSocket> &open) { return !open; });
        if (m_connections.size() >= maxConnections) {
            const auto silent = std::find_if(m_connections.begin(), m_connections.end(),
                                             [](const QPointer<QLocalSocket> &open) {
                                                 return !open->property("heard").toBool();
                                             });
            QLocalSocket *dropped = silent != m_connections.end() ? silent->data() : socket;
            qCWarning(lcShell) << "[instance] too many open connections; closed"
                               << (dropped == socket ? "the newest" : "a silent one");
            if (silent != m_connections.end())
                m_connections.erase(silent);
            dropped->abort();
            dropped->deleteLater();
            if (dropped == socket)
                continue;
        }
        m_connections.append(socket);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        dropIfSilent(QPointer<QLocalSocket>(socket));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            socket->setProperty("heard", true);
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
    const TallowinKit::CancellationToken closing = m_closing;
    const bool waited = co_await m_sleeper->sleep(readDeadline, closing);
    if (!waited || closing->isCancelled())
        co_return; // this is going
    // A request half sent (or never) by now is not coming: the connection goes.
    if (socket && !socket->property("answered").toBool()) {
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
