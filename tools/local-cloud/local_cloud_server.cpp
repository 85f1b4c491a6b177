#include "local_cloud_server.h"

#include "hosted_projects.h"

#include "replies.h"
#include "response_stream.h"
#include "routes.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <cstddef>

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcLocalCloud, "com.tallowin.local-cloud")

namespace LocalCloud {

namespace {

// Faults that change how the route's own reply goes out rather than replacing it.
bool appliesToTheRealReply(const Fault &fault)
{
    return fault.kind == Fault::Kind::Delay || fault.kind == Fault::Kind::Truncate
        || fault.kind == Fault::Kind::Drip || fault.kind == Fault::Kind::Hold
        || fault.kind == Fault::Kind::Flood;
}

// The frames of a flood, as the wake log words them.
QByteArray floodFrame(qint64 seq)
{
    return QByteArrayLiteral(R"({"type":"wake","seq":)") + QByteArray::number(seq)
        + QByteArrayLiteral(R"(,"topic":"flood"})");
}

// A request's small blocks (a header's text, a token, a member of a row) are taken from the
// allocator's lists of freed blocks of their size. Above its fast lists' default 128 bytes those
// lists hand out the block freed longest ago: in a stand-in grown to many items that is one of
// the scattered blocks the items' making left, each taken out of the processor's caches, so every
// request cost more as the workspace grew. Up to the largest fast size, the block freed last is
// taken again (once per process: the setting is the process's).
void reuseSmallBlocksLastFreedFirst()
{
    static const bool set = [] {
#ifdef M_MXFAST
        return mallopt(M_MXFAST, 80 * sizeof(std::size_t) / 4) == 1;
#else
        return false;
#endif
    }();
    Q_UNUSED(set);
}

} // namespace

LocalCloudServer::LocalCloudServer(const TallowinKit::Clock *clock, QObject *parent)
    : QObject(parent)
{
    reuseSmallBlocksLastFreedFirst();
    if (!clock) {
        m_ownClock = std::make_unique<TallowinKit::SystemClock>();
        clock = m_ownClock.get();
    }
    m_clock = clock;
    m_state = std::make_unique<CloudState>(*clock);
    m_state->addUserToken(developmentToken, developmentUser);
    registerAllRoutes(*this);
    m_http = new HttpServer([this](HttpRequest &request) { return handle(request); },
                            [this](const HttpRequest &request, HttpServer::UpgradeCheck *check,
                                   HttpServer::UpgradeAccepted *accepted) {
                                return lookUpUpgrade(request, check, accepted);
                            },
                            [this](HttpRequest &head, const HttpServer::Arrival &arrival) {
                                return checkHead(head, arrival);
                            },
                            m_router.largestBody(), this);
    m_http->setRefusals([this](TallowinKit::ConnectionAdmission::Verdict verdict) {
        return refuseAtConnect(verdict);
    });
}

LocalCloudServer::~LocalCloudServer()
{
    // The HTTP server owns the open wake sockets, which report their end to the state as they
    // close: free them while the state still exists.
    delete m_http;
}

std::unique_ptr<LocalCloudServer> LocalCloudServer::start(const TallowinKit::Clock *clock)
{
    auto server = std::make_unique<LocalCloudServer>(clock);
    server->recordRequests();
    if (!server->listen()) {
        qCWarning(lcLocalCloud) << "cannot listen on 127.0.0.1";
        return nullptr;
    }
    return server;
}

bool LocalCloudServer::listen(quint16 port, const QHostAddress &address)
{
    if (!m_http->listen(address, port))
        return false;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.toString());
    url.setPort(m_http->port());
    m_state->setBaseUrl(url);
    return true;
}

QUrl LocalCloudServer::baseUrl() const
{
    return m_state->baseUrl;
}

void LocalCloudServer::loadAuthSlowly(std::chrono::milliseconds delay)
{
    m_faults.add(Fault::delayed(delay).on("GET", QStringLiteral("/v1/environment")).times(1000));
}

void LocalCloudServer::neverLoadAuth()
{
    // A day is never for a test or a sign-in sheet.
    loadAuthSlowly(std::chrono::hours(24));
}

void LocalCloudServer::recordRequests(qsizetype limit)
{
    m_recorded = std::max<qsizetype>(limit, 0);
    if (m_received.size() > m_recorded)
        m_received.remove(0, m_received.size() - m_recorded);
}

void LocalCloudServer::record(const HttpRequest &request)
{
    if (m_recorded == 0)
        return;
    if (m_received.size() >= m_recorded)
        m_received.removeFirst();
    m_received.append(request);
}

int LocalCloudServer::countReceived(const QByteArray &method, const QString &path) const
{
    return int(std::count_if(m_received.cbegin(), m_received.cend(), [&](const HttpRequest &r) {
        return r.method == method && r.path == path;
    }));
}

std::optional<Caller> LocalCloudServer::authenticate(const HttpRequest &request,
                                                     Access access) const
{
    QString bearer;
    const QByteArray authorization = request.header("authorization");
    if (authorization.startsWith("Bearer "))
        bearer = QString::fromUtf8(authorization.mid(7)).trimmed();
    if (!bearer.isEmpty()) {
        if (const std::optional<User> user = m_state->userForToken(bearer))
            return Caller {user->id, user->email, std::nullopt, std::nullopt, std::nullopt};
    }
    if (access != Access::UserOrKey)
        return std::nullopt;
    const QString apiKey = QString::fromUtf8(request.header("x-api-key")).trimmed();
    for (const QString &secret : {bearer, apiKey}) {
        if (secret.isEmpty())
            continue;
        const WorkspaceKey *key = m_state->keyForSecret(secret);
        if (!key || key->revoked)
            continue;
        return Caller {key->userId, QString(), key->keyId, key->workspaceId, key->agentId};
    }
    return std::nullopt;
}

HttpResponse LocalCloudServer::faultResponse(const Fault &fault, const HttpRequest &request) const
{
    HttpResponse response;
    switch (fault.kind) {
    case Fault::Kind::ErrorStatus:
        return failure(request, fault.httpStatus, fault.code, fault.message);
    case Fault::Kind::BareStatus:
        response.status = fault.httpStatus;
        response.body = fault.rawBody;
        return response;
    case Fault::Kind::EmptySuccess:
        response.status = fault.httpStatus;
        return response;
    case Fault::Kind::MalformedEnvelope:
        response.body = QByteArrayLiteral("{\"data\":[],\"meta\":{}}");
        return response;
    case Fault::Kind::Drop:
        response.dropConnection = true;
        return response;
    case Fault::Kind::Redirect:
        response.status = fault.httpStatus;
        response.headers.append({QByteArrayLiteral("Location"), fault.location});
        return response;
    case Fault::Kind::Oversize: {
        const qint64 size = fault.size;
        response.streamOpened = [size](ResponseStream *stream) {
            const QByteArray chunk(1024 * 1024, 'x');
            for (qint64 sent = 0; sent < size && stream->isOpen(); sent += chunk.size())
                stream->write(chunk.left(qsizetype(std::min<qint64>(chunk.size(), size - sent))));
            stream->end();
        };
        return response;
    }
    case Fault::Kind::Delay:
    case Fault::Kind::Hold:
    case Fault::Kind::Truncate:
    case Fault::Kind::Drip:
    case Fault::Kind::Flood:
        break;
    }
    return response;
}

std::optional<HttpResponse> LocalCloudServer::checkHead(HttpRequest &head,
                                                        const HttpServer::Arrival &arrival)
{
    if (arrival.bodyLength <= 0)
        return std::nullopt;
    const qint64 limit = m_router.match(head.method, head.segments).body.maxBytes;
    if (arrival.bodyLength <= limit)
        return std::nullopt;
    head.requestId = m_state->nextRequestId();
    record(head);
    return failure(
        head, 413, QStringLiteral("payload_too_large"),
        QStringLiteral("The request body is larger than %1 MiB.").arg(limit / (1024 * 1024)));
}

HttpResponse LocalCloudServer::refuseAtConnect(TallowinKit::ConnectionAdmission::Verdict verdict)
{
    HttpRequest none;
    none.requestId = m_state->nextRequestId();
    if (verdict == TallowinKit::ConnectionAdmission::Verdict::OtherAccount)
        return failure(none, 403, QStringLiteral("another_account"),
                       QStringLiteral("This server answers only the account it runs as."));
    return failure(none, 503, QStringLiteral("busy"),
                   QStringLiteral("The server holds as many connections as it takes; try again "
                                  "once some have ended."));
}

void LocalCloudServer::setConnectionLimits(const TallowinKit::ConnectionLimits &limits,
                                           TallowinKit::ConnectionAdmission::Owner owner,
                                           TallowinKit::Sleeper *sleeper)
{
    m_http->setConnectionLimits(limits, std::move(owner), sleeper);
}

HttpResponse LocalCloudServer::handle(HttpRequest &request)
{
    // A failed read of the file outside a request (a timer's) is not this request's.
    m_state->takeReadFailure();
    HttpResponse response = answer(request);
    // A page the file could not give was read as if nothing were there: the answer would be
    // wrong, so it is not sent, and nothing the request changed is made.
    if (const std::optional<QString> unread = m_state->takeReadFailure()) {
        m_state->refuseChanges();
        return failure(request, 500, QStringLiteral("state_not_read"),
                       QStringLiteral("The workspace could not be read from its file (%1). Try "
                                      "again.")
                           .arg(*unread));
    }
    // What the request changed is in the state file before its answer goes out. A write that
    // cannot be saved is not done: every area goes back to what was saved, and the answer says
    // so. A read is answered from memory (what it changed, a lease run out, is tried again).
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (const std::optional<QString> error
        = saveState(read ? StateKeeping::OnFailure::Keep : StateKeeping::OnFailure::RollBack);
        error && !read)
        return failure(request, 500, QStringLiteral("state_not_saved"), notSavedMessage(*error));
    return response;
}

QString LocalCloudServer::notSavedMessage(const QString &error)
{
    // SQLite's words for a full disk (SQLITE_FULL).
    if (error.contains(QLatin1String("database or disk is full")))
        return QStringLiteral("The change was not made: the disk that keeps the workspace is "
                              "full. Free some space on it and try again.");
    return QStringLiteral("The change was not made: the workspace could not be saved (%1). Try "
                          "again.")
        .arg(error);
}

std::optional<QString> LocalCloudServer::saveState(StateKeeping::OnFailure onFailure)
{
    const std::optional<QString> error = m_state->saveChanges(onFailure);
    if (error)
        qCWarning(lcLocalCloud) << "cannot write the state file:" << *error;
    return error;
}

HttpResponse LocalCloudServer::answer(HttpRequest &request)
{
    request.requestId = m_state->nextRequestId();
    record(request);

    const std::optional<Fault> fault = m_faults.take(request);
    if (fault && !appliesToTheRealReply(*fault))
        return faultResponse(*fault, request);

    HttpResponse response;
    // A HEAD is answered as its GET, without the body (the server leaves it out).
    const bool get = request.method == "GET" || request.method == "HEAD";
    const Router::Match match
        = m_router.match(get ? QByteArrayLiteral("GET") : request.method, request.segments);
    // The person's token is looked up once, for a private site or for the route (a user first,
    // then a key where the route takes one).
    std::optional<std::optional<Caller>> person;
    const auto personAsking = [&] {
        if (!person)
            person = authenticate(request, Access::User);
        return *person;
    };
    if (get) {
        if (std::optional<HttpResponse> site = serveHostedSite(*m_state, request, personAsking))
            return *site;
    }
    const auto callerOf = [&](Access access) -> std::optional<Caller> {
        if (access == Access::Public)
            return Caller {};
        if (std::optional<Caller> user = personAsking())
            return user;
        return access == Access::UserOrKey ? authenticate(request, access) : std::nullopt;
    };
    if (!match.handler) {
        response = match.pathKnown ? failure(request, 405, QStringLiteral("method_not_allowed"),
                                             QStringLiteral("Method not allowed."))
                                   : notFound(request);
    } else if (const std::optional<Caller> caller = callerOf(match.access)) {
        request.params = match.params;
        // Every route's JSON body is decoded here, once, by one rule.
        if (match.body.json)
            request.decoded = decodeJsonBody(request.body);
        response = request.decoded && request.decoded->refusal
            ? badRequest(request, *request.decoded->refusal)
            : (*match.handler)(request, *caller);
    } else {
        response = failure(request, 401, QStringLiteral("unauthorized"),
                           QStringLiteral("Missing or invalid credentials."));
    }
    if (fault && fault->kind == Fault::Kind::Delay)
        response.delay = fault->delay;
    if (fault && fault->kind == Fault::Kind::Hold)
        response.heldBy = fault->gate;
    if (fault && fault->kind == Fault::Kind::Truncate)
        response.cutAfter = response.body.size() / 2;
    if (fault && fault->kind == Fault::Kind::Flood && response.streamOpened) {
        const std::function<void(ResponseStream *)> opened = response.streamOpened;
        const qint64 frames = fault->size;
        response.streamOpened = [opened, frames](ResponseStream *stream) {
            opened(stream);
            QByteArray burst;
            for (qint64 seq = 1; seq <= frames; ++seq)
                burst += "data: " + floodFrame(seq) + "\n\n";
            stream->write(burst);
            stream->end();
        };
    }
    if (fault && fault->kind == Fault::Kind::Drip && !response.streamOpened) {
        const QByteArray body = response.body;
        const std::chrono::milliseconds interval = fault->delay;
        response.body.clear();
        response.streamOpened = [body, interval](ResponseStream *stream) {
            auto *timer = new QTimer(stream);
            auto next = std::make_shared<qsizetype>(0);
            QObject::connect(timer, &QTimer::timeout, stream, [stream, timer, body, next] {
                if (*next >= body.size() || !stream->isOpen()) {
                    timer->stop();
                    stream->end();
                    return;
                }
                stream->write(body.mid((*next)++, 1));
            });
            timer->start(interval);
        };
    }
    return response;
}

bool LocalCloudServer::lookUpUpgrade(const HttpRequest &request, HttpServer::UpgradeCheck *check,
                                     HttpServer::UpgradeAccepted *accepted)
{
    std::optional<Router::SocketMatch> match = m_router.matchWebSocket(request.segments);
    if (!match)
        return false;
    const Router::SocketCheck socketCheck = *match->check;
    const Router::SocketAccepted socketAccepted = *match->accepted;
    const QHash<QString, QString> params = match->params;
    auto floodFrames = std::make_shared<qint64>(0);
    *check = [this, socketCheck, params,
              floodFrames](HttpRequest &upgrade) -> std::optional<HttpResponse> {
        upgrade.requestId = m_state->nextRequestId();
        upgrade.params = params;
        record(upgrade);
        const std::optional<Fault> fault = m_faults.take(upgrade);
        if (fault && !appliesToTheRealReply(*fault))
            return faultResponse(*fault, upgrade);
        if (fault && fault->kind == Fault::Kind::Flood)
            *floodFrames = fault->size;
        std::optional<HttpResponse> refusal = socketCheck
            ? socketCheck(upgrade, authenticate(upgrade, Access::UserOrKey))
            : std::nullopt;
        saveState();
        return refusal;
    };
    *accepted
        = [this, socketAccepted, floodFrames](QWebSocket *socket, const HttpRequest &upgrade) {
              if (socketAccepted)
                  socketAccepted(socket, upgrade, authenticate(upgrade, Access::UserOrKey));
              saveState();
              if (*floodFrames <= 0)
                  return;
              for (qint64 seq = 1; seq <= *floodFrames; ++seq)
                  socket->sendTextMessage(QString::fromUtf8(floodFrame(seq)));
              socket->close(QWebSocketProtocol::CloseCodeNormal);
          };
    return true;
}

} // namespace LocalCloud
