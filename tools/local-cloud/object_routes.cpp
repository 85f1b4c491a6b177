#include "cloud_state.h"
#include "local_cloud_server.h"
#include "replies.h"
#include "routes.h"

#include <QJsonArray>

namespace LocalCloud {

// The workspace's memory objects. Only the listing exists so far (workspace keys are checked
// with "objects?limit=1"); no objects are stored yet.
void registerObjectRoutes(LocalCloudServer &server)
{
    CloudState &state = server.state();
    server.router().add(
        "GET", QStringLiteral("/api/workspaces/{ws}/objects"),
        [&state](const HttpRequest &request, const Caller &caller) {
            HttpResponse refusal;
            Workspace *workspace = reachWorkspace(state, request, caller, &refusal);
            if (!workspace)
                return refusal;
            return ok(request, QJsonArray(), {{"workspace_id", workspace->id}});
        },
        Access::UserOrKey);
}

} // namespace LocalCloud
