#pragma once

#include "teams/recommend/team_recommend_service.h"
#include "ui/teams/home/teams_home_controller.h"

#include <QPointer>
#include <QString>

#include <functional>

class AppContext;
class DashboardRouter;
class DestinationScreens;
class DetailCoordinator;
class QWidget;
class CLIReadinessStore;
class RecipeStore;
class TeamDeployment;
class UIContext;
struct DestinationContext;

// The program's deployment for a detail pane: its roster's agent ids and forced refresh, the
// workspace's object sync, the rooms' banner or a toast for its notice, and the delivery's
// announcement of joined agents. Owned by the caller.
TeamDeployment *makeProgramTeamDeployment(AppContext &app, DashboardRouter &router);

// What a recommendation turn runs on in the program: the tools' readiness and catalog, the
// persona store, the login-shell invoker, the dispatch log, the on-device model with its
// default model, and the managed coordinator's live name.
TeamRecommendService::Around programRecommendAround(AppContext &context);

// The teams home's six requests as the detail pane answers them: team creation in the persona
// store (led by the managed coordinator unless a recommendation names its lead, its personas on
// the tools `readiness` finds here) then managed by the router, and rooms opened through the
// pane's coordinator.
TeamsHomeController::Handlers teamsHomeHandlers(RecipeStore &recipes,
                                                const CLIReadinessStore &readiness,
                                                DashboardRouter &router,
                                                QPointer<DetailCoordinator> coordinator);
// The teams home over the program's stores, with its own recommendation service and the
// community gallery over the window.
QWidget *makeTeamsHome(AppContext &context, UIContext &ui, DashboardRouter &router,
                       QPointer<DetailCoordinator> coordinator, QWidget *parent);

// The team destination of the pane: the page of the managed saved team over the program's
// persona store, roster, readiness, catalog, rooms and dialogs, its deploy and lead requests
// answered by the pane's team deployment; else the teams home.
// `hasTerminal` tells whether an agent has a terminal window.
QWidget *makeTeamDestination(AppContext &context, UIContext &ui, DestinationContext &destination,
                             std::function<bool(const QString &agentId)> hasTerminal,
                             QWidget *parent);

// The team destination above, `hasTerminal` telling whether an agent has a terminal window.
void addTeamScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                    std::function<bool(const QString &agentId)> hasTerminal);
