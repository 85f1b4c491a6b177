// Deleting a room (the workspace owner's alone) and clearing a room or a board, each reporting
// what it removed: a room takes its child boards with it, every card it contains and its
// conversation.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

namespace LocalCloud {

namespace {

QJsonObject counts(const BoardObjects::Removed &removed)
{
    return {{QStringLiteral("tasks"), removed.tasks},
            {QStringLiteral("edges"), removed.edges},
            {QStringLiteral("events"), removed.events}};
}

// Every child board of the room goes whole, each counted as a board.
void removeChildBoards(CloudState &state, const QString &ws, const QString &id,
                       BoardObjects::Removed &removed)
{
    BoardObjects &board = state.area<BoardObjects>();
    for (const QString &child : board.childBoardIds(ws, id)) {
        board.removeWorkPackage(state, ws, child, removed);
        ++removed.boards;
    }
}

HttpResponse deleteRoom(CloudState &state, const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
{
    if (state.roleOf(workspace, caller.userId) != QLatin1String("owner"))
        return forbidden(request);
    BoardObjects &board = state.area<BoardObjects>();
    const QString id = request.param(QStringLiteral("room"));
    if (!board.workPackage(workspace.id, id))
        return notFound(request, QStringLiteral("No such room."));
    BoardObjects::Removed removed;
    removeChildBoards(state, workspace.id, id, removed);
    board.removeWorkPackage(state, workspace.id, id, removed);
    QJsonObject reply = counts(removed);
    reply.insert(QStringLiteral("deleted"), true);
    reply.insert(QStringLiteral("boards"), removed.boards);
    announceWorkPackage(state, workspace.id, QStringLiteral("work_package.deleted"), id, reply,
                        caller.keyAgentId.value_or(QStringLiteral("manual")));
    return ok(request, reply);
}

// "room": the conversation, every child board and every card go, the room stays; "board": the
// board's conversation and cards go, the board stays.
HttpResponse clearRoomOrBoard(CloudState &state, const HttpRequest &request, const Caller &caller,
                              const Workspace &workspace)
{
    BoardObjects &board = state.area<BoardObjects>();
    const QString id = request.param(QStringLiteral("id"));
    if (!board.workPackage(workspace.id, id))
        return notFound(request, QStringLiteral("No such room."));
    const QString kind
        = request.jsonBody().value_or(QJsonObject()).value(QStringLiteral("kind")).toString();
    if (kind != QLatin1String("room") && kind != QLatin1String("board"))
        return badRequest(request, QStringLiteral("kind is \"room\" or \"board\"."));
    BoardObjects::Removed removed;
    if (kind == QLatin1String("room"))
        removeChildBoards(state, workspace.id, id, removed);
    board.removeCards(state, workspace.id, id, removed);
    board.removeConversation(state, workspace.id, id, removed);
    QJsonObject reply = counts(removed);
    reply.insert(QStringLiteral("cleared"), removed.any());
    if (kind == QLatin1String("room"))
        reply.insert(QStringLiteral("boards"), removed.boards);
    QJsonObject payload = reply;
    payload.insert(QStringLiteral("kind"), kind);
    announceWorkPackage(state, workspace.id, QStringLiteral("work_package.cleared"), id, payload,
                        caller.keyAgentId.value_or(QStringLiteral("manual")));
    return ok(request, reply);
}

} // namespace

void registerWorkPackageRemovalRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "DELETE", QStringLiteral("/work-packages/{room}"), deleteRoom);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages/{id}/clear"),
                      clearRoomOrBoard);
}

} // namespace LocalCloud
