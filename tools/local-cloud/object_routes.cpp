// The workspace's memory objects: create, list, change and remove; the search's query and the
// context pack over them.
#include "board_objects.h"
#include "cloud_state.h"
#include "collections.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "marrowql_interpreter.h"
#include "memory_objects.h"
#include "relationships.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

namespace LocalCloud {

namespace {

// The limit when the request gives none, and the most rows one answer holds whatever it asks for.
constexpr qint64 defaultObjectLimit = 50;
constexpr qint64 maxObjectLimit = 250;

HttpResponse listObjects(CloudState &state, const HttpRequest &request, const Caller &,
                         const Workspace &workspace)
{
    // Archived listings are answered elsewhere, before the parameters below are read, so none of
    // the checks here apply to them.
    if (request.queryValue(QStringLiteral("archived")) == QStringLiteral("true"))
        return listArchivedObjects(state, request, workspace);
    qint64 limit = defaultObjectLimit;
    if (const auto text = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        // Text that is no whole number, such as "abc" or "1.5", is refused, and so are 0 and
        // negatives. A number above the maximum is not: limit=1000 passes here and is cut to 250
        // in the walk below.
        limit = text->toLongLong(&ok);
        if (!ok || limit < 1)
            return badRequest(request, QStringLiteral("limit takes a whole number above 0."));
    }
    const auto type = request.queryValue(QStringLiteral("type"));
    // Task cards are listed only when asked for, or by their type.
    const bool includeTasks
        = request.queryValue(QStringLiteral("include_tasks")) == QStringLiteral("true")
        || type == QStringLiteral("task");
    const auto cursor = request.queryValue(QStringLiteral("cursor"));
    // Whose objects ("author": the metadata's "source"), and the tags each must carry.
    const auto author = request.queryValue(QStringLiteral("author"));
    const QStringList tags = request.queryValues(QStringLiteral("tag"));
    // A collection's members only.
    const auto collection = request.queryValue(QStringLiteral("collection_id"));
    // The filter below tests whether a collection was asked for, not whether it has members, so a
    // collection with no members lists nothing rather than everything.
    const QStringList members = collection
        ? state.area<Collections>().memberIds(workspace.id, *collection)
        : QStringList();
    MemoryObjects::Walk walk;
    walk.type = type;
    // The cursor is the id of an object the client already has; the walk starts after it. An empty
    // cursor counts as none.
    if (cursor && !cursor->isEmpty())
        walk.after = *cursor;
    QJsonArray rows;
    // The visitor returns true to go on to the next object, whether this one was kept or skipped,
    // and false to end the walk. Returning false for an object that fails a filter would cut the
    // list short.
    state.area<MemoryObjects>().walk(workspace.id, walk, [&](const QJsonObject &object) {
        const QString id = object.value(QStringLiteral("id")).toString();
        const QString objectType = object.value(QStringLiteral("type")).toString();
        const QJsonObject metadata = object.value(QStringLiteral("metadata")).toObject();
        const QJsonArray objectTags = metadata.value(QStringLiteral("tags")).toArray();
        // Type goes to the walk itself, while the other filters are applied here. A tag must equal
        // one of the object's tags exactly, and an object whose "tags" is not an array fails as
        // soon as one tag is asked for.
        if ((!includeTasks && objectType == QStringLiteral("task"))
            || (author && metadata.value(QStringLiteral("source")).toString() != *author)
            || (collection && !members.contains(id))
            || std::any_of(tags.cbegin(), tags.cend(), [&objectTags](const QString &tag) {
                   return !objectTags.contains(QJsonValue(tag));
               }))
            return true;
        // Checked after the filters, so the limit counts matching rows, not objects walked. With
        // limit=2 the walk runs on until a third match turns up, and that one is not added.
        if (rows.size() >= std::min(limit, maxObjectLimit))
            return false;
        rows.append(object);
        return true;
    });
    return ok(request, rows, {{"workspace_id", workspace.id}});
}

// Who a write is recorded as: the agent of a workspace key, else the signed-in user.
QString writer(const Caller &caller)
{
    return caller.keyAgentId.value_or(caller.userId);
}

// A tool's workspace key writes for "<client>-mcp"; any other write for its metadata "source".
void recordSourceWrite(CloudState &state, const Caller &caller, const Workspace &workspace,
                       const QJsonObject &metadata)
{
    // The metadata's source is the starting value. A workspace key that is found replaces it, so a
    // client named "abc" is recorded as "abc-mcp" whatever the metadata claims; if the key is not
    // found, the source stands.
    QString provider = metadata.value(QStringLiteral("source")).toString();
    if (caller.keyId) {
        if (const WorkspaceKey *key = state.findKey(*caller.keyId))
            provider = key->client + QStringLiteral("-mcp");
    }
    if (!provider.isEmpty())
        state.area<SourceActivity>().recordWrite(workspace.id, provider, state.now());
}

HttpResponse createObject(CloudState &state, const HttpRequest &request, const Caller &caller,
                          const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // A type that is not text reads as empty and is refused like a missing one. Trimming serves
    // this check alone: the type is handed to create with its spaces.
    if (!body || body->value(QStringLiteral("type")).toString().trimmed().isEmpty())
        return badRequest(request, QStringLiteral("An object needs a type."));
    // Metadata that is not an object is not refused; create is then called as if none had been
    // given.
    const QJsonValue metadata = body->value(QStringLiteral("metadata"));
    const QJsonObject &object = state.area<MemoryObjects>().create(
        state, workspace.id, body->value(QStringLiteral("type")).toString(),
        body->value(QStringLiteral("title")).toString(), body->value(QStringLiteral("content")),
        metadata.isObject() ? std::optional(metadata.toObject()) : std::nullopt, writer(caller));
    recordSourceWrite(state, caller, workspace, metadata.toObject());
    return ok(request, object, {{"workspace_id", workspace.id}}, 201);
}

// One object's detail record: a memory object with its revisions, provenance and verification;
// a room or a card as it is kept, with no history.
HttpResponse showObject(CloudState &state, const HttpRequest &request, const Caller &,
                        const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    MemoryObjects &objects = state.area<MemoryObjects>();
    // Memory objects are tried first, then rooms, then cards, so an id known to more than one area
    // shows the first of these. Only this branch goes through detail, which adds the revisions and
    // provenance.
    if (const QJsonObject *object = objects.find(workspace.id, id))
        return ok(request, objects.detail(*object), {{"workspace_id", workspace.id}});
    // Rooms and cards are objects too ("work_package", "task").
    std::optional<QJsonObject> found;
    if (const QJsonObject *room = state.area<BoardObjects>().object(workspace.id, id))
        found = *room;
    else
        found = state.area<TaskBoard>().task(workspace.id, id);
    if (!found)
        return notFound(request, QStringLiteral("No such object."));
    // A room or card gets empty revisions and provenance, so that a client finds both members on
    // whatever kind of object it asked for. They are inserted into a copy; the stored record does
    // not change.
    QJsonObject shown = *found;
    shown.insert(QStringLiteral("revisions"), QJsonArray());
    shown.insert(QStringLiteral("provenance"), QJsonObject());
    return ok(request, shown, {{"workspace_id", workspace.id}});
}

// {"deleted": true}: the object (a card or a memory object) goes with every edge to it.
HttpResponse markDeleted(CloudState &state, const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    TaskBoard &board = state.area<TaskBoard>();
    // The task board is asked before the memory, so a card wins when both know the id. The record
    // is kept because the event below needs its title after the removal.
    std::optional<QJsonObject> gone = board.task(workspace.id, id);
    const bool card = gone.has_value();
    if (card) {
        board.remove(workspace.id, id);
    } else if (const QJsonObject *object = state.area<MemoryObjects>().find(workspace.id, id)) {
        // Copied before the removal: the pointer refers to what the memory holds, which remove is
        // about to drop.
        gone = *object;
        state.area<MemoryObjects>().remove(workspace.id, id);
    }
    if (!gone)
        return notFound(request, QStringLiteral("No such object."));
    // Reached only when something was deleted, so an unknown id changes no edges and adds no
    // event.
    state.area<BoardObjects>().removeEdgesTouching(workspace.id, {id});
    EventLog::NewEvent event;
    event.topic = card ? QStringLiteral("tasks") : QStringLiteral("objects");
    event.type = card ? QStringLiteral("task.deleted") : QStringLiteral("object.deleted");
    event.payload
        = QJsonObject {{card ? QStringLiteral("task_id") : QStringLiteral("object_id"), id},
                       {QStringLiteral("title"), gone->value(QStringLiteral("title"))}};
    // The source and the actor differ only for writes without an agent key: the source is then
    // "manual" and the actor the signed-in user. With an agent key both are the agent's id.
    event.source = caller.keyAgentId.value_or(QStringLiteral("manual"));
    event.actorId = caller.keyAgentId.value_or(caller.userId);
    state.area<EventLog>().append(state, workspace.id, std::move(event));
    return ok(request, QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("deleted"), true}},
              {{"workspace_id", workspace.id}});
}

// Changes the title, content or metadata given; {"deleted": true} deletes the object.
HttpResponse updateObject(CloudState &state, const HttpRequest &request, const Caller &caller,
                          const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // Tested before the lookup below, since the id may be a card's, which is not looked for in the
    // memory objects. Only the JSON value true deletes; the text "true" or the number 1 goes on as
    // an ordinary change.
    if (body && body->value(QStringLiteral("deleted")) == QJsonValue(true))
        return markDeleted(state, request, caller, workspace);
    MemoryObjects &objects = state.area<MemoryObjects>();
    const QString id = request.param(QStringLiteral("id"));
    // The lookup precedes the body check, so an unknown id answers not found even when the body is
    // unreadable.
    QJsonObject *object = objects.find(workspace.id, id);
    if (!object)
        return notFound(request, QStringLiteral("No such object."));
    if (!body)
        return badRequest(request, QStringLiteral("The body is a JSON object."));
    // Changes are gathered in a copy, because what find returns is the held object, compared at
    // the next save: edited in place, a change refused as too heavy would still be kept.
    QJsonObject changed = *object;
    // A member is replaced whole, not merged: sending metadata {"tags": ["a"]} to an object with
    // {"source": "x"} leaves only the tags. An explicit null is stored as null, a member left out
    // keeps its value, and other members of the body, such as "type", are ignored.
    for (const char *key : {"title", "content", "metadata"}) {
        if (body->contains(QLatin1String(key)))
            changed.insert(QLatin1String(key), body->value(QLatin1String(key)));
    }
    // Its members written one by one may not add up past what one item weighs.
    if (weighsTooMuch(changed))
        return tooHeavy(request, QStringLiteral("object"));
    *object = changed;
    // Follows the assignment, which would otherwise overwrite the new updated_at with the old one.
    // It runs even when the body named none of the three members, so such a request still adds a
    // revision.
    objects.touch(state, *object, writer(caller));
    return ok(request, *object, {{"workspace_id", workspace.id}});
}

// Looks in the memory objects only, where markDeleted asks the task board first.
HttpResponse removeObject(CloudState &state, const HttpRequest &request, const Caller &,
                          const Workspace &workspace)
{
    const QString id = request.param(QStringLiteral("id"));
    if (!state.area<MemoryObjects>().remove(workspace.id, id))
        return notFound(request, QStringLiteral("No such object."));
    return ok(request, QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("deleted"), true}});
}

HttpResponse query(CloudState &state, const HttpRequest &request, const Caller &,
                   const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("query")).isString())
        return badRequest(request, QStringLiteral("A query needs its text."));
    // The objects are read from the file as the query walks them, a page or one at a time.
    const MemoryObjects &memory = state.area<MemoryObjects>();
    // The interpreter reaches the memory through two functions: one walks every object in creation
    // order, the other fetches a single one by id. Both use the const side of MemoryObjects, peek
    // rather than find, so running a query does not mark objects for comparison at the next save.
    // They capture by reference and must not outlive this call.
    const MarrowQL::Objects objects {
        [&](const std::function<bool(const QJsonObject &)> &visit) {
            memory.walk(workspace.id, {}, visit);
        },
        [&](const QString &id) { return memory.peek(workspace.id, id); }};
    // The answer is either a result object or a refusal; a refusal's own code and message go to
    // the client with status 400.
    const std::variant<QJsonObject, MarrowQL::Refusal> answered
        = MarrowQL::run(body->value(QStringLiteral("query")).toString(), objects,
                        state.area<Relationships>().list(workspace.id));
    if (const auto *refused = std::get_if<MarrowQL::Refusal>(&answered))
        return failure(request, 400, refused->code, refused->message);
    return ok(request, std::get<QJsonObject>(answered), {{"workspace_id", workspace.id}});
}

// An object's readable text: its content when that is text, else its usual text field.
QString excerptOf(const QJsonObject &object)
{
    const QJsonValue content = object.value(QStringLiteral("content"));
    if (content.isString())
        return content.toString();
    // The first of these members that holds text wins, in this order: content with both "summary"
    // and "text" gives the "text". Content that is neither text nor an object reads as an empty
    // object, so nothing is found in it.
    for (const char *key : {"body", "text", "summary", "objective"}) {
        const QJsonValue value = content.toObject().value(QLatin1String(key));
        if (value.isString())
            return value.toString();
    }
    return QString();
}

// The objects of a topic: those whose title or text holds one of its words (of three letters
// or more), else the newest; at most "seed_limit" (10 when not given), then with
// "include_neighbors" the objects related to them.
HttpResponse contextPack(CloudState &state, const HttpRequest &request, const Caller &,
                         const Workspace &workspace)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("query")).isString())
        return badRequest(request, QStringLiteral("A context pack needs a query."));
    const QString topic = body->value(QStringLiteral("query")).toString();
    // A seed limit that is missing or not a whole number, such as "5" in quotes, counts as 10.
    const int seeds = body->value(QStringLiteral("seed_limit")).toInt(10);
    QStringList words;
    // The topic is split at anything that is not a word character: "the UI of login" leaves "the"
    // and "login", as "UI" and "of" are too short.
    for (const QString &word :
         topic.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts)) {
        if (word.size() >= 3)
            words << word;
    }
    // Newest first, the objects whose text holds a word, as many as the seeds; when none does,
    // the newest objects. The walk ends once the seeds are found.
    const qsizetype wanted = std::max(seeds, 0);
    QList<QJsonObject> picked;
    QList<QJsonObject> newest;
    MemoryObjects::Walk walk;
    walk.newestFirst = true;
    // A limit of 0 or less skips the walk. The size check comes after an object is visited, so
    // without this guard the first match would still be picked.
    if (wanted > 0)
        state.area<MemoryObjects>().walk(workspace.id, walk, [&](const QJsonObject &object) {
            if (object.value(QStringLiteral("type")).toString() == QLatin1String("task"))
                return true;
            // The fallback is collected during the same walk, which spares a second one when no
            // word matches.
            if (newest.size() < wanted)
                newest << object;
            // The space keeps the end of the title and the start of the text apart; a title "log"
            // before a text "in" would otherwise match "login".
            const QString text
                = object.value(QStringLiteral("title")).toString() + u' ' + excerptOf(object);
            // A word matches anywhere in the text, inside longer words too: "art" finds "Start". A
            // topic that left no words matches nothing, which leads to the newest objects.
            if (std::any_of(words.cbegin(), words.cend(), [&text](const QString &word) {
                    return text.contains(word, Qt::CaseInsensitive);
                }))
                picked << object;
            // Counts matches only, so with fewer matches than seeds the walk reads to the
            // workspace's oldest object.
            return picked.size() < wanted;
        });
    // Used only when nothing matched: a single match with ten seeds wanted stays a single item and
    // is not topped up.
    if (picked.isEmpty())
        picked = newest;
    // With "include_neighbors", the objects related to a seed either way follow the seeds, once
    // each and beyond the seed limit.
    if (body->value(QStringLiteral("include_neighbors")).toBool()) {
        QSet<QString> taken;
        // The seeds count as taken from the start, so a seed related to another seed is not listed
        // twice.
        for (const QJsonObject &object : std::as_const(picked))
            taken.insert(object.value(QStringLiteral("id")).toString());
        // The loop goes over a copy because picked grows inside it. This also keeps the search to
        // one step: the neighbours of a neighbour are not followed.
        const QList<QJsonObject> seedObjects = picked;
        for (const QJsonObject &seed : seedObjects) {
            const QString seedId = seed.value(QStringLiteral("id")).toString();
            for (const QJsonObject &relationship : state.area<Relationships>().list(workspace.id)) {
                const QString source
                    = relationship.value(QStringLiteral("source_object_id")).toString();
                const QString target
                    = relationship.value(QStringLiteral("target_object_id")).toString();
                // The far end of the relationship, seen from the seed; empty when the seed is at
                // neither end. One that links the seed to itself gives the seed's own id, which is
                // already taken.
                const QString other = source == seedId ? target
                    : target == seedId                 ? source
                                                       : QString();
                if (other.isEmpty() || taken.contains(other))
                    continue;
                // A relationship may lead to something that is not a memory object or is no longer
                // there; it is passed over.
                if (const QJsonObject *neighbour
                    = state.area<MemoryObjects>().find(workspace.id, other)) {
                    taken.insert(other);
                    picked << *neighbour;
                }
            }
        }
    }
    // Seeds come first, in the order they were picked, then the neighbours. With nothing picked
    // the answer is still a success, with an empty list.
    QJsonArray items;
    for (const QJsonObject &object : std::as_const(picked)) {
        items.append(QJsonObject {{QStringLiteral("object_id"), object.value(QStringLiteral("id"))},
                                  {QStringLiteral("type"), object.value(QStringLiteral("type"))},
                                  {QStringLiteral("title"), object.value(QStringLiteral("title"))},
                                  {QStringLiteral("excerpt"), excerptOf(object)}});
    }
    return ok(request,
              QJsonObject {{QStringLiteral("query"), topic}, {QStringLiteral("items"), items}},
              {{"workspace_id", workspace.id}});
}

} // namespace

void registerObjectRoutes(LocalCloudServer &server)
{
    // These two are POST routes because their handlers read a JSON body; neither changes an
    // object.
    addWorkspaceRoute(server, "POST", QStringLiteral("/query"), query);
    addWorkspaceRoute(server, "POST", QStringLiteral("/context-pack"), contextPack);
    addWorkspaceRoute(server, "GET", QStringLiteral("/objects"), listObjects);
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects"), createObject, {},
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "GET", QStringLiteral("/objects/{id}"), showObject);
    addWorkspaceRoute(server, "PATCH", QStringLiteral("/objects/{id}"), updateObject, {},
                      Replays::AcrossRuns);
    addWorkspaceRoute(server, "DELETE", QStringLiteral("/objects/{id}"), removeObject);
}

} // namespace LocalCloud
