/*
 * Serves the workspaces themselves: listing, creating, reading, changing, marking for deletion,
 * restoring, and clearing their discussions. A handler for one workspace first has reachWorkspace
 * decide whether the caller may get to it and returns the refusal it filled in if not; only then
 * does it test the caller's role. Those that write fetch the workspace again from the shared
 * CloudState as a changeable object and edit it in place. Deletion here only sets a purge date,
 * which restoring takes away again.
 */
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

namespace {

// A caller without a role has an empty optional, which equals neither text, so the answer is
// false.
bool canManage(const CloudState &state, const Workspace &workspace, const Caller &caller)
{
    const std::optional<QString> role = state.roleOf(workspace, caller.userId);
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

bool isOwner(const CloudState &state, const Workspace &workspace, const Caller &caller)
{
    return state.roleOf(workspace, caller.userId) == QLatin1String("owner");
}

// Keeps ASCII letters and digits in lower case and turns each run of anything else into one
// hyphen, with none at the start. "Café & Bar" becomes "caf-bar": the é, the spaces and the &
// together give a single hyphen.
QString slugFrom(const QString &name)
{
    QString slug;
    for (const QChar c : name.toLower()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            slug += c;
        else if (!slug.isEmpty() && !slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    // A name that ends in other characters, such as "Team!", has left a hyphen at the end.
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    // A name without any ASCII letter or digit leaves nothing, and a slug must not be empty.
    return slug.isEmpty() ? QStringLiteral("workspace") : slug;
}

// Tries the wanted slug as it is, then numbers it from 2: with "team" and "team-2" taken, the
// result is "team-3". Every workspace in the state counts, not just the caller's, so the number
// can come from one the caller doesn't see.
QString uniqueSlug(CloudState &state, const QString &wanted)
{
    auto taken = [&](const QString &slug) {
        return std::any_of(state.workspaceList().cbegin(), state.workspaceList().cend(),
                           [&](const Workspace &w) { return w.slug == slug; });
    };
    QString slug = wanted;
    for (int n = 2; taken(slug); ++n)
        slug = QStringLiteral("%1-%2").arg(wanted).arg(n);
    return slug;
}

// The workspace the route changes, when the caller may reach it (else `refusal` is set).
Workspace *changedWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller,
                            HttpResponse *refusal)
{
    // The access check yields a read-only workspace, so it is looked up again by id to get one
    // that can be changed.
    const Workspace *reached = reachWorkspace(state, request, caller, refusal);
    return reached ? state.workspace(reached->id) : nullptr;
}

HttpResponse listWorkspaces(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    // In pages, the first hundred when asked without a limit, and only the page's rows made:
    // the whole list made for each request cost as many rows as the person has workspaces.
    // Oldest first, as they were made; the cursor counts the caller's own.
    const QList<Workspace> &workspaces = state.workspaceList();
    return pageOf(withDefaultLimit(request), workspaces.size(),
                  [&](qsizetype at) -> std::optional<QJsonValue> {
                      const Workspace &workspace = workspaces.at(at);
                      // A key bound to a workspace sees that one alone, even if its user belongs
                      // to others. The role test below still applies to it.
                      if (caller.keyWorkspaceId && *caller.keyWorkspaceId != workspace.id)
                          return std::nullopt;
                      if (!state.roleOf(workspace, caller.userId))
                          return std::nullopt;
                      return state.workspaceJson(workspace, caller.userId);
                  });
}

HttpResponse createNewWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    const QString name
        = body ? body->value(QStringLiteral("name")).toString().trimmed() : QString();
    // This also catches a missing body, for which the name is empty; the code below relies on it
    // when it reads the body without a further test.
    if (name.isEmpty())
        return badRequest(request, QStringLiteral("A workspace needs a name."));
    const QJsonValue slugValue = body->value(QStringLiteral("slug"));
    // A slug that was asked for goes through the same steps as one made from the name, so "My
    // Team" is stored as "my-team", or "my-team-2" if that is taken. The reply shows the slug that
    // was really given.
    const QString slug = uniqueSlug(state,
                                    slugFrom(slugValue.isString() && !slugValue.toString().isEmpty()
                                                 ? slugValue.toString()
                                                 : name));
    const Workspace &workspace = state.createWorkspace(name, slug, caller.userId);
    return ok(request, state.workspaceJson(workspace, caller.userId),
              {{"workspace_id", workspace.id}}, 201);
}

HttpResponse readWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    return ok(request, state.workspaceJson(*workspace, caller.userId),
              {{"workspace_id", workspace->id}});
}

HttpResponse updateWorkspace(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    Workspace *workspace = changedWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    const std::optional<QJsonObject> body = request.jsonBody();
    if (!body)
        return badRequest(request, QStringLiteral("The body must be a JSON object."));
    // An undefined value means the key was not sent, and its field is left alone; this is how
    // null, which clears the coordinator, differs from saying nothing.
    const QJsonValue name = body->value(QStringLiteral("name"));
    const QJsonValue coordinator = body->value(QStringLiteral("coordinator_agent_id"));
    if (!name.isUndefined()) {
        // Renaming takes an owner or admin, while the coordinator below is closed only to viewers.
        // The role is tested per field, so a member can set the coordinator as long as the body
        // has no name.
        if (!canManage(state, *workspace, caller))
            return forbidden(request);
        if (!name.isString() || name.toString().trimmed().isEmpty())
            return badRequest(request, QStringLiteral("A workspace needs a name."));
        workspace->name = name.toString().trimmed();
    }
    if (!coordinator.isUndefined()) {
        if (state.roleOf(*workspace, caller.userId) == QLatin1String("viewer"))
            return forbidden(request);
        // Null and an empty text both clear the coordinator.
        if (coordinator.isNull() || coordinator.toString().isEmpty())
            workspace->coordinatorAgentId.reset();
        else if (coordinator.isString())
            workspace->coordinatorAgentId = coordinator.toString();
        else
            return badRequest(request,
                              QStringLiteral("coordinator_agent_id must be a string or null."));
    }
    // Renewed for every accepted request, even one that names neither field.
    workspace->updatedAt = state.timestamp();
    return ok(request, state.workspaceJson(*workspace, caller.userId),
              {{"workspace_id", workspace->id}});
}

// Removes nothing itself: it sets the date in pendingDeleteAt, and the workspace stays in the
// state, where restore can still reach it.
HttpResponse scheduleDeletion(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    Workspace *workspace = changedWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    if (!isOwner(state, *workspace, caller))
        return forbidden(request);
    const std::optional<QJsonObject> body = request.jsonBody();
    // The match is exact, including case and spaces. Names are stored trimmed, so "Team " does not
    // confirm "Team". The owner test comes first, so others are refused whatever they type.
    if (!body || body->value(QStringLiteral("confirm_name")).toString() != workspace->name)
        return failure(request, 400, QStringLiteral("confirm_name_mismatch"),
                       QStringLiteral("Type the workspace's name to delete it."));
    // The workspace's row says when it is purged; a second request keeps the first date.
    if (!workspace->pendingDeleteAt)
        workspace->pendingDeleteAt = state.purgeTimestamp();
    workspace->updatedAt = state.timestamp();
    return ok(request,
              QJsonObject {{"deleted", true},
                           {"id", workspace->id},
                           {"purge_at", *workspace->pendingDeleteAt}},
              {{"workspace_id", workspace->id}});
}

// May be repeated without harm: on a workspace that is not pending it answers "restored": false
// and leaves updatedAt as it was.
HttpResponse restore(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    Workspace *workspace = changedWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    if (!isOwner(state, *workspace, caller))
        return forbidden(request);
    // Must be read before the reset, which would otherwise make it false every time.
    const bool wasPending = workspace->pendingDeleteAt.has_value();
    workspace->pendingDeleteAt.reset();
    if (wasPending)
        workspace->updatedAt = state.timestamp();
    return ok(request, QJsonObject {{"restored", wasPending}, {"id", workspace->id}},
              {{"workspace_id", workspace->id}});
}

HttpResponse resetDiscussions(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    if (!isOwner(state, *workspace, caller))
        return forbidden(request);
    int cleared = 0;
    // Each entry clears its own share for this workspace and returns how many it cleared; the
    // reply gives the sum, which is 0 when nothing is registered.
    for (const auto &reset : state.discussionResetters)
        cleared += reset(workspace->id);
    return ok(request, QJsonObject {{"reset", true}, {"cleared", cleared}},
              {{"workspace_id", workspace->id}});
}

} // namespace

// The handlers hold the state by reference, so it must live as long as the router can call them.
// Only the two reading routes ask for Access::UserOrKey; the changing ones leave the access
// argument at its default.
void registerWorkspaceRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    router.add(
        "GET", QStringLiteral("/api/workspaces"),
        [&state](R r, C c) { return listWorkspaces(state, r, c); }, Access::UserOrKey);
    router.add("POST", QStringLiteral("/api/workspaces"),
               [&state](R r, C c) { return createNewWorkspace(state, r, c); });
    router.add(
        "GET", QStringLiteral("/api/workspaces/{ws}"),
        [&state](R r, C c) { return readWorkspace(state, r, c); }, Access::UserOrKey);
    router.add("PATCH", QStringLiteral("/api/workspaces/{ws}"),
               [&state](R r, C c) { return updateWorkspace(state, r, c); });
    router.add("DELETE", QStringLiteral("/api/workspaces/{ws}"),
               [&state](R r, C c) { return scheduleDeletion(state, r, c); });
    router.add("POST", QStringLiteral("/api/workspaces/{ws}/restore"),
               [&state](R r, C c) { return restore(state, r, c); });
    router.add("POST", QStringLiteral("/api/workspaces/{ws}/discussions/reset"),
               [&state](R r, C c) { return resetDiscussions(state, r, c); });
}

} // namespace LocalCloud
