#pragma once

#include "agent_identities.h"
#include "agent_stops.h"
#include "identity_purge.h"
#include "interrupted_room.h"
#include "workspace_switch.h"

// The use cases that span areas, one object each over the area services it acts on, built after
// the shell's services in dependency order. The context reaches its own state (the selected
// workspace's graph, the hydrated user, the refresh) through the callbacks it gives. Main
// thread.
struct AppUseCases
{
    struct Around
    {
        const ApplicationInfo &info;
        UserDefaults &defaults;
        SignInServices &signIn;
        DiagnosticsServices &diagnostics;
        UsageServices &usage;
        MemoryServices &memory;
        TeamServices &teams;
        RoomServices &rooms;
        LiveStateServices &liveState;
        ConversationServices &conversations;
        CoordinationServices &coordination;
        TerminalServices &terminals;
        WorkspaceRealtime &realtime;
        AgentControlServices &agentControl;
        ShellServices &shell;
        // The context's own state, all required: the selected workspace's delivery service
        // (none while there is none), tearing its live graph down, forgetting the hydrated user
        // and refreshing the selected workspace.
        std::function<AgentDeliveryService *()> delivery;
        std::function<void()> tearDownLiveGraph;
        std::function<void()> forgetHydratedUser;
        std::function<QCoro::Task<>()> refresh;
    };

    explicit AppUseCases(Around around);
    AppUseCases(const AppUseCases &) = delete;
    AppUseCases &operator=(const AppUseCases &) = delete;

    AgentStops stops;
    AgentIdentities identities;
    InterruptedRoom interruptedRoom;
    WorkspaceSwitch workspaceSwitch;
    IdentityPurge purge;
};
