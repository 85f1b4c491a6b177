/*
 * Answers the HTTP routes that create, revoke and prune workspace keys. registerKeyRoutes ties
 * each route to a handler, which checks the caller, changes the shared CloudState and builds the
 * reply. Keys go in two steps: revokeOwnKey only sets a flag, and pruneRevokedKeys later removes
 * the flagged ones.
 */
#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

namespace LocalCloud {

namespace {

bool canProvision(const CloudState &state, const Workspace &workspace, const Caller &caller)
{
    // A caller without a role in the workspace is refused like a viewer. The test names the one
    // role shut out, so any role added later may provision unless it is excluded here.
    const std::optional<QString> role = state.roleOf(workspace, caller.userId);
    return role && *role != QLatin1String("viewer");
}

HttpResponse provisionClientKey(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    // A null workspace means `refusal` holds the reply to send; otherwise it is not used.
    const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    if (!canProvision(state, *workspace, caller))
        return forbidden(request, QStringLiteral("insufficient_role"));
    const std::optional<QJsonObject> body = request.jsonBody();
    // A missing body, one that is not a JSON object, and a client that is no string all end as an
    // empty client and get the same 400.
    const QString client = body ? body->value(QStringLiteral("client")).toString() : QString();
    if (client.isEmpty())
        return badRequest(request, QStringLiteral("client is required."));
    // `body` can be dereferenced without a test here, as a client that is not empty can only have
    // come from it.
    const QString deviceId = body->value(QStringLiteral("device_id")).toString();
    const WorkspaceKey &key
        = state.mintKey(workspace->id, caller.userId, client, std::nullopt, deviceId);
    return ok(request,
              QJsonObject {{"api_key", key.secret},
                           {"api_url", state.baseUrl.toString()},
                           {"workspace_id", key.workspaceId},
                           {"client", key.client},
                           {"key_id", key.keyId}},
              {{"workspace_id", workspace->id}}, 201);
}

HttpResponse provisionAgentKey(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    HttpResponse refusal;
    const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
    if (!workspace)
        return refusal;
    if (!canProvision(state, *workspace, caller))
        return forbidden(request, QStringLiteral("insufficient_role"));
    const std::optional<QJsonObject> body = request.jsonBody();
    // The body is optional on this route: without one the key is minted with an empty device id.
    // The agent comes from the path and the client name is fixed.
    const QString deviceId = body ? body->value(QStringLiteral("device_id")).toString() : QString();
    const QString agentId = request.param(QStringLiteral("agent"));
    const WorkspaceKey &key
        = state.mintKey(workspace->id, caller.userId, QStringLiteral("agent"), agentId, deviceId);
    return ok(request,
              QJsonObject {{"api_key", key.secret}, {"key_id", key.keyId}, {"agent_id", agentId}},
              {{"workspace_id", workspace->id}}, 201);
}

// A key retires itself; session tokens have nothing to retire here.
HttpResponse revokeOwnKey(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    if (!caller.keyId)
        return failure(request, 400, QStringLiteral("not_an_api_key"),
                       QStringLiteral("Only a workspace key can revoke itself."));
    // A key no longer in the state is not an error: the reply is the same as when the flag is set
    // now, so the call can be repeated.
    if (WorkspaceKey *key = state.key(*caller.keyId))
        key->revoked = true;
    return ok(request, QJsonObject {{"revoked", true}, {"key_id", *caller.keyId}});
}

// Drops the workspace's keys already revoked; a key in use stays. Members only.
HttpResponse pruneRevokedKeys(CloudState &state, const HttpRequest &request, const Caller &caller)
{
    const std::optional<QJsonObject> body = request.jsonBody();
    const QString workspaceId
        = body ? body->value(QStringLiteral("workspace_id")).toString() : QString();
    if (workspaceId.isEmpty())
        return badRequest(request, QStringLiteral("workspace_id is required."));
    const Workspace *workspace = state.findWorkspace(workspaceId);
    // An unknown workspace and one the caller has no role in get the same reply, so an outsider
    // cannot tell that it exists. Any role will do here, even the viewer's that canProvision turns
    // away.
    if (!workspace || !state.roleOf(*workspace, caller.userId))
        return notFound(request, QStringLiteral("No such workspace."));
    // The count is of keys removed by this call: with five keys, two of them revoked, the reply
    // says 2, and a second call says 0.
    const qsizetype revoked = state.removeKeys([&workspaceId](const WorkspaceKey &key) {
        return key.workspaceId == workspaceId && key.revoked;
    });
    return ok(request, QJsonObject {{"revoked", qint64(revoked)}}, {{"workspace_id", workspaceId}});
}

} // namespace

void registerKeyRoutes(LocalCloudServer &server)
{
    // The handlers capture this reference, so the state has to live as long as the router can call
    // them.
    CloudState &state = server.state();
    Router &router = server.router();
    using R = const HttpRequest &;
    using C = const Caller &;
    router.add("POST", QStringLiteral("/api/workspaces/{ws}/provision-key"),
               [&state](R r, C c) { return provisionClientKey(state, r, c); });
    router.add("POST", QStringLiteral("/api/workspaces/{ws}/agents/{agent}/provision-key"),
               [&state](R r, C c) { return provisionAgentKey(state, r, c); });
    // Access is widened because the caller here is meant to be the key itself; a user's session
    // that gets through is answered with not_an_api_key.
    router.add(
        "POST", QStringLiteral("/api/api-keys/self/revoke"),
        [&state](R r, C c) { return revokeOwnKey(state, r, c); }, Access::UserOrKey);
    router.add("POST", QStringLiteral("/api/api-keys/prune"),
               [&state](R r, C c) { return pruneRevokedKeys(state, r, c); });
}

} // namespace LocalCloud
