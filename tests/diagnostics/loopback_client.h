#pragma once

#include "task_runner.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace LoopbackTesting {

// A plain TCP client of the loopback server on 127.0.0.1, on the test's thread: it writes raw
// bytes and keeps everything the server sends until the server closes.
class RawClient
{
public:
    explicit RawClient(quint16 port, bool reading = true)
        : m_socket(std::make_unique<QTcpSocket>())
    {
        if (!reading)
            m_socket->setReadBufferSize(1);
        QObject::connect(m_socket.get(), &QTcpSocket::readyRead, [this] {
            if (m_reading)
                m_received += m_socket->readAll();
        });
        QObject::connect(m_socket.get(), &QTcpSocket::disconnected, [this] {
            if (m_reading && m_socket->isOpen())
                m_received += m_socket->readAll();
            m_closed = true;
        });
        m_reading = reading;
        m_socket->connectToHost(QHostAddress::LocalHost, port);
        m_connected = TestSupport::waitUntil(
            [this] { return m_socket->state() == QAbstractSocket::ConnectedState || m_closed; });
    }

    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return m_connected; }
    void send(const QByteArray &bytes)
    {
        m_socket->write(bytes);
        m_socket->flush();
    }
    bool waitClosed(std::chrono::milliseconds bound = TestSupport::defaultBound)
    {
        return TestSupport::waitUntil([this] { return m_closed; }, bound);
    }
    bool waitReceived(qsizetype bytes)
    {
        return TestSupport::waitUntil([this, bytes] { return m_received.size() >= bytes; });
    }
    bool waitFor(const QByteArray &text)
    {
        return TestSupport::waitUntil([this, &text] { return m_received.contains(text); });
    }
    bool closed() const { return m_closed; }
    const QByteArray &received() const { return m_received; }
    void close() { m_socket->abort(); }
    // A client made not to read starts reading.
    void resumeReading()
    {
        m_reading = true;
        m_socket->setReadBufferSize(0);
        m_received += m_socket->readAll();
    }

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_received;
    bool m_reading = true;
    bool m_connected = false;
    bool m_closed = false;
};

// Sends one request and returns all the server wrote before it closed ("" when it never closed).
inline QByteArray exchange(quint16 port, const QByteArray &request)
{
    RawClient client(port);
    client.send(request);
    if (!client.waitClosed())
        return QByteArrayLiteral("<still open>");
    return client.received();
}

// The standard reply the server writes, head and body; `extra` is header lines ("Name: value\r\n")
// written after the fixed ones.
inline QByteArray reply(const QByteArray &status, const QByteArray &type, const QByteArray &body,
                        const QByteArray &extra = {})
{
    const QByteArray frames = type.startsWith("text/html")
        ? QByteArrayLiteral("X-Frame-Options: DENY\r\nContent-Security-Policy: frame-ancestors "
                            "'none'\r\n")
        : QByteArray();
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type
        + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n" + frames + extra
        + "Connection: close\r\n\r\n" + body;
}

// The 405 the server writes for a path served for `allow`.
inline QByteArray unsupportedFor(const QByteArray &allow)
{
    return reply("405 Method Not Allowed", "text/plain", "unsupported\n",
                 "Allow: " + allow + "\r\n");
}

} // namespace LoopbackTesting
