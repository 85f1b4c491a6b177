/*
 * Holds a web socket to a workspace's event stream and turns incoming frames into rate-limited
 * wake calls. A loop opens a connection, waits for its end, sleeps for the backoff and tries
 * again. The content of a frame is not read: its arrival resets the backoff, updates the status
 * and requests a wake. Each start makes a cancellation token that its loop and connection carry,
 * so a stop ends just that run. The coroutines can outlive the client, which is why they hold a
 * guarded pointer and check it after a wait before touching members.
 */
#include "realtime_wake_client.h"

#include "realtime_logging.h"

#include "api/socket_handshake.h"
#include "api/token_providing.h"
#include "tallowin_kit/connection_end.h"
#include "tallowin_kit/json_reading.h"
#include "tallowin_kit/network_reply.h"
#include "tallowin_kit/url_encoding.h"

#include <QCoroTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QWebSocket>

namespace {

using TallowinKit::ConnectionEnd;

// What one connection learned before it ended.
struct WakeAttempt
{
    bool wasUp = false;
    QString errorText;
};

// QWebSocket words a refused handshake as "... status code: 401 ..."; that is the only place
// the handshake's HTTP status shows.
std::optional<int> refusedHandshakeStatus(const QString &errorText)
{
    static const QRegularExpression status(QStringLiteral("status code:? (\\d{3})"));
    const QRegularExpressionMatch match = status.match(errorText);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

} // namespace

QJsonObject RealtimeWakeClient::Status::toJson() const
{
    QJsonObject json {{QStringLiteral("connected"), connected},
                      {QStringLiteral("framesReceived"), framesReceived},
                      {QStringLiteral("disconnects"), disconnects}};
    // The optional keys are left out when empty; fromJson reads a missing key and null alike as
    // empty.
    if (lastFrameAt)
        json.insert(QStringLiteral("lastFrameAt"), lastFrameAt->toString(Qt::ISODateWithMs));
    if (lastHandshakeStatus)
        json.insert(QStringLiteral("lastHandshakeStatus"), *lastHandshakeStatus);
    return json;
}

std::optional<RealtimeWakeClient::Status>
RealtimeWakeClient::Status::fromJson(const QJsonValue &value)
{
    const QJsonObject json = value.toObject();
    const QJsonValue connected = json.value(QStringLiteral("connected"));
    const QJsonValue frames = json.value(QStringLiteral("framesReceived"));
    const QJsonValue disconnects = json.value(QStringLiteral("disconnects"));
    // Counts are whole numbers a 64-bit integer holds; 1e300 or 2^63 is no count.
    const std::optional<qint64> frameCount = TallowinKit::StrictObject::integerOf(frames);
    const std::optional<qint64> disconnectCount = TallowinKit::StrictObject::integerOf(disconnects);
    // One bad required field rejects the whole status, so a caller does not get a partly filled
    // one.
    if (!value.isObject() || !connected.isBool() || !frameCount || !disconnectCount)
        return std::nullopt;
    Status status {connected.toBool(), *frameCount, *disconnectCount, {}, {}};
    const QJsonValue frameAt = json.value(QStringLiteral("lastFrameAt"));
    if (frameAt.isString()) {
        const QDateTime at = QDateTime::fromString(frameAt.toString(), Qt::ISODateWithMs);
        if (!at.isValid())
            return std::nullopt;
        // Kept in UTC, whatever offset the text carried.
        status.lastFrameAt = at.toUTC();
    } else if (!frameAt.isUndefined() && !frameAt.isNull()) {
        return std::nullopt;
    }
    const QJsonValue handshake = json.value(QStringLiteral("lastHandshakeStatus"));
    if (handshake.isDouble())
        status.lastHandshakeStatus = handshake.toInt();
    else if (!handshake.isUndefined() && !handshake.isNull())
        return std::nullopt;
    return status;
}

RealtimeWakeClient::RealtimeWakeClient(QUrl baseURL, QString workspaceId, TokenProviding &tokens,
                                       std::function<bool()> isEnabled,
                                       std::function<void()> onWake, TallowinKit::Sleeper &sleeper,
                                       const TallowinKit::Clock &clock, LastStatus *lastStatus,
                                       QObject *parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_workspaceId(std::move(workspaceId))
    , m_tokens(tokens)
    , m_isEnabled(std::move(isEnabled))
    , m_onWake(std::move(onWake))
    , m_sleeper(sleeper)
    , m_clock(clock)
    , m_lastStatus(lastStatus)
{ }

RealtimeWakeClient::~RealtimeWakeClient()
{
    if (QWebSocket *socket = m_socket.data()) {
        // Cut the signals first, so that closing cannot call back into a client being destroyed.
        socket->disconnect();
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    stop();
}

std::optional<QUrl> RealtimeWakeClient::subscribeURL(const QUrl &baseURL,
                                                     const QString &workspaceId)
{
    const QString path
        = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events/subscribe");
    if (!TallowinKit::isRoutablePath(path))
        return std::nullopt;
    return TallowinKit::socketURL(baseURL, path);
}

void RealtimeWakeClient::start()
{
    if (m_loop)
        return;
    m_loop = TallowinKit::Cancellation::create();
    // The task starts running at once and goes on after the returned object is dropped; the token
    // is the way to end it.
    connectionLoop(m_loop);
}

void RealtimeWakeClient::stop()
{
    if (m_pendingWake)
        m_pendingWake->cancel();
    // A cancelled wake returns before it clears this flag, so it is cleared here; left set, it
    // would block wakes after a later start.
    m_wakePending = false;
    // The cancelled connection closes its socket with 1001 from the event loop; closing it here
    // would re-enter the socket from inside its own signals.
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    // Frames and pongs from the old socket no longer match from here on and are ignored.
    m_socket.clear();
}

// Replaces the running connection with a new one and starts the retry wait over; does nothing when
// the client is not started.
void RealtimeWakeClient::restart()
{
    if (!m_loop)
        return;
    stop();
    m_backoff.reset();
    start();
}

template<typename Change> void RealtimeWakeClient::updateStatus(Change change)
{
    change(m_status);
    // The shared copy is written before the signal, so a slot reading it sees the new values.
    if (m_lastStatus)
        m_lastStatus->value = m_status;
    Q_EMIT statusChanged();
}

QCoro::Task<> RealtimeWakeClient::connectionLoop(TallowinKit::CancellationToken cancellation)
{
    QPointer<RealtimeWakeClient> self(this);
    while (self && !cancellation->isCancelled()) {
        // The switch is read between connections only, so turning it off does not end an open one.
        if (m_isEnabled()) {
            co_await runConnection(cancellation);
            if (!self || cancellation->isCancelled())
                co_return;
            // Sleeps first and grows after: a frame during the connection has reset the backoff,
            // so the wait after a working connection is the starting one.
            co_await m_sleeper.sleep(m_backoff.current, cancellation);
            if (!self || cancellation->isCancelled())
                co_return;
            m_backoff.grow();
        } else {
            co_await m_sleeper.sleep(disabledRecheck, cancellation);
        }
    }
}

QCoro::Task<> RealtimeWakeClient::runConnection(TallowinKit::CancellationToken cancellation)
{
    QPointer<RealtimeWakeClient> self(this);
    QCoro::Task<std::optional<QNetworkRequest>> handshake
        = socketHandshake(subscribeURL(m_baseURL, m_workspaceId), m_tokens, handshakeTimeout);
    const std::optional<QNetworkRequest> request = co_await std::move(handshake);
    // Without a request no socket was opened, so the disconnect count stays as it is; the loop
    // still waits before the next try.
    if (!self || !request || cancellation->isCancelled())
        co_return;

    const auto attempt = std::make_shared<WakeAttempt>();
    // The end belongs to this connection, not to the socket the client owns: a client released
    // mid-connection still resumes this task through the cancellation, so it never hangs.
    const auto end = std::make_unique<ConnectionEnd>();
    QPointer<QWebSocket> socket
        = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    TallowinKit::limitSocketMessages(*socket);

    QWebSocket *raw = socket.data();
    connect(raw, &QWebSocket::connected, end.get(), [raw, attempt] {
        attempt->wasUp = true;
        // The ping asks for proof that the far end answers: the status turns connected on the pong
        // or a frame, not on the open.
        raw->ping();
    });
    connect(raw, &QWebSocket::pong, this, [this, raw](quint64, const QByteArray &) {
        // A replaced socket can still signal until it is closed; its pong must not mark the new
        // connection as up.
        if (m_socket != raw)
            return;
        updateStatus([](Status &status) {
            status.connected = true;
            status.lastHandshakeStatus = 101;
        });
    });
    connect(raw, &QWebSocket::textMessageReceived, this,
            [this, raw](const QString &) { frameReceived(raw); });
    connect(raw, &QWebSocket::binaryMessageReceived, this,
            [this, raw](const QByteArray &) { frameReceived(raw); });
    connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), end.get(),
            [raw, end = end.get(), attempt] {
                // Saved now because the refused handshake's status is read from this text once the
                // connection has ended.
                attempt->errorText = raw->errorString();
                end->fire();
            });
    connect(raw, &QWebSocket::disconnected, end.get(), &ConnectionEnd::fire);
    // A handshake that hangs ends like any other failed one.
    QCoro::Task<> connection
        = TallowinKit::openUntilEnded(raw, *request, end.get(), m_sleeper, handshakeTimeout,
                                      cancellation, TallowinKit::Cancellation::create());
    co_await std::move(connection);

    if (self) {
        std::optional<int> handshakeStatus;
        // A connection that opened counts as 101 whatever ended it. Otherwise the refusal's status
        // is used, and without one the last known status stays.
        if (attempt->wasUp)
            handshakeStatus = 101;
        else
            handshakeStatus = refusedHandshakeStatus(attempt->errorText);
        qCDebug(lcRealtime) << "[wake] socket ended" << m_workspaceId << "status"
                            << handshakeStatus.value_or(0);
        updateStatus([handshakeStatus](Status &status) {
            status.connected = false;
            status.disconnects += 1;
            if (handshakeStatus)
                status.lastHandshakeStatus = handshakeStatus;
        });
        // A restart may already have put another socket here; that one must stay.
        if (m_socket == socket)
            m_socket.clear();
    }
    // Gone with its client otherwise.
    if (socket) {
        // Drops the handlers above before the close, so its signals cannot reach `end`, which goes
        // when this task returns, or count a late frame.
        socket->disconnect();
        // Let the close frame go out before the socket is freed.
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // Frees the socket even when `disconnected` does not come, as when it had already ended.
        QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
}

void RealtimeWakeClient::frameReceived(QWebSocket *socket)
{
    if (m_socket != socket)
        return;
    m_backoff.reset();
    const QDateTime now = m_clock.now();
    updateStatus([now](Status &status) {
        status.connected = true;
        status.framesReceived += 1;
        status.lastFrameAt = now;
        status.lastHandshakeStatus = 101;
    });
    requestWake();
}

void RealtimeWakeClient::requestWake()
{
    // Every wake starts the same pulls: a frame while one waits is already covered by it.
    if (m_wakePending)
        return;
    m_wakePending = true;
    const TallowinKit::Milliseconds now = m_clock.monotonicNow();
    // With a gap of 1000 ms and the last wake 300 ms ago, the wait would be 700 ms; with no
    // earlier wake, or the gap passed, it is zero.
    const TallowinKit::Milliseconds wait = m_lastWakeAt && now - *m_lastWakeAt < minimumWakeGap
        ? minimumWakeGap - (now - *m_lastWakeAt)
        : TallowinKit::Milliseconds(0);
    m_pendingWake = TallowinKit::Cancellation::create();
    wakeAfter(wait, m_pendingWake);
}

QCoro::Task<> RealtimeWakeClient::wakeAfter(TallowinKit::Milliseconds wait,
                                            TallowinKit::CancellationToken cancel)
{
    QPointer<RealtimeWakeClient> self(this);
    if (wait > TallowinKit::Milliseconds(0)) {
        co_await m_sleeper.sleep(wait, cancel);
    } else {
        // Never inside the socket's own signal.
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        // Awaited as a timer, not through its timeout signal, whose private argument QCoro's
        // signal awaiter binds as a null reference.
        co_await timer;
    }
    // A cancelled wake leaves the flag alone, since it may already belong to a newer wake.
    if (!self || cancel->isCancelled())
        co_return;
    // Flag and time are set before the callback, so a wake requested while it runs is queued after
    // the gap instead of being swallowed.
    m_wakePending = false;
    m_lastWakeAt = m_clock.monotonicNow();
    m_onWake();
}
