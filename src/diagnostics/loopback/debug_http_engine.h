#pragma once

#include "diagnostics/debug_mirror/debug_server_providers.h"
#include "diagnostics/loopback/debug_http_server.h"
#include "tallowin_kit/connection_limits.h"
#include "tallowin_kit/http_framing.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class QTcpSocket;

// The loopback server's own side, on its thread: the listener, the connections, reading,
// routing, writing and the event streams. Only DebugHTTPServer makes and drives it.
class DebugHTTPEngine final : public QObject
{
    Q_OBJECT
public:
    explicit DebugHTTPEngine(DebugHTTPServer &server);
    ~DebugHTTPEngine() override;

    void start();
    void stop();
    void attachMirror(DebugMirrorAttachment attachment);
    void setProviders(DebugMirrorProviders providers);
    void detachMirror();
    void setWriteToken(std::optional<QString> token) { m_writeToken = std::move(token); }
    void setArtifactsRoute(std::shared_ptr<DebugHTTPRouteHandling> route);
    void setPagesRoute(std::shared_ptr<DebugHTTPRouteHandling> route);
    void setTakesRoute(std::shared_ptr<DebugHTTPRouteHandling> route);
    void broadcast(const DebugEvent &event);
    // Drops the stream clients stalled past the limit, then writes each a keep-alive.
    void sendKeepAlive(const QDateTime &now);
    // The read time-out armed `since` the connection's start has run out.
    void readTimedOut(quint64 id, TallowinKit::Milliseconds since);

    void sendResponse(const DebugHTTPConnection &connection, const DebugHTTPResponse &response);
    bool hasWriteToken(const DebugHTTPRequest &request) const;
    bool isCrossSiteRequest(const DebugHTTPRequest &request) const;

private:
    struct Connection
    {
        QTcpSocket *socket = nullptr;
        TallowinKit::ConnectionAdmission::Ticket ticket;
        QByteArray buffer;
        // The head, once read; its length and the body's.
        std::optional<TallowinKit::FramedRequest> framed;
        qsizetype headEnd = 0;
        qint64 bodyLength = 0;
        // Read in full (or refused): nothing more is read.
        bool done = false;
        // Once read: the request's path (for the "Allow" of a 405), and whether it was a HEAD,
        // answered with the head of its GET's reply.
        QString path;
        bool headOnly = false;
    };
    struct StreamClient
    {
        bool viewer = false;
        // The sizes of writes not yet reported written, oldest first; `counted` marks frames
        // (the head does not count against the limit).
        struct Write
        {
            qint64 bytes;
            bool counted;
        };
        QList<Write> writes;
        int pending = 0;
        // Bytes reported written so far, and at the last keep-alive; since when bytes have
        // waited without any being written.
        qint64 written = 0;
        qint64 writtenAtTick = 0;
        QDateTime waitingSince;
    };

    void bind(quint16 port);
    void accept();
    void readFrom(quint64 id);
    void connectionClosed(quint64 id);
    void bytesWritten(quint64 id, qint64 bytes);
    void requestRead(quint64 id, Connection &connection);
    void finishReading(quint64 id, Connection &connection);
    void refuseAtConnect(QTcpSocket *socket,
                         const TallowinKit::ConnectionAdmission::Ticket &ticket);
    // Ends this user's connection that has sent nothing for the longest; false when none has.
    bool letOldestIdleGo();
    void cancel(quint64 id);

    // Routing.
    // The methods a path is served for, as a 405's "Allow" names them.
    static QString allowedMethods(const QString &path);
    void route(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void routeMirror(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void answer(const DebugHTTPConnection &connection, DebugHTTPResponse response);
    void notFound(const DebugHTTPConnection &connection);
    void unsupported(const DebugHTTPConnection &connection);
    bool requireWriteToken(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void writesUnavailable(const DebugHTTPConnection &connection);
    template<typename T>
    void readRoute(const DebugHTTPConnection &connection,
                   const std::function<QCoro::Task<T>()> &provider);
    void handleLog(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void handleObjectName(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void handleInject(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                      bool consult);
    void handleSelectRoom(const DebugHTTPConnection &connection, const DebugHTTPRequest &request);
    void handleCrud(const DebugHTTPConnection &connection, const DebugHTTPRequest &request,
                    const QString &prefix, const DebugMirrorProviders::Crud &provider);

    // Event streams.
    void openEventStream(const DebugHTTPConnection &connection, std::optional<quint64> lastEventID,
                         bool viewer);
    void replayEvents(quint64 id, const QList<DebugEvent> &events, quint64 lastEventID);
    void writeLimited(quint64 id, const QByteArray &frame);
    void dropStreamClient(quint64 id);
    void publishViewerCounts();
    void endStreams();

    DebugHTTPServer &m_server;
    TallowinKit::Listener *m_listener = nullptr;
    TallowinKit::ConnectionAdmission m_admission;
    std::optional<quint16> m_port;
    quint64 m_nextId = 1;
    QHash<quint64, Connection> m_connections;
    QHash<quint64, StreamClient> m_streams;

    bool m_mirrorEnabled = false;
    DebugMirrorAttachment m_attachment;
    DebugMirrorProviders m_providers;
    std::optional<QString> m_writeToken;
    std::shared_ptr<DebugHTTPRouteHandling> m_artifacts;
    std::shared_ptr<DebugHTTPRouteHandling> m_pages;
    std::shared_ptr<DebugHTTPRouteHandling> m_takes;
};
