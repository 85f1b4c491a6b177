/*
 * Wires the team screens to the program's long-lived services and keeps almost no state of its
 * own. addTeamScreens registers a factory for the Team destination. When it runs,
 * makeTeamDestination hands a TeamDestination two closures, one that builds the page of a given
 * team and one that builds the teams home. Controllers are created first, passed to their view and
 * then parented to it, so each screen is released as one widget tree. The closures keep plain
 * pointers to AppContext and UIContext, which therefore have to outlive every widget made here.
 */
#include "team_screens.h"

#include "agents/live_state/live_state_services.h"
#include "agents/terminal/session_environment.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "rooms/work_packages_view_model.h"
#include "tallowin_kit/coordination_contract.h"
#include "teams/team_services.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/team_destination.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/teams/community/community_gallery_view.h"
#include "ui/teams/home/teams_home_controller.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_page_controller.h"
#include "ui/teams/team_deployment.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

TeamDeployment *makeProgramTeamDeployment(AppContext &app, DashboardRouter &router)
{
    // The closures below copy this pointer and reach each service through it when they are called,
    // so they see the roster and rooms of that moment rather than those present when the
    // deployment was made.
    AppContext *context = &app;
    TeamDeployment::Services services {
        .router = router,
        .recipes = app.teams().recipes,
        .casting = app.teams().casting,
        .api = app.signIn().api,
        .rosterAgentIds =
            [context] {
                // A fresh list in roster order on each call; a caller that keeps it won't see
                // agents that join later.
                QStringList ids;
                for (const DiscussionAgent &agent : context->realtime().roster().agents())
                    ids.append(agent.agentId);
                return ids;
            },
        .refreshRoster = [context] { return context->realtime().roster().refresh(true); },
        .syncWorkspaceObjects =
            [context](QString workspaceId) {
                return context->syncWorkspaceObjects(std::move(workspaceId));
            },
        // A room the deploy opens says it in its banner; otherwise a toast does.
        .notice =
            [context](const QString &text, const std::optional<QString> &room) {
                // The banner needs both a room and a rooms model. With a room but a null model the
                // text still reaches the person, as a toast.
                WorkPackagesViewModel *rooms = context->rooms().workPackages();
                if (room && rooms)
                    rooms->setError(text);
                else
                    context->shell().toasts.show(text);
            },
        .workspaceRunsManagedCoordinator =
            [context] {
                // The local copy matters: both iterators must come from the same list, and it has
                // to stay alive while any_of walks it.
                const QList<DiscussionAgent> agents = context->realtime().roster().agents();
                return std::any_of(agents.cbegin(), agents.cend(),
                                   [](const DiscussionAgent &agent) {
                                       // The kind is optional, so it is tested before it is
                                       // dereferenced, and an agent without one doesn't count as
                                       // hosted. Trimming and lowercasing come before the
                                       // comparison: " ABC " is checked as "abc". An empty roster
                                       // gives false.
                                       return agent.kind
                                           && TallowinKit::CoordinationContract::isServerHostedKind(
                                                  agent.kind->trimmed().toLower());
                                   });
            },
        .announceJoined =
            [context](const QStringList &agentIds) {
                // There may be no delivery service, and then the announcement is simply skipped.
                if (AgentDeliveryService *delivery = context->deliveryService())
                    delivery->announceInTheirRooms(agentIds);
            }};
    return new TeamDeployment(std::move(services));
}

TeamRecommendService::Around programRecommendAround(AppContext &context)
{
    // Filled by position, so the order here has to follow the declaration order of Around's
    // members; moving a member there means moving its value here.
    return TeamRecommendService::Around {
        context.terminals().cliReadiness,
        context.teams().catalog,
        context.teams().recipes,
        context.terminals().cliInvoke,
        context.coordination().telemetry,
        context.agentControl().localModel,
        AgentControlServices::defaultLocalModel(context.defaults()),
        context.teams().managedCoordinatorName};
}

TeamsHomeController::Handlers teamsHomeHandlers(RecipeStore &recipes,
                                                const CLIReadinessStore &readiness,
                                                DashboardRouter &router,
                                                QPointer<DetailCoordinator> coordinator)
{
    // Pointers, because a lambda that captured these reference parameters by value would copy the
    // store and the router themselves. Both must outlive the returned handlers.
    RecipeStore *store = &recipes;
    DashboardRouter *routes = &router;
    // What the tools here run, read as the person makes the team.
    const auto here = [tools = &readiness] {
        // Each handler calls this at the moment of the request, so a tool that became ready after
        // the home was shown is taken into account.
        return ToolsHere {tools->readiness(), tools->models()};
    };
    // The plain request passes no name, no members and no lead, leaving those choices to
    // composeTeam.
    return {
        .onCompose
        = [store, routes, here] { composeTeam(*store, *routes, here(), std::nullopt, {}); },
        .onComposeFromCrew =
            [store, routes, here](const QString &crewId) {
                // The id is looked up among the same presets that makeTeamsHome gives the
                // controller, so both places have to keep using CrewPreset::all().
                composeTeamFromCrew(*store, *routes, here(), CrewPreset::all(), crewId);
            },
        .onManageTeam = [routes](const QString &teamId) { routes->manageTeam(teamId); },
        .onOpenRoom =
            [coordinator](const QString &roomId) {
                // The QPointer turns null once the pane's coordinator is destroyed, so a late
                // request does nothing instead of reaching a dead object.
                if (coordinator)
                    coordinator->openRoom(roomId);
            },
        .onOpenRooms =
            [coordinator] {
                if (coordinator)
                    coordinator->openRooms();
            },
        .onUseRecommendedTeam =
            [store, routes, here](const QString &name, const QString &lead,
                                  const QStringList &members) {
                // The order changes here: the handler receives name, lead, members, while
                // composeTeam takes name, members, lead.
                composeTeam(*store, *routes, here(), name, members, lead);
            },
    };
}

QWidget *makeTeamsHome(AppContext &context, UIContext &ui, DashboardRouter &router,
                       QPointer<DetailCoordinator> coordinator, QWidget *parent)
{
    AppContext *app = &context;
    TeamServices &teams = context.teams();
    // Positional as well: the values must stay in the declaration order of Services. The last one
    // is a closure so that the persona library is checked for staleness when the controller asks,
    // not while the screen is being built.
    TeamsHomeController::Services services {
        teams.recipes,
        context.realtime().roster(),
        context.liveState().working,
        context.rooms().nav,
        ui.firstRunOverlays(),
        context.terminals().cliReadiness,
        context.clock(),
        CrewPreset::all(),
        teams.managedCoordinatorName,
        [app] { app->teams().personaLibrary.refreshIfStale(); }};
    // Created without a parent because the view that will own it doesn't exist yet, and the view's
    // constructor needs the controller.
    auto *home = new TeamsHomeController(
        std::move(services),
        teamsHomeHandlers(teams.recipes, context.terminals().cliReadiness, router, coordinator));
    auto *recommender = new TeamRecommendService(programRecommendAround(context));
    TeamsHomeSheets sheets {.help = ui.helpLinks(),
                            .notifications = context.notificationHub(),
                            .openCommunity = [app](QWidget *window) {
                                CommunityGalleryView::present(app->signIn().api,
                                                              app->teams().recipes, window);
                            }};
    auto *view = new TeamsHomeView(*home, *recommender, std::move(sheets), parent);
    // From here the view owns both objects. Qt deletes children in the base class destructor,
    // after TeamsHomeView's own destructor has run, so the view can still use them while it is
    // being torn down.
    home->setParent(view);
    recommender->setParent(view);
    return view;
}

QWidget *makeTeamDestination(AppContext &context, UIContext &ui, DestinationContext &destination,
                             std::function<bool(const QString &agentId)> hasTerminal,
                             QWidget *parent)
{
    // A pane without a team deployment gets no team screen: the null result passes through the
    // factory in addTeamScreens to whoever asked for the widget.
    TeamDeployment *deployment = destination.teamDeployment;
    if (!deployment)
        return nullptr;
    AppContext *app = &context;
    UIContext *shell = &ui;
    // Runs after this function has returned, once for each page wanted, so it captures pointers
    // and its own copy of hasTerminal and nothing that lives on this stack.
    auto makePage
        = [app, shell, hasTerminal](const QString &teamId, TeamDestination::PageCallbacks callbacks,
                                    QWidget *parent) -> QWidget * {
        TeamPageController::Services pageServices {
            .store = app->teams().recipes,
            .roster = app->realtime().roster(),
            .cliReadiness = app->terminals().cliReadiness,
            .catalog = app->teams().catalog,
            .rooms = app->rooms().nav,
            .hub = app->notificationHub(),
            .managedName = app->teams().managedCoordinatorName,
            .hasTerminal = hasTerminal,
            .refreshPersonaLibrary = [app] { app->teams().personaLibrary.refreshIfStale(); }};
        // Passes the destination's callbacks on to the controller under the same names. They can
        // be moved out because the closure received them by value.
        TeamPageController::Callbacks pageCallbacks {
            .onDeploy = std::move(callbacks.onDeploy),
            .onDeleted = std::move(callbacks.onDeleted),
            .onRebind = std::move(callbacks.onRebind),
            .onLeadChanged = std::move(callbacks.onLeadChanged),
            .seatNewLead = std::move(callbacks.seatNewLead),
            .roomPending = std::move(callbacks.roomPending)};
        // As with the home, the controller comes first, the view is built over it, and setParent
        // then ties its lifetime to the view.
        auto *page
            = new TeamPageController(teamId, std::move(pageServices), std::move(pageCallbacks));
        // The inner braces fill a nested group by position. These values, the login shell path
        // among them, are read anew for each page built.
        TeamPageSheets sheets {app->defaults(),
                               {app->terminals().cliReadiness, app->shell().scriptConsole(),
                                shell->helpLinks(), app->teams().recipes, app->sleeper(),
                                loginShellPath()},
                               shell->addAgentPurposeStep()};
        auto *view = new TeamDetailView(*page, shell->dialogs(), std::move(sheets), parent);
        page->setParent(view);
        return view;
    };
    // The home closure takes the router and the coordinator out of the destination now, so it
    // doesn't depend on the DestinationContext still existing when it runs.
    DashboardRouter *router = &destination.router;
    QPointer<DetailCoordinator> coordinator = &destination.coordinator;
    auto makeHome = [app, shell, router, coordinator](QWidget *parent) -> QWidget * {
        return makeTeamsHome(*app, *shell, *router, coordinator, parent);
    };
    return new TeamDestination({destination.router, context.teams().recipes, *deployment,
                                destination.workspaceId, std::move(makePage), std::move(makeHome)},
                               parent);
}

void addTeamScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                    std::function<bool(const QString &agentId)> hasTerminal)
{
    // The two contexts are captured by reference and must outlive the registered screens, while
    // hasTerminal is copied and may be a temporary of the caller.
    screens.add(AppDestination::Team,
                [&context, &ui, hasTerminal](DestinationContext &destination,
                                             QWidget *parent) -> QWidget * {
                    return makeTeamDestination(context, ui, destination, hasTerminal, parent);
                });
}
