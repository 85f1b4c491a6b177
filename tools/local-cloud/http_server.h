#pragma once

#include "http_message.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace LocalCloud {

// A small HTTP/1.1 server (keep-alive unless the client ends it, Content-Length bodies, framed by
// the shared library's `HttpFraming`: a malformed head is a 400, a chunked body a 411) that can
// also hand a connection over to a WebSocket endpoint on the same port. Each head is shown to the
// head check before its body is read, so a body too large, or a client of another account of this
// computer (its socket's owner, as the kernel lists it), is refused without waiting for it; the
// connection then closes. A connection holds at most one head and the largest body taken.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using RequestHandler = std::function<HttpResponse(HttpRequest &request)>;
    // What the server knows of a request once its head is in.
    struct Arrival
    {
        qint64 bodyLength = 0;
        // The client's socket belongs to the account this server runs as.
        bool ownAccount = false;
    };
    // A refusal to send instead of reading the body, or none to go on.
    using HeadCheck
        = std::function<std::optional<HttpResponse>(HttpRequest &head, const Arrival &arrival)>;
    // Decides on an upgrade request: a refusal to send as a plain reply, or none to accept.
    using UpgradeCheck = std::function<std::optional<HttpResponse>(HttpRequest &request)>;
    using UpgradeAccepted = std::function<void(QWebSocket *socket, const HttpRequest &request)>;
    // Finds the endpoint of an upgrade request; false when the path has none.
    using UpgradeLookup = std::function<bool(const HttpRequest &request, UpgradeCheck *check,
                                             UpgradeAccepted *accepted)>;

    // The largest body taken when no one says otherwise.
    static constexpr qint64 defaultLargestBody = 4 * 1024 * 1024;

    // A body past `largestBody` is refused (413) when the head check lets it through.
    HttpServer(RequestHandler handler, UpgradeLookup upgrades, HeadCheck headCheck = {},
               qint64 largestBody = defaultLargestBody, QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    void close();

private:
    class Connection;
    void acceptConnections();
    void handOver(QTcpSocket *socket, HttpRequest request, UpgradeAccepted accepted);
    void takeWebSockets();

    RequestHandler m_handler;
    UpgradeLookup m_upgrades;
    HeadCheck m_headCheck;
    qint64 m_largestBody;
    QTcpServer *m_tcp;
    QWebSocketServer *m_webSockets;
    struct PendingUpgrade
    {
        QString path;
        HttpRequest request;
        UpgradeAccepted accepted;
    };
    QList<PendingUpgrade> m_pendingUpgrades;
};

} // namespace LocalCloud
