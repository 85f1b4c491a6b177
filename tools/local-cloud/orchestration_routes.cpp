// Decisions and dispatch templates: listing, and applying a template to a discussion.
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "orchestration_records.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

void OrchestrationRecords::keep(KeptRows &rows) const
{
    appendRecordLists(rows, QStringLiteral("decision"), decisions);
    appendRecordLists(rows, QStringLiteral("template"), templates);
    for (qsizetype i = 0; i < applied.size(); ++i)
        rows.append({QStringLiteral("applied"), QString::number(i)},
                    {{QStringLiteral("workspace_id"), applied[i].workspaceId},
                     {QStringLiteral("template_id"), applied[i].templateId},
                     {QStringLiteral("body"), applied[i].body}});
}

void OrchestrationRecords::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) == QLatin1String("applied"))
            applied.append({row.object.value(QStringLiteral("workspace_id")).toString(),
                            row.object.value(QStringLiteral("template_id")).toString(),
                            row.object.value(QStringLiteral("body")).toObject()});
        else if (!restoreRecord(row, QStringLiteral("decision"), decisions))
            restoreRecord(row, QStringLiteral("template"), templates);
    }
}

namespace {

HttpResponse listDecisions(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    const std::optional<QString> discussion = request.queryValue(QStringLiteral("discussion_id"));
    const std::optional<QString> room = request.queryValue(QStringLiteral("room"));
    QJsonArray rows;
    for (const QJsonObject &decision :
         state.area<OrchestrationRecords>().decisions.value(workspace.id)) {
        if (discussion && decision.value(QStringLiteral("discussion_id")).toString() != *discussion)
            continue;
        if (room && decision.value(QStringLiteral("room")).toString() != *room)
            continue;
        rows.append(decision);
    }
    return ok(request, rows);
}

HttpResponse listTemplates(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    QJsonArray rows;
    for (const QJsonObject &entry :
         state.area<OrchestrationRecords>().templates.value(workspace.id))
        rows.append(entry);
    return ok(request, rows);
}

HttpResponse applyTemplate(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    OrchestrationRecords &records = state.area<OrchestrationRecords>();
    const QString id = request.param(QStringLiteral("id"));
    const QList<QJsonObject> &templates = records.templates.value(workspace.id);
    const bool known = std::any_of(templates.cbegin(), templates.cend(), [&id](const auto &t) {
        return t.value(QStringLiteral("id")).toString() == id;
    });
    if (!known)
        return notFound(request, QStringLiteral("No such dispatch template."));
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("discussion_id")).isString())
        return badRequest(request, QStringLiteral("discussion_id is required."));
    records.applied.append({workspace.id, id, *body});
    return ok(request, QJsonObject());
}

} // namespace

void registerOrchestrationRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/decisions"), listDecisions);
    addWorkspaceRoute(server, "GET", QStringLiteral("/dispatch-templates"), listTemplates);
    addWorkspaceRoute(server, "POST", QStringLiteral("/dispatch-templates/{id}/apply"),
                      applyTemplate);
}

} // namespace LocalCloud
