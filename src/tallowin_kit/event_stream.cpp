#include "event_stream.h"

#include "json_reading.h"
#include "network_reply.h"
#include "url_encoding.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTimer>
#include <QWebSocket>

#include <coroutine>

namespace TallowinKit {

using namespace std::chrono_literals;

std::optional<WakeSignal> WakeSignal::decode(const QByteArray &utf8Json)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(utf8Json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    StrictObject r(document.object());
    WakeSignal signal;
    signal.type = r.requiredString(QStringLiteral("type"));
    signal.seq = r.requiredInt(QStringLiteral("seq"));
    signal.topic = r.optionalString(QStringLiteral("topic"));
    if (!document.isObject() || !r.ok())
        return std::nullopt;
    return signal;
}

QString rawValue(StreamTransport transport)
{
    switch (transport) {
    case StreamTransport::WebSocket:
        return QStringLiteral("webSocket");
    case StreamTransport::ServerSentEvents:
        return QStringLiteral("serverSentEvents");
    case StreamTransport::Polling:
        break;
    }
    return QStringLiteral("polling");
}

std::optional<StreamTransport> streamTransportFromRawValue(const QString &raw)
{
    for (auto t : {StreamTransport::WebSocket, StreamTransport::ServerSentEvents,
                   StreamTransport::Polling}) {
        if (raw == rawValue(t))
            return t;
    }
    return std::nullopt;
}

QString label(StreamTransport transport)
{
    switch (transport) {
    case StreamTransport::WebSocket:
        return QStringLiteral("Live");
    case StreamTransport::ServerSentEvents:
        return QStringLiteral("Live (SSE)");
    case StreamTransport::Polling:
        break;
    }
    return QStringLiteral("Polling");
}

namespace {

// What a connection has delivered and the one loop has not taken yet: whether a wake is
// pending, not the frames themselves, so a flood of wakes is one pull and holds no memory.
// poke() wakes the waiting loop for a new wake, the end of the connection, or a cancellation:
// later, from the event loop, never inside the sender's own signal, and once however often it
// is poked.
class Inbox : public QObject
{
public:
    bool wakePending = false;
    bool closed = false;

    void poke()
    {
        if (std::exchange(m_poked, true))
            return;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_poked = false;
                if (auto waiter = std::exchange(m_waiter, {}))
                    waiter.resume();
            },
            Qt::QueuedConnection);
    }

    // Notes a wake when the text is one.
    void take(const QByteArray &utf8Json)
    {
        const auto signal = WakeSignal::decode(utf8Json);
        if (!signal || !signal->isWake())
            return;
        wakePending = true;
        poke();
    }

    auto changed()
    {
        struct Awaiter
        {
            Inbox *inbox;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) noexcept
            {
                inbox->m_waiter = handle;
            }
            void await_resume() const noexcept { }
        };
        return Awaiter {this};
    }

private:
    std::coroutine_handle<> m_waiter;
    bool m_poked = false;
};

// The wake a Server-Sent Events line carries, if any: "data:" then one whole JSON document.
bool isWakeLine(const QByteArray &line)
{
    if (!line.startsWith("data:"))
        return false;
    const QByteArray data = QString::fromUtf8(line.mid(5)).trimmed().toUtf8();
    if (data.isEmpty())
        return false;
    const auto signal = WakeSignal::decode(data);
    return signal && signal->isWake();
}

} // namespace

EventStream::EventStream(QUrl baseURL, QString workspaceId, QNetworkAccessManager *session,
                         TokenProvider token, Sleeper &sleeper, QObject *parent)
    : QObject(parent)
    , m_baseURL(std::move(baseURL))
    , m_workspaceId(std::move(workspaceId))
    , m_session(session)
    , m_token(std::move(token))
    , m_sleeper(sleeper)
{ }

EventStream::~EventStream()
{
    if (m_run)
        m_run->cancel();
}

QUrl EventStream::webSocketURL(const QUrl &baseURL, const QString &workspaceId)
{
    QUrl url = baseURL;
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path + workspacePath(workspaceId) + QStringLiteral("/events/subscribe"),
                QUrl::StrictMode);
    url.setScheme(baseURL.scheme() == QLatin1String("http") ? QStringLiteral("ws")
                                                            : QStringLiteral("wss"));
    return url;
}

QUrl EventStream::serverSentEventsURL(const QUrl &baseURL, const QString &workspaceId)
{
    return baseURL.resolved(QUrl(workspacePath(workspaceId) + QStringLiteral("/events/stream")));
}

void EventStream::start(WakeCallback onWake)
{
    stop();
    // An id that cannot name a workspace never reaches the server.
    if (!isRoutablePath(workspacePath(m_workspaceId)))
        return;
    m_run = Cancellation::create();
    // The poll loop reads the delay first, so the first poll comes 2 s after the start.
    pollLoop(m_run, onWake);
    streamLoop(m_run, std::move(onWake));
}

void EventStream::stop()
{
    if (m_run) {
        m_run->cancel();
        m_run.reset();
    }
    m_isStreamLive = false;
    setTransport(StreamTransport::Polling);
}

void EventStream::setTransport(StreamTransport transport)
{
    if (m_transport == transport)
        return;
    m_transport = transport;
    Q_EMIT transportChanged();
}

void EventStream::goLive(StreamTransport transport)
{
    m_isStreamLive = true;
    m_reconnectDelay = pollFloorSeconds;
    setTransport(transport);
}

QCoro::Task<> EventStream::streamLoop(CancellationToken run, WakeCallback onWake)
{
    QPointer<EventStream> self(this);
    while (self && !run->isCancelled()) {
        bool delivered = co_await runWebSocket(run, onWake);
        if (!self)
            co_return;
        if (!delivered && !run->isCancelled()) {
            delivered = co_await runServerSentEvents(run, onWake);
            if (!self)
                co_return;
        }
        if (run->isCancelled())
            co_return;
        m_isStreamLive = false;
        setTransport(StreamTransport::Polling);
        m_reconnectDelay = delivered
            ? Milliseconds(pollFloorSeconds)
            : std::min<Milliseconds>(pollCeilingSeconds, m_reconnectDelay * 2);
        co_await m_sleeper.sleep(m_reconnectDelay, run);
    }
}

QCoro::Task<> EventStream::pollLoop(CancellationToken run, WakeCallback onWake)
{
    QPointer<EventStream> self(this);
    while (self && !run->isCancelled()) {
        const Milliseconds wait = m_isStreamLive ? livePollSeconds : m_reconnectDelay;
        co_await m_sleeper.sleep(wait, run);
        if (!self || run->isCancelled())
            co_return;
        co_await onWake(WakeSource::Poll);
    }
}

QCoro::Task<bool> EventStream::runWebSocket(CancellationToken run, WakeCallback onWake)
{
    QPointer<EventStream> self(this);
    const QUrl url = webSocketURL(m_baseURL, m_workspaceId);
    if (!url.isValid())
        co_return false;
    const auto token = co_await m_token();
    if (!self || !token)
        co_return false;

    QNetworkRequest request(url);
    request.setTransferTimeout(60000);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    auto socket = std::make_unique<QWebSocket>();
    limitSocketMessages(*socket);
    Inbox inbox;
    QObject::connect(socket.get(), &QWebSocket::textMessageReceived, &inbox,
                     [&inbox](const QString &text) { inbox.take(text.toUtf8()); });
    QObject::connect(socket.get(), &QWebSocket::binaryMessageReceived, &inbox,
                     [&inbox](const QByteArray &data) {
                         // Binary frames count only when they are valid UTF-8 text.
                         auto decoder = QStringDecoder(QStringDecoder::Utf8);
                         const QString text = decoder(data);
                         if (!decoder.hasError())
                             inbox.take(text.toUtf8());
                     });
    const auto ended = [&inbox] {
        inbox.closed = true;
        inbox.poke();
    };
    QObject::connect(socket.get(), &QWebSocket::disconnected, &inbox, ended);
    // A refused connection or handshake never connects, so it reports only an error.
    QObject::connect(socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                     &inbox, ended);
    const int cancelId = run->onCancel([guard = QPointer<Inbox>(&inbox)] {
        if (guard)
            guard->poke();
    });
    socket->open(request);

    // Every wake that arrives while the consumer is called is one more call after it.
    bool delivered = false;
    while (true) {
        while (!inbox.wakePending && !inbox.closed && !run->isCancelled())
            co_await inbox.changed();
        if (!self || run->isCancelled() || !inbox.wakePending)
            break;
        inbox.wakePending = false;
        if (!delivered)
            goLive(StreamTransport::WebSocket);
        co_await onWake(WakeSource::Stream);
        delivered = true;
        if (!self)
            break;
    }
    run->removeCallback(cancelId);
    // The socket lives on until its close frame has gone out.
    QWebSocket *closing = socket.release();
    QObject::connect(closing, &QWebSocket::disconnected, closing, &QObject::deleteLater);
    QTimer::singleShot(std::chrono::seconds(5), closing, &QObject::deleteLater);
    if (closing->state() != QAbstractSocket::UnconnectedState)
        closing->close(QWebSocketProtocol::CloseCodeGoingAway);
    else
        closing->deleteLater();
    co_return delivered;
}

QCoro::Task<bool> EventStream::runServerSentEvents(CancellationToken run, WakeCallback onWake)
{
    QPointer<EventStream> self(this);
    const QUrl url = serverSentEventsURL(m_baseURL, m_workspaceId);
    if (!url.isValid() || !m_session)
        co_return false;
    const auto token = co_await m_token();
    if (!self || !token || !m_session)
        co_return false;

    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("Accept", "text/event-stream");
    // An open stream never times out.
    request.setTransferTimeout(0);
    refuseRedirects(request);
    // The reply goes away with its session, which may end before this loop resumes.
    const QPointer<QNetworkReply> reply = m_session->get(request);
    // Lines are taken as they come; the network thread reads no further ahead than this, so a
    // line that never ends is noticed at twice the longest line instead of piling up.
    reply->setReadBufferSize(2 * InputLimits::maxEventLineBytes);
    const auto release = qScopeGuard([reply] {
        if (reply) {
            reply->abort();
            reply->deleteLater();
        }
    });
    Inbox inbox;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &inbox, &Inbox::poke);
    QObject::connect(reply, &QIODevice::readyRead, &inbox, &Inbox::poke);
    QObject::connect(reply, &QNetworkReply::finished, &inbox, [&inbox] {
        inbox.closed = true;
        inbox.poke();
    });
    const int cancelId = run->onCancel([guard = QPointer<Inbox>(&inbox)] {
        if (guard)
            guard->poke();
    });
    const auto cleanUp = qScopeGuard([&] { run->removeCallback(cancelId); });

    while (reply && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
           && !inbox.closed && !run->isCancelled())
        co_await inbox.changed();
    if (!self || !reply || run->isCancelled())
        co_return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        co_return false;
    goLive(StreamTransport::ServerSentEvents);

    // The whole lines there are now are read before the consumer is called: a burst of wakes is
    // one call.
    bool delivered = false;
    while (true) {
        if (run->isCancelled())
            co_return delivered;
        bool wake = false;
        while (reply->canReadLine()) {
            const QByteArray line = reply->readLine(InputLimits::maxEventLineBytes + 2);
            if (line.size() > InputLimits::maxEventLineBytes)
                co_return delivered; // a line longer than any event: the stream is dropped
            wake = isWakeLine(line) || wake;
        }
        if (reply->bytesAvailable() > InputLimits::maxEventLineBytes)
            co_return delivered; // a line longer than any event: the stream is dropped
        if (inbox.closed && reply->bytesAvailable() > 0)
            wake = isWakeLine(reply->readAll()) || wake; // a last line without its newline
        if (wake) {
            co_await onWake(WakeSource::Stream);
            delivered = true;
            if (!self || !reply)
                co_return delivered;
            continue;
        }
        if (inbox.closed)
            co_return delivered;
        co_await inbox.changed();
        if (!self || !reply)
            co_return delivered;
    }
}

} // namespace TallowinKit
