// Rooms as work packages: create, list with the task roll-up counted from linked cards, detail
// with each link's live task state from the task board, update, advance and link-code.
#include "board_objects.h"
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "relationships.h"
#include "replies.h"
#include "routes.h"
#include "task_board.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace LocalCloud {

namespace {

// Decides which linked objects are cards: only these are counted by rollup and given a "task"
// state in detailOf, and a relationship that points to one is left out there.
const QString taskType = QStringLiteral("task");

// A card with no claim gives an empty text, not an error: each missing or mistyped level of
// metadata.claim.agent_id reads as an empty object, and the last one as an empty string. Callers
// use isEmpty() to tell an unclaimed card from a held one.
QString claimHolderOf(const QJsonObject &task)
{
    return task.value(QStringLiteral("metadata"))
        .toObject()
        .value(QStringLiteral("claim"))
        .toObject()
        .value(QStringLiteral("agent_id"))
        .toString();
}

// The task state a link carries.
QJsonObject taskState(const QJsonObject &task)
{
    const QJsonObject content = task.value(QStringLiteral("content")).toObject();
    // The fixed fields treat absence differently. A missing reclaim_count becomes 0, while a
    // missing status or updated_at is an undefined value, which QJsonObject does not store, so the
    // key is absent. "held" is true only for a JSON true: an ingest_hold of 1 or "true" gives
    // false.
    QJsonObject state {
        {QStringLiteral("status"), content.value(QStringLiteral("status"))},
        {QStringLiteral("reclaim_count"),
         content.value(QStringLiteral("reclaim_count")).toInteger()},
        {QStringLiteral("updated_at"), task.value(QStringLiteral("updated_at"))},
        {QStringLiteral("held"), content.value(QStringLiteral("ingest_hold")) == QJsonValue(true)}};
    // The agent on the card: its holder, else the one that finished or failed it.
    QString holder = claimHolderOf(task);
    if (holder.isEmpty())
        holder = task.value(QStringLiteral("metadata"))
                     .toObject()
                     .value(QStringLiteral("worked_by"))
                     .toString();
    // With neither a claim nor a worked_by, the key is left out, so a reader never gets an empty
    // agent_id.
    if (!holder.isEmpty())
        state.insert(QStringLiteral("agent_id"), holder);
    // Optional content is copied only when it has a value. A key stored as null is treated like a
    // missing one, so a key's presence here means there is something to show.
    for (const char *key :
         {"blocker_reason", "due_date", "step", "ingest_source", "assignee_agent_id"}) {
        const QJsonValue value = content.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isNull())
            state.insert(QLatin1String(key), value);
    }
    return state;
}

// Handlers for one room or the list of them. The object keeps nothing between requests but a
// reference to the server's state, and looks up the board, the task board, the memory and the
// relationships there each time. Reads go through target, which finds a linked object wherever it
// is kept; update and advance edit a copy of the content and hand it to changed, the one place
// where an existing room's content is written back.
class WorkPackageRoutes
{
public:
    explicit WorkPackageRoutes(LocalCloudServer &server)
        : m_state(server.state())
    { }

    BoardObjects &board() { return m_state.area<BoardObjects>(); }
    QList<const QJsonObject *> edgesFrom(const QString &ws, const QString &id)
    {
        return board().edgesFrom(ws, id);
    }

    // A linked object as it stands now: cards from the task board, rooms from the board
    // objects, the rest from the memory. The caller sweeps expired leases once per request.
    // Whether the room already has an edge of this type to the target.
    bool listed(const QString &ws, const QString &room, const QString &targetId,
                const QString &type)
    {
        // Both the target and the type must match. A room that has a "links_code" edge to an
        // object can still show a relationship of another type to that same object, while one of
        // the same type would show the link twice.
        for (const QJsonObject *edge : edgesFrom(ws, room)) {
            if (edge->value("target").toString() == targetId
                && edge->value("type").toString() == type)
                return true;
        }
        return false;
    }

    // The stores are asked in a fixed order and the first that knows the id answers, so a card's
    // state comes from the task board before anything else. The result is a copy, which callers
    // can keep while they look up more. An empty result means that no store has the object; rollup
    // and detailOf skip such a link.
    std::optional<QJsonObject> target(const QString &ws, const QString &id)
    {
        if (std::optional<QJsonObject> task = m_state.area<TaskBoard>().task(ws, id))
            return task;
        if (const QJsonObject *object = board().object(ws, id))
            return *object;
        if (const QJsonObject *object = m_state.area<MemoryObjects>().find(ws, id))
            return *object;
        return std::nullopt;
    }

    // Everything is checked before addWorkPackage is called, so a refused request creates nothing.
    // A body that is missing or no JSON object reads as an empty one and is refused for its
    // missing objective.
    HttpResponse create(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        const QString &ws = workspace.id;
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        const QString objective = body.value(QStringLiteral("objective")).toString().trimmed();
        // The text is trimmed first, so an objective of spaces alone is refused too.
        if (objective.isEmpty())
            return badRequest(request, QStringLiteral("A room needs an objective."));
        const QString parent = body.value(QStringLiteral("parent_id")).toString();
        // The parent is optional, but one that is named must be a room of this same workspace. An
        // empty or non-text parent_id counts as none.
        if (!parent.isEmpty() && !board().workPackage(ws, parent))
            return notFound(request, QStringLiteral("No such parent room."));
        // Fields of the wrong type are not refused: acceptance_criteria that is no array becomes
        // an empty list, and a name that is no text becomes an empty one.
        BoardObjects::NewWorkPackage room {
            objective, body.value(QStringLiteral("name")).toString(),
            body.value(QStringLiteral("acceptance_criteria")).toArray()};
        room.subtitle = body.value(QStringLiteral("subtitle")).toString();
        room.summary = body.value(QStringLiteral("summary")).toString();
        room.band = body.value(QStringLiteral("band")).toString();
        room.parentId = parent;
        // Announced as the event route names a sender: a key's agent, else the person.
        room.source = caller.keyAgentId.value_or(QStringLiteral("manual"));
        // The two differ only for a person: the source is then "manual" while the actor is the
        // user's id. For a key with an agent both are the agent's id.
        room.actorId = caller.keyAgentId.value_or(caller.userId);
        return ok(request, board().addWorkPackage(m_state, ws, room), {}, 201);
    }

    // Follows the room's edges and counts those that lead to a card, reading each card's status as
    // it is now rather than a stored total. Callers sweep expired leases beforehand, since this
    // does not. A completed card without a claim, a running one held by "a1" and a blocked one
    // without a claim give total 3, done 1, active 1, blocked 1, failed 0, unassigned 1 and
    // agent_ids ["a1"].
    QJsonObject rollup(const QString &ws, const QString &packageId)
    {
        qint64 total = 0, done = 0, active = 0, blocked = 0, failed = 0, unassigned = 0;
        QJsonArray agentIds;
        QJsonObject byStatus;
        for (const QJsonObject *edge : edgesFrom(ws, packageId)) {
            const std::optional<QJsonObject> task = target(ws, edge->value("target").toString());
            // Edges also lead to things that are no cards, such as the code_ref objects linkCode
            // attaches; they and links whose object is gone must not raise the total.
            if (!task || task->value(QStringLiteral("type")).toString() != taskType)
                continue;
            const QString status
                = task->value(QStringLiteral("content")).toObject().value("status").toString();
            const QString holder = claimHolderOf(*task);
            ++total;
            // Each comparison adds 1 or 0. A status that none of them names still counts in the
            // total and in by_status, so the named counts need not add up to the total.
            done += status == QStringLiteral("completed");
            active += status == QStringLiteral("claimed") || status == QStringLiteral("running");
            blocked += status == QStringLiteral("blocked");
            failed += status == QStringLiteral("failed");
            // Unassigned overlaps the other counts: a failed or blocked card without a claim is in
            // both. Only a completed card is exempt, and worked_by, which taskState falls back on,
            // is not looked at here.
            unassigned += holder.isEmpty() && status != QStringLiteral("completed");
            if (!holder.isEmpty() && !agentIds.contains(holder))
                agentIds.append(holder);
            // A status seen for the first time has no entry yet, which reads as 0, so its count
            // starts at 1.
            byStatus.insert(status, byStatus.value(status).toInteger() + 1);
        }
        return {{QStringLiteral("total"), total},        {QStringLiteral("done"), done},
                {QStringLiteral("active"), active},      {QStringLiteral("blocked"), blocked},
                {QStringLiteral("failed"), failed},      {QStringLiteral("unassigned"), unassigned},
                {QStringLiteral("agent_ids"), agentIds}, {QStringLiteral("by_status"), byStatus}};
    }

    // One entry of the list. It is the costly part of a page, because the roll-up looks up the
    // target of every edge the room has.
    QJsonObject row(const QString &ws, const QJsonObject &object)
    {
        const QJsonObject content = object.value(QStringLiteral("content")).toObject();
        QJsonObject row {
            {QStringLiteral("id"), object.value(QStringLiteral("id"))},
            {QStringLiteral("objective"), content.value("objective")},
            {QStringLiteral("status"), content.value("status")},
            {QStringLiteral("created_at"), object.value("created_at")},
            {QStringLiteral("updated_at"), object.value("updated_at")},
            {QStringLiteral("tasks"), rollup(ws, object.value(QStringLiteral("id")).toString())}};
        // These are copied when the key exists, even if its value is null; a room that never had
        // one gets no key at all.
        for (const char *key : {"name", "subtitle", "band", "phase", "lifecycle", "parent_id"}) {
            if (content.contains(QLatin1String(key)))
                row.insert(QLatin1String(key), content.value(QLatin1String(key)));
        }
        // The archive mark sits on the object itself, not in its content, and list tests the same
        // place to hide archived rooms.
        if (object.contains(QStringLiteral("archived_at")))
            row.insert(QStringLiteral("archived_at"), object.value(QStringLiteral("archived_at")));
        return row;
    }

    HttpResponse list(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QString &ws = workspace.id;
        // Only the exact text "true" includes archived rooms; "1" or "TRUE" leaves them hidden.
        const bool withArchived
            = request.queryValue(QStringLiteral("include_archived")) == QStringLiteral("true");
        // Done once before any row is made, so that all the roll-ups of the page count from the
        // same swept cards.
        m_state.area<TaskBoard>().sweepExpiredLeases(m_state, ws);
        // A list asked for without a limit is given its first hundred rooms, as the stand-in
        // always gave it and as every client asks: a room's row counts its cards, so the whole
        // list made for each request cost as many roll-ups as the workspace has rooms.
        const HttpRequest paged = withDefaultLimit(request);
        // Oldest first, as they were created; paged by position, as the server pages its lists,
        // and only the page's rows made.
        const QList<QJsonObject> &objects = board().objects.list(ws);
        // Positions count every board object, not only rooms. An object that is no room, or an
        // archived one that was not asked for, yields no row for its position, and the tests come
        // before row so that no roll-up is spent on it.
        return pageOf(paged, objects.size(), [&](qsizetype at) -> std::optional<QJsonValue> {
            const QJsonObject &object = objects.at(at);
            if (!board().workPackage(ws, object.value(QStringLiteral("id")).toString()))
                return std::nullopt;
            if (!withArchived && object.contains(QStringLiteral("archived_at")))
                return std::nullopt;
            return row(ws, object);
        });
    }

    // Builds the reply shared by detail and changed, in two passes: first the room's edges, then
    // its relationships that no edge already shows. The room is returned as it is passed in, so
    // changed must have finished writing to it before calling this.
    QJsonObject detailOf(const QString &ws, const QJsonObject &room)
    {
        const QString id = room.value(QStringLiteral("id")).toString();
        // The sweep is here rather than in detail so that the replies of update and advance show
        // swept cards as well.
        m_state.area<TaskBoard>().sweepExpiredLeases(m_state, ws);
        QJsonArray links;
        for (const QJsonObject *edgeFound : edgesFrom(ws, id)) {
            const QJsonObject edge = *edgeFound;
            const QString targetId = edge.value("target").toString();
            const std::optional<QJsonObject> linked = target(ws, targetId);
            // An edge whose target is found in no store is left out of the reply; the edge itself
            // is not touched.
            if (!linked)
                continue;
            const QString type = linked->value(QStringLiteral("type")).toString();
            QJsonObject targetJson {{QStringLiteral("id"), targetId},
                                    {QStringLiteral("title"), linked->value("title")},
                                    {QStringLiteral("kind"), type},
                                    {QStringLiteral("type"), type}};
            // Only a card has a live state; for other targets the key is absent.
            if (type == taskType)
                targetJson.insert(QStringLiteral("task"), taskState(*linked));
            QJsonObject link {{QStringLiteral("edge_id"), edge.value("id")},
                              {QStringLiteral("edge_type"), edge.value("type")},
                              {QStringLiteral("target"), targetJson},
                              {QStringLiteral("created_at"), edge.value("created_at")}};
            if (edge.value("metadata").isObject())
                link.insert(QStringLiteral("metadata"), edge.value("metadata"));
            links.append(link);
        }
        // What was related to the room as a relationship (a file it produced) is its link too.
        for (const QJsonObject &row : m_state.area<Relationships>().from(ws, id)) {
            const QString targetId = row.value("target_object_id").toString();
            const std::optional<QJsonObject> linked = target(ws, targetId);
            // The order of the tests matters: the type can be read only once the object is known
            // to exist. Cards are shown through edges alone, so a relationship to one gives no
            // link, and one that repeats an edge's target and type is dropped.
            if (!linked || linked->value(QStringLiteral("type")).toString() == taskType
                || listed(ws, id, targetId, row.value("type").toString()))
                continue;
            const QString type = linked->value(QStringLiteral("type")).toString();
            QJsonObject link {{QStringLiteral("edge_id"), row.value("id")},
                              {QStringLiteral("edge_type"), row.value("type")},
                              {QStringLiteral("target"),
                               QJsonObject {{QStringLiteral("id"), targetId},
                                            {QStringLiteral("title"), linked->value("title")},
                                            {QStringLiteral("kind"), type},
                                            {QStringLiteral("type"), type}}},
                              {QStringLiteral("created_at"), row.value("created_at")}};
            // A relationship keeps its metadata as JSON text, where an edge holds an object. Empty
            // or malformed text parses to a null document and an array is no object, so in these
            // cases the link simply has no metadata.
            const QJsonDocument metadata
                = QJsonDocument::fromJson(row.value("metadata_json").toString().toUtf8());
            if (metadata.isObject())
                link.insert(QStringLiteral("metadata"), metadata.object());
            links.append(link);
        }
        return {{QStringLiteral("work_package"), room}, {QStringLiteral("links"), links}};
    }

    HttpResponse detail(const HttpRequest &request, const Caller &, const Workspace &workspace)
    {
        const QJsonObject *room = board().workPackage(workspace.id, request.param("room"));
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        return ok(request, detailOf(workspace.id, *room));
    }

    // Writes the room's changed content and answers with its detail, announced.
    HttpResponse changed(const HttpRequest &request, const Caller &caller, const QString &ws,
                         QJsonObject &room, QJsonObject content, const QString &eventType)
    {
        // The room is changed in place through the reference; until this line the callers have
        // worked on a copy of its content.
        room.insert(QStringLiteral("content"), content);
        const QString name = content.value(QStringLiteral("name")).toString();
        // The title follows the name and falls back on the objective. With the objective "Ship
        // it", naming the room "Launch" makes the title "Launch", and dropping the name makes it
        // "Ship it" again.
        room.insert(QStringLiteral("title"),
                    name.isEmpty() ? content.value(QStringLiteral("objective")).toString() : name);
        // Stamped before the detail is built, because the reply must carry the new time.
        room.insert(QStringLiteral("updated_at"), m_state.timestamp());
        const QJsonObject detail = detailOf(ws, room);
        announceWorkPackage(m_state, ws, eventType, room.value(QStringLiteral("id")).toString(), {},
                            caller.keyAgentId.value_or(QStringLiteral("manual")));
        return ok(request, detail);
    }

    // Each of "name", "subtitle", "summary" and "band" given: a text replaces it, null drops it.
    HttpResponse update(const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
    {
        QJsonObject *room = mutableRoom(workspace.id, request.param("room"));
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        // A copy, so that a refusal halfway through the keys stores nothing: {"name": "A", "band":
        // 5} is refused at band, and the room keeps its old name.
        QJsonObject content = room->value(QStringLiteral("content")).toObject();
        for (const char *key : {"name", "subtitle", "summary", "band"}) {
            // A key that is not in the body is undefined, which is neither null nor a text, so it
            // passes all three branches and the stored value stays. An empty text is stored as
            // such.
            const QJsonValue value = body.value(QLatin1String(key));
            if (value.isNull())
                content.remove(QLatin1String(key));
            else if (value.isString())
                content.insert(QLatin1String(key), value);
            else if (!value.isUndefined())
                return badRequest(request, QStringLiteral("%1 takes a text or null.").arg(key));
        }
        return changed(request, caller, workspace.id, *room, content,
                       QStringLiteral("work_package.updated"));
    }

    // Changes the phase, the status or both. A body with neither is still accepted: it renews
    // updated_at and announces the event.
    HttpResponse advance(const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace)
    {
        QJsonObject *room = mutableRoom(workspace.id, request.param("id"));
        if (!room)
            return notFound(request, QStringLiteral("No such room."));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        QJsonObject content = room->value(QStringLiteral("content")).toObject();
        // The phase is free text; a value of another type is ignored, not refused.
        if (const QJsonValue phase = body.value(QStringLiteral("phase")); phase.isString())
            content.insert(QStringLiteral("phase"), phase);
        // Unlike the phase, a status that is given must be valid. Null or a number reads as an
        // empty text, which is not in the list, and is refused before the copied content reaches
        // the room, so a phase sent with it is not stored either.
        if (const QJsonValue status = body.value(QStringLiteral("status")); !status.isUndefined()) {
            static const QStringList statuses {"active", "blocked", "shipped", "abandoned"};
            if (!statuses.contains(status.toString()))
                return badRequest(request,
                                  QStringLiteral("status is active, blocked, shipped or "
                                                 "abandoned."));
            content.insert(QStringLiteral("status"), status);
        }
        return changed(request, caller, workspace.id, *room, content,
                       QStringLiteral("work_package.advanced"));
    }

    // Records the pull request, branch or commit as an object of its own linked to the room.
    HttpResponse linkCode(const HttpRequest &request, const Caller &caller,
                          const Workspace &workspace)
    {
        const QString id = request.param("id");
        if (!board().workPackage(workspace.id, id))
            return notFound(request, QStringLiteral("No such room."));
        const QJsonObject body = request.jsonBody().value_or(QJsonObject());
        QJsonObject content;
        QString title;
        // The order decides the title: each value found replaces the one before, so the pull
        // request wins over the branch, and the branch over the commit. All those given are kept
        // in the content.
        for (const char *key : {"commit_sha", "branch", "pr_url"}) {
            const QString value = body.value(QLatin1String(key)).toString();
            if (value.isEmpty())
                continue;
            content.insert(QLatin1String(key), value);
            title = value;
        }
        if (content.isEmpty())
            return badRequest(request, QStringLiteral("Name a pull request, branch or commit."));
        // The object must exist before it can be attached, since the edge needs the id it is given
        // here.
        const QJsonObject codeRef = m_state.area<MemoryObjects>().create(
            m_state, workspace.id, QStringLiteral("code_ref"), title, content);
        board().attach(m_state, workspace.id, id, codeRef.value(QStringLiteral("id")).toString(),
                       QStringLiteral("links_code"));
        announceWorkPackage(m_state, workspace.id, QStringLiteral("work_package.code_linked"), id,
                            {}, caller.keyAgentId.value_or(QStringLiteral("manual")));
        return ok(request, QJsonObject {{QStringLiteral("code_ref"), codeRef}}, {}, 201);
    }

private:
    // Tests that the id is a room before asking for the writable object, so update and advance
    // answer "No such room." for another kind of board object instead of writing to it.
    QJsonObject *mutableRoom(const QString &ws, const QString &id)
    {
        return board().workPackage(ws, id) ? board().mutableObject(ws, id) : nullptr;
    }

    // Not owned: the server's state has to outlive the routes.
    CloudState &m_state;
};

} // namespace

// The placeholder in each path must be the name the handler passes to request.param: "room" for
// detail and update, "id" for advance and linkCode. Changing one without the other leaves the
// handler without its id.
void registerWorkPackageRoutes(LocalCloudServer &server)
{
    // One instance is shared by all the routes below.
    auto routes = std::make_shared<WorkPackageRoutes>(server);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages"), routes,
                      &WorkPackageRoutes::create, Replays::AcrossRuns);
    addWorkspaceRoute(server, "GET", QStringLiteral("/work-packages"), routes,
                      &WorkPackageRoutes::list);
    addWorkspaceRoute(server, "GET", QStringLiteral("/work-packages/{room}"), routes,
                      &WorkPackageRoutes::detail);
    addWorkspaceRoute(server, "PATCH", QStringLiteral("/work-packages/{room}"), routes,
                      &WorkPackageRoutes::update);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages/{id}/advance"), routes,
                      &WorkPackageRoutes::advance, Replays::AcrossRuns);
    addWorkspaceRoute(server, "POST", QStringLiteral("/work-packages/{id}/link-code"), routes,
                      &WorkPackageRoutes::linkCode);
}

} // namespace LocalCloud
