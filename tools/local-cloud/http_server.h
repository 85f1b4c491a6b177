#pragma once

#include "http_message.h"

#include "tallowin_kit/clock.h"
#include "tallowin_kit/connection_limits.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace LocalCloud {

// A small HTTP/1.1 server (keep-alive unless the client ends it, Content-Length bodies, framed by
// the shared library's `HttpFraming`: a malformed head is a 400, a chunked body a 411) that can
// also hand a connection over to a WebSocket endpoint on the same port. What connections may hold
// is `TallowinKit::ConnectionLimits` (the stand-in's by default): each is admitted as it connects,
// by the account that owns its client's socket, as the kernel lists it (another account's is
// answered 403 at once; past the cap on the person's own, the connection idle the longest is let
// go, and the newest refused at once when none is); a request not whole in time is a 408, a
// connection that begins none is let go, and a lack of descriptors pauses accepting
// rather than spinning on it. Each head is shown to the head check before its body is read, so a
// body too large is refused without waiting for it; the connection then closes. A connection
// holds at most one head and the largest body taken.
class HttpServer : public QObject
{
    Q_OBJECT
public:
    using RequestHandler = std::function<HttpResponse(HttpRequest &request)>;
    // What the server knows of a request once its head is in.
    struct Arrival
    {
        qint64 bodyLength = 0;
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

    // Before listening: other limits, how a client's account is found (the kernel's lists when
    // none is given), and what their times sleep on (the system's clock when none is).
    void setConnectionLimits(const TallowinKit::ConnectionLimits &limits,
                             TallowinKit::ConnectionAdmission::Owner owner = {},
                             TallowinKit::Sleeper *sleeper = nullptr);
    const TallowinKit::ConnectionLimits &connectionLimits() const { return m_limits; }
    // What a connection refused as it connects is answered (Busy or OtherAccount); a 200 is
    // none, and a plain-text refusal goes instead.
    using Refusals = std::function<HttpResponse(TallowinKit::ConnectionAdmission::Verdict)>;
    void setRefusals(Refusals refusals);

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    void close();

private:
    class Connection;
    void acceptConnections();
    void connectionEnded(const TallowinKit::ConnectionAdmission::Ticket &ticket);
    // Ends the connection that has begun no request for the longest; false when none is idle.
    bool letOldestIdleGo();
    void handOver(QTcpSocket *socket, HttpRequest request, UpgradeAccepted accepted);
    void takeWebSockets();

    RequestHandler m_handler;
    UpgradeLookup m_upgrades;
    HeadCheck m_headCheck;
    qint64 m_largestBody;
    TallowinKit::ConnectionLimits m_limits;
    std::unique_ptr<TallowinKit::ConnectionAdmission> m_admission;
    std::unique_ptr<TallowinKit::SystemClock> m_ownClock;
    TallowinKit::Sleeper *m_sleeper;
    // Counts the connections that became idle, so the oldest is known.
    quint64 m_idleOrder = 0;
    Refusals m_refusals;
    TallowinKit::Listener *m_tcp;
    QSet<Connection *> m_connections;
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
