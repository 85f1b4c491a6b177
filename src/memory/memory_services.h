#pragma once

#include "memory/decision_profile/user_profile_store.h"

// The workspace memory's services. Main thread.
struct MemoryServices
{
    MemoryServices() = default;
    MemoryServices(const MemoryServices &) = delete;
    MemoryServices &operator=(const MemoryServices &) = delete;

    // The person's decision profile; forgotten by the identity purge.
    UserProfileStore userProfile;
};
