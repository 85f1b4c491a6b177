/*
 * Builds, from one API client and a workspace id, the callbacks through which the delivery graph
 * reads and uploads. The constructor at the end fills each callback with a small lambda that
 * starts a coroutine, and that coroutine takes its arguments by value so they last across awaits.
 * Path and list builders only describe requests; the coroutines send them and reduce a failure to
 * nothing, an empty list or an error text. The client is held by plain pointer or reference, so it
 * has to outlive the callbacks and the reads they start.
 */
#include "delivery_bindings.h"

#include "api/api_client.h"
#include "api/list_pages.h"
#include "coordination/board/coordination_records.h"
#include "coordination/supervision/board_scope.h"
#include "discussion/discussion_service.h"
#include "discussion/discussion_thread_service.h"
#include "discussion/orchestration_service.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/work_packages_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QPointer>
#include <QStringDecoder>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;

namespace {

// A blank room id adds no subject filter, so the query then names no room. With no cursor and a
// limit of 40 the items are "topic=agent.message", "after=0" and "limit=40".
QString roomEventsPath(const QString &workspaceId, const QString &roomId,
                       const std::optional<QString> &after, bool latest, int limit)
{
    QStringList items;
    if (const QString room = roomId.trimmed(); !room.isEmpty())
        items << QStringLiteral("subject_object_id=") + TallowinKit::percentEncoded(room);
    items << QStringLiteral("topic=agent.message");
    // `latest` wins over `after`: a cursor passed along with it is dropped, since one query
    // carries either a starting point or the request for the newest page.
    items << (latest ? QStringLiteral("latest=1")
                     : QStringLiteral("after=") + TallowinKit::percentEncoded(after.value_or("0")));
    items << QStringLiteral("limit=") + QString::number(limit);
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events?")
        + items.join(QLatin1Char('&'));
}

// The claim is read from the task's metadata, not its content. A task without a claim, or with a
// claim that names no agent, still gets a "claimant" key, holding an empty string, so the rows all
// have the same four keys.
QJsonObject taskRow(const CoordinationTask &task)
{
    const std::optional<TaskClaim> claim = TaskClaim::fromMetadata(task.metadata);
    return {{QStringLiteral("id"), task.id},
            {QStringLiteral("title"), task.title},
            {QStringLiteral("status"), taskStatusRawValue(task.content.status)},
            {QStringLiteral("claimant"), claim ? claim->agentId.value_or(QString()) : QString()}};
}

// Coroutines of their own, so what they hold lives in their frames, not in a closure the graph
// may drop while a read is in flight.
QCoro::Task<std::optional<QList<DecisionRecord>>>
roomDecisions(std::shared_ptr<OrchestrationService> orchestration, QString workspaceId,
              QString room)
{
    APIResult<QList<DecisionRecord>> read
        = co_await orchestration->decisionsForRoom(workspaceId, room);
    // Failure becomes nullopt, so an empty list keeps its own meaning: the read worked and the
    // room has no decisions.
    if (!read)
        co_return std::nullopt;
    co_return read.value();
}

// The optional here is always filled. A failed listing arrives as the error JSON `listTasks`
// writes, not as nullopt, so a caller can't detect failure by testing the optional.
QCoro::Task<std::optional<QString>> listedTasks(APIClient *api, QString workspaceId,
                                                std::optional<QString> status, int limit,
                                                std::optional<QString> room)
{
    co_return co_await DeliveryBindings::listTasks(api, workspaceId, status, limit, room);
}

// The service takes the bytes first, while this signature takes them last. File name and content
// type are both QString, so swapping them would still compile.
QCoro::Task<std::optional<ArtifactRef>> uploadedArtifact(std::shared_ptr<DiscussionService> service,
                                                         QString workspaceId, QString fileName,
                                                         QString contentType, QByteArray bytes)
{
    // The name is one query value, encoded whole: "&", "=" and "+" stay part of the name.
    APIResult<ArtifactRef> stored
        = co_await service->uploadAttachment(workspaceId, bytes, fileName, contentType);
    if (!stored)
        co_return std::nullopt;
    co_return stored.value();
}

// A failed request and a workspace without agents look the same to the caller: both give an empty
// list. `listedDiscussions` does likewise, while `listedRooms` keeps the two apart.
QCoro::Task<QList<DiscussionAgent>> listedAgents(std::shared_ptr<DiscussionService> service,
                                                 QString workspaceId)
{
    APIResult<QList<DiscussionAgent>> listed = co_await service->listAgents(workspaceId);
    co_return listed ? listed.value() : QList<DiscussionAgent>();
}

QCoro::Task<QList<Discussion>> listedDiscussions(std::shared_ptr<DiscussionThreadService> service,
                                                 QString workspaceId)
{
    APIResult<QList<Discussion>> listed = co_await service->listDiscussions(workspaceId);
    co_return listed ? listed.value() : QList<Discussion>();
}

QCoro::Task<std::optional<QList<WorkPackageSummaryDTO>>>
listedRooms(std::shared_ptr<APIWorkPackagesService> service)
{
    APIResult<QList<WorkPackageSummaryDTO>> listed = co_await service->list();
    if (!listed)
        co_return std::nullopt;
    co_return listed.value();
}

// The first two callbacks use the workspace id their caller passes; the board listing has no such
// parameter and uses the id captured here. The orchestration service is shared, so a read in
// flight keeps it alive through its own copy of the pointer.
RoomBriefSessions::WorkspaceReads briefReadsOf(APIClient &api, const QString &workspaceId)
{
    APIClient *client = &api;
    auto orchestration = std::make_shared<OrchestrationService>(api);
    // An absent `after` asks for the newest page, and the 0 put in its place is then not used. A
    // present 0 is different: it reads forward from the start.
    return {[client](QString ws, QString room, std::optional<qint64> after) {
                return DeliveryBindings::roomEvents(client, std::move(ws), std::move(room),
                                                    after.value_or(0), !after);
            },
            [orchestration](QString ws, QString room) {
                return roomDecisions(orchestration, std::move(ws), std::move(room));
            },
            [client, ws = workspaceId](std::optional<QString> status, int limit,
                                       std::optional<QString> room) {
                return listedTasks(client, ws, std::move(status), limit, std::move(room));
            }};
}

CoordinatorDirectory::Callbacks directoryReadsOf(APIClient &api, const QString &workspaceId,
                                                 WorkspaceRosterStore *roster)
{
    auto discussion = std::make_shared<DiscussionService>(api);
    auto threads = std::make_shared<DiscussionThreadService>(api);
    auto rooms = std::make_shared<APIWorkPackagesService>(api, workspaceId);
    // The guarded pointer turns null when the store is destroyed, so a later call answers unknown,
    // as it does when no roster was given.
    QPointer<WorkspaceRosterStore> store = roster;
    return {[discussion](QString ws) { return listedAgents(discussion, std::move(ws)); },
            [threads](QString ws) { return listedDiscussions(threads, std::move(ws)); },
            [rooms] { return listedRooms(rooms); },
            [store]() -> QCoro::Task<WorkspaceCoordinator> {
                // Here the lambda is itself the coroutine and reads its capture from the closure.
                // That holds because it awaits nothing and finishes during the call; with an await
                // before this read, `store` could be used after the closure is gone.
                co_return store ? store->coordinator() : WorkspaceCoordinator::unknown();
            }};
}

} // namespace

namespace DeliveryBindings {

CursorList roomEventsList(const QString &workspaceId, const QString &roomId, bool latest)
{
    CursorList list {[workspaceId, roomId, latest](const std::optional<QString> &after, int limit) {
                         return APIRequest::get(
                             roomEventsPath(workspaceId, roomId, after, latest, limit));
                     },
                     CursorList::Next::DataCursor};
    // The newest page has no cursor to step over a message with.
    if (!latest)
        list.past = CursorList::nextNumber;
    return list;
}

// The filter items must match those in `roomEventsPath`, since `roomEvents` falls back from one
// read to the other and both have to cover the same messages.
NewestEventsList newestRoomEvents(const QString &workspaceId, const QString &roomId)
{
    QStringList filter;
    if (const QString room = roomId.trimmed(); !room.isEmpty())
        filter << QStringLiteral("subject_object_id=") + TallowinKit::percentEncoded(room);
    filter << QStringLiteral("topic=agent.message");
    return NewestEventsList::of(workspaceId, filter);
}

QCoro::Task<std::optional<QList<CoordinationEvent>>>
roomEvents(APIClient *api, QString workspaceId, QString roomId, qint64 after, bool latest)
{
    // Suppose 40 fit a page and `after` is 120. With 12 unseen messages the page has no next
    // cursor and is returned. With 100 unseen it has one, so its events are discarded and the
    // newest page is read instead; the messages between the two are not returned.
    if (!latest) {
        CursorList messages = roomEventsList(workspaceId, roomId, false);
        std::optional<QString> cursor = QString::number(after);
        APIResult<ListPage<EventListResult>> page
            = co_await readListPage<EventListResult>(*api, messages, cursor, roomEventsPage);
        if (!page)
            co_return std::nullopt;
        // A full page as sent, a message left out of it counted: there are more unseen messages.
        if (!page.value().next)
            co_return page.value().data.events;
    }
    NewestEventsList newestMessages = newestRoomEvents(workspaceId, roomId);
    APIResult<EventListResult> newest
        = co_await readNewestEvents<EventListResult>(*api, newestMessages, roomEventsPage);
    // A failure here gives nullopt even when the forward page before it was read successfully.
    if (!newest)
        co_return std::nullopt;
    co_return newest.value().events;
}

CursorList threadEventsList(const QString &workspaceId, const QString &rootId)
{
    // The topic item is always present, so the base never ends at "?" and the cursor and limit can
    // be appended with "&". A blank root leaves out both `parent_id` and `include_root`.
    QStringList items {QStringLiteral("topic=agent.message")};
    if (const QString root = rootId.trimmed(); !root.isEmpty())
        items << QStringLiteral("parent_id=") + TallowinKit::percentEncoded(root)
              << QStringLiteral("include_root=1");
    const QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events?")
        + items.join(QLatin1Char('&'));
    return {[base](const std::optional<QString> &after, int limit) {
                return APIRequest::get(base + QStringLiteral("&after=") + after.value_or("0")
                                       + QStringLiteral("&limit=") + QString::number(limit));
            },
            CursorList::Next::DataCursor, CursorList::nextNumber};
}

QCoro::Task<QList<CoordinationEvent>> threadEvents(APIClient *api, QString workspaceId,
                                                   QString rootId)
{
    const CursorList thread = threadEventsList(workspaceId, rootId);
    // Pages read in fewer messages than asked, while one is too large, go on to the next.
    QList<CoordinationEvent> events;
    std::optional<QString> cursor = QStringLiteral("0");
    int size = threadEventsPage;
    // The count is tested before each read, so the last page may overshoot: 150 events followed by
    // a page of 100 make 250, which the final cut brings back to 200.
    while (events.size() < threadEventsPage) {
        APIResult<ListPage<EventListResult>> page
            = co_await readListPage<EventListResult>(*api, thread, cursor, size, threadEventsPage);
        // Events from earlier pages are kept when a later page fails. The caller gets a shortened
        // thread with no sign that it is incomplete.
        if (!page)
            break;
        events += page.value().data.events;
        if (!page.value().next)
            break;
        cursor = page.value().next;
    }
    // Pages are appended in reading order, so the cut drops the end of the list and keeps its
    // beginning.
    co_return events.mid(0, threadEventsPage);
}

QCoro::Task<QString> listTasks(APIClient *api, QString workspaceId, std::optional<QString> status,
                               int limit, std::optional<QString> room)
{
    const RecordsReading cards = tasksReading(workspaceId, status, limit, room);
    // This is the limit after clamping, not the argument: 500 becomes 50 and 0 becomes 1.
    const int rows = cards.limit;
    const APIResult<QList<CoordinationTask>> listed
        = co_await readFirstRecords<QList<CoordinationTask>>(*api, cards);
    // The failure is returned as JSON too, so whoever receives the text gets an object either way.
    if (!listed)
        co_return QStringLiteral(R"({"error":"task list failed"})");
    QJsonArray tasks;
    for (const CoordinationTask &task : listed.value()) {
        if (tasks.size() >= rows)
            break;
        // Held cards are dropped after the read and not replaced. If ten cards were read and three
        // are held, seven rows come back.
        if (!task.content.isHeld)
            tasks.append(taskRow(task));
    }
    co_return QString::fromUtf8(QJsonDocument(QJsonObject {{QStringLiteral("tasks"), tasks}})
                                    .toJson(QJsonDocument::Compact));
}

// The page size is joined directly to "limit=", so `base` must end there and everything after it
// must start with "&", as in "/tasks?limit=20&view=summary". An empty status counts as no status.
RecordsReading tasksReading(const QString &workspaceId, const std::optional<QString> &status,
                            int limit, const std::optional<QString> &room)
{
    const QString base = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/tasks?limit=");
    QString query = QStringLiteral("&view=summary");
    if (status && !status->isEmpty())
        // One query value whatever the model wrote: "&" or "=" in it adds no query item.
        query += QStringLiteral("&status=") + TallowinKit::percentEncoded(*status);
    // A room for which `roomID` yields nothing adds no filter, and the listing is then not
    // narrowed to one board.
    if (const std::optional<QString> board = BoardScope::roomID(room))
        query += QStringLiteral("&room=") + TallowinKit::percentEncoded(*board);
    // The cursor is a card's position: one too large alone is stepped over by the next one.
    return {{[base, query](const std::optional<QString> &cursor, int size) {
                 QString path = base + QString::number(size) + query;
                 // The first page is asked for without a cursor; later ones carry the cursor they
                 // are given, encoded as one query value.
                 if (cursor)
                     path += QStringLiteral("&cursor=") + TallowinKit::percentEncoded(*cursor);
                 return APIRequest::get(path);
             },
             CursorList::Next::MetaCursor, CursorList::nextNumber},
            std::clamp(limit, 1, 50)};
}

QCoro::Task<std::optional<QString>> artifactText(APIClient *api, QString workspaceId,
                                                 QString objectId)
{
    const QString object = TallowinKit::pathSegment(objectId);
    // Without this check an empty segment would leave the request path ending at "/objects/".
    if (object.isEmpty())
        co_return std::nullopt;
    const QString root = TallowinKit::workspacePath(workspaceId);
    const APIRequest apiRequest = APIRequest::get(root + QStringLiteral("/objects/") + object);
    const APIResult<QJsonValue> read = co_await api->requestData<QJsonValue>(apiRequest);
    if (!read)
        co_return std::nullopt;
    // Read leniently: a missing member is absent, other members are ignored.
    const QJsonObject record = read.value().toObject();
    // A reply that isn't a JSON object becomes an empty record, which then fails the type test
    // below and gives nullopt.
    const QJsonValue content = record.value(QLatin1String("content"));
    if (record.value(QLatin1String("type")).toString() != QLatin1String("artifact")
        || !content.isObject())
        co_return std::nullopt;
    const QJsonValue extracted = content.toObject().value(QLatin1String("extracted_text"));
    // Trimming only decides whether there is text; what is returned keeps its surrounding
    // whitespace. This comes before the kind test, so an artifact of another kind still answers
    // when it has extracted text.
    if (extracted.isString() && !extracted.toString().trimmed().isEmpty())
        co_return extracted.toString();
    if (content.toObject().value(QLatin1String("kind")).toString() != QLatin1String("text"))
        co_return std::nullopt;
    const QString contentPath
        = root + QStringLiteral("/artifacts/") + object + QStringLiteral("/content");
    const APIResult<QByteArray> bytes = co_await api->getData(contentPath);
    if (!bytes)
        co_return std::nullopt;
    // Stateless makes a multi-byte sequence cut off at the end count as an error. Otherwise the
    // decoder would hold it back, waiting for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call returns a proxy that decodes on conversion to QString. With `auto` here, `hasError`
    // would be asked before any decoding had happened. Empty content gives an empty text, not
    // nullopt.
    const QString text = utf8(bytes.value());
    if (utf8.hasError())
        co_return std::nullopt;
    co_return text;
}

} // namespace DeliveryBindings

// `workspaceId` is declared first in the struct and so is initialised first. `briefReads` and
// `directory` are built from the member, because `id` has been moved from by then; declaring them
// above it would hand them an unset id.
DeliveryGraphBindings::DeliveryGraphBindings(APIClient &api, QString id,
                                             WorkspaceRosterStore *roster)
    : workspaceId(std::move(id))
    , fetchThread([client = &api](QString ws, QString root) {
        return DeliveryBindings::threadEvents(client, std::move(ws), std::move(root));
    })
    , briefReads(briefReadsOf(api, workspaceId))
    , fetchArtifactText([client = &api](QString ws, QString objectId) {
        return DeliveryBindings::artifactText(client, std::move(ws), std::move(objectId));
    })
    , uploadArtifact([discussion = std::make_shared<DiscussionService>(api)](
                         QString ws, QString fileName, QString mime, QByteArray bytes) {
        // `discussion` is copied into the coroutine and not moved, so the callback can be called
        // again and each upload keeps the service alive until it ends.
        return uploadedArtifact(discussion, std::move(ws), std::move(fileName), std::move(mime),
                                std::move(bytes));
    })
    , directory(directoryReadsOf(api, workspaceId, roster))
{ }
