// Permission requests: listing and deciding, with the races a decision can lose.
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "permission_requests.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

#include <algorithm>

namespace LocalCloud {

namespace {

QString requestIdOf(const QJsonObject &request)
{
    return request.value(QStringLiteral("id")).toString();
}

// Expiry is worked out on reading: the stored status stays "pending" after the time has passed.
// The times are compared as text, which needs both in one format whose text order is time order.
// The end is exclusive: a request made at 12:00:00 with 300 seconds is already expired at
// 12:05:00. A decided request keeps its status however old it is.
QString effectiveStatus(const QJsonObject &request, const QString &now)
{
    const QString status = request.value(QStringLiteral("status")).toString();
    if (status == QStringLiteral("pending")
        && request.value(QStringLiteral("expires_at")).toString() <= now)
        return QStringLiteral("expired");
    return status;
}

// Works on its own copy of the request, so the derived member never reaches the stored row.
QJsonObject withEffectiveStatus(QJsonObject request, const QString &now)
{
    request.insert(QStringLiteral("effective_status"), effectiveStatus(request, now));
    return request;
}

HttpResponse listRequests(CloudState &state, const HttpRequest &request, const Caller &,
                          const Workspace &workspace)
{
    // One reading of the clock serves the whole page, so no two rows are judged at different
    // moments.
    const QString now = state.timestamp();
    const std::optional<QString> status = request.queryValue(QStringLiteral("status"));
    const QList<QJsonObject> &requests
        = state.area<PermissionRequests>().requests.list(workspace.id);
    return pageOf(request, requests.size(), [&](qsizetype place) -> std::optional<ShownRow> {
        const QJsonObject &kept = requests.at(place);
        const QString effective = effectiveStatus(kept, now);
        // The filter looks at the effective status, not the stored one: "pending" leaves out a
        // request whose time has passed, and "expired" finds it although its row still says
        // pending.
        if (status && effective != *status)
            return std::nullopt;
        // The derived status travels in a second object beside the stored row, which stays as it
        // is.
        return ShownRow(kept, QJsonObject {{QStringLiteral("effective_status"), effective}});
    });
}

// Checks the decision word, then that the request exists, then that it is still open. Only after
// that does it fill in the row and log the outcome, so a refused decision neither alters the row's
// members nor adds an event.
HttpResponse decide(CloudState &state, const HttpRequest &request, const Caller &caller,
                    const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString decision = body.value(QStringLiteral("decision")).toString();
    // The match is exact and case-sensitive, so "Approve" is refused, as is the empty string that
    // a missing body leads to. These words are the same as the options `create` offers; keep the
    // two lists in step.
    static const QStringList decisions
        = {QStringLiteral("approve"), QStringLiteral("allow_always"), QStringLiteral("deny")};
    if (!decisions.contains(decision))
        return badRequest(request, QStringLiteral("decision is approve, allow_always or deny."));
    const QString now = state.timestamp();
    if (QJsonObject *found = state.area<PermissionRequests>().requests.edit(
            workspace.id, request.param(QStringLiteral("id")))) {
        QJsonObject &row = *found;
        // Only a pending request can come out as expired. One that was approved in time and is
        // decided again after its expiry therefore answers already_decided, not expired.
        const QString current = effectiveStatus(row, now);
        if (current == QStringLiteral("expired"))
            return failure(request, 409, QStringLiteral("expired"),
                           QStringLiteral("This request has expired."));
        if (current != QStringLiteral("pending"))
            return failure(request, 409, QStringLiteral("already_decided"),
                           QStringLiteral("This request was already decided."));
        row.insert(QStringLiteral("status"), QStringLiteral("decided"));
        row.insert(QStringLiteral("decision"), decision);
        // A reason that is not a string is ignored, not refused, and the decision still goes
        // through without it.
        if (body.value(QStringLiteral("reason")).isString())
            row.insert(QStringLiteral("reason"), body.value(QStringLiteral("reason")));
        row.insert(QStringLiteral("decided_by"), caller.userId);
        row.insert(QStringLiteral("decided_at"), now);
        // Taken after the last change to the row, so the reply carries the decision, who made it
        // and when.
        const QJsonObject shown = withEffectiveStatus(row, now);
        QJsonObject payload {{QStringLiteral("permission_request_id"), requestIdOf(row)},
                             {QStringLiteral("decision"), decision},
                             {QStringLiteral("status"), QStringLiteral("decided")}};
        if (row.contains(QStringLiteral("reason")))
            payload.insert(QStringLiteral("reason"), row.value(QStringLiteral("reason")));
        EventLog::NewEvent event;
        // The conversation reads its asks and their outcomes among its own messages.
        event.topic = QStringLiteral("agent.message");
        event.type = QStringLiteral("permission.decided");
        event.payload = payload;
        // The subject is not a member of the request's row, so it is looked up by request id. This
        // puts the outcome on the same object as the ask; a request created without a subject has
        // no entry, and the event's subject is left unset.
        const auto &subjects = state.area<PermissionRequests>().subjects;
        if (const auto subject = subjects.constFind(requestIdOf(row)); subject != subjects.cend())
            event.subjectObjectId = *subject;
        event.source = QStringLiteral("manual");
        event.actorId = caller.userId;
        state.area<EventLog>().append(state, workspace.id, std::move(event));
        return ok(request, shown);
    }
    // Reached only when the workspace holds no request with this id; each path through the block
    // above returns.
    return notFound(request, QStringLiteral("No such permission request."));
}

// An agent's runtime asks: {action, detail, agent_id, subject_object_id, ttl_seconds}. A
// workspace key acts for its own agent only.
HttpResponse ask(CloudState &state, const HttpRequest &request, const Caller &caller,
                 const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString action = body.value(QStringLiteral("action")).toString().trimmed();
    if (action.isEmpty())
        return badRequest(request, QStringLiteral("action is required."));
    QString agent = body.value(QStringLiteral("agent_id")).toString().trimmed();
    // A key bound to an agent settles who is asking. With a key for "ada", a body naming "Ada" or
    // no agent at all is accepted and stored as "ada", while "bob" is refused. Taking the key's
    // spelling keeps one agent from appearing under several.
    if (caller.keyAgentId && !caller.keyAgentId->isEmpty()) {
        if (!agent.isEmpty() && agent.compare(*caller.keyAgentId, Qt::CaseInsensitive) != 0)
            return failure(request, 403, QStringLiteral("forbidden"),
                           QStringLiteral("This key asks for its own agent only."));
        agent = *caller.keyAgentId;
    }
    // Only a caller whose key names no agent can get here with an empty name, since the branch
    // above fills it in.
    if (agent.isEmpty())
        return badRequest(request, QStringLiteral("agent_id is required."));
    // An absent or non-integer value, such as the string "60", becomes 300. The result is then
    // held between one second and one hour: 0 becomes 1 and 7200 becomes 3600.
    const qint64 ttl
        = std::clamp<qint64>(body.value(QStringLiteral("ttl_seconds")).toInteger(300), 1, 3600);
    // A blank subject has to become nullopt, not an empty string, because `create` records a
    // subject for any optional that holds a value.
    std::optional<QString> subject;
    if (const QString named = body.value(QStringLiteral("subject_object_id")).toString().trimmed();
        !named.isEmpty())
        subject = named;
    return ok(request,
              state.area<PermissionRequests>().create(
                  state, workspace.id, agent, action,
                  body.value(QStringLiteral("detail")).toString(), ttl, subject));
}

} // namespace

// Stores the request, remembers its subject, logs the ask and returns the row as a client sees it.
// The lifetime is used as given, since the limits are applied in `ask`: a direct caller passing 0
// gets a request that effectiveStatus treats as expired at once.
QJsonObject PermissionRequests::create(CloudState &state, const QString &workspaceId,
                                       const QString &agentId, const QString &action,
                                       const QString &detail, qint64 ttlSeconds,
                                       const std::optional<QString> &subjectObjectId)
{
    const QString id = state.newId(QStringLiteral("perm_"));
    // Both times come from this one reading, so they lie exactly ttlSeconds apart.
    const QDateTime now = state.now();
    const QString created = wireTimestamp(now);
    const QString expires = wireTimestamp(now.addSecs(ttlSeconds));
    // Stored without effective_status: every read works it out afresh.
    const QJsonObject row {{QStringLiteral("id"), id},
                           {QStringLiteral("workspace_id"), workspaceId},
                           {QStringLiteral("agent_id"), agentId},
                           {QStringLiteral("action"), action},
                           {QStringLiteral("detail"), detail},
                           {QStringLiteral("options"),
                            QJsonArray {QStringLiteral("approve"), QStringLiteral("allow_always"),
                                        QStringLiteral("deny")}},
                           {QStringLiteral("risk"), QStringLiteral("medium")},
                           {QStringLiteral("status"), QStringLiteral("pending")},
                           {QStringLiteral("expires_at"), expires},
                           {QStringLiteral("created_at"), created}};
    // Stored before the event is logged, so the log does not announce a request that cannot yet be
    // found.
    requests.append(workspaceId, row);
    // The ask as the conversation shows it, among its messages.
    EventLog::NewEvent event;
    event.topic = QStringLiteral("agent.message");
    event.type = QStringLiteral("permission.requested");
    // decide's event carries the same permission_request_id, which is what ties an outcome to its
    // ask.
    event.payload = QJsonObject {{QStringLiteral("permission_request_id"), id},
                                 {QStringLiteral("agent_id"), agentId},
                                 {QStringLiteral("action"), action},
                                 {QStringLiteral("detail"), detail},
                                 {QStringLiteral("risk"), row.value(QStringLiteral("risk"))},
                                 {QStringLiteral("options"), row.value(QStringLiteral("options"))},
                                 {QStringLiteral("expires_at"), expires}};
    event.subjectObjectId = subjectObjectId;
    event.source = agentId;
    event.actorId = agentId;
    // `subjects` is a plain hash, so its change has to be reported by hand, under the same
    // {"subject", id} key that keepUnder writes. `decide` reads the entry later to address its own
    // event.
    if (subjectObjectId) {
        subjects.insert(id, *subjectObjectId);
        m_changes.touch({QStringLiteral("subject"), id});
    }
    state.area<EventLog>().append(state, workspaceId, std::move(event));
    // The effective status is added to a copy only. It can be written directly here because the
    // request has just been created as pending.
    QJsonObject reply = row;
    reply.insert(QStringLiteral("effective_status"), QStringLiteral("pending"));
    return reply;
}

void registerPermissionRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/permission-requests"), listRequests);
    addWorkspaceRoute(server, "POST", QStringLiteral("/permission-requests"), ask, {},
                      Replays::AcrossRuns);
    // `decide` reads the id through request.param under the name in braces.
    addWorkspaceRoute(server, "POST", QStringLiteral("/permission-requests/{id}/decide"), decide,
                      {}, Replays::AcrossRuns);
}

} // namespace LocalCloud
