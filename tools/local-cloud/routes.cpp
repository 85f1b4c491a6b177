#include "routes.h"

namespace LocalCloud {

void registerAllRoutes(LocalCloudServer &server)
{
    registerWorkspaceRoutes(server);
}

} // namespace LocalCloud
