// Rooms as work packages: create, list with the task roll-up counted from linked cards, and detail
// with each link's live task state from the task board.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

const QString taskType = QStringLiteral("task");
const QString workPackageType = QStringLiteral("work_package");

QString holderOf(const QJsonObject &task)
{
    return task.value(QStringLiteral("metadata"))
        .toObject()
        .value(QStringLiteral("claim"))
        .toObject()
        .value(QStringLiteral("agent_id"))
        .toString();
}

// The task state a link carries.
QJsonObject taskState(const QJsonObject &task)
{
    const QJsonObject content = task.value(QStringLiteral("content")).toObject();
    QJsonObject state {{QStringLiteral("status"), content.value(QStringLiteral("status"))},
                       {QStringLiteral("reclaim_count"),
                        content.value(QStringLiteral("reclaim_count")).toInteger()},
                       {QStringLiteral("updated_at"), task.value(QStringLiteral("updated_at"))}};
    const QString holder = holderOf(task);
    if (!holder.isEmpty())
        state.insert(QStringLiteral("agent_id"), holder);
    for (const char *key : {"blocker_reason", "due_date", "step"}) {
        const QJsonValue value = content.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            state.insert(QLatin1String(key), value);
    }
    return state;
}

class WorkPackageRoutes
{
public:
    explicit WorkPackageRoutes(LocalCloudServer &server)
        : m_state(server.state())
    { }

    BoardObjects &board() { return m_state.area<BoardObjects>(); }
    QList<QJsonObject> &edges(const QString &ws) { return board().edges[ws]; }

    // A linked object as it stands now: cards from the task board, the rest from the board
    // objects. The caller sweeps expired leases once per request first.
    std::optional<QJsonObject> target(const QString &ws, const QString &id)
    {
        if (const QJsonObject *task = m_state.area<TaskBoard>().task(ws, id))
            return *task;
        if (const QJsonObject *object = board().object(ws, id))
            return *object;
        return std::nullopt;
    }

    const QJsonObject *package(const QString &ws, const QString &id)
    {
        const QJsonObject *object = board().object(ws, id);
        return object && object->value(QStringLiteral("type")).toString() == workPackageType
            ? object
            : nullptr;
    }

    HttpResponse create(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QString &ws = workspace.id;
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString objective = body.value(QStringLiteral("objective")).toString().trimmed();
        if (objective.isEmpty())
            return badRequest(request, QStringLiteral("A room needs an objective."));
        const QJsonObject room = board().createWorkPackage(
            m_state, ws,
            {objective, body.value(QStringLiteral("name")).toString(),
             body.value(QStringLiteral("acceptance_criteria")).toArray()});
        return ok(request, room, {}, 201);
    }

    QJsonObject rollup(const QString &ws, const QString &packageId)
    {
        qint64 total = 0, done = 0, active = 0, blocked = 0, failed = 0, unassigned = 0;
        QJsonArray agentIds;
        QJsonObject byStatus;
        for (const QJsonObject &edge : edges(ws)) {
            const std::optional<QJsonObject> task = edge.value("source").toString() == packageId
                ? target(ws, edge.value("target").toString())
                : std::nullopt;
            if (!task || task->value(QStringLiteral("type")).toString() != taskType)
                continue;
            const QString status
                = task->value(QStringLiteral("content")).toObject().value("status").toString();
            const QString holder = holderOf(*task);
            ++total;
            done += status == QStringLiteral("completed");
            active += status == QStringLiteral("claimed") || status == QStringLiteral("running");
            blocked += status == QStringLiteral("blocked");
            failed += status == QStringLiteral("failed");
            unassigned += holder.isEmpty() && status != QStringLiteral("completed");
            if (!holder.isEmpty() && !agentIds.contains(holder))
                agentIds.append(holder);
            byStatus.insert(status, byStatus.value(status).toInteger() + 1);
        }
        return {{QStringLiteral("total"), total},        {QStringLiteral("done"), done},
                {QStringLiteral("active"), active},      {QStringLiteral("blocked"), blocked},
                {QStringLiteral("failed"), failed},      {QStringLiteral("unassigned"), unassigned},
                {QStringLiteral("agent_ids"), agentIds}, {QStringLiteral("by_status"), byStatus}};
    }

    HttpResponse list(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QString &ws = workspace.id;
        bool okLimit = true;
        const qint64 limit
            = request.queryValue(QStringLiteral("limit")).value_or("100").toLongLong(&okLimit);
        if (!okLimit || limit < 1)
            return badRequest(request, QStringLiteral("limit takes a whole number above 0."));
        m_state.area<TaskBoard>().sweepExpiredLeases(m_state, ws);
        // Oldest first, as they were created.
        QJsonArray rows;
        for (const QJsonObject &object : std::as_const(board().objects[ws])) {
            if (object.value(QStringLiteral("type")).toString() != workPackageType)
                continue;
            if (rows.size() >= limit)
                break;
            const QJsonObject content = object.value(QStringLiteral("content")).toObject();
            QJsonObject row {{QStringLiteral("id"), object.value(QStringLiteral("id"))},
                             {QStringLiteral("objective"), content.value("objective")},
                             {QStringLiteral("status"), content.value("status")},
                             {QStringLiteral("created_at"), object.value("created_at")},
                             {QStringLiteral("updated_at"), object.value("updated_at")},
                             {QStringLiteral("tasks"),
                              rollup(ws, object.value(QStringLiteral("id")).toString())}};
            if (content.contains(QStringLiteral("name")))
                row.insert(QStringLiteral("name"), content.value(QStringLiteral("name")));
            rows.append(row);
        }
        return ok(request, rows);
    }

    HttpResponse detail(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QString &ws = workspace.id;
        const QString id = request.param(QStringLiteral("room"));
        const QJsonObject *room = package(ws, id);
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        m_state.area<TaskBoard>().sweepExpiredLeases(m_state, ws);
        QJsonArray links;
        for (const QJsonObject &edge : edges(ws)) {
            const QString targetId = edge.value("target").toString();
            const std::optional<QJsonObject> linked
                = edge.value("source").toString() == id ? target(ws, targetId) : std::nullopt;
            if (!linked)
                continue;
            const QString type = linked->value(QStringLiteral("type")).toString();
            QJsonObject targetJson {{QStringLiteral("id"), targetId},
                                    {QStringLiteral("title"), linked->value("title")},
                                    {QStringLiteral("kind"), type},
                                    {QStringLiteral("type"), type}};
            if (type == taskType)
                targetJson.insert(QStringLiteral("task"), taskState(*linked));
            QJsonObject link {{QStringLiteral("edge_id"), edge.value("id")},
                              {QStringLiteral("edge_type"), edge.value("type")},
                              {QStringLiteral("target"), targetJson},
                              {QStringLiteral("created_at"), edge.value("created_at")}};
            if (edge.value("metadata").isObject())
                link.insert(QStringLiteral("metadata"), edge.value("metadata"));
            links.append(link);
        }
        return ok(request,
                  QJsonObject {{QStringLiteral("work_package"), *room},
                               {QStringLiteral("links"), links}});
    }

private:
    CloudState &m_state;
};

} // namespace

void registerWorkPackageRoutes(LocalCloudServer &server)
{
    auto routes = std::make_shared<WorkPackageRoutes>(server);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages"), routes,
                      &WorkPackageRoutes::create);
    addWorkspaceRoute(server, "GET", QStringLiteral("/work-packages"), routes,
                      &WorkPackageRoutes::list);
    addWorkspaceRoute(server, "GET", QStringLiteral("/work-packages/{room}"), routes,
                      &WorkPackageRoutes::detail);
}

} // namespace LocalCloud
