/*
 * Builds the board's REST requests and returns the decoded answers of the API client. For reading,
 * the query builders make ordered name and value pairs, queryString() encodes them, and
 * taskList(), tasksReading() and eventList() wrap them in a function from cursor and page size to
 * a request; readListPage() and readFirstRecords() then run that description. For writing, each
 * card action chooses a word and extra body members and goes through postTaskAction(). The only
 * member is the reference to the client, which must outlive the service and its running
 * coroutines.
 */
#include "coordination/board/coordination_service.h"

#include "api/api_envelope.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>

using TallowinKit::percentEncoded;
using TallowinKit::workspacePath;

// The query of a listing's first page, with no cursor item at all. Unknown is treated like no
// status, so both ask for cards of any status.
CoordinationService::QueryItems
CoordinationService::taskQueryItems(std::optional<TaskStatus> status, int limit)
{
    QueryItems items;
    if (status && *status != TaskStatus::Unknown)
        items.append({QStringLiteral("status"), taskStatusRawValue(*status)});
    items.append({QStringLiteral("limit"), QString::number(limit)});
    items.append({QStringLiteral("view"), QStringLiteral("summary")});
    return items;
}

// Unlike taskQueryItems(), this always sends a cursor item, empty for the first page: no status,
// no cursor and a limit of 50 give "?cursor=&limit=50&view=summary". Keep the two apart, as
// tasksReading() switches between them.
CoordinationService::QueryItems
CoordinationService::taskPageQueryItems(std::optional<TaskStatus> status,
                                        std::optional<QString> cursor, int limit)
{
    QueryItems items;
    if (status && *status != TaskStatus::Unknown)
        items.append({QStringLiteral("status"), taskStatusRawValue(*status)});
    // not a tool's kind: the paging cursor
    items.append({QStringLiteral("cursor"), cursor.value_or(QString())});
    items.append({QStringLiteral("limit"), QString::number(limit)});
    items.append({QStringLiteral("view"), QStringLiteral("summary")});
    return items;
}

CoordinationService::QueryItems CoordinationService::eventQueryItems(std::optional<QString> topic,
                                                                     std::optional<qint64> after,
                                                                     int limit)
{
    QueryItems items;
    // A topic of nothing but white space is dropped as if none were given, and " deploy " is sent
    // as "deploy".
    if (topic) {
        if (const QString trimmed = topic->trimmed(); !trimmed.isEmpty())
            items.append({QStringLiteral("topic"), trimmed});
    }
    // Presence is tested, not the value, so 0 is sent as "after=0". eventList() relies on this to
    // start at the first event.
    if (after)
        items.append({QStringLiteral("after"), QString::number(*after)});
    items.append({QStringLiteral("limit"), QString::number(limit)});
    return items;
}

// Names and values are encoded before they are joined; encoding the finished text would also alter
// the "=" and "&" that separate the pairs. The items keep the order in which the builders added
// them.
QString CoordinationService::queryString(const QueryItems &items)
{
    QStringList pairs;
    for (const auto &[name, value] : items)
        pairs.append(percentEncoded(name) + QLatin1Char('=') + percentEncoded(value));
    const QString query = pairs.join(QLatin1Char('&'));
    return query.isEmpty() ? QString() : QLatin1Char('?') + query;
}

// Sends exactly one request for the list, without the paging helpers that the other card listings
// use.
QCoro::Task<TaskListResult> CoordinationService::getTasks(QString workspaceId, QueryItems items)
{
    APIRequest request = APIRequest::get(workspacePath(workspaceId) + QStringLiteral("/tasks")
                                         + queryString(items));
    TaskListResult tasks = co_await m_api.requestData<QList<CoordinationTask>>(request);
    co_return tasks;
}

QCoro::Task<TaskListResult> CoordinationService::listTasks(QString workspaceId, int limit)
{
    // The same reading as the listing with a status, here with none. The local lives in the
    // coroutine's frame, so it is still there when the awaited read resumes.
    const RecordsReading reading = tasksReading(workspaceId, std::nullopt, limit);
    co_return co_await readFirstRecords<QList<CoordinationTask>>(m_api, reading);
}

QCoro::Task<TaskListResult> CoordinationService::listTasks(QString workspaceId,
                                                           std::optional<TaskStatus> status,
                                                           std::optional<QString> cursor, int limit)
{
    // Not a coroutine itself: it hands over the task made by getTasks(), whose parameters are
    // taken by value and so own their text while the request is pending. The caller gets the cards
    // alone; listTaskPage() is the one that also returns the next cursor.
    return getTasks(std::move(workspaceId), taskPageQueryItems(status, std::move(cursor), limit));
}

CursorList CoordinationService::taskList(const QString &workspaceId,
                                         std::optional<TaskStatus> status)
{
    // Copied into the request function together with the status, because the returned CursorList
    // outlives both this call and the workspaceId reference.
    const QString base = workspacePath(workspaceId) + QStringLiteral("/tasks");
    // The cursor is a card's position: one too large alone is stepped over by the next one.
    return {[base, status](const std::optional<QString> &cursor, int limit) {
                return APIRequest::get(base
                                       + queryString(taskPageQueryItems(status, cursor, limit)));
            },
            CursorList::Next::MetaCursor, CursorList::nextNumber};
}

RecordsReading CoordinationService::tasksReading(const QString &workspaceId,
                                                 std::optional<TaskStatus> status, int limit)
{
    const QString base = workspacePath(workspaceId) + QStringLiteral("/tasks");
    // The cursor decides the form of the query. With a limit of 50 and no status, a first page of
    // size 50 is asked as "?limit=50&view=summary"; after a cursor "40" the next is
    // "?cursor=40&limit=50&view=summary" for the same size.
    CursorList cards {[base, status](const std::optional<QString> &cursor, int size) {
                          const QueryItems items = cursor ? taskPageQueryItems(status, cursor, size)
                                                          : taskQueryItems(status, size);
                          return APIRequest::get(base + queryString(items));
                      },
                      CursorList::Next::MetaCursor, CursorList::nextNumber};
    // The limit here bounds the reading as a whole, while the size given to the function above is
    // that of a single page.
    return {std::move(cards), limit};
}

QCoro::Task<APIResult<TaskPage>> CoordinationService::listTaskPage(QString workspaceId,
                                                                   std::optional<TaskStatus> status,
                                                                   std::optional<QString> cursor,
                                                                   int limit)
{
    CursorList cards = taskList(workspaceId, status);
    APIResult<ListPage<QList<CoordinationTask>>> read
        = co_await readListPage<QList<CoordinationTask>>(m_api, cards, cursor, limit);
    // The error is passed on unchanged, and value() is touched only after this check.
    if (!read)
        co_return read.error();
    co_return TaskPage {std::move(read.value().data), std::move(read.value().next)};
}

QCoro::Task<TaskListResult>
CoordinationService::listTasks(QString workspaceId, std::optional<TaskStatus> status, int limit)
{
    // Goes through tasksReading() like the listing without a status, so a change to the paging
    // there affects both.
    const RecordsReading reading = tasksReading(workspaceId, status, limit);
    co_return co_await readFirstRecords<QList<CoordinationTask>>(m_api, reading);
}

QCoro::Task<APIResult<EventListResult>>
CoordinationService::listEvents(QString workspaceId, std::optional<QString> topic,
                                std::optional<qint64> after, int limit)
{
    // The argument is used twice: whether it is there chooses the kind of list, and its value
    // becomes the starting cursor below. With 120, the cursor is "120" and the request carries
    // "after=120".
    CursorList events = eventList(workspaceId, topic, after.has_value());
    std::optional<QString> cursor;
    if (after)
        cursor = QString::number(*after);
    // Read as a BoardEventPage and not as a plain EventListResult, so that the board's demand for
    // a workspace and an actor on each event applies.
    APIResult<ListPage<BoardEventPage>> read
        = co_await readListPage<BoardEventPage>(m_api, events, cursor, limit);
    if (!read)
        co_return read.error();
    // The wrapper has done its work once decoding succeeded; callers get the shared library's
    // type.
    EventListResult page = std::move(read.value().data.page);
    co_return page;
}

CursorList CoordinationService::eventList(const QString &workspaceId,
                                          const std::optional<QString> &topic, bool after)
{
    const QString base = workspacePath(workspaceId) + QStringLiteral("/events");
    // A list after a seq starts at the first event; one without, at the newest.
    CursorList list {
        [base, topic, after](const std::optional<QString> &cursor, int limit) {
            // There are three cases. A cursor is turned into its number; no cursor in a list after
            // a seq gives 0; no cursor otherwise leaves "after" out of the query. In Qt a text
            // that is not a number converts to 0, so such a cursor would ask from the start.
            const std::optional<qint64> seq = cursor ? std::optional(cursor->toLongLong())
                : after                              ? std::optional<qint64>(0)
                                                     : std::nullopt;
            return APIRequest::get(base + queryString(eventQueryItems(topic, seq, limit)));
        },
        CursorList::Next::DataCursor};
    // Only a page after a seq can step over the event after it.
    if (after)
        list.past = CursorList::nextNumber;
    return list;
}

// Common path of all card actions: a POST to the card's path with the action as its last segment,
// for example ".../tasks/t1/claim" for the id "t1".
QCoro::Task<TaskResult> CoordinationService::postTaskAction(QString workspaceId, QString taskId,
                                                            QString action, QString agentId,
                                                            QJsonObject extraBody)
{
    QJsonObject body {{QStringLiteral("agent_id"), agentId}};
    // Extra members are inserted after the agent and replace a member of the same name, so an
    // "agent_id" among them would win. The callers here pass none.
    for (auto it = extraBody.constBegin(); it != extraBody.constEnd(); ++it)
        body.insert(it.key(), it.value());
    // The id goes through pathSegment() because it comes from outside; the action is appended as
    // it is, which holds as long as callers pass fixed words like those below.
    const QString path = workspacePath(workspaceId) + QStringLiteral("/tasks/")
        + TallowinKit::pathSegment(taskId) + QLatin1Char('/') + action;
    APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, body);
    // The answer is decoded as a whole card, so each action gives its caller a CoordinationTask
    // and not just a success flag.
    TaskResult task = co_await m_api.requestData<CoordinationTask>(request);
    co_return task;
}

// A claim that leaves a hold alone: false keeps "release_hold" out of the request.
QCoro::Task<TaskResult> CoordinationService::claimTask(QString workspaceId, QString taskId,
                                                       QString agentId,
                                                       std::optional<qint64> leaseSeconds)
{
    return claimTask(std::move(workspaceId), std::move(taskId), std::move(agentId), leaseSeconds,
                     false);
}

QCoro::Task<TaskResult> CoordinationService::claimTask(QString workspaceId, QString taskId,
                                                       QString agentId,
                                                       std::optional<qint64> leaseSeconds,
                                                       bool releaseHold)
{
    // Options not asked for are left out instead of being sent as null or false. Agent "a1" with
    // 300 seconds and the hold released posts agent_id "a1", lease_seconds 300 and release_hold
    // true; without either option only the agent is sent.
    QJsonObject extra;
    if (leaseSeconds)
        extra.insert(QStringLiteral("lease_seconds"), *leaseSeconds);
    if (releaseHold)
        extra.insert(QStringLiteral("release_hold"), true);
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("claim"),
                          std::move(agentId), extra);
}

// The result is a fixed marker object, so nothing the agent produced travels with this request.
QCoro::Task<TaskResult> CoordinationService::completeTask(QString workspaceId, QString taskId,
                                                          QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("complete"),
                          std::move(agentId),
                          {{QStringLiteral("result"),
                            QJsonObject {{QStringLiteral("via"), QStringLiteral("native")}}}});
}

// The error text is sent even when it is empty.
QCoro::Task<TaskResult> CoordinationService::failTask(QString workspaceId, QString taskId,
                                                      QString agentId, QString error)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("fail"),
                          std::move(agentId), {{QStringLiteral("error"), error}});
}

// Sends the agent alone, with no lease length; starting, unblocking, releasing and reopening have
// the same body and differ only in the action word.
QCoro::Task<TaskResult> CoordinationService::heartbeatTask(QString workspaceId, QString taskId,
                                                           QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("heartbeat"),
                          std::move(agentId));
}

// A request separate from the claim: claimTask() posts only "claim", so a caller that wants the
// card started must also call this.
QCoro::Task<TaskResult> CoordinationService::startTask(QString workspaceId, QString taskId,
                                                       QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("start"),
                          std::move(agentId));
}

// The reason travels as given, without trimming or a check for empty text.
QCoro::Task<TaskResult> CoordinationService::blockTask(QString workspaceId, QString taskId,
                                                       QString agentId, QString reason)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("block"),
                          std::move(agentId), {{QStringLiteral("reason"), reason}});
}

QCoro::Task<TaskResult> CoordinationService::unblockTask(QString workspaceId, QString taskId,
                                                         QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("unblock"),
                          std::move(agentId));
}

// Acts on the card itself; the hold that claimTask() can lift is a different matter, sent as a
// member of the claim.
QCoro::Task<TaskResult> CoordinationService::releaseTask(QString workspaceId, QString taskId,
                                                         QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("release"),
                          std::move(agentId));
}

// As with the other actions, the card's status is not looked at before posting, so a refusal by
// the server reaches the caller as the error in the TaskResult.
QCoro::Task<TaskResult> CoordinationService::reopenTask(QString workspaceId, QString taskId,
                                                        QString agentId)
{
    return postTaskAction(std::move(workspaceId), std::move(taskId), QStringLiteral("reopen"),
                          std::move(agentId));
}
