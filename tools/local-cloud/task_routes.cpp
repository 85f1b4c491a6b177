#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

HttpResponse listTasks(CloudState &state, const HttpRequest &request, const Caller &,
                       const Workspace &workspace)
{
    const std::optional<QString> status = request.queryValue(QStringLiteral("status"));
    bool limitOk = true;
    const int limit = request.queryValue(QStringLiteral("limit"))
                          .value_or(QStringLiteral("50"))
                          .toInt(&limitOk);
    if (!limitOk || limit < 1)
        return badRequest(request, QStringLiteral("\"limit\" must be a positive number."));
    // The cards as listed are their summary view, the only one there is.
    if (const std::optional<QString> view = request.queryValue(QStringLiteral("view"));
        view && *view != QStringLiteral("summary"))
        return badRequest(request, QStringLiteral("\"view\" can only be \"summary\"."));
    // The cursor is the position after the last card of the previous page.
    bool cursorOk = true;
    const QString cursorText = request.queryValue(QStringLiteral("cursor")).value_or(QString());
    const int start = cursorText.isEmpty() ? 0 : cursorText.toInt(&cursorOk);
    if (!cursorOk || start < 0)
        return badRequest(request, QStringLiteral("Unknown cursor."));

    // The cards that match, in the board's order: a room's own cards, a status's from the
    // board's index, or every card; the page is cut from those alone.
    TaskBoard &board = state.area<TaskBoard>();
    board.sweepExpiredLeases(state, workspace.id);
    const std::optional<QString> room = request.queryValue(QStringLiteral("room"));
    std::optional<QStringList> among;
    if (room && !room->isEmpty()) {
        among.emplace();
        for (const QJsonObject *edge : state.area<BoardObjects>().edgesFrom(workspace.id, *room))
            among->append(edge->value(QLatin1String("target")).toString());
    }
    const bool byStatus = status && !status->isEmpty();
    const TaskBoard::Page found
        = board.page(workspace.id, byStatus ? status : std::nullopt, among, start, limit);
    QJsonArray page;
    for (const QJsonObject &card : found.cards)
        page.append(card);
    QJsonObject meta {{QStringLiteral("workspace_id"), workspace.id}};
    if (found.more)
        meta.insert(QStringLiteral("next_cursor"), QString::number(start + page.size()));
    return ok(request, page, meta);
}

HttpResponse act(CloudState &state, const HttpRequest &request, const Caller &,
                 const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject {});
    const TaskBoard::Outcome outcome
        = state.area<TaskBoard>().act(state, workspace.id, request.param(QStringLiteral("task")),
                                      request.param(QStringLiteral("verb")),
                                      body.value(QLatin1String("agent_id")).toString(), body);
    if (outcome.refusal)
        return failure(request, outcome.refusal->status, outcome.refusal->code,
                       outcome.refusal->message);
    return ok(request, *outcome.task, {{QStringLiteral("workspace_id"), workspace.id}});
}

} // namespace

void registerTaskRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    // Expired leases go back to the board before anyone reads the board or the log.
    state.area<EventLog>().catchUps.append([](CloudState &cloud, const QString &workspaceId) {
        cloud.area<TaskBoard>().sweepExpiredLeases(cloud, workspaceId);
    });
    addWorkspaceRoute(server, "GET", QStringLiteral("/tasks"), listTasks);
    addWorkspaceRoute(server, "POST", QStringLiteral("/tasks/{task}/{verb}"), act, {},
                      Replays::AcrossRuns);
}

} // namespace LocalCloud
