/*
 * Builds the workspace API requests for decisions and dispatch templates and decodes their JSON
 * records. A list call works in two steps: a static function turns the workspace id and filter
 * into a RecordsReading, then readFirstRecords runs it through m_api. Applying a template skips
 * that path and posts directly. The client reference is the only state, so the client must outlive
 * every task still running.
 */
#include "orchestration_service.h"

#include "foundation/json_decoding.h"
#include "tallowin_kit/url_encoding.h"

using TallowinKit::pathSegment;
using TallowinKit::percentEncoded;
using TallowinKit::workspacePath;

// An optional key may be absent without costing the record; a required one may not. Only finish
// settles whether there is a record, so every field has to be read before it. Both times stay as
// the text received, unparsed.
std::optional<DecisionRecord> DecisionRecord::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DecisionRecord record;
    record.id = json.required<QString>(QLatin1String("id"));
    record.title = json.required<QString>(QLatin1String("title"));
    record.rationale = json.optional<QString>(QLatin1String("rationale"));
    record.status = json.required<QString>(QLatin1String("status"));
    record.supersedes = json.optional<QString>(QLatin1String("supersedes"));
    record.discussionId = json.optional<QString>(QLatin1String("discussion_id"));
    record.createdAt = json.required<QString>(QLatin1String("created_at"));
    record.updatedAt = json.required<QString>(QLatin1String("updated_at"));
    return json.finish(std::move(record));
}

std::optional<DispatchTemplateRoleAssignment>
DispatchTemplateRoleAssignment::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DispatchTemplateRoleAssignment assignment;
    assignment.agentId = json.required<QString>(QLatin1String("agent_id"));
    assignment.roles = json.required<QList<QString>>(QLatin1String("roles"));
    return json.finish(std::move(assignment));
}

std::optional<DispatchTemplate> DispatchTemplate::fromJson(const QJsonValue &value)
{
    Json::ObjectReader json(value);
    DispatchTemplate dispatchTemplate;
    dispatchTemplate.id = json.required<QString>(QLatin1String("id"));
    dispatchTemplate.name = json.required<QString>(QLatin1String("name"));
    dispatchTemplate.coordinatorAgentId
        = json.optional<QString>(QLatin1String("coordinator_agent_id"));
    dispatchTemplate.purpose = json.optional<QString>(QLatin1String("purpose"));
    // Both lists are required, unlike the coordinator and the purpose above.
    dispatchTemplate.roleAssignments
        = json.required<QList<DispatchTemplateRoleAssignment>>(QLatin1String("role_assignments"));
    dispatchTemplate.defaultMentions
        = json.required<QList<QString>>(QLatin1String("default_mentions"));
    return json.finish(std::move(dispatchTemplate));
}

// The arguments are taken by value because the task can suspend, and a reference could outlive the
// caller's string.
QCoro::Task<APIResult<QList<DecisionRecord>>>
OrchestrationService::decisions(QString workspaceId, std::optional<QString> discussionId)
{
    const RecordsReading reading
        = decisionsReading(workspaceId, QStringLiteral("discussion_id"), discussionId);
    co_return co_await readFirstRecords<QList<DecisionRecord>>(m_api, reading);
}

RecordsReading OrchestrationService::decisionsReading(const QString &workspaceId,
                                                      const QString &query,
                                                      const std::optional<QString> &value)
{
    QString path = workspacePath(workspaceId) + QStringLiteral("/decisions");
    // Whether `value` is set decides the filter, not `query`: decisions passes its key name even
    // with no discussion and then gets the plain path. With query "room" and value "a b" the path
    // ends in "?room=a%20b".
    if (value)
        path += QLatin1Char('?') + query + QLatin1Char('=') + percentEncoded(*value);
    // The filter is already in the path when positionPaged receives it, so the paging is built on
    // the filtered list.
    return {positionPaged(path), RecordsReading::everyRecord, recordsPage};
}

RecordsReading OrchestrationService::templatesReading(const QString &workspaceId)
{
    return {positionPaged(workspacePath(workspaceId) + QStringLiteral("/dispatch-templates")),
            RecordsReading::everyRecord, recordsPage};
}

QCoro::Task<APIResult<QList<DispatchTemplate>>>
OrchestrationService::dispatchTemplates(QString workspaceId)
{
    const RecordsReading reading = templatesReading(workspaceId);
    co_return co_await readFirstRecords<QList<DispatchTemplate>>(m_api, reading);
}

QCoro::Task<APIResult<void>> OrchestrationService::applyDispatchTemplate(QString workspaceId,
                                                                         QString templateId,
                                                                         QString discussionId)
{
    const QString path = workspacePath(workspaceId) + QStringLiteral("/dispatch-templates/")
        + pathSegment(templateId) + QStringLiteral("/apply");
    QJsonObject body;
    body.insert(QLatin1String("discussion_id"), discussionId);
    APIRequest request = APIRequest::withJson(HTTPMethod::Post, path, body);
    const APIResult<Json::EmptyRecord> reply
        = co_await m_api.requestData<Json::EmptyRecord>(request);
    // The reply and the result are different APIResult types, so the error is taken out and
    // wrapped again.
    if (!reply)
        co_return reply.error();
    co_return APIResult<void>();
}

QCoro::Task<APIResult<QList<DecisionRecord>>>
OrchestrationService::decisionsForRoom(QString workspaceId, QString room)
{
    // Here the value is always set, so the list is filtered even when the room is an empty string.
    const RecordsReading reading = decisionsReading(workspaceId, QStringLiteral("room"), room);
    co_return co_await readFirstRecords<QList<DecisionRecord>>(m_api, reading);
}
