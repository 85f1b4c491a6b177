/*
 * Carries out an in-app coordinator's reads and writes against the workspace API and words each
 * outcome as a compact JSON text. Every function builds a request body, awaits the call and picks
 * a few fields of the answer, or returns an error object when the call fails. Completing a card is
 * the one multi-step operation: it sends one verb after another, with CoordinatorTool choosing the
 * next from the attempts so far. toolClosures ties the functions to one API client and one
 * workspace id, so callers pass just the tool's own arguments.
 */
#include "coordinator_tool_bindings.h"

#include "delivery_bindings.h"

#include "agents/providers/context_pack.h"
#include "api/api_client.h"
#include "coordination/board/coordination_records.h"
#include "coordination/responders/coordinator_tool.h"
#include "memory/search/search_view_model.h"
#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"
#include "tallowin_kit/wire_records.h"

#include <QJsonArray>
#include <QJsonDocument>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// {"error": the error's description}, double quotes turned into single ones.
QString bindingErrorReply(const APIError &error)
{
    // Double quotes would come out of the JSON writer as backslash escapes; with single ones, card
    // "A" is closed reads as card 'A' is closed. Other special characters are still escaped by the
    // writer.
    QString description = error.errorDescription();
    description.replace(QLatin1Char('"'), QLatin1Char('\''));
    return compactJson({{QStringLiteral("error"), description}});
}

// The shared success reply for writes with nothing further to report; createRoom builds its own
// because it has to return the new room's id.
const QString boundOk = QStringLiteral(R"({"ok":true})");

// The server's acknowledgement of a write: any object.
struct WriteAck
{
    // The object's fields are ignored. An array, a text or null gives no acknowledgement.
    static std::optional<WriteAck> fromJson(const QJsonValue &value)
    {
        return value.isObject() ? std::optional(WriteAck {}) : std::nullopt;
    }
};

// A missing key and a value of another type, such as the number 7, both read as empty text, so the
// keys in a search row are present whatever the server sent.
QString textOf(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// One card move; the error when it did not go through.
QCoro::Task<std::optional<APIError>> cardStep(APIClient *api, QString workspaceId, QString taskId,
                                              QString verb, std::optional<QString> reason,
                                              QString agentId)
{
    // Which extra field goes along depends on the verb: a block carries a reason, empty if none
    // was given, a completion carries a result object, and any other verb sends the agent id
    // alone.
    QJsonObject body {{QStringLiteral("agent_id"), agentId}};
    if (verb == u"block")
        body.insert(QStringLiteral("reason"), reason.value_or(QString()));
    else if (verb == u"complete")
        body.insert(QStringLiteral("result"),
                    QJsonObject {{QStringLiteral("via"), QStringLiteral("coordinator")}});
    // The verb can be the caller's action text unchanged, so it is encoded as one path segment
    // just like the task id. Task t1 with claim gives the workspace path followed by
    // /tasks/t1/claim.
    const QString path = TallowinKit::workspacePath(workspaceId) + QStringLiteral("/tasks/")
        + TallowinKit::pathSegment(taskId) + QLatin1Char('/') + TallowinKit::pathSegment(verb);
    APIRequest apiRequest = APIRequest::withJson(HTTPMethod::Post, path, body);
    const APIResult<CoordinationTask> moved
        = co_await api->requestData<CoordinationTask>(std::move(apiRequest));
    // The moved card itself is dropped; callers need to know just whether the step went through
    // and, if not, why.
    if (moved)
        co_return std::nullopt;
    co_return moved.error();
}

// Errors the completion ladder climbs past: the card refused this verb, not the connection.
bool ladderTolerates(const APIError &error)
{
    switch (error.kind()) {
    case APIError::Kind::Forbidden:
    case APIError::Kind::NotFound:
        return true;
    case APIError::Kind::Server:
        // A Server error is taken as the card's refusal unless its code is "transport", which
        // stands for a failed connection. Kinds not listed here end the ladder as long as no step
        // has succeeded.
        return error.code() != u"transport";
    default:
        return false;
    }
}

} // namespace

namespace DeliveryBindings {

QCoro::Task<QString> searchMemory(APIClient *api, QString workspaceId, QString query,
                                  std::optional<QString> type, int limit)
{
    // An empty query means no title filter at all, rather than a search for an empty title, so a
    // search by type alone works.
    const std::optional<QString> title = query.isEmpty() ? std::nullopt : std::optional(query);
    const QJsonObject body {
        {QStringLiteral("query"), SearchViewModel::buildQuery(title, type, std::nullopt, limit)}};
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(workspaceId) + QStringLiteral("/query"), body);
    const APIResult<SearchQueryResult> found
        = co_await api->requestData<SearchQueryResult>(std::move(apiRequest));
    if (!found)
        co_return QStringLiteral(R"({"error":"search failed"})");
    QJsonArray results;
    for (const QJsonValue &entry : found.value().objects) {
        // The limit is applied again to the reply, whatever number of objects came back: with a
        // limit of 2 and five objects, two are kept. A negative limit counts as 0 and gives an
        // empty list.
        if (results.size() >= std::max(limit, 0))
            break;
        // An entry that is not an object turns into an empty one, giving a row of three empty
        // texts that still counts towards the limit.
        const QJsonObject object = entry.toObject();
        results.append(QJsonObject {{QStringLiteral("id"), textOf(object, "id")},
                                    {QStringLiteral("type"), textOf(object, "type")},
                                    {QStringLiteral("title"), textOf(object, "title")}});
    }
    co_return compactJson({{QStringLiteral("results"), results}});
}

QCoro::Task<QString> fetchWorkspaceContext(APIClient *api, QString workspaceId, QString query)
{
    ContextPackRequest request;
    request.query = query.isEmpty() ? QStringLiteral("workspace overview") : query;
    request.seedLimit = 15;
    const APIResult<ContextPackDTO> pack
        = co_await requestContextPack(*api, std::move(workspaceId), request);
    if (!pack)
        co_return QStringLiteral(R"({"error":"context failed"})");
    QJsonArray items;
    // The excerpt is cut by graphemes, not by QChar units, so a character built from several code
    // units is not split at the 240 mark.
    for (const ContextPackDTO::Item &item : pack.value().items)
        items.append(QJsonObject {{QStringLiteral("id"), item.object_id},
                                  {QStringLiteral("type"), item.type},
                                  {QStringLiteral("title"), item.title},
                                  {QStringLiteral("excerpt"),
                                   TallowinKit::TextRules::graphemePrefix(item.excerpt, 240)}});
    co_return compactJson({{QStringLiteral("items"), items}});
}

QCoro::Task<QString> updateTask(APIClient *api, QString workspaceId, QString taskId, QString action,
                                std::optional<QString> reason, QString agentId)
{
    // Any action but "complete" is sent once as the verb itself, and a refusal becomes the reply
    // without another step being tried.
    if (action != u"complete") {
        const std::optional<APIError> failed
            = co_await cardStep(api, workspaceId, taskId, action, reason, agentId);
        co_return failed ? bindingErrorReply(*failed) : boundOk;
    }
    // The history of steps is the ladder's whole state: nextCompleteVerb is given nothing else, so
    // every step must be recorded, failed ones included.
    QList<CoordinatorTool::Attempt> attempts;
    std::optional<APIError> firstError;
    QString verb = QStringLiteral("complete");
    for (int step = 0; step < completionLadderSteps; ++step) {
        // The reason is handed to each step, but cardStep puts it in the body for a block alone.
        const std::optional<APIError> failed
            = co_await cardStep(api, workspaceId, taskId, verb, reason, agentId);
        if (failed) {
            const bool anyMoved
                = std::any_of(attempts.cbegin(), attempts.cend(),
                              [](const auto &attempt) { return attempt.succeeded; });
            // Until a step has succeeded, an error that is not a refusal by the card ends the
            // attempt at once. After one has, the card is already changed, so any failure is
            // recorded and nextCompleteVerb decides how to go on.
            if (!anyMoved && !ladderTolerates(*failed))
                co_return bindingErrorReply(*failed);
            // The first failure is the one reported. If complete is refused as Forbidden and a
            // later claim as NotFound, the reply describes the Forbidden.
            if (!firstError)
                firstError = failed;
        }
        attempts.append({verb, !failed});
        const CoordinatorTool::NextStep next = CoordinatorTool::nextCompleteVerb(attempts);
        if (std::holds_alternative<CoordinatorTool::Done>(next))
            co_return boundOk;
        // Giving up leaves the loop instead of returning, so it shares its reply with running out
        // of steps.
        if (std::holds_alternative<CoordinatorTool::GiveUp>(next))
            break;
        // The two checks above must come first, because std::get throws when the variant does not
        // hold a verb.
        verb = std::get<QString>(next);
    }
    // The fixed text is for a ladder that ended without reaching Done although no step had failed.
    co_return firstError ? bindingErrorReply(*firstError)
                         : QStringLiteral(R"({"error":"task update failed"})");
}

QCoro::Task<QString> createRoom(APIClient *api, QString workspaceId, QString objective,
                                std::optional<QString> name)
{
    // The room is filed with an empty list of acceptance criteria. An empty name is treated like
    // an absent one and left out of the body.
    QJsonObject body {{QStringLiteral("objective"), objective},
                      {QStringLiteral("acceptance_criteria"), QJsonArray()}};
    if (name && !name->isEmpty())
        body.insert(QStringLiteral("name"), *name);
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post,
        TallowinKit::workspacePath(workspaceId) + QStringLiteral("/work-packages"), body);
    const APIResult<TallowinKit::MemoryObjectDTO> created
        = co_await api->requestData<TallowinKit::MemoryObjectDTO>(std::move(apiRequest));
    if (!created)
        co_return bindingErrorReply(created.error());
    // The id is returned twice, as a field and inside a ready-made argument: for room r7 the
    // message ends with create_task {"room_id": "r7"}.
    const QString room = created.value().id;
    co_return compactJson(
        {{QStringLiteral("ok"), true},
         {QStringLiteral("room_id"), room},
         {QStringLiteral("message"),
          QStringLiteral("created room — file its tasks with create_task {\"room_id\": \"") + room
              + QStringLiteral("\"}")}});
}

QCoro::Task<QString> saveMemory(APIClient *api, QString workspaceId, QString type, QString title,
                                QJsonObject content)
{
    // Source and confidence are fixed here for every save; type, title and content are sent as the
    // caller gave them.
    const QJsonObject body {
        {QStringLiteral("type"), type},
        {QStringLiteral("title"), title},
        {QStringLiteral("content"), content},
        {QStringLiteral("metadata"),
         QJsonObject {{QStringLiteral("source"), QStringLiteral("embedded-coordinator")},
                      {QStringLiteral("confidence"), 0.8}}}};
    APIRequest apiRequest = APIRequest::withJson(
        HTTPMethod::Post, TallowinKit::workspacePath(workspaceId) + QStringLiteral("/objects"),
        body);
    const APIResult<WriteAck> saved = co_await api->requestData<WriteAck>(std::move(apiRequest));
    if (!saved)
        co_return QStringLiteral(R"({"error":"save failed"})");
    co_return boundOk;
}

WorkspaceToolExecutor::Closures toolClosures(APIClient *api, QString workspaceId)
{
    // Each closure holds its own copy of the id, and each call copies it again into the
    // coroutine's parameters, so a call in progress does not depend on the closures still
    // existing. The API client is a bare pointer and must outlive both.
    const QString ws = std::move(workspaceId);
    return {.createRoom =
                [api, ws](QString objective, std::optional<QString> name) {
                    return createRoom(api, ws, std::move(objective), std::move(name));
                },
            .searchMemory =
                [api, ws](QString query, std::optional<QString> type, int limit) {
                    return searchMemory(api, ws, std::move(query), std::move(type), limit);
                },
            .fetchWorkspaceContext
            = [api, ws](QString query) { return fetchWorkspaceContext(api, ws, std::move(query)); },
            .listTasks =
                [api, ws](std::optional<QString> status, int limit, std::optional<QString> room) {
                    return listTasks(api, ws, std::move(status), limit, std::move(room));
                },
            .updateTask =
                [api, ws](QString taskId, QString action, std::optional<QString> reason,
                          QString agentId) {
                    return updateTask(api, ws, std::move(taskId), std::move(action),
                                      std::move(reason), std::move(agentId));
                },
            .saveMemory =
                [api, ws](QString type, QString title, QJsonObject content) {
                    return saveMemory(api, ws, std::move(type), std::move(title),
                                      std::move(content));
                }};
}

} // namespace DeliveryBindings
