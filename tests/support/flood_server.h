#pragma once

#include <QThread>
#include <QUrl>

#include <atomic>
#include <memory>

namespace TestSupport {

// A hostile HTTP server on 127.0.0.1, on a thread of its own: every request gets a 200 whose
// chunked body never ends and never holds a line break (a WebSocket handshake gets a 401). It
// writes only as the client's side drains the connection, so `bytesSent` tells how much the client
// really took in before it gave up (plus what the kernel's socket buffers hold). It stops by itself
// at `limit` bytes.
class FloodServer
{
public:
    explicit FloodServer(qint64 limit, QByteArray contentType = "application/json");
    ~FloodServer();

    QUrl baseUrl() const;
    qint64 bytesSent() const { return m_sent; }
    // Whether a connection was flooded and every flooded one has ended (the client closed it,
    // or the limit was reached).
    bool isOver() const { return m_flooded > 0 && m_open == 0; }
    // Once the flood has begun, keeps the calling (reader's) thread busy for a moment, as a
    // program's main thread is while it draws: only a bounded read buffer keeps the network
    // thread from reading on meanwhile.
    void holdTheReaderOnce();

private:
    class Worker;

    const qint64 m_limit;
    const QByteArray m_contentType;
    std::atomic<qint64> m_sent = 0;
    std::atomic<int> m_flooded = 0;
    std::atomic<int> m_open = 0;
    quint16 m_port = 0;
    QThread m_thread;
    Worker *m_worker = nullptr;
};

} // namespace TestSupport
