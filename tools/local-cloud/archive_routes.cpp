// Archiving, restoring and purging objects (rooms among them) by id, one outcome per id, and the
// listing of what is archived.
#include "board_objects.h"
#include "cloud_state.h"
#include "event_log.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

// Used when the request carries no limit at all; a limit that is present but unreadable is refused
// instead of falling back to this.
constexpr qint64 defaultArchivedLimit = 50;
// A larger limit is lowered to this without an error: a request for 1000 gets pages of up to 250.
constexpr qint64 maxArchivedLimit = 250;

// The mere presence of the key marks an object as archived, whatever its value. Restoring
// therefore has to remove the key; setting it to null would leave the object archived.
bool isArchived(const QJsonObject &object)
{
    return object.contains(QStringLiteral("archived_at"));
}

// Per workspace, the places of the archived rooms and boards in their list, made again only
// after it changed: a page of the archive costs what is archived, not the whole board. The
// memory's archived objects are read through their own index.
struct ArchivedPlaces
{
    struct Of
    {
        // The revision of the board's list at which the places were taken. They are indexes into
        // that list, so they mean nothing once it has another revision.
        quint64 boardRevision = 0;
        // Tells an entry just created by the hash from one really filled, since the default
        // revision 0 could otherwise match a list that is itself at 0.
        bool made = false;
        QList<qsizetype> board;
    };
    QHash<QString, Of> workspaces;

    // The reference points into the hash, so use it before asking for another workspace, which may
    // insert an entry and move the others.
    const Of &of(CloudState &state, const QString &workspaceId)
    {
        const BoardObjects &board = state.area<BoardObjects>();
        Of &places = workspaces[workspaceId];
        if (places.made && places.boardRevision == board.objects.revision())
            return places;
        // Replaces the whole entry, which also empties the old places before the loop refills them
        // in list order.
        places = {board.objects.revision(), true, {}};
        const QList<QJsonObject> &objects = board.objects.list(workspaceId);
        for (qsizetype at = 0; at < objects.size(); ++at) {
            if (isArchived(objects.at(at)))
                places.board.append(at);
        }
        return places;
    }
};

// The key a fact object stands for: its content's "key", else its title.
QString factKey(const QJsonObject &object)
{
    // Missing content, or content that is not an object, reads as an empty object here, so the
    // title is used.
    const QJsonValue key
        = object.value(QStringLiteral("content")).toObject().value(QStringLiteral("key"));
    // Only a string counts as a key: content with "key": 7 and the title "Port" gives "Port".
    return key.isString() ? key.toString() : object.value(QStringLiteral("title")).toString();
}

// Another fact of the workspace, not archived, already holds the archived fact's key.
bool factKeyTaken(CloudState &state, const QString &workspaceId, const QJsonObject &fact)
{
    // Restoring passes rooms and boards through here too; only facts can conflict over a key.
    if (fact.value(QStringLiteral("type")).toString() != QLatin1String("fact"))
        return false;
    const QString id = fact.value(QStringLiteral("id")).toString();
    const QString key = factKey(fact);
    bool taken = false;
    MemoryObjects::Walk facts;
    facts.type = QStringLiteral("fact");
    // Each call overwrites taken, so the walk has to end at the first match; going on to a fact
    // with another key would set it back to false.
    state.area<MemoryObjects>().walk(workspaceId, facts, [&](const QJsonObject &other) {
        taken = other.value(QStringLiteral("id")).toString() != id && !isArchived(other)
            && factKey(other) == key;
        return !taken;
    });
    return taken;
}

// Each id is handled on its own: one that fails neither stops the rest nor undoes those before it,
// and the reply is ok even if none succeeded. A repeated id sees the state its first turn left, so
// archiving a live object twice in one list gives changed 1 and total 2.
HttpResponse archiveOrRestore(CloudState &state, const HttpRequest &request, const Caller &caller,
                              const Workspace &workspace, bool archive)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    // An empty list passes and gets empty results with zero counts; only a missing body or an ids
    // that is not a list is refused.
    if (!body || !body->value(QStringLiteral("ids")).isArray())
        return badRequest(request, QStringLiteral("ids is a list of object ids."));
    const QJsonArray ids = body->value(QStringLiteral("ids")).toArray();
    QJsonArray results;
    qint64 changed = 0;
    for (const QJsonValue &value : ids) {
        const QString id = value.toString();
        // The board is searched before the memory. Either way the pointer leads to the stored
        // object, so the edits below need no writing back.
        QJsonObject *object = state.area<BoardObjects>().mutableObject(workspace.id, id);
        if (!object)
            object = state.area<MemoryObjects>().find(workspace.id, id);
        if (!object) {
            results.append(QJsonObject {{QStringLiteral("id"), id},
                                        {QStringLiteral("ok"), false},
                                        {QStringLiteral("reason"), QStringLiteral("not_found")}});
            continue;
        }
        const bool archived = isArchived(*object);
        // Checked against the state as it is now, including restores made earlier in this list: of
        // two archived facts with the key "port", the first comes back and the second gets
        // fact_key_conflict.
        if (!archive && archived && factKeyTaken(state, workspace.id, *object)) {
            results.append(
                QJsonObject {{QStringLiteral("id"), id},
                             {QStringLiteral("ok"), false},
                             {QStringLiteral("reason"), QStringLiteral("fact_key_conflict")}});
            continue;
        }
        // An object already in the wanted state is still reported as ok, but keeps its timestamps,
        // is not counted in changed and logs no event.
        if (archived != archive) {
            if (archive)
                object->insert(QStringLiteral("archived_at"), state.timestamp());
            else
                object->remove(QStringLiteral("archived_at"));
            object->insert(QStringLiteral("updated_at"), state.timestamp());
            ++changed;
            EventLog::NewEvent event;
            event.topic = QStringLiteral("objects");
            event.type
                = archive ? QStringLiteral("object.archived") : QStringLiteral("object.restored");
            event.payload = QJsonObject {{QStringLiteral("object_id"), id}};
            // A caller with an agent's key is logged as that agent in both fields; otherwise the
            // source is "manual" and the actor is the user.
            event.source = caller.keyAgentId.value_or(QStringLiteral("manual"));
            event.actorId = caller.keyAgentId.value_or(caller.userId);
            state.area<EventLog>().append(state, workspace.id, std::move(event));
        }
        results.append(QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}});
    }
    return ok(request,
              QJsonObject {{QStringLiteral("results"), results},
                           {QStringLiteral("changed"), changed},
                           {QStringLiteral("total"), ids.size()}});
}

// For good, and only what is archived: a room with its child boards, cards and conversation, a
// memory object with its edges. The workspace's owner only.
HttpResponse purge(CloudState &state, const HttpRequest &request, const Caller &caller,
                   const Workspace &workspace)
{
    // Comes before the body is read, so anyone but the owner is refused even when the body is
    // malformed.
    if (state.roleOf(workspace, caller.userId) != QLatin1String("owner"))
        return forbidden(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("ids")).isArray())
        return badRequest(request, QStringLiteral("ids is a list of object ids."));
    const QJsonArray ids = body->value(QStringLiteral("ids")).toArray();
    BoardObjects &board = state.area<BoardObjects>();
    MemoryObjects &memory = state.area<MemoryObjects>();
    QJsonArray results;
    qint64 deleted = 0;
    BoardObjects::Removed total;
    for (const QJsonValue &value : ids) {
        const QString id = value.toString();
        const QJsonObject *room = board.workPackage(workspace.id, id);
        // The memory is searched only when no room has this id, so at most one of the two pointers
        // is set.
        const QJsonObject *object = room ? nullptr : memory.find(workspace.id, id);
        const QJsonObject *found = room ? room : object;
        // Purging takes two steps, archive first. An id listed twice is purged on its first turn
        // and not_found on the second.
        if (!found || !isArchived(*found)) {
            results.append(QJsonObject {
                {QStringLiteral("id"), id},
                {QStringLiteral("ok"), false},
                {QStringLiteral("reason"),
                 found ? QStringLiteral("not_archived") : QStringLiteral("not_found")}});
            continue;
        }
        QJsonObject result {{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}};
        // The removals below may leave room, object and found dangling, so nothing may read
        // through them from here on.
        if (room) {
            BoardObjects::Removed removed;
            // The same tally goes through each removal, so the tasks add up over the child boards
            // and the room. Boards are counted in this loop, once per child and not for the room
            // itself.
            for (const QString &child : board.childBoardIds(workspace.id, id)) {
                board.removeWorkPackage(state, workspace.id, child, removed);
                ++removed.boards;
            }
            board.removeWorkPackage(state, workspace.id, id, removed);
            result.insert(QStringLiteral("tasks"), removed.tasks);
            result.insert(QStringLiteral("boards"), removed.boards);
            total.tasks += removed.tasks;
            total.boards += removed.boards;
        } else {
            // Edges are kept with the board and not with the memory, so removing the memory object
            // alone would leave them pointing at a missing id.
            board.removeEdgesTouching(workspace.id, {id});
            memory.remove(workspace.id, id);
        }
        // Counts purged ids, not what went with them: a room with two child boards adds 1 here.
        ++deleted;
        // One event per purged id; the child boards of a room get none from this loop.
        EventLog::NewEvent event;
        event.topic = QStringLiteral("objects");
        event.type = QStringLiteral("object.purged");
        event.payload = QJsonObject {{QStringLiteral("object_id"), id}};
        event.source = caller.keyAgentId.value_or(QStringLiteral("manual"));
        event.actorId = caller.keyAgentId.value_or(caller.userId);
        state.area<EventLog>().append(state, workspace.id, std::move(event));
        results.append(result);
    }
    return ok(request,
              QJsonObject {{QStringLiteral("results"), results},
                           {QStringLiteral("deleted"), deleted},
                           {QStringLiteral("total"), ids.size()},
                           {QStringLiteral("tasks"), total.tasks},
                           {QStringLiteral("boards"), total.boards}});
}

} // namespace

// The archived objects, memory objects first and then rooms and boards, each in creation order;
// "cursor" is the id of the last object of the page before.
HttpResponse listArchivedObjects(CloudState &state, const HttpRequest &request,
                                 const Workspace &workspace)
{
    qint64 limit = defaultArchivedLimit;
    if (const auto text = request.queryValue(QStringLiteral("limit"))) {
        bool ok = false;
        limit = text->toLongLong(&ok);
        // Text that is no number, a number too large for 64 bits, zero and negatives all end here.
        // A limit of at least 1 is also what the next_cursor step relies on.
        if (!ok || limit < 1)
            return badRequest(request, QStringLiteral("limit takes a whole number above 0."));
    }
    limit = std::min(limit, maxArchivedLimit);
    const auto cursor = request.queryValue(QStringLiteral("cursor"));
    QJsonArray rows;
    bool more = false;
    // Sets more only when an object turns up that no longer fits. With limit 2, three objects give
    // two rows and a next_cursor, while exactly two give no cursor and so no empty last page.
    const auto add = [&](const QJsonObject &object) {
        if (rows.size() >= limit) {
            more = true;
            return false;
        }
        rows.append(object);
        return true;
    };
    // The cursor is an archived memory object's id (the page goes on past it, then the rooms),
    // or an archived room's (the memory's objects are behind it).
    MemoryObjects &memory = state.area<MemoryObjects>();
    // An empty cursor counts as none and starts from the beginning.
    bool pastCursor = !cursor || cursor->isEmpty();
    MemoryObjects::Walk archivedObjects;
    archivedObjects.archivedOnly = true;
    if (!pastCursor) {
        const std::optional<QJsonObject> at = memory.peek(workspace.id, *cursor);
        // Only an object that is still archived can serve as the starting point. A cursor that
        // matches nothing archived, here or among the rooms, yields an empty page without
        // next_cursor.
        if (at && isArchived(*at)) {
            archivedObjects.after = *cursor;
            pastCursor = true;
        }
    }
    // Skipped when the cursor was not found in the memory, or earlier rows would be repeated.
    if (pastCursor)
        memory.walk(workspace.id, archivedObjects, add);
    // These places index the list fetched on the next line, so nothing may change the board
    // between here and the end of the loop.
    const ArchivedPlaces::Of &archived = state.area<ArchivedPlaces>().of(state, workspace.id);
    const QList<QJsonObject> &boardObjects = state.area<BoardObjects>().objects.list(workspace.id);
    for (const qsizetype place : archived.board) {
        // The memory walk may already have filled the page and set more; the rooms then wait for a
        // later page.
        if (more)
            break;
        const QJsonObject &object = boardObjects.at(place);
        if (!pastCursor) {
            // The matching object is skipped as well, because it closed the page before; rows
            // start with the one after it.
            pastCursor = object.value(QStringLiteral("id")).toString() == *cursor;
            continue;
        }
        add(object);
    }
    QJsonObject meta {{QStringLiteral("workspace_id"), workspace.id}};
    // The last row sent becomes the cursor, not the object that did not fit, so that one opens the
    // next page. There is a row to read, since more is set only once limit rows are in.
    if (more)
        meta.insert(QStringLiteral("next_cursor"),
                    rows.last().toObject().value(QStringLiteral("id")).toString());
    return ok(request, rows, meta);
}

// Archive and restore share one function and differ only in the flag their lambdas pass; purge
// already has the handler's signature and is registered directly.
void registerArchiveRoutes(LocalCloudServer &server)
{
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects/archive"),
                      [](CloudState &state, const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace) {
                          return archiveOrRestore(state, request, caller, workspace, true);
                      });
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects/restore"),
                      [](CloudState &state, const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace) {
                          return archiveOrRestore(state, request, caller, workspace, false);
                      });
    addWorkspaceRoute(server, "POST", QStringLiteral("/objects/purge"), purge);
}

} // namespace LocalCloud
