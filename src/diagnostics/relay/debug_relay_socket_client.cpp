#include "debug_relay_socket_client.h"

#include "api/socket_handshake.h"
#include "api/token_providing.h"
#include "diagnostics/debug_mirror/debug_injector.h"
#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "diagnostics/relay/debug_relay_sources.h"
#include "tallowin_kit/connection_end.h"
#include "tallowin_kit/json_reading.h"
#include "tallowin_kit/network_reply.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <utility>

namespace {

using TallowinKit::ConnectionEnd;

// The answer to one ping: the pong or the time-out, whichever comes first decides.
class PingOutcome : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool hasResolved() const { return m_resolved.has_value(); }
    bool value() const { return m_resolved.value_or(false); }
    void resolve(bool answered)
    {
        if (m_resolved)
            return;
        m_resolved = answered;
        Q_EMIT resolved();
    }
Q_SIGNALS:
    void resolved();

private:
    std::optional<bool> m_resolved;
};

QCoro::Task<> timeOutPing(TallowinKit::Sleeper &sleeper, TallowinKit::Milliseconds wait,
                          TallowinKit::CancellationToken over, QPointer<PingOutcome> outcome)
{
    co_await sleeper.sleep(wait, over);
    if (outcome)
        outcome->resolve(false);
}

// One request as the relay sends it; absent and null keys are the same.
struct InboundFrame
{
    QString t;
    std::optional<qint64> n;
    std::optional<QString> cid;
    std::optional<QJsonObject> req;
    std::optional<quint64> since;
};

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<InboundFrame> decodeInbound(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    InboundFrame frame;
    const QJsonValue t = object.value(QStringLiteral("t"));
    if (!t.isString())
        return std::nullopt;
    frame.t = t.toString();
    using TallowinKit::StrictObject;
    if (const QJsonValue n = object.value(QStringLiteral("n")); !isAbsent(n)) {
        frame.n = StrictObject::integerOf(n);
        if (!frame.n)
            return std::nullopt;
    }
    if (const QJsonValue cid = object.value(QStringLiteral("cid")); !isAbsent(cid)) {
        if (!cid.isString())
            return std::nullopt;
        frame.cid = cid.toString();
    }
    if (const QJsonValue req = object.value(QStringLiteral("req")); !isAbsent(req)) {
        if (!req.isObject())
            return std::nullopt;
        frame.req = req.toObject();
    }
    if (const QJsonValue since = object.value(QStringLiteral("since")); !isAbsent(since)) {
        const std::optional<qint64> value = StrictObject::integerOf(since);
        if (!value || *value < 0)
            return std::nullopt;
        frame.since = quint64(*value);
    }
    if (const QJsonValue window = object.value(QStringLiteral("window"));
        !isAbsent(window) && !window.isString())
        return std::nullopt;
    if (const QJsonValue depth = object.value(QStringLiteral("depth"));
        !isAbsent(depth) && !StrictObject::integerOf(depth))
        return std::nullopt;
    return frame;
}

} // namespace

DebugRelaySocketClient::DebugRelaySocketClient(Around around, QObject *parent)
    : QObject(parent)
    , m_session(std::move(around.session))
    , m_tokens(around.tokens)
    , m_sleeper(around.sleeper)
    , m_sources(around.sources)
{
    m_backoff.jitter = jitter;
    m_backoff.random = std::move(around.random);
}

DebugRelaySocketClient::~DebugRelaySocketClient()
{
    if (m_loop)
        m_loop->cancel();
    if (m_ticker)
        m_ticker->cancel();
    if (QWebSocket *socket = m_socket.data())
        retire(socket);
}

std::optional<QUrl> DebugRelaySocketClient::socketURL(const QUrl &baseURL, const QString &sessionId)
{
    if (sessionId.isEmpty())
        return std::nullopt;
    return TallowinKit::socketURL(
        baseURL, QStringLiteral("/api/debug/") + sessionId + QStringLiteral("/origin"));
}

void DebugRelaySocketClient::start()
{
    if (m_loop)
        return;
    m_loop = TallowinKit::Cancellation::create();
    connectionLoop(m_loop);
    if (m_ticker)
        m_ticker->cancel();
    m_ticker = TallowinKit::Cancellation::create();
    stateTicker(m_ticker);
}

void DebugRelaySocketClient::stop()
{
    if (m_loop) {
        m_loop->cancel();
        m_loop.reset();
    }
    if (m_ticker) {
        m_ticker->cancel();
        m_ticker.reset();
    }
    if (QWebSocket *socket = m_socket.data())
        retire(socket);
    m_socket.clear();
    m_armed = false;
    setViewers(0);
    if (m_session.onConnected)
        m_session.onConnected(false);
}

void DebugRelaySocketClient::send(const DebugEvent &event)
{
    if (!m_armed || m_viewerCount <= 0 || !m_socket)
        return;
    sendFrame(
        {{QStringLiteral("t"), QStringLiteral("event")}, {QStringLiteral("e"), event.toJson()}});
}

void DebugRelaySocketClient::retire(QWebSocket *socket)
{
    if (socket->property("relayRetired").toBool())
        return;
    socket->setProperty("relayRetired", true);
    socket->disconnect();
    socket->setParent(nullptr);
    if (socket->state() != QAbstractSocket::ConnectedState) {
        // Already down (or never up): nothing to say goodbye to.
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Let the close frame go out before the socket is freed.
    connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
    socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

void DebugRelaySocketClient::setViewers(int count)
{
    if (count == m_viewerCount)
        return;
    m_viewerCount = count;
    if (m_session.onViewers)
        m_session.onViewers(count);
}

void DebugRelaySocketClient::endConnectionState()
{
    m_armed = false;
    setViewers(0);
    if (m_session.onConnected)
        m_session.onConnected(false);
}

QCoro::Task<> DebugRelaySocketClient::connectionLoop(TallowinKit::CancellationToken cancellation)
{
    QPointer<DebugRelaySocketClient> self(this);
    while (self && !cancellation->isCancelled()) {
        co_await runConnection(cancellation);
        if (!self || cancellation->isCancelled())
            co_return;
        endConnectionState();
        co_await m_sleeper.sleep(m_backoff.jitteredWait(), cancellation);
        if (!self || cancellation->isCancelled())
            co_return;
        m_backoff.grow();
    }
}

void DebugRelaySocketClient::opened(QWebSocket *socket)
{
    if (m_socket != socket)
        return;
    sendFrame(
        {{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("pin"), m_session.pin}});
    m_armed = true;
    if (m_session.onConnected)
        m_session.onConnected(true);
}

QCoro::Task<> DebugRelaySocketClient::runConnection(TallowinKit::CancellationToken cancellation)
{
    QPointer<DebugRelaySocketClient> self(this);
    QCoro::Task<std::optional<QNetworkRequest>> handshake = socketHandshake(
        socketURL(m_session.baseURL, m_session.sessionId), m_tokens, handshakeTimeout);
    const std::optional<QNetworkRequest> request = co_await std::move(handshake);
    if (!self || !request || cancellation->isCancelled())
        co_return;

    // The end belongs to this connection: a client released mid-connection still resumes this
    // task through the cancellation.
    const auto end = std::make_unique<ConnectionEnd>();
    QPointer<QWebSocket> socket
        = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    m_bytesQueued = 0;
    m_bytesWritten = 0;
    TallowinKit::limitSocketMessages(*socket);
    const TallowinKit::CancellationToken connectionOver = TallowinKit::Cancellation::create();

    QWebSocket *raw = socket.data();
    connect(raw, &QWebSocket::connected, this,
            [this, raw, end = QPointer<ConnectionEnd>(end.get()), connectionOver] {
                opened(raw);
                keepAlive(QPointer<QWebSocket>(raw), QPointer<QObject>(end.data()), connectionOver);
            });
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString &text) {
        if (m_socket == raw)
            handleInbound(text);
    });
    connect(raw, &QWebSocket::bytesWritten, this, [this, raw](qint64 bytes) {
        if (m_socket == raw)
            m_bytesWritten += bytes;
    });
    connect(raw, &QWebSocket::binaryMessageReceived, this, [this, raw](const QByteArray &data) {
        if (m_socket == raw)
            handleInbound(QString::fromUtf8(data));
    });
    connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), end.get(),
            &ConnectionEnd::fire);
    connect(raw, &QWebSocket::disconnected, end.get(), &ConnectionEnd::fire);
    QCoro::Task<> connection = TallowinKit::openUntilEnded(
        raw, *request, end.get(), m_sleeper, handshakeTimeout, cancellation, connectionOver);
    co_await std::move(connection);

    if (self && m_socket == socket)
        m_socket.clear();
    if (socket)
        retire(socket);
}

QCoro::Task<> DebugRelaySocketClient::keepAlive(QPointer<QWebSocket> socket, QPointer<QObject> end,
                                                TallowinKit::CancellationToken connectionOver)
{
    QPointer<DebugRelaySocketClient> self(this);
    TallowinKit::Sleeper &sleeper = m_sleeper;
    if (connectionOver->isCancelled())
        co_return;
    co_await sleeper.sleep(pingPeriod, connectionOver);
    while (self && !connectionOver->isCancelled() && socket) {
        const bool answered = co_await ping(socket, pongTimeout, connectionOver);
        if (!self || connectionOver->isCancelled())
            co_return;
        if (!answered) {
            // The receive side may never learn of the close: end the connection here.
            if (socket)
                retire(socket);
            if (auto *connectionEnd = qobject_cast<ConnectionEnd *>(end.data()))
                connectionEnd->fire();
            co_return;
        }
        // The connection has lasted: the next drop starts over from the shortest wait.
        m_backoff.reset();
        co_await sleeper.sleep(pingPeriod, connectionOver);
    }
}

QCoro::Task<bool> DebugRelaySocketClient::ping(QPointer<QWebSocket> socket,
                                               std::chrono::milliseconds timeout,
                                               TallowinKit::CancellationToken connectionOver)
{
    if (!socket)
        co_return false;
    const auto outcome = std::make_unique<PingOutcome>();
    const TallowinKit::CancellationToken timerOver = TallowinKit::Cancellation::create();
    const int hook = connectionOver->onCancel([outcome = QPointer<PingOutcome>(outcome.get())] {
        if (outcome)
            QMetaObject::invokeMethod(
                outcome, [outcome] { outcome->resolve(false); }, Qt::QueuedConnection);
    });
    connect(socket, &QWebSocket::pong, outcome.get(),
            [o = outcome.get()](quint64, const QByteArray &) { o->resolve(true); });
    timeOutPing(m_sleeper, timeout, timerOver, QPointer<PingOutcome>(outcome.get()));
    socket->ping();
    if (!outcome->hasResolved())
        co_await qCoro(outcome.get(), &PingOutcome::resolved);
    connectionOver->removeCallback(hook);
    timerOver->cancel();
    co_return outcome->value();
}

QCoro::Task<> DebugRelaySocketClient::stateTicker(TallowinKit::CancellationToken cancellation)
{
    QPointer<DebugRelaySocketClient> self(this);
    TallowinKit::Sleeper &sleeper = m_sleeper;
    while (!cancellation->isCancelled()) {
        co_await sleeper.sleep(statePeriod, cancellation);
        if (!self || cancellation->isCancelled())
            co_return;
        if (m_armed && m_viewerCount > 0)
            sendFrame({{QStringLiteral("t"), QStringLiteral("state")},
                       {QStringLiteral("s"), m_sources.snapshot()}});
    }
}

void DebugRelaySocketClient::sendFrame(const QJsonObject &frame)
{
    if (!m_socket)
        return;
    const std::optional<QByteArray> bytes = debugJSONEncoder().encode(frame);
    if (!bytes)
        return;
    sendText(QString::fromUtf8(*bytes));
}

void DebugRelaySocketClient::sendText(const QString &text)
{
    if (QWebSocket *socket = m_socket.data())
        m_bytesQueued += socket->sendTextMessage(text);
}

qint64 DebugRelaySocketClient::bytesWaiting() const
{
    // Frame heads count as written but not as queued: a few bytes of slack, never a deficit.
    return std::max<qint64>(0, m_bytesQueued - m_bytesWritten);
}

void DebugRelaySocketClient::sendReplayFrames(quint64 since)
{
    const QList<DebugEvent> events = m_sources.events(since);
    for (const DebugEvent &event : events) {
        if (!m_socket || bytesWaiting() > maxReplayBytesWaiting)
            break;
        sendFrame({{QStringLiteral("t"), QStringLiteral("event")},
                   {QStringLiteral("e"), event.toJson()}});
    }
}

QCoro::Task<> DebugRelaySocketClient::replay(quint64 since)
{
    QPointer<DebugRelaySocketClient> self(this);
    const QPointer<QWebSocket> socket = m_socket;
    m_replaySocket = socket;
    m_replayPending.reset();
    TallowinKit::Sleeper &sleeper = m_sleeper;
    const TallowinKit::CancellationToken never = TallowinKit::Cancellation::create();
    for (;;) {
        sendReplayFrames(since);
        co_await sleeper.sleep(replayGap, never);
        if (!self)
            co_return;
        if (!socket || m_socket != socket || m_replaySocket != socket || !m_replayPending)
            break;
        since = *std::exchange(m_replayPending, std::nullopt);
    }
    if (m_replaySocket == socket) {
        m_replaySocket.clear();
        m_replayPending.reset();
    }
}

void DebugRelaySocketClient::handleInbound(const QString &text)
{
    const std::optional<InboundFrame> frame = decodeInbound(text);
    if (!frame)
        return;
    if (frame->t == QStringLiteral("viewers")) {
        setViewers(frame->n && *frame->n >= 1 ? int(std::min<qint64>(*frame->n, INT_MAX)) : 0);
    } else if (frame->t == QStringLiteral("inject")) {
        if (frame->req)
            answerInject(*frame->req, frame->cid);
    } else if (frame->t == QStringLiteral("replay")) {
        const quint64 since = frame->since.value_or(0);
        // One replay at a time on a connection; those asked meanwhile become one, from the
        // earliest point any of them asked for.
        if (m_replaySocket && m_replaySocket == m_socket)
            m_replayPending = std::min(m_replayPending.value_or(since), since);
        else if (m_socket)
            replay(since);
    } else if (frame->t == QStringLiteral("history")) {
        answerHistory(frame->cid);
    } else if (frame->t == QStringLiteral("ui")) {
        QJsonObject answer {{QStringLiteral("t"), QStringLiteral("result")},
                            {QStringLiteral("what"), QStringLiteral("ui")},
                            {QStringLiteral("error"), QStringLiteral("debug_only")}};
        if (frame->cid)
            answer.insert(QStringLiteral("cid"), *frame->cid);
        sendFrame(answer);
    }
}

QCoro::Task<> DebugRelaySocketClient::answerInject(QJsonObject request, std::optional<QString> cid)
{
    QPointer<DebugRelaySocketClient> self(this);
    const std::optional<DebugInjectRequest> req
        = DebugInjectRequest::fromJson(QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (!req)
        co_return;
    DebugInjectResult result {.ok = false, .error = noInjectorText};
    if (DebugInjector *injector = m_sources.injector())
        result = co_await injector->inject(*req);
    if (!self)
        co_return;
    QJsonObject frame {{QStringLiteral("t"), QStringLiteral("injectResult")},
                       {QStringLiteral("result"), result.toJson()}};
    if (cid)
        frame.insert(QStringLiteral("cid"), *cid);
    sendFrame(frame);
}

QCoro::Task<> DebugRelaySocketClient::answerHistory(std::optional<QString> cid)
{
    QPointer<DebugRelaySocketClient> self(this);
    const QStringList frames = co_await m_sources.historyFrames(cid);
    for (const QString &text : frames) {
        if (!self)
            co_return;
        sendText(text);
    }
}

#include "debug_relay_socket_client.moc"
