/*
 * Frames a reply's body as HTTP chunks on its connection's socket until end() writes the
 * zero-length chunk that closes it.
 */
#include "response_stream.h"

#include <QTcpSocket>

namespace LocalCloud {

ResponseStream::ResponseStream(QTcpSocket *socket, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
{ }

bool ResponseStream::isOpen() const
{
    return m_open && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ResponseStream::write(const QByteArray &bytes)
{
    // An empty chunk would end the body.
    if (bytes.isEmpty() || !isOpen())
        return;
    // The size goes first in hexadecimal: 26 bytes are announced as "1a".
    m_socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
}

void ResponseStream::end()
{
    if (!m_open)
        return;
    if (isOpen())
        m_socket->write("0\r\n\r\n");
    // Cleared before the signal, so a slot that calls end() again changes nothing.
    m_open = false;
    Q_EMIT ended();
}

} // namespace LocalCloud
