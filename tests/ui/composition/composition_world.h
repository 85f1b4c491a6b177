/*
 * Checks that the collaborators the program fills in late are really there, by running the real
 * program and asking it. A table of rows goes to expectFilled, which makes a fresh application, a
 * started one, or both, according to the scopes in the table, and runs each row's probe on the
 * matching one. The free functions are the probes' way in: they walk from the application through
 * the selected workspace's graph, or through its chrome to a screen, and give null, nullopt or
 * false when a step is absent. The fixture must have its cloud running before either kind of
 * application is made.
 */
#pragma once

// The program's own composition as its slot tables and scenarios reach it: the fixture that
// starts the program against the local stand-in, a slot row, and the probes' ways into the
// selected workspace's graph and screens. Each table lists the slots filled after their owner is
// made (at sign-in, at workspace selection, or when the shell joins the areas); a slot its owner
// is given when it is made is a constructor argument, which the compiler checks.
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
#include "program_test.h"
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
#include "ui/shell/first_run_screens.h"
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

#include <gtest/gtest.h>

#include <typeinfo>
#include <variant>
#include <vector>

#include <algorithm>

// The composition tests' shared parts: test programs compile several files as one unit.
namespace composition_world {

using namespace std::chrono_literals;
using LocalCloud::LocalCloudServer;

// Picks the application a row is probed on. Application rows see only what is filled without
// starting the program, so a slot that needs a selected workspace belongs under Workspace; under
// Application the graph helpers would have nothing to reach.
enum class Scope {
    // A freshly made application, configured as a release is (with hosted sign-in).
    Application,
    // A started application, signed in, with a selected workspace and its live graph.
    Workspace
};
// One collaborator slot: its name, the application it is probed on, and the probe that answers
// "filled".
struct CompositionSlot
{
    // Printed when the probe fails, and unique within a table whatever the scope. Only the pointer
    // is kept, so it has to outlive the row, as a string literal does.
    const char *name;
    Scope scope;
    // True means filled. A probe reports a missing step on the way as false rather than
    // dereferencing it, for example by returning directoryOf(app) != nullptr, so that one empty
    // slot fails its own row and the remaining rows still run.
    std::function<bool(TallowinApp &)> probe;
};

// Tells a real implementation from a base class that merely stands in its place. For a polymorphic
// Instance, typeid looks at the object's run-time type: a Derived seen through a Base reference
// gives true, a plain Base gives false. Base has to be named by the caller, while Instance is
// deduced. Without a virtual function in Instance, typeid would compare the static types only and
// say nothing about the object.
template<typename Base, typename Instance> inline bool isOwnImplementation(const Instance &instance)
{
    return typeid(instance) != typeid(Base);
}

// The selected workspace's coordinator directory, none without a selection.
inline const CoordinatorDirectory *directoryOf(TallowinApp &app)
{
    WorkspaceGraph *graph = app.context().workspaceGraph();
    // The address of an object the graph hands out by reference, so the pointer is borrowed and
    // must not be kept beyond the graph, for instance across a change of workspace.
    return graph ? &graph->directory() : nullptr;
}

// The selected workspace's delivery service, none without a selection.
inline AgentDeliveryService *deliveryOf(TallowinApp &app)
{
    WorkspaceGraph *graph = app.context().workspaceGraph();
    // Null has two causes here, no graph or a graph without a delivery service, and callers treat
    // both alike.
    return graph ? graph->deliveryService() : nullptr;
}

// What the selected workspace's observation reads of the application, none without one.
inline std::optional<CoordinatorObservationShared> observationSharedOf(TallowinApp &app)
{
    AgentDeliveryService *service = deliveryOf(app);
    // The service exposes its observation through a more general type, and the collaborators are
    // reachable only on the concrete one. The pointer form of dynamic_cast gives null for any
    // other implementation, which then ends as nullopt instead of an exception.
    const auto *observation = service
        ? dynamic_cast<WorkspaceCoordinatorObservation *>(&service->observation())
        : nullptr;
    // The optional holds its own copy of the shared part, so the caller can read it without
    // holding on to the service.
    return observation ? std::optional(observation->collaborators().shared) : std::nullopt;
}

// Whether the selected workspace's in-app responder has the collaborator.
inline bool responderHas(TallowinApp &app,
                         const std::function<bool(const WorkspaceAgentResponder::Services &)> &test)
{
    WorkspaceGraph *graph = app.context().workspaceGraph();
    // Responders are checked separately from the graph because a graph can exist without them.
    WorkspaceResponders *responders = graph ? graph->responders() : nullptr;
    // The test runs only once the responders are known to exist, so the callback may use its
    // argument without a check. An absent responder gives the same false as an empty slot.
    return responders && test(responders->responder().services());
}

// Whether the selected workspace's delivery service has the collaborator.
inline bool deliveryHas(TallowinApp &app,
                        const std::function<bool(const AgentDeliveryService::Dependencies &)> &test)
{
    const AgentDeliveryService *service = deliveryOf(app);
    // As with the responder, no service means false and the callback is not called. The callback
    // sees the dependencies the service holds now, so the answer includes whatever was filled
    // after the service was made.
    return service && test(service->dependencies());
}

// The selected workspace's coordinator dispatch monitor, none without a selection.
inline CoordinatorDispatchMonitor *dispatchMonitorOf(TallowinApp &app)
{
    WorkspaceGraph *graph = app.context().workspaceGraph();
    // Unlike the delivery service, the monitor comes by reference, so null here means only that
    // there is no graph.
    return graph ? &graph->dispatchMonitor() : nullptr;
}

// Whether the monitor's ladder lines go somewhere other than its own dispatch-log writer.
inline bool ladderLogIsProvided(const CoordinatorDispatchMonitor &monitor)
{
    using Writer
        = void (*)(const std::optional<QString> &, const std::optional<QString> &, const QString &);
    // target gives a non-null pointer only when the stored callable has exactly this type. Writer
    // therefore has to match the signature of writeLadderLine, and the monitor has to store the
    // plain function: wrapped in a lambda, the default writer would give null here and pass for a
    // provided one.
    const Writer *writer = monitor.ladderLog().target<Writer>();
    // Two examples: with &writeLadderLine stored, writer is set and equal, so the result is false;
    // with a lambda stored, writer is null, so the result is true.
    return !(writer && *writer == &CoordinatorDispatchMonitor::writeLadderLine);
}

// The Rooms destination's page for a room of the selected workspace, shown, with the pane that
// holds it; no room without a selection.
struct OpenRoomPage
{
    // Owns the whole widget tree, the room's page included.
    std::unique_ptr<QWidget> detail;
    // Borrowed from the tree under detail, so it is good only while detail lives. Null when the
    // page did not come up.
    RoomInteriorView *room = nullptr;
};
inline OpenRoomPage openRoomPage(TallowinApp &app);

// The detail pane of a destination for the selected workspace; none without a selection.
inline std::unique_ptr<QWidget> detailFor(TallowinApp &app, AppDestination destination)
{
    const std::optional<QString> workspace = app.context().selectedWorkspaceId();
    if (!workspace)
        return nullptr;
    // The application's own chrome and router build the pane, so a probe sees the collaborators
    // the program itself passes on. The widget comes back owned by the caller and not yet shown.
    return std::unique_ptr<QWidget>(
        app.chrome().makeDetail(destination, *workspace, app.router(), nullptr));
}

inline OpenRoomPage openRoomPage(TallowinApp &app)
{
    // Only detail is set here; room keeps its null default, which is what the early return below
    // hands back.
    OpenRoomPage page {detailFor(app, AppDestination::Work)};
    auto *shell = page.detail ? page.detail->findChild<RoomsShellView *>() : nullptr;
    if (!shell)
        return page;
    page.detail->show();
    // The room is opened through the shared navigation state, not by a click. The shell answers by
    // changing its page, possibly after further events, hence the wait that follows.
    app.context().rooms().nav.setSelection(RoomSelection::room(QStringLiteral("wp_probe")));
    TestSupport::waitUntil([&] { return qobject_cast<RoomInteriorView *>(shell->roomPage()); });
    // Read again after the wait, since the lambda's result is not kept. The cast gives null if the
    // shell shows some other kind of page.
    auto *room = qobject_cast<RoomInteriorView *>(shell->roomPage());
    // The page can exist before its rules runner has its postInChat hook, and a probe run in
    // between would find that slot empty. The wait is skipped without a room because its lambda
    // dereferences it.
    if (room)
        TestSupport::waitUntil(
            [&] { return room->room().rulesRunner().executor().postInChat.isInstalled(); });
    page.room = room;
    return page;
}

// The object pane pushed for an object of the selected workspace; none without a selection.
inline std::unique_ptr<QWidget> pushedObjectPane(TallowinApp &app, const QString &objectId)
{
    const std::optional<QString> workspace = app.context().selectedWorkspaceId();
    if (!workspace)
        return nullptr;
    // The route carries the object's id as given; nothing here checks that such an object exists.
    return std::unique_ptr<QWidget>(app.chrome().makePushedPage(
        DashboardRoute::objectDetail(objectId), *workspace, app.router(), nullptr));
}

class Composition : public TestSupport::ProgramTest
{
protected:
    void SetUp() override
    {
        // A fatal failure inside startCloud would only leave that function. This macro leaves
        // SetUp as well, so the lines below do not use a cloud that failed to start.
        ASSERT_NO_FATAL_FAILURE(startCloud({.welcome = Welcome::Ahead}));
        harbour = ws;
        // A second workspace owned by the same development user. The id is the one the server
        // assigns, so tests use this field rather than a literal.
        quay = cloud->state()
                   .createWorkspace(QStringLiteral("Quay"), QStringLiteral("quay"),
                                    LocalCloudServer::developmentUser.id)
                   .id;
    }

    // The program made, not started, signing in through the stand-in's hosted sign-in, on
    // keyring items of its own.
    std::unique_ptr<TallowinApp> makeHostedApp()
    {
        AppContext::Environment environment {
            TestSupport::applicationInfoWith(
                {{ApplicationInfo::apiBaseURLKey, cloud->baseUrl().toString()},
                 {ApplicationInfo::clerkPublishableKeyKey, cloud->publishableKey()}}),
            TestSupport::testHome() + QStringLiteral("/defaults.conf"), keyringSchema};
        return std::make_unique<TallowinApp>(AppContext::makeDefault(std::move(environment)),
                                             nullptr, QStringList {QStringLiteral("tallowin")});
    }

    // The program with its dashboard up and its first start-up run finished, on keyring items of
    // its own (the purge removes every credential it can reach).
    TallowinApp *startApp()
    {
        startProgram({.ownKeyring = true});
        // An EXPECT because GoogleTest's ASSERT macros work only in functions that return void.
        EXPECT_TRUE(app);
        // The fixture's app member keeps ownership; callers must not delete the result.
        return app.get();
    }

    // The id of the workspace in ws once the cloud is up; empty until SetUp has got that far.
    QString harbour;
    QString quay;

    // Every row's probe answers "filled" on the application of its scope; a name is listed once.
    void expectFilled(const std::vector<CompositionSlot> &slots)
    {
        // Names are compared over the whole table before any probe runs, so the same name under
        // both scopes also counts as a duplicate. A duplicate fails the test but does not stop the
        // probes.
        QSet<QString> names;
        for (const CompositionSlot &slot : slots) {
            EXPECT_FALSE(names.contains(slot.name)) << "listed twice: " << slot.name;
            names.insert(slot.name);
        }
        // The parameter app hides the fixture's member of that name, so the probes run on the
        // application passed in. The name slots compiles only with Qt's keyword macros off, as Qt
        // otherwise defines it as a macro that expands to nothing.
        const auto check = [&slots](TallowinApp &app, Scope scope) {
            for (const CompositionSlot &slot : slots) {
                // An EXPECT, so one run names every empty slot of the scope instead of stopping at
                // the first.
                if (slot.scope == scope)
                    EXPECT_TRUE(slot.probe(app)) << "empty: " << slot.name;
            }
        };
        // Saves making an application nobody probes: a table with only Workspace rows never builds
        // the hosted one, and an empty table builds neither.
        const auto inScope = [&slots](Scope scope) {
            return std::ranges::any_of(
                slots, [scope](const CompositionSlot &s) { return s.scope == scope; });
        };
        if (inScope(Scope::Application)) {
            // Lives only within this block, so it is destroyed before the started application is
            // made below.
            auto hosted = makeHostedApp();
            check(*hosted, Scope::Application);
        }
        if (inScope(Scope::Workspace)) {
            // A borrowed pointer: the started application stays with the fixture, so a test can go
            // on using it after this returns.
            auto started = startApp();
            check(*started, Scope::Workspace);
        }
    }
};

} // namespace composition_world
