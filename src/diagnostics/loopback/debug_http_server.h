#pragma once

#include "diagnostics/debug_mirror/debug_event.h"
#include "diagnostics/debug_mirror/debug_server_providers.h"
#include "diagnostics/loopback/debug_http_connection.h"
#include "diagnostics/loopback/debug_http_request.h"
#include "diagnostics/loopback/debug_http_response.h"
#include "diagnostics/loopback/debug_http_route_handling.h"
#include "foundation/hook.h"
#include "tallowin_kit/clock.h"
#include "tallowin_kit/connection_limits.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class DebugHTTPEngine;

// The program's one local web surface: HTTP/1.1 on 127.0.0.1 only, at the first free port of a
// range, one request per connection. It serves the artifact intake's paths always, and the
// debug mirror's dashboard, read and write routes and event stream while the mirror is
// attached. Sockets, reading, routing and writing live on a thread of the server's own
// ("tallowin.debugmirror.server"); the mirror's providers and every callback run on the thread
// that made the server (the main thread), and their results come back to the server's thread
// before anything is written. Time (the read time-out, the stream keep-alive) is read from the
// given clock and sleeper, on the main thread.
//
// Only this user's connections are served (another account's are answered 403 the moment they
// connect, on every route). A HEAD
// is answered with its GET's head (not for the event stream or an export), a 405 names what is
// allowed, a chunked body is refused with 411 rather than read as empty, "Expect:
// 100-continue" gets its go-ahead, an absolute-form target is served as its path (its host
// checked like Host), and a request with two Host headers is refused.
//
// start, stop, attachMirror, setProviders, detachMirror, setWriteToken, the route setters and
// broadcast may be called from any thread: they queue their work on the server's thread, in
// call order. The members marked "server thread" are for route handlers.
class DebugHTTPServer final : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 defaultFirstPort = 8765;
    static constexpr int defaultPortCount = 21;

    struct Options
    {
        quint16 firstPort = defaultFirstPort;
        int portCount = defaultPortCount;
        // What connections may hold (`TallowinKit::ConnectionLimits`): a request not whole
        // within `requestTime` of connecting is answered 408, a connection that sends nothing
        // within `idleTime` is let go; past `ownAccount` of this user's connections (event
        // streams included) the one that has sent nothing the longest is let go, or the newest
        // answered 503 when none has; another account's are answered 403 as they connect.
        TallowinKit::ConnectionLimits connections = TallowinKit::ServerConnectionLimits::loopback;
        TallowinKit::Milliseconds keepAlivePeriod {15000};
        // Of this user's, the last few are kept for the artifact intake, which the agents post
        // to: past `connections.ownAccount - intakeReservedConnections` every other request gets
        // 503.
        int intakeReservedConnections = 8;
        // Event streams open at once; one more gets 503.
        int maxEventStreams = 32;
        // Writes a stream client may have outstanding before it is dropped.
        int maxPendingStreamWrites = 500;
        // A stream client whose bytes wait unwritten this long (checked at each keep-alive) is
        // dropped: it has stopped reading.
        TallowinKit::Milliseconds streamStallLimit {30000};
    };

    // "http://127.0.0.1:" + port + "/"; none when no port of the range could be bound.
    using ReadyCallback = std::function<void(const std::optional<QUrl> &)>;

    DebugHTTPServer(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper, Options options,
                    QObject *parent = nullptr);
    DebugHTTPServer(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                    QObject *parent = nullptr);
    ~DebugHTTPServer() override;

    // Listens at the first free port of the range and tells `onReady` (on the main thread),
    // which replaces any earlier callback; already listening, it tells the current URL at once.
    void start(ReadyCallback onReady);
    // Detaches the mirror, ends the keep-alive, stops listening and drops the artifacts route.
    // Requests being read or answered finish on their own.
    void stop();

    void attachMirror(DebugMirrorAttachment attachment);
    // Replaces the ten write and read providers; independent of attaching.
    void setProviders(DebugMirrorProviders providers);
    // Ends every event stream (counts 0), clears every provider and the write token.
    void detachMirror();
    // What "X-Debug-Token" must carry for a write.
    void setWriteToken(QString token);

    // "/artifacts" and below; none answers like a GET/other-method miss.
    void setArtifactsRoute(std::shared_ptr<DebugHTTPRouteHandling> route);
    // "/broadcast", "/viewer", "/cast" and below.
    void setPagesRoute(std::shared_ptr<DebugHTTPRouteHandling> route);
    // "/export", "/takes" and below.
    void setTakesRoute(std::shared_ptr<DebugHTTPRouteHandling> route);

    // Sends the event to every open event stream.
    void broadcast(const DebugEvent &event);

    // The last URL listened at; kept after stop and after a later failure. Any thread.
    std::optional<QUrl> boundURL() const;

    // Server thread: writes one whole reply as one write and closes the connection once it is
    // written. A connection that has gone away takes nothing.
    void sendResponse(const DebugHTTPConnection &connection, const DebugHTTPResponse &response);
    // Server thread: 200 with the value's JSON, "[]" when it has none.
    void sendJSON(const DebugHTTPConnection &connection, const QJsonValue &value);
    // Server thread: the request's "X-Debug-Token" header matches the write token.
    bool hasWriteToken(const DebugHTTPRequest &request) const;
    // Server thread: a browser sent it from another page: an "Origin" other than this server's
    // own, or a "Sec-Fetch-Site" other than "same-origin" and "none". Local scripts send
    // neither. For routes that change state without the write token.
    bool isCrossSiteRequest(const DebugHTTPRequest &request) const;

    // Server thread: runs `work` on the main thread and hands its result to `reply` back on the
    // server thread. Nothing is written once the server is gone; work that never finishes
    // leaves its connection open.
    template<typename T>
    void callOnMainThread(const DebugHTTPConnection &connection,
                          std::function<QCoro::Task<T>()> work,
                          std::function<void(const DebugHTTPConnection &, T)> reply);

    static QString statusLine(int code) { return DebugHTTPResponse::statusLine(code); }
    // No Host, or 127.0.0.1, localhost or [::1] with any port.
    static bool isAllowedHost(const DebugHTTPRequest &request);
    // The percent-decoded rest of `path` after `prefix` + "/"; none for the prefix alone or an
    // empty rest.
    static std::optional<QString> pathID(const QString &path, const QString &prefix);

    const Options &options() const { return m_options; }

private:
    friend class DebugHTTPEngine;
    // The frame keeps its own copies (QCoro's then() would keep a reference to a temporary).
    template<typename T>
    static QCoro::Task<> relayToServer(QPointer<DebugHTTPServer> self,
                                       std::function<QCoro::Task<T>()> work,
                                       DebugHTTPConnection connection,
                                       std::function<void(const DebugHTTPConnection &, T)> reply);
    void runOnServerThread(std::function<void()> step);
    // The engine's read time-out for a connection: `after` from now, `since` its start.
    void armReadTimeout(quint64 connection, TallowinKit::Milliseconds after,
                        TallowinKit::Milliseconds since);
    void disarmReadTimeout(quint64 connection);
    void startKeepAlive();
    void stopKeepAlive();
    void setBoundURL(const std::optional<QUrl> &url);
    void reportReady(const std::optional<QUrl> &url);
    void reportViewerCounts(int all, int viewers);

    TallowinKit::Clock &m_clock;
    TallowinKit::Sleeper &m_sleeper;
    const Options m_options;
    QThread m_thread;
    DebugHTTPEngine *m_engine = nullptr;
    // Main thread.
    Hook<void(const std::optional<QUrl> &)> m_onReady;
    // Nothing is told until a mirror is attached.
    Hook<void(int)> m_onViewersChanged;
    Hook<void(int)> m_onShowViewersChanged;
    TallowinKit::CancellationToken m_keepAlive;
    QHash<quint64, TallowinKit::CancellationToken> m_readTimeouts;
    mutable QMutex m_urlLock;
    std::optional<QUrl> m_boundURL;
};

// Equal texts, compared over their whole UTF-8 length whatever the first difference; false
// when either is absent or the lengths differ.
bool constantTimeEquals(const std::optional<QString> &expected,
                        const std::optional<QString> &provided);

template<typename T>
QCoro::Task<>
DebugHTTPServer::relayToServer(QPointer<DebugHTTPServer> self, std::function<QCoro::Task<T>()> work,
                               DebugHTTPConnection connection,
                               std::function<void(const DebugHTTPConnection &, T)> reply)
{
    T result = co_await work();
    if (!self)
        co_return;
    self->runOnServerThread(
        [connection, reply = std::move(reply), result = std::move(result)]() mutable {
            reply(connection, std::move(result));
        });
}

template<typename T>
void DebugHTTPServer::callOnMainThread(const DebugHTTPConnection &connection,
                                       std::function<QCoro::Task<T>()> work,
                                       std::function<void(const DebugHTTPConnection &, T)> reply)
{
    QPointer<DebugHTTPServer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, connection, work = std::move(work), reply = std::move(reply)]() mutable {
            if (self)
                relayToServer<T>(self, std::move(work), connection, std::move(reply));
        },
        Qt::QueuedConnection);
}
