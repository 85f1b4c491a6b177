#include "agents_pane_screens.h"

#include "agents/terminal_services.h"
#include "api/sign_in_services.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/agents/agent_editor.h"
#include "ui/agents/create_local_coordinator_sheet.h"
#include "ui/agents/models/persona_library_controller.h"
#include "ui/agents/persona_library_view.h"
#include "ui/kit/app_destination.h"
#include "ui/settings/settings_primitives.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/dashboard_router.h"
#include "ui/shell/ui_context.h"
#include "ui/teams/community/community_gallery_view.h"
#include "ui/terminal/agent_terminal_windows.h"

#include <QTimer>

namespace {

// The installed Ollama models the agent editor offers, given up after `timeout`.
QCoro::Task<QStringList> installedOllamaModels(const InferenceProviderFactory *factory,
                                               TallowinKit::Milliseconds timeout)
{
    const std::shared_ptr<InferenceProvider> ollama
        = factory->make(InferenceProviders::ollamaId, std::nullopt, std::nullopt);
    if (!ollama)
        co_return QStringList {};
    const TallowinKit::CancellationToken cancel = TallowinKit::Cancellation::create();
    QTimer::singleShot(timeout, [cancel] { cancel->cancel(); });
    const auto listed = co_await ollama->listModels(cancel);
    QStringList names;
    if (listed.ok())
        for (const InferenceModel &model : listed.value())
            names << model.name;
    co_return names;
}

} // namespace

QWidget *makeAgentsPane(AppContext &context, UIContext &ui, DashboardRouter &router,
                        AgentTerminalWindows &consoles, EmbeddedModelCleanupDialog &cleanup,
                        const QString &workspaceId, QWidget *parent)
{
    AppContext *app = &context;
    DashboardRouter *routes = &router;
    TeamServices &teams = context.teams();
    PersonaLibraryController::Services services {
        context.signIn().api,      workspaceId,   teams.recipes,
        teams.personaLibrary,      teams.catalog, context.rooms().nav,
        context.notificationHub(), consoles,      context.agentControl().providers};
    services.manageTeam = [routes](const QString &teamId) { routes->manageTeam(teamId); };
    services.showTeams = [routes] { routes->select(AppDestination::team); };
    auto *controller = new PersonaLibraryController(std::move(services));

    PersonaLibraryView::Sheets sheets {teams.catalog, context.terminals().cliReadiness};
    sheets.community = [app](QWidget *window) -> QWidget * {
        return CommunityGalleryView::present(app->signIn().api, app->teams().recipes, window);
    };
    // The list scrolls by itself, so the pane does not.
    auto *pane = new SettingsPane({title(SettingsSection::Agents), SettingsScope::Workspace,
                                   subtitle(SettingsSection::Agents), std::nullopt, false},
                                  parent);
    const ProviderRegistry *providers = &context.agentControl().providers;
    const InferenceProviderFactory *factory = &context.agentControl().providerFactory;
    const CLICatalogSource *catalog = &teams.catalog;
    sheets.agentEditor
        = [providers, catalog, factory](const std::optional<DiscussionAgent> &target,
                                        ManageAgentsViewModel &vm, std::function<void()>,
                                        QWidget *window) -> QDialog * {
        auto *editor = new AgentEditor(
            target ? AgentEditor::Target::edit(*target) : AgentEditor::Target::newAgent(), vm,
            *providers, *catalog,
            [factory](TallowinKit::Milliseconds timeout) {
                return installedOllamaModels(factory, timeout);
            },
            window);
        return editor;
    };
    EmbeddedModelCleanupDialog *offer = &cleanup;
    sheets.localCoordinator = [app, offer](ManageAgentsViewModel &vm, std::function<void()>,
                                           QWidget *window) -> QDialog * {
        return new CreateLocalCoordinatorSheet(vm, app->preferences(),
                                               app->agentControl().localModels, offer, window);
    };
    auto *view = new PersonaLibraryView(*controller, ui.dialogs(), std::move(sheets), pane);
    controller->setParent(view);
    pane->addContent(view);
    return pane;
}
