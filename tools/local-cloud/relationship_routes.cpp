// Relationships between the workspace's objects: listed whole, with both ends' current titles
// when asked, and created as given.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "relationships.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

// An object's title now, wherever it is kept; none for an id nothing holds.
std::optional<QString> titleOf(CloudState &state, const QString &workspaceId, const QString &id)
{
    const QJsonObject *object = state.area<MemoryObjects>().find(workspaceId, id);
    if (!object)
        object = state.area<BoardObjects>().object(workspaceId, id);
    if (!object)
        object = state.area<TaskBoard>().task(workspaceId, id);
    if (!object)
        return std::nullopt;
    return object->value(QStringLiteral("title")).toString();
}

} // namespace

QJsonObject Relationships::add(CloudState &state, const QString &workspaceId,
                               const QString &sourceObjectId, const QString &targetObjectId,
                               const QString &type, const std::optional<QString> &metadataJson)
{
    QJsonObject row {{QStringLiteral("id"), state.newId(QStringLiteral("rel_"))},
                     {QStringLiteral("workspace_id"), workspaceId},
                     {QStringLiteral("source_object_id"), sourceObjectId},
                     {QStringLiteral("target_object_id"), targetObjectId},
                     {QStringLiteral("type"), type},
                     {QStringLiteral("created_at"), state.timestamp()}};
    if (metadataJson)
        row.insert(QStringLiteral("metadata_json"), *metadataJson);
    m_rows[workspaceId].append(row);
    return row;
}

namespace {

HttpResponse listRelationships(CloudState &state, const HttpRequest &request, const Caller &,
                               const Workspace &workspace)
{
    const bool withTitles
        = request.queryValue(QStringLiteral("include_titles")) == QStringLiteral("1");
    QJsonArray rows;
    for (QJsonObject row : state.area<Relationships>().list(workspace.id)) {
        if (withTitles) {
            for (const auto &[end, key] : {std::pair("source_object_id", "source_title"),
                                           std::pair("target_object_id", "target_title")}) {
                const auto title
                    = titleOf(state, workspace.id, row.value(QLatin1String(end)).toString());
                if (title)
                    row.insert(QLatin1String(key), *title);
            }
        }
        rows.append(row);
    }
    return ok(request, rows, {{"workspace_id", workspace.id}});
}

HttpResponse createRelationship(CloudState &state, const HttpRequest &request, const Caller &,
                                const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return badRequest(request, QStringLiteral("The body must be an object."));
    const QJsonValue metadata = body->value(QStringLiteral("metadata_json"));
    const QJsonObject row = state.area<Relationships>().add(
        state, workspace.id, body->value(QStringLiteral("source_object_id")).toString(),
        body->value(QStringLiteral("target_object_id")).toString(),
        body->value(QStringLiteral("type")).toString(),
        metadata.isString() ? std::optional(metadata.toString()) : std::nullopt);
    return ok(request, row, {{"workspace_id", workspace.id}}, 201);
}

} // namespace

void registerRelationshipRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/relationships"), listRelationships);
    addWorkspaceRoute(server, "POST", QStringLiteral("/relationships"), createRelationship);
}

} // namespace LocalCloud
