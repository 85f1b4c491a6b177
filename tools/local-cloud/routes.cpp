#include "routes.h"

#include "local_cloud_server.h"

namespace LocalCloud {

void registerAllRoutes(LocalCloudServer &server)
{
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

void addWorkspaceRoute(LocalCloudServer &server, const QByteArray &method, const QString &path,
                       WorkspaceHandler handler)
{
    CloudState &state = server.state();
    server.router().add(
        method, QStringLiteral("/api/workspaces/{ws}") + path,
        [&state, handler = std::move(handler)](const HttpRequest &request, const Caller &caller) {
            HttpResponse refusal;
            Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
            if (!workspace)
                return refusal;
            return handler(state, request, caller, *workspace);
        },
        Access::UserOrKey);
}

} // namespace LocalCloud
