/*
 * Registers the areas' routes on one server and gives the workspace routes their shared front
 * part. A request to a route added by addWorkspaceRoute first has its caller checked against the
 * workspace, then passes through answeredOnce. That either replays the answer recorded for the
 * same workspace, caller and Idempotency-Key, or runs the handler and records its answer.
 */
#include "routes.h"

#include "idempotent_replies.h"
#include "local_cloud_server.h"
#include "replies.h"

namespace LocalCloud {

void registerAllRoutes(LocalCloudServer &server)
{
    // The router takes the first route that fits, so where patterns of two areas fit one path and
    // method, this order decides between them.
    registerWorkspaceRoutes(server);
    registerEventRoutes(server);
    registerSubscriptionRoutes(server);
    registerKeyRoutes(server);
    registerObjectRoutes(server);
    registerRelationshipRoutes(server);
    registerCollectionRoutes(server);
    registerAgentRoutes(server);
    registerFactRoutes(server);
    registerPermissionRoutes(server);
    registerOrchestrationRoutes(server);
    registerBoardRoutes(server);
    registerTaskRoutes(server);
    registerWorkPackageRoutes(server);
    registerWorkPackageRemovalRoutes(server);
    registerWebhookRoutes(server);
    registerRemoteAgentRoutes(server);
    registerArchiveRoutes(server);
    registerDiscussionRoutes(server);
    registerArtifactRoutes(server);
    registerDeviceRoutes(server);
    registerAccountDeletionRoutes(server);
    registerCommunityRoutes(server);
    registerHostedProjectRoutes(server);
    registerAuthRoutes(server);
    registerDebugRelayRoutes(server);
}

namespace {

// A write under an "Idempotency-Key" is done once: the same write sent again under it is
// answered what the first was.
HttpResponse answeredOnce(CloudState &state, const HttpRequest &request, const Caller &caller,
                          const Workspace &workspace, const WorkspaceHandler &handler,
                          Replays replays)
{
    // A header of blanks alone counts as no key, and the write then runs each time it is sent.
    const QString key = QString::fromUtf8(request.header("Idempotency-Key")).trimmed();
    if (request.method == "GET" || key.isEmpty())
        return handler(state, request, caller, workspace);
    if (key.size() > IdempotentReplies::maxKeyLength)
        return badRequest(request,
                          QStringLiteral("Idempotency-Key is longer than %1 characters.")
                              .arg(IdempotentReplies::maxKeyLength));
    IdempotentReplies &replies = state.area<IdempotentReplies>();
    // The prefix keeps a workspace key and a user apart even if their ids were the same text.
    const QString by = caller.keyId ? QStringLiteral("key:") + *caller.keyId
                                    : QStringLiteral("user:") + caller.userId;
    const QByteArray write = request.method + ' ' + request.target + '\n' + request.body;
    if (const std::optional<IdempotentReplies::Earlier> earlier
        = replies.earlier(workspace.id, by, key, write, state.now())) {
        if (!earlier->sameRequest)
            return failure(request, 422, QStringLiteral("idempotency_key_reused"),
                           QStringLiteral("This Idempotency-Key was given for another request."));
        // Only the status, body and content type were recorded, so another header the first answer
        // carried is not repeated here.
        HttpResponse again;
        again.status = earlier->answer.status;
        again.body = earlier->answer.body;
        again.contentType = earlier->answer.contentType;
        again.headers.append({QByteArrayLiteral("Idempotent-Replayed"), QByteArrayLiteral("true")});
        return again;
    }
    // An answer below 500 is recorded even when it refuses: a write answered 404 gets that 404
    // again under its key, without the handler running.
    HttpResponse response = handler(state, request, caller, workspace);
    // A failure of the server's own may pass: the write is tried again.
    if (response.status < 500 && !response.streamOpened)
        replies.record(workspace.id, by, key, write,
                       {response.status, response.body, response.contentType}, state.now(),
                       replays == Replays::AcrossRuns);
    return response;
}

} // namespace

void addWorkspaceRoute(LocalCloudServer &server, const QByteArray &method, const QString &path,
                       WorkspaceHandler handler, BodyRule body, Replays replays)
{
    CloudState &state = server.state();
    // The handler holds the state by reference, so the state must outlive the router's routes. A
    // path of "/restore" is registered as "/api/workspaces/{ws}/restore".
    server.router().add(
        method, QStringLiteral("/api/workspaces/{ws}") + path,
        [&state, handler = std::move(handler), replays](const HttpRequest &request,
                                                        const Caller &caller) {
            HttpResponse refusal;
            const Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
            // Refused before the recorded answers are looked at, so a caller who cannot reach the
            // workspace is never given a replay from it.
            if (!workspace)
                return refusal;
            return answeredOnce(state, request, caller, *workspace, handler, replays);
        },
        Access::UserOrKey, body);
}

} // namespace LocalCloud
