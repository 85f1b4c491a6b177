#pragma once

#include "cloud_state.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace LocalCloud {

class LocalCloudServer;

// Each area of the cloud API registers its routes from its own file.
void registerWorkspaceRoutes(LocalCloudServer &server);
void registerEventRoutes(LocalCloudServer &server);
void registerSubscriptionRoutes(LocalCloudServer &server);
void registerKeyRoutes(LocalCloudServer &server);
void registerObjectRoutes(LocalCloudServer &server);
void registerRelationshipRoutes(LocalCloudServer &server);
// Collections, and the sources' write activity.
void registerCollectionRoutes(LocalCloudServer &server);
void registerAgentRoutes(LocalCloudServer &server);
void registerFactRoutes(LocalCloudServer &server);
void registerPermissionRoutes(LocalCloudServer &server);
void registerOrchestrationRoutes(LocalCloudServer &server);
void registerBoardRoutes(LocalCloudServer &server);
void registerTaskRoutes(LocalCloudServer &server);
void registerWorkPackageRoutes(LocalCloudServer &server);
void registerWorkPackageRemovalRoutes(LocalCloudServer &server);
// A room's incoming webhooks and the URLs that file cards through them.
void registerWebhookRoutes(LocalCloudServer &server);
// A room's remote agents, their roster rows and the private URLs they check in through.
void registerRemoteAgentRoutes(LocalCloudServer &server);
void registerArchiveRoutes(LocalCloudServer &server);
// GET ".../objects?archived=true": what is archived, paged by "limit" and an object-id "cursor".
HttpResponse listArchivedObjects(CloudState &state, const HttpRequest &request,
                                 const Workspace &workspace);
void registerDiscussionRoutes(LocalCloudServer &server);
void registerArtifactRoutes(LocalCloudServer &server);
void registerDeviceRoutes(LocalCloudServer &server);
// The signed-in user's account deletion.
void registerAccountDeletionRoutes(LocalCloudServer &server);
// Community personas and the users' public handles.
void registerCommunityRoutes(LocalCloudServer &server);
void registerHostedProjectRoutes(LocalCloudServer &server);
// The remote debugger's relay sockets (the program's side of them).
void registerDebugRelayRoutes(LocalCloudServer &server);
// The hosted-authentication service's Frontend API and its browser pages.
void registerAuthRoutes(LocalCloudServer &server);

// All of the above, in one place.
void registerAllRoutes(LocalCloudServer &server);

// A route's work once the caller has reached the workspace its "{ws}" names.
using WorkspaceHandler
    = std::function<HttpResponse(CloudState &state, const HttpRequest &request,
                                 const Caller &caller, const Workspace &workspace)>;

// How long a write's answer under an "Idempotency-Key" is kept (IdempotentReplies).
enum class Replays {
    ThisRun, // its answer may hold a secret: of one run
    AcrossRuns, // it writes a plain record: kept in the state file too, for a while
};

// Registers `method` on "/api/workspaces/{ws}" + `path` for a user or a workspace key. A caller
// who cannot reach the workspace gets reachWorkspace's refusal and `handler` does not run.
void addWorkspaceRoute(LocalCloudServer &server, const QByteArray &method, const QString &path,
                       WorkspaceHandler handler, BodyRule body = {},
                       Replays replays = Replays::ThisRun);

// The same for a member function of a routes object the route keeps alive.
template<typename Routes, typename Member>
void addWorkspaceRoute(LocalCloudServer &server, const QByteArray &method, const QString &path,
                       std::shared_ptr<Routes> routes, Member member,
                       Replays replays = Replays::ThisRun)
{
    addWorkspaceRoute(
        server, method, path,
        [routes, member](CloudState &, const HttpRequest &request, const Caller &caller,
                         const Workspace &workspace) {
            return std::invoke(member, *routes, request, caller, workspace);
        },
        {}, replays);
}

} // namespace LocalCloud
