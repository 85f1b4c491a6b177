#include "http_server.h"

#include "response_stream.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <sys/socket.h>

#include <algorithm>

namespace LocalCloud {

namespace {

constexpr qsizetype maxHeaderBytes = 64 * 1024;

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
    case 409:
        return "Conflict";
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

enum class ParseOutcome { Incomplete, Complete, Malformed };

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "METHOD target HTTP/1.x".
bool isRequestLine(const QList<QByteArray> &parts)
{
    return parts.size() == 3 && parts[2].startsWith("HTTP/1.");
}

// Parses one request from the front of `bytes`; `length` is the bytes it spans.
ParseOutcome parseRequest(const QByteArray &bytes, HttpRequest *request, qsizetype *length)
{
    // A first line that is no request line is refused at once, not waited on as a head.
    if (const qsizetype lineEnd = bytes.indexOf('\n');
        lineEnd >= 0 && !isRequestLine(bytes.left(lineEnd).trimmed().split(' ')))
        return ParseOutcome::Malformed;
    const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return bytes.size() > maxHeaderBytes ? ParseOutcome::Malformed : ParseOutcome::Incomplete;
    const QList<QByteArray> lines = bytes.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (!isRequestLine(requestLine))
        return ParseOutcome::Malformed;
    request->method = requestLine[0];
    request->target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return ParseOutcome::Malformed;
        // A folded line (white space first) or white space around a name is another header,
        // or none, to another reader: a length read from it would frame the body otherwise.
        const QByteArray name = line.left(colon);
        if (name != name.trimmed())
            return ParseOutcome::Malformed;
        const QByteArray key = name.toLower();
        // Two lengths leave the body's end to whichever a reader takes.
        if (key == "content-length" && request->headers.contains(key))
            return ParseOutcome::Malformed;
        request->headers.insert(key, line.mid(colon + 1).trimmed());
    }
    if (request->headers.contains("transfer-encoding"))
        return ParseOutcome::Malformed; // every client of the stand-in sends Content-Length
    // Digits alone: a sign or a space in it is a length other readers refuse or read otherwise.
    const QByteArray lengthText = request->headers.value("content-length", "0");
    if (lengthText.isEmpty() || !std::all_of(lengthText.begin(), lengthText.end(), isAsciiDigit))
        return ParseOutcome::Malformed;
    bool numeric = true;
    const qsizetype bodyLength = lengthText.toLongLong(&numeric);
    if (!numeric || bodyLength < 0)
        return ParseOutcome::Malformed;
    const qsizetype total = headerEnd + 4 + bodyLength;
    if (bytes.size() < total)
        return ParseOutcome::Incomplete;
    request->body = bytes.mid(headerEnd + 4, bodyLength);
    *length = total;

    const qsizetype question = request->target.indexOf('?');
    const QByteArray rawPath = question < 0 ? request->target : request->target.left(question);
    if (question >= 0)
        request->query = QUrlQuery(QString::fromUtf8(request->target.mid(question + 1)));
    request->path = QUrl::fromPercentEncoding(rawPath);
    for (const QByteArray &segment : rawPath.split('/')) {
        if (!segment.isEmpty())
            request->segments.append(QUrl::fromPercentEncoding(segment));
    }
    return ParseOutcome::Complete;
}

// A body that may have content: not for 204 and 304, whose replies end with their head.
bool hasBody(int status)
{
    return status != 204 && status != 304;
}

QByteArray serialise(const HttpResponse &response, bool close)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    const bool streaming = bool(response.streamOpened) && hasBody(response.status);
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
    if (!streaming && hasBody(response.status) && !response.toHead)
        out += response.body;
    return out;
}

} // namespace

// One client connection: requests are answered one after the other, in order.
class HttpServer::Connection : public QObject
{
public:
    Connection(HttpServer *server, QTcpSocket *socket)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] { serveNext(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { finish(); });
    }

private:
    void serveNext()
    {
        if (m_closing) {
            drain();
            return;
        }
        while (!m_busy && m_socket) {
            const QByteArray available = m_socket->peek(m_socket->bytesAvailable());
            HttpRequest request;
            qsizetype length = 0;
            const ParseOutcome outcome = parseRequest(available, &request, &length);
            if (outcome == ParseOutcome::Incomplete)
                return;
            if (outcome == ParseOutcome::Malformed) {
                HttpResponse bad;
                bad.status = 400;
                answerAndClose(bad);
                return;
            }
            if (isWebSocketUpgrade(request)) {
                UpgradeCheck check;
                UpgradeAccepted accepted;
                if (m_server->m_upgrades && m_server->m_upgrades(request, &check, &accepted)) {
                    std::optional<HttpResponse> refusal = check ? check(request) : std::nullopt;
                    if (!refusal) {
                        // The handshake bytes stay unread: the WebSocket server reads them.
                        QTcpSocket *socket = m_socket;
                        disconnect(socket, nullptr, this, nullptr);
                        m_socket = nullptr;
                        m_server->handOver(socket, std::move(request), std::move(accepted));
                        deleteLater();
                        return;
                    }
                    m_socket->read(length);
                    answerAndClose(*refusal);
                    return;
                }
            }
            m_socket->read(length);
            HttpResponse response = m_server->m_handler(request);
            response.toHead = request.method == "HEAD";
            respond(std::move(response));
        }
    }

    // The last answer on the connection. Its end is closed once the answer is out, and what the
    // client still sends is read and dropped until it closes too (for a while, and up to a
    // bound): a socket closed with bytes unread is reset, and the client loses the answer.
    void answerAndClose(const HttpResponse &answer)
    {
        m_closing = true;
        m_socket->write(serialise(answer, true));
        connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { closeWriting(); });
        closeWriting();
        QTimer::singleShot(lingerTime, this, [this] {
            if (m_socket)
                m_socket->abort();
        });
        drain();
    }

    void closeWriting()
    {
        if (m_socket && m_socket->bytesToWrite() == 0 && !m_writingClosed) {
            m_writingClosed = true;
            ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        }
    }

    void drain()
    {
        if (!m_socket)
            return;
        m_drained += m_socket->bytesAvailable();
        m_socket->skip(m_socket->bytesAvailable());
        if (m_drained > mostDrainedBytes)
            m_socket->abort();
    }

    static bool isWebSocketUpgrade(const HttpRequest &request)
    {
        return request.method == "GET"
            && request.header("upgrade").compare("websocket", Qt::CaseInsensitive) == 0;
    }

    void respond(HttpResponse response)
    {
        if (const std::shared_ptr<ReplyGate> gate = std::exchange(response.heldBy, nullptr);
            gate && !gate->isOpen()) {
            m_busy = true;
            QPointer<Connection> self = this;
            gate->whenOpen([self, response]() mutable {
                // Sent from the event loop, not from inside the test's call that opened the gate.
                QTimer::singleShot(0, self, [self, response]() mutable {
                    if (!self)
                        return;
                    self->m_busy = false;
                    self->respond(std::move(response));
                    self->serveNext();
                });
            });
            return;
        }
        if (response.delay.count() > 0) {
            m_busy = true;
            QTimer::singleShot(response.delay, this, [this, response]() mutable {
                response.delay = std::chrono::milliseconds(0);
                m_busy = false;
                respond(std::move(response));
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
        m_socket->write(serialise(response, false));
        if (response.streamOpened && hasBody(response.status) && !response.toHead)
            openStream(response.streamOpened);
    }

    // Later requests on this connection wait until the streamed body has ended.
    void openStream(const std::function<void(ResponseStream *)> &opened)
    {
        m_busy = true;
        m_stream = new ResponseStream(m_socket, this);
        connect(m_stream, &ResponseStream::ended, this, [this] {
            m_stream->deleteLater();
            m_stream = nullptr;
            m_busy = false;
            // Not from inside the writer's call.
            QMetaObject::invokeMethod(
                this, [this] { serveNext(); }, Qt::QueuedConnection);
        });
        opened(m_stream);
    }

    void finish()
    {
        m_socket = nullptr;
        if (m_stream)
            m_stream->end();
        deleteLater();
    }

    static constexpr std::chrono::milliseconds lingerTime {2000};
    static constexpr qint64 mostDrainedBytes = 1 << 20;

    HttpServer *m_server;
    QPointer<QTcpSocket> m_socket;
    QPointer<ResponseStream> m_stream;
    bool m_busy = false;
    // The connection's last answer was sent: what comes is dropped.
    bool m_closing = false;
    bool m_writingClosed = false;
    qint64 m_drained = 0;
};

HttpServer::HttpServer(RequestHandler handler, UpgradeLookup upgrades, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler))
    , m_upgrades(std::move(upgrades))
    , m_tcp(new QTcpServer(this))
    , m_webSockets(new QWebSocketServer(QStringLiteral("tallowin-local-cloud"),
                                        QWebSocketServer::NonSecureMode, this))
{
    connect(m_tcp, &QTcpServer::newConnection, this, &HttpServer::acceptConnections);
    connect(m_webSockets, &QWebSocketServer::newConnection, this, &HttpServer::takeWebSockets);
}

HttpServer::~HttpServer() = default;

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

void HttpServer::acceptConnections()
{
    while (QTcpSocket *socket = m_tcp->nextPendingConnection())
        new Connection(this, socket);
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
