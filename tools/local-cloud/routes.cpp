#include "routes.h"

namespace LocalCloud {

void registerAllRoutes(LocalCloudServer &server)
{
    registerWorkspaceRoutes(server);
    registerEventRoutes(server);
    registerSubscriptionRoutes(server);
    registerKeyRoutes(server);
    registerObjectRoutes(server);
    registerAgentRoutes(server);
    registerFactRoutes(server);
    registerPermissionRoutes(server);
    registerBoardRoutes(server);
    registerTaskRoutes(server);
    registerWorkPackageRoutes(server);
    registerDiscussionRoutes(server);
    registerArtifactRoutes(server);
    registerDeviceRoutes(server);
}

} // namespace LocalCloud
