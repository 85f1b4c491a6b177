// The workspace's discussions (their messages are events whose subject is the discussion).
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

// Workspace id -> discussions in creation order. Reach it as state.area<Discussions>().
struct Discussions
{
    QHash<QString, QList<QJsonObject>> rows;
};

HttpResponse list(CloudState &state, const HttpRequest &request, const Caller &,
                  const Workspace &workspace)
{
    QJsonArray rows;
    for (const QJsonObject &row : state.area<Discussions>().rows.value(workspace.id))
        rows.append(row);
    return ok(request, rows);
}

HttpResponse create(CloudState &state, const HttpRequest &request, const Caller &,
                    const Workspace &workspace)
{
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString name = body.value(QStringLiteral("name")).toString().trimmed();
    if (name.isEmpty())
        return badRequest(request, QStringLiteral("A discussion needs a name."));
    const QString now = state.timestamp();
    QJsonObject row {{QStringLiteral("id"), state.newId(QStringLiteral("disc_"))},
                     {QStringLiteral("workspace_id"), workspace.id},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("created_at"), now},
                     {QStringLiteral("updated_at"), now}};
    for (const char *key : {"coordinator_agent_id", "purpose"}) {
        const QString value = body.value(QLatin1String(key)).toString();
        if (!value.isEmpty())
            row.insert(QLatin1String(key), value);
    }
    state.area<Discussions>().rows[workspace.id].append(row);
    return ok(request, row, {}, 201);
}

} // namespace

void registerDiscussionRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/discussions"), list);
    addWorkspaceRoute(server, "POST", QStringLiteral("/discussions"), create);
}

} // namespace LocalCloud
