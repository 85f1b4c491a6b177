// Task cards created on the board, and objects attached to work packages.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

namespace LocalCloud {

namespace {

// Turns the request body into a card on the TaskBoard and answers 201 with the stored task. The
// title, metadata and weight checks come before create(), so a refused request leaves no card
// behind.
HttpResponse createTask(CloudState &state, const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
{
    // When jsonBody() yields nothing, an empty object takes its place, so such a request ends in
    // the "title is required." answer below.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString title = body.value(QStringLiteral("title")).toString().trimmed();
    // The title is trimmed first, so one made of spaces alone is refused as well.
    if (title.isEmpty())
        return badRequest(request, QStringLiteral("title is required."));
    // Announced as the key's agent, else as the person.
    TaskBoard::NewCard card {title,
                             body.value(QStringLiteral("summary")).toString().trimmed(),
                             body.value(QStringLiteral("due_date")),
                             caller.keyAgentId.value_or(QStringLiteral("manual")),
                             caller.keyAgentId.value_or(caller.userId),
                             body.value(QStringLiteral("ingest_hold"))};
    card.assigneeAgentId = body.value(QStringLiteral("assignee_agent_id")).toString().trimmed();
    const QJsonValue metadata = body.value(QStringLiteral("metadata"));
    // An absent or null metadata passes and becomes an empty object below; an array, text or
    // number is refused instead of being quietly dropped.
    if (!metadata.isUndefined() && !metadata.isNull() && !metadata.isObject())
        return badRequest(request, QStringLiteral("metadata must be an object."));
    card.metadata = metadata.toObject();
    // What the card holds of the body (its summary is the title when it has none).
    if (weighsTooMuch(
            {{QStringLiteral("title"), card.title},
             {QStringLiteral("summary"), card.summary.isEmpty() ? card.title : card.summary},
             {QStringLiteral("ingest_hold"), card.ingestHold},
             {QStringLiteral("metadata"), card.metadata}}))
        return tooHeavy(request, QStringLiteral("card"));
    const QJsonObject task = state.area<TaskBoard>().create(state, workspace.id, card);
    return ok(request, task, {}, 201);
}

// Links an existing object to a room and answers 201 with the new edge. The room is checked before
// the body, so an unknown room gives 404 even when the body is incomplete.
HttpResponse attach(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    BoardObjects &board = state.area<BoardObjects>();
    const QString roomId = request.param(QStringLiteral("id"));
    // workPackage() is asked rather than object(), so the id of a board object that is no room is
    // refused here.
    if (!board.workPackage(workspace.id, roomId))
        return notFound(request, QStringLiteral("No such work package."));
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString target = body.value(QStringLiteral("target_object_id")).toString();
    const QString edgeType = body.value(QStringLiteral("edge_type")).toString();
    if (target.isEmpty() || edgeType.isEmpty())
        return badRequest(request, QStringLiteral("target_object_id and edge_type are required."));
    // Cards, rooms and the workspace's other objects (files, defects) may be linked.
    if (!board.object(workspace.id, target) && !state.area<TaskBoard>().task(workspace.id, target)
        && !state.area<MemoryObjects>().find(workspace.id, target))
        return notFound(request, QStringLiteral("No such object."));
    const QJsonValue metadata = body.value(QStringLiteral("metadata"));
    // Metadata is passed on when it is an object. Absent, null or of another kind, it goes in as
    // nullopt and the edge is still made, unlike createTask, which refuses the wrong kind.
    const QJsonObject edge
        = board.attach(state, workspace.id, roomId, target, edgeType,
                       metadata.isObject() ? std::optional(metadata.toObject()) : std::nullopt);
    return ok(request, edge, {}, 201);
}

} // namespace

void registerBoardRoutes(LocalCloudServer &server)
{
    // A card and its link to a room are what an agent's runtime retries after a restart.
    addWorkspaceRoute(server, "POST", QStringLiteral("/tasks"), createTask, {},
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages/{id}/attach"), attach, {},
                      Replays::AcrossRuns);
}

} // namespace LocalCloud
