/*
 * Carries out the workspace's record tools as calls of the cloud API: notes, files, decisions,
 * facts, rooms and agents. The table at the end ties each tool's name and schema to a function
 * here. A function reads its arguments, stops with a failed outcome when they cannot make a
 * request, and otherwise sends one and leaves the answer to passOn; waking agents differs, with
 * one request after another. A call must end `done` once, because McpServer counts it as out until
 * then. What the arguments leave open, such as the room, comes from the cloud's settings.
 */
#include "record_tools.h"

#include "tool_parts.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <memory>

using namespace ToolParts;

namespace {

// The session's room unless another is named.
QString roomArgument(CloudCalls &cloud, const QJsonObject &arguments)
{
    // A named room wins over the session's. The result is empty when there is neither, and callers
    // differ on that: listDecisions leaves the room out, while those that need it in the path
    // refuse the call.
    const QString named = textArgument(arguments, "workPackageId");
    return named.isEmpty() ? cloud.settings().room() : named;
}

// Who wrote it and where, as the workspace's lists show a record's origin: the agent, by the id
// the roster names it by.
QJsonObject origin(const CloudCalls &cloud)
{
    // Empty settings add no members, so with no agent id and no room this is an empty object,
    // which saveMemory still sends as the metadata.
    QJsonObject metadata;
    if (!cloud.settings().agentId.isEmpty()) {
        metadata.insert(QStringLiteral("source"), cloud.settings().agentId);
        metadata.insert(QStringLiteral("agent_id"), cloud.settings().agentId);
    }
    if (const QString room = cloud.settings().room(); !room.isEmpty())
        metadata.insert(QStringLiteral("room_id"), room);
    return metadata;
}

// The record's content starts from `payload` and then takes `content` as its "body". A string in
// `content` wins: "new" over a payload body of "old" is sent as "new". Without one the payload's
// own body stays, and when there is neither an empty body is put in, so the member is there in
// every request. A payload that is not an object counts as empty.
void saveMemory(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> title = requiredText(arguments, "title", done);
    if (!title)
        return;
    QString type = textArgument(arguments, "type");
    if (type.isEmpty())
        type = QStringLiteral("note");
    // The note's text is its body; a typed record's own fields (a defect's evidence) come along.
    QJsonObject content = arguments.value(QLatin1String("payload")).toObject();
    if (const QJsonValue body = arguments.value(QLatin1String("content")); body.isString())
        content.insert(QStringLiteral("body"), body);
    else if (!content.contains(QLatin1String("body")))
        content.insert(QStringLiteral("body"), QString());
    // `done` is moved into passOn here, so nothing after the send may use it; the checks that can
    // fail stand before this point.
    cloud.send("POST", QStringLiteral("/objects"), {},
               QJsonObject {{QStringLiteral("type"), type},
                            {QStringLiteral("title"), *title},
                            {QStringLiteral("content"), content},
                            {QStringLiteral("metadata"), origin(cloud)}},
               passOn(std::move(done)));
}

// A file's type by its name, unless given: what the file views open it as.
QString mimeOf(const QJsonObject &arguments, const QString &filename)
{
    const QString given = textArgument(arguments, "mimeType");
    if (!given.isEmpty())
        return given;
    // MatchExtension goes by the name alone, as the file need not exist on this machine.
    // "report.html" gives text/html, while a name Qt does not know gives its default,
    // application/octet-stream, which is swapped for text/plain because the content is text.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchExtension);
    return type.isDefault() ? QStringLiteral("text/plain") : type.name();
}

// Sends the text as plain UTF-8 bytes, with the name in the query, rather than inside a JSON body.
// The type is worked out from the name after its folders are cut off. An empty string is valid
// content and is sent; only a missing or non-string one is refused.
void createArtifact(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> filename = requiredText(arguments, "filename", done);
    if (!filename)
        return;
    // A name, not a path: the workspace keeps the file under its last part.
    const QString name = QFileInfo(*filename).fileName();
    // fileName() keeps what follows the last slash: "out/report.html" becomes "report.html",
    // "out/" becomes empty and "out/.." becomes "..". The last two name no file, so they are
    // refused although the argument itself was not empty.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        done(failed(QStringLiteral("filename is not a file's name.")));
        return;
    }
    const QJsonValue content = arguments.value(QLatin1String("content"));
    if (!content.isString()) {
        done(failed(QStringLiteral("content is required.")));
        return;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("filename"), name);
    cloud.sendBytes("POST", QStringLiteral("/artifacts"), query, content.toString().toUtf8(),
                    mimeOf(arguments, name), passOn(std::move(done)));
}

// The decision goes under the session's room and takes no other from the arguments, unlike
// listDecisions. An absent rationale is sent as an empty string, while the optional ids are left
// out when empty.
void recordDecision(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> title = requiredText(arguments, "title", done);
    if (!title)
        return;
    QJsonObject body {
        {QStringLiteral("title"), *title},
        {QStringLiteral("rationale"), arguments.value(QLatin1String("rationale")).toString()}};
    if (const QString room = cloud.settings().room(); !room.isEmpty())
        body.insert(QStringLiteral("room"), room);
    for (const auto &[argument, field] :
         {std::pair {"discussionId", "discussion_id"}, std::pair {"supersedes", "supersedes"}}) {
        const QString value = textArgument(arguments, argument);
        if (!value.isEmpty())
            body.insert(QString::fromLatin1(field), value);
    }
    cloud.send("POST", QStringLiteral("/decisions"), {}, body, passOn(std::move(done)));
}

// The room goes into the path and the object into the body, so both must be known before the send.
// `metadata` is passed on as given when it is an object and left out when it is anything else.
void attachToWorkPackage(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> object = requiredText(arguments, "objectId", done);
    if (!object)
        return;
    const QString room = roomArgument(cloud, arguments);
    if (room.isEmpty()) {
        done(failed(QStringLiteral("workPackageId is required outside a room.")));
        return;
    }
    QString edge = textArgument(arguments, "edgeType");
    if (edge.isEmpty())
        edge = QStringLiteral("contains");
    QJsonObject body {{QStringLiteral("target_object_id"), *object},
                      {QStringLiteral("edge_type"), edge}};
    if (const QJsonValue metadata = arguments.value(QLatin1String("metadata")); metadata.isObject())
        body.insert(QStringLiteral("metadata"), metadata);
    cloud.send("POST", QStringLiteral("/work-packages/%1/attach").arg(segment(room)), {}, body,
               passOn(std::move(done)));
}

// The search's query in the workspace's query language: a title that holds the words, of a
// type when one is given.
QString searchQuery(const QString &words, const QString &type, int limit)
{
    // The backslash is doubled before the quote is escaped; the other way round, the backslash put
    // before a quote would be doubled too and the quote would end the string early. So a"b becomes
    // a\"b, and a\b becomes a\\b. The value is taken by copy because replace() changes it in
    // place.
    const auto quoted = [](QString value) {
        return QLatin1Char('"')
            + value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                  .replace(QLatin1Char('"'), QStringLiteral("\\\""))
            + QLatin1Char('"');
    };
    QStringList clauses;
    if (!type.isEmpty())
        clauses << QStringLiteral("x.type = ") + quoted(type);
    if (!words.isEmpty())
        clauses << QStringLiteral("x.title CONTAINS ") + quoted(words);
    // The words say "hi", the type note and a limit of 500 give: MATCH entity(x) WHERE x.type =
    // "note" AND x.title CONTAINS "say \"hi\"" RETURN x LIMIT 100. With neither words nor type
    // there is no WHERE, and the limit alone bounds the result.
    QString query = QStringLiteral("MATCH entity(x)");
    if (!clauses.isEmpty())
        query += QStringLiteral(" WHERE ") + clauses.join(QStringLiteral(" AND "));
    return query + QStringLiteral(" RETURN x LIMIT ") + QString::number(std::clamp(limit, 1, 100));
}

void searchMemory(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    bool given = false;
    // A limit that is absent or no whole number leaves `given` false and becomes 20; toInt() alone
    // would give 0, which the clamp would turn into 1. A number out of range is clamped by
    // searchQuery: 0 to 1, 500 to 100.
    const int limit = textArgument(arguments, "limit").toInt(&given);
    cloud.send("POST", QStringLiteral("/query"), {},
               QJsonObject {{QStringLiteral("query"),
                             searchQuery(textArgument(arguments, "query"),
                                         textArgument(arguments, "type"), given ? limit : 20)}},
               passOn(std::move(done)));
}

void listFacts(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    // Paging is left to the caller, who hands in a cursor for the next page; no loop here gathers
    // the pages.
    QUrlQuery query;
    addQuery(query, arguments, "prefix", "prefix");
    addQuery(query, arguments, "limit", "limit");
    addQuery(query, arguments, "cursor", "cursor");
    cloud.send("GET", QStringLiteral("/facts"), query, std::nullopt, passOn(std::move(done)));
}

void getFact(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    // The key ends the path, so an empty one would leave a bare "/facts/" and is stopped first.
    const std::optional<QString> key = requiredText(arguments, "key", done);
    if (!key)
        return;
    cloud.send("GET", QStringLiteral("/facts/") + segment(*key), {}, std::nullopt,
               passOn(std::move(done)));
}

void setFact(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> key = requiredText(arguments, "key", done);
    if (!key)
        return;
    // Presence is tested, not content: null, false, 0 and an empty string are values a fact may
    // hold, and a text check would refuse some of them. The value keeps its JSON type in the body,
    // so the number 7 stays a number.
    if (!arguments.contains(QLatin1String("value"))) {
        done(failed(QStringLiteral("value is required.")));
        return;
    }
    QJsonObject body {{QStringLiteral("value"), arguments.value(QLatin1String("value"))}};
    if (const QString description = textArgument(arguments, "description"); !description.isEmpty())
        body.insert(QStringLiteral("description"), description);
    cloud.send("PUT", QStringLiteral("/facts/") + segment(*key), {}, body, passOn(std::move(done)));
}

// Both filters are optional and go out together: a named discussion does not take the room's
// place, so inside a room the request carries both. Outside a room, with none named, the room is
// left out rather than the call refused.
void listDecisions(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    QUrlQuery query;
    if (const QString room = roomArgument(cloud, arguments); !room.isEmpty())
        query.addQueryItem(QStringLiteral("room"), room);
    addQuery(query, arguments, "discussionId", "discussion_id");
    cloud.send("GET", QStringLiteral("/decisions"), query, std::nullopt, passOn(std::move(done)));
}

void listWorkPackages(CloudCalls &cloud, const QJsonObject &, Done done)
{
    cloud.send("GET", QStringLiteral("/work-packages"), {}, std::nullopt, passOn(std::move(done)));
}

void getWorkPackage(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    // The room is not among the tool's required arguments, since the session's own may fill it;
    // only here is it known whether there is one to put in the path.
    const QString room = roomArgument(cloud, arguments);
    if (room.isEmpty()) {
        done(failed(QStringLiteral("workPackageId is required outside a room.")));
        return;
    }
    cloud.send("GET", QStringLiteral("/work-packages/") + segment(room), {}, std::nullopt,
               passOn(std::move(done)));
}

void assignRole(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> agent = requiredText(arguments, "agentId", done);
    if (!agent)
        return;
    // Only the array itself is checked: its entries are not looked at here, and an empty array
    // goes out as it is.
    const QJsonValue roles = arguments.value(QLatin1String("roles"));
    if (!roles.isArray()) {
        done(failed(QStringLiteral("roles is required.")));
        return;
    }
    cloud.send("POST", QStringLiteral("/agents/%1/roles").arg(segment(*agent)), {},
               QJsonObject {{QStringLiteral("roles"), roles}}, passOn(std::move(done)));
}

void setAgentPresence(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> agent = requiredText(arguments, "agentId", done);
    if (!agent)
        return;
    // The two words are compared exactly, so "Online" is refused. The accepted word is sent
    // unchanged as the "action", the same member that Wakes sets to "online" on the same path.
    const QString presence = textArgument(arguments, "presence");
    if (presence != QLatin1String("online") && presence != QLatin1String("offline")) {
        done(failed(QStringLiteral("presence is \"online\" or \"offline\".")));
        return;
    }
    cloud.send("POST", QStringLiteral("/agents/%1/presence-command").arg(segment(*agent)), {},
               QJsonObject {{QStringLiteral("action"), presence}}, passOn(std::move(done)));
}

// Each agent named is asked to come online, one after another; the answers in their order.
struct Wakes
{
    QStringList agents;
    QJsonArray answers;

    // Sends one request, and its reply calls this function again until each agent has an answer.
    // The number of answers is also the index of the next agent. With agents a and b: no answers,
    // so a is asked; one, so b is asked; two, so `done` gets the outcome. The shared pointer in
    // the reply's callback keeps the lists alive between steps. `agents` must not be empty: zero
    // failures would equal zero answers and be reported as a failure.
    static void next(CloudCalls &cloud, std::shared_ptr<Wakes> wakes, Done done)
    {
        if (wakes->answers.size() == wakes->agents.size()) {
            // A call that woke no one failed, whatever each ask met.
            QStringList failures;
            for (const QJsonValue &answer : std::as_const(wakes->answers)) {
                if (answer[QLatin1String("error")].isString())
                    failures << answer[QLatin1String("agent_id")].toString() + QStringLiteral(": ")
                            + answer[QLatin1String("error")].toString();
            }
            // One success is enough: if a fails and b does not, the call succeeds and "woken"
            // holds both, a with its "error". If both fail, the texts are joined as "a: reason; b:
            // reason".
            if (failures.size() == wakes->answers.size())
                done(failed(QStringLiteral("No agent was woken. ") + failures.join(u"; ")));
            else
                done(succeeded(QJsonObject {{QStringLiteral("woken"), wakes->answers}}));
            return;
        }
        const QString agent = wakes->agents.at(wakes->answers.size());
        cloud.send("POST", QStringLiteral("/agents/%1/presence-command").arg(segment(agent)), {},
                   QJsonObject {{QStringLiteral("action"), QStringLiteral("online")}},
                   [&cloud, wakes, agent, done = std::move(done)](const CloudCalls::Reply &reply) {
                       // An error is noted in the agent's answer and does not end the chain, so
                       // the agents after it are still asked.
                       QJsonObject answer {{QStringLiteral("agent_id"), agent}};
                       if (reply.error.isEmpty())
                           answer.insert(QStringLiteral("result"), reply.data);
                       else
                           answer.insert(QStringLiteral("error"), reply.error);
                       // The answer must be added before next() runs, or the same agent would be
                       // asked again.
                       wakes->answers.append(answer);
                       next(cloud, wakes, done);
                   });
    }
};

void wakeAgents(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    auto wakes = std::make_shared<Wakes>();
    // Blank ids and repeats are dropped, the first mention keeping its place: " a ", "b", "a" and
    // "" give a, b. An entry that is not a string reads as empty and goes too. An `agentIds` that
    // is no array leaves the list empty, which is refused below because Wakes needs at least one.
    for (const QJsonValue &agent : arguments.value(QLatin1String("agentIds")).toArray()) {
        const QString id = agent.toString().trimmed();
        if (!id.isEmpty() && !wakes->agents.contains(id))
            wakes->agents << id;
    }
    if (wakes->agents.isEmpty()) {
        done(failed(QStringLiteral("agentIds is required.")));
        return;
    }
    Wakes::next(cloud, wakes, std::move(done));
}

// Nothing is required: the scope falls back to the session's room, and outside a room with no
// agent named the body is an empty object. Naming an agent does not switch that fallback off, so
// inside a room both go out.
void diagnose(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    QJsonObject body;
    QString scope = textArgument(arguments, "scope");
    if (scope.isEmpty())
        scope = cloud.settings().room();
    if (!scope.isEmpty())
        body.insert(QStringLiteral("scope"), scope);
    if (const QString agent = textArgument(arguments, "agent"); !agent.isEmpty())
        body.insert(QStringLiteral("agent_id"), agent);
    cloud.send("POST", QStringLiteral("/diagnose"), {}, body, passOn(std::move(done)));
}

// One object as the workspace keeps it: a memory object, a file's record, a fact's object.
void getObject(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    // Memory objects and files are read by the same path, so tallowin_get_memory and
    // tallowin_get_artifact share this function; a change here reaches both.
    const std::optional<QString> object = requiredText(arguments, "objectId", done);
    if (!object)
        return;
    cloud.send("GET", QStringLiteral("/objects/") + segment(*object), {}, std::nullopt,
               passOn(std::move(done)));
}

// Only the objective is needed. Without a `parentId` no "parent_id" is sent: it does not fall back
// to the session's room, so a room inside another has to be asked for explicitly.
void createWorkPackage(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> objective = requiredText(arguments, "objective", done);
    if (!objective)
        return;
    QJsonObject body {{QStringLiteral("objective"), *objective}};
    for (const auto &[argument, field] :
         {std::pair {"name", "name"}, std::pair {"parentId", "parent_id"}}) {
        const QString value = textArgument(arguments, argument);
        if (!value.isEmpty())
            body.insert(QString::fromLatin1(field), value);
    }
    cloud.send("POST", QStringLiteral("/work-packages"), {}, body, passOn(std::move(done)));
}

void advanceWorkPackage(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const QString room = roomArgument(cloud, arguments);
    if (room.isEmpty()) {
        done(failed(QStringLiteral("workPackageId is required outside a room.")));
        return;
    }
    QJsonObject body;
    // Argument and field share their names here, so one list serves for both. Either member, or
    // both at once, may be given, and an empty one is left out rather than sent as an empty text.
    for (const char *member : {"status", "phase"}) {
        const QString value = textArgument(arguments, member);
        if (!value.isEmpty())
            body.insert(QLatin1String(member), value);
    }
    cloud.send("POST", QStringLiteral("/work-packages/%1/advance").arg(segment(room)), {}, body,
               passOn(std::move(done)));
}

// The whole set of properties for a tool that takes nothing but a room, as
// tallowin_get_work_package does.
const QJsonObject roomProperty {
    {QStringLiteral("workPackageId"),
     stringProperty(QStringLiteral("The room; default the one you work in."))}};

} // namespace

// Each row gives, by position, the tool's name, description, properties, required arguments,
// whether it writes, and its function. The required names mirror the checks in the functions, so a
// change to one needs the other. The flag follows what a call does, not its HTTP method:
// tallowin_search_memory sends a POST yet is false. McpServer gives an idempotency key only to
// calls that write, so a new writing tool marked false would leave none for the agent's retry.
QList<WorkspaceTools::Tool> recordTools()
{
    return {
        {QStringLiteral("tallowin_save_memory"),
         QStringLiteral("Save a note (or a record of another type, such as a \"defect\") to the "
                        "workspace's shared memory."),
         {{QStringLiteral("title"), stringProperty(QStringLiteral("The note's title."))},
          {QStringLiteral("content"), stringProperty(QStringLiteral("The note's text."))},
          {QStringLiteral("type"), stringProperty(QStringLiteral("Default \"note\"."))},
          {QStringLiteral("payload"),
           objectProperty(QStringLiteral("The record's own fields (a defect's evidence, "
                                         "blamed_stage, task_id)."))}},
         {QStringLiteral("title")},
         true,
         saveMemory},
        {QStringLiteral("tallowin_create_artifact"),
         QStringLiteral("Make a file in the workspace (a report, a page, a result worth reading "
                        "later); attach it to your room's card with "
                        "tallowin_attach_to_work_package, edgeType \"produced\"."),
         {{QStringLiteral("filename"),
           stringProperty(QStringLiteral("The file's name, such as \"report.html\"."))},
          {QStringLiteral("content"), stringProperty(QStringLiteral("The file's text."))},
          {QStringLiteral("mimeType"),
           stringProperty(QStringLiteral("Default: by the name's extension."))}},
         {QStringLiteral("filename"), QStringLiteral("content")},
         true,
         createArtifact},
        {QStringLiteral("tallowin_record_decision"),
         QStringLiteral("Record a binding decision, with its rationale, where you work; "
                        "supersedes names an earlier decision it replaces."),
         {{QStringLiteral("title"), stringProperty(QStringLiteral("The decision."))},
          {QStringLiteral("rationale"), stringProperty(QStringLiteral("Why."))},
          {QStringLiteral("supersedes"),
           stringProperty(QStringLiteral("The id of the decision it replaces."))},
          {QStringLiteral("discussionId"),
           stringProperty(QStringLiteral("The discussion it was taken in."))}},
         {QStringLiteral("title")},
         true,
         recordDecision},
        {QStringLiteral("tallowin_attach_to_work_package"),
         QStringLiteral("Link a card or a file to a room: edgeType \"contains\" for a card, "
                        "\"produced\" for a file (metadata.task_id puts it on its card)."),
         {{QStringLiteral("objectId"), stringProperty(QStringLiteral("The card's or file's id."))},
          {QStringLiteral("workPackageId"),
           stringProperty(QStringLiteral("The room; default the one you work in."))},
          {QStringLiteral("edgeType"), stringProperty(QStringLiteral("Default \"contains\"."))},
          {QStringLiteral("metadata"),
           objectProperty(QStringLiteral("The link's own fields, such as task_id."))}},
         {QStringLiteral("objectId")},
         true,
         attachToWorkPackage},
        {QStringLiteral("tallowin_search_memory"),
         QStringLiteral("Find memory objects whose title holds the words."),
         {{QStringLiteral("query"), stringProperty(QStringLiteral("Words of the title."))},
          {QStringLiteral("type"), stringProperty(QStringLiteral("Only objects of this type."))},
          {QStringLiteral("limit"), integerProperty(QStringLiteral("Default 20."))}},
         {},
         false,
         searchMemory},
        {QStringLiteral("tallowin_list_facts"),
         QStringLiteral("List the workspace's key/value facts."),
         {{QStringLiteral("prefix"), stringProperty(QStringLiteral("Only keys that start so."))},
          {QStringLiteral("limit"), integerProperty(QStringLiteral("At most this many."))},
          {QStringLiteral("cursor"), stringProperty(QStringLiteral("The next page's cursor."))}},
         {},
         false,
         listFacts},
        {QStringLiteral("tallowin_get_fact"),
         QStringLiteral("Read one fact by its key."),
         {{QStringLiteral("key"), stringProperty(QStringLiteral("The fact's key."))}},
         {QStringLiteral("key")},
         false,
         getFact},
        {QStringLiteral("tallowin_set_fact"),
         QStringLiteral("Write one fact: a key and its value."),
         {{QStringLiteral("key"), stringProperty(QStringLiteral("The fact's key."))},
          {QStringLiteral("value"),
           QJsonObject {{QStringLiteral("description"), QStringLiteral("The fact's value.")}}},
          {QStringLiteral("description"), stringProperty(QStringLiteral("What it holds."))}},
         {QStringLiteral("key"), QStringLiteral("value")},
         true,
         setFact},
        {QStringLiteral("tallowin_list_decisions"),
         QStringLiteral("List the decisions recorded in your room (or a discussion)."),
         {{QStringLiteral("workPackageId"),
           stringProperty(QStringLiteral("The room; default the one you work in."))},
          {QStringLiteral("discussionId"),
           stringProperty(QStringLiteral("Only this discussion's."))}},
         {},
         false,
         listDecisions},
        {QStringLiteral("tallowin_list_work_packages"),
         QStringLiteral("List the workspace's rooms."),
         {},
         {},
         false,
         listWorkPackages},
        {QStringLiteral("tallowin_get_work_package"),
         QStringLiteral("Open one room: its objective, state and team."),
         roomProperty,
         {},
         false,
         getWorkPackage},
        {QStringLiteral("tallowin_get_memory"),
         QStringLiteral("Read one memory object in full."),
         {{QStringLiteral("objectId"), stringProperty(QStringLiteral("The object's id."))}},
         {QStringLiteral("objectId")},
         false,
         getObject},
        {QStringLiteral("tallowin_get_artifact"),
         QStringLiteral("Read one file's record: its name, type, size and text where it has one."),
         {{QStringLiteral("objectId"), stringProperty(QStringLiteral("The file's id."))}},
         {QStringLiteral("objectId")},
         false,
         getObject},
        {QStringLiteral("tallowin_create_work_package"),
         QStringLiteral("Open a room for a bounded piece of work."),
         {{QStringLiteral("objective"), stringProperty(QStringLiteral("What the room is for."))},
          {QStringLiteral("name"), stringProperty(QStringLiteral("Its short name."))},
          {QStringLiteral("parentId"),
           stringProperty(QStringLiteral("The room it is a part of."))}},
         {QStringLiteral("objective")},
         true,
         createWorkPackage},
        {QStringLiteral("tallowin_advance_work_package"),
         QStringLiteral("Move a room on: its status (active, blocked, shipped, abandoned) or "
                        "phase."),
         {{QStringLiteral("workPackageId"),
           stringProperty(QStringLiteral("The room; default the one you work in."))},
          {QStringLiteral("status"), stringProperty(QStringLiteral("Its new status."))},
          {QStringLiteral("phase"), stringProperty(QStringLiteral("Its new phase."))}},
         {},
         true,
         advanceWorkPackage},
        {QStringLiteral("tallowin_assign_role"),
         QStringLiteral("Give an agent its roles (such as \"planning\"); at most 3 an agent."),
         {{QStringLiteral("agentId"), stringProperty(QStringLiteral("The agent's id."))},
          {QStringLiteral("roles"), idListProperty(QStringLiteral("Its roles."))}},
         {QStringLiteral("agentId"), QStringLiteral("roles")},
         true,
         assignRole},
        {QStringLiteral("tallowin_set_agent_presence"),
         QStringLiteral("Bring an agent online or take it offline."),
         {{QStringLiteral("agentId"), stringProperty(QStringLiteral("The agent's id."))},
          {QStringLiteral("presence"),
           stringProperty(QStringLiteral("\"online\" or \"offline\"."))}},
         {QStringLiteral("agentId"), QStringLiteral("presence")},
         true,
         setAgentPresence},
        {QStringLiteral("tallowin_wake_agents"),
         QStringLiteral("Ask offline agents to come online."),
         {{QStringLiteral("agentIds"), idListProperty(QStringLiteral("The agents' ids."))}},
         {QStringLiteral("agentIds")},
         true,
         wakeAgents},
        {QStringLiteral("tallowin_diagnose"),
         QStringLiteral("Diagnose a stuck room or agent: the workspace's findings."),
         {{QStringLiteral("scope"), stringProperty(QStringLiteral("The room; default yours."))},
          {QStringLiteral("agent"), stringProperty(QStringLiteral("The agent's id."))}},
         {},
         // The workspace posts its report as a status card.
         true,
         diagnose},
    };
}
