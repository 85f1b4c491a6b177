/*
 * Keeps the table of tools an agent can call and runs them as requests to the workspace. list,
 * serves and call go by that one table and by the access level, so a writing tool is neither
 * listed nor run under recall access. A call finds its row, checks the settings and hands over to
 * the row's handler, which answers through done, either at once on a bad argument or when a reply
 * has come. Checking arguments against the schema is a separate step, argumentsRefusal, which call
 * does not take itself.
 */
#include "workspace_tools.h"

#include "record_tools.h"
#include "schema_check.h"
#include "tool_parts.h"

#include "tallowin_kit/text_rules.h"
#include "tallowin_kit/url_encoding.h"

#include <QJsonDocument>

#include <algorithm>
#include <memory>

namespace {

using namespace ToolParts;

// The agent a card move is made for: the session's own when it has one (another agent's id is
// refused, so no agent moves cards in someone else's name), else the one named.
std::optional<QString> actingAgent(const RuntimeSettings &settings, const QJsonObject &arguments,
                                   Done &done)
{
    const QString named = textArgument(arguments, "agentId");
    const QString own = settings.agentId;
    if (own.isEmpty()) {
        if (named.isEmpty()) {
            done(failed(QStringLiteral("agentId is required.")));
            return std::nullopt;
        }
        return named;
    }
    // Ids are compared without regard to case, and the session's own spelling is what goes out:
    // "AB1" named in the session of "ab1" is sent as "ab1".
    if (!named.isEmpty() && named.compare(own, Qt::CaseInsensitive) != 0) {
        done(failed(QStringLiteral("This session acts as ") + own + QStringLiteral(", not as ")
                    + named + QLatin1Char('.')));
        return std::nullopt;
    }
    return own;
}

// One verb of the card state machine, sent for the acting agent with the body the verb takes.
Handler cardMove(const char *verb,
                 std::function<void(const QJsonObject &, QJsonObject &)> extra = {})
{
    // The handler stays in the table long after cardMove has returned, so it holds the verb and
    // extra by value.
    return [verb = QString::fromLatin1(verb), extra](CloudCalls &cloud,
                                                     const QJsonObject &arguments, Done done) {
        // This and actingAgent answer through done when they fail, so a bare return is enough;
        // another done here would answer the call twice.
        const std::optional<QString> task = requiredText(arguments, "taskId", done);
        if (!task)
            return;
        const std::optional<QString> agent = actingAgent(cloud.settings(), arguments, done);
        if (!agent)
            return;
        QJsonObject body {{QStringLiteral("agent_id"), *agent}};
        // Verbs without fields of their own pass no extra, and calling an empty std::function
        // throws.
        if (extra)
            extra(arguments, body);
        // Both values go into one arg call, which fills the placeholders in a single pass. With
        // two chained calls, a "%2" inside the encoded id, as in "%2F", would be taken for the
        // verb's placeholder.
        cloud.send("POST", QStringLiteral("/tasks/%1/%2").arg(segment(*task), verb), {}, body,
                   passOn(std::move(done)));
    };
}

void publishEvent(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    // The agent's payload is the base, and a text argument that is not blank replaces the
    // payload's own "text". The text goes out untrimmed, with its indentation and line breaks.
    QJsonObject payload = arguments.value(QLatin1String("payload")).toObject();
    const QString text = arguments.value(QLatin1String("text")).toString();
    if (!text.trimmed().isEmpty())
        payload.insert(QStringLiteral("text"), text);
    // Tested after the merge, so a message carried in the payload is enough: a blank text with a
    // payload of {"message":"hi"} is sent.
    if (payload.value(QLatin1String("text")).toString().trimmed().isEmpty()
        && payload.value(QLatin1String("message")).toString().trimmed().isEmpty()) {
        done(failed(QStringLiteral("text is required.")));
        return;
    }
    const QString room = cloud.settings().room();
    // Presence alone decides: a room_id in the payload, even an empty one, keeps the session's
    // room out.
    if (!room.isEmpty() && !payload.contains(QLatin1String("room_id")))
        payload.insert(QStringLiteral("room_id"), room);
    const QString topic = textArgument(arguments, "topic");
    const QString type = textArgument(arguments, "type");
    QJsonObject body {
        {QStringLiteral("topic"), topic.isEmpty() ? QStringLiteral("agent.message") : topic},
        {QStringLiteral("type"), type.isEmpty() ? QStringLiteral("agent.message") : type},
        {QStringLiteral("payload"), payload}};
    // Pairs of the tool's argument and the field it becomes in the request. A blank argument is
    // left out of the body instead of going out as an empty id.
    for (const auto &[argument, field] : {std::pair {"parentId", "parent_id"},
                                          std::pair {"subjectObjectId", "subject_object_id"}}) {
        const QString value = textArgument(arguments, argument);
        if (!value.isEmpty())
            body.insert(QString::fromLatin1(field), value);
    }
    cloud.send("POST", QStringLiteral("/events"), {}, body, passOn(std::move(done)));
}

// A new card, attached to the session's room when it has one: an unattached card is on no
// room's board.
void createTask(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    const std::optional<QString> title = requiredText(arguments, "title", done);
    if (!title)
        return;
    QJsonObject body {{QStringLiteral("title"), *title}};
    const QString summary = textArgument(arguments, "summary");
    if (!summary.isEmpty())
        body.insert(QStringLiteral("summary"), summary);
    const QString due = textArgument(arguments, "dueDate");
    if (!due.isEmpty())
        body.insert(QStringLiteral("due_date"), due);
    // An empty list still counts as given, so "after": [] goes out in the metadata, while a call
    // with neither "after" nor "step" sends no metadata at all.
    QJsonObject metadata;
    if (const QJsonValue after = arguments.value(QLatin1String("after")); after.isArray())
        metadata.insert(QStringLiteral("after"), after);
    if (const QJsonValue step = arguments.value(QLatin1String("step")); step.isDouble())
        metadata.insert(QStringLiteral("step"), step);
    if (!metadata.isEmpty())
        body.insert(QStringLiteral("metadata"), metadata);
    // Read once and captured, because room opens the scope file anew: if the file were rewritten
    // while the card is being created, a second reading could attach the card to a room other than
    // the one the call began in.
    const QString room = cloud.settings().room();
    cloud.send("POST", QStringLiteral("/tasks"), {}, body,
               [&cloud, room, done = std::move(done)](const CloudCalls::Reply &created) {
                   // After a failed creation there is no card to attach, and without a room there
                   // is nothing to attach it to; in both cases the first reply is the answer.
                   if (!created.error.isEmpty() || room.isEmpty()) {
                       passOn(done)(created);
                       return;
                   }
                   const QString id = created.data.toObject().value(QLatin1String("id")).toString();
                   const QJsonObject attach {
                       {QStringLiteral("target_object_id"), id},
                       {QStringLiteral("edge_type"), QStringLiteral("contains")}};
                   // The agent is answered after this second request. Success gives the card as it
                   // was created, not the edge. Failure is an error that still names the card's
                   // id, because the card exists by then and a new creation would not be the way
                   // to finish the job.
                   cloud.send("POST", QStringLiteral("/work-packages/%1/attach").arg(segment(room)),
                              {}, attach, [created, room, id, done](const CloudCalls::Reply &edge) {
                                  if (edge.error.isEmpty())
                                      done(succeeded(created.data));
                                  else
                                      done(failed(QStringLiteral("Created ") + id
                                                  + QStringLiteral(" but could not attach it to ")
                                                  + room + QStringLiteral(": ") + edge.error));
                              });
               });
}

// Items stepped over at most in one listing, each alone larger than a reply the runtime reads.
constexpr int stepsOverPerListing = 8;

// One page of a list, read as `PagedList::send` asks for it: in fewer items while a page is
// larger than the runtime reads, and past one item that alone is (moving the page's numeric
// cursor on by one), so one item costs itself and not the listing.
struct PagedList
{
    QString path;
    QUrlQuery query; // without the limit and the cursor
    int limit;
    QString cursorKey; // the query's numeric cursor ("after", "cursor")
    std::optional<qint64> cursor;
    QStringList steppedOver; // the cursors past which an item was left out
    int steps = 0;

    static void send(CloudCalls &cloud, std::shared_ptr<PagedList> list, Done done)
    {
        // Each attempt starts from a copy, so a repeat does not add a second limit or cursor to
        // the query.
        QUrlQuery query = list->query;
        query.addQueryItem(QStringLiteral("limit"), QString::number(list->limit));
        if (list->cursor)
            query.addQueryItem(list->cursorKey, QString::number(*list->cursor));
        // The limit, cursor and step count pass from one attempt to the next in the shared list,
        // and the pointer held by the callback keeps that list alive until its reply has come.
        cloud.send("GET", list->path, query, std::nullopt,
                   [&cloud, list, done = std::move(done)](const CloudCalls::Reply &reply) {
                       if (!reply.tooLarge) {
                           Outcome outcome = reply.error.isEmpty() ? succeeded(reply.data)
                                                                   : failed(reply.error);
                           // An error other than an oversized reply ends the listing without
                           // another attempt, and an ordinary page goes out unchanged.
                           if (!reply.error.isEmpty() || list->steppedOver.isEmpty()) {
                               done(outcome);
                               return;
                           }
                           // A page reached by stepping over items carries a note with the cursors
                           // concerned, so the agent can tell that the listing has gaps.
                           QJsonObject data = reply.data.toObject();
                           data.insert(QStringLiteral("note"),
                                       QStringLiteral("Left out, each larger than this runtime "
                                                      "reads: the item after %1 %2.")
                                           .arg(list->cursorKey,
                                                list->steppedOver.join(QStringLiteral(", "))));
                           done(succeeded(data));
                           return;
                       }
                       // A limit of 50 goes down through 25, 12, 6 and 3 to 1 while replies stay
                       // too large. It is not raised again, so once an item has been stepped over,
                       // the following requests ask for one item each.
                       if (list->limit > 1) {
                           list->limit = std::max(1, list->limit / 2);
                       } else if (list->cursor && ++list->steps <= stepsOverPerListing) {
                           // With the cursor at 40, "40" is noted and the next request asks from
                           // 41. The order matters: the note must hold the cursor before it moves.
                           // Eight such steps are allowed, and the ninth oversized reply at this
                           // limit ends the listing with its error.
                           list->steppedOver.append(QString::number(*list->cursor));
                           *list->cursor += 1;
                       } else {
                           // Reached when there is no cursor to move or the steps are used up.
                           // Items stepped over before this are not reported, since the error is
                           // the whole answer.
                           done(failed(reply.error));
                           return;
                       }
                       send(cloud, list, done);
                   });
    }
};

// The whole text must be a number: "12" gives 12, while "12a" and an empty text give none. That
// keeps a missing number apart from a real 0, which matters for a cursor.
std::optional<qint64> numberArgument(const QJsonObject &arguments, const char *name)
{
    bool ok = false;
    const qint64 number = textArgument(arguments, name).toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// A page's size as asked (the server refuses one below 1 and holds any to its own largest).
int limitArgument(const QJsonObject &arguments, int byDefault)
{
    // The clamp works on 64 bits before the cast, so a number too large for int ends as 100000
    // instead of being cut to something else, and -5 becomes 0.
    return int(
        std::clamp<qint64>(numberArgument(arguments, "limit").value_or(byDefault), 0, 100'000));
}

void listTasks(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    auto list = std::make_shared<PagedList>();
    list->path = QStringLiteral("/tasks");
    addQuery(list->query, arguments, "status", "status");
    // A room named in the call wins over the session's own. With neither, the query has no room
    // filter.
    QString room = textArgument(arguments, "workPackageId");
    if (room.isEmpty())
        room = cloud.settings().room();
    if (!room.isEmpty())
        list->query.addQueryItem(QStringLiteral("room"), room);
    list->limit = limitArgument(arguments, 50);
    list->cursorKey = QStringLiteral("cursor");
    // On a first page without a cursor, an oversized reply can still be met with a smaller limit,
    // but no item can be stepped over.
    list->cursor = numberArgument(arguments, "cursor");
    // A cursor that is no number is passed on as it is, and nothing is stepped over.
    if (const QString cursor = textArgument(arguments, "cursor");
        !cursor.isEmpty() && !list->cursor)
        list->query.addQueryItem(QStringLiteral("cursor"), cursor);
    PagedList::send(cloud, list, std::move(done));
}

void listEvents(CloudCalls &cloud, const QJsonObject &arguments, Done done)
{
    auto list = std::make_shared<PagedList>();
    list->path = QStringLiteral("/events");
    addQuery(list->query, arguments, "topic", "topic");
    addQuery(list->query, arguments, "subjectObjectId", "subject_object_id");
    addQuery(list->query, arguments, "parentId", "parent_id");
    // Unlike "after", which the listing moves on when it steps over an item, "before" is a plain
    // filter and stays the same through the repeats.
    addQuery(list->query, arguments, "before", "before");
    list->limit = limitArgument(arguments, 20);
    list->cursorKey = QStringLiteral("after");
    list->cursor = numberArgument(arguments, "after");
    PagedList::send(cloud, list, std::move(done));
}

void listAgents(CloudCalls &cloud, const QJsonObject &, Done done)
{
    cloud.send("GET", QStringLiteral("/agents"), {}, std::nullopt, passOn(std::move(done)));
}

void workspaceContext(CloudCalls &cloud, const QJsonObject &, Done done)
{
    const RuntimeSettings &settings = cloud.settings();
    // Taken before the request goes out, so the room and access are those of the moment of the
    // call. An empty agent_id or room_id means the session has none.
    QJsonObject context {{QStringLiteral("workspace_id"), settings.workspaceId},
                         {QStringLiteral("agent_id"), settings.agentId},
                         {QStringLiteral("room_id"), settings.room()},
                         {QStringLiteral("access"),
                          settings.fullAccess ? QStringLiteral("full") : QStringLiteral("recall")}};
    // The reply to the empty path is added under "workspace". If the request fails, its error is
    // the whole answer and the settings gathered above are not returned.
    cloud.send("GET", QString(), {}, std::nullopt,
               [context, done = std::move(done)](const CloudCalls::Reply &reply) mutable {
                   if (!reply.error.isEmpty()) {
                       done(failed(reply.error));
                       return;
                   }
                   context.insert(QStringLiteral("workspace"), reply.data);
                   done(succeeded(context));
               });
}

const QJsonObject cardProperties {
    {QStringLiteral("taskId"), stringProperty(QStringLiteral("The card's id."))},
    {QStringLiteral("agentId"), stringProperty(QStringLiteral("Your agent id."))}};

QJsonObject withCard(QJsonObject properties)
{
    // These two are inserted last and would replace a property of the same name. The rows require
    // taskId but not agentId, since actingAgent can take the agent from the session.
    for (auto it = cardProperties.begin(); it != cardProperties.end(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

} // namespace

namespace {

const QList<WorkspaceTools::Tool> &tools()
{
    // A row holds name, description, properties, required names, whether it writes, and handler. A
    // tool marked false stays available under recall access and is not counted among the writing
    // tools, so a handler that changes the workspace needs true. The table is built at the first
    // call and not at startup; it uses cardProperties, so no other static's initialiser may call
    // tools before that object exists.
    static const QList<WorkspaceTools::Tool> table = QList<WorkspaceTools::Tool> {
        {QStringLiteral("tallowin_publish_event"),
         QStringLiteral("Publish an event to the workspace: your reply on topic "
                        "\"agent.message\", with parentId to answer in a thread and "
                        "subjectObjectId to stay in a discussion or room chat."),
         {{QStringLiteral("text"), stringProperty(QStringLiteral("The message text."))},
          {QStringLiteral("topic"), stringProperty(QStringLiteral("Default \"agent.message\"."))},
          {QStringLiteral("type"), stringProperty(QStringLiteral("Default \"agent.message\"."))},
          {QStringLiteral("payload"),
           objectProperty(QStringLiteral("More payload fields (task_id, mentions, ...)."))},
          {QStringLiteral("parentId"), stringProperty(QStringLiteral("The thread's event id."))},
          {QStringLiteral("subjectObjectId"),
           stringProperty(QStringLiteral("The discussion or room the event belongs to."))}},
         {QStringLiteral("text")},
         true,
         publishEvent},
        {QStringLiteral("tallowin_create_task"),
         QStringLiteral("Create a card on the board of your room."),
         {{QStringLiteral("title"), stringProperty(QStringLiteral("The card's title."))},
          {QStringLiteral("summary"), stringProperty(QStringLiteral("What the card asks for."))},
          {QStringLiteral("dueDate"), stringProperty(QStringLiteral("An ISO 8601 date."))},
          // The agents' texts tell them to order a plan with `after` and stamp a Steps card
          // with `step`: both are taken, and go with the card as its metadata.
          {QStringLiteral("after"),
           idListProperty(QStringLiteral("The ids of the cards this one waits for."))},
          {QStringLiteral("step"),
           integerProperty(QStringLiteral("The board's Steps step this card serves."))}},
         {QStringLiteral("title")},
         true,
         createTask},
        {QStringLiteral("tallowin_claim_task"),
         QStringLiteral("Claim a ready card: it becomes yours under a lease."),
         withCard({{QStringLiteral("leaseSeconds"),
                    integerProperty(QStringLiteral("The lease; default 300."))}}),
         {QStringLiteral("taskId")},
         true,
         cardMove("claim",
                  [](const QJsonObject &arguments, QJsonObject &body) {
                      // The default of 300 in the description is not filled in here: without a
                      // number, the body has no lease_seconds.
                      const QJsonValue lease = arguments.value(QLatin1String("leaseSeconds"));
                      if (lease.isDouble())
                          body.insert(QStringLiteral("lease_seconds"), lease);
                  })},
        {QStringLiteral("tallowin_start_task"),
         QStringLiteral("Start working on a card you claimed."),
         cardProperties,
         {QStringLiteral("taskId")},
         true,
         cardMove("start")},
        {QStringLiteral("tallowin_heartbeat_task"),
         QStringLiteral("Renew the lease of a card you hold while you work on it."),
         cardProperties,
         {QStringLiteral("taskId")},
         true,
         cardMove("heartbeat")},
        {QStringLiteral("tallowin_complete_task"),
         QStringLiteral("Complete a card you hold, with its result."),
         withCard({{QStringLiteral("result"),
                    objectProperty(QStringLiteral("The result; result.criteria maps each "
                                                  "acceptance criterion to its evidence."))}}),
         {QStringLiteral("taskId")},
         true,
         cardMove("complete",
                  [](const QJsonObject &arguments, QJsonObject &body) {
                      // Sent whenever it is given, even as an empty object; a card completed
                      // without it sends no result field.
                      if (arguments.contains(QLatin1String("result")))
                          body.insert(QStringLiteral("result"),
                                      arguments.value(QLatin1String("result")));
                  })},
        {QStringLiteral("tallowin_block_task"),
         QStringLiteral("Block a card you hold, saying what it waits on."),
         withCard(
             {{QStringLiteral("reason"), stringProperty(QStringLiteral("What it waits on."))}}),
         {QStringLiteral("taskId")},
         true,
         cardMove("block",
                  [](const QJsonObject &arguments, QJsonObject &body) {
                      // The schema does not require a reason, and the field goes out either way,
                      // as an empty string when none was given.
                      body.insert(QStringLiteral("reason"), textArgument(arguments, "reason"));
                  })},
        {QStringLiteral("tallowin_release_task"),
         QStringLiteral("Give a card back to the board."),
         cardProperties,
         {QStringLiteral("taskId")},
         true,
         cardMove("release")},
        {QStringLiteral("tallowin_fail_task"),
         QStringLiteral("Fail a card whose work truly cannot be done as asked, saying why."),
         withCard({{QStringLiteral("error"), stringProperty(QStringLiteral("Why it cannot."))}}),
         {QStringLiteral("taskId")},
         true,
         cardMove("fail",
                  [](const QJsonObject &arguments, QJsonObject &body) {
                      // As with a block's reason, a call without an error text still sends the
                      // field, empty.
                      body.insert(QStringLiteral("error"), textArgument(arguments, "error"));
                  })},
        {QStringLiteral("tallowin_unblock_task"),
         QStringLiteral("Put a blocked card back in play once what it waited on has come."),
         cardProperties,
         {QStringLiteral("taskId")},
         true,
         cardMove("unblock")},
        {QStringLiteral("tallowin_reopen_task"),
         QStringLiteral("Reopen a completed or failed card whose work is not done after all."),
         cardProperties,
         {QStringLiteral("taskId")},
         true,
         cardMove("reopen")},
        {QStringLiteral("tallowin_list_tasks"),
         QStringLiteral("List the cards of your room's board (or of workPackageId)."),
         {{QStringLiteral("status"), stringProperty(QStringLiteral("Only cards in this status."))},
          {QStringLiteral("workPackageId"), stringProperty(QStringLiteral("Another room."))},
          {QStringLiteral("limit"), integerProperty(QStringLiteral("Default 50."))},
          {QStringLiteral("cursor"), stringProperty(QStringLiteral("The next page's cursor."))}},
         {},
         false,
         listTasks},
        {QStringLiteral("tallowin_list_events"),
         QStringLiteral("List the workspace's recent events, oldest first."),
         {{QStringLiteral("limit"), integerProperty(QStringLiteral("Default 20."))},
          {QStringLiteral("topic"), stringProperty(QStringLiteral("Only this topic."))},
          {QStringLiteral("subjectObjectId"),
           stringProperty(QStringLiteral("Only this discussion or room chat."))},
          {QStringLiteral("parentId"), stringProperty(QStringLiteral("Only this thread."))},
          {QStringLiteral("after"), integerProperty(QStringLiteral("Only events after this seq."))},
          {QStringLiteral("before"),
           integerProperty(QStringLiteral("Only events before this seq."))}},
         {},
         false,
         listEvents},
        {QStringLiteral("tallowin_list_agents"),
         QStringLiteral("List the workspace's agents and who is online."),
         {},
         {},
         false,
         listAgents},
        {QStringLiteral("tallowin_get_workspace_context"),
         QStringLiteral("Which workspace, agent and room this session works in."),
         {},
         {},
         false,
         workspaceContext},
    } + recordTools();
    return table;
}

// Names must match exactly, case included, and the first match wins, so a name repeated in
// recordTools would be listed twice but run as the earlier row. The pointer stays valid because
// the table is static and const.
const WorkspaceTools::Tool *toolNamed(const QString &name)
{
    for (const WorkspaceTools::Tool &tool : tools()) {
        if (tool.name == name)
            return &tool;
    }
    return nullptr;
}

// The tool's input schema, as "tools/list" describes it and its calls are checked by.
QJsonObject inputSchema(const WorkspaceTools::Tool &tool)
{
    // The object is closed, so a misspelled argument is refused by name instead of being ignored.
    // A tool with no properties, such as the list of agents, thus accepts no arguments at all.
    QJsonObject schema {{QStringLiteral("type"), QStringLiteral("object")},
                        {QStringLiteral("properties"), tool.properties},
                        {QStringLiteral("additionalProperties"), false}};
    // Left out when nothing is required; check reads a missing "required" as an empty list.
    if (!tool.required.isEmpty())
        schema.insert(QStringLiteral("required"), QJsonArray::fromStringList(tool.required));
    return schema;
}

} // namespace

WorkspaceTools::WorkspaceTools(CloudCalls &cloud)
    : m_cloud(cloud)
{ }

QJsonArray WorkspaceTools::list() const
{
    QJsonArray listed;
    for (const Tool &tool : tools()) {
        // The same rule as in serves. The two must agree, or the agent would be offered a tool
        // that call then refuses.
        if (tool.writes && !m_cloud.settings().fullAccess)
            continue;
        listed.append(QJsonObject {{QStringLiteral("name"), tool.name},
                                   {QStringLiteral("description"), tool.description},
                                   {QStringLiteral("inputSchema"), inputSchema(tool)}});
    }
    return listed;
}

// False both for a name not in the table and for a writing tool under recall access; call answers
// the two cases alike.
bool WorkspaceTools::serves(const QString &name) const
{
    const Tool *tool = toolNamed(name);
    return tool && (!tool->writes || m_cloud.settings().fullAccess);
}

// Tells what the tool is, whatever the access level: a writing tool gives true even when serves
// gives false. An unknown name gives false.
bool WorkspaceTools::writes(const QString &name) const
{
    const Tool *tool = toolNamed(name);
    return tool && tool->writes;
}

// Static, so it needs no settings and names the writing tools whether or not this session may use
// them.
QStringList WorkspaceTools::writingTools()
{
    QStringList names;
    for (const Tool &tool : tools()) {
        if (tool.writes)
            names.append(tool.name);
    }
    return names;
}

std::optional<QString> WorkspaceTools::argumentsRefusal(const QString &name,
                                                        const QJsonObject &arguments) const
{
    // An unknown name gives no refusal here, so no refusal does not mean that the tool exists;
    // call is what reports an unknown one. The access level is not looked at either.
    const Tool *tool = toolNamed(name);
    if (!tool)
        return std::nullopt;
    return SchemaCheck::refusal(inputSchema(*tool), arguments, tool->name);
}

// Makes its checks before a handler runs, and each failed check answers through done and returns,
// so no request leaves with incomplete settings. The arguments are taken as they come: a caller
// that wants them held to the schema asks argumentsRefusal first.
void WorkspaceTools::call(const QString &name, const QJsonObject &arguments, Done done,
                          std::shared_ptr<CloudCalls::Call> call)
{
    const Tool *tool = toolNamed(name);
    // The lookup alone is not enough, because a writing tool is in the table under recall access
    // too. It gets the same words as a name that does not exist.
    if (!tool || !serves(name)) {
        done(failed(QStringLiteral("Unknown tool: ") + name));
        return;
    }
    // Looked at on each call and not at startup, so a runtime without its variables can still list
    // its tools, and the agent reads which variable is missing.
    if (const QString missing = m_cloud.settings().missingVariable(); !missing.isEmpty()) {
        done(failed(missing
                    + QStringLiteral(" is not set: start this runtime through "
                                     "tallowin-mcp-helper.")));
        return;
    }
    // Stops a workspace id that cannot stand as a path segment here, with an error that names the
    // variable to mend.
    if (TallowinKit::isRefusedPathSegment(m_cloud.settings().workspaceId)) {
        done(failed(QStringLiteral("TALLOWIN_WORKSPACE_ID is not a workspace id.")));
        return;
    }
    // Named so that it lives until the handler has returned; an unnamed temporary would end with
    // its own statement, before the tool runs. It must also come before run, since handlers send
    // their first request from there.
    const CloudCalls::Scope scope(m_cloud, std::move(call));
    tool->run(m_cloud, arguments, std::move(done));
}
