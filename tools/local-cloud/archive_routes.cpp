// Archiving and restoring objects (rooms among them) by id, one outcome per id.
#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

HttpResponse archiveOrRestore(CloudState &state, const HttpRequest &request, const Caller &caller,
                              const Workspace &workspace, bool archive)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("ids")).isArray())
        return badRequest(request, QStringLiteral("ids is a list of object ids."));
    const QJsonArray ids = body->value(QStringLiteral("ids")).toArray();
    QJsonArray results;
    qint64 changed = 0;
    for (const QJsonValue &value : ids) {
        const QString id = value.toString();
        QJsonObject *object = state.area<BoardObjects>().mutableObject(workspace.id, id);
        if (!object)
            object = state.area<MemoryObjects>().find(workspace.id, id);
        if (!object) {
            results.append(QJsonObject {{QStringLiteral("id"), id},
                                        {QStringLiteral("ok"), false},
                                        {QStringLiteral("reason"), QStringLiteral("not_found")}});
            continue;
        }
        const bool archived = object->contains(QStringLiteral("archived_at"));
        if (archived != archive) {
            if (archive)
                object->insert(QStringLiteral("archived_at"), state.timestamp());
            else
                object->remove(QStringLiteral("archived_at"));
            object->insert(QStringLiteral("updated_at"), state.timestamp());
            ++changed;
            EventLog::NewEvent event;
            event.topic = QStringLiteral("objects");
            event.type
                = archive ? QStringLiteral("object.archived") : QStringLiteral("object.restored");
            event.payload = QJsonObject {{QStringLiteral("object_id"), id}};
            event.source = caller.keyAgentId.value_or(QStringLiteral("manual"));
            event.actorId = caller.keyAgentId.value_or(caller.userId);
            state.area<EventLog>().append(state, workspace.id, std::move(event));
        }
        results.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}});
    }
    return ok(request,
              QJsonObject {{QStringLiteral("results"), results},
                           {QStringLiteral("changed"), changed},
                           {QStringLiteral("total"), ids.size()}});
}

} // namespace

void registerArchiveRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects/archive"),
                      [](CloudState &state, const HttpRequest &request, const Caller &caller,
                         Workspace &workspace) {
                          return archiveOrRestore(state, request, caller, workspace, true);
                      });
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects/restore"),
                      [](CloudState &state, const HttpRequest &request, const Caller &caller,
                         Workspace &workspace) {
                          return archiveOrRestore(state, request, caller, workspace, false);
                      });
}

} // namespace LocalCloud
