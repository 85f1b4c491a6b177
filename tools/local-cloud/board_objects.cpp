/*
 * Keeps each workspace's objects and the edges between them, and adds, looks up and removes work
 * packages along with the cards and events tied to them. Objects and edges sit in two separate
 * stores, and a work package is an object whose type field says so. Edge lookups go through an
 * index of list positions that is rebuilt when the edge store's revision has moved on. Creating
 * and attaching also append to the event log, while removal works from the outside in: cards,
 * events, remaining edges, then the object itself.
 */
#include "board_objects.h"

#include "cloud_state.h"
#include "event_log.h"
#include "task_board.h"

namespace LocalCloud {

namespace {

// Written by createWorkPackage and tested by workPackage. The event topics below spell out the
// same text on their own, so changing this constant does not change them.
const QString workPackageType = QStringLiteral("work_package");

// Gives an empty string when the id is absent or is not a string. It serves task objects as well
// as board objects.
QString objectIdOf(const QJsonObject &object)
{
    return object.value(QLatin1String("id")).toString();
}

} // namespace

void announceWorkPackage(CloudState &state, const QString &workspaceId, const QString &type,
                         const QString &roomId, QJsonObject payload, const QString &actorId)
{
    // The payload was taken by value, so the caller's object stays as it was. An entry already
    // under this key is replaced by roomId.
    payload.insert(QStringLiteral("work_package_id"), roomId);
    EventLog::NewEvent event;
    event.topic = QStringLiteral("work_package");
    event.type = type;
    event.payload = payload;
    event.source = actorId;
    event.actorId = actorId;
    state.area<EventLog>().append(state, workspaceId, std::move(event));
}

void BoardObjects::keep(KeptRows &rows) const
{
    objects.keep(rows);
    edges.keep(rows);
}

void BoardObjects::keepUnder(const QStringList &prefix, KeptRows &rows) const
{
    // The edges are asked only when the object store answers false for the prefix.
    if (!objects.keepUnder(prefix, rows))
        edges.keepUnder(prefix, rows);
}

void BoardObjects::restore(const KeptRows &rows)
{
    for (const KeptRows::Row &row : rows.rows()) {
        // Each row is offered to the objects first and reaches the edges only if they turn it
        // down.
        if (!objects.restore(row))
            edges.restore(row);
    }
}

void BoardObjects::forgetKept()
{
    objects.forget();
    edges.forget();
}

// Records a position, not a copy of the edge, so an entry is right only while the edges before it
// stay in place. An edge at position 3 from A to B adds 3 to both from[A] and to[B].
void BoardObjects::indexEdge(const QString &workspaceId, const QJsonObject &edge,
                             qsizetype place) const
{
    EdgeIndex &index = m_edgeIndex[workspaceId];
    index.from[edge.value(QLatin1String("source")).toString()].append(place);
    index.to[edge.value(QLatin1String("target")).toString()].append(place);
}

// Lookups are const, yet they may refill the index here. One changed revision rebuilds every
// workspace, because a removal shifts the positions behind it. The returned reference should not
// be held across a later change to the edges.
const BoardObjects::EdgeIndex &BoardObjects::edgeIndex(const QString &workspaceId) const
{
    if (m_indexedRevision != edges.revision()) {
        m_edgeIndex.clear();
        for (const QString &scope : edges.scopes()) {
            const QList<QJsonObject> &list = edges.list(scope);
            for (qsizetype place = 0; place < list.size(); ++place)
                indexEdge(scope, list.at(place), place);
        }
        m_indexedRevision = edges.revision();
    }
    // A workspace with no edges gets this shared empty index, so callers need no null check and no
    // entry is created by asking.
    static const EdgeIndex none;
    const auto found = m_edgeIndex.constFind(workspaceId);
    return found == m_edgeIndex.cend() ? none : *found;
}

// The pointers lead into the stored edge list, so use them before edges are added or removed. An
// id without outgoing edges gives an empty list.
QList<const QJsonObject *> BoardObjects::edgesFrom(const QString &workspaceId,
                                                   const QString &id) const
{
    QList<const QJsonObject *> found;
    const QList<QJsonObject> &list = edges.list(workspaceId);
    for (const qsizetype place : edgeIndex(workspaceId).from.value(id))
        found.append(&list.at(place));
    return found;
}

QList<const QJsonObject *> BoardObjects::edgesTo(const QString &workspaceId,
                                                 const QString &id) const
{
    QList<const QJsonObject *> found;
    const QList<QJsonObject> &list = edges.list(workspaceId);
    for (const qsizetype place : edgeIndex(workspaceId).to.value(id))
        found.append(&list.at(place));
    return found;
}

// Builds and stores the object without logging anything; addWorkPackage is the variant that also
// records the creation.
QJsonObject BoardObjects::createWorkPackage(CloudState &state, const QString &workspaceId,
                                            const NewWorkPackage &room)
{
    QJsonObject content {{QStringLiteral("objective"), room.objective},
                         {QStringLiteral("status"), QStringLiteral("active")}};
    // Tests whether criteria were given, not whether they hold anything, unlike the texts below,
    // which are left out when empty.
    if (room.acceptanceCriteria)
        content.insert(QStringLiteral("acceptance_criteria"), *room.acceptanceCriteria);
    const std::pair<const char *, const QString *> texts[] {{"name", &room.name},
                                                            {"subtitle", &room.subtitle},
                                                            {"summary", &room.summary},
                                                            {"band", &room.band},
                                                            {"parent_id", &room.parentId}};
    for (const auto &[key, text] : texts) {
        if (!text->isEmpty())
            content.insert(QLatin1String(key), *text);
    }
    // Read once so that created_at and updated_at are equal on a new package.
    const QString now = state.timestamp();
    const QJsonObject package {
        {QStringLiteral("id"), state.newId(QStringLiteral("obj_"))},
        {QStringLiteral("workspace_id"), workspaceId},
        {QStringLiteral("type"), workPackageType},
        {QStringLiteral("title"), room.name.isEmpty() ? room.objective : room.name},
        {QStringLiteral("content"), content},
        {QStringLiteral("metadata"), QJsonObject()},
        {QStringLiteral("created_at"), now},
        {QStringLiteral("updated_at"), now}};
    objects.append(workspaceId, package);
    return package;
}

QJsonObject BoardObjects::addWorkPackage(CloudState &state, const QString &workspaceId,
                                         const NewWorkPackage &room)
{
    const QJsonObject package = createWorkPackage(state, workspaceId, room);
    const QString id = objectIdOf(package);
    // Built here rather than through announceWorkPackage because this event also names its subject
    // and keeps source and actor apart.
    EventLog::NewEvent event;
    event.topic = QStringLiteral("work_package");
    event.type = QStringLiteral("work_package.created");
    event.payload = QJsonObject {{QStringLiteral("work_package_id"), id}};
    event.subjectObjectId = id;
    event.source = room.source;
    event.actorId = room.actorId;
    state.area<EventLog>().append(state, workspaceId, std::move(event));
    return package;
}

const QJsonObject *BoardObjects::object(const QString &workspaceId, const QString &id) const
{
    return objects.find(workspaceId, id);
}

QJsonObject *BoardObjects::mutableObject(const QString &workspaceId, const QString &id)
{
    return objects.edit(workspaceId, id);
}

// Null both when the id is unknown and when it belongs to an object of another type.
const QJsonObject *BoardObjects::workPackage(const QString &workspaceId, const QString &id) const
{
    const QJsonObject *found = object(workspaceId, id);
    return found && found->value(QLatin1String("type")).toString() == workPackageType ? found
                                                                                      : nullptr;
}

// Finds direct children only, by scanning the whole workspace. An empty parent_id never matches,
// even for an empty roomId, and a board naming itself as parent is left out.
QStringList BoardObjects::childBoardIds(const QString &workspaceId, const QString &roomId) const
{
    QStringList children;
    for (const QJsonObject &object : objects.list(workspaceId)) {
        const QString parent = object.value(QLatin1String("content"))
                                   .toObject()
                                   .value(QLatin1String("parent_id"))
                                   .toString();
        if (!parent.isEmpty() && parent == roomId && objectIdOf(object) != roomId)
            children.append(objectIdOf(object));
    }
    return children;
}

// Does not look for an existing edge, so attaching the same target twice stores two edges and logs
// two events.
QJsonObject BoardObjects::attach(CloudState &state, const QString &workspaceId,
                                 const QString &roomId, const QString &targetId,
                                 const QString &edgeType,
                                 const std::optional<QJsonObject> &metadata)
{
    QJsonObject edge {{QStringLiteral("id"), state.newId(QStringLiteral("edge_"))},
                      {QStringLiteral("source"), roomId},
                      {QStringLiteral("target"), targetId},
                      {QStringLiteral("type"), edgeType},
                      {QStringLiteral("created_at"), state.timestamp()}};
    if (metadata)
        edge.insert(QStringLiteral("metadata"), *metadata);
    // The index keeps up with an edge added (it is made again after any other change).
    const bool indexed = m_indexedRevision == edges.revision();
    edges.append(workspaceId, edge);
    if (indexed) {
        // The new edge is last: with three edges before it, the size is now 4 and its place is 3.
        // A stale index is left alone, since the next lookup rebuilds it whole.
        indexEdge(workspaceId, edge, edges.list(workspaceId).size() - 1);
        m_indexedRevision = edges.revision();
    }
    announceWorkPackage(
        state, workspaceId, QStringLiteral("work_package.attached"), roomId,
        {{QStringLiteral("edge_type"), edgeType}, {QStringLiteral("target_object_id"), targetId}});
    return edge;
}

QJsonObject BoardObjects::fileIngestedCard(CloudState &state, const QString &workspaceId,
                                           const QString &roomId, const QString &title,
                                           const QJsonObject &ingestSource)
{
    TaskBoard::NewCard card {
        title, {}, {}, QStringLiteral("ingest"), QStringLiteral("ingest"), QJsonValue(true)};
    card.ingestSource = ingestSource;
    // The card has to exist first, as the edge needs its id. The "contains" type is what later
    // lets removeCards find it.
    const QJsonObject task = state.area<TaskBoard>().create(state, workspaceId, card);
    attach(state, workspaceId, roomId, objectIdOf(task), QStringLiteral("contains"));
    return task;
}

qint64 BoardObjects::removeEdgesTouching(const QString &workspaceId, const QSet<QString> &ids)
{
    return edges.removeIf(workspaceId, [&ids](const QJsonObject &edge) {
        // Either end is enough, and an edge with both ends in the set is still tested, and so
        // counted, once.
        return ids.contains(edge.value(QLatin1String("source")).toString())
            || ids.contains(edge.value(QLatin1String("target")).toString());
    });
}

// Removes the tasks this room contains, even if another room contains them too, since every edge
// touching them goes. Needs the room's own edges still in place.
void BoardObjects::removeCards(CloudState &state, const QString &workspaceId, const QString &id,
                               Removed &removed)
{
    TaskBoard &board = state.area<TaskBoard>();
    // Ids are copied out first because the edge pointers do not outlast the removal below. The
    // checks skip targets that are not tasks and cards attached more than once.
    QStringList cards;
    for (const QJsonObject *edge : edgesFrom(workspaceId, id)) {
        const QString target = edge->value(QLatin1String("target")).toString();
        if (edge->value(QLatin1String("type")).toString() == u"contains"
            && board.task(workspaceId, target) && !cards.contains(target))
            cards.append(target);
    }
    removed.edges += removeEdgesTouching(workspaceId, QSet<QString>(cards.cbegin(), cards.cend()));
    for (const QString &card : std::as_const(cards))
        removed.tasks += board.remove(workspaceId, card) ? 1 : 0;
}

void BoardObjects::removeConversation(CloudState &state, const QString &workspaceId,
                                      const QString &id, Removed &removed)
{
    removed.events += state.area<EventLog>().removeAbout(workspaceId, {id});
}

// Adds to the counts in removed without resetting them, so one tally can cover several rooms. The
// object itself is not counted.
void BoardObjects::removeWorkPackage(CloudState &state, const QString &workspaceId,
                                     const QString &id, Removed &removed)
{
    removeCards(state, workspaceId, id, removed);
    removeConversation(state, workspaceId, id, removed);
    // Comes after removeCards, which finds the cards through these edges. What is left here are
    // links to other kinds of target and edges pointing at the room.
    removed.edges += removeEdgesTouching(workspaceId, {id});
    objects.remove(workspaceId, id);
}

} // namespace LocalCloud
