#include "team_screens.h"

#include "agents/terminal/session_environment.h"
#include "agents/terminal_services.h"
#include "app/app_context.h"
#include "app/shell_services.h"
#include "app/workspace_realtime.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/team_destination.h"
#include "ui/kit/app_destination.h"
#include "ui/shell/ui_context.h"
#include "ui/teams/page/team_detail_view.h"
#include "ui/teams/page/team_page_controller.h"

QWidget *makeTeamDestination(AppContext &context, UIContext &ui, DestinationContext &destination,
                             std::function<bool(const QString &agentId)> hasTerminal,
                             QWidget *parent)
{
    TeamDeployment *deployment = destination.teamDeployment;
    if (!deployment)
        return nullptr;
    AppContext *app = &context;
    UIContext *shell = &ui;
    TeamDestination::Services services {destination.router, context.teams().recipes, *deployment,
                                        destination.workspaceId};
    services.makePage
        = [app, shell, hasTerminal](const QString &teamId, TeamDestination::PageCallbacks callbacks,
                                    QWidget *parent) -> QWidget * {
        TeamPageController::Services pageServices {app->teams().recipes,
                                                   app->realtime().roster(),
                                                   app->terminals().cliReadiness,
                                                   app->teams().catalog,
                                                   app->rooms().nav,
                                                   app->notificationHub(),
                                                   &app->teams().managedCoordinatorName};
        pageServices.hasTerminal = hasTerminal;
        pageServices.refreshPersonaLibrary
            = [app] { app->teams().personaLibrary.refreshIfStale(); };
        auto *page = new TeamPageController(
            teamId, std::move(pageServices),
            {std::move(callbacks.onDeploy), std::move(callbacks.onDeleted),
             std::move(callbacks.onRebind), std::move(callbacks.onLeadChanged),
             std::move(callbacks.seatNewLead)});
        TeamPageSheets sheets {app->defaults(),
                               {app->terminals().cliReadiness, app->shell().scriptConsole(),
                                shell->helpLinks(), app->teams().recipes, app->sleeper(),
                                loginShellPath()},
                               shell->addAgentPurposeStep()};
        auto *view = new TeamDetailView(*page, shell->dialogs(), std::move(sheets), parent);
        page->setParent(view);
        return view;
    };
    services.makeHome = [](QWidget *parent) -> QWidget * {
        return notBuiltYet(symbolName(AppDestination::team), title(AppDestination::team),
                           QStringLiteral("This screen is not part of this build yet."),
                           QStringLiteral("destination.notBuilt"), parent);
    };
    return new TeamDestination(std::move(services), parent);
}
