/*
 * Runs a small HTTP server on a worker thread and pours out a chunked body as fast as the client
 * drains it. The constructor starts the thread and waits until the worker listens, so the port is
 * known when it returns. From then on the worker's socket signals drive everything: a complete
 * request head starts the flood, and written bytes trigger the next refill. The counters in the
 * owner are shared by all connections and read from the test's thread.
 */
#include "flood_server.h"

#include "task_runner.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <thread>

namespace TestSupport {

namespace {

constexpr qint64 chunkBytes = 256 * 1024;
// Only this much waits in the socket's own buffer; more is written as it drains.
constexpr qint64 queuedBytes = 1024 * 1024;

} // namespace

class FloodServer::Worker : public QObject
{
public:
    explicit Worker(FloodServer &owner)
        : m_owner(owner)
        , m_server(this)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 listen()
    {
        m_server.listen(QHostAddress::LocalHost);
        return m_server.serverPort();
    }

private:
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The request's head is read and ignored; the flood starts once it is whole.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A head may arrive in several pieces, so it is gathered in a property of its socket.
            // The "flooding" property keeps later data on the same connection from starting a
            // second response.
            const QByteArray seen = socket->property("head").toByteArray() + socket->readAll();
            socket->setProperty("head", seen);
            if (!seen.contains("\r\n\r\n") || socket->property("flooding").toBool())
                return;
            // A WebSocket handshake is refused, so a client falls back to plain HTTP.
            if (seen.toLower().contains("upgrade: websocket")) {
                socket->write("HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            socket->setProperty("flooding", true);
            ++m_owner.m_flooded;
            ++m_owner.m_open;
            connect(socket, &QTcpSocket::disconnected, this, [this] { --m_owner.m_open; });
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_owner.m_contentType
                          + "\r\nTransfer-Encoding: chunked\r\n\r\n");
            // The count grows as bytes leave Qt's buffer, not when they are queued.
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 written) {
                m_owner.m_sent += written;
                feed(socket);
            });
            feed(socket);
        });
    }

    void feed(QTcpSocket *socket)
    {
        // Built once: "40000", a line break, 262144 letters and a line break, 262153 bytes
        // together. Four of them come to 1048612 and pass the 1 MiB mark, so the first call queues
        // four.
        static const QByteArray chunk
            = QByteArray::number(chunkBytes, 16) + "\r\n" + QByteArray(chunkBytes, 'x') + "\r\n";
        while (socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < queuedBytes) {
            // The limit applies to the sum over all connections. Closing still sends what is
            // queued, so the total can pass the limit, and no final empty chunk marks the body as
            // complete.
            if (m_owner.m_sent >= m_owner.m_limit) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(chunk);
        }
    }

    FloodServer &m_owner;
    // A child of the worker, so that moveToThread takes it along.
    QTcpServer m_server;
};

FloodServer::FloodServer(qint64 limit, QByteArray contentType)
    : m_limit(limit)
    , m_contentType(std::move(contentType))
{
    m_worker = new Worker(*this);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
    // The server has to start listening on its own thread. Blocking until that is done also means
    // that m_port is written before baseUrl() can read it.
    QMetaObject::invokeMethod(
        m_worker, [this] { m_port = m_worker->listen(); }, Qt::BlockingQueuedConnection);
}

FloodServer::~FloodServer()
{
    m_thread.quit();
    m_thread.wait();
}

QUrl FloodServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FloodServer::holdTheReaderOnce()
{
    waitUntil([this] { return m_sent > 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

} // namespace TestSupport
