#include "agents_pane_screens.h"

#include "rooms_screens.h"
#include "team_screens.h"

#include "agents/providers/embedded_provider.h"
#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/agents/agent_editor.h"
#include "ui/agents/create_local_coordinator_sheet.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/app_destination.h"
#include "ui/kit/dashboard_router.h"
#include "ui/rooms/lobby/models/room_team_casting.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/teams/community/community_gallery_view.h"
#include "ui/teams/persona_library/models/persona_library_controller.h"
#include "ui/teams/persona_library/persona_library_view.h"
#include "ui/teams/team_deployment.h"
#include "ui/terminal/agent_terminal_windows.h"

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// A team into a room as the rooms' own roads put it there, ending on the room. Each cast has a
// deployment of its own, which the window's router holds until the cast ends, so that it ends
// even when the pane that asked goes first.
std::function<void(const QString &, const QString &)>
sendingIntoRooms(AppContext &context, DashboardRouter &router, const QString &workspaceId)
{
    AppContext *app = &context;
    DashboardRouter *routes = &router;
    return [app, routes, workspaceId](const QString &teamId, const QString &roomId) {
        TeamDeployment *deployment = makeProgramTeamDeployment(*app, *routes);
        deployment->setParent(routes);
        RoomTeamCasting *caster = makeRoomTeamCasting(*app, *deployment, deployment);
        QCoro::connect(caster->castTeam(teamId, roomId, workspaceId), deployment,
                       [deployment](const CastOutcome &) { deployment->deleteLater(); });
        routes->pendingWorkPackageID = roomId;
        routes->select(AppDestination::Work);
    };
}

} // namespace

QWidget *makeAgentsPane(AppContext &context, UIContext &ui, DashboardRouter &router,
                        AgentTerminalWindows &consoles, EmbeddedModelCleanupDialog &cleanup,
                        const QString &workspaceId, QWidget *parent)
{
    AppContext *app = &context;
    DashboardRouter *routes = &router;
    TeamServices &teams = context.teams();
    // "Create Local Coordinator…" follows the in-app provider's own verdict, asked as the pane
    // opens; until it answers, and while no on-device model can run, the item stays hidden.
    auto inAppReady = std::make_shared<bool>(false);
    PersonaLibraryController::Services services {
        .api = context.signIn().api,
        .workspaceId = workspaceId,
        .recipes = teams.recipes,
        .catalog = teams.personaLibrary,
        .cliCatalog = teams.catalog,
        .rooms = context.rooms().nav,
        .hub = context.notificationHub(),
        .consoles = consoles,
        .providers = context.agentControl().providers,
        .wake = context.terminals().wake,
        .manageTeam = [routes](const QString &teamId) { routes->manageTeam(teamId); },
        .showTeams = [routes] { routes->select(AppDestination::Team); },
        .toolsHere =
            [app] {
                const CLIReadinessStore &tools = app->terminals().cliReadiness;
                return ToolsHere {tools.readiness(), tools.models()};
            },
        .castIntoRoom = sendingIntoRooms(context, router, workspaceId),
        .canRunLocalCoordinator = [inAppReady] { return *inAppReady; }};
    auto *controller = new PersonaLibraryController(std::move(services));
    QCoro::connect(inAppProviderReady(context.agentControl().providerFactory), controller,
                   [inAppReady](bool ready) { *inAppReady = ready; });

    // The list scrolls by itself, so the pane does not.
    auto *pane = new SettingsPane({title(SettingsSection::Agents), SettingsScope::Workspace,
                                   subtitle(SettingsSection::Agents), std::nullopt, false},
                                  parent);
    const ProviderRegistry *providers = &context.agentControl().providers;
    // The editor asks the Ollama program itself, at the person's address once they chose one;
    // the efforts a tool takes come from the CLI catalog, as the add-agent wizard's do.
    CLIInvoke *invoke = &context.terminals().cliInvoke;
    AppPreferences *preferences = &context.preferences();
    const CLICatalogSource *catalog = &teams.catalog;
    const auto ollamaHost = [preferences]() -> std::optional<QString> {
        const QString address = preferences->ollamaBaseURL().trimmed();
        if (address.isEmpty() || address == AppPreferences::ollamaDefaultBaseURL)
            return std::nullopt;
        return address;
    };
    EmbeddedModelCleanupDialog *offer = &cleanup;
    PersonaLibraryView::Sheets sheets {
        .catalog = teams.catalog,
        .readiness = context.terminals().cliReadiness,
        .agentEditor = [providers, invoke, catalog, ollamaHost](
                           const std::optional<DiscussionAgent> &target, ManageAgentsViewModel &vm,
                           std::function<void()>, QWidget *window) -> QDialog * {
            return new AgentEditor(
                target ? AgentEditor::Target::edit(*target) : AgentEditor::Target::newAgent(), vm,
                *providers, *catalog, AgentEditor::ollamaCLIModels(*invoke, ollamaHost), window);
        },
        .community = [app](QWidget *window) -> QWidget * {
            return CommunityGalleryView::present(app->signIn().api, app->teams().recipes, window);
        },
        .localCoordinator = [app, offer](ManageAgentsViewModel &vm, std::function<void()>,
                                         QWidget *window) -> QDialog * {
            return new CreateLocalCoordinatorSheet(vm, app->preferences(),
                                                   app->agentControl().localModels, offer, window);
        }};
    auto *view = new PersonaLibraryView(*controller, ui.dialogs(), std::move(sheets), pane);
    controller->setParent(view);
    pane->addContent(view);
    return pane;
}
