#pragma once

#include "diagnostics/debug_mirror/workspace_debug_injector.h"
#include "realtime/subscription_client.h"

class AppContext;

// The program's workspace injector with the event client its agent posts go through; the
// mirror's routes and the intake both use it.
struct DebugInjection
{
    explicit DebugInjection(AppContext &context);

    SubscriptionClient events;
    WorkspaceDebugInjector injector;
};
