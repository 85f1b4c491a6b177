#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QAbstractSocket;
class QTcpSocket;

namespace LocalCloud {

// The open body of a streaming reply, written with chunked transfer coding. It belongs to its
// connection and goes away with it, so holders keep a QPointer and check isOpen().
class ResponseStream : public QObject
{
    Q_OBJECT
public:
    ResponseStream(QTcpSocket *socket, QObject *parent);

    bool isOpen() const;
    // Sends the bytes as one chunk; nothing happens for empty bytes or a closed stream.
    void write(const QByteArray &bytes);
    // Ends the body; the connection then serves its next request. Also called when the client
    // left, then with nothing to send.
    void end();

Q_SIGNALS:
    void ended();

private:
    // The base type: a stream may be ended from the socket's own destructor, when the object
    // is no longer a QTcpSocket.
    QPointer<QAbstractSocket> m_socket;
    bool m_open = true;
};

} // namespace LocalCloud
