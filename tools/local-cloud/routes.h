#pragma once

namespace LocalCloud {

class LocalCloudServer;

// Each area of the cloud API registers its routes from its own file.
void registerWorkspaceRoutes(LocalCloudServer &server);
void registerEventRoutes(LocalCloudServer &server);
void registerSubscriptionRoutes(LocalCloudServer &server);
void registerKeyRoutes(LocalCloudServer &server);
void registerObjectRoutes(LocalCloudServer &server);
void registerAgentRoutes(LocalCloudServer &server);
void registerFactRoutes(LocalCloudServer &server);
void registerPermissionRoutes(LocalCloudServer &server);
void registerBoardRoutes(LocalCloudServer &server);
void registerTaskRoutes(LocalCloudServer &server);
void registerWorkPackageRoutes(LocalCloudServer &server);
void registerDiscussionRoutes(LocalCloudServer &server);
void registerArtifactRoutes(LocalCloudServer &server);
void registerDeviceRoutes(LocalCloudServer &server);

// All of the above, in one place.
void registerAllRoutes(LocalCloudServer &server);

} // namespace LocalCloud
