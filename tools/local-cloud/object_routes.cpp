// The workspace's memory objects: create and list.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

constexpr qint64 defaultObjectLimit = 50;
constexpr qint64 maxObjectLimit = 250;

HttpResponse list(CloudState &state, const HttpRequest &request, const Caller &,
                  const Workspace &workspace)
{
    qint64 limit = defaultObjectLimit;
    if (const auto text = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        limit = text->toLongLong(&ok);
        if (!ok || limit < 1)
            return badRequest(request, QStringLiteral("limit takes a whole number above 0."));
    }
    const auto type = request.queryValue(QStringLiteral("type"));
    // Task cards are listed only when asked for, or by their type.
    const bool includeTasks
        = request.queryValue(QStringLiteral("include_tasks")) == QStringLiteral("true")
        || type == QStringLiteral("task");
    const auto cursor = request.queryValue(QStringLiteral("cursor"));
    bool pastCursor = !cursor || cursor->isEmpty();
    QJsonArray rows;
    for (const QJsonObject &object : state.area<MemoryObjects>().objects(workspace.id)) {
        const QString id = object.value(QStringLiteral("id")).toString();
        if (!pastCursor) {
            pastCursor = id == *cursor;
            continue;
        }
        const QString objectType = object.value(QStringLiteral("type")).toString();
        if ((type && objectType != *type)
            || (!includeTasks && objectType == QStringLiteral("task")))
            continue;
        if (rows.size() >= std::min(limit, maxObjectLimit))
            break;
        rows.append(object);
    }
    return ok(request, rows, {{"workspace_id", workspace.id}});
}

HttpResponse create(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || body->value(QStringLiteral("type")).toString().trimmed().isEmpty())
        return badRequest(request, QStringLiteral("An object needs a type."));
    const QJsonValue metadata = body->value(QStringLiteral("metadata"));
    const QJsonObject &object = state.area<MemoryObjects>().create(
        state, workspace.id, body->value(QStringLiteral("type")).toString(),
        body->value(QStringLiteral("title")).toString(), body->value(QStringLiteral("content")),
        metadata.isObject() ? std::optional(metadata.toObject()) : std::nullopt);
    return ok(request, object, {{"workspace_id", workspace.id}}, 201);
}

// One object: its stored record, with its "kind" read from its metadata when it has none.
HttpResponse show(CloudState &state, const HttpRequest &request, const Caller &,
                  const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    const QJsonObject *object = state.area<MemoryObjects>().find(workspace.id, id);
    // Rooms and cards are objects too ("work_package", "task").
    if (!object)
        object = state.area<BoardObjects>().object(workspace.id, id);
    if (!object)
        return notFound(request, QStringLiteral("No such object."));
    QJsonObject shown = *object;
    const QJsonValue kind
        = object->value(QStringLiteral("metadata")).toObject().value(QStringLiteral("kind"));
    if (!shown.contains(QStringLiteral("kind")) && kind.isString())
        shown.insert(QStringLiteral("kind"), kind);
    return ok(request, shown, {{"workspace_id", workspace.id}});
}

// Changes the title, content or metadata given.
HttpResponse update(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    MemoryObjects &objects = state.area<MemoryObjects>();
    QJsonObject *object = objects.find(workspace.id, request.param(QStringLiteral("id")));
    if (!object)
        return notFound(request, QStringLiteral("No such object."));
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return badRequest(request, QStringLiteral("The body is a JSON object."));
    for (const char *key : {"title", "content", "metadata"}) {
        if (body->contains(QLatin1String(key)))
            object->insert(QLatin1String(key), body->value(QLatin1String(key)));
    }
    objects.touch(state, *object);
    return ok(request, *object, {{"workspace_id", workspace.id}});
}

HttpResponse remove(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    QList<QJsonObject> &objects = state.area<MemoryObjects>().objects(workspace.id);
    const QString id = request.param(QStringLiteral("id"));
    const auto removed = objects.removeIf(
        [&id](const QJsonObject &object) { return object.value(QStringLiteral("id")) == id; });
    if (removed == 0)
        return notFound(request, QStringLiteral("No such object."));
    return ok(request, QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("deleted"), true}});
}

} // namespace

void registerObjectRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/objects"), list);
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects"), create);
    addWorkspaceRoute(server, "GET", QStringLiteral("/objects/{id}"), show);
    addWorkspaceRoute(server, "PATCH", QStringLiteral("/objects/{id}"), update);
    addWorkspaceRoute(server, "DELETE", QStringLiteral("/objects/{id}"), remove);
}

} // namespace LocalCloud
