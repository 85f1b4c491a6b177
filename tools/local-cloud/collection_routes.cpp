// Collections of memory objects, under both "/api/workspaces/{ws}/collections" and
// "/workspaces/{ws}/collections" (clients address them relative to their base URL), and the
// workspace's source activity.
#include "cloud_state.h"
#include "collections.h"
#include "local_cloud_server.h"
#include "memory_objects.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

using Collection = Collections::Collection;

// Refuses the viewer role alone; owner, admin and member pass. A caller with no role at all also
// compares unequal to "viewer", so this must be asked only once the workspace has been reached for
// that caller, as reachWorkspace does before a handler runs.
bool canWrite(CloudState &state, const Caller &caller, const Workspace &workspace)
{
    return state.roleOf(workspace, caller.userId) != QStringLiteral("viewer");
}

// Trimmed of spaces and tabs only.
QString trimmedName(const QString &name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    // Separator_Space is the whole Unicode class of spaces, the no-break space included. Line
    // breaks are not in it and stay: tab, space, "Work", newline gives begin 2 and leaves end at
    // the size, so the newline is kept.
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (begin < end && blank(name.at(begin)))
        ++begin;
    // The bound is begin, not 0: for a name of blanks alone the first loop has already moved begin
    // up to end, this one does not run, and the result is empty.
    while (end > begin && blank(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

// The row with the members a test wrote over it.
QJsonObject writtenOver(QJsonObject row, const Collection &collection)
{
    // Inserting replaces a member of the same key, so this has to run after the row's own members
    // are set; otherwise they would win over the test's.
    for (auto member = collection.writtenOver.begin(); member != collection.writtenOver.end();
         ++member)
        row.insert(member.key(), member.value());
    return row;
}

// The short form, used by the list and as the base of detailJson. object_count counts the members
// as stored, without asking whether their objects still exist, so it can be higher than the number
// of rows members() serves.
QJsonObject summaryJson(const Collection &collection, const QString &workspaceId)
{
    QJsonObject summary {{QStringLiteral("id"), collection.id},
                         {QStringLiteral("workspace_id"), workspaceId},
                         {QStringLiteral("name"), collection.name},
                         {QStringLiteral("object_count"), qint64(collection.members.size())},
                         {QStringLiteral("created_at"), collection.createdAt},
                         {QStringLiteral("updated_at"), collection.updatedAt}};
    // A collection without a description leaves the key out rather than sending null.
    if (collection.description)
        summary.insert(QStringLiteral("description"), *collection.description);
    return writtenOver(summary, collection);
}

// The summary plus what this caller may do. The three permissions share one answer, the same
// canWrite the changing handlers ask, so what a client is told here agrees with what those
// handlers refuse.
QJsonObject detailJson(CloudState &state, const Collection &collection, const Caller &caller,
                       const Workspace &workspace)
{
    const bool writes = canWrite(state, caller, workspace);
    QJsonObject detail = summaryJson(collection, workspace.id);
    // Set after summaryJson has put the test's members over the row, so a "permissions" written
    // over there is replaced here.
    detail.insert(QStringLiteral("permissions"),
                  QJsonObject {{QStringLiteral("can_rename"), writes},
                               {QStringLiteral("can_edit_membership"), writes},
                               {QStringLiteral("can_delete"), writes}});
    return detail;
}

// The changing handlers ask for the role before they look at the collection or the body, so a
// viewer gets this 403 even for a collection that does not exist.
HttpResponse refusedWrite(const HttpRequest &request)
{
    return failure(request, 403, QStringLiteral("insufficient_role"),
                   QStringLiteral("Your role can't change collections."));
}

// For showing, renaming, adding and removing. The activity and members lists answer an unknown
// collection with no rows instead, and undo with its own 409.
HttpResponse noCollection(const HttpRequest &request)
{
    return notFound(request, QStringLiteral("No such collection."));
}

// The collection the route names, to read; to change.
const Collection *collectionOf(CloudState &state, const HttpRequest &request,
                               const Workspace &workspace)
{
    // Null when the workspace has no collection of that id, which each caller has to test for.
    return state.area<Collections>().get(workspace.id, request.param(QStringLiteral("id")));
}

// The handlers write straight through this pointer (members, activity, updatedAt, lastChange). Use
// collectionOf where nothing is changed.
Collection *changedCollection(CloudState &state, const HttpRequest &request,
                              const Workspace &workspace)
{
    return state.area<Collections>().find(workspace.id, request.param(QStringLiteral("id")));
}

HttpResponse listCollections(CloudState &state, const HttpRequest &request, const Caller &,
                             const Workspace &workspace)
{
    // An absent q, or one of blanks alone, becomes an empty needle, which lets all collections
    // through. Both sides are lowercased, so "work" finds "Homework" and "Work".
    const QString needle
        = trimmedName(request.queryValue(QStringLiteral("q")).value_or(QString())).toLower();
    const Collections &collections = state.area<Collections>();
    const QList<Collection> &listed = collections.listed(workspace.id);
    // Holds places in `listed`, not collections: with byName 2, 0, 1 the first row is
    // listed.at(2). The two must therefore come from the same state of the workspace, with no
    // change between them.
    const QList<qsizetype> &byName = collections.byName(workspace.id);
    return pageOf(request, byName.size(),
                  [&](qsizetype at) -> std::optional<QJsonValue> {
                      const Collection &collection = listed.at(byName.at(at));
                      // Returning nothing leaves the row out, so the filter runs inside the paging
                      // rather than on a copy of the list.
                      if (!needle.isEmpty() && !collection.name.toLower().contains(needle))
                          return std::nullopt;
                      return summaryJson(collection, workspace.id);
                  },
                  {{"workspace_id", workspace.id}});
}

HttpResponse createCollection(CloudState &state, const HttpRequest &request, const Caller &caller,
                              const Workspace &workspace)
{
    if (!canWrite(state, caller, workspace))
        return refusedWrite(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("name")).isString())
        return badRequest(request, QStringLiteral("A collection needs a name."));
    const QString name = trimmedName(body->value(QStringLiteral("name")).toString());
    Collections &collections = state.area<Collections>();
    // Compared after trimming, so " Work " collides with an existing "Work" and gets the 409.
    if (collections.nameTaken(workspace.id, name))
        return failure(request, 409, QStringLiteral("duplicate_name"),
                       QStringLiteral("A collection with that name already exists."));
    // Optional: a description that is absent or not a string is taken as none and does not refuse
    // the request.
    const QJsonValue description = body->value(QStringLiteral("description"));
    const Collection &made = collections.create(
        state, workspace.id, name,
        description.isString() ? std::optional(description.toString()) : std::nullopt);
    // Answers with the full detail, permissions included, so the client need not fetch what it
    // just made.
    return ok(request, detailJson(state, made, caller, workspace), {{"workspace_id", workspace.id}},
              201);
}

HttpResponse showCollection(CloudState &state, const HttpRequest &request, const Caller &caller,
                            const Workspace &workspace)
{
    const Collection *collection = collectionOf(state, request, workspace);
    if (!collection)
        return noCollection(request);
    return ok(request, detailJson(state, *collection, caller, workspace));
}

HttpResponse renameCollection(CloudState &state, const HttpRequest &request, const Caller &caller,
                              const Workspace &workspace)
{
    if (!canWrite(state, caller, workspace))
        return refusedWrite(request);
    // Looked up before the body is read, so an unknown collection is a 404 even when the body is
    // bad too. It also guards the dereference of what rename() returns below.
    if (!collectionOf(state, request, workspace))
        return noCollection(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("name")).isString())
        return badRequest(request, QStringLiteral("A rename needs a name."));
    const Collection *collection = state.area<Collections>().rename(
        workspace.id, request.param(QStringLiteral("id")),
        trimmedName(body->value(QStringLiteral("name")).toString()), state.timestamp());
    return ok(request, detailJson(state, *collection, caller, workspace));
}

HttpResponse activity(CloudState &state, const HttpRequest &request, const Caller &,
                      const Workspace &workspace)
{
    // An unknown collection gives zero rows, and the row function, which dereferences the pointer,
    // relies on not being called then. Entries come newest first because addMembers prepends them.
    const Collection *collection = collectionOf(state, request, workspace);
    return pageOfEach(request, collection ? collection->activity.size() : 0,
                      [&](qsizetype place) { return QJsonValue(collection->activity.at(place)); });
}

// Members whose object still exists, with its title and type now.
HttpResponse members(CloudState &state, const HttpRequest &request, const Caller &,
                     const Workspace &workspace)
{
    const Collection *collection = collectionOf(state, request, workspace);
    return pageOf(request, collection ? collection->members.size() : 0,
                  [&](qsizetype place) -> std::optional<QJsonValue> {
                      const Collections::Member &member = collection->members.at(place);
                      // Title and type are read from the object for each answer, not stored with
                      // the member, so a retitled object shows its new title here. A member whose
                      // object is gone is skipped but stays in the collection.
                      const QJsonObject *object
                          = state.area<MemoryObjects>().find(workspace.id, member.objectId);
                      if (!object)
                          return std::nullopt;
                      return QJsonObject {
                          {QStringLiteral("object_id"), member.objectId},
                          {QStringLiteral("title"), object->value(QStringLiteral("title"))},
                          {QStringLiteral("type"), object->value(QStringLiteral("type"))},
                          {QStringLiteral("added_at"), member.addedAt},
                          {QStringLiteral("added_via"), member.addedVia}};
                  });
}

// Other collections by how many members they share, highest first, then in list order; only
// the page's rows made.
HttpResponse related(CloudState &state, const HttpRequest &request, const Caller &,
                     const Workspace &workspace)
{
    const Collections &collections = state.area<Collections>();
    // Shared member counts by the other collection's id. A hash has no order of its own, hence the
    // ranking below.
    const QHash<QString, qint64> &shared
        = collections.sharedWith(workspace.id, request.param(QStringLiteral("id")));
    const QList<Collection> &listed = collections.listed(workspace.id);
    // Each related collection's count and place in the list.
    QList<std::pair<qint64, qsizetype>> ranked;
    ranked.reserve(shared.size());
    for (auto other = shared.cbegin(); other != shared.cend(); ++other) {
        const Collection *collection = collections.get(workspace.id, other.key());
        // The subtraction gives the collection's index, which holds only while get() points into
        // the very list `listed` refers to and that list is not changed in between. Ids that no
        // longer resolve and counts of zero are dropped.
        if (collection && other.value() > 0)
            ranked.append({other.value(), collection - listed.constData()});
    }
    // No two entries have the same place, so the order is total and pages stay consistent from one
    // request to the next. Count and place pairs (2, 4), (3, 1), (2, 0) become (3, 1), (2, 0), (2,
    // 4).
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return pageOfEach(request, ranked.size(), [&](qsizetype at) -> QJsonValue {
        const auto &[count, place] = ranked.at(at);
        const Collection &other = listed.at(place);
        return writtenOver(QJsonObject {{QStringLiteral("id"), other.id},
                                        {QStringLiteral("name"), other.name},
                                        {QStringLiteral("shared_count"), count}},
                           other);
    });
}

// Adds the named objects of the workspace not yet members, at the end, each with an "added"
// entry; the way they came ("added_via") is kept as sent.
HttpResponse addMembers(CloudState &state, const HttpRequest &request, const Caller &caller,
                        const Workspace &workspace)
{
    if (!canWrite(state, caller, workspace))
        return refusedWrite(request);
    Collection *collection = changedCollection(state, request, workspace);
    if (!collection)
        return noCollection(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("object_ids")).isArray())
        return badRequest(request, QStringLiteral("An addition names its object_ids."));
    // "api" stands in when added_via is absent or not a string.
    const QString via = body->value(QStringLiteral("added_via")).toString(QStringLiteral("api"));
    MemoryObjects &objects = state.area<MemoryObjects>();
    qint64 added = 0;
    for (const QJsonValue &value : body->value(QStringLiteral("object_ids")).toArray()) {
        const QString id = value.toString();
        const QJsonObject *object = objects.find(workspace.id, id);
        // Unknown objects and present members are passed over without an error; the count in the
        // reply tells how many went in. Membership is asked again for each id, so one named twice
        // in the same request is added once.
        if (!object
            || state.area<Collections>().memberIds(workspace.id, collection->id).contains(id))
            continue;
        state.area<Collections>().addMember(state, workspace.id, collection->id, id, via);
        // The id takes the number of entries before this one goes in: a collection "c" with two
        // entries gets "act_c_2", now at the front. The title is copied, so the entry keeps the
        // one the object had when it was added.
        collection->activity.prepend(
            QJsonObject {{QStringLiteral("id"),
                          QStringLiteral("act_") + collection->id + QLatin1Char('_')
                              + QString::number(collection->activity.size())},
                         {QStringLiteral("kind"), QStringLiteral("added")},
                         {QStringLiteral("object_title"), object->value(QStringLiteral("title"))},
                         {QStringLiteral("at"), state.timestamp()}});
        ++added;
    }
    // Sending ids that are all members already leaves updatedAt alone.
    if (added > 0)
        collection->updatedAt = state.timestamp();
    return ok(request, QJsonObject {{QStringLiteral("added"), added}});
}

// Removes in member order; the removal becomes the collection's latest change even when it
// removed nothing, but only a removal that removed something hands out its token.
HttpResponse removeMembers(CloudState &state, const HttpRequest &request, const Caller &caller,
                           const Workspace &workspace)
{
    if (!canWrite(state, caller, workspace))
        return refusedWrite(request);
    Collection *collection = changedCollection(state, request, workspace);
    if (!collection)
        return noCollection(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body || !body->value(QStringLiteral("object_ids")).isArray())
        return badRequest(request, QStringLiteral("A removal names its object_ids."));
    // A set, so repeated ids count once; an id that is no member matches nothing and is ignored.
    QSet<QString> asked;
    for (const QJsonValue &id : body->value(QStringLiteral("object_ids")).toArray())
        asked.insert(id.toString());
    // The token is "undo_" and the first six characters of a fresh uuid without its dashes:
    // 8c1e42d7-... gives "undo_8c1e42".
    Collections::LastChange change {state.newId(QString()).remove(u'-').left(6).prepend("undo_"),
                                    {}};
    QList<Collections::Member> kept;
    // Each member goes to one of two lists, both in member order. With members a, b, c, d and b,
    // d, x asked for, removed is b, d and kept is a, c.
    for (const Collections::Member &member : collection->members)
        (asked.contains(member.objectId) ? change.removed : kept).append(member);
    collection->members = kept;
    const qint64 removed = change.removed.size();
    QJsonObject result {{QStringLiteral("removed"), removed}};
    if (removed > 0)
        result.insert(QStringLiteral("undo_token"), change.token);
    // Moved last, since the count and the token are read from `change` above. It replaces the
    // earlier change, so a token handed out before this request no longer undoes anything.
    collection->lastChange = std::move(change);
    return ok(request, result);
}

// Holds only for the latest change; the removed members come back at the end.
HttpResponse undo(CloudState &state, const HttpRequest &request, const Caller &caller,
                  const Workspace &workspace)
{
    if (!canWrite(state, caller, workspace))
        return refusedWrite(request);
    Collection *collection = changedCollection(state, request, workspace);
    const std::optional<QJsonObject> body = request.jsonBody();
    const QString token = body ? body->value(QStringLiteral("undo_token")).toString() : QString();
    // The tests run left to right, so neither the pointer nor the optional is dereferenced when
    // empty. A missing body gives an empty token, which cannot match one starting with "undo_". An
    // unknown collection gets this same 409, not a 404.
    if (!collection || !collection->lastChange || collection->lastChange->token != token)
        return failure(request, 409, QStringLiteral("undo_expired"),
                       QStringLiteral("That change can no longer be undone."));
    const QStringList present = state.area<Collections>().memberIds(workspace.id, collection->id);
    for (const Collections::Member &member : collection->lastChange->removed) {
        // An object that is a member again is not doubled: with a and b removed and a already
        // back, only b is appended. The whole stored member returns, with its first added_at and
        // added_via.
        if (!present.contains(member.objectId))
            collection->members.append(member);
    }
    // Makes the token good for one use; a second undo with it gets the 409. It must follow the
    // loop, which reads the removed members from here.
    collection->lastChange.reset();
    return ok(request, QJsonObject());
}

HttpResponse sourceActivity(CloudState &state, const HttpRequest &request, const Caller &,
                            const Workspace &workspace)
{
    return pageOfRows(request, state.area<SourceActivity>().rows(state, workspace.id),
                      {{"workspace_id", workspace.id}});
}

// The route under "/api/workspaces/{ws}" and under "/workspaces/{ws}".
void addUnderBothRoots(LocalCloudServer &server, const QByteArray &method, const QString &path,
                       const WorkspaceHandler &handler)
{
    // This covers the "/api" root; the route below repeats the workspace lookup for the other one,
    // so a handler can count on a reached workspace under both.
    addWorkspaceRoute(server, method, path, handler);
    CloudState &state = server.state();
    server.router().add(
        method, QStringLiteral("/workspaces/{ws}") + path,
        [&state, handler](const HttpRequest &request, const Caller &caller) {
            HttpResponse refusal;
            const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
            if (!workspace)
                return refusal;
            return handler(state, request, caller, *workspace);
        },
        Access::UserOrKey);
}

} // namespace

// The "{id}" in these paths is the name the handlers pass to request.param(), so the two must
// change together.
void registerCollectionRoutes(LocalCloudServer &server)
{
    const QString root = QStringLiteral("/collections");
    addUnderBothRoots(server, "GET", root, listCollections);
    addUnderBothRoots(server, "POST", root, createCollection);
    addUnderBothRoots(server, "GET", root + "/{id}", showCollection);
    addUnderBothRoots(server, "PATCH", root + "/{id}", renameCollection);
    addUnderBothRoots(server, "GET", root + "/{id}/activity", activity);
    addUnderBothRoots(server, "GET", root + "/{id}/objects", members);
    addUnderBothRoots(server, "POST", root + "/{id}/objects", addMembers);
    addUnderBothRoots(server, "DELETE", root + "/{id}/objects", removeMembers);
    addUnderBothRoots(server, "POST", root + "/{id}/objects/undo", undo);
    addUnderBothRoots(server, "GET", root + "/{id}/related", related);
    // Registered on its own, so unlike the collection routes it does not answer under
    // "/workspaces/{ws}".
    addWorkspaceRoute(server, "GET", QStringLiteral("/source-activity"), sourceActivity);
}

} // namespace LocalCloud
