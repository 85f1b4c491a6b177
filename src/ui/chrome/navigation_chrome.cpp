/*
 * Builds the three kinds of widget the main window asks for (sidebar, destination detail, pushed
 * page) from one stored set of services, the UI context and the destination screens. Each call
 * makes new objects and keeps none of them in the chrome; the router comes in with each call.
 * Helpers that a widget needs at construction are made first without a parent, then handed to that
 * widget so they are destroyed with it. The services are mostly references, so what they refer to
 * has to outlive the widgets made here.
 */
#include "navigation_chrome.h"

#include "collections_destination.h"
#include "detail_coordinator.h"
#include "dizuri_sidebar.h"
#include "hosting/hosted_projects_store.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"
#include "ui/onboarding/finish_setup_row.h"
#include "ui/teams/team_deployment.h"
#include "usage/agent_usage_registry.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

NavigationChrome::NavigationChrome(Services services, UIContext &ui, DestinationScreens screens)
    : m_services(std::move(services))
    , m_ui(ui)
    , m_screens(std::move(screens))
{ }

QWidget *NavigationChrome::makeSidebar(DashboardRouter &router, QWidget *parent)
{
    const Services &services = m_services;
    // The callback below captures this pointer by value, so it keeps no reference to a local of
    // this function. The store itself must outlive the model.
    HostedProjectsStore *hosting = &services.hosting;
    SidebarModel::Stores stores {.router = router,
                                 .roomsNav = services.roomsNav,
                                 .working = services.working,
                                 .roster = services.roster,
                                 .boardIndex = services.boardIndex,
                                 .now = services.now,
                                 .cachedRoomCount = services.cachedRoomCount,
                                 // The Published row comes and goes with hosting's offer.
                                 .hostingAvailable = [hosting] { return hosting->available(); },
                                 .planLimitWarning = services.planLimitWarning};
    auto *row = new FinishSetupRow(true, services.notifications);
    auto *model = new SidebarModel(stores);
    // The model reads hosting and the plan limits through callbacks, which cannot announce a
    // change, so both signals are forwarded as the model's own `changed`. Without them the rows
    // would stay as they were until something else refreshed the model.
    QObject::connect(hosting, &HostedProjectsStore::availableChanged, model,
                     &SidebarModel::changed);
    QObject::connect(&services.planLimits, &PlanLimitRegistry::changed, model,
                     &SidebarModel::changed);
    auto *sidebar = new TWDizuriSidebar(*model, services.roomsNav, services.recipes,
                                        services.artifactMilestone, m_ui.shimmer(), row, parent);
    // The sidebar takes the model by reference, so the model had to exist first and can only be
    // parented now. Qt deletes children after the derived destructor has run, so the sidebar can
    // still read the model while it is being destroyed.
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
    auto *coordinator = new DetailCoordinator(router, m_services.roomsNav, m_services.api,
                                              m_services.notifications, workspaceId);
    // Only Team and Work get deploy operations; for the other destinations the context carries a
    // null pointer.
    TeamDeployment *deployment
        = destination == AppDestination::Team || destination == AppDestination::Work
        ? m_services.makeTeamDeployment(router)
        : nullptr;
    auto *detail
        = new FeatureDashboardDetail(destination,
                                     DestinationContext {m_ui, router, *coordinator, workspaceId,
                                                         m_services.objectPane.pages, deployment},
                                     m_screens, parent);
    // The caller owns a deployment from `makeTeamDeployment`, and the detail holds a reference to
    // the coordinator, so both are tied to the detail's lifetime here.
    coordinator->setParent(detail);
    if (deployment)
        deployment->setParent(detail);
    return detail;
}

QWidget *NavigationChrome::makePushedPage(const DashboardRoute &route, const QString &workspaceId,
                                          DashboardRouter &router, QWidget *parent)
{
    // `ObjectDetail` is the one kind tested: a route of another kind that reaches this method is
    // shown as a collection, with `route.id` taken as the collection's id.
    if (route.kind == DashboardRoute::Kind::ObjectDetail)
        return new ObjectDetailPane(route.id, workspaceId, router, m_services.objectPane, parent);
    const ObjectPageServices &pages = m_services.objectPane.pages;
    return new CollectionPage(route.id, m_services.collections, router, pages.clock, m_ui.shimmer(),
                              pages.names, parent);
}
