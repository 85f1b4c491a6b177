#include "navigation_chrome.h"
#include "memory/memory_services.h"

#include "agents/live_state/live_state_services.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/loading_counts_cache.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "collections_destination.h"
#include "detail_coordinator.h"
#include "discussion/conversation_services.h"
#include "dizuri_sidebar.h"
#include "hosting/hosting_services.h"
#include "object_detail_pane.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/memory/memory_names.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/teams/team_deployment.h"
#include "usage/agent_usage_registry.h"
#include "usage/plan_limits.h"
#include "usage/usage_services.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

NavigationChrome::NavigationChrome(AppContext &app, UIContext &ui, DestinationScreens screens,
                                   const ObjectPageServices &objectPages)
    : m_app(app)
    , m_ui(ui)
    , m_screens(std::move(screens))
    , m_objectPages(objectPages)
{ }

QWidget *NavigationChrome::makeSidebar(DashboardRouter &router, QWidget *parent)
{
    AppContext *app = &m_app;
    SidebarModel::Stores stores {
        .router = router,
        .roomsNav = app->rooms().nav,
        .working = app->liveState().working,
        .roster = app->realtime().roster(),
        .boardIndex = app->rooms().boardIndex,
        .now = [app] { return app->clock().now(); },
        .cachedRoomCount =
            [app] {
                return app->shell().loadingCounts.count(LoadingCountsCache::Kind::Rooms,
                                                        std::nullopt);
            },
        // The Published row comes and goes with hosting's offer.
        .hostingAvailable = [app] { return app->hosting().store.available(); },
        .planLimitWarning =
            [app] {
                return PlanLimits::planLimitWarning(app->usage().probe.onlineAgents(),
                                                    app->usage().planLimits);
            }};
    auto *row = new FinishSetupRow(true, app->notificationHub());
    auto *model = new SidebarModel(stores);
    QObject::connect(&app->hosting().store, &HostedProjectsStore::availableChanged, model,
                     &SidebarModel::changed);
    QObject::connect(&app->usage().planLimits, &PlanLimitRegistry::changed, model,
                     &SidebarModel::changed);
    auto *sidebar
        = new TWDizuriSidebar(*model, app->rooms().nav, app->teams().recipes,
                              app->conversations().artifactMilestone, m_ui.shimmer(), row, parent);
    model->setParent(sidebar);
    sidebar->setReportBugMenu(m_ui.reportBugMenu());
    StartupMarks *marks = &m_ui.startupMarks();
    QObject::connect(sidebar, &TWDizuriSidebar::roomsDrawn, sidebar,
                     [marks] { marks->drawn(StartupMarks::Part::Rooms); });
    return sidebar;
}

QWidget *NavigationChrome::makeDetail(AppDestination destination, const QString &workspaceId,
                                      DashboardRouter &router, QWidget *parent)
{
    auto *coordinator = new DetailCoordinator(router, m_app.rooms().nav, m_app.signIn().api,
                                              m_app.notificationHub(), workspaceId);
    TeamDeployment *deployment
        = destination == AppDestination::Team || destination == AppDestination::Work
        ? makeProgramTeamDeployment(m_app, router)
        : nullptr;
    auto *detail
        = new FeatureDashboardDetail(destination,
                                     DestinationContext {m_app, m_ui, router, *coordinator,
                                                         workspaceId, m_objectPages, deployment},
                                     m_screens, parent);
    coordinator->setParent(detail);
    if (deployment)
        deployment->setParent(detail);
    return detail;
}

QWidget *NavigationChrome::makePushedPage(const DashboardRoute &route, const QString &workspaceId,
                                          DashboardRouter &router, QWidget *parent)
{
    if (route.kind == DashboardRoute::Kind::ObjectDetail)
        return new ObjectDetailPane(route.id, workspaceId, router, m_app, m_ui.graphRoot(),
                                    m_app.rooms().nav, m_objectPages, parent);
    return new CollectionPage(
        route.id, m_app.memory().collections, router, m_app.clock(), m_ui.shimmer(),
        MemoryNames {m_app.conversations().namings, m_app.realtime().roster()}, parent);
}
