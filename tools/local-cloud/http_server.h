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

// A small HTTP/1.1 server (keep-alive, Content-Length bodies) that can also hand a connection
// over to a WebSocket endpoint on the same port.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using RequestHandler = std::function<HttpResponse(HttpRequest &request)>;
    // Decides on an upgrade request: a refusal to send as a plain reply, or none to accept.
    using UpgradeCheck = std::function<std::optional<HttpResponse>(HttpRequest &request)>;
    using UpgradeAccepted = std::function<void(QWebSocket *socket, const HttpRequest &request)>;
    // Finds the endpoint of an upgrade request; false when the path has none.
    using UpgradeLookup = std::function<bool(const HttpRequest &request, UpgradeCheck *check,
                                             UpgradeAccepted *accepted)>;

    explicit HttpServer(RequestHandler handler, UpgradeLookup upgrades, QObject *parent = nullptr);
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
