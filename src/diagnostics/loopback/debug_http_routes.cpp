#include "diagnostics/debug_mirror/debug_json_encoder.h"
#include "diagnostics/loopback/dashboard_page.h"
#include "diagnostics/loopback/debug_http_engine.h"

#include <QJsonArray>

namespace {

const QByteArray tokenRefused = QByteArrayLiteral(
    R"json({"ok":false,"error":"missing or invalid X-Debug-Token header"})json");
const QByteArray writesUnavailableBody = QByteArrayLiteral(
    R"json({"ok":false,"error":"writes unavailable (app not signed in / no workspace)"})json");
const QByteArray invalidJSONBody
    = QByteArrayLiteral(R"json({"ok":false,"error":"invalid JSON body"})json");
const QByteArray resultUnwritable = QByteArrayLiteral(R"json({"ok":false})json");

bool isUnder(const QString &path, const QString &prefix)
{
    return path == prefix || path.startsWith(prefix + u'/');
}

std::optional<QString> queryValue(const DebugHTTPRequest &request, const QString &key)
{
    const auto found = request.query.constFind(key);
    if (found == request.query.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

void DebugHTTPEngine::answer(const DebugHTTPConnection &connection, DebugHTTPResponse response)
{
    sendResponse(connection, response);
}

void DebugHTTPEngine::notFound(const DebugHTTPConnection &connection)
{
    answer(connection,
           DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(404), "not found\n"));
}

void DebugHTTPEngine::unsupported(const DebugHTTPConnection &connection)
{
    answer(connection,
           DebugHTTPResponse::plainText(QStringLiteral("405 Method Not Allowed"), "unsupported\n"));
}

QString DebugHTTPEngine::allowedMethods(const QString &path)
{
    if (path == QStringLiteral("/events") || path == QStringLiteral("/export"))
        return QStringLiteral("GET");
    if (path == QStringLiteral("/say") || path == QStringLiteral("/inject")
        || path == QStringLiteral("/consult") || path == QStringLiteral("/takes/open"))
        return QStringLiteral("POST");
    if (path == QStringLiteral("/room") || isUnder(path, QStringLiteral("/artifacts")))
        return QStringLiteral("GET, HEAD, POST");
    if (isUnder(path, QStringLiteral("/rooms")) || isUnder(path, QStringLiteral("/teams")))
        return QStringLiteral("GET, HEAD, POST, PATCH, DELETE");
    return QStringLiteral("GET, HEAD");
}

void DebugHTTPEngine::route(const DebugHTTPConnection &connection, const DebugHTTPRequest &received)
{
    DebugHTTPRequest request = received;
    if (request.method == QStringLiteral("HEAD")) {
        // The stream never ends and an export writes a file: neither has a HEAD.
        if (request.path == QStringLiteral("/events")
            || request.path == QStringLiteral("/export")) {
            unsupported(connection);
            return;
        }
        request.method = QStringLiteral("GET");
        if (const auto found = m_connections.find(connection.id); found != m_connections.end())
            found->headOnly = true;
    }
    // Before every route, the intake's included: pages of other sites reach 127.0.0.1 by
    // names of their own (DNS rebinding).
    if (!DebugHTTPServer::isAllowedHost(request)) {
        answer(connection,
               DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(403), "bad host\n"));
        return;
    }
    const bool intake = isUnder(request.path, QStringLiteral("/artifacts"));
    const int shared
        = m_server.options().connections.ownAccount - m_server.options().intakeReservedConnections;
    if (!intake && shared > 0 && m_connections.size() > shared) {
        answer(connection,
               DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503), "busy\n"));
        return;
    }
    if (intake) {
        if (m_artifacts)
            m_artifacts->handle(connection, request, m_server);
        else
            DebugHTTPNotServedRoute().handle(connection, request, m_server);
        return;
    }
    if (!m_mirrorEnabled) {
        notFound(connection);
        return;
    }
    routeMirror(connection, request);
}

void DebugHTTPEngine::routeMirror(const DebugHTTPConnection &connection,
                                  const DebugHTTPRequest &request)
{
    const QString &method = request.method;
    const QString &path = request.path;
    const bool get = method == QStringLiteral("GET");
    const bool post = method == QStringLiteral("POST");

    if (get && path == QStringLiteral("/")) {
        answer(connection,
               DebugHTTPResponse {DebugHTTPResponse::statusLine(200),
                                  QStringLiteral("text/html; charset=utf-8"),
                                  dashboardPage().toUtf8(),
                                  {}});
    } else if (get && path == QStringLiteral("/events")) {
        openEventStream(connection, request.lastEventID(),
                        request.query.value(QStringLiteral("viewer")) == QStringLiteral("1"));
    } else if (get && path == QStringLiteral("/state")) {
        readRoute(connection, m_attachment.snapshotProvider);
    } else if (get && path == QStringLiteral("/log")) {
        handleLog(connection, request);
    } else if (get && path == QStringLiteral("/agents")) {
        readRoute(connection, m_providers.agentsProvider);
    } else if (get && path == QStringLiteral("/discussions")) {
        readRoute(connection, m_providers.discussionsProvider);
    } else if (get && path == QStringLiteral("/experts")) {
        const auto provider = m_providers.expertsProvider;
        const std::optional<QString> discussion = queryValue(request, QStringLiteral("discussion"));
        readRoute<QJsonValue>(connection,
                              provider ? std::function<QCoro::Task<QJsonValue>()>(
                                  [provider, discussion] { return provider(discussion); })
                                       : nullptr);
    } else if (post && (path == QStringLiteral("/say") || path == QStringLiteral("/inject"))) {
        handleInject(connection, request, false);
    } else if (post && path == QStringLiteral("/consult")) {
        handleInject(connection, request, true);
    } else if (get && path == QStringLiteral("/room")) {
        readRoute(connection, m_providers.currentRoomProvider);
    } else if (post && path == QStringLiteral("/room")) {
        handleSelectRoom(connection, request);
    } else if (get && path == QStringLiteral("/object-name")) {
        handleObjectName(connection, request);
    } else if (path == QStringLiteral("/broadcast") || path == QStringLiteral("/viewer")
               || isUnder(path, QStringLiteral("/cast"))) {
        m_pages->handle(connection, request, m_server);
    } else if (path == QStringLiteral("/export") || isUnder(path, QStringLiteral("/takes"))) {
        m_takes->handle(connection, request, m_server);
    } else if (isUnder(path, QStringLiteral("/rooms"))) {
        handleCrud(connection, request, QStringLiteral("/rooms"), m_providers.roomsProvider);
    } else if (isUnder(path, QStringLiteral("/teams"))) {
        handleCrud(connection, request, QStringLiteral("/teams"), m_providers.teamsProvider);
    } else if (get) {
        notFound(connection);
    } else {
        unsupported(connection);
    }
}

template<typename T>
void DebugHTTPEngine::readRoute(const DebugHTTPConnection &connection,
                                const std::function<QCoro::Task<T>()> &provider)
{
    if (!provider) {
        answer(connection, DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503), {}));
        return;
    }
    m_server.callOnMainThread<T>(
        connection, provider,
        [this](const DebugHTTPConnection &to, T value) { m_server.sendJSON(to, value); });
}

void DebugHTTPEngine::handleLog(const DebugHTTPConnection &connection,
                                const DebugHTTPRequest &request)
{
    const auto provider = m_attachment.logProvider;
    if (!provider) {
        answer(connection, DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503), {}));
        return;
    }
    DebugLogQuery query;
    query.source = queryValue(request, QStringLiteral("source")).value_or(QStringLiteral("mirror"));
    query.kind = queryValue(request, QStringLiteral("kind"));
    query.agent = queryValue(request, QStringLiteral("agent"));
    bool parsed = false;
    const qlonglong limit = request.query.value(QStringLiteral("limit")).toLongLong(&parsed, 10);
    query.limit = int(std::clamp<qlonglong>(parsed ? limit : 200, 1, 2000));
    m_server.callOnMainThread<QList<DebugEvent>>(
        connection, [provider, query] { return provider(query); },
        [this](const DebugHTTPConnection &to, QList<DebugEvent> events) {
            QJsonArray list;
            for (const DebugEvent &event : events)
                list.append(event.toJson());
            m_server.sendJSON(to, list);
        });
}

void DebugHTTPEngine::handleObjectName(const DebugHTTPConnection &connection,
                                       const DebugHTTPRequest &request)
{
    const auto provider = m_providers.objectNameProvider;
    if (!provider) {
        answer(connection, DebugHTTPResponse::plainText(DebugHTTPResponse::statusLine(503), {}));
        return;
    }
    const QString id = request.query.value(QStringLiteral("id"));
    if (id.isEmpty()) {
        answer(connection, DebugHTTPResponse::json(DebugHTTPResponse::statusLine(404), "{}"));
        return;
    }
    m_server.callOnMainThread<std::optional<QJsonObject>>(
        connection, [provider, id] { return provider(id); },
        [this](const DebugHTTPConnection &to, std::optional<QJsonObject> name) {
            if (name)
                m_server.sendJSON(to, *name);
            else
                answer(to, DebugHTTPResponse::json(DebugHTTPResponse::statusLine(404), "{}"));
        });
}

bool DebugHTTPEngine::requireWriteToken(const DebugHTTPConnection &connection,
                                        const DebugHTTPRequest &request)
{
    if (hasWriteToken(request))
        return true;
    answer(connection, DebugHTTPResponse::json(DebugHTTPResponse::statusLine(403), tokenRefused));
    return false;
}

void DebugHTTPEngine::writesUnavailable(const DebugHTTPConnection &connection)
{
    answer(connection,
           DebugHTTPResponse::json(DebugHTTPResponse::statusLine(503), writesUnavailableBody));
}

namespace {

template<typename Result> DebugHTTPResponse writeResult(const Result &result)
{
    return DebugHTTPResponse::json(
        DebugHTTPResponse::statusLine(result.ok ? 200 : 422),
        debugJSONEncoder().encode(result.toJson()).value_or(resultUnwritable));
}

} // namespace

void DebugHTTPEngine::handleInject(const DebugHTTPConnection &connection,
                                   const DebugHTTPRequest &request, bool consult)
{
    if (!requireWriteToken(connection, request))
        return;
    if (consult) {
        const auto provider = m_providers.consultProvider;
        if (!provider)
            return writesUnavailable(connection);
        const std::optional<DebugConsultRequest> body = DebugConsultRequest::fromJson(request.body);
        if (!body)
            return answer(
                connection,
                DebugHTTPResponse::json(DebugHTTPResponse::statusLine(400), invalidJSONBody));
        m_server.callOnMainThread<DebugConsultResult>(
            connection, [provider, body = *body] { return provider(body); },
            [this](const DebugHTTPConnection &to, DebugConsultResult result) {
                answer(to, writeResult(result));
            });
        return;
    }
    const auto provider = m_providers.injectProvider;
    if (!provider)
        return writesUnavailable(connection);
    const std::optional<DebugInjectRequest> body = DebugInjectRequest::fromJson(request.body);
    if (!body)
        return answer(connection,
                      DebugHTTPResponse::json(DebugHTTPResponse::statusLine(400), invalidJSONBody));
    m_server.callOnMainThread<DebugInjectResult>(
        connection, [provider, body = *body] { return provider(body); },
        [this](const DebugHTTPConnection &to, DebugInjectResult result) {
            answer(to, writeResult(result));
        });
}

void DebugHTTPEngine::handleSelectRoom(const DebugHTTPConnection &connection,
                                       const DebugHTTPRequest &request)
{
    if (!requireWriteToken(connection, request))
        return;
    const auto provider = m_providers.selectRoomProvider;
    if (!provider)
        return writesUnavailable(connection);
    m_server.callOnMainThread<DebugSelectRoomResult>(
        connection, [provider, body = request.body] { return provider(body); },
        [this](const DebugHTTPConnection &to, DebugSelectRoomResult result) {
            if (result.room) {
                m_server.sendJSON(to, *result.room);
                return;
            }
            const QJsonObject failure {{QStringLiteral("ok"), false},
                                       {QStringLiteral("error"), result.error}};
            answer(to,
                   DebugHTTPResponse::json(
                       DebugHTTPResponse::statusLine(422),
                       debugJSONEncoder().encode(failure).value_or(resultUnwritable)));
        });
}

void DebugHTTPEngine::handleCrud(const DebugHTTPConnection &connection,
                                 const DebugHTTPRequest &request, const QString &prefix,
                                 const DebugMirrorProviders::Crud &provider)
{
    if (request.method != QStringLiteral("GET") && !requireWriteToken(connection, request))
        return;
    if (!provider)
        return writesUnavailable(connection);
    const std::optional<QString> id = DebugHTTPServer::pathID(request.path, prefix);
    m_server.callOnMainThread<DebugCrudResult>(
        connection,
        [provider, method = request.method, id, body = request.body] {
            return provider(method, id, body);
        },
        [this](const DebugHTTPConnection &to, DebugCrudResult result) {
            answer(
                to,
                DebugHTTPResponse::json(DebugHTTPResponse::statusLine(result.status), result.body));
        });
}
