#include "app_use_cases.h"

#include "api/sign_in_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

AppUseCases::AppUseCases(Around a)
    : stops({a.agentControl, a.liveState, a.terminals, a.diagnostics, a.coordination, a.usage,
             a.realtime, a.signIn.workspace, a.delivery})
    , identities({a.defaults, a.signIn, a.teams, a.coordination, a.realtime, stops})
    , interruptedRoom({a.signIn, a.rooms, a.coordination, a.delivery})
    , workspaceSwitch(a.signIn.workspace, a.refresh)
    , purge({a.info, a.defaults, a.signIn, a.diagnostics, a.memory, a.teams, a.liveState,
             a.conversations, a.coordination, a.terminals, a.realtime, a.shell, stops,
             a.tearDownLiveGraph, a.forgetHydratedUser})
{ }
