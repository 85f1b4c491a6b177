#pragma once

#include "memory/collections/workspace_scoped_collections_service.h"
#include "memory/decision_profile/user_profile_store.h"

// The workspace memory's services. Main thread.
struct MemoryServices
{
    // `profileDirectory`: the data folder's "profile" folder.
    MemoryServices(APIClient &api, WorkspaceScopedCollectionsService::WorkspaceId workspaceId,
                   QString profileDirectory, const TallowinKit::Clock &clock)
        : userProfile(std::move(profileDirectory), clock)
        , collections(api, std::move(workspaceId))
    { }
    MemoryServices(const MemoryServices &) = delete;
    MemoryServices &operator=(const MemoryServices &) = delete;

    // The person's decision profile; forgotten by the identity purge.
    UserProfileStore userProfile;
    // The program's one collections service; it follows the selected workspace at each call.
    WorkspaceScopedCollectionsService collections;
};
