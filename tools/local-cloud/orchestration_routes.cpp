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
    decisions.keep(rows);
    templates.keep(rows);
    keepUnder({QStringLiteral("applied")}, rows);
}

void OrchestrationRecords::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    if (decisions.keepUnder(prefix, rows) || templates.keepUnder(prefix, rows)
        || prefix.value(0) != QLatin1String("applied"))
        return;
    const auto keepApplied = [&](qsizetype i) {
        rows.append({QStringLiteral("applied"), QString::number(i)},
                    {{QStringLiteral("workspace_id"), applied[i].workspaceId},
                     {QStringLiteral("template_id"), applied[i].templateId},
                     {QStringLiteral("body"), applied[i].body}});
    };
    if (prefix.size() > 1) {
        bool number = false;
        const qsizetype i = prefix[1].toLongLong(&number);
        if (number && i >= 0 && i < applied.size())
            keepApplied(i);
        return;
    }
    for (qsizetype i = 0; i < applied.size(); ++i)
        keepApplied(i);
}

void OrchestrationRecords::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        if (row.segment(0) == QLatin1String("applied"))
            applied.append({row.object.value(QStringLiteral("workspace_id")).toString(),
                            row.object.value(QStringLiteral("template_id")).toString(),
                            row.object.value(QStringLiteral("body")).toObject()});
        else if (!decisions.restore(row))
            templates.restore(row);
    }
}

namespace {

HttpResponse listDecisions(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    const std::optional<QString> discussion = request.queryValue(QStringLiteral("discussion_id"));
    const std::optional<QString> room = request.queryValue(QStringLiteral("room"));
    const QList<QJsonObject> &decisions
        = state.area<OrchestrationRecords>().decisions.list(workspace.id);
    return pageOf(request, decisions.size(), [&](qsizetype place) -> std::optional<QJsonValue> {
        const QJsonObject &decision = decisions.at(place);
        if (discussion && decision.value(QStringLiteral("discussion_id")).toString() != *discussion)
            return std::nullopt;
        if (room && decision.value(QStringLiteral("room")).toString() != *room)
            return std::nullopt;
        return decision;
    });
}

HttpResponse listTemplates(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    const QList<QJsonObject> &templates
        = state.area<OrchestrationRecords>().templates.list(workspace.id);
    return pageOfEach(request, templates.size(),
                      [&templates](qsizetype place) { return QJsonValue(templates.at(place)); });
}

HttpResponse applyTemplate(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    OrchestrationRecords &records = state.area<OrchestrationRecords>();
    const QString id = request.param(QStringLiteral("id"));
    if (!records.templates.find(workspace.id, id))
        return notFound(request, QStringLiteral("No such dispatch template."));
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("discussion_id")).isString())
        return badRequest(request, QStringLiteral("discussion_id is required."));
    records.applied.append({workspace.id, id, *body});
    records.changes.appended(
        {QStringLiteral("applied"), QString::number(records.applied.size() - 1)});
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
