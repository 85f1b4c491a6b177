#include "http_server.h"

#include "response_stream.h"

#include "tallowin_kit/connection_limits.h"
#include "tallowin_kit/http_framing.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace LocalCloud {

namespace {

using TallowinKit::HttpFraming::Head;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// How long a refused request's client may go on sending before its connection is cut.
constexpr std::chrono::seconds lingerAfterRefusal {2};

// A body that may have content: not for 204 and 304, whose replies end with their head.
bool hasBody(int status)
{
    return status != 204 && status != 304;
}

QByteArray serialise(const HttpResponse &response, bool close)
{
    const bool streaming = bool(response.streamOpened) && hasBody(response.status);
    const bool withBody = !streaming && hasBody(response.status) && !response.toHead;
    // The head and the body in one buffer made at its size: grown by the body, it was moved
    // about the heap with the body in it.
    qsizetype room = 160 + response.contentType.size();
    for (const auto &[name, value] : response.headers)
        room += name.size() + value.size() + 4;
    QByteArray out;
    out.reserve(room + (withBody ? response.body.size() : 0));
    out += "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status)
        + "\r\n";
    if (!response.contentType.isEmpty() && (!response.body.isEmpty() || streaming))
        out += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    if (streaming)
        out += "Transfer-Encoding: chunked\r\n";
    else if (hasBody(response.status))
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (withBody)
        out += response.body;
    return out;
}

} // namespace

// One client connection: requests are answered one after the other, in order. It owns its
// socket until the socket is handed over to the WebSocket server.
class HttpServer::Connection : public QObject
{
    // A head taken, with the sizes of what it spans.
    struct Pending
    {
        HttpRequest request;
        qsizetype headLength = 0;
        qint64 bodyLength = 0;
    };

public:
    Connection(HttpServer *server, QTcpSocket *socket,
               TallowinKit::ConnectionAdmission::Ticket ticket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
        , m_ticket(ticket)
        , m_idle(*server->m_sleeper,
                 [this] {
                     // A connection that begins no request is let go without a word.
                     if (m_socket)
                         endAfterAnswer();
                 })
        , m_late(*server->m_sleeper, [this] {
            HttpResponse late;
            late.status = 408;
            late.contentType = "text/plain";
            late.body = "The request did not arrive in time.";
            refuse(late);
        })
    {
        socket->setParent(this);
        // One head and the largest body taken: a client sending more waits for it to be read.
        socket->setReadBufferSize(TallowinKit::HttpFraming::maxHeadBytes + 4
                                  + server->m_largestBody);
        connect(socket, &QTcpSocket::readyRead, this, [this] { serveNext(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
        server->m_connections.insert(this);
        watch();
    }
    ~Connection() override { m_server->m_connections.remove(this); }

private:
    // Answers `response` and ends the connection once it is out (a refused client that is still
    // sending gets the answer, not a reset).
    void refuse(const HttpResponse &response)
    {
        if (!m_socket || m_closing)
            return;
        m_closing = true;
        watch();
        TallowinKit::answerAndClose(m_socket, serialise(response, true));
    }

    // Which time runs: the request's from its first byte until it is whole, else the idle
    // time; none while an answer is being made or the connection ends.
    void watch()
    {
        if (!m_socket || m_closing || m_busy) {
            m_idle.stop();
            m_late.stop();
        } else if (m_head || m_socket->bytesAvailable() > 0) {
            m_idle.stop();
            m_late.start(m_server->m_limits.requestTime);
        } else {
            m_late.stop();
            if (!m_idle.running()) {
                m_idle.start(m_server->m_limits.idleTime);
                m_idleFrom = ++m_server->m_idleOrder;
            }
        }
    }

public:
    // When the connection became idle, in the order connections do; none while it has a
    // request or is answering.
    std::optional<quint64> idleFrom() const
    {
        if (!m_idle.running() || !m_socket || !TallowinKit::sendsNothing(*m_socket))
            return std::nullopt;
        return m_idleFrom;
    }
    // Ends the connection at once (it has begun no request, so no answer is lost).
    void letGo()
    {
        if (m_socket)
            m_socket->abort();
    }

private:
    void serveNext()
    {
        if (m_closing && m_socket) {
            m_socket->skip(m_socket->bytesAvailable());
            return;
        }
        // The request's time runs from its first byte.
        watch();
        readRequests();
        watch();
    }

    void readRequests()
    {
        while (!m_busy && !m_closing && m_socket) {
            if (!m_head) {
                Head head = TallowinKit::HttpFraming::readHead(m_socket->peek(std::min<qint64>(
                    m_socket->bytesAvailable(), TallowinKit::HttpFraming::maxHeadBytes + 4)));
                if (head.outcome == Head::Outcome::Incomplete)
                    return;
                if (head.outcome != Head::Outcome::Complete) {
                    HttpResponse bad;
                    bad.status = head.outcome == Head::Outcome::LengthRequired ? 411 : 400;
                    bad.contentType = "text/plain";
                    bad.body = head.problem.toUtf8();
                    refuse(bad);
                    return;
                }
                Pending pending {{}, head.headLength, head.bodyLength};
                static_cast<TallowinKit::FramedRequest &>(pending.request)
                    = std::move(head.request);
                if (m_server->m_headCheck) {
                    if (const std::optional<HttpResponse> refusal
                        = m_server->m_headCheck(pending.request, Arrival {pending.bodyLength})) {
                        refuse(*refusal);
                        return;
                    }
                }
                if (pending.bodyLength > m_server->m_largestBody) {
                    HttpResponse tooLarge;
                    tooLarge.status = 413;
                    tooLarge.contentType = "text/plain";
                    tooLarge.body = "The request body is too large.";
                    refuse(tooLarge);
                    return;
                }
                if (isWebSocketUpgrade(pending.request)) {
                    if (upgrade(pending))
                        return;
                    continue;
                }
                m_head = std::move(pending);
            }
            const qint64 length = m_head->headLength + m_head->bodyLength;
            if (m_socket->bytesAvailable() < length)
                return;
            m_socket->skip(m_head->headLength);
            HttpRequest request = std::move(m_head->request);
            request.body = m_socket->read(m_head->bodyLength);
            m_head.reset();
            // The next request's time runs from its own first byte, the idle time from the end of
            // this one's answer.
            m_late.stop();
            m_idle.stop();
            HttpResponse response = m_server->m_handler(request);
            response.toHead = request.method == "HEAD";
            respond(std::move(response), request.closesAfter());
        }
    }

    // Hands an upgrade to its endpoint, or refuses it; false when no endpoint takes the path
    // (then it is served as a plain request).
    bool upgrade(Pending &head)
    {
        UpgradeCheck check;
        UpgradeAccepted accepted;
        if (!m_server->m_upgrades || !m_server->m_upgrades(head.request, &check, &accepted)) {
            m_head = std::move(head);
            return false;
        }
        std::optional<HttpResponse> refusal = check ? check(head.request) : std::nullopt;
        if (refusal) {
            refuse(*refusal);
            return true;
        }
        // The handshake bytes stay unread: the WebSocket server reads them.
        QTcpSocket *socket = m_socket;
        disconnect(socket, nullptr, this, nullptr);
        m_socket = nullptr;
        watch();
        m_server->connectionEnded(m_ticket);
        socket->setReadBufferSize(0);
        socket->setParent(m_server);
        m_server->handOver(socket, std::move(head.request), std::move(accepted));
        deleteLater();
        return true;
    }

    static bool isWebSocketUpgrade(const HttpRequest &request)
    {
        return request.method == "GET"
            && request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    }

    // `closing`: the client asked to end the connection after this answer.
    void respond(HttpResponse response, bool closing)
    {
        if (const std::shared_ptr<ReplyGate> gate = std::exchange(response.heldBy, nullptr);
            gate && !gate->isOpen()) {
            m_busy = true;
            watch();
            QPointer<Connection> self = this;
            gate->whenOpen([self, response, closing]() mutable {
                // Sent from the event loop, not from inside the test's call that opened the gate.
                QTimer::singleShot(0, self, [self, response, closing]() mutable {
                    if (!self)
                        return;
                    self->m_busy = false;
                    self->respond(std::move(response), closing);
                    self->serveNext();
                });
            });
            return;
        }
        if (response.delay.count() > 0) {
            m_busy = true;
            watch();
            QTimer::singleShot(response.delay, this, [this, response, closing]() mutable {
                response.delay = std::chrono::milliseconds(0);
                m_busy = false;
                respond(std::move(response), closing);
                serveNext();
            });
            return;
        }
        if (!m_socket)
            return;
        if (response.dropConnection) {
            m_socket->abort();
            return;
        }
        if (response.cutAfter && *response.cutAfter < response.body.size() && !response.toHead) {
            QByteArray cut = serialise(response, true);
            cut.chop(response.body.size() - *response.cutAfter);
            m_socket->write(cut);
            m_socket->disconnectFromHost();
            return;
        }
        const bool streaming
            = response.streamOpened && hasBody(response.status) && !response.toHead;
        m_socket->write(serialise(response, closing));
        if (streaming)
            openStream(response.streamOpened, closing);
        else if (closing)
            endAfterAnswer();
    }

    // Nothing more is read; the connection ends once what is written is out.
    void endAfterAnswer()
    {
        m_closing = true;
        watch();
        m_socket->disconnectFromHost();
    }

    // Later requests on this connection wait until the streamed body has ended.
    void openStream(const std::function<void(ResponseStream *)> &opened, bool closing)
    {
        m_busy = true;
        watch();
        m_stream = new ResponseStream(m_socket, this);
        connect(m_stream, &ResponseStream::ended, this, [this, closing] {
            m_stream->deleteLater();
            m_stream = nullptr;
            m_busy = false;
            if (closing && m_socket) {
                endAfterAnswer();
                return;
            }
            // Not from inside the writer's call.
            QMetaObject::invokeMethod(
                this, [this] { serveNext(); }, Qt::QueuedConnection);
        });
        opened(m_stream);
    }

    void finish()
    {
        m_socket = nullptr;
        watch();
        if (m_stream)
            m_stream->end();
        m_server->connectionEnded(m_ticket);
        deleteLater();
    }

    HttpServer *m_server;
    QPointer<QTcpSocket> m_socket;
    QPointer<ResponseStream> m_stream;
    const TallowinKit::ConnectionAdmission::Ticket m_ticket;
    TallowinKit::SleeperTimeout m_idle;
    quint64 m_idleFrom = 0;
    TallowinKit::SleeperTimeout m_late;
    // The head of the request whose body is still coming.
    std::optional<Pending> m_head;
    bool m_busy = false;
    // A refusal went out: nothing more is read.
    bool m_closing = false;
};

HttpServer::HttpServer(RequestHandler handler, UpgradeLookup upgrades, HeadCheck headCheck,
                       qint64 largestBody, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_upgrades(std::move(upgrades))
    , m_headCheck(std::move(headCheck))
    , m_largestBody(largestBody)
    , m_limits(TallowinKit::ServerConnectionLimits::localCloud)
    , m_admission(std::make_unique<TallowinKit::ConnectionAdmission>(m_limits))
    , m_ownClock(std::make_unique<TallowinKit::SystemClock>())
    , m_sleeper(m_ownClock.get())
    , m_tcp(new TallowinKit::Listener(this))
    , m_webSockets(new QWebSocketServer(QStringLiteral("tallowin-local-cloud"),
                                        QWebSocketServer::NonSecureMode, this))
{
    m_tcp->setMakeRoom([this] { return letOldestIdleGo(); });
    connect(m_tcp, &TallowinKit::Listener::newConnection, this, &HttpServer::acceptConnections);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &HttpServer::takeWebSockets);
}

HttpServer::~HttpServer()
{
    // Before the members they report to go.
    qDeleteAll(std::exchange(m_connections, {}));
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_tcp->listen(address, port);
}

quint16 HttpServer::port() const
{
    return m_tcp->serverPort();
}

void HttpServer::close()
{
    m_tcp->close();
}

void HttpServer::setConnectionLimits(const TallowinKit::ConnectionLimits &limits,
                                     TallowinKit::ConnectionAdmission::Owner owner,
                                     TallowinKit::Sleeper *sleeper)
{
    m_limits = limits;
    m_admission = std::make_unique<TallowinKit::ConnectionAdmission>(limits, std::move(owner));
    m_sleeper = sleeper ? sleeper : m_ownClock.get();
}

void HttpServer::setRefusals(Refusals refusals)
{
    m_refusals = std::move(refusals);
}

void HttpServer::acceptConnections()
{
    using Verdict = TallowinKit::ConnectionAdmission::Verdict;
    while (QTcpSocket *socket = m_tcp->nextPendingConnection()) {
        TallowinKit::ConnectionAdmission::Ticket ticket = m_admission->admit(*socket);
        // Connections that send nothing do not keep the person out: the one idle the longest
        // makes room.
        if (ticket.verdict == Verdict::Busy && letOldestIdleGo())
            ticket = m_admission->admit(*socket);
        if (ticket.verdict == Verdict::Serve) {
            new Connection(this, socket, ticket);
            continue;
        }
        // Refused as it connects, before it sends anything: the newest past a cap, or another
        // account's (which is told so and held until it goes, within its cap).
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, ticket] {
            connectionEnded(ticket);
            socket->deleteLater();
        });
        if (ticket.verdict == Verdict::Drop) {
            socket->abort();
            continue;
        }
        HttpResponse refusal;
        if (m_refusals)
            refusal = m_refusals(ticket.verdict);
        if (refusal.status == 200) {
            refusal.status = ticket.verdict == Verdict::Busy ? 503 : 403;
            refusal.contentType = "text/plain";
            refusal.body = ticket.verdict == Verdict::Busy
                ? "The server holds as many connections as it takes."
                : "This server answers only the account it runs as.";
        }
        TallowinKit::answerAndClose(socket, serialise(refusal, true));
    }
}

bool HttpServer::letOldestIdleGo()
{
    Connection *oldest = nullptr;
    std::optional<quint64> first;
    for (Connection *connection : std::as_const(m_connections)) {
        if (const std::optional<quint64> idle = connection->idleFrom();
            idle && (!first || *idle < *first)) {
            first = idle;
            oldest = connection;
        }
    }
    if (!oldest)
        return false;
    oldest->letGo();
    return true;
}

void HttpServer::connectionEnded(const TallowinKit::ConnectionAdmission::Ticket &ticket)
{
    m_admission->release(ticket);
    m_tcp->tryAgain();
}

void HttpServer::handOver(QTcpSocket *socket, HttpRequest request, UpgradeAccepted accepted)
{
    m_pendingUpgrades.append({request.path, std::move(request), std::move(accepted)});
    m_webSockets->handleConnection(socket);
    Q_EMIT socket->readyRead();
}

void HttpServer::takeWebSockets()
{
    while (QWebSocket *socket = m_webSockets->nextPendingConnection()) {
        const QString path
            = QUrl::fromPercentEncoding(socket->requestUrl().path(QUrl::FullyEncoded).toUtf8());
        const auto pending = std::find_if(m_pendingUpgrades.begin(), m_pendingUpgrades.end(),
                                          [&](const PendingUpgrade &p) { return p.path == path; });
        if (pending == m_pendingUpgrades.end()) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        PendingUpgrade upgrade = std::move(*pending);
        m_pendingUpgrades.erase(pending);
        socket->setParent(this);
        if (upgrade.accepted)
            upgrade.accepted(socket, upgrade.request);
    }
}

} // namespace LocalCloud
