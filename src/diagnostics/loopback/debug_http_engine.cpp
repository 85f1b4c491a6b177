/*
 * Runs the loopback HTTP service on its sockets: a connection is admitted, its one request is read
 * and framed, and the request is routed to an answer or turned into an event stream.
 * `m_connections` holds the served sockets under a rising id, and `m_streams` marks with the same
 * id those that became streams; callbacks carry the id and look it up again, so a late one finds
 * nothing. While the engine lives, a served connection ends in connectionClosed, which gives its
 * admission slot back. Timers and reports belong to the server object and are reached by queued
 * calls.
 */
#include "diagnostics/loopback/debug_http_engine.h"

#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "diagnostics/loopback/debug_pages_route.h"
#include "diagnostics/relay/debug_takes_route.h"
#include "tallowin_kit/http_framing.h"
#include "tallowin_kit/loopback_peer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

namespace {

const QByteArray streamHead = QByteArrayLiteral("HTTP/1.1 200 OK\r\n"
                                                "Content-Type: text/event-stream\r\n"
                                                "Cache-Control: no-cache\r\n"
                                                "Connection: keep-alive\r\n\r\n");
// A line that starts with a colon is a comment in the event-stream format: clients skip it, but it
// keeps bytes moving.
const QByteArray keepAliveFrame = QByteArrayLiteral(":keepalive\n\n");

} // namespace

DebugHTTPEngine::DebugHTTPEngine(DebugHTTPServer &server)
    : m_server(server)
    , m_admission(server.options().connections)
    , m_pages(std::make_shared<DebugPagesRoute>())
    , m_takes(std::make_shared<DebugTakesRoute>())
{ }

DebugHTTPEngine::~DebugHTTPEngine()
{
    // Disconnected first, because abort() can emit disconnected() at once, and connectionClosed
    // would then erase from the map being walked. Child sockets are destroyed after this object's
    // members, so the refused ones must also lose their handler, which uses m_admission and
    // m_listener.
    for (const Connection &connection : std::as_const(m_connections)) {
        connection.socket->disconnect(this);
        connection.socket->abort();
    }
    // The refused ones still lingering.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(Qt::FindDirectChildrenOnly))
        socket->disconnect(this);
}

void DebugHTTPEngine::start()
{
    if (m_listener) {
        const std::optional<QUrl> url = m_server.boundURL();
        QMetaObject::invokeMethod(
            &m_server, [server = &m_server, url] { server->reportReady(url); },
            Qt::QueuedConnection);
        return;
    }
    bind(m_server.options().firstPort);
    QMetaObject::invokeMethod(
        &m_server, [server = &m_server] { server->startKeepAlive(); }, Qt::QueuedConnection);
}

void DebugHTTPEngine::bind(quint16 first)
{
    const int count = m_server.options().portCount;
    std::optional<QUrl> url;
    // The sum is an int, so it can pass 65535 and end the loop instead of wrapping round. From
    // 65534 with a count of 5, the ports tried are at most 65534 and 65535. When none can be
    // bound, `url` stays empty and is reported so.
    for (int offset = 0; offset < count && first + offset <= 65535; ++offset) {
        const auto port = quint16(first + offset);
        auto *listener = new TallowinKit::Listener(this);
        if (!listener->listen(QHostAddress::LocalHost, port)) {
            delete listener;
            continue;
        }
        m_listener = listener;
        listener->setMakeRoom([this] { return letOldestIdleGo(); });
        m_port = port;
        connect(listener, &TallowinKit::Listener::newConnection, this, &DebugHTTPEngine::accept);
        url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        m_server.setBoundURL(url);
        break;
    }
    QMetaObject::invokeMethod(
        &m_server, [server = &m_server, url] { server->reportReady(url); }, Qt::QueuedConnection);
}

void DebugHTTPEngine::stop()
{
    detachMirror();
    QMetaObject::invokeMethod(
        &m_server, [server = &m_server] { server->stopKeepAlive(); }, Qt::QueuedConnection);
    delete m_listener;
    m_listener = nullptr;
    m_artifacts.reset();
}

void DebugHTTPEngine::attachMirror(DebugMirrorAttachment attachment)
{
    m_attachment = std::move(attachment);
    m_mirrorEnabled = true;
}

void DebugHTTPEngine::setProviders(DebugMirrorProviders providers)
{
    m_providers = std::move(providers);
}

void DebugHTTPEngine::detachMirror()
{
    m_mirrorEnabled = false;
    endStreams();
    // An emptied function lets go of what it captured; openEventStream tests `logProvider` before
    // using it, so a stream opened after this gets no replay.
    m_attachment.snapshotProvider = {};
    m_attachment.logProvider = {};
    m_providers = {};
    m_writeToken.reset();
}

void DebugHTTPEngine::setArtifactsRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    m_artifacts = std::move(route);
}

void DebugHTTPEngine::setPagesRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    // Null puts the built-in route back, so m_pages, like m_takes, is set from construction on;
    // m_artifacts has no such default and may be null.
    m_pages = route ? std::move(route) : std::make_shared<DebugPagesRoute>();
}

void DebugHTTPEngine::setTakesRoute(std::shared_ptr<DebugHTTPRouteHandling> route)
{
    m_takes = route ? std::move(route) : std::make_shared<DebugTakesRoute>();
}

// Connections

void DebugHTTPEngine::accept()
{
    using Verdict = TallowinKit::ConnectionAdmission::Verdict;
    while (QTcpSocket *socket = m_listener->nextPendingConnection()) {
        // Owned here, so a stop that drops the listener lets open requests finish.
        socket->setParent(this);
        // A Busy verdict is asked for a second time once an idle connection has gone: cancel
        // releases its ticket before it returns, so the slot is free by then.
        TallowinKit::ConnectionAdmission::Ticket ticket = m_admission.admit(*socket);
        // Connections that send nothing do not keep the person out: the oldest makes room.
        if (ticket.verdict == Verdict::Busy && letOldestIdleGo())
            ticket = m_admission.admit(*socket);
        if (ticket.verdict != Verdict::Serve) {
            refuseAtConnect(socket, ticket);
            continue;
        }
        // Ids rise and are not reused, so a queued call for a connection that has gone finds no
        // entry, and a smaller id means an older connection, which letOldestIdleGo relies on.
        const quint64 id = m_nextId++;
        m_connections.insert(id, Connection {socket, ticket});
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { readFrom(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { connectionClosed(id); });
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, id](qint64 bytes) { bytesWritten(id, bytes); });
        connect(socket, &QAbstractSocket::errorOccurred, this,
                [this, id](QAbstractSocket::SocketError) { cancel(id); });
        const TallowinKit::ConnectionLimits &limits = m_server.options().connections;
        // Armed for the shorter of the two limits; readTimedOut then sees which one applies and
        // asks for the rest if it is the longer.
        QMetaObject::invokeMethod(
            &m_server,
            [server = &m_server, id, first = std::min(limits.idleTime, limits.requestTime)] {
                server->armReadTimeout(id, first, TallowinKit::Milliseconds(0));
            },
            Qt::QueuedConnection);
        // Bytes may have arrived before readyRead was connected, and no signal might come for
        // them.
        readFrom(id);
    }
}

void DebugHTTPEngine::refuseAtConnect(QTcpSocket *socket,
                                      const TallowinKit::ConnectionAdmission::Ticket &ticket)
{
    using Verdict = TallowinKit::ConnectionAdmission::Verdict;
    // Connected before the socket is closed below, as abort() can emit disconnected() at once.
    // Refused sockets are not in m_connections, so this handler, not connectionClosed, gives back
    // the ticket and deletes the socket.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, ticket] {
        m_admission.release(ticket);
        if (m_listener)
            m_listener->tryAgain();
        socket->disconnect(this);
        socket->deleteLater();
    });
    if (ticket.verdict == Verdict::Drop) {
        socket->abort();
        return;
    }
    // Told at once, before it sends anything: its account is not this user's, or every slot of
    // this user's is taken by a request under way.
    const DebugHTTPResponse answer = ticket.verdict == Verdict::OtherAccount
        ? DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(403),
                                       "this server answers only its own user\n")
        : DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503), "busy\n");
    TallowinKit::answerAndClose(socket, answer.serialized());
}

bool DebugHTTPEngine::letOldestIdleGo()
{
    std::optional<quint64> oldest;
    for (auto it = m_connections.cbegin(); it != m_connections.cend(); ++it) {
        const Connection &connection = *it;
        // Connections with a buffered byte or with reading finished are passed over, so a request
        // under way or an event stream is not cut off to make room.
        const bool idle = !connection.done && connection.buffer.isEmpty()
            && TallowinKit::sendsNothing(*connection.socket);
        if (idle && (!oldest || it.key() < *oldest))
            oldest = it.key();
    }
    if (!oldest)
        return false;
    cancel(*oldest);
    return true;
}

void DebugHTTPEngine::readFrom(quint64 id)
{
    using TallowinKit::HttpFraming::Head;
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || found->done)
        return;
    Connection &connection = *found;
    while (connection.socket->bytesAvailable() > 0) {
        const QByteArray chunk = connection.socket->read(DebugHTTPLimits::receiveChunk);
        if (chunk.isEmpty())
            break;
        // The blank line that ends the head is found by 4 bytes that may be split between chunks,
        // so the search goes back 3: with 100 bytes buffered it starts at 97.
        const qsizetype searchFrom = std::max<qsizetype>(0, connection.buffer.size() - 3);
        // Taken before the append, so it is true for the chunk that completes the first line. That
        // lets a malformed first line be refused without waiting for the rest of the head.
        const bool firstLineEnds = !connection.buffer.contains('\n') && chunk.contains('\n');
        connection.buffer.append(chunk);
        if (!connection.framed) {
            // The head is read once its first line or the whole of it is in, or it is too long.
            if (!firstLineEnds && connection.buffer.indexOf("\r\n\r\n", searchFrom) < 0
                && connection.buffer.size() <= TallowinKit::HttpFraming::maxHeadBytes)
                continue;
            Head head = TallowinKit::HttpFraming::readHead(connection.buffer);
            if (head.outcome == Head::Outcome::Incomplete)
                continue;
            // A body that is too large is refused on its declared length, before the rest of it is
            // read; the limit depends on the request.
            if (head.outcome != Head::Outcome::Complete
                || head.bodyLength > DebugHTTPLimits::bodyLimit(head.request)) {
                finishReading(id, connection);
                if (head.outcome == Head::Outcome::LengthRequired)
                    // Chunked bodies are not read: a clear refusal rather than an empty body.
                    sendResponse(DebugHTTPConnection {id},
                                 DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(411),
                                                              "length required\n"));
                else if (head.outcome == Head::Outcome::Malformed)
                    sendResponse(DebugHTTPConnection {id},
                                 DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(400),
                                                              head.problem.toUtf8() + '\n'));
                else
                    sendResponse(DebugHTTPConnection {id},
                                 DebugHTTPResponse::plainText(
                                     QStringLiteral("413 Payload Too Large"), "body too large\n"));
                return;
            }
            connection.headEnd = head.headLength;
            connection.bodyLength = head.bodyLength;
            connection.framed = std::move(head.request);
            // The interim answer goes to a client that waits for leave to send its body; with the
            // whole body already in, there is nothing left to ask for.
            if (connection.framed->expectsContinue() && connection.bodyLength > 0
                && connection.buffer.size() < connection.headEnd + connection.bodyLength)
                connection.socket->write(QByteArrayLiteral("HTTP/1.1 100 Continue\r\n\r\n"));
        }
        if (connection.buffer.size() >= connection.headEnd + connection.bodyLength) {
            requestRead(id, connection);
            return;
        }
    }
}

void DebugHTTPEngine::requestRead(quint64 id, Connection &connection)
{
    TallowinKit::FramedRequest framed = std::move(*connection.framed);
    // Copied out before finishReading empties the buffer; bytes beyond the declared body length
    // are dropped with it.
    framed.body = connection.buffer.mid(connection.headEnd, connection.bodyLength);
    finishReading(id, connection);
    DebugHTTPRequest request = DebugHTTPRequest::from(framed);
    // Kept for sendResponse, which needs the path to list the allowed methods of a 405; set before
    // routing, so an immediate answer finds it.
    connection.path = request.path;
    route(DebugHTTPConnection {id}, request);
}

void DebugHTTPEngine::finishReading(quint64 id, Connection &connection)
{
    // Makes readFrom and readTimedOut pass the connection over, so a timeout already queued when
    // the request completed has no effect.
    connection.done = true;
    connection.buffer = QByteArray();
    QMetaObject::invokeMethod(
        &m_server, [server = &m_server, id] { server->disarmReadTimeout(id); },
        Qt::QueuedConnection);
}

void DebugHTTPEngine::readTimedOut(quint64 id, TallowinKit::Milliseconds since)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end() || found->done)
        return;
    const TallowinKit::ConnectionLimits &limits = m_server.options().connections;
    // Both times run from the connection's start: it carries one request.
    const bool begun = !found->buffer.isEmpty() || found->socket->bytesAvailable() > 0;
    const TallowinKit::Milliseconds limit = begun ? limits.requestTime : limits.idleTime;
    // With an idle time of 5 s and a request time of 30 s the first check comes at 5 s: a silent
    // connection is let go, and one that has begun is armed for the remaining 25 s, with 5 s
    // counted as passed.
    if (since < limit) {
        QMetaObject::invokeMethod(
            &m_server,
            [server = &m_server, id, rest = limit - since, since] {
                server->armReadTimeout(id, rest, since);
            },
            Qt::QueuedConnection);
        return;
    }
    // A connection that began no request is let go without a word.
    if (!begun) {
        cancel(id);
        return;
    }
    finishReading(id, *found);
    sendResponse(
        DebugHTTPConnection {id},
        DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(408), "request timeout\n"));
}

void DebugHTTPEngine::cancel(quint64 id)
{
    const auto found = m_connections.constFind(id);
    if (found == m_connections.constEnd())
        return;
    found->socket->abort();
    // abort() can emit disconnected() and so have run connectionClosed already; this call covers
    // the case where it does not, and otherwise finds no entry.
    connectionClosed(id);
}

void DebugHTTPEngine::connectionClosed(quint64 id)
{
    const auto found = m_connections.find(id);
    if (found == m_connections.end())
        return;
    QTcpSocket *socket = found->socket;
    const bool reading = !found->done;
    m_admission.release(found->ticket);
    m_connections.erase(found);
    if (m_listener)
        m_listener->tryAgain();
    socket->disconnect(this);
    // Deleted later, because this can run inside one of the socket's own signals.
    socket->deleteLater();
    if (reading)
        QMetaObject::invokeMethod(
            &m_server, [server = &m_server, id] { server->disarmReadTimeout(id); },
            Qt::QueuedConnection);
    if (m_streams.remove(id))
        publishViewerCounts();
}

void DebugHTTPEngine::sendResponse(const DebugHTTPConnection &connection,
                                   const DebugHTTPResponse &response)
{
    const auto found = m_connections.constFind(connection.id);
    if (found == m_connections.constEnd())
        return;
    // HTTP asks a 405 to name the allowed methods, so the header is added unless the response
    // already has it; header names ignore case, hence the comparison.
    const bool namesAllowed = std::any_of(
        response.extraHeaders.begin(), response.extraHeaders.end(), [](const auto &header) {
            return header.first.compare(u"Allow", Qt::CaseInsensitive) == 0;
        });
    if (response.status.startsWith(QStringLiteral("405")) && !namesAllowed) {
        DebugHTTPResponse withAllow = response;
        withAllow.extraHeaders.append({QStringLiteral("Allow"), allowedMethods(found->path)});
        found->socket->write(found->headOnly ? withAllow.serializedHead() : withAllow.serialized());
    } else {
        found->socket->write(found->headOnly ? response.serializedHead() : response.serialized());
    }
    // Closes once everything is written.
    found->socket->disconnectFromHost();
}

void DebugHTTPEngine::bytesWritten(quint64 id, qint64 bytes)
{
    const auto found = m_streams.find(id);
    if (found == m_streams.end())
        return;
    StreamClient &client = *found;
    // Qt reports bytes, not frames, so they are taken off the oldest writes first. With a 90-byte
    // uncounted head and a 40-byte frame queued, a report of 110 removes the head and leaves 20
    // bytes of the frame, which stays pending until they too are written.
    while (bytes > 0 && !client.writes.isEmpty()) {
        StreamClient::Write &oldest = client.writes.first();
        const qint64 taken = std::min(bytes, oldest.bytes);
        oldest.bytes -= taken;
        bytes -= taken;
        client.written += taken;
        if (oldest.bytes == 0) {
            if (oldest.counted)
                --client.pending;
            client.writes.removeFirst();
        }
    }
}

// Access rules

bool DebugHTTPEngine::hasWriteToken(const DebugHTTPRequest &request) const
{
    return constantTimeEquals(m_writeToken, request.header(QStringLiteral("x-debug-token")));
}

bool DebugHTTPEngine::isCrossSiteRequest(const DebugHTTPRequest &request) const
{
    if (const std::optional<QString> origin = request.header(QStringLiteral("origin"))) {
        // An origin has no trailing slash, unlike the bound URL. The comparison is by text, so a
        // page loaded under the name localhost counts as another site.
        const QString own = m_port ? QStringLiteral("http://127.0.0.1:%1").arg(*m_port) : QString();
        if (*origin != own)
            return true;
    }
    // Browsers send `none` when the user opens the address directly. A request with neither
    // header, as a plain script sends it, is not treated as cross-site.
    if (const std::optional<QString> site = request.header(QStringLiteral("sec-fetch-site")))
        return *site != QStringLiteral("same-origin") && *site != QStringLiteral("none");
    return false;
}

// Event streams

void DebugHTTPEngine::openEventStream(const DebugHTTPConnection &connection,
                                      std::optional<quint64> lastEventID, bool viewer)
{
    const auto found = m_connections.constFind(connection.id);
    if (found == m_connections.constEnd())
        return;
    // Streams never end on their own: they may not take every slot.
    if (m_streams.size() >= m_server.options().maxEventStreams) {
        sendResponse(connection,
                     DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503),
                                                  "too many event streams\n"));
        return;
    }
    StreamClient client;
    client.viewer = viewer;
    // The head is listed so that bytesWritten can match its bytes, but it does not count towards
    // the limit on pending frames.
    client.writes.append({streamHead.size(), false});
    m_streams.insert(connection.id, client);
    publishViewerCounts();
    found->socket->write(streamHead);
    if (!lastEventID || !m_attachment.logProvider)
        return;
    // A copy, since the call runs on the main thread, possibly after detachMirror has emptied the
    // member.
    const auto provider = m_attachment.logProvider;
    const quint64 last = *lastEventID;
    m_server.callOnMainThread<QList<DebugEvent>>(
        connection,
        [provider] {
            DebugLogQuery query;
            query.limit = 2000;
            return provider(query);
        },
        [this, last](const DebugHTTPConnection &stream, QList<DebugEvent> events) {
            replayEvents(stream.id, events, last);
        });
}

void DebugHTTPEngine::replayEvents(quint64 id, const QList<DebugEvent> &events, quint64 lastEventID)
{
    for (const DebugEvent &event : events) {
        // Checked in each pass, because writeLimited may drop the client in the middle of the
        // replay.
        if (!m_streams.contains(id))
            return;
        // Resumes after the last event the client has: with 41 given, 41 is skipped and 42 is
        // sent.
        if (event.seq <= lastEventID)
            continue;
        const std::optional<QByteArray> json = debugJSONEncoder().encode(event.toJson());
        if (!json)
            continue;
        writeLimited(id, "id: " + QByteArray::number(event.seq) + "\ndata: " + *json + "\n\n");
    }
}

void DebugHTTPEngine::broadcast(const DebugEvent &event)
{
    if (m_streams.isEmpty())
        return;
    const std::optional<QByteArray> json = debugJSONEncoder().encode(event.toJson());
    if (!json)
        return;
    const QByteArray frame = "id: " + QByteArray::number(event.seq) + "\ndata: " + *json + "\n\n";
    const QList<quint64> clients = m_streams.keys();
    for (const quint64 id : clients)
        writeLimited(id, frame);
}

void DebugHTTPEngine::sendKeepAlive(const QDateTime &now)
{
    const auto limit = std::chrono::milliseconds(m_server.options().streamStallLimit);
    const QList<quint64> clients = m_streams.keys();
    for (const quint64 id : clients) {
        StreamClient &client = m_streams[id];
        const bool waiting = !client.writes.isEmpty();
        // A client is stalled while bytes wait and none has left since the last tick. With a limit
        // of 30 s, one whose waiting began at 0 s is dropped at the first tick from 30 s on; a
        // single byte written in between starts the time again.
        const bool moved = client.written != client.writtenAtTick;
        client.writtenAtTick = client.written;
        if (!waiting || moved || !client.waitingSince.isValid()) {
            client.waitingSince = now;
        } else if (client.waitingSince.msecsTo(now) >= limit.count()) {
            dropStreamClient(id);
            continue;
        }
        writeLimited(id, keepAliveFrame);
    }
}

void DebugHTTPEngine::writeLimited(quint64 id, const QByteArray &frame)
{
    const auto client = m_streams.find(id);
    const auto connection = m_connections.constFind(id);
    if (client == m_streams.end() || connection == m_connections.constEnd())
        return;
    // Frames for a slow reader would pile up in memory, so the client is closed at the limit
    // instead. With a limit of 3, a fourth frame while three are waiting closes it.
    if (client->pending >= m_server.options().maxPendingStreamWrites) {
        dropStreamClient(id);
        return;
    }
    // The frame is noted before it is written, so a bytesWritten report finds its entry.
    ++client->pending;
    client->writes.append({frame.size(), true});
    connection->socket->write(frame);
}

void DebugHTTPEngine::dropStreamClient(quint64 id)
{
    // Removed before the cancel, so that connectionClosed finds no stream and does not publish the
    // counts a second time.
    m_streams.remove(id);
    publishViewerCounts();
    cancel(id);
}

void DebugHTTPEngine::publishViewerCounts()
{
    int viewers = 0;
    for (const StreamClient &client : std::as_const(m_streams))
        viewers += client.viewer ? 1 : 0;
    QMetaObject::invokeMethod(
        &m_server,
        [server = &m_server, all = int(m_streams.size()), viewers] {
            server->reportViewerCounts(all, viewers);
        },
        Qt::QueuedConnection);
}

void DebugHTTPEngine::endStreams()
{
    const QList<quint64> clients = m_streams.keys();
    // Cleared before the connections are cancelled, so the counts go out once at the end and not
    // once per stream.
    m_streams.clear();
    for (const quint64 id : clients)
        cancel(id);
    publishViewerCounts();
}
