// The settings' and hosting's slots: the settings panes the later areas make, the selected
// workspace's role, the hosting screens and the sources model. The panes' hooks live in the
// windows' context, below the UI folders that make those panes, so the shell fills them once it
// composes the Settings destination.
#include "composition_world.h"

#include <gtest/gtest.h>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_settings_slots {

using namespace composition_world;

namespace {

const std::vector<CompositionSlot> &settingsSlots()
{
    static const std::vector<CompositionSlot> slots {
        // The settings store: the role the bootstrap takes from the workspace record (the
        // stand-in makes its creator the owner), and the settings API it is given as a port (the
        // probe tells the live one from another).
        {"settings.role", Scope::Workspace,
         [](TallowinApp &a) {
             return a.context().settings().capabilities().role == WorkspaceRole::Owner;
         }},
        {"settings.api", Scope::Application,
         [](TallowinApp &a) {
             return dynamic_cast<LiveSettingsAPI *>(&a.context().settings().api()) != nullptr;
         }},
        // The Data pane clears the read cache kept over its file.
        {"settings.clearCache", Scope::Application,
         [](TallowinApp &a) {
             return a.ui().settingsPanes().clearCache.isInstalled()
                 && a.context().shell().readCache.filePath()
                 == URLSessionAPIClient::readCacheFilePath();
         }},
        // The Developer pane starts, stops and shows the program's debug mirror.
        {"settings.developer.mirror", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Settings);
             auto *settings = detail ? detail->findChild<SettingsView *>() : nullptr;
             if (!settings)
                 return false;
             std::unique_ptr<QWidget> pane(
                 settings->panes().buildPane(SettingsSection::Developer, nullptr));
             auto *developer = dynamic_cast<DeveloperSettingsView *>(pane.get());
             DebugMirror &mirror = a.context().diagnostics().debugMirror;
             return developer && &developer->services().status == &mirror
                 && &developer->services().mirror == &mirror
                 && &developer->services().relay == &mirror;
         }},
        // After a bootstrap the publish centre is bound to the selected workspace, and
        // its store to the program's client.
        {"hosting.publishCenter", Scope::Workspace,
         [](TallowinApp &a) {
             HostingServices &hosting = a.context().hosting();
             return TestSupport::waitUntil([&] {
                 return hosting.store.service() != nullptr
                     && hosting.center.workspaceId() == a.context().selectedWorkspaceId();
             });
         }},
        // The Published destination over the shared store, and the sidebar's Published
        // row, which shows once the store reports hosting available.
        {"hosting.publishedScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Published);
             auto *page = detail ? detail->findChild<PublishedDestination *>() : nullptr;
             return page && &page->store() == &a.context().hosting().store;
         }},
        {"sidebar.hostingAvailable", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> made(a.chrome().makeSidebar(a.router(), nullptr));
             auto *sidebar = qobject_cast<TWDizuriSidebar *>(made.get());
             if (!sidebar)
                 return false;
             return TestSupport::waitUntil([&] {
                 return sidebar->model().secondaryDestinations().contains(
                     AppDestination::Published);
             });
         }},
        // The General pane's hosting group and the Account pane's hosted projects.
        {"settings.hostingGroup", Scope::Application,
         [](TallowinApp &a) { return a.ui().settingsPanes().hostingGroup.isInstalled(); }},
        // The Working style pane over the program's decision profile.
        {"settings.profile", Scope::Application,
         [](TallowinApp &a) { return a.ui().settingsPanes().profile.isInstalled(); }},
        // The Account pane over the program's session and client.
        {"settings.account", Scope::Application,
         [](TallowinApp &a) {
             if (!a.ui().settingsPanes().account.isInstalled())
                 return false;
             std::unique_ptr<QWidget> made(a.ui().settingsPanes().account(nullptr));
             return qobject_cast<AccountSettingsView *>(made.get()) != nullptr;
         }},
        // The Connections pane: the selected workspace's sources list, under the failure of
        // the bootstrap's provisioning.
        {"settings.sourcesView", Scope::Application,
         [](TallowinApp &a) {
             return a.ui().settingsPanes().sourcesView.isInstalled()
                 && a.ui().settingsPanes().credentialProvisionError.isInstalled();
         }},
        // The sources view model of the selected workspace, built by the bootstrap.
        {"sources.model", Scope::Workspace,
         [](TallowinApp &a) {
             return TestSupport::waitUntil([&a] {
                 return std::optional(a.context().sourcesModels().current().workspaceId())
                     == a.context().selectedWorkspaceId();
             });
         }},
        {"settings.hostedProjects", Scope::Application,
         [](TallowinApp &a) { return a.ui().settingsPanes().hostedProjects.isInstalled(); }},
        // The Reset pane over the selected workspace, the first-run state, the read cache
        // and the main window's factory reset runner.
        {"settings.reset", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> pane(a.ui().settingsPanes().reset(nullptr));
             auto *reset = qobject_cast<ResetSettingsView *>(pane.get());
             return reset && reset->rooms() && reset->factoryReset();
         }},
        // The Settings destination over the program's preferences, update check,
        // credentials and Steps lists.
        {"signedIn.settingsScreen", Scope::Workspace,
         [](TallowinApp &a) {
             std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Settings);
             auto *screen = detail ? detail->findChild<SettingsView *>() : nullptr;
             auto *panes = screen ? dynamic_cast<SettingsPanes *>(&screen->panes()) : nullptr;
             if (!panes)
                 return false;
             const SettingsPanes::Services &services = panes->services();
             return &services.preferences == &a.context().preferences()
                 && &services.updater == &a.context().shell().updates
                 && &services.credentials == &a.context().shell().credentialPresence
                 && services.workspaceId == a.context().selectedWorkspaceId()
                 && &services.steps == &a.context().teams().steps
                 && &services.recipeEditor == &a.ui().recipeEditors();
         }},
        // The Settings "Archive" pane of the selected workspace over the program's client.
        {"settings.archive", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<QString> workspace = a.context().selectedWorkspaceId();
             if (!workspace)
                 return false;
             std::unique_ptr<QWidget> pane(a.ui().settingsPanes().archive(*workspace, nullptr));
             auto *view = qobject_cast<ArchiveSettingsView *>(pane.get());
             return view && &view->model().api() == &a.context().signIn().api
                 && view->model().workspaceId() == *workspace && view->model().pageSize() == 50;
         }},
        // The Settings "Agents" pane of the selected workspace over the program's client,
        // persona store and catalog, rooms and notifications; its local coordinator item
        // follows the in-app provider.
        {"signedIn.settingsAgentsPane", Scope::Workspace,
         [](TallowinApp &a) {
             const std::optional<QString> workspace = a.context().selectedWorkspaceId();
             if (!workspace)
                 return false;
             std::unique_ptr<QWidget> pane(a.ui().settingsPanes().agents(*workspace, nullptr));
             auto *view = pane ? pane->findChild<PersonaLibraryView *>() : nullptr;
             if (!view)
                 return false;
             const PersonaLibraryController::Services &services = view->controller().services();
             return &services.api == &a.context().signIn().api && services.workspaceId == *workspace
                 && &services.recipes == &a.context().teams().recipes
                 && &services.catalog == &a.context().teams().personaLibrary
                 && &services.cliCatalog == &a.context().teams().catalog
                 && &services.rooms == &a.context().rooms().nav
                 && &services.hub == &a.context().notificationHub()
                 && &services.consoles == &a.agentWindows()
                 && &services.providers == &a.context().agentControl().providers;
         }},
    };
    return slots;
}

} // namespace

TEST_F(Composition, SettingsSlotsAreFilled)
{
    expectFilled(settingsSlots());
}

} // namespace composition_settings_slots
