#include "delivery_bindings.h"

#include "api/api_client.h"
#include "coordination/board/coordination_records.h"
#include "coordination/supervision/board_scope.h"
#include "discussion/orchestration_service.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using TallowinKit::CoordinationEvent;
using TallowinKit::EventListResult;

namespace {

QString roomEventsPath(const QString &workspaceId, const QString &roomId, qint64 after, bool latest)
{
    QStringList items;
    if (const QString room = roomId.trimmed(); !room.isEmpty())
        items << QStringLiteral("subject_object_id=") + TallowinKit::percentEncoded(room);
    items << QStringLiteral("topic=agent.message");
    items << (latest ? QStringLiteral("latest=1")
                     : QStringLiteral("after=") + QString::number(after));
    items << QStringLiteral("limit=") + QString::number(DeliveryBindings::roomEventsPage);
    return TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events?")
        + items.join(QLatin1Char('&'));
}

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
        = co_await orchestration->decisionsForRoom(std::move(workspaceId), std::move(room));
    if (!read)
        co_return std::nullopt;
    co_return read.value();
}

QCoro::Task<std::optional<QString>> listedTasks(APIClient *api, QString workspaceId,
                                                std::optional<QString> status, int limit,
                                                std::optional<QString> room)
{
    co_return co_await DeliveryBindings::listTasks(api, std::move(workspaceId), std::move(status),
                                                   limit, std::move(room));
}

} // namespace

namespace DeliveryBindings {

QCoro::Task<std::optional<QList<CoordinationEvent>>>
roomEvents(APIClient *api, QString workspaceId, QString roomId, qint64 after, bool latest)
{
    APIResult<EventListResult> page = co_await api->requestData<EventListResult>(
        APIRequest::get(roomEventsPath(workspaceId, roomId, after, latest)));
    if (!page)
        co_return std::nullopt;
    if (latest || page.value().events.size() < roomEventsPage)
        co_return page.value().events;
    APIResult<EventListResult> newest = co_await api->requestData<EventListResult>(
        APIRequest::get(roomEventsPath(workspaceId, roomId, after, true)));
    if (!newest)
        co_return std::nullopt;
    co_return newest.value().events;
}

QCoro::Task<QList<CoordinationEvent>> threadEvents(APIClient *api, QString workspaceId,
                                                   QString rootId)
{
    QStringList items {QStringLiteral("topic=agent.message")};
    if (const QString root = rootId.trimmed(); !root.isEmpty())
        items << QStringLiteral("parent_id=") + TallowinKit::percentEncoded(root)
              << QStringLiteral("include_root=1");
    items << QStringLiteral("after=0") << QStringLiteral("limit=200");
    const QString path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/events?")
        + items.join(QLatin1Char('&'));
    APIResult<EventListResult> page
        = co_await api->requestData<EventListResult>(APIRequest::get(path));
    if (!page)
        co_return QList<CoordinationEvent>();
    co_return page.value().events;
}

QCoro::Task<QString> listTasks(APIClient *api, QString workspaceId, std::optional<QString> status,
                               int limit, std::optional<QString> room)
{
    const int rows = std::clamp(limit, 1, 50);
    QString path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/tasks?limit=")
        + QString::number(rows) + QStringLiteral("&view=summary");
    if (status && !status->isEmpty())
        path += QStringLiteral("&status=") + *status;
    if (const std::optional<QString> board = BoardScope::roomID(room))
        path += QStringLiteral("&room=") + TallowinKit::percentEncoded(*board);
    const APIResult<QList<CoordinationTask>> listed
        = co_await api->requestData<QList<CoordinationTask>>(APIRequest::get(path));
    if (!listed)
        co_return QStringLiteral(R"({"error":"task list failed"})");
    QJsonArray tasks;
    for (const CoordinationTask &task : listed.value()) {
        if (tasks.size() >= rows)
            break;
        if (!task.content.isHeld)
            tasks.append(taskRow(task));
    }
    co_return QString::fromUtf8(QJsonDocument(QJsonObject {{QStringLiteral("tasks"), tasks}})
                                    .toJson(QJsonDocument::Compact));
}

RoomBriefSessions::Sources briefSources(APIClient &api, QString workspaceId)
{
    APIClient *client = &api;
    RoomBriefSessions::Sources sources;
    sources.roomEvents = [client](QString ws, QString room, std::optional<qint64> after) {
        return roomEvents(client, std::move(ws), std::move(room), after.value_or(0), !after);
    };
    auto orchestration = std::make_shared<OrchestrationService>(api);
    sources.decisions = [orchestration](QString ws, QString room) {
        return roomDecisions(orchestration, std::move(ws), std::move(room));
    };
    sources.listTasks = [client, workspaceId](std::optional<QString> status, int limit,
                                              std::optional<QString> room) {
        return listedTasks(client, workspaceId, std::move(status), limit, std::move(room));
    };
    return sources;
}

} // namespace DeliveryBindings
