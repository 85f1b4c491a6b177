#include "routes.h"

namespace LocalCloud {

void registerAllRoutes(LocalCloudServer &server)
{
    registerWorkspaceRoutes(server);
    registerEventRoutes(server);
    registerSubscriptionRoutes(server);
}

} // namespace LocalCloud
