// Decisions and dispatch templates: listing and recording decisions, and applying a template to
// a discussion.
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "orchestration_records.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

// Full save: the two record sets write their own rows, and the applied list goes through keepUnder
// with the one-segment prefix "applied", so full and partial saves build those rows with the same
// code. restore reads the same shape back.
void OrchestrationRecords::keep(KeptRows &rows) const
{
    decisions.keep(rows);
    templates.keep(rows);
    keepUnder({QStringLiteral("applied")}, rows);
}

// Writes just the rows below one prefix. {"applied"} gives the whole list, {"applied", "2"} its
// third entry, and a prefix that no branch recognises writes nothing.
void OrchestrationRecords::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    // The record sets are asked first, and a true result from either ends the call. value(0)
    // yields an empty string for an empty prefix, so that case fails the comparison instead of
    // reading out of range.
    if (decisions.keepUnder(prefix, rows) || templates.keepUnder(prefix, rows)
        || prefix.value(0) != QLatin1String("applied"))
        return;
    // The row key is the entry's index in the list, the same key applyTemplate reports as changed.
    // The member names must match those restore reads.
    const auto keepApplied = [&](qsizetype i) {
        rows.append({QStringLiteral("applied"), QString::number(i)},
                    {{QStringLiteral("workspace_id"), applied[i].workspaceId},
                     {QStringLiteral("template_id"), applied[i].templateId},
                     {QStringLiteral("body"), applied[i].body}});
    };
    if (prefix.size() > 1) {
        // toLongLong returns 0 for text that is not a number, so without this flag a segment such
        // as "x" would write entry 0. An index past the end writes no row.
        bool number = false;
        const qsizetype i = prefix[1].toLongLong(&number);
        if (number && i >= 0 && i < applied.size())
            keepApplied(i);
        return;
    }
    for (qsizetype i = 0; i < applied.size(); ++i)
        keepApplied(i);
}

// Appends to what is already held, so kept state has to be forgotten first if it is not to be
// doubled. An application's place comes from the order of the rows, not from the number in their
// key.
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
    // Both filters are optional and combine: with both given, a decision has to match each. A
    // member the decision lacks reads as an empty string, so it fails a non-empty filter.
    const std::optional<QString> discussion = request.queryValue(QStringLiteral("discussion_id"));
    const std::optional<QString> room = request.queryValue(QStringLiteral("room"));
    const QList<QJsonObject> &decisions
        = state.area<OrchestrationRecords>().decisions.list(workspace.id);
    // The callback is given places in the unfiltered list and returns nullopt for a decision the
    // filters leave out.
    return pageOf(request, decisions.size(), [&](qsizetype place) -> std::optional<QJsonValue> {
        const QJsonObject &decision = decisions.at(place);
        if (discussion && decision.value(QStringLiteral("discussion_id")).toString() != *discussion)
            return std::nullopt;
        if (room && decision.value(QStringLiteral("room")).toString() != *room)
            return std::nullopt;
        return decision;
    });
}

// A decision an agent records; one it supersedes is marked so. Its room and discussion are
// what the lists filter by.
HttpResponse recordDecision(CloudState &state, const HttpRequest &request, const Caller &,
                            const Workspace &workspace)
{
    // A missing or unreadable body becomes an empty object, so it ends at the title check below
    // instead of needing its own error.
    const QJsonObject body = request.jsonBody().value_or(QJsonObject());
    const QString title = body.value(QStringLiteral("title")).toString().trimmed();
    if (title.isEmpty())
        return badRequest(request, QStringLiteral("A decision needs a title."));
    KeptRecords &decisions = state.area<OrchestrationRecords>().decisions;
    const QString supersedes = body.value(QStringLiteral("supersedes")).toString();
    // Checked before anything is written, so an unknown id leaves the records unchanged. The
    // unconditional use of `earlier` below also rests on this check.
    if (!supersedes.isEmpty() && !decisions.find(workspace.id, supersedes))
        return notFound(request, QStringLiteral("No such decision to supersede."));
    // Read once, so the new decision's times and the superseded one's updated_at are identical.
    const QString now = state.timestamp();
    QJsonObject decision {{QStringLiteral("id"), state.newId(QStringLiteral("dec_"))},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("status"), QStringLiteral("active")},
                          {QStringLiteral("created_at"), now},
                          {QStringLiteral("updated_at"), now}};
    // Optional members are stored only when they are non-empty strings. A number or null reads as
    // an empty string and is left out without an error.
    for (const char *member : {"rationale", "discussion_id", "room"}) {
        const QString value = body.value(QLatin1String(member)).toString();
        if (!value.isEmpty())
            decision.insert(QLatin1String(member), value);
    }
    if (!supersedes.isEmpty()) {
        decision.insert(QStringLiteral("supersedes"), supersedes);
        // The earlier decision is finished with before the new one is appended, so the pointer
        // need not outlive a change to the list.
        QJsonObject *earlier = decisions.edit(workspace.id, supersedes);
        earlier->insert(QStringLiteral("status"), QStringLiteral("superseded"));
        earlier->insert(QStringLiteral("updated_at"), now);
    }
    return ok(request, decisions.append(workspace.id, decision), {}, 201);
}

HttpResponse listTemplates(CloudState &state, const HttpRequest &request, const Caller &,
                           const Workspace &workspace)
{
    const QList<QJsonObject> &templates
        = state.area<OrchestrationRecords>().templates.list(workspace.id);
    // Templates have no filter, so each place yields a row and the callback returns a plain value
    // instead of an optional.
    return pageOfEach(request, templates.size(),
                      [&templates](qsizetype place) { return QJsonValue(templates.at(place)); });
}

// Applying a template only records the application; the template itself is not changed. An unknown
// template is reported before the body is looked at.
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
    // `applied` is a plain list, so its change is reported by hand, while the record sets were
    // given `changes` when constructed. The append has to come first: with two entries already
    // there, the size becomes 3 and the key is {"applied", "2"}.
    records.changes.appended(
        {QStringLiteral("applied"), QString::number(records.applied.size() - 1)});
    return ok(request, QJsonObject());
}

} // namespace

void registerOrchestrationRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "GET", QStringLiteral("/decisions"), listDecisions);
    addWorkspaceRoute(server, "POST", QStringLiteral("/decisions"), recordDecision, {},
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "GET", QStringLiteral("/dispatch-templates"), listTemplates);
    // The name in braces is the one applyTemplate passes to request.param, so the two must change
    // together.
    addWorkspaceRoute(server, "POST", QStringLiteral("/dispatch-templates/{id}/apply"),
                      applyTemplate);
}

} // namespace LocalCloud
