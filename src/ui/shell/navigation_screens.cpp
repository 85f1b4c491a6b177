/*
 * Gathers the program's services into the bundles that the object pane and the navigation chrome
 * are built from. Stores are handed over directly, while values that change, such as the time, the
 * room count and the plan limit warning, go in as functions that are read at each call. The
 * chrome's bundle contains a pane bundle made by the other function here.
 */
#include "navigation_screens.h"

#include "team_screens.h"

#include "agents/live_state/live_state_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/loading_counts_cache.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "discussion/conversation_services.h"
#include "hosting/hosting_services.h"
#include "memory/memory_services.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "usage/agent_usage_registry.h"
#include "usage/plan_limits.h"
#include "usage/usage_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ObjectDetailPane::Services objectPaneServices(AppContext &context, UIContext &ui,
                                              const ObjectPageServices &pages)
{
    // Captured by pointer in both callbacks, so the conversation services must outlive every pane
    // that uses them.
    ConversationServices *conversations = &context.conversations();
    return {.api = context.signIn().api,
            .neighbours
            = {.artifactContent =
                   [conversations](QString workspaceId, QString objectId) {
                       // The ids arrive by value and are moved on, so the call owns its strings
                       // and does not depend on the caller's.
                       return conversations->discussions.artifactContent(std::move(workspaceId),
                                                                         std::move(objectId));
                   },
               .prefetchNames
               = [conversations](const QStringList &ids) { conversations->namings.prefetch(ids); }},
            .graphRoot = ui.graphRoot(),
            .roomsNav = context.rooms().nav,
            .pages = pages};
}

std::unique_ptr<NavigationChrome> makeNavigationChrome(AppContext &context, UIContext &ui,
                                                       DestinationScreens screens,
                                                       const ObjectPageServices &pages)
{
    // The closures below copy this pointer and look services up when called, so the context must
    // outlive the chrome.
    AppContext *app = &context;
    NavigationChrome::Services services {
        .roomsNav = context.rooms().nav,
        .working = context.liveState().working,
        .roster = context.realtime().roster(),
        .boardIndex = context.rooms().boardIndex,
        .now = [app] { return app->clock().now(); },
        .cachedRoomCount =
            [app] {
                // Answers from the cache of loading counts, with nullopt as the second key.
                return app->shell().loadingCounts.count(LoadingCountsCache::Kind::Rooms,
                                                        std::nullopt);
            },
        .hosting = context.hosting().store,
        .planLimits = context.usage().planLimits,
        .planLimitWarning =
            [app] {
                // Online agents are probed anew at each call, so the warning follows the agents
                // running at that moment.
                return PlanLimits::planLimitWarning(app->usage().probe.onlineAgents(),
                                                    app->usage().planLimits);
            },
        .recipes = context.teams().recipes,
        .artifactMilestone = context.conversations().artifactMilestone,
        .notifications = context.notificationHub(),
        .api = context.signIn().api,
        .collections = context.memory().collections,
        .makeTeamDeployment
        = [app](DashboardRouter &router) { return makeProgramTeamDeployment(*app, router); },
        .objectPane = objectPaneServices(context, ui, pages)};
    // The bundle and the screens are moved in; neither local may be used after this.
    return std::make_unique<NavigationChrome>(std::move(services), ui, std::move(screens));
}
