/*
 * Fills the hook table that the settings panes are built from, and registers the factory of the
 * Settings screen over it. The hooks are composed once, at registration; the screen factory later
 * gathers a new set of services at each run and hands them to SettingsPanes together with that
 * same table. The pane makers and the factory hold the application and UI contexts by reference,
 * so both contexts must outlive them. Connection health is derived by one function, which the tray
 * menu calls too, so the two places agree.
 */
#include "settings_screens.h"

#include "api/sign_in_services.h"
#include "app/shell_services.h"
#include "discussion/conversation_services.h"
#include "memory/memory_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"

#include "agents/terminal/terminal_registry.h"
#include "agents/terminal_services.h"
#include "api/session_controller.h"
#include "api/url_session_api_client.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/connection_health.h"
#include "app/launch_utilities.h"
#include "app/shell_notifications.h"
#include "app/sources_models.h"
#include "app/update_controller.h"
#include "app/workspace_realtime.h"
#include "diagnostics/diagnostics_services.h"
#include "foundation/settings/app_preferences.h"
#include "installers/installer_services.h"
#include "installers/sources/sources_service.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/memory/decision_profile_settings_view.h"
#include "ui/memory/memory_names.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/reset/reset_settings_view.h"
#include "ui/settings/settings_panes.h"
#include "ui/settings/settings_view.h"
#include "ui/sources/sources_view.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

ConnectionHealth connectionHealth(AppContext &context)
{
    // Nothing is cached: the sign-in state, the network phase and the recovery's reason are read
    // afresh at each call, so a caller that wants to follow a change has to ask again.
    return ConnectionHealth::derive(context.signIn().session.state().kind,
                                    context.shell().networkHealth.phase(),
                                    context.shell().recovery.fixReason());
}

namespace {

// A plan on the runner, while it is there (it outlives the pane that started it).
QCoro::Task<> runFactoryResetPlan(QPointer<FactoryResetRunner> runner, FactoryResetPlan plan)
{
    // Both parameters are values, so they live in the coroutine's own frame and not in the pane
    // that started it. A runner gone by now ends the task quietly, with the plan not run.
    if (runner)
        co_await runner->run(plan);
}

void composeSettingsPanes(AppContext &context, UIContext &ui, SettingsScreenHooks hooks)
{
    // A reference into the UI context, not a copy: what is assigned below is what SettingsPanes is
    // later given.
    SettingsPaneHooks &panes = ui.settingsPanes();
    panes.agents = std::move(hooks.agentsPane);
    panes.archive = [&context, &ui](const QString &workspaceId, QWidget *parent) -> QWidget * {
        return new ArchiveSettingsView(
            context.signIn().api, workspaceId, context.clock(), ui.shimmer(),
            MemoryNames {context.conversations().namings, context.realtime().roster()}
                .objectNames(),
            parent);
    };
    // The cache itself is captured, not the context, so the clear action stays valid as long as
    // the shell's services do.
    InMemoryCacheStore &readCache = context.shell().readCache;
    panes.clearCache = [&readCache] { readCache.clear(); };
    panes.profile = [&context, &ui](QWidget *parent) -> QWidget * {
        return new DecisionProfileSettingsView({context.memory().userProfile,
                                                context.notificationHub(), ui.dialogs(),
                                                context.teams().recipes},
                                               parent);
    };
    panes.account = [&context, &ui](QWidget *parent) -> QWidget * {
        // The hosted projects' hook is not set in this function. The closure therefore keeps the
        // table's address and reads the entry when the slot is filled, which leaves room for it to
        // be installed after this point.
        SettingsPaneHooks *hooks = &ui.settingsPanes();
        return new AccountSettingsView(
            {context.signIn().session, context.signIn().api, ui.helpLinks(), ui.dialogs(),
             [hooks](QWidget *slot) { return hooks->hostedProjects(slot); }},
            parent);
    };
    // Read once, while the hooks are composed; the closure below carries the answer as a plain
    // bool, so each sources view made later gets the same one.
    const bool developmentBuild = context.installers().helperDeployment.locations().isDevBuild();
    panes.sourcesView = [&context, developmentBuild](QWidget *parent) -> QWidget * {
        SourcesView::Services services {
            .hasCredential
            = [&context](ClientID client) { return context.sources().hasCredential(client); },
            .showInFileManager =
                [](const QString &path) {
                    // The folder that holds the file is opened, not the file: for "/a/b/tool.json"
                    // the path handed over is "/a/b".
                    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
                },
            .developmentBuild = developmentBuild,
            .now = [&context] { return context.clock().now(); }};
        SourcesModels &models = context.sourcesModels();
        auto *view = new SourcesView(models.current(), std::move(services), parent);
        // The view is the receiver, so the connection ends with it. The model is asked for again
        // on the signal, because the one the view was built over has just been replaced.
        QObject::connect(&models, &SourcesModels::replaced, view,
                         [view, &models] { view->setModel(models.current()); });
        return view;
    };
    panes.credentialProvisionError = [&context] { return context.credentialProvisionError(); };
    panes.reset = [&context, &ui,
                   resetRunner = std::move(hooks.resetRunner)](QWidget *parent) -> QWidget * {
        SettingsPaneHooks *paneHooks = &ui.settingsPanes();
        // Asked for when the pane is built, not while the hooks are composed: the application's
        // runner needs the quit sequence, which is made after the screens.
        FactoryResetRunner &runner = resetRunner();
        OnboardingReplay onboarding(context.defaults(), context.conversations().firstMessage,
                                    ui.firstRunOverlays(), context.notificationHub());
        return new ResetSettingsView(
            {context.signIn().workspace, context.settings(), context.signIn().api,
             context.selectedWorkspaceId(), context.teams().recipes, context.defaults(), onboarding,
             [paneHooks] { paneHooks->clearCache(); }, runner,
             [guarded = QPointer<FactoryResetRunner>(&runner)](FactoryResetPlan plan) {
                 // A free coroutine does the waiting because a coroutine lambda would keep its
                 // captures in the closure, which may go with the pane while the plan is still
                 // running.
                 return runFactoryResetPlan(guarded, plan);
             }},
            parent);
    };
}

} // namespace

void addSettingsScreens(DestinationScreens &screens, AppContext &context, UIContext &ui,
                        SettingsScreenHooks hooks)
{
    composeSettingsPanes(context, ui, std::move(hooks));
    screens.add(AppDestination::Settings,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    SettingsPanes::Services services {
                        context.preferences(),
                        context.shell().updates,
                        appVersionString(context.info()),
                        context.notificationHub(),
                        context.shell().credentialPresence,
                        ui.helpLinks(),
                        context.selectedWorkspaceId(),
                        context.signIn().workspace,
                        context.settings(),
                        context.clock(),
                        [&context] { return connectionHealth(context); },
                        [&context]() -> std::optional<QDateTime> {
                            // An invalid QDateTime becomes no value here, so the panes test one
                            // optional and need not know about Qt's invalid date.
                            const QDateTime at = context.lastSyncedAt();
                            return at.isValid() ? std::optional(at) : std::nullopt;
                        },
                        context.shell().readCache.filePath().value_or(QString()),
                        context.realtime().roster(),
                        context.terminals().registry,
                        context.agentControl(),
                        context.diagnostics(),
                        URLSessionAPIClient::defaultBaseURL(context.info()).host(),
                        context.teams().steps,
                        ui.dialogs(),
                        ui.recipeEditors()};
                    return new SettingsView(
                        context.defaults(), context.preferences(), destination.router,
                        std::make_unique<SettingsPanes>(std::move(services), ui.settingsPanes()),
                        parent);
                });
}
