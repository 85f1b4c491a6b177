/*
 * Maps typed calls onto the HTTP API: each builds a path and, for writes, a body, and awaits the
 * shared client, which yields a decoded value or an error. Most calls are one request through the
 * small GET and POST helpers. Workspaces are read page by page to the end, teams and step sets are
 * picked out of the workspace's memory objects, and event lists go through readers that adapt when
 * a page is too large. The client pointer is the only state, and coroutines copy it before they
 * first suspend, so a pending call does not reach back into the service.
 */
#include "tallowin_service.h"

#include "coordination_contract.h"
#include "fitting_page.h"
#include "json_reading.h"
#include "url_encoding.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace TallowinKit {

namespace {

// A GET of `path` decoded as T, keeping the client alive for the whole call.
template<typename T>
QCoro::Task<APIResult<T>> getAs(std::shared_ptr<APIClient> api, QString path,
                                CancellationToken cancellation)
{
    // The parameters are taken by value so that they live in the coroutine frame. Callers pass
    // temporaries and return the task at once, so references would dangle after the first
    // suspension.
    auto result = co_await api->get<T>(path, cancellation);
    co_return result;
}

template<typename T>
QCoro::Task<APIResult<T>> postAs(std::shared_ptr<APIClient> api, QString path, QVariantMap body,
                                 CancellationToken cancellation)
{
    // The result is awaited here rather than returned as a task, so the client, path and body in
    // this frame outlive the request.
    auto result = co_await api->post<T>(path, body, cancellation);
    co_return result;
}

// The records of a page of a list read whole.
constexpr int listPage = 100;

// Every record of the list at `path`, which the server pages by position: page after page to
// its end, so nothing is lost past the first. A cursor sent again ends the read, so a server that
// repeats one is not read for ever.
template<typename T>
QCoro::Task<APIResult<QList<T>>> everyPage(std::shared_ptr<APIClient> api, QString path,
                                           CancellationToken cancellation)
{
    QList<T> records;
    std::optional<QString> cursor;
    QSet<QString> seen;
    for (;;) {
        // The path must come without a query of its own, because "?limit=" is appended directly to
        // it.
        QString asked = path + QStringLiteral("?limit=") + QString::number(listPage);
        if (cursor)
            asked += QStringLiteral("&cursor=") + percentEncoded(*cursor);
        auto page = co_await api->getPage<QList<T>>(asked, cancellation);
        // A failure on a later page fails the whole read; the records gathered so far are dropped,
        // so a caller never takes a partial list for a full one.
        if (!page.ok())
            co_return page.error();
        records += page.value().data;
        const std::optional<QString> next = page.value().nextCursor;
        // The end is a missing cursor, not a short page: a page of 40 records that carries a new
        // cursor is followed by another request. The records of the current page were added above,
        // so they are kept even when its cursor is a repeat.
        if (!next || seen.contains(*next))
            break;
        seen.insert(*next);
        cursor = next;
    }
    co_return records;
}

// The workspace's objects at `path`, each that `pick` recognises in its place.
template<typename T>
QCoro::Task<APIResult<QList<T>>> pickObjects(std::shared_ptr<APIClient> api, QString path,
                                             CancellationToken cancellation,
                                             std::optional<T> (*pick)(const MemoryObjectDTO &))
{
    // `pick` is a plain function pointer, so it has no captures that could expire while the
    // request is pending.
    auto objects = co_await api->get<QList<MemoryObjectDTO>>(path, cancellation);
    if (!objects.ok())
        co_return objects.error();
    QList<T> picked;
    for (const MemoryObjectDTO &object : objects.value()) {
        // Objects for which `pick` gives nothing are skipped without an error, and the rest keep
        // the server's order. One malformed object therefore does not fail the list.
        if (auto one = pick(object))
            picked.append(std::move(*one));
    }
    co_return picked;
}

// Adds one "name=value" pair, with "&" only between pairs, as in "limit=50&topic=x". The value is
// percent-encoded but the name is not, so names must already be fit for a URL.
void appendQuery(QString &query, const QString &name, const QString &value)
{
    if (!query.isEmpty())
        query += u'&';
    query += name + u'=' + percentEncoded(value);
}

// Sorts a result into the three cases the page readers act on. Only the too-large error is kept
// apart from other failures, since asking for fewer events can help there.
PageFit eventPageFit(const APIResult<EventListResult> &page)
{
    if (page.ok())
        return PageFit::Fits;
    return page.error().isTooLarge() ? PageFit::TooLarge : PageFit::Failed;
}

// Gives access to the events in place, without a copy. The reference points into `page` and must
// not outlive it, and the page must be a successful one.
EventListResult &eventPageOf(APIResult<EventListResult> &page)
{
    return page.value();
}

// The events of a page as read: the kit's client keeps no count of what a page sent.
int eventsReadOf(const APIResult<EventListResult> &page)
{
    return int(page.value().events.size());
}

// Treats a missing text and an empty one alike, so that optional body fields are left out instead
// of being sent as "".
bool isGiven(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

std::optional<TallowinService::TestNotificationResult>
TallowinService::TestNotificationResult::fromJson(const QJsonValue &value)
{
    // The four reads below do not stop at a bad field; finish() decides at the end whether the
    // caller gets the result or nothing.
    StrictObject r(value);
    TestNotificationResult result;
    result.configured = r.requiredBool(QStringLiteral("configured"));
    result.devices = r.requiredInt(QStringLiteral("devices"));
    result.sent = r.requiredInt(QStringLiteral("sent"));
    result.evicted = r.requiredInt(QStringLiteral("evicted"));
    return r.finish(std::move(result));
}

// The service shares ownership of the client. Calls use the pointer without testing it, so it must
// not be null.
TallowinService::TallowinService(std::shared_ptr<APIClient> api)
    : m_api(std::move(api))
{ }

QString TallowinService::objectsPath(const QString &workspaceId, qint64 limit) const
{
    // The limit counts memory objects of every type. Callers that pick one type out of the answer
    // can get far fewer entries than the limit.
    return workspacePath(workspaceId) + QStringLiteral("/objects?limit=") + QString::number(limit);
}

QString TallowinService::workspacePath(const QString &workspaceId) const
{
    // The namespace qualifier is needed: without it the name would resolve to this member, which
    // would call itself without end.
    return TallowinKit::workspacePath(workspaceId);
}

// Builds the query string without a leading "?". A limit of 50 with after 7 gives
// "limit=50&after=7". Flags are sent as "1" when set and left out when not.
QString TallowinService::eventQuery(const EventQuery &q)
{
    QString query;
    appendQuery(query, QStringLiteral("limit"), QString::number(q.limit));
    // A subject takes precedence over `unscoped`: with both set, only the subject is sent.
    if (q.subjectObjectId)
        appendQuery(query, QStringLiteral("subject_object_id"), *q.subjectObjectId);
    else if (q.unscoped)
        appendQuery(query, QStringLiteral("unscoped"), QStringLiteral("1"));
    if (q.topic)
        appendQuery(query, QStringLiteral("topic"), *q.topic);
    if (q.after)
        appendQuery(query, QStringLiteral("after"), QString::number(*q.after));
    if (q.before)
        appendQuery(query, QStringLiteral("before"), QString::number(*q.before));
    if (q.latest)
        appendQuery(query, QStringLiteral("latest"), QStringLiteral("1"));
    if (q.roots)
        appendQuery(query, QStringLiteral("roots"), QStringLiteral("1"));
    // `includeRoot` has a meaning only within a thread, so it is ignored when there is no parent
    // id.
    if (q.parentId) {
        appendQuery(query, QStringLiteral("parent_id"), *q.parentId);
        if (q.includeRoot)
            appendQuery(query, QStringLiteral("include_root"), QStringLiteral("1"));
    }
    if (q.mentionedAgent)
        appendQuery(query, QStringLiteral("mentioned_agent"), *q.mentionedAgent);
    return query;
}

// Builds the event body in two levels: what the message says goes into the payload, and where it
// belongs goes beside it. The text is put in even when it is empty.
QVariantMap TallowinService::messageBody(const MessageDraft &draft)
{
    QVariantMap payload {{QStringLiteral("text"), draft.text}};
    if (!draft.mentions.isEmpty())
        payload.insert(QStringLiteral("mentions"), draft.mentions);
    if (isGiven(draft.discussionName))
        payload.insert(QStringLiteral("discussion_name"), *draft.discussionName);
    if (isGiven(draft.roomID))
        payload.insert(QStringLiteral("room_id"), *draft.roomID);
    if (isGiven(draft.taskID))
        payload.insert(QStringLiteral("task_id"), *draft.taskID);
    if (draft.decisionAnswer)
        payload.insert(CoordinationContract::decisionAnswerKey, draft.decisionAnswer->payload());
    if (!draft.attachments.isEmpty()) {
        // Each reference is converted to plain variant data, since the body is a QVariantMap and
        // not a typed JSON value.
        QVariantList attachments;
        for (const ArtifactRef &ref : draft.attachments)
            attachments.append(ref.jsonValue().foundationValue());
        payload.insert(QStringLiteral("attachments"), attachments);
    }
    QVariantMap body {{QStringLiteral("topic"), CoordinationContract::agentMessageTopic},
                      {QStringLiteral("type"), QStringLiteral("human.message")},
                      {QStringLiteral("payload"), payload}};
    // The subject and the parent sit next to the payload, not inside it. Unlike the optional names
    // and ids above, they are tested only for presence, so an empty string here would be sent.
    if (draft.subjectObjectId)
        body.insert(QStringLiteral("subject_object_id"), *draft.subjectObjectId);
    if (draft.parentId)
        body.insert(QStringLiteral("parent_id"), *draft.parentId);
    return body;
}

// Reads.

QCoro::Task<APIResult<QList<WorkspaceDTO>>> TallowinService::listWorkspaces(CancellationToken c)
{
    // The one list here that follows cursors; the other list calls make a single request, apart
    // from the event reader.
    return everyPage<WorkspaceDTO>(m_api, QStringLiteral("/api/workspaces"), std::move(c));
}

QCoro::Task<APIResult<WorkspaceDTO>> TallowinService::getWorkspace(QString workspaceId,
                                                                   CancellationToken c)
{
    return getAs<WorkspaceDTO>(m_api, workspacePath(workspaceId), std::move(c));
}

QCoro::Task<APIResult<QList<AgentDTO>>> TallowinService::listAgents(QString workspaceId,
                                                                    CancellationToken c)
{
    return getAs<QList<AgentDTO>>(m_api, workspacePath(workspaceId) + QStringLiteral("/agents"),
                                  std::move(c));
}

QCoro::Task<APIResult<QList<RoomDTO>>> TallowinService::listRooms(QString workspaceId, qint64 limit,
                                                                  CancellationToken c)
{
    // The limit goes out as given, with no clamping, and only one page is read.
    return getAs<QList<RoomDTO>>(m_api,
                                 workspacePath(workspaceId)
                                     + QStringLiteral("/work-packages?limit=")
                                     + QString::number(limit),
                                 std::move(c));
}

QCoro::Task<APIResult<WorkPackageDetailDTO>>
TallowinService::getRoomDetail(QString workspaceId, QString roomId, CancellationToken c)
{
    return getAs<WorkPackageDetailDTO>(
        m_api, workspacePath(workspaceId) + QStringLiteral("/work-packages/") + pathSegment(roomId),
        std::move(c));
}

QCoro::Task<APIResult<QList<Discussion>>> TallowinService::listDiscussions(QString workspaceId,
                                                                           CancellationToken c)
{
    return getAs<QList<Discussion>>(
        m_api, workspacePath(workspaceId) + QStringLiteral("/discussions"), std::move(c));
}

QCoro::Task<APIResult<EventListResult>>
TallowinService::listEvents(QString workspaceId, EventQuery query, CancellationToken c)
{
    // The client and the base path are copied into the frame before the first await, so the
    // lambdas below need nothing from the service itself.
    const std::shared_ptr<APIClient> api = m_api;
    const QString base = workspacePath(workspaceId) + QStringLiteral("/events?");
    // A page larger than the program reads is read in fewer events; one too large alone is
    // stepped over by its seq.
    if (query.after && !query.latest) {
        // Reading forward from a seq. The query is copied for each request, so a reduced limit
        // stays local to that request, while an `after` moved by stepOver is seen by the next one,
        // as `query` is captured by reference.
        const auto fetch = [&](int limit) -> QCoro::Task<APIResult<EventListResult>> {
            EventQuery asked = query;
            asked.limit = limit;
            const QString path = base + eventQuery(asked);
            co_return co_await getAs<EventListResult>(api, path, c);
        };
        const auto stepOver = [&]() -> QCoro::Task<bool> {
            // At the largest seq the increment would overflow a signed integer, which is undefined
            // behaviour, so stepping over is refused.
            if (*query.after == std::numeric_limits<qint64>::max())
                co_return false;
            // With after at 41, this makes it 42, and the next fetch asks only for events past 42.
            query.after = *query.after + 1;
            co_return true;
        };
        // The limit is clamped before it is narrowed to int: 0 becomes 1, and 5000000000 becomes
        // 2147483647 instead of wrapping round.
        int limit = int(std::clamp<qint64>(query.limit, 1, std::numeric_limits<int>::max()));
        const int largest = limit;
        // The await is required: the lambdas refer to locals of this frame, which would be gone if
        // the inner task were returned unawaited.
        co_return co_await readFittingPage<APIResult<EventListResult>>(limit, largest, fetch,
                                                                       stepOver, &eventPageFit);
    }
    // The remaining queries are read from the newest end. With `latest` there is no upper seq to
    // start from, so a `before` in the query does not serve as the starting point.
    const std::optional<qint64> from = query.latest ? std::nullopt : query.before;
    const auto fetch
        = [&](std::optional<qint64> before, int limit) -> QCoro::Task<APIResult<EventListResult>> {
        EventQuery asked = query;
        asked.limit = limit;
        // An older page, or one past an event stepped over, is asked below its seq.
        if (before != from) {
            // While `before` equals the starting point, the query goes out as the caller wrote it,
            // apart from the limit. For a `latest` read that moves on to before 900, the request
            // carries before=900 and drops `latest`, which would otherwise ask for the newest page
            // again.
            asked.before = before;
            asked.latest = false;
        }
        const QString path = base + eventQuery(asked);
        co_return co_await getAs<EventListResult>(api, path, c);
    };
    // Hands the generic reader its three ways to look at a page: whether it fits, where its events
    // are, and how many were read.
    const NewestEventsReading<APIResult<EventListResult>> reading {&eventPageFit, &eventPageOf,
                                                                   &eventsReadOf};
    // Clamped as in the forward case, so the reader is asked for at least one event.
    const int count = int(std::clamp<qint64>(query.limit, 1, std::numeric_limits<int>::max()));
    co_return co_await readNewestEvents<APIResult<EventListResult>>(count, fetch, reading, from);
}

QCoro::Task<APIResult<QList<PermissionRequest>>>
TallowinService::listPermissionRequests(QString workspaceId, std::optional<QString> status,
                                        CancellationToken c)
{
    QString path = workspacePath(workspaceId) + QStringLiteral("/permission-requests");
    // Without a status the parameter is left out altogether. A status that is present but empty is
    // still sent.
    if (status)
        path += QStringLiteral("?status=") + percentEncoded(*status);
    return getAs<QList<PermissionRequest>>(m_api, path, std::move(c));
}

QCoro::Task<APIResult<QList<HostDTO>>> TallowinService::listHosts(QString workspaceId,
                                                                  CancellationToken c)
{
    return getAs<QList<HostDTO>>(m_api, workspacePath(workspaceId) + QStringLiteral("/hosts"),
                                 std::move(c));
}

QCoro::Task<APIResult<QList<HostCommandDTO>>>
TallowinService::listHostCommands(QString workspaceId, QString hostId, CancellationToken c)
{
    return getAs<QList<HostCommandDTO>>(m_api,
                                        workspacePath(workspaceId) + QStringLiteral("/hosts/")
                                            + pathSegment(hostId) + QStringLiteral("/commands"),
                                        std::move(c));
}

QCoro::Task<APIResult<QByteArray>>
TallowinService::artifactData(QString workspaceId, QString objectId, CancellationToken c)
{
    // The content comes back as raw bytes, so this uses fetchData and not the typed GET helper.
    // The client and path are locals here, so they last until the request is done.
    auto api = m_api;
    QString path = workspacePath(workspaceId) + QStringLiteral("/artifacts/")
        + pathSegment(objectId) + QStringLiteral("/content");
    auto result = co_await api->fetchData(path, c);
    co_return result;
}

QCoro::Task<APIResult<QList<TeamDTO>>>
TallowinService::listProjections(QString workspaceId, qint64 limit, CancellationToken c)
{
    auto api = m_api;
    QString path = objectsPath(workspaceId, limit);
    // This has to be a coroutine, unlike the step set list below, because the teams still need
    // work after the answer arrives.
    auto teams = co_await pickObjects<TeamDTO>(api, path, c, &TeamObject::decode);
    if (!teams.ok())
        co_return teams.error();
    // Several objects can decode to the same team, so the list is reduced before it is returned.
    // The result may be shorter than the number of team objects read.
    QList<TeamDTO> unique = TeamObject::deduplicated(teams.value());
    co_return unique;
}

QCoro::Task<APIResult<QList<StepsSetDTO>>>
TallowinService::listStepsSets(QString workspaceId, qint64 limit, CancellationToken c)
{
    // No duplicates are removed here. Two sets with one slug both come back, and
    // StepsInvocation::resolve then takes the first.
    return pickObjects<StepsSetDTO>(m_api, objectsPath(workspaceId, limit), std::move(c),
                                    &StepsObject::decode);
}

QCoro::Task<APIResult<PersonaLibrary>> TallowinService::personaLibrary(CancellationToken c)
{
    return getAs<PersonaLibrary>(m_api, QStringLiteral("/api/persona-library"), std::move(c));
}

// Writes.

QCoro::Task<APIResult<MemoryObjectDTO>>
TallowinService::createWorkPackage(QString workspaceId, QString objective,
                                   std::optional<QString> name, CancellationToken c)
{
    QVariantMap body {{QStringLiteral("objective"), objective}};
    // An empty name is treated as no name, so the server is never sent a blank one.
    if (isGiven(name))
        body.insert(QStringLiteral("name"), *name);
    return postAs<MemoryObjectDTO>(
        m_api, workspacePath(workspaceId) + QStringLiteral("/work-packages"), body, std::move(c));
}

QCoro::Task<APIResult<CoordinationEvent>>
TallowinService::publishMessage(QString workspaceId, MessageDraft draft, CancellationToken c)
{
    // The body is built completely before the request starts, so the draft is not needed once the
    // call is under way.
    return postAs<CoordinationEvent>(m_api, workspacePath(workspaceId) + QStringLiteral("/events"),
                                     messageBody(draft), std::move(c));
}

QCoro::Task<APIResult<ArtifactRef>> TallowinService::uploadArtifact(QString workspaceId,
                                                                    QString filename, QString mime,
                                                                    QByteArray data,
                                                                    CancellationToken c)
{
    auto api = m_api;
    // The filename travels in the query, percent-encoded, because the request body is taken up by
    // the file's bytes and the type is passed beside them.
    QString path = workspacePath(workspaceId) + QStringLiteral("/artifacts?filename=")
        + percentEncoded(filename);
    auto result = co_await api->upload<ArtifactRef>(path, data, mime, c);
    co_return result;
}

QCoro::Task<APIResult<PermissionRequest>>
TallowinService::decidePermissionRequest(QString workspaceId, QString permissionId,
                                         QString decision, std::optional<QString> reason,
                                         CancellationToken c)
{
    QVariantMap body {{QStringLiteral("decision"), decision}};
    // A blank reason is left out, so the decision then goes out alone.
    if (isGiven(reason))
        body.insert(QStringLiteral("reason"), *reason);
    return postAs<PermissionRequest>(m_api,
                                     workspacePath(workspaceId)
                                         + QStringLiteral("/permission-requests/")
                                         + pathSegment(permissionId) + QStringLiteral("/decide"),
                                     body, std::move(c));
}

QCoro::Task<APIResult<PresenceCommandReply>> TallowinService::setAgentPower(QString workspaceId,
                                                                            QString agentId,
                                                                            AgentPowerAction action,
                                                                            CancellationToken c)
{
    // The action is translated by presence() into the value the endpoint takes; the reply is the
    // command's answer, not the agent's updated record.
    return postAs<PresenceCommandReply>(
        m_api,
        workspacePath(workspaceId) + QStringLiteral("/agents/") + pathSegment(agentId)
            + QStringLiteral("/presence-command"),
        QVariantMap {{QStringLiteral("action"), presence(action)}}, std::move(c));
}

QCoro::Task<APIResult<EmptyResponse>> TallowinService::taskVerb(QString workspaceId, QString taskId,
                                                                BoardVerb verb, QString agentId,
                                                                std::optional<qint64> leaseSeconds,
                                                                std::optional<QString> reason,
                                                                CancellationToken c)
{
    // The verb is the last part of the path, and the body says which agent acts. The lease and the
    // reason are tested only for presence, so a lease of 0 or an empty reason is sent as given.
    QVariantMap body {{QStringLiteral("agent_id"), agentId}};
    if (leaseSeconds)
        body.insert(QStringLiteral("lease_seconds"), *leaseSeconds);
    if (reason)
        body.insert(QStringLiteral("reason"), *reason);
    return postAs<EmptyResponse>(m_api,
                                 workspacePath(workspaceId) + QStringLiteral("/tasks/")
                                     + pathSegment(taskId) + u'/' + rawValue(verb),
                                 body, std::move(c));
}

QCoro::Task<APIResult<MemoryObjectDTO>> TallowinService::createTask(QString workspaceId,
                                                                    QString title, QString summary,
                                                                    CancellationToken c)
{
    return postAs<MemoryObjectDTO>(
        m_api, workspacePath(workspaceId) + QStringLiteral("/tasks"),
        QVariantMap {{QStringLiteral("title"), title}, {QStringLiteral("summary"), summary}},
        std::move(c));
}

QCoro::Task<APIResult<EmptyResponse>>
TallowinService::attachToRoom(QString workspaceId, QString roomId, QString targetObjectId,
                              QString edgeType, CancellationToken c)
{
    // The room is named in the path and the object to attach in the body, so swapping the two ids
    // would still compile, as both are plain strings.
    return postAs<EmptyResponse>(m_api,
                                 workspacePath(workspaceId) + QStringLiteral("/work-packages/")
                                     + pathSegment(roomId) + QStringLiteral("/attach"),
                                 QVariantMap {{QStringLiteral("target_object_id"), targetObjectId},
                                              {QStringLiteral("edge_type"), edgeType}},
                                 std::move(c));
}

QCoro::Task<APIResult<EmptyResponse>>
TallowinService::registerDevice(QString token, QString environment,
                                std::optional<QString> appVersion, CancellationToken c)
{
    // The platform is fixed to "ios"; callers choose only the token, the environment and the
    // optional app version.
    QVariantMap body {{QStringLiteral("token"), token},
                      {QStringLiteral("platform"), QStringLiteral("ios")},
                      {QStringLiteral("environment"), environment}};
    if (isGiven(appVersion))
        body.insert(QStringLiteral("app_version"), *appVersion);
    return postAs<EmptyResponse>(m_api, QStringLiteral("/api/devices"), body, std::move(c));
}

QCoro::Task<APIResult<TallowinService::TestNotificationResult>>
TallowinService::sendTestNotification(CancellationToken c)
{
    // The endpoint takes no arguments, so an empty map is posted as the body.
    return postAs<TestNotificationResult>(m_api, QStringLiteral("/api/devices/test"), {},
                                          std::move(c));
}

QCoro::Task<APIResult<EmptyResponse>> TallowinService::unregisterDevice(QString token,
                                                                        CancellationToken c)
{
    auto api = m_api;
    QString path = QStringLiteral("/api/devices/") + pathSegment(token);
    // Uses the general send call, as the helpers above cover only GET and POST. The token
    // identifies the device in the path, so no body is given.
    auto result = co_await api->send<EmptyResponse>(HTTPMethod::Delete, path, std::nullopt, c);
    co_return result;
}

} // namespace TallowinKit
