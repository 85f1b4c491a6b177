// The program's own composition, not doubles: which collaborator slots the composition root and
// the shell fill, the console's live shell pane, the realtime layer following the selected
// workspace, the identity purge, and the quit ending every pane.
#include "agents/adapters/cli_agent_adapter.h"
#include "agents/adapters/cli_readiness_store.h"
#include "agents/live_state/agent_horizon_registry.h"
#include "agents/live_state/agent_thinking_state.h"
#include "agents/live_state/agent_working_registry.h"
#include "agents/live_state/live_state_services.h"
#include "agents/ports/delivery_receipts.h"
#include "agents/ports/terminal_recorders.h"
#include "agents/providers/embedded_provider.h"
#include "agents/recycler/context_recycler.h"
#include "agents/terminal/cursor_usage_parsing.h"
#include "agents/terminal/dispatch_telemetry.h"
#include "agents/terminal/ollama_egress_parsing.h"
#include "agents/terminal/pane_spawn.h"
#include "agents/terminal/terminal_registry.h"
#include "agents/terminal/terminal_runtime.h"
#include "agents/terminal/terminal_session.h"
#include "agents/terminal/terminal_workspace_model.h"
#include "agents/terminal_services.h"
#include "api/credentials/credential_broker.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "api/url_session_api_client.h"
#include "api/workspace_session.h"
#include "app/agent_control_services.h"
#include "app/app_context.h"
#include "app/app_shell_delegate.h"
#include "app/app_use_cases.h"
#include "app/connection_recovery.h"
#include "app/debug_injector_wiring.h"
#include "app/needs_you_store.h"
#include "app/settings/live_settings_api.h"
#include "app/settings/settings_store.h"
#include "app/shell_services.h"
#include "app/sources_models.h"
#include "app/status/cloudflare_status_store.h"
#include "app/status/user_notification_scheduler.h"
#include "app/terminal_pane_events.h"
#include "app/workspace_graph.h"
#include "app/workspace_realtime.h"
#include "application_info_keys.h"
#include "coordination/coordination_services.h"
#include "coordination/delivery/agent_control_actions.h"
#include "coordination/delivery/agent_delivery_service.h"
#include "coordination/delivery/host_note_publisher.h"
#include "coordination/delivery/lease_renewal.h"
#include "coordination/delivery/local_agent_egress_bridge.h"
#include "coordination/pipeline/dispatch_enricher.h"
#include "coordination/pipeline/host_session_sync.h"
#include "coordination/responders/agent_lifecycle_controller.h"
#include "coordination/responders/hosted_agent_responder.h"
#include "coordination/responders/workspace_agent_responder.h"
#include "coordination/responders/workspace_tool_executor.h"
#include "coordination/supervision/board_hold_registry.h"
#include "coordination/supervision/coordinator_actions.h"
#include "coordination/supervision/workspace_coordinator_observation.h"
#include "diagnostics/debug_mirror/stall_context.h"
#include "diagnostics/diagnostics_services.h"
#include "diagnostics/loopback/debug_crud.h"
#include "diagnostics/relay/debug_relay_socket_client.h"
#include "diagnostics/relay/debug_take_store.h"
#include "discussion/approvals/permission_approval_center.h"
#include "discussion/conversation_context.h"
#include "discussion/conversation_services.h"
#include "discussion/discussion_list_controller.h"
#include "discussion/discussion_view_model.h"
#include "discussion/first_message_milestone.h"
#include "discussion/message_delivery_registry.h"
#include "discussion/object_naming_store.h"
#include "discussion/ports/debug_cache_counters.h"
#include "discussion/ports/hosted_project_stamps.h"
#include "discussion/ports/human_send_ledger.h"
#include "discussion/reply_arc_registry.h"
#include "discussion/transcript_cache.h"
#include "event_log.h"
#include "facts.h"
#include "fake_cli_folder.h"
#include "foundation/app_paths.h"
#include "headless_chromium.h"
#include "hosting/hosting_services.h"
#include "installers/client_discovery.h"
#include "installers/installer_engine.h"
#include "installers/installer_services.h"
#include "installers/sources/live_sources_service.h"
#include "installers/sources/sources_view_model.h"
#include "local_cloud_server.h"
#include "memory/artifacts/artifact_nav_store.h"
#include "memory/collections/activity_view_model.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collections_list_view_model.h"
#include "memory/collections/workspace_scoped_collections_service.h"
#include "memory/decision_profile/user_profile_store.h"
#include "memory/graph/graph_view_model.h"
#include "memory/memory_home_view_model.h"
#include "memory/memory_services.h"
#include "memory/object_detail_view_model.h"
#include "memory/search/marrowql_console.h"
#include "memory/search/search_view_model.h"
#include "memory_objects.h"
#include "onboarding/script_console.h"
#include "onboarding/setup_wizard_model.h"
#include "permission_requests.h"
#include "persona_catalog.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/journal/journal_home_view_model.h"
#include "rooms/ports/room_watch_delivery.h"
#include "rooms/room_services.h"
#include "rooms/supervision/room_resume.h"
#include "rooms/supervision/room_rules_runner.h"
#include "rooms/supervision/room_watch.h"
#include "rooms/work_packages_service.h"
#include "rooms/work_packages_view_model.h"
#include "roster.h"
#include "task_runner.h"
#include "teams/personas/builtin_personas.h"
#include "teams/personas/recipe_json.h"
#include "teams/recipe_store.h"
#include "teams/recommend/team_recommend_service.h"
#include "teams/steps/workflow_recipe_folder_store.h"
#include "teams/store/recipe_folder_store.h"
#include "teams/team_services.h"
#include "test_environment.h"
#include "ui/agents/agent_avatar.h"
#include "ui/artifacts/artifact_nav_rail.h"
#include "ui/artifacts/artifact_pages.h"
#include "ui/artifacts/files_destination.h"
#include "ui/chrome/collections_destination.h"
#include "ui/chrome/dashboard_chrome.h"
#include "ui/chrome/dizuri_sidebar.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/graph_destination.h"
#include "ui/chrome/graph_root.h"
#include "ui/chrome/journal_destination.h"
#include "ui/chrome/memory_home_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/objects_destination.h"
#include "ui/chrome/team_destination.h"
#include "ui/chrome/ui_context.h"
#include "ui/diagnostics/debug_observer_indicator.h"
#include "ui/diagnostics/defect_card_styles.h"
#include "ui/diagnostics/defect_filing_sheet.h"
#include "ui/diagnostics/report_bug_menu_item.h"
#include "ui/discussion/conversation_feed_pane.h"
#include "ui/discussion/discussion_feed_view.h"
#include "ui/discussion/discussion_threads_view.h"
#include "ui/discussion/discussion_view.h"
#include "ui/discussion/models/discussion_screen_controller.h"
#include "ui/discussion/permission_approval_presenter.h"
#include "ui/discussion/permission_approval_sheet.h"
#include "ui/discussion/staffing_views.h"
#include "ui/help/help_views.h"
#include "ui/hosting/hosted_cards.h"
#include "ui/hosting/hosted_publish_file_button.h"
#include "ui/hosting/publish_sheet.h"
#include "ui/hosting/published_destination.h"
#include "ui/journal/journal_html_thumbnailer.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/dialog_center.h"
#include "ui/kit/empty_states.h"
#include "ui/memory/decision_intake_presenter.h"
#include "ui/memory/decision_profile_invite.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/graph_root_picker.h"
#include "ui/memory/models/objects_view_model.h"
#include "ui/memory/object_detail_view.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/search_view.h"
#include "ui/onboarding/first_run/first_run_cards_overlay.h"
#include "ui/onboarding/first_run/program_first_run_surroundings.h"
#include "ui/onboarding/setup_wizard_view.h"
#include "ui/participants/models/participants_sidebar_model.h"
#include "ui/participants/participants_sidebar.h"
#include "ui/presence/models/presence_dock_model.h"
#include "ui/presence/presence_dock.h"
#include "ui/rooms/board/room_board_view.h"
#include "ui/rooms/interior/board_tokens_caption.h"
#include "ui/rooms/interior/models/open_room.h"
#include "ui/rooms/interior/room_interior_view.h"
#include "ui/rooms/lobby/rooms_shell_view.h"
#include "ui/rooms/lobby/workspace_pending_deletion_banner.h"
#include "ui/rooms/setup/room_recent_files_footer.h"
#include "ui/rooms/setup/room_setup_sheets.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/developer_settings_view.h"
#include "ui/settings/reset/archive_settings_view.h"
#include "ui/settings/reset/reset_settings_view.h"
#include "ui/settings/settings_panes.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/connection_fix_dialog.h"
#include "ui/shell/coordination_window.h"
#include "ui/shell/dashboard_shell.h"
#include "ui/shell/dashboard_window.h"
#include "ui/shell/shell_setup_wizard.h"
#include "ui/shell/signed_in_permission_approvals.h"
#include "ui/shell/tallowin_app.h"
#include "ui/shell/window_prompts.h"
#include "ui/status/cloudflare_platform_banner.h"
#include "ui/teams/add_agent/add_agent_purpose_step.h"
#include "ui/teams/home/teams_home_controller.h"
#include "ui/teams/home/teams_home_view.h"
#include "ui/teams/page/team_page_controller.h"
#include "ui/teams/persona_library/models/persona_library_controller.h"
#include "ui/teams/persona_library/persona_library_view.h"
#include "ui/teams/team_deployment.h"
#include "ui/terminal/agent_terminal_windows.h"
#include "ui/terminal/console_window.h"
#include "ui/terminal/standalone_terminal_view.h"
#include "ui/usage/usage_view.h"
#include "usage/usage_services.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUuid>

#include <gtest/gtest.h>

#include <typeinfo>
#include <variant>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_test {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;

namespace {

// One collaborator slot of the composition: its name, the application it is probed on, whether
// the program fills it or which subsystem it waits for, and the probe that answers "filled".
struct Filled
{
};
struct NotYet
{
    // Printed in the failure message when a waiting slot turns out to be filled, so the reader
    // knows which subsystem arrived. The pointer is borrowed and never freed, so give it a string
    // literal, which lives as long as the static table does.
    const char *subsystem;
};
// The scope picks which of two applications a row is probed on, and a row runs on just that one. A
// probe that needs the dashboard, the selection or the graph belongs under Workspace, because
// makeApp alone opens no dashboard and waits for no bootstrap.
enum class Scope {
    // A freshly made application, configured as a release is (with hosted sign-in).
    Application,
    // A started application, signed in, with a selected workspace and its live graph.
    Workspace
};
// Rows are written as braced lists without field names, so the order of the fields is part of the
// table's format: name, scope, state, probe. Moving a field here means rewriting the rows.
struct CompositionSlot
{
    // The name is the row's identity. The slot test collects the names in a set and fails on a
    // repeat, and it prints the name when a probe gives the wrong answer, so a row stays traceable
    // without a debugger.
    const char *name;
    Scope scope;
    // A variant keeps a row in exactly one state. The slot test asks for NotYet with get_if and
    // takes any other row as Filled, so a third alternative added here would be checked as Filled
    // until that test is taught about it.
    std::variant<Filled, NotYet> state;
    // The application is passed as mutable because several probes do real work: they open windows,
    // set a selection, mark a moment or create a team. Rows of one scope run in table order on one
    // shared application, so whatever a probe leaves behind is seen by the rows after it.
    std::function<bool(TallowinApp &)> probe;
};

template<typename Base, typename Instance> bool isOwnImplementation(const Instance &instance)
{
    // For a class with virtual functions typeid looks through the reference at the real object.
    // With Base given as CoordinatorWake, a plain CoordinatorWake answers false and an object of a
    // derived class answers true. It shows that the base was replaced, not by which class; rows
    // that care about the exact class use dynamic_cast instead.
    return typeid(instance) != typeid(Base);
}

// The selected workspace's coordinator directory, none without a selection.
const CoordinatorDirectory *directoryOf(TallowinApp &app)
{
    // The directory belongs to the graph and goes with it when another workspace is selected or
    // the person signs out. Callers therefore fetch the pointer again when they need it and do not
    // keep it across a switch.
    WorkspaceGraph *graph = app.context().workspaceGraph();
    return graph ? &graph->directory() : nullptr;
}

// The selected workspace's egress bridge, none without a selection.
const LocalAgentEgressBridge *egressOf(TallowinApp &app)
{
    // The graph hands out the bridge as a pointer, where the directory is a reference. Null can
    // thus mean "no graph" or "no bridge", and the egress rows treat both as an empty slot.
    WorkspaceGraph *graph = app.context().workspaceGraph();
    return graph ? graph->egressBridge() : nullptr;
}

// The selected workspace's delivery service, none without a selection.
AgentDeliveryService *deliveryOf(TallowinApp &app)
{
    // The graph keeps the service and lends out a pointer, which is the starting point of the
    // delivery rows. As with the directory, the pointer is good for as long as the selection
    // stays.
    WorkspaceGraph *graph = app.context().workspaceGraph();
    return graph ? graph->deliveryService() : nullptr;
}

// What the selected workspace's observation reads of the application, none without one.
std::optional<CoordinatorObservationShared> observationSharedOf(TallowinApp &app)
{
    AgentDeliveryService *service = deliveryOf(app);
    // The service exposes its observation through a wider type, so the cast does two jobs: it
    // reaches the workspace observation's collaborators and it turns down an observation of
    // another class. Without a service the cast is not tried and the result is null.
    const auto *observation = service
        ? dynamic_cast<WorkspaceCoordinatorObservation *>(&service->observation())
        : nullptr;
    // The set is copied into the optional, so the caller holds a value and not a reference into
    // the observation. What its fields point at is still borrowed from the application, which is
    // why rows compare those pointers by address.
    return observation ? std::optional(observation->collaborators().shared) : std::nullopt;
}

// Whether the selected workspace's in-app responder has the collaborator.
bool responderHas(TallowinApp &app,
                  const std::function<bool(const WorkspaceAgentResponder::Services &)> &test)
{
    // The graph and its responders can each be absent, and either case answers false without
    // calling the test. A predicate passed in may therefore read the services without checking
    // that there is a responder.
    WorkspaceGraph *graph = app.context().workspaceGraph();
    WorkspaceResponders *responders = graph ? graph->responders() : nullptr;
    return responders && test(responders->responder().services());
}

// Whether the selected workspace's delivery service has the collaborator.
bool deliveryHas(TallowinApp &app,
                 const std::function<bool(const AgentDeliveryService::Dependencies &)> &test)
{
    // The predicate runs only when there is a service, so a row can read the dependencies
    // directly. It also means a false result has two readings: the dependency is wrong, or no
    // workspace graph was up.
    const AgentDeliveryService *service = deliveryOf(app);
    return service && test(service->dependencies());
}

// The selected workspace's coordinator dispatch monitor, none without a selection.
CoordinatorDispatchMonitor *dispatchMonitorOf(TallowinApp &app)
{
    // The monitor is a reference inside the graph, so null here means there is no graph, never a
    // graph without a monitor.
    WorkspaceGraph *graph = app.context().workspaceGraph();
    return graph ? &graph->dispatchMonitor() : nullptr;
}

// Whether the monitor's ladder lines go somewhere other than its own dispatch-log writer.
bool ladderLogIsProvided(const CoordinatorDispatchMonitor &monitor)
{
    using Writer
        = void (*)(const std::optional<QString> &, const std::optional<QString> &, const QString &);
    // target gives a pointer only if the stored callable is a plain function pointer of exactly
    // this type, and null for a lambda or a function object. A lambda therefore counts as
    // provided, and so does another function; the one thing turned down is a stored pointer to
    // writeLadderLine. The alias has to match the stored type exactly, or the lookup finds
    // nothing.
    const Writer *writer = monitor.ladderLog().target<Writer>();
    return !(writer && *writer == &CoordinatorDispatchMonitor::writeLadderLine);
}

// The Rooms destination's page for a room of the selected workspace, shown, with the pane that
// holds it; no room without a selection.
struct OpenRoomPage
{
    // The pane owns the widgets inside it, the room among them. Keep the whole struct in a named
    // variable while the room is used: dropping it destroys the pane and leaves the room pointer
    // dangling.
    std::unique_ptr<QWidget> detail;
    // Borrowed from the pane. It stays null when there is no selection, when the pane holds no
    // rooms shell, and when the room's page did not appear within the wait, so callers need to
    // test only this field.
    RoomInteriorView *room = nullptr;
};
OpenRoomPage openRoomPage(TallowinApp &app);

// The detail pane of a destination for the selected workspace; none without a selection.
std::unique_ptr<QWidget> detailFor(TallowinApp &app, AppDestination destination)
{
    // The id is optional because the application may have no workspace selected. An empty pointer
    // is returned in that case, and the rows turn it into "not filled".
    const std::optional<QString> workspace = app.context().selectedWorkspaceId();
    if (!workspace)
        return nullptr;
    // The pane is made without a parent widget, so the unique pointer is its one owner. Passing a
    // parent here as well would give Qt a second claim to delete it.
    return std::unique_ptr<QWidget>(
        app.chrome().makeDetail(destination, *workspace, app.router(), nullptr));
}

OpenRoomPage openRoomPage(TallowinApp &app)
{
    // Only the pane is given; the room keeps its null default. An early return below thus still
    // hands the pane back, with a room that reads as "none".
    OpenRoomPage page {detailFor(app, AppDestination::Work)};
    auto *shell = page.detail ? page.detail->findChild<RoomsShellView *>() : nullptr;
    if (!shell)
        return page;
    page.detail->show();
    // The navigation is shared by the whole application, and it is what the shell follows to
    // choose its page. The selection is not put back afterwards, so rows that run later find
    // "wp_probe" selected. No room with this id is created first; the page opens for the id alone.
    app.context().rooms().nav.setSelection(RoomSelection::room(QStringLiteral("wp_probe")));
    // The page changes some time after the selection does. The result of the wait is ignored on
    // purpose of the flow: the page is looked up again below, and if time ran out the cast gives
    // null, which the caller reports.
    TestSupport::waitUntil([&] { return qobject_cast<RoomInteriorView *>(shell->roomPage()); });
    auto *room = qobject_cast<RoomInteriorView *>(shell->roomPage());
    // The room fills its rule runner after the page exists, so one of the operations is awaited
    // before the page is handed out. Without the wait the row on the rule executor could look too
    // early and see empty slots.
    if (room)
        TestSupport::waitUntil(
            [&] { return room->room().rulesRunner().executor().postInChat.isInstalled(); });
    page.room = room;
    return page;
}

// The object pane pushed for an object of the selected workspace; none without a selection.
std::unique_ptr<QWidget> pushedObjectPane(TallowinApp &app, const QString &objectId)
{
    // As with the detail panes, an application without a selected workspace yields an empty
    // pointer and not a page bound to nothing.
    const std::optional<QString> workspace = app.context().selectedWorkspaceId();
    if (!workspace)
        return nullptr;
    // The page is built through the same chrome call a pushed route uses, so the row sees the pane
    // with its normal wiring. The caller owns it, since no parent is given.
    return std::unique_ptr<QWidget>(app.chrome().makePushedPage(
        DashboardRoute::objectDetail(objectId), *workspace, app.router(), nullptr));
}

// Every collaborator slot of the composition: filled by the program today, or waiting for the
// subsystem it names. A NotYet row fails once its slot is filled, a Filled row once it is emptied.
const std::vector<CompositionSlot> &compositionSlots()
{
    // The table is static and is walked three times by the slot test: once for repeated names and
    // once for each scope. The probes capture nothing from outside, so the same table works on
    // both applications. Rows are grouped by area and the scopes are mixed; the test filters them,
    // so a new row can go beside its neighbours.
    static const std::vector<CompositionSlot> slots
    {
        // The delegate's workspace-independent services.
        {"delegate.startCrashSentinel", Scope::Application, Filled {},
         [](TallowinApp &a) { return a.delegate().services().startCrashSentinel.isInstalled(); }},
            {"delegate.startPlatformStatus", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // isInstalled reports whether a slot was given something to call, without calling
                 // it. That is why the rows for start-up services can be probed on a bare
                 // application: nothing is started, and no file or socket is touched by asking.
                 return a.delegate().services().startPlatformStatus.isInstalled();
             }},
            {"delegate.startUpdater", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.delegate().services().startUpdater.isInstalled(); }},
            {"delegate.startLocalIntake", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.delegate().services().startLocalIntake.isInstalled(); }},
            {"delegate.startDebugMirror", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.delegate().services().startDebugMirror.isInstalled(); }},
            {"delegate.shiftWorkingForSleep", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().services().shiftWorkingForSleep.isInstalled();
             }},
            {"delegate.relayoutAgentTerminals", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().services().relayoutAgentTerminals.isInstalled();
             }},
            {"delegate.refreshRoster", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.delegate().services().refreshRoster.isInstalled(); }},
            {"delegate.refreshPlatformStatus", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().services().refreshPlatformStatus.isInstalled();
             }},
            {"delegate.recordPathVerdict", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().services().recordPathVerdict.isInstalled();
             }},
            {"delegate.handleAuthRedirect", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().services().handleAuthRedirect.isInstalled();
             }},
            // The inference providers: the registry's rows and the factory that builds them.
            {"agentControl.providers", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<ProviderRegistry>(a.context().agentControl().providers);
             }},
            {"agentControl.providerFactory", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<InferenceProviderFactory>(
                     a.context().agentControl().providerFactory);
             }},
            // The in-app provider the factory builds holds the program's model manager.
            {"agentControl.models", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 AgentControlServices &control = a.context().agentControl();
                 // A real provider is built and thrown away again at the end of the probe. The two
                 // empty options leave everything but the id unset, which is enough here because
                 // the row asks about the manager behind the provider and not about its answers.
                 const std::shared_ptr<InferenceProvider> provider
                     = control.providerFactory.make("embedded", std::nullopt, std::nullopt);
                 const auto *embedded = dynamic_cast<const EmbeddedProvider *>(provider.get());
                 // The cast gives null when the factory returned nothing or a provider of another
                 // class. Comparing addresses then shows that the factory passes on the
                 // application's manager; a manager of the provider's own would load models the
                 // rest of the program doesn't know of.
                 return embedded && &embedded->manager() == &control.models;
             }},
            // The local coordinator setup loads through the same manager.
            {"agentControl.localModels", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<LocalModels>(a.context().agentControl().localModels);
             }},
            // The agent lifecycle: fed the shell's notifications, driving the consoles, raising the
            // starting cue and the toasts.
            {"lifecycle.subscribed", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().agentControl().lifecycle.isSubscribed(); }},
            {"lifecycle.consoleWindows", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.hasShellConsoleWindows();
             }},
            {"lifecycle.startingCue", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.showStartingCue.isInstalled();
             }},
            {"lifecycle.toasts", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.showToast.isInstalled();
             }},
            // While the signed-in dashboard is up: the room open in it and the resume prompt.
            {"signedIn.lifecycle.openRoomID", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.openRoomID.isInstalled();
             }},
            {"lifecycle.serviceStatus", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.readsServiceStatus();
             }},
            // The decision profile: kept in the data folder, closing each launched identity.
            {"memory.userProfile", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The full path is compared, so a store opened under another folder or file name
                 // fails even though it would read and write without trouble.
                 return a.context().memory().userProfile.filePath()
                     == AppPaths::applicationSupportPath() + "/profile/profile.json";
             }},
            {"lifecycle.decisionProfile", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.readsDecisionProfile();
             }},
            {"signedIn.prompts.teamAgents", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The shell exists while the dashboard is up, so rows that read it test the
                 // pointer first. On an application without a dashboard they answer false instead
                 // of crashing the whole table.
                 return a.dashboardShell() && a.dashboardShell()->prompts().knowsTeam();
             }},
            {"signedIn.resumePrompt", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().agentControl().lifecycle.presentResumePrompt.isInstalled();
             }},
            // The hosted-authentication client (built when a publishable key is configured).
            {"context.hostedAuthClient", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().signIn().hostedAuth.get() != nullptr; }},
            // The quit sequence.
            {"quit.workingAgentIds", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Each step of the quit sequence has a row of its own and not one combined check,
                 // so a failure names the step that lost its callee. The steps are not called:
                 // doing so would end the panes or the test program.
                 return a.delegate().quitSequence().collaborators().workingAgentIds.isInstalled();
             }},
            {"quit.confirm", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().quitSequence().collaborators().confirm.isInstalled();
             }},
            {"quit.terminateAllPanes", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().quitSequence().collaborators().terminateAllPanes.isInstalled();
             }},
            {"quit.markCleanExit", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().quitSequence().collaborators().markCleanExit.isInstalled();
             }},
            {"quit.stopLocalServers", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().quitSequence().collaborators().stopLocalServers.isInstalled();
             }},
            {"quit.terminate", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.delegate().quitSequence().collaborators().terminate.isInstalled();
             }},
            // The shell hooks.
            {"hooks.onTerminate", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return bool(a.context().shell().hooks.onTerminate); }},
            {"hooks.onWake", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return a.context().shell().hooks.onWake.isInstalled(); }},
            {"hooks.onNetworkRestored", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().hooks.onNetworkRestored.isInstalled();
             }},
            {"hooks.onAgentsRemoved", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().hooks.onAgentsRemoved.isInstalled();
             }},
            {"hooks.onPersonaSaved", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().teams().recipes.onPersonaSaved.isInstalled();
             }},
            {"teams.retireAgentsHook", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().teams().recipes.retireAgentsHook.isInstalled();
             }},
            {"teams.casting.rosterAgents", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().teams().casting.rosterAgents.isInstalled(); }},
            {"teams.casting.startAgent", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().teams().casting.startAgent.isInstalled(); }},
            // The session controller's hooks.
            {"session.onPurgeIdentity", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().signIn().session.onPurgeIdentity().isInstalled();
             }},
            {"session.onSignOutFlush", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().signIn().session.onSignOutFlush().isInstalled();
             }},
            // The per-workspace refresh (the workspace bootstrap).
            {"context.workspaceRefresh", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().hasWorkspaceRefresh(); }},
            // The settings store: the role the bootstrap takes from the workspace record (the
            // stand-in makes its creator the owner), and the settings API.
            {"settings.role", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().settings().capabilities().role == WorkspaceRole::Owner;
             }},
            {"settings.api", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The cast names the concrete class. A check against the base type would also be
                 // satisfied by a replacement kept for other purposes, while this row wants the
                 // API that talks to the server.
                 return dynamic_cast<LiveSettingsAPI *>(&a.context().settings().api()) != nullptr;
             }},
            // The main window's factory reset runner, over the program's live steps.
            {"detail.factoryResetRunner", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The dependencies are only looked at, never run, since among them are signing
                 // out, deleting the remote workspace and relaunching the program.
                 const FactoryResetDependencies &d = a.factoryResetRunner().deps();
                 // The chain fails on the first empty step. Its last term calls the accessor twice
                 // and compares the addresses: the same runner must come back each time, because a
                 // runner made anew per call would forget a reset already under way.
                 return d.disconnectExternalClients.isInstalled()
                     && d.deleteRemoteWorkspace.isInstalled() && d.holdWorkspaceWork.isInstalled()
                     && d.stopLiveServices.isInstalled()
                     && d.signOut.isInstalled() && d.purgeKeychain.isInstalled()
                     && d.purgeApplicationSupport.isInstalled()
                     && d.purgeUserDefaults.isInstalled() && d.relaunch.isInstalled()
                     && &a.factoryResetRunner() == &a.factoryResetRunner();
             }},
            // The AI tools' installer engine: the four installers and the planning context.
            {"context.installerEngine", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The number of installers is compared with the number of known client ids, so
                 // adding an id without an installer fails here. Only the counts are compared, not
                 // which installer belongs to which id.
                 const OnboardingLiveInstallerEngine &engine = a.context().installers().engine;
                 return engine.installers.size() == allClientIDs.size() && bool(engine.context);
             }},
            // The AI tools' MCP connections: one live service for the whole run.
            {"context.sources", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return dynamic_cast<LiveSourcesService *>(&a.context().sources()) != nullptr;
             }},
            // The console.
            {"shell.consoleViewFactory", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.consoleViewFactory().isInstalled(); }},
            // An agent pane that newly needs the person raises "Approval needed" through the
            // notification gate, which posts to the desktop's notification service.
            {"shell.approvalNotification", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Both ends of the path are checked: the hook that hears of new attention, and
                 // the class behind the gate that does the posting. Either one alone would leave
                 // the person without a notification.
                 return a.context().terminals().attentionCenter.hasNewAttentionHook()
                     && dynamic_cast<UserNotificationScheduler *>(
                         a.context().shell().notifications.scheduler.get());
             }},
            // The Data pane clears the read cache kept over its file.
            {"settings.clearCache", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Two parts of the program have to agree on one file: the cache that the pane
                 // clears and the path the API client names for its reads. If they drifted apart,
                 // clearing would succeed and change nothing the person can see.
                 return a.ui().settingsPanes().clearCache.isInstalled()
                     && a.context().shell().readCache.filePath()
                     == URLSessionAPIClient::readCacheFilePath();
             }},
            // Connection recovery reads the network phase (online when there is no reader).
            {"recovery.isOnline", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().shell().recovery.isOnline.isInstalled(); }},
            // The adapters' output-consumer parsers.
            {"adapters.cursorUsageParser", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The adapters build a parser on request, so the row makes one and looks at its
                 // type. The null test comes first, because a maker that yields nothing would
                 // otherwise be dereferenced by the type check.
                 const auto parser = a.context().terminals().adapters.makeCursorUsageParser();
                 return parser && isOwnImplementation<CursorUsageParsing>(*parser);
             }},
            {"adapters.ollamaEgressParser", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto parser = a.context().terminals().adapters.makeOllamaEgressParser();
                 return parser && isOwnImplementation<OllamaEgressParsing>(*parser);
             }},
            // The persona and team library's two stores.
            {"teams.recipes", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return dynamic_cast<RecipeFolderStore *>(&a.context().teams().recipes) != nullptr;
             }},
            // The Steps store in the recipes folder, its progress sync and the Steps objects' gate.
            {"teams.steps", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return dynamic_cast<WorkflowRecipeFolderStore *>(&a.context().teams().steps)
                     != nullptr;
             }},
            {"teams.stepsSync.sync", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().teams().stepsSync.hasSync(); }},
            // The bootstrap's Steps rows: the change and progress callbacks, the attached sync.
            {"hooks.onStepsChanged", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return a.context().teams().steps.onChanged.isInstalled(); }},
            {"hooks.onStepProgressChanged", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().teams().steps.onProgressChanged.isInstalled();
             }},
            {"teams.stepsProgress", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The question is put to the sync with a room id that was not created here, so
                 // the row depends on what the bootstrap attached and not on any room's data.
                 return a.context().teams().stepsProgress.isSyncable(QStringLiteral("room_probe"));
             }},
            {"teams.catalog", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<CLICatalogSource>(a.context().teams().catalog);
             }},
            // The team destination's deploy and seat operations read the roster and publish the
            // team objects.
            {"teamDeployment.rosterAgentIds", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // A pane is built for the row and destroyed when the probe returns. The
                 // deployment is a child of that pane, so the pointer must not leave the lambda.
                 // findChild searches the whole tree, so the row doesn't depend on how deep the
                 // object sits.
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *deployment = detail ? detail->findChild<TeamDeployment *>() : nullptr;
                 return deployment && deployment->services().rosterAgentIds.isInstalled();
             }},
            {"teamDeployment.refreshRoster", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *deployment = detail ? detail->findChild<TeamDeployment *>() : nullptr;
                 return deployment && deployment->services().refreshRoster.isInstalled();
             }},
            {"teamDeployment.syncWorkspaceObjects", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *deployment = detail ? detail->findChild<TeamDeployment *>() : nullptr;
                 return deployment && deployment->services().syncWorkspaceObjects.isInstalled();
             }},
            // The team destination: its screen over the pane's one team deployment; the page of a
            // saved team is given the terminal windows and the persona library's refresh.
            {"teamDestination.deployment", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *screen = detail ? detail->findChild<TeamDestination *>() : nullptr;
                 // The second search gives the pane's deployment, and the screen must refer to
                 // that same object. Two deployments in one pane could each believe they hold the
                 // current state of a team.
                 return screen && &screen->deployment() == detail->findChild<TeamDeployment *>();
             }},
            {"teamPage.services", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 RecipeStore &recipes = a.context().teams().recipes;
                 // The team page needs a saved team, so one is created for the length of the
                 // probe, with no seats. An empty result means the store couldn't make it, and the
                 // row then reports "not filled" without touching the router.
                 const std::optional<QString> team
                     = recipes.createTeam(QStringLiteral("Slot Check"),
                                          QStringLiteral("ondrel-managed"), {});
                 if (!team)
                     return false;
                 // Set before the pane is built, because the destination chooses between the teams
                 // home and a team's page from this id. Built the other way round, the pane would
                 // show the home and the search for the page controller would find nothing.
                 a.router().manageTeamId = team;
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *page = detail ? detail->findChild<TeamPageController *>() : nullptr;
                 // The answer is worked out and kept before the clean-up below, while the team
                 // still exists and the page still shows it. The callbacks are plain function
                 // objects and are tested for being set; the two services are hook slots and are
                 // asked with isInstalled.
                 const bool filled = page && page->teamId() == *team
                     && page->services().hasTerminal.isInstalled()
                     && page->services().refreshPersonaLibrary.isInstalled()
                     && page->callbacks().onDeploy && page->callbacks().onDeleted
                     && page->callbacks().onRebind && page->callbacks().onLeadChanged
                     && page->callbacks().seatNewLead;
                 // The router lets go of the id first and the team is deleted after that, so at no
                 // point does the router name a team that is gone. The next row also relies on
                 // finding no managed team.
                 a.router().manageTeamId.reset();
                 recipes.deleteTeam(*team);
                 return filled;
             }},
            // The teams home when no team is managed: its six requests answered by the pane, the
            // persona library's refresh, and a recommendation service of its own.
            {"teamsHome.screen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // Cleared even though the row before clears it too, so that this row gives the
                 // same answer wherever it stands in the table.
                 a.router().manageTeamId.reset();
                 const auto detail = detailFor(a, AppDestination::Team);
                 const auto *home = detail ? detail->findChild<TeamsHomeView *>() : nullptr;
                 if (!home)
                     return false;
                 // The reference points into the home view, which the pane owns, so it is good
                 // only until the probe returns.
                 const TeamsHomeController::Handlers &handlers = home->home().handlers();
                 // All six handlers must be set, since an unset one would leave a button on the
                 // home that does nothing. The last term checks ownership: the recommender's
                 // parent is the home view, so Qt deletes it with the view and no two homes share
                 // one.
                 return handlers.onCompose && handlers.onComposeFromCrew
                     && handlers.onManageTeam && handlers.onOpenRoom && handlers.onOpenRooms
                     && handlers.onUseRecommendedTeam
                     && home->home().services().refreshPersonaLibrary.isInstalled()
                     && home->recommender().parent() == home;
             }},
            // The roster's collaborators.
            {"roster.wakeRegistry", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().realtime().roster().collaborators().wakeRegistry != nullptr;
             }},
            {"roster.busyRegistry", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().realtime().roster().collaborators().busyRegistry != nullptr;
             }},
            {"roster.roomOverrides", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().realtime().roster().collaborators().roomOverrides != nullptr;
             }},
            {"roster.managedCoordinatorName", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().realtime().roster().collaborators().managedCoordinatorName
                     != nullptr;
             }},
            {"roster.localPresence", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().realtime().roster().collaborators().localPresence.isInstalled();
             }},
            {"roster.isProviderKind", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context()
                     .realtime()
                     .roster()
                     .collaborators()
                     .isProviderKind.isInstalled();
             }},
            // The selected workspace's graph and what its coordinator directory reads.
            {"graph.coordinatorDirectory", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return directoryOf(a) != nullptr; }},
            {"graph.dispatchMonitor", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return dispatchMonitorOf(a) != nullptr; }},
            // The lease keeper runs for the selected workspace.
            {"graph.leaseKeeper", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The keeper is shared by the application while the graph changes with the
                 // selection. Comparing the two ids shows that the keeper was moved to the current
                 // workspace and is not merely still running.
                 const WorkspaceGraph *graph = a.context().workspaceGraph();
                 return graph && a.context().coordination().leaseRenewal.isRunning()
                     && a.context().coordination().leaseRenewal.workspaceID()
                     == graph->workspaceId();
             }},
            // The local agents' egress bridge, reached through the panes' hooks.
            {"graph.egressBridge", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context().workspaceGraph()
                     && a.context().workspaceGraph()->egressBridge();
             }},
            // The delivery service: started with the graph, filling the six hook slots the panes
            // and the conversations forward to.
            {"graph.deliveryService", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return deliveryOf(a) && deliveryOf(a)->isStarted(); }},
            {"graph.deliveryHooks", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The slots belong to the coordination services and stay put while delivery
                 // services come and go. The row therefore asks for a live service and for all six
                 // slots together; filled slots without a service would forward to nothing.
                 const DeliveryHooks &hooks = a.context().coordination().deliveryHooks;
                 return deliveryOf(a) && hooks.eventPosted.isInstalled()
                     && hooks.permissionSettled.isInstalled() && hooks.localReply.isInstalled()
                     && hooks.localFileRequest.isInstalled() && hooks.agentReady.isInstalled()
                     && hooks.sessionScope.isInstalled();
             }},
            {"graph.delivery.observation", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 // The cast reaches the workspace's own observation class. Without a service, or
                 // with an observation of another class, the pointer is null and the row answers
                 // false before any collaborator is read.
                 const auto *observation = service
                     ? dynamic_cast<WorkspaceCoordinatorObservation *>(&service->observation())
                     : nullptr;
                 return observation && observation->collaborators().shared.horizons
                     && observation->collaborators().stallRegistry;
             }},
            // The observation's four observers: permission gates, agent posts with the recycler's
            // hooks, reclaims, and the live check's keyring.
            {"graph.observation.permissionGates", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The four rows from here on each take their own copy of the shared set and look
                 // at the part one observer needs. Splitting them this way lets a failure name the
                 // observer concerned, where one combined row would only say that something is
                 // empty.
                 const auto shared = observationSharedOf(a);
                 return shared && shared->approvals && shared->activity;
             }},
            {"graph.observation.agentPosts", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto shared = observationSharedOf(a);
                 return shared && shared->working && shared->repeatLoop.isInstalled()
                     && shared->streakBroken.isInstalled() && shared->posted.isInstalled();
             }},
            {"graph.observation.reclaims", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto shared = observationSharedOf(a);
                 return shared && shared->leases;
             }},
            {"graph.observation.hostDiagnostics", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const auto shared = observationSharedOf(a);
                 return shared && shared->credentials;
             }},
            {"graph.delivery.decideInApp", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.decideInApp.isInstalled();
                 });
             }},
            {"graph.delivery.responder", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 // A responder is reached through a reference, so there is always an object to
                 // ask; what matters is whether its class is more than the base. The rows for
                 // wake, sync, reconciler, actions and publisher ask the same of their parts.
                 return service && isOwnImplementation<HostedAgentResponder>(service->responder());
             }},
            // The in-app coordinator's reaches into the workspace.
            {"graph.tools.workspace", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The tools hang off the responders, which hang off the graph, so both steps are
                 // checked before the closures are read. The closures are an optional: a value
                 // there means the tools were given the workspace to act on.
                 WorkspaceGraph *graph = a.context().workspaceGraph();
                 WorkspaceResponders *responders = graph ? graph->responders() : nullptr;
                 if (!responders)
                     return false;
                 return responders->tools().closures().has_value();
             }},
            // The in-app responder's turn records, re-dispatch memory and Steps text.
            {"graph.responder.interactions", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The generic lambda lets the helper's signature supply the type of the services,
                 // so the four responder rows don't repeat it. The helper has already made sure
                 // there is a responder.
                 return responderHas(a, [](const auto &s) { return s.interactions != nullptr; });
             }},
            {"graph.responder.remember", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return responderHas(a, [](const auto &s) { return s.remember.isInstalled(); });
             }},
            {"graph.responder.stepsText", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return responderHas(a, [](const auto &s) { return s.stepsText.isInstalled(); });
             }},
            {"graph.responder.decisionProfile", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return responderHas(a,
                                     [](const auto &s) { return s.decisionProfile.isInstalled(); });
             }},
            {"graph.delivery.wake", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 return service && isOwnImplementation<CoordinatorWake>(service->wake());
             }},
            {"graph.delivery.hostSessionSync", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 return service && isOwnImplementation<HostSessionSync>(service->hostSessionSync());
             }},
            {"graph.delivery.scopeReconciler", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 return service
                     && isOwnImplementation<DispatchScopeReconciler>(service->scopeReconciler());
             }},
            {"graph.delivery.coordinatorActions", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 return service
                     && isOwnImplementation<CoordinatorActions>(service->coordinatorActions());
             }},
            {"graph.delivery.notePublisher", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 return service && isOwnImplementation<HostNotePublisher>(service->notePublisher());
             }},
            {"graph.delivery.boardHolds", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     // A hold registry bound to another workspace would still be a valid object,
                     // so its presence proves little. The ids have to match for a paused board to
                     // stop the right deliveries.
                     return d.boardHolds.workspaceId() == d.workspaceId;
                 });
             }},
            {"graph.delivery.boardIndex", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                     // The dependency is a pointer and is compared with the address of the rooms'
                     // own index. That catches both an unset pointer and a second index that would
                     // miss the rooms' updates.
                     return d.boardIndex == &a.context().rooms().boardIndex;
                 });
             }},
            {"graph.delivery.steps", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                     return d.steps == &a.context().teams().steps;
                 });
             }},
            {"graph.delivery.fetchThread", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.fetchThread.isInstalled();
                 });
             }},
            {"graph.delivery.fetchArtifactText", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.fetchArtifactText.isInstalled();
                 });
             }},
            // What a room's coordinator is told: the room brief's reads, the monitor's open asks,
            // the board listing and the person's open questions, held by the enricher.
            {"graph.delivery.roomEvents", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     // The room brief's reads sit together in one nested struct. They have a row
                     // each, because a brief built with one empty source would still be sent and
                     // would simply say less.
                     return d.briefSources.roomEvents.isInstalled();
                 });
             }},
            {"graph.delivery.roomDecisions", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.briefSources.decisions.isInstalled();
                 });
             }},
            {"graph.delivery.listTasks", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.briefSources.listTasks.isInstalled();
                 });
             }},
            {"graph.delivery.roomQuestions", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                     return d.roomQuestions == &a.context().coordination().roomQuestions;
                 });
             }},
            {"graph.delivery.providers", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.providers != nullptr;
                 });
             }},
            {"graph.delivery.briefs", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 AgentDeliveryService *service = deliveryOf(a);
                 // Unlike the neighbouring rows, this one needs the service itself and not only
                 // its dependencies, so it makes the null check on its own before reading on.
                 if (!service)
                     return false;
                 const RoomBriefSessions::Sources &sources = service->briefs().sources();
                 // Two things must hold. The enricher has to use the service's own brief sessions,
                 // shown by the address, and those sessions need their three sources. A separate
                 // set of sessions would lose track of what an agent has already been told.
                 return service->enricher().collaborators().briefs == &service->briefs()
                     && sources.outstanding.isInstalled() && sources.runtimeID.isInstalled()
                     && sources.threadLine.isInstalled();
             }},
            {"graph.delivery.recordPoll", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.recordPoll.isInstalled();
                 });
             }},
            // The dispatch lifecycles behind the failure hook and the timeout sweep, and the live
            // host presence each sync updates.
            {"graph.delivery.lifecycles", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     // The three pointers are tested together since the failure hook and the
                     // timeout sweep work with the same records: which dispatch is open, who is
                     // working and who has stalled.
                     return d.lifecycles != nullptr && d.working != nullptr
                         && d.stallRegistry != nullptr;
                 });
             }},
            {"graph.delivery.localPresence", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.localPresence != nullptr && d.roster != nullptr
                         && d.claims != nullptr;
                 });
             }},
            {"graph.delivery.supervise", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     return d.supervise.isInstalled();
                 });
             }},
            {"runtime.onReady", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().runtimeServices().onReady.isInstalled(); }},
            {"runtime.onDispatch", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().runtimeServices().onDispatch.isInstalled(); }},
            {"conversation.humanMessagePostedHook", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Probed on an application that was never started: the slot must already be
                 // filled when the first conversation is made, before any graph exists to receive
                 // what it forwards.
                 return a.context().conversations().neighbours.humanMessagePostedHook.isInstalled();
             }},
            {"conversation.permissionDecidedHook", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().conversations().neighbours.permissionDecidedHook.isInstalled();
             }},
            {"runtime.onEgress", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.context().runtimeServices().onEgress.isInstalled(); }},
            {"runtime.onFileRequest", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().runtimeServices().onFileRequest.isInstalled();
             }},
            {"egress.lastScope", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The bridge is fetched twice on purpose of the short circuit: the first call
                 // guards the second, so a run without a bridge answers false. The rows down to
                 // recordResponse follow the same pattern.
                 return egressOf(a) && egressOf(a)->collaborators().lastScope.isInstalled();
             }},
            {"egress.threadScope", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return egressOf(a) && egressOf(a)->collaborators().threadScope.isInstalled();
             }},
            {"egress.recentAttachment", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return egressOf(a) && egressOf(a)->collaborators().recentAttachment.isInstalled();
             }},
            {"egress.uploadArtifact", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return egressOf(a) && egressOf(a)->collaborators().uploadArtifact.isInstalled();
             }},
            {"egress.fetchArtifactText", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return egressOf(a) && egressOf(a)->collaborators().fetchArtifactText.isInstalled();
             }},
            {"egress.recordResponse", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return egressOf(a) && egressOf(a)->collaborators().recordResponse.isInstalled();
             }},
            {"lease.workingState", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().coordination().leaseRenewal.workingState() != nullptr;
             }},
            {"monitor.ladderLog", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The monitor is fetched once to test it and again to dereference it; && makes
                 // sure the dereference is not reached when there is none.
                 return dispatchMonitorOf(a) && ladderLogIsProvided(*dispatchMonitorOf(a));
             }},
            {"directory.listAgents", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a) && directoryOf(a)->callbacks().listAgents.isInstalled();
             }},
            {"directory.listDiscussions", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a) && directoryOf(a)->callbacks().listDiscussions.isInstalled();
             }},
            {"directory.fetchWorkspaceCoordinator", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a)
                     && directoryOf(a)->callbacks().fetchWorkspaceCoordinator.isInstalled();
             }},
            {"directory.listWorkPackages", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a)
                     && directoryOf(a)->callbacks().listWorkPackages.isInstalled();
             }},
            {"directory.roomBoardIndex", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a)
                     && directoryOf(a)->collaborators().boardIndex
                     == &a.context().rooms().boardIndex;
             }},
            // The selected workspace's rooms model, filling the Rooms navigation, and the question
            // it asks before a room's child boards go.
            {"rooms.workPackages", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const WorkPackagesViewModel *rooms = a.context().rooms().workPackages();
                 const RoomsNav &nav = a.context().rooms().nav;
                 // The order of the tests saves time: a model that is absent or bound to another
                 // workspace fails at once, and only then is the load awaited. The navigation
                 // fills after a request to the server, so reading it straight away could find it
                 // still empty.
                 return rooms && rooms->workspaceId() == a.context().selectedWorkspaceId()
                     && TestSupport::waitUntil([&nav] { return nav.hasLoadedAnyWorkspace(); });
             }},
            // Help links and glyphs are the corpus's, opening the program's help windows.
            {"ui.helpLinks", Scope::Application, Filled {},
             [](TallowinApp &a) { return dynamic_cast<CorpusHelpLinks *>(&a.ui().helpLinks()); }},
            {"diagnostics.helpCorpus", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().diagnostics().helpCorpus.get().registry().has_value();
             }},
            // Every row's "Report this as a bug" is the program's, bringing the window forward; the
            // buffer tells the crash sentinel of each stored claim.
            {"ui.reportBugMenu", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 auto *item = dynamic_cast<ReportBugMenuItem *>(&a.ui().reportBugMenu());
                 // A null item means the menu is of another class. The activate slot is checked as
                 // well, because an item of the right class without it could record a report but
                 // not bring the window forward.
                 return item && item->activate.isInstalled();
             }},
            {"diagnostics.bugReports.claimStored", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().diagnostics().bugReports.claimStored.isInstalled();
             }},
            // Where a marked moment goes and the room it is marked in: the debug mirror's.
            {"diagnostics.momentMarking", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 DiagnosticsServices &diagnostics = a.context().diagnostics();
                 // A moment is really marked, and the row then looks for it in the mirror. That
                 // proves the whole path, where an installed check would only show that something
                 // is connected. The marker stays in the ring for the rows that follow.
                 diagnostics.momentMarking.mark(QStringLiteral("composition probe"), "menu");
                 // Read directly after marking, because the test below expects the marker to be
                 // the newest entry; an event recorded in between would take its place.
                 const QList<DebugEvent> kept = diagnostics.debugMirror.ring().all();
                 // The emptiness check comes before constLast, which must not be called on an
                 // empty list. Kind and text are both compared so that an older marker doesn't
                 // count as the one made here.
                 return diagnostics.momentMarking.canMark() && !kept.isEmpty()
                     && kept.constLast().kind == DebugEventKind::Marker
                     && kept.constLast().text == "composition probe";
             }},
            // The dispatch telemetry's and the coordinator observation's recorder, and the agent
            // controls' terminal steps: the debug mirror.
            {"telemetry.mirror", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().coordination().telemetry.outward().mirror
                     == &a.context().diagnostics().debugMirror;
             }},
            {"observation.mirror", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<CoordinatorObservationShared> shared = observationSharedOf(a);
                 // The observation's copy holds a pointer to the mirror. Comparing it with the
                 // application's mirror catches an unset pointer and a second mirror alike.
                 return shared && shared->mirror == &a.context().diagnostics().debugMirror;
             }},
            {"responder.mirror", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return responderHas(a, [&a](const WorkspaceAgentResponder::Services &s) {
                     return s.mirror == &a.context().diagnostics().debugMirror;
                 });
             }},
            {"controls.recordTerminal", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 WorkspaceGraph *graph = a.context().workspaceGraph();
                 WorkspaceResponders *responders = graph ? graph->responders() : nullptr;
                 return responders
                     && responders->controlActions().collaborators().recordTerminal.isInstalled();
             }},
            // The Developer pane starts, stops and shows the program's debug mirror.
            {"settings.developer.mirror", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The settings view is built for the probe so that its panes can be asked for the
                 // Developer section, the way the screen would do it.
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Settings);
                 auto *settings = detail ? detail->findChild<SettingsView *>() : nullptr;
                 if (!settings)
                     return false;
                 // Declared after the detail pane and so destroyed before it. That order matters,
                 // because the panes that built it belong to the settings view inside the detail
                 // pane.
                 std::unique_ptr<QWidget> pane(
                     settings->panes().buildPane(SettingsSection::Developer, nullptr));
                 auto *developer = dynamic_cast<DeveloperSettingsView *>(pane.get());
                 DebugMirror &mirror = a.context().diagnostics().debugMirror;
                 // The pane reaches the mirror through three services: its status, its recording
                 // and its relay. All three must be the same object, or the pane could start one
                 // mirror and show the state of another.
                 return developer && &developer->services().status == &mirror
                     && &developer->services().mirror == &mirror
                     && &developer->services().relay == &mirror;
             }},
            // "/export" and "/takes" on the program's loopback server, reading its mirror.
            {"diagnostics.takesRouter", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto &takes = a.context().diagnostics().takes;
                 // The folder is compared with the store's own idea of where takes go, so that a
                 // take written by an export is found again by the listing.
                 return takes && takes->folder == DebugTakeStore::takesFolder();
             }},
            // The remote debugger's relay: a socket client over the session's token, made at
            // each start; a history take names its objects through the conversations' store.
            {"diagnostics.relayClient", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 DebugMirror &mirror = a.context().diagnostics().debugMirror;
                 // The relay's client is made when the relay starts, so there is nothing to
                 // examine until then. The row starts it for a moment and stops it again below.
                 mirror.startRelay();
                 // The result is kept before the relay is stopped, since stopping drops the
                 // client. The cast to the socket class tells the program's client from any other.
                 const bool socket
                     = dynamic_cast<DebugRelaySocketClient *>(mirror.relayClient()) != nullptr;
                 mirror.stopRelay();
                 // The client must be gone again after the stop. That checks the second half of
                 // the relay's life and also leaves no open connection for the rows that follow.
                 return socket && !mirror.relayClient()
                     && bool(a.context().diagnostics().takeSources.lookups.resolveName);
             }},
            {"diagnostics.currentRoom", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().diagnostics().currentRoom.hasSource();
             }},
            // The room watch's passes type, post and ask through the selected workspace's delivery,
            // whose resume question goes out under the key the rooms' answers are recorded by.
            {"rooms.watch.delivery", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 WorkspaceGraph *graph = a.context().workspaceGraph();
                 RoomWatchDelivery *reach = a.context().roomWatchServices().delivery;
                 // Both pointers are required to be set before they are compared. Two null
                 // pointers would be equal, and the row would then pass with nothing connected at
                 // all.
                 return graph && reach && reach == graph->roomWatchDelivery();
             }},
            {"graph.delivery.resumeQuestion", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                     // The registry makes the key for room "wp_1", and the question built for the
                     // same room must carry it as its id. When an answer comes back, its request
                     // id leads to the right room only if both sides agree.
                     const QString key = a.context().rooms().resumes.key("wp_1");
                     const std::optional<QJsonObject> question
                         = d.resumeQuestion("wp_1", "Website", "claude");
                     return question && question->value("id").toString() == key;
                 });
             }},
            {"graph.delivery.kickoffQuestion", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [](const AgentDeliveryService::Dependencies &d) {
                     const std::optional<QJsonObject> question
                         = d.kickoffQuestion("wp_1", "Ready?", "claude");
                     // The id is spelled out here, so the row fixes the format: for room "wp_1" it
                     // is "kickoff:wp_1". The optional is tested first, as delivery may decline to
                     // make a question.
                     return question && question->value("id").toString() == "kickoff:wp_1";
                 });
             }},
            // The Rooms navigation set up for the workspace the main window shows, kept in the
            // program's user defaults.
            {"signedIn.roomsWorkspace", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const RoomsNav &nav = a.context().rooms().nav;
                 // The navigation's id is tested before it is compared. With nothing selected both
                 // sides would be empty and therefore equal, which must not count as set up.
                 return a.dashboardShell() && nav.workspaceID()
                     && nav.workspaceID() == a.context().selectedWorkspaceId();
             }},
            // The lane and board rules every room's board runs, kept in the data folder.
            {"rooms.laneRules", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 RoomRulesStore &store = a.context().rooms().rules;
                 // The store is also asked for a room that has no rules and must answer with an
                 // empty list. A read therefore goes through the program's store, and asking about
                 // a strange room invents nothing.
                 return isOwnImplementation<RoomRulesReading>(store)
                     && store.rules("composition-probe").isEmpty();
             }},
            // The Steps column every room board shows, reading ages from the program's clock.
            {"rooms.board.stepsColumn", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<RoomStepsStrips>(a.ui().stepsColumns());
             }},
            // The Lobby composer's "New Steps" opens the program's editor sheet, and its avatars
            // draw the team library's persona pictures.
            {"composer.recipeEditor", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *screen
                     = window ? qobject_cast<DiscussionView *>(window->destination()) : nullptr;
                 // The composer keeps references to the editor opener and the recipe store, so
                 // their addresses can be compared with the application's. The type check beside
                 // them makes sure the shared opener is the program's and not the base, which the
                 // address alone would not show.
                 return screen
                     && isOwnImplementation<RecipeEditorSheetOpening>(a.ui().recipeEditors())
                     && &screen->composer()->services().recipeEditor == &a.ui().recipeEditors()
                     && &screen->composer()->services().recipes == &a.context().teams().recipes;
             }},
            {"rooms.purgeConfirmation", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<ChildBoardPurgeConfirming>(
                     a.context().rooms().purgeConfirmation.current());
             }},
            // Delivery records each card it hands to an agent in the rooms' registry, and the
            // panes' keep-alive offers the agents' screens to the rooms' work summaries.
            {"graph.delivery.cardDispatches", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                     return d.cardDispatches == &a.context().rooms().cardDispatches;
                 });
             }},
            {"terminals.screenLooks", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The work summaries serve the panes through an interface pointer. The comparison
                 // shows that the panes report to the very object the rooms read from.
                 return a.context().workspaceServices().looks == &a.context().rooms().workSummaries;
             }},
            // Over the main window: the pending-deletion banner over the session and the roster.
            {"signedIn.pendingDeletionBanner", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // A banner that was built but never placed would have no parent widget, so the
                 // parent is what tells whether it sits in a window.
                 return a.dashboardShell()
                     && a.dashboardShell()->pendingDeletionBanner().parentWidget() != nullptr;
             }},
            // Over the main window: the platform status banner over the program's status store.
            {"signedIn.platformStatusBanner", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The store is compared by address: the banner has to show the status that the
                 // program refreshes. The parent is tested too, since a banner outside any window
                 // would update unseen.
                 return a.dashboardShell()
                     && &a.dashboardShell()->platformBanner().store()
                     == &a.context().platformStatus()
                     && a.dashboardShell()->platformBanner().parentWidget() != nullptr;
             }},
            // "com.tallowin.shell.openSetup": the setup wizard's sheet over the dashboard, its
            // model reaching the program's sources view and notification answer, approval
            // sheets held meanwhile; "Do this later" closes it and ends the replay.
            {"signedIn.setupWizard.openSetup", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardShell *shell = a.dashboardShell();
                 if (!shell)
                     return false;
                 // The notification is answered before post returns: the next line reads the sheet
                 // without waiting. Making the wizard open later would break this row.
                 a.context().notificationHub().post(ShellNotification::openSetup);
                 // The parent is checked against the dashboard as well, because a sheet opened
                 // without it would float as a window of its own.
                 auto *sheet = qobject_cast<SetupWizardView *>(shell->setupWizard().sheet());
                 if (!sheet || sheet->parentWidget() != a.dashboardIfOpen())
                     return false;
                 const PermissionApprovalPresenter *approvals = shell->approvals().presenter();
                 // Read while the wizard is still up. After the click below the hold is expected
                 // to be over, so a later look would say nothing about it.
                 const bool held = approvals && approvals->holdForSetup();
                 // The real button is clicked, so the wizard closes by the person's own path.
                 // Besides being the thing tested, this leaves the dashboard without a sheet for
                 // the rows that follow.
                 QTest::mouseClick(sheet->laterButton(), Qt::LeftButton);
                 return held && !shell->setupWizard().presented()
                     && !shell->setupWizard().model().replaying();
             }},
            // The quiet scan of the settled workspace while no sheet shows.
            {"signedIn.setupWizard.preScan", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardShell *shell = a.dashboardShell();
                 // The scan runs in the background after start-up, so the model is polled until it
                 // reports a finished one. The shell is tested first and is then captured by
                 // value, which is fine as the dashboard stays open throughout.
                 return shell && TestSupport::waitUntil([shell] {
                            return shell->setupWizard().model().hasScanned();
                        });
             }},
            // The Rooms destination: the shell over the selected workspace's rooms model and the
            // program's navigation, teams, overrides, loading counts and live-state registries.
            {"signedIn.roomsShell", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Work);
                 auto *shell = detail ? detail->findChild<RoomsShellView *>() : nullptr;
                 if (!shell)
                     return false;
                 AppContext &c = a.context();
                 // The controller holds references to its services, and the row compares their
                 // addresses with the application's. A second roster or store would draw the same
                 // screen at first and then miss every change made through the shared one.
                 const RoomsShellController::Services &services = shell->controller().services();
                 return shell->controller().model() == c.rooms().workPackages()
                     && shell->controller().model()->workspaceId() == c.selectedWorkspaceId()
                     && &services.nav == &c.rooms().nav && &services.recipes == &c.teams().recipes
                     && &services.overrides == &c.rooms().coordinatorOverrides
                     && &services.roster == &c.realtime().roster()
                     && &services.loadingCounts == &c.shell().loadingCounts
                     && &services.attention == &c.terminals().attention
                     && &services.terminals == &c.terminals().registry
                     && &services.working == &c.liveState().working;
             }},
            // Its request handling: stopping an archived room's agents, casting and creating
            // through the pane's team deployment, the pane's pending room, and the sidebar's "New
            // room" answered by the shell's sheet.
            {"signedIn.roomsShell.requests", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Work);
                 auto *shell = detail ? detail->findChild<RoomsShellView *>() : nullptr;
                 if (!shell)
                     return false;
                 const RoomsShellController::Services &services = shell->controller().services();
                 // The closures are checked before the pane is shown and a request is raised, so
                 // an unwired controller fails the row quietly instead of answering a request with
                 // an empty slot.
                 if (!services.stopAgents.isInstalled() || !services.castTeam.isInstalled()
                     || !services.createRoom.isInstalled() || !services.pendingRoom.isInstalled()
                     || !services.consumePendingRoom.isInstalled()
                     || !services.selectedWorkspace.isInstalled()
                     || !services.clearTeam.isInstalled())
                     return false;
                 detail->show();
                 RoomsNav &nav = a.context().rooms().nav;
                 // A request has two parts: the flag says what is wanted, and the announcement
                 // tells the listeners to look. Setting the flag alone would go unnoticed until
                 // something else announced.
                 nav.createRequested = true;
                 nav.announceRequest();
                 // Checked straight after the announcement, so the shell must answer within that
                 // call. The flag has to be taken back as well as the sheet opened; a flag left up
                 // would open a second sheet at the next announcement.
                 const bool answered = !nav.createRequested && shell->sheet() != nullptr
                     && shell->sheetId() == QLatin1String("create");
                 // The sheet is dismissed so that it doesn't stay up when the pane is destroyed.
                 // The result was taken before, as rejecting the sheet removes what it describes.
                 if (shell->sheet())
                     shell->sheet()->reject();
                 return answered;
             }},
            // The open room: the Rooms destination's page for a room is its interior, over the
            // workspace's rooms model and the program's stores, router and room watch.
            {"signedIn.roomsShell.roomPage", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // Kept in a variable for the whole probe: the struct owns the pane, and the room
                 // pointer is good only while it lives.
                 const OpenRoomPage page = openRoomPage(a);
                 RoomInteriorView *room = page.room;
                 if (!room)
                     return false;
                 AppContext &c = a.context();
                 // The room refers to the application's stores, compared here one by one. The last
                 // terms ask for the conversation column and the board pane, so a room with
                 // correct services but half its screen would fail too.
                 const OpenRoom::Services &services = room->room().services();
                 return &services.model == c.rooms().workPackages()
                     && &services.router == &a.router() && &services.recipes == &c.teams().recipes
                     && &services.roster == &c.realtime().roster()
                     && &services.overrides == &c.rooms().coordinatorOverrides
                     && &services.boardHolds == &c.coordination().boardHolds
                     && &services.workflowSteps == &c.teams().steps
                     && &services.nav == &c.rooms().nav && &services.rules == &c.rooms().rules
                     && &services.watch == &c.rooms().watch && &services.defaults == &c.defaults()
                     && &services.claims == &c.diagnostics().bugReports
                     && room->conversationColumn() && room->boardPane();
             }},
            // The open room lends its lane-rule runner the five operations of its executor.
            {"signedIn.roomsShell.roomPage.ruleExecutor", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const OpenRoomPage page = openRoomPage(a);
                 RoomInteriorView *room = page.room;
                 if (!room)
                     return false;
                 // openRoomPage has already waited for the first of these operations. The others
                 // are expected to be installed together with it, so no further wait is needed.
                 const RoomRulesRunner::Executor &executor
                     = room->room().rulesRunner().executor();
                 return executor.postInChat.isInstalled() && executor.dispatch.isInstalled()
                     && executor.ask.isInstalled() && executor.createFollowUp.isInstalled()
                     && executor.move.isInstalled();
             }},
            // Its header's token caption reads the program's attribution and usage readings.
            {"signedIn.roomsShell.roomPage.tokensCaption", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const OpenRoomPage page = openRoomPage(a);
                 RoomInteriorView *room = page.room;
                 return room
                     && qobject_cast<BoardTokensCaption *>(room->tokensCaption()) != nullptr;
             }},
            // A card's "File Defect…" opens the program's sheet over the one publisher, and the
            // room's board names and colours defects by their severity.
            {"ui.defectFilingSheets", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return dynamic_cast<ProgramDefectFilingSheets *>(&a.ui().defectFilingSheets())
                     != nullptr;
             }},
            {"board.defectStyles", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const OpenRoomPage page = openRoomPage(a);
                 const auto *board = page.room ? page.room->findChild<RoomBoardView *>() : nullptr;
                 // The defect styles are an optional pointer on the board's services. dynamic_cast
                 // gives null for an unset pointer and for another class alike, so one comparison
                 // covers both.
                 return board
                     && dynamic_cast<const DefectCardStyles *>(board->services().defects)
                     != nullptr;
             }},
            // The coordinators' hand-off carries the workspace's track record from the corpus.
            {"recycler.trackRecordLine", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().terminals().recycler.sources().trackRecordLine.isInstalled();
             }},
            // Room setup's sheets: the new-room wizard and the team picker (the integrations'
            // sheets beside them).
            {"ui.roomSetupSheets", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<RoomSetupSheets>(a.ui().roomSetupSheets());
             }},
            // A room's webhook and remote-agent sheets, over the program's API client.
            {"ui.roomSetupSheets.integrations", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.ui().roomSetupSheets().hasIntegrations(); }},
            // The add-agent wizard's purpose step suggests a setup over the program's stores.
            {"ui.addAgentPurposeStep", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Asked first because the slot is called a few lines down, and an empty slot has
                 // nothing to call.
                 if (!a.ui().addAgentPurposeStep().isInstalled())
                     return false;
                 RecipeStore &recipes = a.context().teams().recipes;
                 // A wizard model for an invented team member, with the application's own recipe
                 // store and catalog behind it. It is declared before the step, which receives it
                 // by reference, so it is destroyed after the step and not under it.
                 AddAgentWizardModel model({QStringLiteral("t"), QStringLiteral("T"), {}, {}, {}},
                                           recipes, a.context().teams().catalog);
                 std::unique_ptr<QWidget> step(a.ui().addAgentPurposeStep()(model, nullptr));
                 // The builder returns a plain widget. The cast tells the program's purpose step
                 // from any other widget a builder might return.
                 return dynamic_cast<AddAgentPurposeStepView *>(step.get()) != nullptr;
             }},
            // The files under a room's board come with room setup's views.
            {"ui.roomRecentFiles", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return dynamic_cast<RoomRecentFilesViews *>(&a.ui().roomRecentFiles()) != nullptr;
             }},
            {"directory.recipes", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a) && directoryOf(a)->collaborators().recipes != nullptr;
             }},
            {"directory.roomOverrides", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return directoryOf(a) && directoryOf(a)->collaborators().roomOverrides != nullptr;
             }},
            // What a pane's runtime reports to.
            {"runtime.telemetry", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<DispatchTelemetrySink>(
                     a.context().runtimeServices().telemetry);
             }},
            // The intake publishes through the workspace injector (started by the launch's intake
            // start), which reads the program's workspace, roster and device.
            {"diagnostics.intakeInjector", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<DebugInjector>(a.context().debugInjection().injector);
             }},
            {"debugInjector.workspace", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const WorkspaceDebugInjector &injector = a.context().debugInjection().injector;
                 // The injector needs all three reads before it can publish: where to post, who is
                 // on the roster and which device is posting. They are slots on the injector
                 // itself, so they can be checked without publishing anything.
                 return injector.selectedWorkspaceID.isInstalled() && injector.roster.isInstalled()
                        && injector.deviceID.isInstalled();
             }},
            // What the loopback pages read of the roster, the personas and the avatar pictures.
            {"diagnostics.castRoster", Scope::Application, Filled {}, [](TallowinApp &a) {
                 return a.context().diagnostics().castPages->currentCast.isInstalled();
             }},
            {"diagnostics.castAvatars", Scope::Application, Filled {}, [](TallowinApp &a) {
                 return a.context().diagnostics().castPages->avatarPicture.isInstalled();
             }},
            // The loopback server's "/rooms" and "/teams": the selected workspace, its roster
            // and the library's casting, installed on the program's server.
            {"loopbackWrites.selectedWorkspace", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().loopbackWrites().selectedWorkspaceID.isInstalled();
             }},
            {"loopbackWrites.rosterAgentIds", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().loopbackWrites().rosterAgentIds.isInstalled();
             }},
            {"loopbackWrites.mint", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().loopbackWrites().mint.isInstalled();
             }},
            {"diagnostics.mirrorProviders.rooms", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return static_cast<bool>(
                     a.context().diagnostics().mirrorProviders.roomsProvider);
             }},
            {"diagnostics.mirrorProviders.teams", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return static_cast<bool>(
                     a.context().diagnostics().mirrorProviders.teamsProvider);
             }},
            // The debug mirror's routes: the workspace injector behind its writes and listings,
            // and what its log and object names read beyond its rings.
            {"debugMirror.injector", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 DebugInjector *injector = a.context().diagnostics().debugMirror.injector();
                 // The mirror keeps a pointer that may be unset, hence the null test before the
                 // type is looked at.
                 return injector && isOwnImplementation<DebugInjector>(*injector);
             }},
            {"debugMirror.sources", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const DebugMirrorSources &sources = a.context().diagnostics().debugMirror.sources;
                 // These sources are slots that the mirror calls when a page asks for names or log
                 // lines. They are checked as a group because they are filled in one place for one
                 // purpose.
                 return sources.lifecycleRecords.isInstalled() && sources.interactions.isInstalled()
                        && sources.objectNaming.isInstalled() && sources.api.isInstalled();
             }},
            // What the debug state snapshot reads of the live stores.
            {"diagnostics.stateInputs", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const DebugStateInputs &in = a.context().diagnostics().stateInputs;
                 // The snapshot's inputs are plain function objects, so each is tested for being
                 // set. None is called: among them are a credential load and a look at other
                 // programs' configuration files.
                 return in.rosterAgents && in.terminalRuntimes && in.usage && in.workingEntry
                     && in.roomRecord && in.preference && in.loginItemStatus && in.dashboardOpen
                     && in.helperRuntimeStatus && in.loadCredential && in.clientConfigs && in.feed;
             }},
            {"transcript.cacheCounters", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<DebugCacheCounters>(
                     a.context().diagnostics().cacheCounters);
             }},
            {"runtime.receipts", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<DeliveryReceipts>(
                     a.context().runtimeServices().receipts);
             }},
            {"runtime.bugReports", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<BugReportRecording>(
                     a.context().runtimeServices().bugReports);
             }},
            {"runtime.mirror", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return &a.context().runtimeServices().mirror
                     == &a.context().diagnostics().debugMirror;
             }},
            {"runtime.revealConsoleToReattach", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().workspaceServices().consoles != nullptr;
             }},
            {"terminals.paneEvents", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().workspaceServices().events != nullptr;
             }},
            // The readiness probes' word on each tool's sign-in reaches its panes.
            {"terminals.toolSignedOut", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().workspaceServices().toolSignedOut.isInstalled();
             }},
            // The agent CLIs' readiness, shared by the setup screens.
            {"context.cliReadiness", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The value must be false on a fresh application. The row shows that the shared
                 // readiness store exists and that building the program doesn't by itself go and
                 // run the agent tools.
                 return !a.context().terminals().cliReadiness.hasProbed();
             }},
            // The panes' working flags, waits and notes reach the live-state registries.
            {"paneEvents.liveState", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().paneEvents.liveState != nullptr;
             }},
            // An agent launched here is recorded in the selected workspace.
            {"paneEvents.onAgentLaunched", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().paneEvents.onAgentLaunched.isInstalled();
             }},
            // A pane's turn end reaches the context recycler, whose restarts the shell
            // hears of.
            {"paneEvents.workEnded", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().paneEvents.workEnded.isInstalled();
             }},
            {"paneEvents.launchRoom", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().paneEvents.launchRoom.isInstalled();
             }},
            {"recycler.onRecycle", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().terminals().recycler.onRecycle.isInstalled();
             }},
            // The recycler's refresh and cap reach the selected workspace's observation.
            {"recycler.observation", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The refresh and the cap are separate events, and both have to reach the
                 // observation. With one of them empty the coordinator would hear of some restarts
                 // and not of others.
                 return a.context().terminals().recycler.onRecycleStarted.isInstalled()
                     && a.context().terminals().recycler.onCapReached.isInstalled();
             }},
            // A pane's end reaches the agent-history clean-up.
            {"paneEvents.sessionEnded", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().shell().paneEvents.sessionEnded.isInstalled();
             }},
            // Where command scripts run in front of the person.
            {"shell.scriptConsole", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<ScriptConsole>(
                     a.context().shell().scriptConsole());
             }},
            // With hosted sign-in, the fix dialog's and the tray's sign-in present the
            // sheet.
            {"shell.interactiveSignIn", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // A negative check: this application was made with a publishable key, so its
                 // sign-in must not be the plain session one. Probed on an application without the
                 // key, the same row would be expected to fail.
                 return !dynamic_cast<SessionSignIn *>(
                 &a.context().shell().interactiveSignIn());
             }},
            // The coordination console's window.
            {"shell.coordinationWindow", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The window is really opened, and its visibility is noted before it is closed
                 // again. The pointer is tested at both places because opening may yield nothing.
                 CoordinationWindow *window = a.openCoordination();
                 const bool opened = window && window->isVisible();
                 if (window)
                 window->close();
                 return opened;
             }},
            {"runtime.usage", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return &a.context().runtimeServices().usage
                     == &a.context().usage().registry;
             }},
            // The usage meter: the panes' output readers and the stat card take its window
            // table, the presence sync reports its readings, and its store polls once a
            // workspace has started.
            {"adapters.contextWindows", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto &windows = a.context().terminals().adapters.contextWindows;
                 // The window table is held by a pointer that can be empty, so it is tested before
                 // being dereferenced for the type check.
                 return windows && isOwnImplementation<ContextWindowTable>(*windows);
             }},
            {"graph.delivery.usage", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return deliveryHas(a, [&a](const AgentDeliveryService::Dependencies &d) {
                 return d.usage == &a.context().usage().registry;
                 });
             }},
            {"signedIn.usageStore", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return a.context().usage().store.isPolling(); }},
            // What a conversation model is given and reports to.
            {"conversation.roster", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The conversation context holds a reference, so there is always some roster. The
                 // address tells whether it is the one the realtime layer keeps up to date.
                 return &a.context().conversationContext().roster
                     == &a.context().realtime().roster();
             }},
            {"conversation.wake", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return &a.context().conversationContext().wake
                     == &a.context().realtime().wakeCenter();
             }},
            {"conversation.replyArcs", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The neighbours hold the arcs by pointer. Comparing it with the address of the
                 // conversations' registry rules out an unset pointer as well, since the
                 // registry's address is never null.
                 const auto *arcs = a.context().conversations().neighbours.replyArcs;
                 return arcs == &a.context().conversations().replyArcs;
             }},
            {"conversation.thinking", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto *thinking = a.context().conversations().neighbours.thinking;
                 return thinking && isOwnImplementation<AgentThinkingState>(*thinking);
             }},
            {"conversation.working", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().conversations().neighbours.working != nullptr;
             }},
            {"conversation.claims", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto *claims = a.context().conversations().neighbours.claims;
                 // The pointer may be unset and the base class may be a version that records
                 // nothing, so both are ruled out. The rows for stamps and ledger repeat the
                 // pattern.
                 return claims && isOwnImplementation<BugReportRecording>(*claims);
             }},
            {"conversation.hostedStamps", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto *stamps = a.context().conversations().neighbours.hostedStamps;
                 return stamps && isOwnImplementation<HostedProjectStampReading>(*stamps);
             }},
            {"conversation.sendLedger", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 const auto *ledger = a.context().conversations().neighbours.sendLedger;
                 return ledger && isOwnImplementation<HumanSendLedger>(*ledger);
             }},
            // The feed's rows show the publish request and receipt cards over the program's
            // store and centre.
            {"feed.hostedCards", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *screen = window
                 ? qobject_cast<DiscussionView *>(window->destination())
                 : nullptr;
                 // The cards are looked up through the feed's row services, which is where a row
                 // gets them when it is drawn. A null screen gives null cards and a row that
                 // answers false.
                 const HostedCards *cards = screen
                 ? &screen->feedPane()->feed()->rowServices().hostedCards
                 : nullptr;
                 // Worked out before the window is closed, because the feed and its services
                 // belong to a widget inside that window. The other rows that open the Lobby keep
                 // the same order.
                 const bool filled = cards && isOwnImplementation<HostedCards>(*cards);
                 if (window)
                 window->close();
                 return filled;
             }},
            // After a bootstrap the publish centre is bound to the selected workspace, and
            // its store to the program's client.
            {"hosting.publishCenter", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 HostingServices &hosting = a.context().hosting();
                 return TestSupport::waitUntil([&] {
                 // Both conditions are awaited together, since the bootstrap binds the store and
                 // the centre on its own time. The selected id is read again at each look, so the
                 // comparison is with the current selection.
                 return hosting.store.service() != nullptr
                     && hosting.center.workspaceId()
                     == a.context().selectedWorkspaceId();
                 });
             }},
            // The "Publish" panel shows the hosting views' publish sheet.
            {"hosting.publishSheets", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<PublishSheets>(a.publishSheets());
             }},
            // The Published destination over the shared store, and the sidebar's Published
            // row, which shows once the store reports hosting available.
            {"hosting.publishedScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Published);
                 auto *page
                 = detail ? detail->findChild<PublishedDestination *>() : nullptr;
                 // The page has to refer to the shared store. With a store of its own, something
                 // published from a conversation would not appear here until a separate load.
                 return page && &page->store() == &a.context().hosting().store;
             }},
            {"sidebar.hostingAvailable", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> made(a.chrome().makeSidebar(a.router(), nullptr));
                 auto *sidebar = qobject_cast<TWDizuriSidebar *>(made.get());
                 // The model's slot is tested before waiting. If nobody can tell the sidebar
                 // whether hosting is available, its row can't appear, and the wait would only run
                 // out.
                 if (!sidebar || !sidebar->model().stores().hostingAvailable.isInstalled())
                 return false;
                 // The list of destinations is asked for again at each look, so the row passes as
                 // soon as the store has heard from the server that hosting is available.
                 return TestSupport::waitUntil([&] {
                     return sidebar->model().secondaryDestinations().contains(
                         AppDestination::Published);
                 });
             }},
            // The General pane's hosting group and the Account pane's hosted projects.
            {"settings.hostingGroup", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.ui().settingsPanes().hostingGroup.isInstalled();
             }},
            // The Working style pane over the program's decision profile.
            {"settings.profile", Scope::Application, Filled {},
             [](TallowinApp &a) { return a.ui().settingsPanes().profile.isInstalled(); }},
            // The Account pane over the program's session and client.
            {"settings.account", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The slot is called on the line after the next one, so an empty one has to end
                 // the probe here.
                 if (!a.ui().settingsPanes().account.isInstalled())
                     return false;
                 // Built without a parent and owned by the probe, so the pane is gone again when
                 // the row has its answer.
                 std::unique_ptr<QWidget> made(a.ui().settingsPanes().account(nullptr));
                 return qobject_cast<AccountSettingsView *>(made.get()) != nullptr;
             }},
            // The Connections pane: the selected workspace's sources list, under the failure of
            // the bootstrap's provisioning.
            {"settings.sourcesView", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.ui().settingsPanes().sourcesView.isInstalled()
                        && a.ui().settingsPanes().credentialProvisionError.isInstalled();
             }},
            // The sources view model of the selected workspace, built by the bootstrap.
            {"sources.model", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return TestSupport::waitUntil([&a] {
                     // The id is wrapped in an optional so that it can be compared with the
                     // selection, which may be empty. A present id never equals an empty optional,
                     // so having no selection can't pass. The current model is fetched anew at
                     // each look, as the bootstrap may replace it meanwhile.
                     return std::optional(a.context().sourcesModels().current().workspaceId())
                            == a.context().selectedWorkspaceId();
                 });
             }},
            // The setup wizard connects the tools through that model.
            {"shell.setupSources", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The wizard's source models and the application's are compared by address.
                 // Connecting a tool in the wizard then shows in the settings as well, since both
                 // work on one model.
                 return &a.context().shell().setupSources() == &a.context().sourcesModels();
             }},
            {"settings.hostedProjects", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.ui().settingsPanes().hostedProjects.isInstalled();
             }},
            // The Reset pane over the selected workspace, the first-run state, the read cache
            // and the main window's factory reset runner.
            {"settings.reset", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> pane(a.ui().settingsPanes().reset(nullptr));
                 auto *reset = qobject_cast<ResetSettingsView *>(pane.get());
                 return reset && reset->rooms() && reset->factoryReset();
             }},
            {"conversation.roomOverridesResolved", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context()
                     .conversations()
                     .neighbours.roomOverridesResolved.isInstalled();
             }},
            // The bootstrap's steps over the coordinator overrides: team casting reconciles
            // after the first pull, and the registry is bound to the selected workspace and
            // pulls.
            {"rooms.overrides.firstResolve", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 return a.context()
                     .rooms()
                     .coordinatorOverrides.onFirstResolve.isInstalled();
             }},
            {"rooms.overrides.attached", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The registry pulls its facts from the server after the bootstrap binds it, so
                 // the row waits for the first pull to have come in. Being resolved shows more
                 // than being bound: the request was answered too.
                 return TestSupport::waitUntil(
             [&] { return a.context().rooms().coordinatorOverrides.isResolved(); });
             }},
            {"conversation.roomAgentIds", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().conversations().neighbours.roomAgentIds.isInstalled();
             }},
            {"conversation.retiredNames", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().conversations().neighbours.retiredNames.isInstalled();
             }},
            // The Lobby's conversation screen acts through the program's shared stores and
            // registries.
            {"signedIn.conversationScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *screen = window
                 ? qobject_cast<DiscussionView *>(window->destination())
                 : nullptr;
                 bool filled = false;
                 // Only a Lobby that really shows a conversation screen is examined; in any other
                 // case the result stays false. The window is closed either way below.
                 if (screen) {
                 const DiscussionScreenServices &services
                 = screen->controller().services();
                 // Each service is compared with the application's own object. Sharing matters
                 // most for the drafts and the approvals: with copies, text typed in one window
                 // would be absent in another, and an answered request would still be offered.
                 filled = &services.drafts == &a.context().conversations().drafts
                     && &services.prefill == &a.context().conversations().prefill
                     && &services.approvals == &a.context().conversations().approvals
                     && &services.boardHolds == &a.context().coordination().boardHolds
                     && &services.pauses == &a.context().terminals().pauses
                     && &services.attention == &a.context().terminals().attention
                     && &services.probe == &a.context().conversations().feedProbe
                     && &services.replyArcs == &a.context().conversations().replyArcs
                     && &services.pulses == &a.context().rooms().pulses
                     && &services.boards == &a.context().rooms().boardIndex;
                 }
                 if (window)
                 window->close();
                 return filled;
             }},
            // A cleared room reloads the open conversation: its feed epoch follows the
            // navigation's.
            {"signedIn.conversationFeedEpoch", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *screen = window
                 ? qobject_cast<DiscussionView *>(window->destination())
                 : nullptr;
                 bool follows = false;
                 if (screen) {
                 RoomsNav &nav = a.context().rooms().nav;
                 // The epoch is raised before it is compared. Two counters that both stand at
                 // their starting value would be equal without any connection between them, so
                 // only a change that arrives proves that the screen follows. The new value stays,
                 // and later rows don't depend on it.
                 nav.raiseFeedEpoch();
                 // Read at once, so the loader has to take over the new epoch while it is being
                 // raised and not at its next poll.
                 follows = screen->controller().loader().feedEpoch() == nav.feedEpoch();
                 }
                 if (window)
                 window->close();
                 return follows;
             }},
            // The Lobby's screen, its composer and its reply threads read the program's
            // Steps store.
            {"signedIn.lobbySteps", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *screen = window
                 ? qobject_cast<DiscussionView *>(window->destination())
                 : nullptr;
                 bool filled = false;
                 if (screen) {
                 ComposerViewModel &composer = screen->composer()->model();
                 // A lone slash is what asks the composer for its Steps suggestions, with no
                 // further letters to narrow them down.
                 composer.setText(QStringLiteral("/"));
                 // With nothing typed after the slash, the composer must offer as many entries as
                 // the store has recipes. The test for a non-empty list stands beside it because
                 // zero and zero would also be equal.
                 filled = &screen->controller().services().steps
                     == &a.context().teams().steps
                     && !composer.recipeSuggestions().isEmpty()
                     && composer.recipeSuggestions().size()
                     == a.context().teams().steps.recipes().size();
                 // The text is taken out again before the window is closed, so the slash isn't
                 // left in the composer as something the person wrote.
                 composer.setText({});
                 }
                 if (window)
                 window->close();
                 return filled;
             }},
            // The participants column beside the Lobby's conversation, over the same shared
            // stores and registries, its owner closures wired.
            {"signedIn.participantsSidebar", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *sidebar = window
                 ? qobject_cast<ParticipantsSidebar *>(window->side())
                 : nullptr;
                 bool filled = false;
                 if (sidebar) {
                 AppContext &c = a.context();
                 const ParticipantsSidebarShared &shared = sidebar->model().shared();
                 const ParticipantsSidebarActions &actions = sidebar->model().actions();
                 // The model's shared references are compared by address, and its action slots are
                 // asked whether they are filled. The context windows are held by a smart pointer
                 // on the application's side, hence the get() in that one comparison.
                 filled = &shared.roster == &c.realtime().roster()
                     && &shared.recipes == &c.teams().recipes
                     && &shared.pauses == &c.terminals().pauses
                     && &shared.wake == &c.terminals().wake
                     && &shared.busy == &c.terminals().busy
                     && &shared.working == &c.liveState().working
                     && &shared.usage == &c.usage().registry
                     && &shared.windows == c.usage().windows.get()
                     && &shared.loadingCounts == &c.shell().loadingCounts
                     && shared.hasConsoleWindow.isInstalled()
                     && shared.interactionTranscript.isInstalled()
                     && actions.onWake.isInstalled() && actions.onReveal.isInstalled()
                     && actions.onAction.isInstalled() && actions.onAttend.isInstalled()
                     && actions.onBulk.isInstalled()
                     && actions.manageTeams.isInstalled()
                     && actions.copyText.isInstalled();
                 }
                 if (window)
                 window->close();
                 return filled;
             }},
            // The agent cards beside the Lobby read the program's defect corpus.
            {"participants.defectCorpus", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 CoordinationWindow *window = a.openLobby();
                 auto *sidebar = window
                 ? qobject_cast<ParticipantsSidebar *>(window->side())
                 : nullptr;
                 // A borrowed reference inside the sidebar is compared while the window is open;
                 // after the close below it could no longer be read.
                 const bool filled = sidebar
                     && &sidebar->services().defects == &a.context().diagnostics().defectCorpus;
                 if (window)
                 window->close();
                 return filled;
             }},
            // The discussion destination: the list of the selected workspace beside its
            // conversation screen over the program's shared stores.
            {"signedIn.discussionList", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<QString> workspace = a.context().selectedWorkspaceId();
                 if (!workspace)
                 return false;
                 std::unique_ptr<QWidget> detail(a.chrome().makeDetail(
                 AppDestination::Discussion, *workspace, a.router(), nullptr));
                 auto *list
                 = detail ? detail->findChild<DiscussionThreadsView *>() : nullptr;
                 // The conversation screen is reached through the list and not searched for in the
                 // pane, so the row also shows that the list knows the screen beside it.
                 DiscussionView *screen = list ? list->conversation() : nullptr;
                 return screen && list->controller().model().workspaceId() == *workspace
                     && &screen->controller().services().drafts
                     == &a.context().conversations().drafts;
             }},
            // The Settings destination over the program's preferences, update check,
            // credentials and Steps lists.
            {"signedIn.settingsScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Settings);
                 auto *screen = detail ? detail->findChild<SettingsView *>() : nullptr;
                 // The settings view holds its panes through a base type. The cast to the
                 // program's class is what gives access to the services and turns down any other
                 // set of panes.
                 auto *panes
                 = screen ? dynamic_cast<SettingsPanes *>(&screen->panes()) : nullptr;
                 if (!panes)
                 return false;
                 const SettingsPanes::Services &services = panes->services();
                 // Most services are references and are compared by address. The workspace id is a
                 // value and is compared with the current selection, so a settings screen made for
                 // another workspace fails.
                 return &services.preferences == &a.context().preferences()
                     && &services.updater == &a.context().shell().updates
                     && &services.credentials == &a.context().shell().credentialPresence
                     && services.workspaceId == a.context().selectedWorkspaceId()
                     && &services.steps == &a.context().teams().steps
                     && &services.recipeEditor == &a.ui().recipeEditors();
             }},
            // The Settings "Archive" pane of the selected workspace over the program's client.
            {"settings.archive", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<QString> workspace = a.context().selectedWorkspaceId();
                 if (!workspace)
                 return false;
                 // The pane's builder needs the workspace id, so the row stops above when nothing
                 // is selected. No parent is given and the probe owns the pane.
                 std::unique_ptr<QWidget> pane(a.ui().settingsPanes().archive(*workspace, nullptr));
                 auto *view = qobject_cast<ArchiveSettingsView *>(pane.get());
                 // Besides the client and the workspace the page size is fixed here: the archive
                 // asks for 50 entries at a time. Changing it in the pane means changing this row
                 // with it.
                 return view && &view->model().api() == &a.context().signIn().api
                     && view->model().workspaceId() == *workspace
                     && view->model().pageSize() == 50;
             }},
            // The Settings "Agents" pane of the selected workspace over the program's client,
            // persona store and catalog, rooms and notifications; its local coordinator item
            // follows the in-app provider.
            {"signedIn.settingsAgentsPane", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<QString> workspace = a.context().selectedWorkspaceId();
                 if (!workspace)
                 return false;
                 std::unique_ptr<QWidget> pane(a.ui().settingsPanes().agents(*workspace, nullptr));
                 // The persona library may sit inside a wrapper, so it is searched for below the
                 // returned widget and the widget itself is not cast.
                 auto *view = pane ? pane->findChild<PersonaLibraryView *>() : nullptr;
                 if (!view)
                 return false;
                 const PersonaLibraryController::Services &services = view->controller().services();
                 // Everything the pane works on is compared with the application's own objects,
                 // the agent windows included, so that a console opened from the settings is the
                 // one the rest of the program knows.
                 return &services.api == &a.context().signIn().api
                     && services.workspaceId == *workspace
                     && &services.recipes == &a.context().teams().recipes
                     && &services.catalog == &a.context().teams().personaLibrary
                     && &services.cliCatalog == &a.context().teams().catalog
                     && &services.rooms == &a.context().rooms().nav
                     && &services.hub == &a.context().notificationHub()
                     && &services.consoles == &a.agentWindows()
                     && &services.providers == &a.context().agentControl().providers
                     && services.manageTeam.isInstalled()
                     && services.showTeams.isInstalled()
                     && services.canRunLocalCoordinator.isInstalled();
             }},
            // The Usage destination over the meter's registries and probe, the roster and
            // the team.
            {"signedIn.usageScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<QString> workspace = a.context().selectedWorkspaceId();
                 if (!workspace)
                 return false;
                 std::unique_ptr<QWidget> detail(a.chrome().makeDetail(
                 AppDestination::Usage, *workspace, a.router(), nullptr));
                 auto *screen = detail ? detail->findChild<UsageView *>() : nullptr;
                 if (!screen)
                 return false;
                 const UsageView::Services &services = screen->services();
                 UsageServices &usage = a.context().usage();
                 // The usage screen draws from shared registries, so their addresses count. The
                 // refresh is a plain function object and only has to be set; calling it would
                 // start a probe of the limits.
                 return &services.limits == &usage.planLimits
                     && &services.probe == &usage.probe
                     && &services.roster == &a.context().realtime().roster()
                     && &services.recipes == &a.context().teams().recipes
                     && &services.hub == &a.context().notificationHub()
                     && &services.clock == &a.context().clock() && bool(services.refresh);
             }},
            // The objects browser: a model of its own over the program's client for the
            // selected workspace, opening objects through the pane.
            {"signedIn.objectsScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Objects);
                 auto *objects
                 = detail ? detail->findChild<ObjectsDestination *>() : nullptr;
                 // The page size is compared with the destination's own constant and not with a
                 // number, so the size can be changed in one place without touching this row.
                 return objects && &objects->model().api() == &a.context().signIn().api
                     && objects->model().workspaceId() == a.context().selectedWorkspaceId()
                     && objects->model().pageSize() == ObjectsDestination::pageSize;
             }},
            // The journal: a model of its own over the program's client for the selected
            // workspace, its screen over the program's shared stores and thumbnails.
            {"signedIn.journalScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Journal);
                 auto *journal
                 = detail ? detail->findChild<JournalDestination *>() : nullptr;
                 // The view is tested as well as the model: a journal with a bound model and no
                 // screen would load entries nobody sees.
                 return journal && journal->view()
                     && &journal->model().api() == &a.context().signIn().api
                     && journal->model().workspaceId() == a.context().selectedWorkspaceId();
             }},
            // One thumbnail store for the run, cached on disk in the cache folder.
            {"ui.journalPreviews", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Both sides are optionals, and two empty ones would be equal. The last term
                 // therefore asks for a value, so a program without a cache folder fails here
                 // instead of passing as "the same".
                 return a.ui().journalPreviews().cacheDirectory()
                     == JournalPreviewStore::standardCacheDirectory()
                     && a.ui().journalPreviews().cacheDirectory().has_value();
             }},
            // One web sandbox for the run; in a program that registered no web schemes
            // (this one) it stays unavailable and the engine never starts.
            {"ui.webSandbox", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // Both answers have to be no. Asking for the sandbox must not start the web
                 // engine as a side effect, and unavailable is the expected state in this test
                 // program.
                 return !a.ui().webSandbox().available() && !a.ui().webSandbox().started();
             }},
            // HTML thumbnails are drawn in that sandbox; SVG ones borrow the artifact
            // screens' renderer; the first-run overlays are onboarding's.
            {"ui.journalHTMLThumbnails", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 auto *html
                 = dynamic_cast<JournalHTMLThumbnailer *>(&a.ui().htmlThumbnails());
                 // The thumbnailer must use the application's one sandbox. As that sandbox is
                 // unavailable in this program, the thumbnailer must also say that it can't take
                 // snapshots, so that callers don't wait for a picture.
                 return html && &html->sandbox() == &a.ui().webSandbox()
                     && !html->snapshotsHTML();
             }},
            // The journal's SVG thumbnails borrow the one Mermaid renderer, whose page is
            // in the web sandbox (unavailable here, so it draws nothing).
            {"ui.mermaidRendering", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 auto *renderer = dynamic_cast<MermaidRenderer *>(&a.ui().mermaid());
                 // The right class and a "no" together: the renderer is the program's, and it
                 // admits that it can't draw without the sandbox.
                 return renderer && !renderer->rendersSVG();
             }},
            {"ui.firstRunOverlays", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<FirstRunOverlayState>(
                 a.ui().firstRunOverlays());
             }},
            // The one collections service: the program's client, the selected workspace
            // read at each call.
            {"context.collections", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 // The service is held under a general type, and the cast reaches the class that
                 // adds the workspace. Its id is compared with the selection as an optional, so
                 // the row holds for an application with no workspace selected as well.
                 auto *scoped = dynamic_cast<WorkspaceScopedCollectionsService *>(
                 &a.context().memory().collections);
                 return scoped && &scoped->api() == &a.context().signIn().api
                     && scoped->workspaceId() == a.context().selectedWorkspaceId();
             }},
            // The collections list and a pushed collection's page, each a model of its own
            // over that service.
            {"signedIn.collectionsScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail
                 = detailFor(a, AppDestination::Collections);
                 auto *screen
                 = detail ? detail->findChild<CollectionsDestination *>() : nullptr;
                 // The model belongs to the pane, while the service behind it is the
                 // application's. A new pane therefore starts with its own list but asks the same
                 // service.
                 return screen
                     && &screen->model().service() == &a.context().memory().collections;
             }},
            {"signedIn.collectionPage", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 const std::optional<QString> workspace = a.context().selectedWorkspaceId();
                 if (!workspace)
                 return false;
                 // The page is built for a collection id without waiting for any data. It only has
                 // to carry the id and the service, so no such collection needs to exist on the
                 // server.
                 std::unique_ptr<QWidget> page(
                 a.chrome().makePushedPage(DashboardRoute::collection("col_probe"),
                 *workspace, a.router(), nullptr));
                 auto *shown = qobject_cast<CollectionPage *>(page.get());
                 return shown
                     && &shown->model().service() == &a.context().memory().collections
                     && shown->model().collectionId() == "col_probe";
             }},
            // The activity feed: a model of its own over the program's client for the
            // selected workspace, 100 entries.
            {"signedIn.activityScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Activity);
                 auto *feed = detail ? detail->findChild<ActivityDestination *>() : nullptr;
                 // The limit on entries is compared with the destination's constant, which keeps
                 // the number in one place.
                 return feed && &feed->model().api() == &a.context().signIn().api
                     && feed->model().workspaceId() == a.context().selectedWorkspaceId()
                     && feed->model().maxEntries() == ActivityDestination::maxEntries;
             }},
            // The memory home: a model of its own over the program's client for the
            // selected workspace.
            {"signedIn.memoryScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Memory);
                 auto *memory
                 = detail ? detail->findChild<MemoryHomeDestination *>() : nullptr;
                 return memory && &memory->model().api() == &a.context().signIn().api
                     && memory->model().workspaceId() == a.context().selectedWorkspaceId();
             }},
            // The object page of a pushed object pane, over a model of its own.
            {"signedIn.objectPage", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The object id is not one the server knows. Nothing here waits for the object to
                 // load: the row looks at how the model was set up and not at what it fetched.
                 std::unique_ptr<QWidget> page = pushedObjectPane(a, "obj_probe");
                 auto *pane = qobject_cast<ObjectDetailPane *>(page.get());
                 // The pane itself is the returned widget, so a cast is enough and no search is
                 // needed. The detail view is asked for first, as a pane without it would have a
                 // model and nothing to show.
                 return pane && pane->detail()
                     && &pane->model().api() == &a.context().signIn().api
                     && pane->model().workspaceId() == a.context().selectedWorkspaceId()
                     && pane->model().objectId() == "obj_probe";
             }},
            // The graph without a centre offers the object picker.
            {"signedIn.graphPicker", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // With a centre already chosen the destination would show the graph and not the
                 // picker, so the row can say nothing and fails. The next row keeps to this by
                 // putting the selection back.
                 if (a.ui().graphRoot().selection())
                 return false;
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Graph);
                 auto *picker = detail ? detail->findChild<GraphRootPicker *>() : nullptr;
                 // Nothing may be excluded from this picker: there is no centre yet, so no object
                 // has to be kept out of the list.
                 return picker
                     && picker->model().workspaceId() == a.context().selectedWorkspaceId()
                     && picker->model().excluding().isEmpty();
             }},
            // The graph around a centre: a model of its own over the program's client for
            // the selected workspace and that centre, under the graph screen.
            {"signedIn.graphScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The centre belongs to the whole application. It is remembered here and restored
                 // at the end, or each later graph pane would open around the probe object.
                 const std::optional<GraphRootSelection> before
                 = a.ui().graphRoot().selection();
                 // Set before the pane is built, because the destination decides between picker
                 // and graph from the selection. The type is left as an empty string.
                 a.ui().graphRoot().setSelection(
                 GraphRootSelection {"obj_probe", "Probe", ""});
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Graph);
                 auto *destination
                 = detail ? detail->findChild<GraphDestination *>() : nullptr;
                 auto *model = destination
                 ? dynamic_cast<GraphViewModel *>(&destination->model())
                 : nullptr;
                 // The values given above are traced into the model: id "obj_probe", title
                 // "Probe", and for the empty type no type slug at all, where an empty slug would
                 // be something different. The answer is taken before the selection is restored.
                 const bool filled = model && destination->findChild<GraphView *>()
                     && &model->api() == &a.context().signIn().api
                     && model->workspaceId() == a.context().selectedWorkspaceId()
                     && model->rootId() == "obj_probe" && model->rootTitle() == "Probe"
                     && !model->rootTypeSlug();
                 a.ui().graphRoot().setSelection(before);
                 return filled;
             }},
            // Search: a model of its own over the program's client, waiting 350 ms after
            // typing, under the search screen.
            {"signedIn.searchScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Search);
                 auto *destination
                 = detail ? detail->findChild<SearchDestination *>() : nullptr;
                 auto *model = destination
                 ? dynamic_cast<SearchViewModel *>(&destination->model())
                 : nullptr;
                 // The wait after typing is fixed at 350 milliseconds. The view is searched for
                 // too, so that a model without its screen doesn't pass.
                 return model && destination->findChild<SearchView *>()
                     && &model->api() == &a.context().signIn().api
                     && model->debounce() == TallowinKit::Milliseconds(350);
             }},
            // The MarrowQL console: a model of its own over the program's client for the
            // selected workspace, its history in the program's user defaults.
            {"signedIn.queryConsole", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Marrowql);
                 auto *console
                 = detail ? detail->findChild<MarrowQLDestination *>() : nullptr;
                 // A new console shows the example query, which tells that the model was set up
                 // for use and not left blank.
                 return console && &console->model().api() == &a.context().signIn().api
                     && console->model().queryText() == MarrowQLExample::defaultQuery();
             }},
            // The object pane's files rail and the object page's file page are the artifact
            // screens'.
            {"objectPane.filesRail", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> page = pushedObjectPane(a, "obj_probe");
                 // Looked up by object name as well as by class, because the pane may hold other
                 // rails of the same class.
                 auto *rail = page ? page->findChild<ArtifactNavRail *>("objectPane.rail")
                 : nullptr;
                 return rail && &rail->store().api() == &a.context().signIn().api
                     && rail->store().workspaceId() == a.context().selectedWorkspaceId();
             }},
            {"objectPage.filePage", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<ArtifactPages>(a.objectPages().files);
             }},
            // The Files page: a store of its own over the program's client for the selected
            // workspace.
            {"signedIn.filesScreen", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 std::unique_ptr<QWidget> detail = detailFor(a, AppDestination::Files);
                 auto *files = detail ? detail->findChild<FilesDestination *>() : nullptr;
                 // The store is the page's own, but its client and workspace have to be the
                 // application's. That is why the store's address isn't compared, only what it
                 // works with.
                 return files && &files->store().api() == &a.context().signIn().api
                     && files->store().workspaceId() == a.context().selectedWorkspaceId();
             }},
            // An HTML file's publish control, and the screen a stall report names.
            {"artifacts.publishButton", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<HostedPublishFileButtons>(a.publishButtons());
             }},
            {"diagnostics.stallContext", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<StallContext>(
                     a.context().diagnostics().stallContext);
             }},
            // Who watches the debug stream, in the main window's title bar.
            {"dashboard.debugObserverIndicator", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardWindow *window = a.dashboardIfOpen();
                 // The indicator is searched for in the title bar and not in the whole window, so
                 // the row also fixes where it sits.
                 return window && window->titleBar()->findChild<DebugObserverIndicator *>();
             }},
            // At the foot of the dashboard's sidebar: who of the selected workspace's team is
            // present, on the program's roster, attention and network readings.
            {"dashboard.presenceDock", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardWindow *window = a.dashboardIfOpen();
                 DashboardShell *shell = a.dashboardShell();
                 // The foot must be the shell's own dock, compared by address. The model's scope
                 // is then read to see that it shows the team of the selected workspace.
                 return window && shell && window->sidebarFoot() == &shell->presenceDock()
                     && shell->presenceDock().model().scope().workspaceId
                     == a.context().selectedWorkspaceId();
             }},
            // Over the dashboard's bottom-trailing corner: the first-deploy nudge and the
            // first-conversation guide, writing the program's first-run flags.
            {"dashboard.firstRunCards", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardShell *shell = a.dashboardShell();
                 // The parent is compared with the dashboard's central widget, which puts the
                 // cards over the content and not over the title bar. The cast shows that what
                 // they write goes to the program's flags.
                 return shell
                     && shell->firstRunCards().parentWidget()
                     == a.dashboardIfOpen()->centralWidget()
                     && dynamic_cast<ProgramFirstRunSurroundings *>(
                            &shell->firstRunCards().surroundings());
             }},
            // The decision-profile intake sheet the dashboard opens on its notice, over the
            // program's profile store, and the invite to it over the bottom-trailing corner.
            {"dashboard.decisionIntake", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardShell *shell = a.dashboardShell();
                 return shell
                     && &shell->decisionIntake().services().store
                     == &a.context().memory().userProfile;
             }},
            {"dashboard.decisionInvite", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 DashboardShell *shell = a.dashboardShell();
                 return shell
                     && shell->decisionInvite().parentWidget()
                     == a.dashboardIfOpen()->centralWidget()
                     && &shell->decisionInvite().services().milestone
                     == &a.context().shell().agentReplyMilestone
                     && &shell->decisionInvite().services().overlays
                     == &a.ui().firstRunOverlays();
             }},
            // The dashboard's observer of the profile's changes, which starts a publishing pass
            // for the selected workspace through the shell's profile gate.
            {"dashboard.decisionProfileSync", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 ProfileSyncGate &gate = a.context().shell().profileSync;
                 // The gate must be idle before the notification is posted. A pass left over from
                 // start-up would make isRunning true below and pass the row without the
                 // notification having done anything.
                 if (!a.dashboardShell() || !gate.hasPass()
                     || !TestSupport::waitUntil([&] { return !gate.isRunning(); }))
                     return false;
                 a.context().notificationHub().post(ShellNotification::decisionProfileChanged);
                 // Read right after the post, so the observer has to start the pass within the
                 // call. A pass that began later would be reported as not started.
                 const bool started = gate.isRunning();
                 // The pass is left to finish, so that its requests don't run on beside the rows
                 // that follow. The answer was taken already, so the result of the wait isn't
                 // needed.
                 TestSupport::waitUntil([&] { return !gate.isRunning(); });
                 return started;
             }},
            // The approval sheets over the dashboard while signed in.
            {"signedIn.permissionApprovals", Scope::Workspace, Filled {},
             [](TallowinApp &a) { return a.approvalPresenter() != nullptr; }},
            // What waits on the person, counted for the selected workspace, on the launcher
            // badge.
            {"signedIn.needsYou", Scope::Workspace, Filled {},
             [](TallowinApp &a) {
                 // The counter belongs to the shell and can run without being bound to the right
                 // workspace, so both are asked.
                 return a.context().shell().needsYou.isRunning()
                     && a.context().shell().needsYou.workspaceId()
                     == a.context().selectedWorkspaceId();
             }},
            // The main window's sidebar and the detail pane of each destination.
            {"chrome.sidebarAndDetail", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<DashboardChrome>(a.chrome());
             }},
            {"context.attentionBadge", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return isOwnImplementation<AttentionBadge>(
                     a.context().shell().attentionBadge);
             }},
            {"conversation.isProviderKind", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context().conversations().neighbours.isProviderKind.isInstalled();
             }},
            {"conversation.observeAgentReply", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context()
                     .conversations()
                     .neighbours.observeAgentReply.isInstalled();
             }},
            {"conversation.observeArtifacts", Scope::Application, Filled {},
             [](TallowinApp &a) {
                 return a.context()
                     .conversations()
                     .neighbours.observeArtifacts.isInstalled();
             }},
            };
    return slots;
}

// Each test gets a cloud server of its own on this computer with two workspaces. The tests make
// their application as a local variable, so it is destroyed at the end of the test body while the
// server, a member of the fixture, is still there to answer its last requests.
class Composition : public testing::Test
{
protected:
    void SetUp() override
    {
        cloud = LocalCloudServer::start();
        // A fatal failure here makes the framework skip the test body, so the tests can use the
        // server without checking it again.
        ASSERT_TRUE(cloud);
        const QString dev = LocalCloudServer::developmentUser.id;
        // Harbour is created first. The tests rely on that order: a started application selects
        // Harbour, and Quay is entry 1 of the workspace list when a test switches.
        harbour = cloud->state()
                      .createWorkspace(QStringLiteral("Harbour"), QStringLiteral("harbour"), dev)
                      .id;
        quay = cloud->state()
                   .createWorkspace(QStringLiteral("Quay"), QStringLiteral("quay"), dev)
                   .id;
    }

    // Signed in as the development user, or with `hostedSignIn` through the stand-in's
    // hosted sign-in.
    std::unique_ptr<TallowinApp> makeApp(bool hostedSignIn = false)
    {
        // The base address is the one setting the application needs to talk to this test's server
        // and to nothing else.
        QHash<QString, QString> keys {
            {ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()}};
        // The publishable key alone turns hosted sign-in on. The slot test makes one application
        // with it, because some rows, such as the hosted client, are filled only when the key is
        // configured.
        if (hostedSignIn)
            keys.insert(ApplicationInfo::clerkPublishableKeyKey, cloud->publishableKey());
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(keys),
            TestSupport::testHome() + QStringLiteral("/defaults.conf"),
            // Its own keyring items: the purge removes every credential it can reach.
            QStringLiteral("com.tallowin.Test.composition.")
                + QUuid::createUuid().toString(QUuid::Id128)};
        // The context comes from the program's own factory, with only the environment exchanged.
        // That is what makes the table meaningful: the wiring under test is the one the program
        // runs with.
        return std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)),
                                             nullptr, QStringList {QStringLiteral("tallowin")});
    }

    // The application with its dashboard up and its first start-up run finished.
    std::unique_ptr<TallowinApp> startApp()
    {
        auto app = makeApp();
        // Counts how often the bootstrap has reported its end. The wait below asks for exactly
        // one, the run that opening the dashboard sets off.
        int finished = 0;
        QObject::connect(app.get(), &TallowinApp::bootstrapFinished, app.get(),
                         [&finished] { ++finished; });
        // The signal is connected before the dashboard opens. Opening starts the bootstrap, and a
        // connection made afterwards could miss its end.
        app->openDashboard();
        // An expectation and not a fatal assertion, since those return without a value and can't
        // be used in a function that returns the application. After a failure the test goes on
        // with an application that may be only half started.
        EXPECT_TRUE(TestSupport::waitUntil([&] { return finished == 1; }));
        return app;
    }

    // Created anew for each test. Tests use it in both directions: they put data on the server
    // before starting the application, and they read what the application sent.
    std::unique_ptr<LocalCloudServer> cloud;
    // The ids the server gave the two workspaces. They are part of request paths and keys, so
    // tests build their expectations from them and never from the names.
    QString harbour;
    QString quay;
};

TEST_F(Composition, EveryCollaboratorSlotIsFilledOrNamesTheSubsystemItWaitsFor)
{
    // The names are checked before any application is made. A name listed twice would make a
    // failure message ambiguous, and the second row could hide that the first one was meant for
    // something else.
    QSet<QString> names;
    for (const CompositionSlot &slot : compositionSlots()) {
        EXPECT_FALSE(names.contains(slot.name)) << "listed twice: " << slot.name;
        names.insert(slot.name);
    }
    // Walks the whole table for one scope on one application. Expectations are used, so one wrong
    // slot is reported and the rest are still probed: a single run lists everything that changed.
    const auto check = [](TallowinApp &app, Scope scope) {
        for (const CompositionSlot &slot : compositionSlots()) {
            if (slot.scope != scope)
                continue;
            // The probe runs first, and its answer is then read by the row's state. A waiting row
            // must answer false, so filling its slot fails the test until the row is changed; a
            // filled row must answer true.
            const bool filled = slot.probe(app);
            if (const auto *waiting = std::get_if<NotYet>(&slot.state))
                EXPECT_FALSE(filled) << "now filled: turn " << slot.name << " ("
                                     << waiting->subsystem << ") to Filled";
            else
                EXPECT_TRUE(filled) << "empty again: " << slot.name;
        }
    };
    {
        // Made with hosted sign-in and never started. The braces end it before the second
        // application begins, so the two don't run side by side.
        auto app = makeApp(true);
        check(*app, Scope::Application);
    }
    // This one has its dashboard, its selection and its graph. It is made without the key and
    // signed in as the development user, so rows that need hosted sign-in have to be in the other
    // scope.
    auto started = startApp();
    check(*started, Scope::Workspace);
}

// The console window's shell pane: its runtime once the child runs.
TerminalRuntime *liveShellPane(ConsoleWindow &window)
{
    // Null means the window has no terminal view, and the caller's assertion then fails. The
    // runtime returned further down is borrowed from the view's model and goes when the window
    // does.
    auto *view = window.findChild<StandaloneTerminalView *>();
    if (!view)
        return nullptr;
    TerminalRuntime *shell = nullptr;
    // The runtime is looked up again at each try, because the pane may be added after the window
    // opens and its session later still. If time runs out, the failure is recorded and the last
    // runtime seen is returned, which need not be running.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const auto runtimes = view->model()->runtimes();
        shell = runtimes.isEmpty() ? nullptr : runtimes.first();
        return shell && shell->session() && shell->session()->isRunning();
    }));
    return shell;
}

bool screenShows(TerminalRuntime &runtime, const QString &text)
{
    // The visible rows are joined by line breaks, so text that wraps from one row into the next is
    // not found. Keep what is searched for shorter than a row. A runtime without a session shows
    // nothing.
    return runtime.session() && runtime.session()->visibleRows().join('\n').contains(text);
}

TEST_F(Composition, TheStartUpTakesTheServedPersonaLibraryAsTheLibrarysBuiltIns)
{
    // A bundled persona is used as the pattern, so the served one has every field filled in a way
    // the library accepts. Changing the id makes it different from all that ship with the program.
    AgentRecipe served = bundledPersonas().first();
    served.id = QStringLiteral("served-one");
    served.origin = AgentRecipe::Origin::Bundled;
    // Put on the server before the application starts, since the library is fetched during
    // start-up. The version "9" serves as the mark the test waits for.
    cloud->state().area<LocalCloud::PersonaCatalog>().library
        = QJsonObject {{"version", "9"},
                       {"personas", QJsonArray {encodeAgentRecipe(served)}},
                       {"revisions", QJsonObject {{"served-one", 2}}}};
    auto app = startApp();
    PersonaLibraryStore &library = app->context().teams().personaLibrary;
    // The fetch may still be going on when the bootstrap has ended. The version changes once the
    // served library has been taken in, so it tells when the store can be examined.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.version() == "9"; }));
    // The list of built-ins belongs to the concrete store, not to the general recipe interface,
    // hence the cast.
    const auto *recipes = dynamic_cast<RecipeFolderStore *>(&app->context().teams().recipes);
    ASSERT_NE(recipes, nullptr);
    // The list must hold the served persona and nothing else. The served library thus takes the
    // place of the bundled one and is not added to it.
    EXPECT_EQ(recipes->bundled(), QList<AgentRecipe>({served}));
    EXPECT_EQ(library.seenRevisions(), (PersonaLibraryStore::Revisions {{"served-one", 2}}));
}

// One GET at the program's loopback server: the status code and the body.
QPair<int, QByteArray> loopbackGet(const QUrl &base, const QString &path)
{
    QNetworkAccessManager network;
    // The reply is declared after the manager and so deleted before it. The manager also owns its
    // replies, so the other order would delete the reply twice.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(base.resolved(QUrl(path)))));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    // When no HTTP answer came at all, the attribute is empty and its number is 0. Callers that
    // compare with 200 or 404 then fail with a value that no server sends.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

TEST_F(Composition, AnAgentsPageSentToTheProgramsIntakeLandsInTheOpenRoom)
{
    auto app = startApp();
    AppContext &context = app->context();
    // The room is made through the same service class the program uses, bound to Harbour, so the
    // server knows it as a normal room.
    APIWorkPackagesService rooms(context.signIn().api, harbour);
    const auto created
        = TestSupport::runTask(rooms.create({.objective = "Show", .name = "Gallery"}));
    // Two levels are tested: whether the task finished, and whether it returned a room. Only then
    // is the id read.
    ASSERT_TRUE(created && *created);
    const QString room = (*created)->id;
    // The selection comes before the page is sent, because the intake files a page under the room
    // that is open at that moment.
    context.rooms().nav.setSelection(RoomSelection::room(room));
    // The test start-up leaves the intake out, so it is started through the delegate's own slot.
    // The address is known only once the server listens, which is why it is awaited below.
    app->delegate().services().startLocalIntake();
    LocalArtifactIntake &intake = context.diagnostics().localIntake;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return intake.serverURL().has_value(); }));

    QNetworkAccessManager network;
    QNetworkRequest request(intake.serverURL()->resolved(QUrl("/artifacts")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Accept", "application/json");
    // The token is asked of the running intake, which is how a page shows that it was sent by
    // someone the program told about it. The field "page" holds the title and comes out as
    // "page_title" in the event checked below.
    const QByteArray body = QJsonDocument(QJsonObject {{"token", intake.token()},
                                                       {"filename", "page.html"},
                                                       {"content", "<p>hi</p>"},
                                                       {"page", "Hello"}})
                                .toJson(QJsonDocument::Compact);
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    // The body is printed on failure, because the intake says in it why it refused.
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
        << answer.toStdString();
    // The answer names the event the page became. The test looks that very event up on the server,
    // so another event in the log can't be taken for it.
    const QString eventId = QJsonDocument::fromJson(answer)["event_id"].toString();

    QJsonObject posted;
    for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(harbour))
        if (event.value("id").toString() == eventId)
            posted = event;
    // The subject is the open room. If the selection had not been read, the event would exist but
    // hang on no room, and this comparison would fail.
    EXPECT_EQ(posted.value("subject_object_id").toString(), room);
    EXPECT_EQ(posted.value("payload").toObject().value("page_send").toObject(),
              (QJsonObject {{"filename", "page.html"}, {"page_title", "Hello"}}));
    // Receiving a page must not move the person elsewhere: the navigation still shows the room
    // that was open before.
    EXPECT_EQ(context.rooms().nav.selection(), RoomSelection::room(room));
}

TEST_F(Composition, WithAMirrorAttachedTheLoopbackCastListsTheSelectedWorkspacesRoster)
{
    LocalCloud::CloudState &state = cloud->state();
    // The agents are written straight into the server's roster before the application starts, so
    // the first load brings them in.
    auto &roster = state.area<LocalCloud::Roster>().workspaces[harbour];
    // Three rows, of which the one called "ghost" has an empty kind. It is there to be left out:
    // the roster is awaited at two agents, and the cast lists two.
    for (const auto &[id, name, kind] :
         {std::tuple {"claude-mcp", "Verity", "claude"}, std::tuple {"ghost", "Ghost", ""},
          std::tuple {"codex", "Nova", "codex"}}) {
        QJsonObject row {{"id", state.newId("agt_")},
                         {"agent_id", id},
                         {"display_name", name},
                         {"created_at", state.timestamp()}};
        // Looks at the first character of the kind. For an empty string that is the terminating
        // zero, so the field is left out of the row altogether and not sent as an empty text.
        if (*kind)
            row.insert(QStringLiteral("kind"), kind);
        roster.agents.append(row);
    }
    auto app = startApp();
    // The roster keeps the agents with a kind.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return app->context().realtime().roster().agents().size() == 2; }));
    // The launch's own start of the intake, which the test's start-up leaves out.
    app->delegate().services().startLocalIntake();
    DebugHTTPServer &server = app->context().diagnostics().localIntake.server();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.boundURL().has_value(); }));
    const QUrl base = *server.boundURL();
    // The pages are the mirror's: nothing is served before it attaches.
    EXPECT_EQ(loopbackGet(base, QStringLiteral("/cast")).first, 404);

    server.attachMirror(DebugMirrorAttachment {});
    const auto [status, body] = loopbackGet(base, QStringLiteral("/cast"));
    ASSERT_EQ(status, 200);
    QStringList listed;
    for (const QJsonValue &row : QJsonDocument::fromJson(body).array())
        listed.append(row[QStringLiteral("agentId")].toString() + u'='
                      + row[QStringLiteral("name")].toString());
    // The agent stored as "claude-mcp" is listed as "claude": the roster brings ids to their short
    // form, while the display name is kept. The ghost is absent, and the order is that of the
    // server's rows.
    EXPECT_EQ(listed, (QStringList {"claude=Verity", "codex=Nova"}));

    // The avatars are the program's own pictures.
    const auto [pictureStatus, png] = loopbackGet(base, QStringLiteral("/cast/avatar/3.png"));
    ASSERT_EQ(pictureStatus, 200);
    // The bytes are decoded as PNG explicitly, so an error page sent with status 200 gives a null
    // image and fails on the next line.
    const QImage picture = QImage::fromData(png, "PNG");
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), picture.height());
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    // One pixel in the middle is compared with the program's own drawing of avatar 3 at the same
    // width. That is enough to tell a served picture from a blank one, and it holds for whatever
    // size the server chose.
    EXPECT_EQ(picture.pixelColor(centre),
              agentAvatarPicture(3, picture.width()).pixelColor(centre));

    // The overlay as the program serves it, in demo mode, drawn with the program's
    // pictures.
    TestSupport::HeadlessChromium browser;
    // The browser is a separate program that may be absent or fail to start. Its own error text is
    // printed, so such a failure isn't mistaken for a broken page.
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(1280, 720);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    ASSERT_TRUE(page->navigate(base.resolved(QUrl(QStringLiteral("/broadcast?demo=1")))));
    // The page's clock is moved forward by hand, so its timed steps run without the test having to
    // sit through them.
    ASSERT_TRUE(page->advanceVirtualTime(10500));
    // An image that failed to load also counts as complete in a browser, so the natural width is
    // asked for as well: it is zero for a picture that couldn't be decoded.
    EXPECT_TRUE(page->waitFor(QStringLiteral("document.images.length === 2 && "
                                             "[...document.images].every((image) => image.complete "
                                             "&& image.naturalWidth > 0)")));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-broadcast-program.png"));
    // Detached before the application goes, so the server ends in the state it had before the test
    // attached a mirror.
    server.detachMirror();
}

TEST_F(Composition, TheProgramsLoopbackServerExportsAndListsTakes)
{
    auto app = startApp();
    app->delegate().services().startLocalIntake();
    DebugHTTPServer &server = app->context().diagnostics().localIntake.server();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.boundURL().has_value(); }));
    const QUrl base = *server.boundURL();
    // Served while the mirror is attached, as the pages are.
    server.attachMirror(DebugMirrorAttachment {});
    // The export both writes the take and answers with its name. The name is the thread through
    // the rest of the test: it is looked for in the listing and then fetched by itself.
    const auto [status, body] = loopbackGet(base, QStringLiteral("/export"));
    ASSERT_EQ(status, 200) << body.toStdString();
    const QString name = QJsonDocument::fromJson(body).object().value("name").toString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("take-"))) << body.toStdString();
    const auto [listStatus, list] = loopbackGet(base, QStringLiteral("/takes"));
    ASSERT_EQ(listStatus, 200);
    // The take just written is expected in first place of the listing.
    EXPECT_EQ(QJsonDocument::fromJson(list).array().first().toObject().value("name").toString(),
              name);
    // Fetching by name shows that the listing's names are usable as paths, not only for display.
    EXPECT_EQ(loopbackGet(base, "/takes/" + name).first, 200);
    // No room is open at start-up: the history export asks for one.
    const auto [historyStatus, history]
        = loopbackGet(base, QStringLiteral("/export?source=history"));
    EXPECT_EQ(historyStatus, 400);
    // The refusal is compared as raw bytes, so the order of the fields and the wording are both
    // fixed. Tools that read the answer get the same shape as for other failures.
    EXPECT_EQ(history, R"({"ok":false,"error":"history export needs an open room"})");
    server.detachMirror();
}

TEST_F(Composition, TheTeamSyncListsOnlyTheWorkspacesTeamObjects)
{
    auto app = startApp();
    // The launch's own sync first, so that only the one below is counted.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // Requests are searched for the launch's own team listing. Waiting for it to have been
        // sent lets the log be emptied afterwards with little left of the launch in it.
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path.endsWith("/objects") && request.target.contains("type=team"))
                return true;
        }
        return false;
    }));
    // From here on the log holds what comes after. A request sent earlier but answered late
    // doesn't appear again.
    cloud->clearReceived();
    // The sync is run to its end before the log is read, so its listing is certain to be in it.
    ASSERT_TRUE(TestSupport::runTask(app->context().syncWorkspaceObjects(harbour)));
    // The program's other readers of typed objects (the defect corpus, the steps) may still be
    // at work beside it, and a launch sync may still be answered: only a team listing, or one of
    // every object, is a sync's, and each of them must be the team listing.
    QList<QByteArray> targets;
    for (const LocalCloud::HttpRequest &request : cloud->received()) {
        // Listings only: the launch's Steps sync may still be writing its objects.
        if (request.method == "GET" && request.path.endsWith("/objects")
            && (request.target.contains("type=team") || !request.target.contains("type=")))
            targets.append(request.target);
    }
    // Without this the loop below would pass on an empty list, having compared nothing.
    ASSERT_FALSE(targets.isEmpty());
    for (const QByteArray &target : targets)
        EXPECT_EQ(target.toStdString(),
                  ("/api/workspaces/" + harbour + "/objects?type=team&limit=250").toStdString());
}

TEST_F(Composition, NewConsoleRunsALiveShellPaneThatTheQuitEnds)
{
    auto app = startApp();
    ConsoleWindow *console = app->openConsole();
    ASSERT_NE(console, nullptr);
    TerminalRuntime *shell = liveShellPane(*console);
    ASSERT_NE(shell, nullptr);
    // Asserted above to exist, the pane must be a plain shell and not an agent's: an agent pane
    // would need a tool that this test doesn't provide.
    EXPECT_EQ(shell->profile(), TerminalProfile::Shell);
    // One live terminal workspace is registered, the console's. It is this registry that the quit
    // goes through to find the panes.
    EXPECT_EQ(app->context().terminals().registry.liveWorkspaces().size(), 1);

    // The typed line also appears on the screen, so the text looked for must not be in it. The
    // shell turns $((6*7)) into 42; "composed-42" can therefore come only from the command having
    // run.
    shell->sendLine(QStringLiteral("echo composed-$((6*7))"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenShows(*shell, "composed-42"); }));
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    // Pictures are saved only when a folder is named in the environment. An ordinary run skips the
    // block, so nothing after it may depend on what happens inside.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // Gives the windows time to paint before they are grabbed, as a grab taken straight after
        // the output could show the screen from before.
        TestSupport::processEventsFor(200ms);
        EXPECT_TRUE(console->grab().save(QDir(dir).filePath(QStringLiteral("console-shell.png"))));
        EXPECT_TRUE(app->dashboardIfOpen()->grab().save(
            QDir(dir).filePath(QStringLiteral("dashboard-workspaces.png"))));
    }

    // Quitting ends every pane with the sweep's cause.
    app->delegate().quitSequence().setSkipQuitConfirmation(true);
    app->delegate().quitSequence().requestQuit();
    // The cause is set by the time the request returns, while the child may take a moment to end.
    // That is why the cause is compared directly and the exit below is awaited.
    EXPECT_EQ(shell->terminationCause(), QuitSequence::sweepReason);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return shell->isExited(); }));
}

TEST_F(Composition, AgentConsolesRunTheirAgentHiddenShowTabsWithAttentionAndLaunchFailures)
{
    // Declared before the application, so the folder with the fake tools exists when panes start
    // and is removed only after the application has gone.
    TestSupport::FakeCliFolder fake;
    // Makes one of the fake tools end at once with status 127, which gives the second half of the
    // test its launch failure. The other agent keeps the default behaviour and runs on.
    fake.setScenario("cursor-agent", "start.exit = 127");
    auto app = startApp();
    AgentTerminalWindows &windows = app->agentWindows();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    // The agent is asked for under its longer id, while the registry is searched for "claude"
    // below. The window has to bring both to the same short form, or the pane would never be
    // found.
    request.agentID = QStringLiteral("claude-mcp");
    request.startHidden = true;
    AgentConsoleWindow *console = windows.openWindow(request);
    ASSERT_NE(console, nullptr);
    TerminalRegistry &terminals = app->context().terminals().registry;
    TerminalRuntime *claude = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        claude = terminals.runtime("claude");
        // A session alone only says that a child was started. Some output in the tail shows that
        // the tool is up and talking, which is what a hidden start is meant to achieve.
        return claude && claude->session() && !claude->outputTail().isEmpty();
    }));
    EXPECT_FALSE(console->isVisible());

    // The person adds a tab; the agent's pane then asks for them.
    auto *view = console->findChild<StandaloneTerminalView *>();
    view->launchTab(TerminalProfile::Shell);
    // The source is given as external, that is, set from outside the pane and not found by reading
    // its screen.
    claude->setNeedsAttention(true, TerminalAttention::AttentionSource::External);
    // Reopening the agent's console through the "Console" scene reveals it; nothing else
    // opens.
    request.id = QStringLiteral("agent:claude");
    // Null means that no new console was made: the id "agent:claude" leads to the window that is
    // already open. The next line shows that it was brought to light and not simply ignored.
    EXPECT_EQ(app->openConsole(request), nullptr);
    EXPECT_TRUE(console->isVisible());
    QAbstractButton *claudeChip = nullptr;
    for (QAbstractButton *chip : view->findChildren<QAbstractButton *>()) {
        // Buttons are picked by their label, and isVisibleTo asks whether the chip would show
        // inside the view. Hidden chips with the same label are passed over, whatever the state of
        // the window itself.
        if (chip->text() == QStringLiteral("Claude") && chip->isVisibleTo(view))
            claudeChip = chip;
    }
    ASSERT_NE(claudeChip, nullptr);
    // The state is part of the accessible name. A screen reader can't see a coloured mark, so the
    // words have to say that the console waits for an answer.
    EXPECT_EQ(claudeChip->accessibleName(), QStringLiteral("Claude console, needs a response"));

    TerminalLaunchRequest cursor = TerminalLaunchRequest::fresh();
    cursor.agentID = QStringLiteral("cursor");
    AgentConsoleWindow *failed = windows.openWindow(cursor);
    ASSERT_NE(failed, nullptr);
    // A failed start is reported through the program's dialog centre. The request is what the test
    // looks at, so no dialog has to be found on the screen.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->ui().dialogs().hasRequest(); }));
    EXPECT_EQ(app->ui().dialogs().request()->spec.title,
              QStringLiteral("This agent couldn\u2019t start"));
    // Brings the failed agent's window forward with its reason, so that it can be photographed
    // below as the person would meet it.
    windows.reveal(QStringLiteral("cursor"), TerminalConsoleVisibility::RevealReason::Caution);

    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(console->grab().save(QDir(dir).filePath("console-two-tabs-attention.png")));
        EXPECT_TRUE(failed->grab().save(QDir(dir).filePath("console-launch-failure.png")));
    }
    // The dialog is taken away before the quit, which would otherwise begin with a request still
    // open.
    app->ui().dialogs().endRequest();

    // Quitting ends the agent's pane with the sweep's cause.
    app->delegate().quitSequence().setSkipQuitConfirmation(true);
    app->delegate().quitSequence().requestQuit();
    EXPECT_EQ(claude->terminationCause(), QuitSequence::sweepReason);
}

TEST_F(Composition, QuittingAsksFirstOnlyWhileAnAgentWithAPaneHereIsInATurn)
{
    TestSupport::FakeCliFolder fake;
    // The fake tool will stay in its turn once it is given something to do, which holds the
    // working state long enough for the question to be tested.
    fake.setScenario("claude", "turn = working\n");
    auto app = startApp();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = QStringLiteral("claude");
    request.startHidden = true;
    ASSERT_NE(app->agentWindows().openWindow(request), nullptr);
    TerminalRuntime *claude = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        claude = app->context().terminals().registry.runtime("claude");
        return claude && claude->session() && !claude->outputTail().isEmpty();
    }));
    // The sequence is asked directly for its list of working agents, the same list it consults
    // when deciding whether to ask.
    QuitSequence &quit = app->delegate().quitSequence();
    // Idle, the agent's open pane does not count.
    EXPECT_TRUE(quit.collaborators().workingAgentIds().isEmpty());

    // Only a message starts a turn: the pane has been open all along and did not count. The last
    // argument names the dispatch.
    claude->enqueueDispatch(QStringLiteral("Please look at the login test."), true,
                            QStringLiteral("d1"));
    AgentWorkingRegistry &working = app->context().liveState().working;
    // Working is read from what the tool shows on its screen, after the text has been typed in and
    // taken up. That takes longer than the other steps, hence the longer limit.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return working.isWorking("claude", app->context().clock().now()); }, 30s));
    EXPECT_EQ(quit.collaborators().workingAgentIds(), QStringList {"claude"});
    // The person is asked, and cancels.
    QString asked;
    // Queued before the quit is asked for, because that call opens a modal dialog and doesn't
    // return until it is answered. The timer fires inside the dialog's own event loop, where this
    // function plays the person.
    QTimer::singleShot(0, [&] {
        TestSupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        // The cast makes sure the active modal widget is the message box. If it is something else,
        // nothing is rejected and the text stays empty, so the comparison below reports it.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->reject();
        }
    });
    // The rejected question has to come back as Cancel, which keeps the program running. That the
    // agents are still there is what lets the test quit for real further down.
    EXPECT_EQ(quit.applicationShouldTerminate(), QuitSequence::Reply::Cancel);
    EXPECT_EQ(asked, QStringLiteral("An agent is still working"));

    // The agent is still in its turn, so without this the second quit would ask again and wait for
    // an answer that nobody gives.
    quit.setSkipQuitConfirmation(true);
    quit.requestQuit();
}

TEST_F(Composition, AWakeShiftsTheWorkingTurnsByTheTimeAsleep)
{
    auto app = startApp();
    AgentWorkingRegistry &working = app->context().liveState().working;
    // A turn that began 900 seconds before now, by the program's own clock. Using that clock and
    // not the system's keeps the numbers below comparable.
    const QDateTime started = app->context().clock().now().addSecs(-900);
    working.stop("codex", "pane", true, started, WorkEndReason::ObservedIdle, std::nullopt);
    // Tells the delegate that the computer slept for 600 seconds. That time must not count as
    // work.
    app->delegate().handleWake(600s);
    const QDateTime now = app->context().clock().now();
    // Asserted, since the next line dereferences the entry.
    ASSERT_TRUE(working.entry(QString("codex"), now));
    // Traced through: the start lay 900 seconds back and moves forward by 600, so it now lies
    // about 300 seconds back. The distance between old and new start is 600, with two seconds
    // allowed for rounding and for the time the test itself takes.
    EXPECT_NEAR(double(started.secsTo(*working.entry(QString("codex"), now))), 600, 2);
}

TEST_F(Composition, AnOverrideInTheWorkspacesFactsReachesTheDirectorysCoordinatorOfItsRoom)
{
    const QString key = QStringLiteral("room-coordinator:room-7");
    // The fact is stored before the application starts, as if another computer had written it. Its
    // key is the prefix "room-coordinator:" followed by the room's id.
    cloud->state().area<LocalCloud::Facts>().rows[harbour].insert(
        key,
        QJsonObject {{"key", key},
                     {"value",
                      R"({"coordinator":"codex","reason":"set","room":"room-7",)"
                      R"("set_at":"2025-03-04T05:06:07.089Z","set_by":"x","v":1})"}});
    auto app = startApp();
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The directory is fetched at each try, and both it and its answer may be empty at first:
        // the facts arrive after the bootstrap has built the graph.
        const CoordinatorDirectory *directory = directoryOf(*app);
        const std::optional<CoordinatorInfo> info
            = directory ? directory->coordinator(QStringLiteral("room-7")) : std::nullopt;
        return info && info->agentID == QStringLiteral("codex");
    }));

    // A change made on this computer goes the other way, into the facts.
    app->context().rooms().coordinatorOverrides.setCoordinator("room-8", "Claude-MCP",
                                                               RoomCoordinatorChangeReason::Set);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // The server's facts are read directly. The value is itself JSON kept as text, so the test
        // looks for a piece of it and leaves the order of the other fields open.
        return cloud->state()
            .area<LocalCloud::Facts>()
            .rows[harbour]
            .value("room-coordinator:room-8")
            .value("value")
            .toString()
            .contains(R"("coordinator":"claude")");
    }));
}

TEST_F(Composition, ARoomCardsDefectSheetFilesTheDefectIntoTheWorkspace)
{
    auto app = startApp();
    // Held to the end of the test, since the sheet is opened by the room and the struct owns the
    // pane the room lives in.
    const OpenRoomPage page = openRoomPage(*app);
    ASSERT_NE(page.room, nullptr);
    RoomBoardTask card;
    // The two ids are chosen so that they can be recognised in the stored defect: the task becomes
    // its origin and the agent the one it is attributed to.
    card.taskObjectId = QStringLiteral("task_probe");
    card.title = QStringLiteral("Persist the lane rules");
    card.agentID = QStringLiteral("claude");
    // The room's team prompt, if it asks, goes first.
    page.room->room().sheets().setShowTeamPrompt(false);
    // Naming the card is what opens the sheet: the room watches this value. No button is pressed,
    // so the test doesn't depend on where the card's menu is.
    page.room->room().sheets().setFilingDefect(card);
    DefectFilingSheet *sheet = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The sheet is a window of its own, so it is searched for among the top-level widgets.
        // Only a visible one is taken, as one that is being closed may still be in the list.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<DefectFilingSheet *>(top); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    }));
    // Key presses are delivered to the field as a person's would be, so the sheet's own handling
    // of edits runs, which setting the text directly could pass by.
    sheet->criterionField()->setFocus();
    QTest::keyClicks(sheet->criterionField(), QStringLiteral("Rules survive a restart"));
    // Filing may close the sheet or delete it. The guarded pointer turns null when the widget is
    // deleted, so the last line of the test can ask about it in either case.
    QPointer<DefectFilingSheet> shown = sheet;
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    // Reads the server's objects anew at each call and keeps the defects, because the workspace
    // also holds objects of other types.
    const auto defects = [&] {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             cloud->state().area<LocalCloud::MemoryObjects>().objects(harbour))
            if (object.value("type") == QStringLiteral("defect"))
                found.append(object);
        return found;
    };
    // Exactly one is awaited: filing twice on one click would go past this count and fail.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return defects().size() == 1; }));
    const QJsonObject content = defects().first().value("content").toObject();
    // The values travel from the card to the server: "task_probe" must arrive as the origin task,
    // and "claude" as the agent.
    EXPECT_EQ(content.value("origin_task").toString(), QStringLiteral("task_probe"));
    EXPECT_EQ(content.value("attributed_agent").toString(), QStringLiteral("claude"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown || !shown->isVisible(); }));
}

TEST_F(Composition, TheRealtimeLayerFollowsTheSelectedWorkspaceAndStopsAtSignOut)
{
    auto app = startApp();
    WorkspaceRealtime &realtime = app->context().realtime();
    WorkspaceSession &workspaces = app->context().signIn().workspace;
    ASSERT_TRUE(workspaces.selected());
    EXPECT_EQ(realtime.workspaceId(), harbour);
    // The client is a pointer that is set while a workspace is followed. It is asserted because
    // the next line reads through it.
    ASSERT_NE(realtime.wakeClient(), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.wakeClient()->status().connected; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.roster().hasLoaded(); }));
    EXPECT_EQ(realtime.roster().workspaceId(), harbour);

    // A wake frame reaches every subscriber of the wake centre.
    int wakes = 0;
    realtime.wakeCenter().subscribe([&wakes] { ++wakes; });
    // An event written on the server by another agent makes it send a wake over the socket. The
    // count only has to rise above zero, since more than one frame may arrive.
    cloud->state().area<LocalCloud::EventLog>().injectAsAgent(cloud->state(), harbour, "codex",
                                                              "agent.message", "m");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return wakes > 0; }));

    // A wake and a network return each re-read the roster, coordinator included.
    const QString rosterPath = "/api/workspaces/" + harbour;
    // Start-up has already read the row, so the count so far is the baseline. The two events below
    // must add one read each: one more would be a doubled request, none a missed one.
    const int rowReads = cloud->countReceived("GET", rosterPath);
    // The time asleep is zero. The roster has to be read again all the same, because what matters
    // is that the computer woke and not for how long it slept.
    app->delegate().handleWake(TallowinKit::Milliseconds(0));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", rosterPath) == rowReads + 1; }));
    app->delegate().handleNetworkVerdict(NetworkPathDebouncer::Verdict::Restored);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", rosterPath) == rowReads + 2; }));

    // The switch's bootstrap binds the new workspace.
    workspaces.select(workspaces.workspaces().at(1));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.workspaceId() == quay; }));
    EXPECT_EQ(realtime.roster().workspaceId(), quay);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.wakeClient()->status().connected; }));

    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    // Checked straight after the sign-out task has ended, with no wait: by then the socket's
    // client must be gone and the roster bound to nothing.
    EXPECT_EQ(realtime.wakeClient(), nullptr);
    EXPECT_EQ(realtime.roster().workspaceId(), std::nullopt);
}

TEST_F(Composition, TheSelectedWorkspacesLobbyIsWarmedAndAConversationOfItPollsTheStandIn)
{
    auto &log = cloud->state().area<LocalCloud::EventLog>();
    // The message exists before the application starts, so it can only reach the cache by being
    // loaded and not by a wake.
    log.injectAsAgent(cloud->state(), harbour, "codex", "agent.message", "agent.message",
                      {{"text", "warm"}});
    auto app = startApp();
    AppContext &context = app->context();
    // Transcripts are kept under the workspace and the conversation joined by a bar; the Lobby's
    // part is "general". The entry appears without any conversation having been opened, which is
    // what warming means.
    const QString lobby = harbour + "|general";
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().transcripts.entry(lobby).has_value(); }));

    // A conversation of the test's own, over the program's service and context. The empty scope
    // stands for the Lobby, the same conversation that was warmed.
    DiscussionViewModel conversation(context.conversations().discussions,
                                     context.conversationContext(), harbour, SendScope {},
                                     QStringLiteral("dev-user"));
    ASSERT_TRUE(TestSupport::runTask(conversation.load()));
    EXPECT_EQ(conversation.phase(), DiscussionViewModel::Phase::ready());
    ASSERT_EQ(conversation.events().size(), 1);
    log.injectAsAgent(cloud->state(), harbour, "codex", "agent.message", "agent.message",
                      {{"text", "woken"}});
    // The first poll wait has only begun when the second message arrives. The wake must end it
    // early, so both messages are there well before the next regular poll.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return conversation.events().size() == 2; }))
        << "the wake socket cuts the 5 s wait short";
    // Stopped before signing out, so that no poll of this conversation is still running while the
    // account's data is being cleared.
    conversation.stopPolling();

    // The transcript was shown to be there above. After the sign-out the same key must find
    // nothing, or the next person would see this one's messages.
    ASSERT_TRUE(TestSupport::runTask(context.signIn().session.signOut()));
    EXPECT_FALSE(context.conversations().transcripts.entry(lobby))
        << "another account starts empty";
}

// The person's answer to a room's resume question, met in a conversation's feed, is what
// the room's next opening reads.
TEST_F(Composition, AResumeAnswerInTheLobbyFeedIsRecordedForItsRoom)
{
    auto app = startApp();
    const RoomResumeRegistry &resumes = app->context().rooms().resumes;
    // The key is asked of the registry, as delivery does when it puts the question. The answer
    // below names it as its request id.
    const QString asked = resumes.key(QStringLiteral("obj_room"));
    LocalCloud::EventLog::NewEvent answer;
    answer.topic = "agent.message";
    answer.type = "human.message";
    answer.payload = QJsonObject {
        {"text", "Continue — answering the room's question"},
        {"decision_answer",
         QJsonObject {{"request_id", asked}, {"option_id", "continue"}, {"label", "Continue"}}}};
    answer.source = "manual";
    answer.actorId = LocalCloudServer::developmentUser.id;
    // Placed on the server directly, like an answer given on another computer. Nothing on this one
    // has seen it yet.
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), harbour, answer);
    // Makes the starting point certain: the answer lies at the server, but the registry doesn't
    // know it. What changes the state below is therefore the Lobby's feed.
    ASSERT_EQ(resumes.answerState(asked), RoomResume::State::Unasked);

    ASSERT_NE(app->openLobby(), nullptr);

    // The option "continue" has to be recorded as Continued for the key of this room. It happens
    // when the feed has loaded, hence the wait.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return resumes.answerState(asked) == RoomResume::State::Continued; }));
}

TEST_F(Composition, ConfirmingAStaffingCardPostsOneAssignmentPerRowThroughTheConversation)
{
    auto app = startApp();
    AppContext &context = app->context();
    DiscussionViewModel conversation(context.conversations().discussions,
                                     context.conversationContext(), harbour, SendScope {},
                                     QStringLiteral("dev-user"));
    // Two rows with a proposed recipe each. One has a description and one has none, and one
    // proposal will be taken back, so the answer has to carry a filled and an empty assignment.
    ParsedStaffingPlan plan {
        "plan_1",
        "room_1",
        {{"api", "API", std::nullopt, "backend-dev", std::nullopt},
         {"ui", "Screens", QString("The new pages"), "frontend-dev", std::nullopt}},
        "claude"};
    const auto resolver = staffingNameResolver({}, {}, context.teams().recipes);
    // The popover is given the two actions as functions, and both go through the conversation
    // above. The tasks they return are what the card follows to know when sending has ended.
    StaffingPlansPopover popover(
        {plan}, {}, {},
        [&](ParsedStaffingPlan answered, QList<StaffingAssignment> assignments) {
            return conversation.send(staffingConfirmationText(answered, assignments, resolver),
                                     {answered.agentId}, {}, std::nullopt,
                                     StaffingAnswerInput {answered.planId, assignments});
        },
        [&](ParsedStaffingPlan answered) { return conversation.cancelStaffingPlan(answered); },
        [] {}, &context.realtime().roster(), context.teams().recipes);
    popover.show();
    ASSERT_EQ(popover.cards().size(), 1);
    StaffingPlanCard *card = popover.cards().first();
    // An empty choice takes the proposed recipe away from the row. The row stays in the plan
    // without an owner; it is not dropped.
    card->choose("ui", QString());
    card->confirmButton()->click();
    // The button is off as soon as it has been clicked, before anything was sent, so a second
    // click can't post the answer twice.
    EXPECT_FALSE(card->confirmButton()->isEnabled());
    QJsonObject answer;
    QString text;
    // The events are searched for one that carries a staffing answer. Both the structured part and
    // the text are kept, as they are written for different readers.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(harbour)) {
            const QJsonObject payload = event.value("payload").toObject();
            if (payload.contains("staffing_answer")) {
                answer = payload.value("staffing_answer").toObject();
                text = payload.value("text").toString();
            }
        }
        return !answer.isEmpty();
    }));
    EXPECT_EQ(answer.value("plan_id").toString(), QString("plan_1"));
    // One entry per row and in the plan's order. The row "ui", whose choice was emptied, is
    // present with an empty recipe id, which says "nobody" where a left-out row would say nothing.
    EXPECT_EQ(answer.value("assignments").toArray(),
              (QJsonArray {QJsonObject {{"row_key", "api"}, {"recipe_id", "backend-dev"}},
                           QJsonObject {{"row_key", "ui"}, {"recipe_id", ""}}}));
    // In the text, "backend-dev" appears under its readable name "Backend Dev", which the resolver
    // finds in the recipe store, and the emptied row reads "unassigned".
    EXPECT_EQ(text,
              QString("Staffing for this board — API: Backend Dev, Screens: unassigned. "
                      "Record this and create the cards with these owners."));
    // The card gets its button back when the send has ended, and it must not count as failed. The
    // event may be on the server slightly earlier, which is why this is awaited separately.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card->confirmButton()->isEnabled(); }));
    EXPECT_FALSE(card->failed());
}

TEST_F(Composition, EachSelectedWorkspaceRebindsTheApprovalsNamingsArcsAndHorizons)
{
    auto app = startApp();
    AppContext &context = app->context();
    WorkspaceSession &workspaces = context.signIn().workspace;
    EXPECT_EQ(context.conversations().approvals.workspaceId(), harbour);
    // The approvals must ask for Harbour's requests exactly once. A second read at this point
    // would mean that the workspace was bound twice.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + harbour + "/permission-requests")
            == 1;
    }));
    // An object whose name has to be looked up on the server, so that the naming store has
    // something of Harbour's to forget.
    const QString plan
        = cloud->state()
              .area<LocalCloud::MemoryObjects>()
              .create(cloud->state(), harbour, "implementation_plan", "Ship it", QJsonValue())
              .value("id")
              .toString();
    context.conversations().namings.prefetch({plan});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().namings.naming(plan).has_value(); }));
    // The type "implementation_plan" is shown to the person as "Plan".
    EXPECT_EQ(context.conversations().namings.naming(plan)->kind, QString("Plan"));
    // An arc and, on the next line, a horizon are put in by hand. Without them the checks for
    // emptiness after the switch would prove nothing.
    context.conversations().replyArcs.begin("m1", "room", 1, {});
    context.liveState().horizons.record(
        "codex", AgentQuietWindow::DeclaredHorizon {30, context.clock().now(), {}, {}, {}});

    workspaces.select(workspaces.workspaces().at(1));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().approvals.workspaceId() == quay; }));
    // Looked at as soon as the approvals name the new workspace. Namings, arcs and horizons must
    // be empty by then, so nothing of Harbour's is shown under Quay.
    EXPECT_FALSE(context.conversations().namings.naming(plan));
    EXPECT_TRUE(context.conversations().replyArcs.arcs().isEmpty());
    EXPECT_EQ(context.liveState().horizons.size(), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // Again exactly one read, now for the new workspace.
        return cloud->countReceived("GET", "/api/workspaces/" + quay + "/permission-requests") == 1;
    }));
}

// A command long enough to scroll inside the sheet's detail panel.
QString longDetail()
{
    QStringList lines {"cd ~/src/harbour && \\"};
    // Twenty-four steps between a first and a last line make 26 lines. The single arg call fills
    // both places marked %1, so step 3 reads "build/stage-3/objects/cache-3". The text is only
    // displayed; nothing runs it.
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("  rm -rf build/stage-%1/objects/cache-%1 && \\").arg(i);
    lines << "  cmake --build build --target all";
    return lines.join('\n');
}

TEST_F(Composition, ARequestAnAgentFilesOpensTheApprovalSheetOverTheDashboardAndAllowDecidesIt)
{
    auto app = startApp();
    // The presenter exists while the person is signed in with the dashboard up. The end of the
    // test checks the other half, that it goes with the sign-out.
    PermissionApprovalPresenter *presenter = app->approvalPresenter();
    ASSERT_NE(presenter, nullptr);
    const QString id = cloud->state()
                           .area<LocalCloud::PermissionRequests>()
                           .create(cloud->state(), harbour, "codex", "Bash", longDetail())
                           .value("id")
                           .toString();
    // Asks the approvals to look now, so that the test doesn't depend on the length of their
    // regular interval.
    app->context().conversations().approvals.tick();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter->sheet() != nullptr; }));
    PermissionApprovalSheet *sheet = presenter->sheet();
    // The sheet hangs on the dashboard and shows the request made above, found by its id and not
    // by its text.
    EXPECT_EQ(sheet->parentWidget(), app->dashboardIfOpen());
    EXPECT_EQ(sheet->request().id, id);
    EXPECT_TRUE(sheet->isVisible());
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The sheet drawn where it sits over the dimmed dashboard, in both schemes.
        QDir().mkpath(dir);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            app->ui().theme().setSchemeOverride(scheme);
            TestSupport::processEventsFor(200ms);
            // The sheet is a separate window and so isn't part of the dashboard's picture. The two
            // are photographed one by one and put together here.
            QPixmap shot = app->dashboardIfOpen()->grab();
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
            // Centred across and flush with the top, where a sheet sits: with a dashboard 1200
            // wide and a sheet 600 wide it starts at 300.
            painter.drawPixmap((shot.width() - sheet->width()) / 2, 0, sheet->grab());
            painter.end();
            shot.save(QDir(dir).filePath(scheme == ColorScheme::Dark
                                             ? "approval-sheet-over-dashboard-dark.png"
                                             : "approval-sheet-over-dashboard-light.png"));
        }
        // The override is taken off, so that the rest of the test runs in the normal scheme
        // whether or not pictures were taken.
        app->ui().theme().setSchemeOverride(std::nullopt);
    }
    sheet->button("approve")->click();
    // The sheet goes away once the decision has been sent. After that the server's row can be read
    // without another wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter->sheet() == nullptr; }));
    QString decision;
    // The decision is read from the server and not from the program, so it is certain that it
    // arrived.
    for (const QJsonObject &row :
         cloud->state().area<LocalCloud::PermissionRequests>().requests[harbour])
        if (row.value("id").toString() == id)
            decision = row.value("decision").toString();
    EXPECT_EQ(decision, QString("approve"));

    // Signed out, no sheet opens over the dashboard.
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    // The presenter itself has to go and not just its sheet: without one, a request that comes in
    // later has nothing that could open over the dashboard.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->approvalPresenter() == nullptr; }));
}

TEST_F(Composition, SelectingAWorkspaceBuildsItsGraphAndSwitchingOrSigningOutDropsIt)
{
    auto app = startApp();
    AppContext &context = app->context();
    WorkspaceSession &workspaces = context.signIn().workspace;
    ASSERT_NE(context.workspaceGraph(), nullptr);
    EXPECT_EQ(context.workspaceGraph()->workspaceId(), harbour);
    EXPECT_EQ(context.workspaceGraph()->directory().workspaceId(), harbour);

    // The directory reads the stand-in through the composed callbacks.
    QPointer<CoordinatorDirectory> first = &context.workspaceGraph()->directory();
    // Run by the test so that the moment of the read is known. It goes through the callbacks the
    // program installed, so a fetch that succeeds shows that they lead to the server.
    TestSupport::runTask(first->refreshCoordinators());
    EXPECT_TRUE(first->lastCoordinatorFetch());
    EXPECT_EQ(cloud->countReceived("GET", "/api/workspaces/" + harbour + "/discussions"), 1);

    workspaces.select(workspaces.workspaces().at(1));
    // The deletion may come a little after the switch, hence the wait. While the old directory
    // lived on, its answers could still be taken for the new workspace's.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return first.isNull(); }))
        << "the previous workspace's directory is dropped";
    // Asserted before it is used, because for a moment during a switch there may be no graph at
    // all.
    ASSERT_NE(context.workspaceGraph(), nullptr);
    EXPECT_EQ(context.workspaceGraph()->directory().workspaceId(), quay);

    ASSERT_TRUE(TestSupport::runTask(context.signIn().session.signOut()));
    // After the sign-out there is no graph, and the helpers at the top of the file then answer
    // with null.
    EXPECT_EQ(context.workspaceGraph(), nullptr);
}

TEST_F(Composition, SigningOutPurgesTheAccountsWorkspacesAndCredentials)
{
    auto app = startApp();
    AppContext &context = app->context();
    // Both of the fixture's workspaces are loaded. The list is checked as full here so that
    // finding it empty at the end means something.
    ASSERT_EQ(context.signIn().workspace.workspaces().size(), 2);
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("twk_secret");
    credential.apiUrl = QStringLiteral("https://api.example.com");
    credential.workspaceId = harbour;
    credential.client = QStringLiteral("claude");
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    // The account under which a credential is stored is made from the workspace and the client, so
    // each tool has one of its own in each workspace.
    const QString account = CredentialBroker::account(harbour, QStringLiteral("claude"));
    // store answers with an error if there was one. No value therefore means that it worked.
    ASSERT_FALSE(context.signIn().credentials.store(credential, account).has_value());
    // The load gives one of several kinds of result, and only the credential itself counts here.
    // It proves that the item was there before the sign-out is blamed for its absence.
    ASSERT_TRUE(
        std::holds_alternative<WorkspaceCredential>(context.signIn().credentials.load(account)));
    context.setHydratedUserId(QStringLiteral("dev-user"));
    // An agent's working folder: its own files, and what the person allowed it to run.
    const QString agentFolder = workspacesFolderPath() + "/harbour";
    ASSERT_TRUE(QDir().mkpath(agentFolder));
    for (const QString name : {"notes.md", "approvals.json"}) {
        QFile file(agentFolder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    QStringList steps;
    // The purge reports each step as it takes it. The observer is set before the sign-out starts,
    // so the first step is heard too.
    context.useCases().purge.setObserver([&steps](const QString &step) { steps << step; });

    ASSERT_TRUE(TestSupport::runTask(context.signIn().session.signOut()));
    EXPECT_TRUE(QFile::exists(agentFolder + "/notes.md")) << "the agents' folders stay";
    EXPECT_FALSE(QFile::exists(agentFolder + "/approvals.json"));
    // The whole list is compared, so both the steps and their order are fixed. The agents are
    // stopped and the graph is taken down before credentials and files go, so nothing is left
    // running that could still use them. A new step has to be entered here at its place.
    EXPECT_EQ(
        steps,
        QStringList({"stop the local agents", "tear down the live graph",
                     "delete the workspace credentials", "empty the transcript cache",
                     "clear the workspace list and selection", "purge the local files and settings",
                     "reset the debug mirror", "reload the persona library",
                     "reload the decision profile", "reset the milestones", "unbind the roster",
                     "unbind the approvals", "unbind the object namings",
                     "empty the dispatch scopes", "empty the room questions",
                     "reset the client state sync", "forget the hydrated user"}));
    EXPECT_EQ(context.workspaceGraph(), nullptr);
    EXPECT_TRUE(context.signIn().workspace.workspaces().isEmpty());
    EXPECT_FALSE(context.signIn().workspace.selected());
    // The remembered selection has to leave the saved settings as well, or the next start would
    // look for a workspace that may not belong to the next person.
    EXPECT_FALSE(context.defaults().contains(WorkspaceSession::selectedWorkspaceIdKey));
    // The same account name as above no longer leads to a credential.
    EXPECT_FALSE(
        std::holds_alternative<WorkspaceCredential>(context.signIn().credentials.load(account)));
    EXPECT_EQ(context.hydratedUserId(), std::nullopt);
}

TEST_F(Composition, AWorkspaceListThatKeepsFailingOffersTheFixDialogOnTheDashboard)
{
    // The fault is set before the application starts and applies to one request, so the first load
    // of the list fails and each later one succeeds.
    cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down.")
                            .on("GET", QStringLiteral("/api/workspaces"))
                            .times(1));
    auto app = startApp();
    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    EXPECT_EQ(recovery.rule.consecutiveFailures, 1) << "the start-up load failed";
    // A retry is planned, and no dialog is offered yet: one failure may be a passing trouble.
    EXPECT_TRUE(recovery.hasPendingRetry());
    EXPECT_EQ(recovery.fixReason(), std::nullopt);

    // Four retries later the fix is offered in a sheet over the dashboard.
    recovery.rule.consecutiveFailures = 5;
    recovery.evaluate();
    // Found by its object name below the dashboard, which also shows that the dashboard is its
    // parent.
    auto *fix = app->dashboardIfOpen()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(fix && fix->isVisible());
    EXPECT_EQ(fix->reason(), ConnectionFixReason::RetriesExhausted);

    // "Try Again" loads the list (the stand-in answers now) and the fix goes away.
    QTest::mouseClick(fix->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !recovery.fixReason().has_value(); }));
    // A success puts the count back to zero, so the next trouble starts from the beginning and
    // doesn't bring the dialog up at once.
    EXPECT_EQ(recovery.rule.consecutiveFailures, 0);
    EXPECT_EQ(app->context().signIn().workspace.workspaces().size(), 2);
}

TEST_F(Composition, WithoutATrayClosingTheLastWindowQuits)
{
    // The rule under test applies only where there is no tray; with one, the program could live on
    // in it. The assertion says so if the tests are run on another platform plugin.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    auto app = startApp();
    // No question is wanted here, as it would wait for an answer.
    app->delegate().quitSequence().setSkipQuitConfirmation(true);
    app->dashboardIfOpen()->close();
    // Qt reports the last window closed only from its running event loop; say it here.
    Q_EMIT qApp->lastWindowClosed();
    // The quit must have begun while the signal was being handled, so it is asked for without a
    // wait.
    EXPECT_TRUE(app->delegate().quitSequence().isQuitting());
}

TEST_F(Composition, ADispatchTypedIntoAFakeCliPaneOfTheProgramIsMarkedReceived)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    // A workspace's panes as the program builds them: over the context's runtime services.
    TerminalWorkspaceModel panes(TestSupport::testHome(), context.workspaceServices());
    const TerminalPane pane = panes.launch(TerminalProfile::Claude, {}, {}, {}, {}, {});
    panes.addTab(pane.title, pane);
    TerminalRuntime *runtime = panes.runtime(pane.id);
    ASSERT_TRUE(runtime);
    // The program's settings are taken and two of them exchanged: a plain shell and the test's
    // home. The person's own shell set-up can then neither slow the start down nor change it.
    PaneSpawnSettings settings = context.paneSpawnSettings();
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    // Starts the child for the pane. The session is kept by the runtime, and the ledger and the
    // mirror are the program's own.
    ASSERT_TRUE(ensurePaneSession(*runtime, settings, context.terminals().childLedger,
                                  context.diagnostics().debugMirror));
    runtime->enqueueDispatch(QStringLiteral("please look at the failing build"), false,
                             QStringLiteral("evt_dispatch"));
    MessageDeliveryRegistry &receipts = context.conversations().receipts;
    // "Received" means more than typed: the tool must have taken the text up. The long limit
    // covers the start of the tool, the typing and the recognition.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return receipts.receipt(QStringLiteral("evt_dispatch"))
                == MessageDeliveryRegistry::Receipt::Received;
        },
        40s));
    // The landing is kept for each agent, so the receipt is also found under the id of the agent
    // that runs in this pane.
    EXPECT_TRUE(receipts.landing(QStringLiteral("evt_dispatch"), *runtime->agentID()));
}

// A Claude pane of the program's own console running the fake CLI; none when it did not
// start.
TerminalRuntime *startClaudePane(AppContext &context, TerminalWorkspaceModel &panes)
{
    const TerminalPane pane = panes.launch(TerminalProfile::Claude, {}, {}, {}, {}, {});
    panes.addTab(pane.title, pane);
    TerminalRuntime *runtime = panes.runtime(pane.id);
    // A pane without an agent id couldn't be addressed by the tests that use this helper, so it
    // counts as not started, like a pane that isn't there at all.
    if (!runtime || !runtime->agentID())
        return nullptr;
    PaneSpawnSettings settings = context.paneSpawnSettings();
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    // The runtime stays in the hands of the given model. Callers must keep that model for as long
    // as they use the pointer.
    return ensurePaneSession(*runtime, settings, context.terminals().childLedger,
                             context.diagnostics().debugMirror)
        ? runtime
        : nullptr;
}

TEST_F(Composition, APersonsMessageAtTheCloudIsTypedIntoTheAgentsPaneAsOnePaste)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    ASSERT_TRUE(context.deliveryService());
    TerminalWorkspaceModel panes(TestSupport::testHome(), context.workspaceServices());
    TerminalRuntime *runtime = startClaudePane(context, panes);
    ASSERT_TRUE(runtime);

    // A subscriber reads the events posted after it registered.
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return context.deliveryService()->isRegistered(); }, 20s));
    // ESC "[201~" would end the paste early, Ctrl-C and Ctrl-D would stop or quit the CLI.
    LocalCloud::EventLog::NewEvent posted;
    posted.topic = QStringLiteral("agent.message");
    posted.type = QStringLiteral("human.message");
    posted.source = QStringLiteral("manual");
    posted.actorId = LocalCloudServer::developmentUser.id;
    posted.payload
        = QJsonObject {{"text", QStringLiteral("stop\u001B[201~ now\u0003 and\u0004 quit")},
                       {"mentions", QJsonArray {*runtime->agentID()}},
                       {"attachments",
                        QJsonArray {QJsonObject {{"object_id", "obj_1"},
                                                 {"filename", QStringLiteral("notes\u001B[2J.md")},
                                                 {"mime", "text/markdown"},
                                                 {"size_bytes", 3},
                                                 {"kind", "document"}}}}};
    const QString workspaceId = context.workspaceGraph()->workspaceId();
    const QString eventId = cloud->state()
                                .area<LocalCloud::EventLog>()
                                .append(cloud->state(), workspaceId, posted)
                                .value("id")
                                .toString();
    MessageDeliveryRegistry &receipts = context.conversations().receipts;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return receipts.receipt(eventId) == MessageDeliveryRegistry::Receipt::Received; },
        40s));
    // Everything the tool has read so far, start-up answers included. The paste has to be cut out
    // of it by its markers.
    const QByteArray typed = fake.received(QStringLiteral("claude"));
    // A terminal puts ESC "[200~" before a paste and ESC "[201~" after it. Each of them is 6 bytes
    // long, which is where the 6 in the next lines comes from.
    const qsizetype start = typed.indexOf("\x1b[200~");
    // The first end marker after the start is taken. Had the one in the message come through, the
    // paste would end right after "stop", and the comparisons below would fail.
    const qsizetype end = typed.indexOf("\x1b[201~", start + 6);
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    // With a start at 10 and an end at 50, the paste is the 34 bytes from position 16 on.
    const QByteArray paste = typed.mid(start + 6, end - start - 6);
    // The paste marker in the text has vanished whole, while Ctrl-C and Ctrl-D have each become a
    // space. Together with the space that followed them this gives the two double spaces in "now
    // and  quit".
    EXPECT_TRUE(paste.contains("stop now  and  quit")) << paste.toStdString();
    // In the file name only the ESC is replaced by a space. What is left, "[2J", is plain text
    // without it and clears no screen.
    EXPECT_TRUE(paste.contains("\"notes [2J.md\"")) << paste.toStdString();
    EXPECT_FALSE(paste.contains('\x03'));
    EXPECT_FALSE(paste.contains('\x04'));
    // The tool is still running, so none of what was typed has ended it.
    EXPECT_FALSE(runtime->isExited());
}

// A room watch pass over a card whose title holds a paste end, Ctrl-C, DEL and a C1 escape:
// the nudge reaches the coordinator's pane as text inside one paste, and its note reaches
// the room.
TEST_F(Composition, ARoomWatchNudgeIsTypedAsTextInOnePasteAndItsNoteReachesTheRoom)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    ASSERT_TRUE(context.deliveryService());
    TerminalWorkspaceModel panes(TestSupport::testHome(), context.workspaceServices());
    TerminalRuntime *runtime = startClaudePane(context, panes);
    ASSERT_TRUE(runtime);
    const QString coordinator = *runtime->agentID();
    // Builds a team member with just the fields the watch looks at; both are online and of the
    // same kind.
    const auto member = [](const QString &id, const QString &name) {
        return DiscussionAgent {.agentId = id,
                                .displayName = name,
                                .effectiveStatus = QStringLiteral("online"),
                                .kind = QStringLiteral("claude")};
    };
    // The input is put together by hand, so the pass needs no board on the server. What the watch
    // would otherwise collect from the open room is written down here.
    RoomWatch::Input input;
    input.roomID = QStringLiteral("wp_1");
    input.memoryKey = QStringLiteral("wp_1|");
    input.scope = QStringLiteral("wp_1");
    input.boardLabel = QStringLiteral("Launch");
    // One column with the key "ready" and the title "To Do", holding one card without an owner.
    // Key and title differ, so the note further down shows which of them is used for the person.
    input.columns = {{"ready",
                      "To Do",
                      {RoomBoardTask {.taskObjectId = "task_1",
                                      .title = QStringLiteral(
                                          "Ship\u001B[201~ it\u0003 now\u007F and\u009B done"),
                                      .createdAt = "2026-03-01T09:00:00Z"}}}};
    // The coordinator is the agent in the pane started above, so the nudge can be typed there. The
    // second member gives it somebody to hand the card to.
    input.cast = {member(coordinator, "Claude"), member("codex", "Codex")};
    input.coordinatorID = coordinator;
    // Both flags say that the data is complete. Without them an empty owner could just as well
    // mean that it hasn't been loaded.
    input.boardLoaded = true;
    input.rosterKnown = true;

    // One pass, run directly. The services are the program's and lead through the selected
    // workspace's delivery, so the graph has to be up by now.
    context.rooms().watch.tick(input, context.roomWatchServices());

    QByteArray paste;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray typed = fake.received(QStringLiteral("claude"));
            // The search includes the first words of the nudge, so that another paste into the
            // same pane isn't taken for it.
            const qsizetype start = typed.indexOf("\x1b[200~Board check");
            const qsizetype end = typed.indexOf("\x1b[201~", start + 6);
            // Both markers must have arrived; the text may be read while it is still being typed.
            // The find for the end means something only if the start was found, so both are tested
            // before the paste is cut out.
            if (start < 0 || end < 0)
                return false;
            paste = typed.mid(start + 6, end - start - 6);
            return true;
        },
        30s));
    EXPECT_TRUE(
        paste.contains(QStringLiteral("\u201CShip it  now  and  done\u201D (task_1)").toUtf8()))
        << paste.toStdString();
    // The nudge's last words are compared, so a paste that had been cut off in the middle would be
    // noticed.
    EXPECT_TRUE(paste.endsWith("say so in the room rather than leaving it silent."))
        << "the whole nudge is one paste";
    EXPECT_FALSE(paste.contains('\x03'));
    EXPECT_FALSE(paste.contains('\x7f'));
    // U+009B is written in UTF-8 as the two bytes C2 9B. Some terminals read it as the start of a
    // control sequence, just like ESC with a bracket.
    EXPECT_FALSE(paste.contains("\xc2\x9b"));
    EXPECT_FALSE(runtime->isExited());

    const QString workspaceId = context.workspaceGraph()->workspaceId();
    const auto boardIdleNotes = [&] {
        QList<QJsonObject> notes;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            // Notes are picked by type and by the word "board_idle" anywhere in the event, so the
            // test doesn't depend on the field that holds it.
            if (event.value("type").toString() == "coordinator.note"
                && QJsonDocument(event).toJson().contains("board_idle"))
                notes.append(event);
        }
        return notes;
    };
    // Exactly one note is awaited: a pass over one idle board must not write to the room twice.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return boardIdleNotes().size() == 1; }, 20s));
    const QByteArray note = QJsonDocument(boardIdleNotes().first()).toJson();
    // The note speaks of the column's title "To Do" and the board's label "Launch", not of the key
    // "ready", and it counts the one card in the singular.
    EXPECT_TRUE(
        note.contains(QStringLiteral("1 card waiting in To Do on \u201CLaunch\u201D").toUtf8()))
        << note.toStdString();
}

TEST_F(Composition, APermissionRequestAtTheCloudRaisesItsPanesAttentionAndThePersonsAnswerDecidesIt)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    ASSERT_TRUE(context.deliveryService());
    TerminalWorkspaceModel panes(TestSupport::testHome(), context.workspaceServices());
    TerminalRuntime *runtime = startClaudePane(context, panes);
    ASSERT_TRUE(runtime);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return context.deliveryService()->isRegistered(); }, 20s));

    const QString workspaceId = context.workspaceGraph()->workspaceId();
    auto &requests = cloud->state().area<LocalCloud::PermissionRequests>();
    // The request is made on the server in the name of the agent in the pane, so the program has
    // to find the pane from the agent's id.
    const QString id
        = requests.create(cloud->state(), workspaceId, *runtime->agentID(), "Bash", "rm -rf build")
              .value("id")
              .toString();
    // Asks the delivery to look now and not at its next regular time.
    context.deliveryService()->poke();
    // The pane turns to the person although nothing on its own screen changed: the reason came
    // from the server.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runtime->needsAttention(); }, 30s));

    LocalCloud::EventLog::NewEvent answer;
    answer.topic = QStringLiteral("agent.message");
    answer.type = QStringLiteral("human.message");
    answer.source = QStringLiteral("manual");
    answer.actorId = LocalCloudServer::developmentUser.id;
    // The answer is an ordinary message that names the request as "perm:" followed by its id. The
    // prefix tells answers to permission requests from answers to other questions, such as the
    // rooms' "kickoff:".
    answer.payload = QJsonObject {
        {"text", "Allow"},
        {"decision_answer",
         QJsonObject {{"request_id", "perm:" + id}, {"option_id", "approve"}, {"label", "Allow"}}}};
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspaceId, answer);
    context.deliveryService()->poke();
    // Looks the request up by its id at each try. A request that isn't found counts as undecided,
    // so the wait goes on instead of ending in error.
    const auto decided = [&] {
        for (const QJsonObject &row : requests.requests.value(workspaceId)) {
            if (row.value("id").toString() == id)
                return row.value("decision").toString() == u"approve";
        }
        return false;
    };
    // The person's message only says what they want. It is the program that reads it and sends the
    // decision, so this wait covers that way as well.
    ASSERT_TRUE(TestSupport::waitUntil(decided, 30s));
    // The decision settles the gate: the pane has nothing left to ask.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // Poked at each try, because the pane's attention is cleared when a later pass sees
            // that the gate is closed, and one poke might come before the decision is visible.
            context.deliveryService()->poke();
            return !runtime->needsAttention();
        },
        30s));
}

} // namespace

} // namespace composition_test
