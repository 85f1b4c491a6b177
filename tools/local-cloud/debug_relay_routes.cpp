/*
 * Plays the relay's end of the debug connection: it takes in the program's WebSockets, records
 * what they send and lets a caller send frames back or disturb the connection. The route at the
 * end checks for a signed-in caller and hands each new socket to accept(), whose signal handlers
 * fill one record per socket. Queries and send methods all find their records through origins().
 * Records stay after their socket is gone, so code that touches a socket has to test the pointer
 * first.
 */
#include "cloud_state.h"
#include "debug_relay.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>

namespace LocalCloud {

// Adds a new record for each connection, even when the session already has one. The handlers
// delete the socket once it disconnects; the record stays, with its frames and close code still
// readable.
void DebugRelayStandIn::accept(const QString &sessionId, QWebSocket *socket)
{
    auto origin = std::make_shared<Origin>();
    origin->sessionId = sessionId;
    origin->socket = socket;
    m_origins.append(origin);
    // The handlers keep a plain pointer, which works because the record is held by a shared
    // pointer: growing the list moves the pointers, not the record. Removing a record while its
    // socket lives would leave the handlers dangling.
    Origin *raw = origin.get();
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                     [raw](const QString &text) { raw->frames.append(text); });
    QObject::connect(
        socket, &QWebSocket::binaryMessageReceived, socket,
        [raw](const QByteArray &data) { raw->frames.append(QString::fromUtf8(data)); });
    // The close code is read here because the socket is about to be deleted. deleteLater() waits
    // for the event loop, as the socket is still emitting this signal.
    QObject::connect(socket, &QWebSocket::disconnected, socket, [raw, socket] {
        raw->closeCode = int(socket->closeCode());
        socket->deleteLater();
    });
    // The close waits for the next turn of the event loop, when the code accepting the socket has
    // returned. With the socket as context, the timer does nothing if the socket is destroyed
    // first.
    if (dropOnAccept)
        QTimer::singleShot(0, socket,
                           [socket] { socket->close(QWebSocketProtocol::CloseCodeNormal); });
}

QList<const DebugRelayStandIn::Origin *> DebugRelayStandIn::origins(const QString &sessionId) const
{
    QList<const Origin *> found;
    for (const std::shared_ptr<Origin> &origin : m_origins) {
        if (origin->sessionId == sessionId)
            found.append(origin.get());
    }
    return found;
}

// Sockets that are connecting or closing do not count, nor do those already deleted.
int DebugRelayStandIn::openCount(const QString &sessionId) const
{
    int count = 0;
    for (const Origin *origin : origins(sessionId)) {
        if (origin->socket && origin->socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

// Goes socket by socket. If the first socket sent a and c, and the second sent b in between, the
// result is a, c, b.
QList<QString> DebugRelayStandIn::frames(const QString &sessionId) const
{
    QList<QString> all;
    for (const Origin *origin : origins(sessionId))
        all += origin->frames;
    return all;
}

// Text that is not JSON is skipped, and so is a JSON array, so positions here need not match those
// in frames().
QList<QJsonObject> DebugRelayStandIn::frameObjects(const QString &sessionId) const
{
    QList<QJsonObject> objects;
    for (const QString &text : frames(sessionId)) {
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
        if (document.isObject())
            objects.append(document.object());
    }
    return objects;
}

QList<QJsonObject> DebugRelayStandIn::framesOfKind(const QString &sessionId, const QString &t) const
{
    QList<QJsonObject> kind;
    for (const QJsonObject &frame : frameObjects(sessionId)) {
        if (frame.value(QStringLiteral("t")).toString() == t)
            kind.append(frame);
    }
    return kind;
}

// True means at least one connected socket was given the text, not that it has arrived.
bool DebugRelayStandIn::sendText(const QString &sessionId, const QString &text)
{
    bool sent = false;
    for (const Origin *origin : origins(sessionId)) {
        if (origin->socket && origin->socket->state() == QAbstractSocket::ConnectedState) {
            origin->socket->sendTextMessage(text);
            sent = true;
        }
    }
    return sent;
}

bool DebugRelayStandIn::sendFrame(const QString &sessionId, const QJsonObject &frame)
{
    return sendText(sessionId,
                    QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

namespace {

// Without a cid the key is left out altogether, not sent as null.
QJsonObject relayRequest(const QString &t, const std::optional<QString> &cid)
{
    QJsonObject frame {{QStringLiteral("t"), t}};
    if (cid)
        frame.insert(QStringLiteral("cid"), *cid);
    return frame;
}

} // namespace

// Without a count the frame is just {"t":"viewers"}; with 3 it also carries "n":3.
bool DebugRelayStandIn::sendViewers(const QString &sessionId, std::optional<qint64> n)
{
    QJsonObject frame = relayRequest(QStringLiteral("viewers"), std::nullopt);
    if (n)
        frame.insert(QStringLiteral("n"), *n);
    return sendFrame(sessionId, frame);
}

bool DebugRelayStandIn::sendInject(const QString &sessionId, const QJsonObject &req,
                                   std::optional<QString> cid)
{
    QJsonObject frame = relayRequest(QStringLiteral("inject"), cid);
    frame.insert(QStringLiteral("req"), req);
    return sendFrame(sessionId, frame);
}

bool DebugRelayStandIn::sendReplay(const QString &sessionId, std::optional<qint64> since)
{
    QJsonObject frame = relayRequest(QStringLiteral("replay"), std::nullopt);
    if (since)
        frame.insert(QStringLiteral("since"), *since);
    return sendFrame(sessionId, frame);
}

bool DebugRelayStandIn::sendHistory(const QString &sessionId, std::optional<QString> cid)
{
    return sendFrame(sessionId, relayRequest(QStringLiteral("history"), cid));
}

bool DebugRelayStandIn::sendUi(const QString &sessionId, std::optional<QString> cid)
{
    QJsonObject frame = relayRequest(QStringLiteral("ui"), cid);
    frame.insert(QStringLiteral("window"), QStringLiteral("main"));
    frame.insert(QStringLiteral("depth"), 2);
    return sendFrame(sessionId, frame);
}

void DebugRelayStandIn::closeSockets(const QString &sessionId)
{
    for (const Origin *origin : origins(sessionId)) {
        if (origin->socket)
            origin->socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
}

void DebugRelayStandIn::stopAnsweringPings(const QString &sessionId)
{
    // A WebSocket answers pings as its frame reader reports them: with the reader silenced the
    // socket reads nothing more, pings included.
    for (const Origin *origin : origins(sessionId)) {
        if (!origin->socket)
            continue;
        // The frame reader is a private class of Qt, so it can only be found by its class name
        // among the socket's direct children. If none matches, the socket keeps answering. Nothing
        // here unblocks the signals again.
        for (QObject *child : origin->socket->findChildren<QObject *>(Qt::FindDirectChildrenOnly)) {
            if (qstrcmp(child->metaObject()->className(), "QWebSocketDataProcessor") == 0)
                child->blockSignals(true);
        }
    }
}

void registerDebugRelayRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    server.router().addWebSocket(
        QStringLiteral("/api/debug/{session}/origin"),
        [](const HttpRequest &r,
           const std::optional<Caller> &caller) -> std::optional<HttpResponse> {
            if (!caller)
                return failure(r, 401, QStringLiteral("unauthorized"),
                               QStringLiteral("Missing or invalid credentials."));
            return std::nullopt;
        },
        [&state](QWebSocket *socket, const HttpRequest &r, const std::optional<Caller> &) {
            state.area<DebugRelayStandIn>().accept(r.param(QStringLiteral("session")), socket);
        });
}

} // namespace LocalCloud
