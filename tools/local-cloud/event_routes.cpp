// The workspace event log over REST, and the wake socket.
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "response_stream.h"
#include "routes.h"

#include <QJsonArray>
#include <QWebSocket>

#include <algorithm>
#include <limits>

namespace LocalCloud {

namespace {

constexpr int defaultEventLimit = 50;
constexpr int maxEventLimit = 500;

QString text(const QJsonObject &json, const QString &key)
{
    return json.value(key).toString();
}

// None for a key that is missing, not text or empty, so callers can't tell these apart: `post`
// hands the log an event with "parent_id": "" just as one without the key.
std::optional<QString> nonEmptyText(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

// Refuses a missing body, topic or type, or a payload of the wrong type, before anything is
// appended; the event as the log stored it goes back with status 201.
HttpResponse post(CloudState &state, const HttpRequest &request, const Caller &caller,
                  const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !nonEmptyText(*body, QStringLiteral("topic"))
        || !nonEmptyText(*body, QStringLiteral("type")))
        return badRequest(request, QStringLiteral("An event needs a topic and a type."));
    const QJsonValue payload = body->value(QStringLiteral("payload"));
    if (!payload.isUndefined() && !payload.isNull() && !payload.isObject())
        return badRequest(request, QStringLiteral("The payload must be an object."));

    EventLog::NewEvent event;
    event.topic = text(*body, QStringLiteral("topic"));
    event.type = text(*body, QStringLiteral("type"));
    // Missing and null both leave the payload unset, so an empty object that was sent stays
    // distinct from none.
    if (payload.isObject())
        event.payload = payload;
    event.subjectObjectId = nonEmptyText(*body, QStringLiteral("subject_object_id"));
    event.parentId = nonEmptyText(*body, QStringLiteral("parent_id"));
    event.contextQuery = nonEmptyText(*body, QStringLiteral("context_query"));
    event.hostSessionId = nonEmptyText(*body, QStringLiteral("host_session_id"));
    // The server decides who sent it: an agent a host posts for, an agent's own key, or the
    // person signed in.
    if (const auto onBehalfOf = nonEmptyText(*body, QStringLiteral("on_behalf_of"))) {
        event.source = *onBehalfOf;
        event.actorId = *onBehalfOf;
    } else if (caller.keyAgentId) {
        event.source = *caller.keyAgentId;
        event.actorId = *caller.keyAgentId;
    } else {
        event.source = QStringLiteral("manual");
        event.actorId = caller.userId;
    }
    const QJsonObject stored = state.area<EventLog>().append(state, workspace.id, std::move(event));
    return ok(request, stored, {{"workspace_id", workspace.id}}, 201);
}

// What the page's query asks of the events.
EventLog::Filter filterOf(const HttpRequest &request)
{
    EventLog::Filter filter;
    filter.subject = request.queryValue(QStringLiteral("subject_object_id"));
    filter.unscoped = request.queryValue(QStringLiteral("unscoped")) == QStringLiteral("1");
    filter.topic = request.queryValue(QStringLiteral("topic"));
    filter.parent = request.queryValue(QStringLiteral("parent_id"));
    filter.withParent = request.queryValue(QStringLiteral("include_root")) == QStringLiteral("1");
    filter.roots = request.queryValue(QStringLiteral("roots")) == QStringLiteral("1");
    filter.mentioned = request.queryValue(QStringLiteral("mentioned_agent"));
    return filter;
}

// Sets `bad` on a value that is no whole number or doesn't fit, and never clears it, so one flag
// serves several calls in a row. A missing key is no error and gives none.
std::optional<qint64> integerQuery(const HttpRequest &request, const QString &key, bool *bad)
{
    const std::optional<QString> value = request.queryValue(key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 number = value->toLongLong(&ok);
    if (!ok)
        *bad = true;
    return number;
}

// Pages by cursor: forward from `after`, else back from `before` or the end, and sends the events
// oldest first either way. With seqs 1 to 5, no filter and limit=2, after=2 gives 3 and 4 with
// next_cursor 4, while before=4 gives 2 and 3 with next_cursor 5 and has_older true.
HttpResponse listEvents(CloudState &state, const HttpRequest &request, const Caller &,
                        const Workspace &workspace)
{
    bool bad = false;
    const std::optional<qint64> after = integerQuery(request, QStringLiteral("after"), &bad);
    const std::optional<qint64> before = integerQuery(request, QStringLiteral("before"), &bad);
    const qint64 limit
        = integerQuery(request, QStringLiteral("limit"), &bad).value_or(defaultEventLimit);
    // Zero has to be refused as well: `collect` appends before it compares sizes, so a page of 0
    // would still get one event.
    if (bad || limit < 1)
        return badRequest(request, QStringLiteral("after, before and limit take whole numbers."));
    const qsizetype take = qsizetype(std::min<qint64>(limit, maxEventLimit));
    EventLog &log = state.area<EventLog>();
    // Has to run before the walks, so that changes due by time alone are in the log when the page
    // and its cursors are read.
    log.catchUp(state, workspace.id);

    // The page is read from the log's indexes: it costs what it reads, not the log.
    const EventLog::Filter filter = filterOf(request);
    const auto seqOf
        = [](const QJsonObject &event) { return event.value(QStringLiteral("seq")).toInteger(); };
    constexpr qint64 last = std::numeric_limits<qint64>::max();
    // The seq of the newest event the filter takes at `from` or before (0: none).
    const auto newest = [&](qint64 from) {
        // Stays 0 when nothing matches. The visitor stops at its first event, which on a walk back
        // is the one with the highest seq.
        qint64 found = 0;
        log.walk(
            workspace.id, filter, from, false,
            [&](const QJsonObject &event) {
                found = seqOf(event);
                return false;
            },
            1);
        return found;
    };
    QList<QJsonObject> page;
    qint64 nextCursor = 0;
    // "latest=1" asks for the newest page whatever cursor rides along.
    const bool latest = request.queryValue(QStringLiteral("latest")) == QStringLiteral("1");
    const auto collect = [&](const QJsonObject &event) {
        page.append(event);
        return page.size() < take;
    };
    // Nothing can follow a cursor at the largest qint64, and adding 1 to it would overflow, so
    // that walk is left out. A negative cursor starts at seq 1.
    if (after && !latest) {
        // The oldest matches past the cursor, so a full page is followed by the next one.
        if (*after < last)
            log.walk(workspace.id, filter, std::max<qint64>(*after, 0) + 1, true, collect, take);
        // An empty page gives the caller's own cursor back, so it can ask again from the same
        // place.
        nextCursor = page.isEmpty() ? *after : std::max(*after, seqOf(page.last()));
    } else {
        // Seqs start at 1: nothing lies before a cursor of 1 or less.
        const qint64 upTo = latest || !before ? last : std::max<qint64>(*before, 1) - 1;
        if (upTo > 0)
            log.walk(workspace.id, filter, upTo, false, collect, take);
        // The walk back collected the newest first; the uses of first() and last() below need the
        // oldest first.
        std::reverse(page.begin(), page.end());
        // Even for an older page the cursor is the newest match in the whole log, so a client can
        // page back and still go on with `after` from the end. A page read from the end already
        // holds that event last, which saves a second walk. With no match it is 0.
        nextCursor = upTo == last && !page.isEmpty() ? seqOf(page.last()) : newest(last);
    }

    QJsonArray events;
    for (const QJsonObject &event : std::as_const(page))
        events.append(event);
    QJsonObject data {{QStringLiteral("events"), events},
                      {QStringLiteral("next_cursor"), nextCursor}};
    bool hasOlder = false;
    if (!page.isEmpty()) {
        const qint64 oldest = seqOf(page.first());
        data.insert(QStringLiteral("oldest_cursor"), oldest);
        // Asks with the page's own filter, so has_older tells of older matches and not merely of
        // older events. With an oldest seq of 1 the walk starts at 0, below the first seq, and
        // finds none.
        hasOlder = oldest > 0 && newest(oldest - 1) > 0;
    }
    data.insert(QStringLiteral("has_older"), hasOlder);
    return ok(request, data, {{"workspace_id", workspace.id}});
}

} // namespace

void registerEventRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    addWorkspaceRoute(server, "GET", QStringLiteral("/events"), listEvents);
    addWorkspaceRoute(server, "POST", QStringLiteral("/events"), post, {}, Replays::AcrossRuns);

    // The same wakes as Server-Sent Events, one "data:" line each, for clients without a socket.
    addWorkspaceRoute(server, "GET", QStringLiteral("/events/stream"),
                      [](CloudState &state, R, C, const Workspace &workspace) {
                          HttpResponse response;
                          response.contentType = QByteArrayLiteral("text/event-stream");
                          response.headers.append(
                              {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
                          // Called only after the handler has returned its response, so it takes a
                          // copy of the workspace's id instead of a reference to the workspace.
                          response.streamOpened
                              = [&state, id = workspace.id](ResponseStream *stream) {
                                    state.area<EventLog>().addEventStream(id, stream);
                                };
                          return response;
                      });

    // One wake frame per append goes to every socket of the workspace.
    router.addWebSocket(
        QStringLiteral("/api/workspaces/{ws}/events/subscribe"),
        [&state](R r, const std::optional<Caller> &caller) -> std::optional<HttpResponse> {
            // A returned response refuses the connection and none lets it through. This check
            // comes first because the next one reads `*caller`.
            if (!caller)
                return failure(r, 401, QStringLiteral("unauthorized"),
                               QStringLiteral("Missing or invalid credentials."));
            HttpResponse refusal;
            if (!reachWorkspace(state, r, *caller, &refusal))
                return refusal;
            return std::nullopt;
        },
        [&state](QWebSocket *socket, R r, const std::optional<Caller> &) {
            state.area<EventLog>().addWakeSocket(r.param(QStringLiteral("ws")), socket);
        });
}

} // namespace LocalCloud
