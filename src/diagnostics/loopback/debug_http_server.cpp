/*
 * Keeps the public face of a local HTTP server on one thread while an engine object does the
 * socket work on a second thread that the server owns. Public calls are wrapped in closures and
 * queued to the engine. Sleeps and clock reads stay on the server object's thread, and their
 * outcome is queued to the engine the same way. The waiting coroutines can outlive the server, so
 * they hold a QPointer and a cancellation token and test them after waking. The bound URL is
 * shared between the threads under a mutex.
 */
#include "diagnostics/loopback/debug_http_server.h"

#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "diagnostics/loopback/debug_http_engine.h"

#include <QMutexLocker>

namespace {

// The parameters are taken by value so they live in the coroutine frame across suspensions; the
// sleeper is a reference and must outlive the loop. The first tick comes after one full period,
// not at the start.
QCoro::Task<> keepAliveLoop(QPointer<DebugHTTPServer> server, TallowinKit::Sleeper &sleeper,
                            TallowinKit::Milliseconds period,
                            TallowinKit::CancellationToken cancellation, std::function<void()> tick)
{
    for (;;) {
        // Awaited as its own statement: GCC 12 mishandles a co_await inside a loop condition.
        const bool elapsed = co_await sleeper.sleep(period, cancellation);
        if (!elapsed || !server || TallowinKit::isCancelled(cancellation))
            co_return;
        tick();
    }
}

// Holding `then` by value keeps the caller's temporary lambda, and what it captured, alive until
// the sleep ends.
QCoro::Task<> afterSleep(QCoro::Task<bool> sleep, std::function<void(bool)> then)
{
    const bool elapsed = co_await std::move(sleep);
    then(elapsed);
}

} // namespace

// A separate overload, because a nested struct's member initializers can't be used in a default
// argument while the enclosing class is still incomplete.
DebugHTTPServer::DebugHTTPServer(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                 QObject *parent)
    : DebugHTTPServer(clock, sleeper, Options {}, parent)
{ }

DebugHTTPServer::DebugHTTPServer(TallowinKit::Clock &clock, TallowinKit::Sleeper &sleeper,
                                 Options options, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_options(options)
{
    m_thread.setObjectName(QStringLiteral("tallowin.debugmirror.server"));
    m_engine = new DebugHTTPEngine(*this);
    m_engine->moveToThread(&m_thread);
    // The engine lives on m_thread, so it has to be deleted there. Qt runs this deferred delete as
    // the thread finishes, before wait() returns in the destructor.
    connect(&m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    m_thread.start();
}

DebugHTTPServer::~DebugHTTPServer()
{
    if (m_keepAlive)
        m_keepAlive->cancel();
    // The map is emptied before cancelling: should a cancel resume its coroutine at once, the
    // callback would remove entries from the map being looped over.
    const QHash<quint64, TallowinKit::CancellationToken> timeouts
        = std::exchange(m_readTimeouts, {});
    for (const TallowinKit::CancellationToken &timeout : timeouts)
        timeout->cancel();
    m_thread.quit();
    // The engine holds a reference to this server, and destroying a QThread that still runs is
    // fatal, so the thread must have ended before the members go.
    m_thread.wait();
}

void DebugHTTPServer::runOnServerThread(std::function<void()> step)
{
    // Queued even when called on the server thread, so the step runs only after control returns to
    // that thread's event loop.
    QMetaObject::invokeMethod(m_engine, std::move(step), Qt::QueuedConnection);
}

void DebugHTTPServer::start(ReadyCallback onReady)
{
    // m_onReady has no lock and is therefore replaced only on this object's thread: directly when
    // already there, otherwise through its event loop.
    QMetaObject::invokeMethod(
        this, [this, onReady = std::move(onReady)]() mutable { m_onReady = std::move(onReady); },
        QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine] { engine->start(); });
}

void DebugHTTPServer::stop()
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine] { engine->stop(); });
}

void DebugHTTPServer::attachMirror(DebugMirrorAttachment attachment)
{
    // These two callbacks are copied before `attachment` is moved into the engine's closure below;
    // in the other order they would be read from a moved-from object.
    auto callbacks = [this, all = attachment.onViewersChanged,
                      viewers = attachment.onShowViewersChanged]() mutable {
        m_onViewersChanged = std::move(all);
        m_onShowViewersChanged = std::move(viewers);
    };
    QMetaObject::invokeMethod(this, std::move(callbacks),
                              QThread::currentThread() == thread() ? Qt::DirectConnection
                                                                   : Qt::QueuedConnection);
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine, attachment = std::move(attachment)]() mutable {
        engine->attachMirror(std::move(attachment));
    });
}

void DebugHTTPServer::setProviders(DebugMirrorProviders providers)
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine, providers = std::move(providers)]() mutable {
        engine->setProviders(std::move(providers));
    });
}

void DebugHTTPServer::detachMirror()
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine] { engine->detachMirror(); });
}

void DebugHTTPServer::setWriteToken(QString token)
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread(
        [engine, token = std::move(token)]() mutable { engine->setWriteToken(std::move(token)); });
}

void DebugHTTPServer::setArtifactsRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread([engine, route = std::move(route)]() mutable {
        engine->setArtifactsRoute(std::move(route));
    });
}

void DebugHTTPServer::setPagesRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread(
        [engine, route = std::move(route)]() mutable { engine->setPagesRoute(std::move(route)); });
}

void DebugHTTPServer::setTakesRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    DebugHTTPEngine *engine = m_engine;
    runOnServerThread(
        [engine, route = std::move(route)]() mutable { engine->setTakesRoute(std::move(route)); });
}

void DebugHTTPServer::broadcast(const DebugEvent &event)
{
    DebugHTTPEngine *engine = m_engine;
    // The event is captured by value, since the caller's reference may be gone when the step runs.
    runOnServerThread([engine, event] { engine->broadcast(event); });
}

std::optional<QUrl> DebugHTTPServer::boundURL() const
{
    QMutexLocker lock(&m_urlLock);
    return m_boundURL;
}

void DebugHTTPServer::setBoundURL(const std::optional<QUrl> &url)
{
    QMutexLocker lock(&m_urlLock);
    m_boundURL = url;
}

void DebugHTTPServer::sendResponse(const DebugHTTPConnection &connection,
                                   const DebugHTTPResponse &response)
{
    DebugHTTPEngine *engine = m_engine;
    // On the server thread the engine is called directly, with no extra trip through the queue.
    // Elsewhere the connection and response are copied into the step.
    if (QThread::currentThread() == &m_thread)
        engine->sendResponse(connection, response);
    else
        runOnServerThread(
            [engine, connection, response] { engine->sendResponse(connection, response); });
}

void DebugHTTPServer::sendJSON(const DebugHTTPConnection &connection, const QJsonValue &value)
{
    sendResponse(
        connection,
        DebugHTTPResponse::json(statusLine(200), debugJSONEncoder().encode(value).value_or("[]")));
}

bool DebugHTTPServer::hasWriteToken(const DebugHTTPRequest &request) const
{
    // The answer is needed at once, so this reads the engine without queueing. That is sound only
    // on the server thread, where setWriteToken's step also runs.
    return m_engine->hasWriteToken(request);
}

bool DebugHTTPServer::isCrossSiteRequest(const DebugHTTPRequest &request) const
{
    return m_engine->isCrossSiteRequest(request);
}

namespace {

bool isAllowedHostValue(const QString &given)
{
    const QString value = given.toLower();
    // A missing header arrives as an empty string and passes, which is why isAllowedHost tests for
    // an empty authority itself.
    if (value.isEmpty())
        return true;
    QString host;
    if (value.startsWith(u'[')) {
        const qsizetype close = value.indexOf(u']');
        host = close < 0 ? value : value.left(close + 1);
    } else {
        host = value.split(u':', Qt::SkipEmptyParts).value(0);
    }
    return host == QStringLiteral("127.0.0.1") || host == QStringLiteral("localhost")
        || host == QStringLiteral("[::1]");
}

} // namespace

bool DebugHTTPServer::isAllowedHost(const DebugHTTPRequest &request)
{
    // An absolute-form target names the host itself; an empty authority is no host.
    if (request.authority
        && (request.authority->isEmpty() || !isAllowedHostValue(*request.authority)))
        return false;
    return isAllowedHostValue(request.headers.value(QStringLiteral("host")));
}

std::optional<QString> DebugHTTPServer::pathID(const QString &path, const QString &prefix)
{
    // The slash is part of the match, so "/takesX" doesn't count as lying under "/takes".
    const QString lead = prefix + u'/';
    if (!path.startsWith(lead))
        return std::nullopt;
    const QString rest = path.mid(lead.size());
    if (rest.isEmpty())
        return std::nullopt;
    const QByteArray raw = rest.toUtf8();
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    // Invalid UTF-8 decodes to replacement characters that encode back to different bytes. "%FF"
    // becomes one byte, then U+FFFD, then three bytes, so the raw "%FF" is returned.
    const QString text = QString::fromUtf8(decoded);
    // A malformed escape or bytes that are not UTF-8 keep the raw text.
    bool malformed = text.toUtf8() != decoded;
    // fromPercentEncoding reports no errors, so escapes are checked by hand. "%4" fails because i
    // + 2 reaches the size. One bad escape keeps the whole rest raw, so "a%20b%zz" comes back
    // unchanged.
    for (qsizetype i = 0; i < raw.size() && !malformed; ++i) {
        if (raw[i] == '%'
            && (i + 2 >= raw.size() || !isxdigit(uchar(raw[i + 1]))
                || !isxdigit(uchar(raw[i + 2]))))
            malformed = true;
    }
    return malformed ? rest : text;
}

void DebugHTTPServer::armReadTimeout(quint64 connection, TallowinKit::Milliseconds after,
                                     TallowinKit::Milliseconds since)
{
    auto cancellation = TallowinKit::Cancellation::create();
    // Arming again replaces the stored token without cancelling the earlier sleep.
    m_readTimeouts.insert(connection, cancellation);
    QPointer<DebugHTTPServer> self(this);
    // The engine is given the planned deadline, not the wake-up time: `since` 2000 and `after`
    // 10000 give 12000.
    afterSleep(m_sleeper.sleep(after, cancellation),
               [self, connection, cancellation, at = since + after](bool elapsed) {
                   if (!self)
                       return;
                   // Only this sleep's own entry is removed; a later arming for the same
                   // connection has a different token and stays.
                   if (self->m_readTimeouts.value(connection) == cancellation)
                       self->m_readTimeouts.remove(connection);
                   // The token is tested as well as the result, because a disarm can come between
                   // the sleep's end and this callback.
                   if (!elapsed || cancellation->isCancelled())
                       return;
                   DebugHTTPEngine *engine = self->m_engine;
                   self->runOnServerThread(
                       [engine, connection, at] { engine->readTimedOut(connection, at); });
               });
}

void DebugHTTPServer::disarmReadTimeout(quint64 connection)
{
    // The entry leaves the map before the cancel, so a callback resumed by it finds nothing to
    // remove. An unknown connection yields a null token and nothing happens.
    if (const TallowinKit::CancellationToken cancellation = m_readTimeouts.take(connection))
        cancellation->cancel();
}

void DebugHTTPServer::startKeepAlive()
{
    // A set token means a loop is already running; a second one would double the keep-alives.
    if (m_keepAlive)
        return;
    m_keepAlive = TallowinKit::Cancellation::create();
    DebugHTTPEngine *engine = m_engine;
    QPointer<DebugHTTPServer> self(this);
    keepAliveLoop(self, m_sleeper, m_options.keepAlivePeriod, m_keepAlive, [self, engine] {
        if (!self)
            return;
        const QDateTime now = self->m_clock.now();
        self->runOnServerThread([engine, now] { engine->sendKeepAlive(now); });
    });
}

void DebugHTTPServer::stopKeepAlive()
{
    // The loop has its own copy of the token and still sees the cancel after the reset. Clearing
    // the member lets startKeepAlive begin again with a new token.
    if (m_keepAlive)
        m_keepAlive->cancel();
    m_keepAlive.reset();
}

void DebugHTTPServer::reportReady(const std::optional<QUrl> &url)
{
    m_onReady(url);
}

void DebugHTTPServer::reportViewerCounts(int all, int viewers)
{
    // The hooks are unlocked, so this must run on the thread where attachMirror replaces them.
    m_onViewersChanged(all);
    m_onShowViewersChanged(viewers);
}

bool constantTimeEquals(const std::optional<QString> &expected,
                        const std::optional<QString> &provided)
{
    // Two absent values don't match, so an unset expected text equals nothing.
    if (!expected || !provided)
        return false;
    const QByteArray a = expected->toUtf8();
    const QByteArray b = provided->toUtf8();
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences accumulate instead of ending the loop: 'a' against 'c' leaves 0x02, and OR never
    // clears a bit, so later equal bytes can't hide it.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= uchar(a[i]) ^ uchar(b[i]);
    return difference == 0;
}

void DebugHTTPNotServedRoute::handle(const DebugHTTPConnection &connection,
                                     const DebugHTTPRequest &request, DebugHTTPServer &server)
{
    // The comparison is case-sensitive, so "get" takes the 405 branch.
    if (request.method == QStringLiteral("GET"))
        server.sendResponse(
            connection,
            DebugHTTPResponse::plainText(QStringLiteral("404 Not Found"), "not found\n"));
    else
        server.sendResponse(connection,
                            DebugHTTPResponse::plainText(QStringLiteral("405 Method Not Allowed"),
                                                         "unsupported\n"));
}
