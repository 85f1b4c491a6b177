#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QWebSocket;

namespace LocalCloud {

// The remote debugger's relay, as far as the program's side of it goes: the origin sockets at
// "/api/debug/{sessionId}/origin", every frame they sent, and hooks that play the viewers'
// side (their count and requests), drop the sockets or stop answering their pings.
class DebugRelayStandIn
{
public:
    struct Origin
    {
        QString sessionId;
        QPointer<QWebSocket> socket;
        // Text and data frames alike, in arrival order.
        QList<QString> frames;
        std::optional<int> closeCode;
    };

    void accept(const QString &sessionId, QWebSocket *socket);

    // Every socket the session opened, oldest first.
    QList<const Origin *> origins(const QString &sessionId) const;
    int openCount(const QString &sessionId) const;
    // Every frame of the session's sockets, oldest first; the JSON objects of those that are.
    QList<QString> frames(const QString &sessionId) const;
    QList<QJsonObject> frameObjects(const QString &sessionId) const;
    // The frames of kind `t`.
    QList<QJsonObject> framesOfKind(const QString &sessionId, const QString &t) const;

    // Sends to the session's open sockets; false when none is open.
    bool sendText(const QString &sessionId, const QString &text);
    bool sendFrame(const QString &sessionId, const QJsonObject &frame);
    bool sendViewers(const QString &sessionId, std::optional<qint64> n);
    bool sendInject(const QString &sessionId, const QJsonObject &req, std::optional<QString> cid);
    bool sendReplay(const QString &sessionId, std::optional<qint64> since);
    bool sendHistory(const QString &sessionId, std::optional<QString> cid);
    bool sendUi(const QString &sessionId, std::optional<QString> cid);

    // Closes the session's open sockets with a normal close.
    void closeSockets(const QString &sessionId);
    // From now on the session's sockets read nothing, so pings go unanswered.
    void stopAnsweringPings(const QString &sessionId);
    // Sockets accepted from now on are dropped at once.
    bool dropOnAccept = false;

private:
    QList<std::shared_ptr<Origin>> m_origins;
};

} // namespace LocalCloud
