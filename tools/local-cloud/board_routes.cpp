// Task cards created on the board, and objects attached to work packages.
#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

namespace LocalCloud {

namespace {

HttpResponse createTask(CloudState &state, const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString title = body.value(QStringLiteral("title")).toString().trimmed();
    if (title.isEmpty())
        return badRequest(request, QStringLiteral("title is required."));
    // Announced as the key's agent, else as the person.
    const QJsonObject task = state.area<TaskBoard>().create(
        state, workspace.id,
        {title, body.value(QStringLiteral("summary")).toString().trimmed(),
         body.value(QStringLiteral("due_date")),
         caller.keyAgentId.value_or(QStringLiteral("manual")),
         caller.keyAgentId.value_or(caller.userId), body.value(QStringLiteral("ingest_hold"))});
    return ok(request, task, {}, 201);
}

HttpResponse attach(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    BoardObjects &board = state.area<BoardObjects>();
    const QString roomId = request.param(QStringLiteral("id"));
    const QJsonObject *room = board.object(workspace.id, roomId);
    if (!room || room->value(QStringLiteral("type")).toString() != QStringLiteral("work_package"))
        return notFound(request, QStringLiteral("No such work package."));
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString target = body.value(QStringLiteral("target_object_id")).toString();
    const QString edgeType = body.value(QStringLiteral("edge_type")).toString();
    if (target.isEmpty() || edgeType.isEmpty())
        return badRequest(request, QStringLiteral("target_object_id and edge_type are required."));
    if (!board.object(workspace.id, target) && !state.area<TaskBoard>().task(workspace.id, target))
        return notFound(request, QStringLiteral("No such object."));
    QJsonObject edge {{QStringLiteral("id"), state.newId(QStringLiteral("edge_"))},
                      {QStringLiteral("source"), roomId},
                      {QStringLiteral("target"), target},
                      {QStringLiteral("type"), edgeType},
                      {QStringLiteral("created_at"), state.timestamp()}};
    if (body.value(QStringLiteral("metadata")).isObject())
        edge.insert(QStringLiteral("metadata"), body.value(QStringLiteral("metadata")));
    board.edges[workspace.id].append(edge);
    return ok(request, edge, {}, 201);
}

} // namespace

QJsonObject BoardObjects::createWorkPackage(CloudState &state, const QString &workspaceId,
                                            const NewWorkPackage &room)
{
    QJsonObject content {{QStringLiteral("objective"), room.objective},
                         {QStringLiteral("status"), QStringLiteral("active")}};
    if (room.acceptanceCriteria)
        content.insert(QStringLiteral("acceptance_criteria"), *room.acceptanceCriteria);
    if (!room.name.isEmpty())
        content.insert(QStringLiteral("name"), room.name);
    const QString now = state.timestamp();
    const QJsonObject package {
        {QStringLiteral("id"), state.newId(QStringLiteral("obj_"))},
        {QStringLiteral("workspace_id"), workspaceId},
        {QStringLiteral("type"), QStringLiteral("work_package")},
        {QStringLiteral("title"), room.name.isEmpty() ? room.objective : room.name},
        {QStringLiteral("content"), content},
        {QStringLiteral("metadata"), QJsonObject()},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now}};
    objects[workspaceId].append(package);
    return package;
}

QJsonObject BoardObjects::addWorkPackage(CloudState &state, const QString &workspaceId,
                                         const QString &objective)
{
    const QJsonObject room = createWorkPackage(state, workspaceId, {objective, {}, std::nullopt});
    const QString id = room.value(QStringLiteral("id")).toString();
    EventLog::NewEvent event;
    event.topic = QStringLiteral("work_package");
    event.type = QStringLiteral("work_package.created");
    event.payload = QJsonObject {{QStringLiteral("work_package_id"), id}};
    event.subjectObjectId = id;
    event.source = QStringLiteral("manual");
    event.actorId = QStringLiteral("manual");
    state.area<EventLog>().append(state, workspaceId, std::move(event));
    return room;
}

const QJsonObject *BoardObjects::object(const QString &workspaceId, const QString &id) const
{
    const auto workspace = objects.constFind(workspaceId);
    if (workspace == objects.constEnd())
        return nullptr;
    for (const QJsonObject &object : *workspace) {
        if (object.value(QLatin1String("id")).toString() == id)
            return &object;
    }
    return nullptr;
}

void registerBoardRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "POST", QStringLiteral("/tasks"), createTask);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages/{id}/attach"), attach);
}

} // namespace LocalCloud
