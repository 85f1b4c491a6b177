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

    // The places of the cards that match, in the board's order: a room's own cards, a
    // status's from the board's index, or every card; the page is cut from those alone.
    TaskBoard &board = state.area<TaskBoard>();
    const QList<QJsonObject> &cards = board.tasks(state, workspace.id);
    const bool byStatus = status && !status->isEmpty();
    const std::optional<QString> room = request.queryValue(QStringLiteral("room"));
    QList<qsizetype> places;
    qsizetype matching = cards.size();
    if (room && !room->isEmpty()) {
        for (const QJsonObject *edge : state.area<BoardObjects>().edgesFrom(workspace.id, *room)) {
            const qsizetype place
                = board.placeOf(workspace.id, edge->value(QLatin1String("target")).toString());
            if (place >= 0 && !places.contains(place))
                places.append(place);
        }
        std::sort(places.begin(), places.end());
        if (byStatus)
            places.removeIf([&](qsizetype place) {
                return cards.at(place)
                           .value(QLatin1String("content"))
                           .toObject()
                           .value(QLatin1String("status"))
                           .toString()
                    != *status;
            });
        matching = places.size();
    } else if (byStatus) {
        places = board.placesWithStatus(workspace.id, *status);
        matching = places.size();
    }
    const bool all = !(room && !room->isEmpty()) && !byStatus;
    QJsonArray page;
    for (qsizetype i = start; i < matching && page.size() < limit; ++i)
        page.append(cards.at(all ? i : places.at(i)));
    QJsonObject meta {{QStringLiteral("workspace_id"), workspace.id}};
    if (start + page.size() < matching)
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
