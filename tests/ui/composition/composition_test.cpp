// The program's own composition, not doubles, as a person meets it: the console's live shell pane,
// the realtime layer following the selected workspace, the identity purge, and the quit ending
// every pane. The slots each area fills after construction are in the `*_slots_test.cpp` tables.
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
#include "composition_world.h"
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
#include "quit_to_the_end.h"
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
#include <QUuid>

#include <gtest/gtest.h>

#include <typeinfo>
#include <variant>
#include <vector>

// The file's own namespace: test programs compile several files as one unit.
namespace composition_test {

using namespace composition_world;

namespace {

// The console window's shell pane: its runtime once the child runs.
TerminalRuntime *liveShellPane(ConsoleWindow &window)
{
    // The view is looked up by type among the window's children, so the window must already have
    // built it. A window without one gives null, which callers assert on before they touch the
    // runtime.
    auto *view = window.findChild<StandaloneTerminalView *>();
    if (!view)
        return nullptr;
    // Captured by reference and set anew on each try, because the runtime and its child come up
    // some time after the window. If the wait runs out, the failure is recorded by the EXPECT and
    // the last runtime seen is still returned, so a non-null result alone does not prove that the
    // child runs.
    TerminalRuntime *shell = nullptr;
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        // An empty list leaves `shell` null and the wait goes on; otherwise the first runtime is
        // taken. A console with several tabs would give its first one here.
        const auto runtimes = view->model()->runtimes();
        shell = runtimes.isEmpty() ? nullptr : runtimes.first();
        return shell && shell->session() && shell->session()->isRunning();
    }));
    return shell;
}

// Reads the rows on the screen at this moment, so callers poll it. The rows are joined with line
// breaks before the search: a text that wraps over two rows is not found, and callers look for
// short ones. Without a session the answer is false.
bool screenShows(TerminalRuntime &runtime, const QString &text)
{
    return runtime.session() && runtime.session()->visibleRows().join('\n').contains(text);
}

// The cloud's library is replaced before the program starts, so the launch's own fetch meets it.
// The test then reads the result from two places: the library store, which holds version and
// revisions, and the recipe store, which holds the built-ins.
TEST_F(Composition, TheStartUpTakesTheServedPersonaLibraryAsTheLibrarysBuiltIns)
{
    // A real built-in is copied and given another id, so the recipe is complete enough to encode
    // and decode, yet can't be mistaken for one the program ships with.
    AgentRecipe served = bundledPersonas().first();
    served.id = QStringLiteral("served-one");
    served.origin = AgentRecipe::Origin::Bundled;
    cloud->state().area<LocalCloud::PersonaCatalog>().library
        = QJsonObject {{"version", "9"},
                       {"personas", QJsonArray {encodeAgentRecipe(served)}},
                       {"revisions", QJsonObject {{"served-one", 2}}}};
    // Started only after the served library is in place; the other way round the launch could
    // fetch the cloud's former catalogue.
    auto app = startApp();
    PersonaLibraryStore &library = app->context().teams().personaLibrary;
    // The version is the sign that the served library was taken in. The recipes and revisions are
    // read right after it without another wait, so the program must have them in place by the time
    // the version reads 9.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return library.version() == "9"; }));
    // Compared as a whole list: the one served recipe replaces the built-ins the program came
    // with. Merging the two sets would leave more than one entry and fail here.
    EXPECT_EQ(app->context().teams().recipes.bundled(), QList<AgentRecipe>({served}));
    EXPECT_EQ(library.seenRevisions(), (PersonaLibraryStore::Revisions {{"served-one", 2}}));
}

// One GET at the program's loopback server: the status code and the body.
QPair<int, QByteArray> loopbackGet(const QUrl &base, const QString &path)
{
    // Declared before the reply and so destroyed after it. Qt makes the manager the parent of its
    // replies; in the opposite order the manager would delete the reply first and the unique
    // pointer would delete it again.
    QNetworkAccessManager network;
    // Resolving lets `path` carry a query as well: "/export?source=history" keeps the server's
    // host and port and replaces its path and query.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(base.resolved(QUrl(path)))));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    // An error status such as 404 still comes back with its body. When no HTTP answer arrived at
    // all the attribute is invalid and turns into 0, so callers see a status that matches none of
    // those they expect.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// Goes from the outside in: a room is made at the cloud, selected in the program, and a page is
// posted over HTTP to the program's intake. The event the intake answers with is then looked up in
// the cloud's log and must name that room.
TEST_F(Composition, AnAgentsPageSentToTheProgramsIntakeLandsInTheOpenRoom)
{
    auto app = startApp();
    AppContext &context = app->context();
    // A service of the test's own over the program's signed-in client, so the room exists at the
    // cloud under the same account without any screen being opened.
    APIWorkPackagesService rooms(context.signIn().api, harbour);
    // The result has two layers, the task's and the creation's. Both are asserted before the id is
    // read through them.
    const auto created
        = TestSupport::runTask(rooms.create({.objective = "Show", .name = "Gallery"}));
    ASSERT_TRUE(created && *created);
    const QString room = (*created)->id;
    // The posted body names no room. The selection is the only link between the page and this
    // room, so it must be set before the request goes out.
    context.rooms().nav.setSelection(RoomSelection::room(room));
    app->delegate().services().startLocalIntake();
    LocalArtifactIntake &intake = context.diagnostics().localIntake;
    // The address is known only once the server listens, which happens after the start call
    // returns. Reading it at once could find it empty, and the request below dereferences it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return intake.serverURL().has_value(); }));

    QNetworkAccessManager network;
    QNetworkRequest request(intake.serverURL()->resolved(QUrl("/artifacts")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Accept", "application/json");
    // The token is read from the running intake, not written down, so it belongs to this start of
    // the program. "page" is the title the page goes by and "filename" its file; the event below
    // carries both under its own keys.
    const QByteArray body = QJsonDocument(QJsonObject {{"token", intake.token()},
                                                       {"filename", "page.html"},
                                                       {"content", "<p>hi</p>"},
                                                       {"page", "Hello"}})
                                .toJson(QJsonDocument::Compact);
    // Owned here and declared after `network`, so that it goes first at the end of the test, as in
    // `loopbackGet`.
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply->isFinished(); }));
    const QByteArray answer = reply->readAll();
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
        << answer.toStdString();
    // The answer's id picks out the one event this request caused. The log may hold others for the
    // same workspace, so taking the newest would not be enough.
    const QString eventId = QJsonDocument::fromJson(answer)["event_id"].toString();

    // Stays an empty object when no event has the id. The expectations below then fail on empty
    // values, without a separate check for a missing event.
    QJsonObject posted;
    for (const QJsonObject &event : cloud->state().area<LocalCloud::EventLog>().events(harbour))
        if (event.value("id").toString() == eventId)
            posted = event;
    EXPECT_EQ(posted.value("subject_object_id").toString(), room);
    // The whole object is compared, so a further key would fail too. The request's "page" arrives
    // as "page_title", and the page's content is not part of "page_send".
    EXPECT_EQ(posted.value("payload").toObject().value("page_send").toObject(),
              (QJsonObject {{"filename", "page.html"}, {"page_title", "Hello"}}));
    // Receiving a page must not move the person elsewhere: the room selected before the post is
    // still the one selected.
    EXPECT_EQ(context.rooms().nav.selection(), RoomSelection::room(room));
}

// The roster is written at the cloud before the launch, read by the program, and served again by
// its loopback server once a mirror is attached. The test follows the same agents through JSON, a
// picture and the overlay page in a real browser.
TEST_F(Composition, WithAMirrorAttachedTheLoopbackCastListsTheSelectedWorkspacesRoster)
{
    LocalCloud::CloudState &state = cloud->state();
    // A reference into the cloud's state, so the rows appended below are what the program's first
    // roster read returns.
    auto &roster = state.area<LocalCloud::Roster>().workspaces[harbour];
    // Three agents for two expected entries: the middle one has an empty kind. The first has the
    // id "claude-mcp", which tells the listed id apart from the raw one.
    for (const auto &[id, name, kind] :
         {std::tuple {"claude-mcp", "Verity", "claude"}, std::tuple {"ghost", "Ghost", ""},
          std::tuple {"codex", "Nova", "codex"}}) {
        QJsonObject row {{"id", state.newId("agt_")},
                         {"agent_id", id},
                         {"display_name", name},
                         {"created_at", state.timestamp()}};
        // Tests the first character, not the pointer: for "" that is the terminating zero, so the
        // ghost's row has no "kind" key at all. The other two get theirs.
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
    // The intake's server is also the one that serves the mirror's pages, so one bound address
    // does for the cast, its pictures and the overlay.
    DebugHTTPServer &server = app->context().diagnostics().localIntake.server();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.boundURL().has_value(); }));
    const QUrl base = *server.boundURL();
    // The pages are the mirror's: nothing is served before it attaches.
    EXPECT_EQ(loopbackGet(base, QStringLiteral("/cast")).first, 404);

    // An attachment with nothing filled in is enough here: the cast comes from the program's
    // roster and not from what the attachment brings.
    server.attachMirror(DebugMirrorAttachment {});
    const auto [status, body] = loopbackGet(base, QStringLiteral("/cast"));
    ASSERT_EQ(status, 200);
    // Each row is folded into one "id=name" text, so that ids, names, their pairing and their
    // order are checked by a single comparison.
    QStringList listed;
    for (const QJsonValue &row : QJsonDocument::fromJson(body).array())
        listed.append(row[QStringLiteral("agentId")].toString() + u'='
                      + row[QStringLiteral("name")].toString());
    // Of the three rows put at the cloud, "claude-mcp" with the name Verity is listed as "claude",
    // "ghost" is gone for want of a kind, and "codex" is unchanged.
    EXPECT_EQ(listed, (QStringList {"claude=Verity", "codex=Nova"}));

    // The avatars are the program's own pictures.
    const auto [pictureStatus, png] = loopbackGet(base, QStringLiteral("/cast/avatar/3.png"));
    ASSERT_EQ(pictureStatus, 200);
    // The format is given, so bytes in another image format would not load and the picture would
    // be null.
    const QImage picture = QImage::fromData(png, "PNG");
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.width(), picture.height());
    // One pixel in the middle is compared instead of the whole image. The expected picture is
    // drawn at the served width and with the same index, 3, as in the path, so the two centres are
    // the same spot.
    const QPoint centre(picture.width() / 2, picture.height() / 2);
    EXPECT_EQ(picture.pixelColor(centre),
              agentAvatarPicture(3, picture.width()).pixelColor(centre));

    // The overlay as the program serves it, in demo mode, drawn with the program's
    // pictures.
    TestSupport::HeadlessChromium browser;
    // The browser is a separate process that may fail to start. Its own error text goes into the
    // failure, since nothing else here would tell why.
    ASSERT_TRUE(browser.isRunning()) << browser.startError().toStdString();
    auto page = browser.openPage(1280, 720);
    ASSERT_TRUE(page) << browser.startError().toStdString();
    ASSERT_TRUE(page->navigate(base.resolved(QUrl(QStringLiteral("/broadcast?demo=1")))));
    // The page's clock is moved on instead of waited for, so the point the demo reaches does not
    // hang on the speed of the machine.
    ASSERT_TRUE(page->advanceVirtualTime(10500));
    // All three conditions are needed. `every` is true of an empty list, hence the count;
    // `complete` is also true of an image that failed to load, and only a natural width above 0
    // shows that there are pixels.
    EXPECT_TRUE(page->waitFor(QStringLiteral("document.images.length === 2 && "
                                             "[...document.images].every((image) => image.complete "
                                             "&& image.naturalWidth > 0)")));
    TestSupport::saveScreenshot(page->screenshot(), QStringLiteral("a-broadcast-program.png"));
    server.detachMirror();
}

// Exports a take over HTTP, then finds the same take through the list and by its name. A history
// export without an open room is the refused case.
TEST_F(Composition, TheProgramsLoopbackServerExportsAndListsTakes)
{
    auto app = startApp();
    app->delegate().services().startLocalIntake();
    DebugHTTPServer &server = app->context().diagnostics().localIntake.server();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server.boundURL().has_value(); }));
    const QUrl base = *server.boundURL();
    // Served while the mirror is attached, as the pages are.
    server.attachMirror(DebugMirrorAttachment {});
    const auto [status, body] = loopbackGet(base, QStringLiteral("/export"));
    ASSERT_EQ(status, 200) << body.toStdString();
    // The server picks the name, so the test checks only its beginning and uses the rest as given:
    // it is the key for the two reads that follow.
    const QString name = QJsonDocument::fromJson(body).object().value("name").toString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("take-"))) << body.toStdString();
    const auto [listStatus, list] = loopbackGet(base, QStringLiteral("/takes"));
    ASSERT_EQ(listStatus, 200);
    // The new take is the first row of the list. An empty list would give an empty name here and
    // fail the comparison.
    EXPECT_EQ(QJsonDocument::fromJson(list).array().first().toObject().value("name").toString(),
              name);
    EXPECT_EQ(loopbackGet(base, "/takes/" + name).first, 200);
    // No room is open at start-up: the history export asks for one.
    const auto [historyStatus, history]
        = loopbackGet(base, QStringLiteral("/export?source=history"));
    // The refusal is a 400 and not an empty take. The body is compared byte for byte, so the order
    // of its keys and the lack of spaces count too.
    EXPECT_EQ(historyStatus, 400);
    EXPECT_EQ(history, R"({"ok":false,"error":"history export needs an open room"})");
    server.detachMirror();
}

// Watches the requests that reach the cloud instead of the program's state, because the point is
// what the sync asks for: one bounded listing of team objects and not the whole workspace.
TEST_F(Composition, TheTeamSyncListsOnlyTheWorkspacesTeamObjects)
{
    auto app = startApp();
    // The launch's own sync first, so that only the one below is counted.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // `path` ends before the query and `target` includes it, so the kind of listing is
        // recognised by the first and its filter by the second.
        for (const LocalCloud::HttpRequest &request : cloud->received()) {
            if (request.path.endsWith("/objects") && request.target.contains("type=team"))
                return true;
        }
        return false;
    }));
    // Clears the requests only once the launch's team listing has been seen. Without that wait it
    // could arrive later and be taken for the one below, even if the sync asked for nothing.
    cloud->clearReceived();
    ASSERT_TRUE(TestSupport::runTask(app->context().syncWorkspaceObjects(harbour)));
    // The program's other readers of typed objects (the defect corpus, the steps) may still be
    // at work beside it, and a launch sync may still be answered: only a team listing, or one of
    // every object, is a sync's, and each of them must be the team listing.
    QList<QByteArray> targets;
    // A listing with "type=defect" has "type=" but not "type=team" and is passed over. One with no
    // "type=" would fetch every object, so it is kept and then fails the comparison below.
    for (const LocalCloud::HttpRequest &request : cloud->received()) {
        // Listings only: the launch's Steps sync may still be writing its objects.
        if (request.method == "GET" && request.path.endsWith("/objects")
            && (request.target.contains("type=team") || !request.target.contains("type=")))
            targets.append(request.target);
    }
    // Without this an empty list would let the loop below pass with nothing checked.
    ASSERT_FALSE(targets.isEmpty());
    for (const QByteArray &target : targets)
        EXPECT_EQ(target.toStdString(),
                  ("/api/workspaces/" + harbour + "/objects?type=team&limit=250").toStdString());
}

// Opens a console as the person does, types into its shell, reads the answer off the screen and
// then quits, with the same child process watched all the way.
TEST_F(Composition, NewConsoleRunsALiveShellPaneThatTheQuitEnds)
{
    auto app = startApp();
    ConsoleWindow *console = app->openConsole();
    ASSERT_NE(console, nullptr);
    TerminalRuntime *shell = liveShellPane(*console);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->profile(), TerminalProfile::Shell);
    // The console's is the only live terminal workspace; the dashboard window that is open beside
    // it adds none.
    EXPECT_EQ(app->context().terminals().registry.liveWorkspaces().size(), 1);

    // The shell must do the sum. The typed line shows on the screen as "composed-$((6*7))", so
    // "composed-42" can come only from a shell that ran the command, not from the echo of the
    // typing.
    shell->sendLine(QStringLiteral("echo composed-$((6*7))"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenShows(*shell, "composed-42"); }));
    // Pictures are saved only when this variable names a folder; otherwise the whole block is
    // skipped and the test proves the same things.
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // Gives the windows time to lay out and paint what has just changed before they are
        // grabbed.
        TestSupport::processEventsFor(200ms);
        EXPECT_TRUE(console->grab().save(QDir(dir).filePath(QStringLiteral("console-shell.png"))));
        EXPECT_TRUE(app->dashboardIfOpen()->grab().save(
            QDir(dir).filePath(QStringLiteral("dashboard-workspaces.png"))));
    }

    // Quitting ends every pane with the sweep's cause.
    EXPECT_TRUE(TestSupport::quitToTheEnd(app->delegate().quitSequence(), [&] {
        // Checked inside the quit and not after it, while the pane's runtime is still there to be
        // read. The cause must be set already when this runs, but the child's exit takes its time
        // and is waited for.
        EXPECT_EQ(shell->terminationCause(), QuitSequence::sweepReason);
        EXPECT_TRUE(TestSupport::waitUntil([&] { return shell->isExited(); }));
    }));
}

// Two agents with fake CLIs take the two roads: Claude starts in a hidden window and later asks
// for the person, Cursor's command fails at once. The first must stay out of sight until it is
// opened, the second must say that it failed.
TEST_F(Composition, AgentConsolesRunTheirAgentHiddenShowTabsWithAttentionAndLaunchFailures)
{
    // Made before the program, so that its commands are there when panes are launched, and
    // destroyed after it, so that they do not vanish under running ones.
    TestSupport::FakeCliFolder fake;
    // The fake command ends at once with 127, the status a shell gives when it can't find a
    // command. This is what makes the second window a failed launch.
    fake.setScenario("cursor-agent", "start.exit = 127");
    auto app = startApp();
    AgentTerminalWindows &windows = app->agentWindows();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    // The id has the "-mcp" ending, yet the runtime is looked up below as "claude": the window
    // must settle on the short id, or the wait for the runtime would run out.
    request.agentID = QStringLiteral("claude-mcp");
    request.startHidden = true;
    AgentConsoleWindow *console = windows.openWindow(request);
    ASSERT_NE(console, nullptr);
    TerminalRegistry &terminals = app->context().terminals().registry;
    TerminalRuntime *claude = nullptr;
    // The registry is asked again on each try, since the runtime is entered some time after the
    // window is made. Output in the tail shows that the agent's command really ran, not merely
    // that a session exists.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        claude = terminals.runtime("claude");
        return claude && claude->session() && !claude->reading().outputTail().isEmpty();
    }));
    // The window exists and its agent has printed, yet nothing is shown. Checking before that
    // point could pass only because nothing had happened yet.
    EXPECT_FALSE(console->isVisible());

    // The person adds a tab; the agent's pane then asks for them.
    auto *view = console->findChild<StandaloneTerminalView *>();
    view->launchTab(TerminalProfile::Shell);
    // Attention is raised by hand as coming from outside the pane, so the test does not depend on
    // the fake CLI printing a question.
    claude->reading().setNeedsAttention(true, TerminalAttention::AttentionSource::External);
    // Reopening the agent's console through the "Console" scene reveals it; nothing else
    // opens.
    request.id = QStringLiteral("agent:claude");
    // Null here is the expected answer: the id names an agent's console that already exists, so
    // that window is shown and no plain console is made.
    EXPECT_EQ(app->openConsole(request), nullptr);
    EXPECT_TRUE(console->isVisible());
    QAbstractButton *claudeChip = nullptr;
    // The chip is found by its text. Visibility is asked relative to the view, so buttons hidden
    // inside it are left out.
    for (QAbstractButton *chip : view->findChildren<QAbstractButton *>()) {
        if (chip->text() == QStringLiteral("Claude") && chip->isVisibleTo(view))
            claudeChip = chip;
    }
    ASSERT_NE(claudeChip, nullptr);
    // The need for a response is put into words in the accessible name, while the chip's own text
    // stays "Claude".
    EXPECT_EQ(claudeChip->accessibleName(), QStringLiteral("Claude console, needs a response"));

    TerminalLaunchRequest cursor = TerminalLaunchRequest::fresh();
    cursor.agentID = QStringLiteral("cursor");
    // A window comes back even for the agent that can't start. The failure arrives later as a
    // dialogue request, so it is waited for and not read from the return value.
    AgentConsoleWindow *failed = windows.openWindow(cursor);
    ASSERT_NE(failed, nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->ui().dialogs().hasRequest(); }));
    EXPECT_EQ(app->ui().dialogs().request()->spec.title,
              QStringLiteral("This agent couldn\u2019t start"));
    windows.reveal(QStringLiteral("cursor"), TerminalConsoleVisibility::RevealReason::Caution);

    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        TestSupport::processEventsFor(300ms);
        EXPECT_TRUE(console->grab().save(QDir(dir).filePath("console-two-tabs-attention.png")));
        EXPECT_TRUE(failed->grab().save(QDir(dir).filePath("console-launch-failure.png")));
    }
    // Puts the failure dialogue away before the quit begins, so the quit does not run with a
    // question still open.
    app->ui().dialogs().endRequest();

    // Quitting ends the agent's pane with the sweep's cause.
    EXPECT_TRUE(TestSupport::quitToTheEnd(app->delegate().quitSequence(), [&] {
        EXPECT_EQ(claude->terminationCause(), QuitSequence::sweepReason);
    }));
}

// The same open pane is judged twice: idle, it does not hold up the quit, and in a turn it does.
// The question is then cancelled, which must leave the sequence ready for a second quit.
TEST_F(Composition, QuittingAsksFirstOnlyWhileAnAgentWithAPaneHereIsInATurn)
{
    TestSupport::FakeCliFolder fake;
    // With this scenario the fake CLI stays in its turn once it is given work, which leaves time
    // to ask for the quit while the agent is busy.
    fake.setScenario("claude", "turn = working\n");
    auto app = startApp();
    TerminalLaunchRequest request = TerminalLaunchRequest::fresh();
    request.agentID = QStringLiteral("claude");
    request.startHidden = true;
    ASSERT_NE(app->agentWindows().openWindow(request), nullptr);
    TerminalRuntime *claude = nullptr;
    // Waits for the CLI's first output, so that the idle check below is about a pane that is up
    // and not about one still starting.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        claude = app->context().terminals().registry.runtime("claude");
        return claude && claude->session() && !claude->reading().outputTail().isEmpty();
    }));
    QuitSequence &quit = app->delegate().quitSequence();
    // Idle, the agent's open pane does not count.
    EXPECT_TRUE(quit.collaborators().workingAgentIds().isEmpty());

    // A dispatch puts the agent into a turn; an open pane alone does not. It goes through the
    // pane's queue, so the turn begins some time later.
    claude->enqueueDispatch(QStringLiteral("Please look at the login test."), true,
                            QStringLiteral("d1"));
    // Whether an agent works depends on the moment asked about, so the program's own clock is read
    // anew on each try.
    AgentWorkingRegistry &working = app->context().liveState().working;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return working.isWorking("claude", app->context().clock().now()); }, 30s));
    EXPECT_EQ(quit.collaborators().workingAgentIds(), QStringList {"claude"});
    // The person is asked, and cancels.
    QString asked;
    // Queued before the quit is asked for, because that call does not return until the question is
    // answered. The timer fires in the box's own event loop; it may also fire just before the box
    // is up, hence the wait inside.
    QTimer::singleShot(0, [&] {
        TestSupport::waitUntil([] { return QApplication::activeModalWidget() != nullptr; });
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The text is read before the box is rejected, as the box may be gone afterwards. If
            // no box came up, `asked` stays empty and the comparison below fails.
            asked = box->text();
            box->reject();
        }
    });
    // Cancel means that nothing has been shut down yet: the pane and its agent go on.
    EXPECT_EQ(quit.applicationShouldTerminate(), QuitSequence::Reply::Cancel);
    EXPECT_EQ(asked, QStringLiteral("An agent is still working"));

    // The cancelled attempt must leave nothing behind that blocks a later one; this quit runs to
    // its end.
    EXPECT_TRUE(TestSupport::quitToTheEnd(quit));
}

// A turn's age should count the time awake. The test records a turn with a known start, reports a
// wake with the time asleep, and measures how far the start has moved.
TEST_F(Composition, AWakeShiftsTheWorkingTurnsByTheTimeAsleep)
{
    auto app = startApp();
    AgentWorkingRegistry &working = app->context().liveState().working;
    // The turn starts 900 s ago by the program's clock, longer ago than the 600 s of sleep, so the
    // moved start still lies in the past.
    const QDateTime started = app->context().clock().now().addSecs(-900);
    working.stop("codex", "pane", true, started, WorkEndReason::ObservedIdle, std::nullopt);
    app->delegate().handleWake(600s);
    const QDateTime now = app->context().clock().now();
    // Asserted before it is dereferenced below: the entry must survive the wake, not just be
    // moved.
    ASSERT_TRUE(working.entry(QString("codex"), now));
    // The start was 900 s ago and is moved on by 600 s, so the entry now begins about 300 s ago
    // and the distance from the old start is 600. The tolerance of 2 s takes up rounding to whole
    // seconds.
    EXPECT_NEAR(double(started.secsTo(*working.entry(QString("codex"), now))), 600, 2);
}

// Covers both directions of the same fact: one written at the cloud before the launch must show in
// the directory, and one set in the program must show at the cloud.
TEST_F(Composition, AnOverrideInTheWorkspacesFactsReachesTheDirectorysCoordinatorOfItsRoom)
{
    const QString key = QStringLiteral("room-coordinator:room-7");
    // "value" holds JSON as a text, not as a nested object; the pieces of the literal join into
    // that one text. The check at the end of the test looks inside the same field, again as text.
    cloud->state().area<LocalCloud::Facts>().put(
        harbour, key,
        QJsonObject {{"key", key},
                     {"value",
                      R"({"coordinator":"codex","reason":"set","room":"room-7",)"
                      R"("set_at":"2025-03-04T05:06:07.089Z","set_by":"x","v":1})"}});
    auto app = startApp();
    // The directory may not exist yet, and it may not know the room yet. Both count as "not yet"
    // and are tried again, so a null directory is never dereferenced.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const CoordinatorDirectory *directory = directoryOf(*app);
        const std::optional<CoordinatorInfo> info
            = directory ? directory->coordinator(QStringLiteral("room-7")) : std::nullopt;
        return info && info->agentID == QStringLiteral("codex");
    }));

    // A change made on this computer goes the other way, into the facts.
    app->context().rooms().coordinatorOverrides.setCoordinator("room-8", "Claude-MCP",
                                                               RoomCoordinatorChangeReason::Set);
    // "Claude-MCP" went in and "claude" must come out, so the id is brought to its short,
    // lower-case form before it is written. While the fact is absent the empty object gives an
    // empty text, which simply does not match.
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return cloud->state()
            .area<LocalCloud::Facts>()
            .find(harbour, "room-coordinator:room-8")
            .value_or(QJsonObject())
            .value("value")
            .toString()
            .contains(R"("coordinator":"claude")");
    }));
}

// Opens a real room page, hands it a card and files a defect with key presses and a click. The
// proof is the object at the cloud, followed by the sheet's going away.
TEST_F(Composition, ARoomCardsDefectSheetFilesTheDefectIntoTheWorkspace)
{
    auto app = startApp();
    const OpenRoomPage page = openRoomPage(*app);
    ASSERT_NE(page.room, nullptr);
    // The card is made up here and is on no board. Its id and agent are the two values that must
    // come back in the defect's content.
    RoomBoardTask::Fields card;
    card.taskObjectId = QStringLiteral("task_probe");
    card.title = QStringLiteral("Persist the lane rules");
    card.agentID = QStringLiteral("claude");
    // The room's team prompt, if it asks, goes first.
    page.room->room().sheets().setShowTeamPrompt(false);
    // Sets the state of the room's sheets; the sheet itself comes up as a result, so it is waited
    // for.
    page.room->room().sheets().setFilingDefect(card);
    DefectFilingSheet *sheet = nullptr;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        // The sheet is a window of its own and is looked for among the application's top-level
        // widgets. The visibility check leaves out one that was made but is not shown.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<DefectFilingSheet *>(top); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    }));
    sheet->criterionField()->setFocus();
    // The criterion is typed before the button is clicked, as a person would do it, so the sheet
    // has an answer to file.
    QTest::keyClicks(sheet->criterionField(), QStringLiteral("Rules survive a restart"));
    // The sheet may be deleted once it has filed. The guarded pointer then turns null, whereas
    // `sheet` would point at freed memory in the last wait.
    QPointer<DefectFilingSheet> shown = sheet;
    QTest::mouseClick(sheet->fileButton(), Qt::LeftButton);
    // Reads the cloud anew at each call and picks out the defects, because the workspace can hold
    // objects of other types as well.
    const auto defects = [&] {
        QList<QJsonObject> found;
        for (const QJsonObject &object :
             cloud->state().area<LocalCloud::MemoryObjects>().objects(harbour))
            if (object.value("type") == QStringLiteral("defect"))
                found.append(object);
        return found;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return defects().size() == 1; }));
    // "origin_task" is the card's id and "attributed_agent" the card's agent: the sheet takes both
    // from the card, as nothing was typed for them.
    const QJsonObject content = defects().first().value("content").toObject();
    EXPECT_EQ(content.value("origin_task").toString(), QStringLiteral("task_probe"));
    EXPECT_EQ(content.value("attributed_agent").toString(), QStringLiteral("claude"));
    // Either end is accepted: the sheet deleted, or still there but hidden.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !shown || !shown->isVisible(); }));
}

// Follows one realtime layer through a workspace's life: bound at the start, woken, re-read, moved
// to another workspace, and unbound at sign-out.
TEST_F(Composition, TheRealtimeLayerFollowsTheSelectedWorkspaceAndStopsAtSignOut)
{
    auto app = startApp();
    WorkspaceRealtime &realtime = app->context().realtime();
    WorkspaceSession &workspaces = app->context().signIn().workspace;
    // Not waited for: the start-up has a workspace selected before it hands the program over, and
    // the layer is bound to it by then.
    ASSERT_TRUE(workspaces.selected());
    EXPECT_EQ(realtime.workspaceId(), harbour);
    ASSERT_NE(realtime.wakeClient(), nullptr);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.wakeClient()->status().connected; }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.roster().hasLoaded(); }));
    EXPECT_EQ(realtime.roster().workspaceId(), harbour);

    // A wake frame reaches every subscriber of the wake centre.
    int wakes = 0;
    realtime.wakeCenter().subscribe([&wakes] { ++wakes; });
    // The event is put straight into the cloud's log as if the agent had posted it, so the program
    // can hear of it only through the wake socket.
    cloud->state().area<LocalCloud::EventLog>().injectAsAgent(cloud->state(), harbour, "codex",
                                                              "agent.message", "m");
    EXPECT_TRUE(TestSupport::waitUntil([&] { return wakes > 0; }));

    // A wake and a network return each re-read the roster, coordinator included.
    const QString rosterPath = "/api/workspaces/" + harbour;
    // The count so far is the baseline, since the launch has read this path itself. With N reads
    // before, the wake must make it N+1 and the network's return N+2; waiting for each before the
    // next keeps the two reads apart.
    const int rowReads = cloud->countReceived("GET", rosterPath);
    // A sleep of no length: the roster is to be read again on any wake, however short the sleep
    // was.
    app->delegate().handleWake(TallowinKit::Milliseconds(0));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", rosterPath) == rowReads + 1; }));
    app->delegate().handleNetworkVerdict(NetworkPathDebouncer::Verdict::Restored);
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cloud->countReceived("GET", rosterPath) == rowReads + 2; }));

    // The switch's bootstrap binds the new workspace.
    workspaces.select(workspaces.workspaces().at(1));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.workspaceId() == quay; }));
    // Read straight after the wait, so the roster must move to the new workspace together with the
    // layer and not trail behind it.
    EXPECT_EQ(realtime.roster().workspaceId(), quay);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return realtime.wakeClient()->status().connected; }));

    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    // The client is gone, not just disconnected, and the roster has no workspace. Nothing is
    // waited for, so both must be done when the sign-out's task ends.
    EXPECT_EQ(realtime.wakeClient(), nullptr);
    EXPECT_EQ(realtime.roster().workspaceId(), std::nullopt);
}

// The first message is at the cloud before the launch, so the warmed lobby has something to hold.
// A conversation opened afterwards loads it and must then pick up a second message by itself.
TEST_F(Composition, TheSelectedWorkspacesLobbyIsWarmedAndAConversationOfItPollsTheStandIn)
{
    auto &log = cloud->state().area<LocalCloud::EventLog>();
    log.injectAsAgent(cloud->state(), harbour, "codex", "agent.message", "agent.message",
                      {{"text", "warm"}});
    auto app = startApp();
    AppContext &context = app->context();
    // The transcript cache's key: the workspace's id, a bar and the lobby's name.
    const QString lobby = harbour + "|general";
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().transcripts.entry(lobby).has_value(); }));

    // Built by the test over the program's own services, so that loading and polling go the way of
    // a real screen without one being open.
    DiscussionViewModel conversation(context.conversations().discussions,
                                     context.conversationContext(), harbour, SendScope {},
                                     QStringLiteral("dev-user"));
    ASSERT_TRUE(TestSupport::runTask(conversation.load()));
    EXPECT_EQ(conversation.phase(), DiscussionViewModel::Phase::ready());
    // Only the "warm" message is there. The count matters, as the next wait takes the step from 1
    // to 2 as the arrival of the "woken" one.
    ASSERT_EQ(conversation.events().size(), 1);
    log.injectAsAgent(cloud->state(), harbour, "codex", "agent.message", "agent.message",
                      {{"text", "woken"}});
    EXPECT_TRUE(TestSupport::waitUntil([&] { return conversation.events().size() == 2; }))
        << "the wake socket cuts the 5 s wait short";
    // The conversation is the test's and outlives the sign-out below, so its polling is ended
    // while the account is still signed in.
    conversation.stopPolling();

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
    // The registry makes the key from the room's id. The same key goes into the answer's
    // "request_id", and that is what ties the answer to this room.
    const QString asked = resumes.key(QStringLiteral("obj_room"));
    // Made up as a person's message and not an agent's: its type is "human.message" and its actor
    // is the signed-in user. The answer itself is in "decision_answer"; the text is only what
    // people read.
    LocalCloud::EventLog::NewEvent answer;
    answer.topic = "agent.message";
    answer.type = "human.message";
    answer.payload = QJsonObject {
        {"text", "Continue — answering the room's question"},
        {"decision_answer",
         QJsonObject {{"request_id", asked}, {"option_id", "continue"}, {"label", "Continue"}}}};
    answer.source = "manual";
    answer.actorId = LocalCloudServer::developmentUser.id;
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), harbour, answer);
    // The answer is already at the cloud but no feed has read it, so the room still counts as
    // unasked. This shows that the change further down comes from opening the lobby.
    ASSERT_EQ(resumes.answerState(asked), RoomResume::State::Unasked);

    ASSERT_NE(app->openLobby(), nullptr);

    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return resumes.answerState(asked) == RoomResume::State::Continued; }));
}

// Puts the staffing card and a conversation together as the screen does: the popover's callbacks
// send through the conversation, and the posted event is read back from the cloud. One row keeps
// its proposal, the other is cleared.
TEST_F(Composition, ConfirmingAStaffingCardPostsOneAssignmentPerRowThroughTheConversation)
{
    auto app = startApp();
    AppContext &context = app->context();
    DiscussionViewModel conversation(context.conversations().discussions,
                                     context.conversationContext(), harbour, SendScope {},
                                     QStringLiteral("dev-user"));
    // Two rows, "api" and "ui", each with a proposed recipe; only the second has a description.
    // The last field is the agent that asked, to whom the answer is addressed.
    ParsedStaffingPlan plan {
        "plan_1",
        "room_1",
        {{"api", "API", std::nullopt, "backend-dev", std::nullopt},
         {"ui", "Screens", QString("The new pages"), "frontend-dev", std::nullopt}},
        "claude"};
    // Turns recipe ids into the names people read: "backend-dev" becomes "Backend Dev" in the
    // message's text, while the structured answer keeps the id.
    const auto resolver = staffingNameResolver({}, {}, context.teams().recipes);
    StaffingPlansPopover popover(
        {plan}, {}, {},
        [&](ParsedStaffingPlan answered, QList<StaffingAssignment> assignments) {
            // One message carries both forms of the answer: a sentence for the room and the plan's
            // id with its assignments for the program. Its task goes back to the card, which needs
            // the outcome to settle its button.
            return conversation.send(staffingConfirmationText(answered, assignments, resolver),
                                     {answered.agentId}, {}, std::nullopt,
                                     StaffingAnswerInput {answered.planId, assignments});
        },
        [&](ParsedStaffingPlan answered) { return conversation.cancelStaffingPlan(answered); },
        [] {}, context.realtime().roster(), context.teams().recipes);
    popover.show();
    ASSERT_EQ(popover.cards().size(), 1);
    StaffingPlanCard *card = popover.cards().first();
    // An empty recipe means "unassigned". The "api" row is left alone and so keeps the plan's
    // proposal.
    card->choose("ui", QString());
    card->confirmButton()->click();
    // Checked right after the click with no events run in between: the button is off while the
    // answer is on its way, so a second click can't post it twice.
    EXPECT_FALSE(card->confirmButton()->isEnabled());
    QJsonObject answer;
    QString text;
    // The answer is recognised by its "staffing_answer" key, and its text is taken from the same
    // event, so the two checks below are about one message.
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
    // Both rows are there in the plan's order. The cleared row is sent with an empty "recipe_id"
    // and not left out, so whoever reads it can tell "nobody" from "not answered".
    EXPECT_EQ(answer.value("assignments").toArray(),
              (QJsonArray {QJsonObject {{"row_key", "api"}, {"recipe_id", "backend-dev"}},
                           QJsonObject {{"row_key", "ui"}, {"recipe_id", ""}}}));
    EXPECT_EQ(text,
              QString("Staffing for this board — API: Backend Dev, Screens: unassigned. "
                      "Record this and create the cards with these owners."));
    // The button comes back once the sending has ended. It would do so after a failure as well, so
    // the card is also asked whether it failed.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return card->confirmButton()->isEnabled(); }));
    EXPECT_FALSE(card->failed());
}

// Fills several stores that belong to one workspace, switches to the other and checks that nothing
// of the first is left in them. The approvals are not emptied but bound anew, which shows as a
// request for the new workspace.
TEST_F(Composition, EachSelectedWorkspaceRebindsTheApprovalsNamingsArcsAndHorizons)
{
    auto app = startApp();
    AppContext &context = app->context();
    WorkspaceSession &workspaces = context.signIn().workspace;
    EXPECT_EQ(context.conversations().approvals.workspaceId(), harbour);
    // One request for the first workspace, made when it was bound. The wait is for exactly 1, so a
    // second early read would fail it too.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + harbour + "/permission-requests")
            == 1;
    }));
    // Created after the launch, so the program can't know its name from start-up and must fetch
    // it.
    const QString plan
        = cloud->state()
              .area<LocalCloud::MemoryObjects>()
              .create(cloud->state(), harbour, "implementation_plan", "Ship it", QJsonValue())
              .value("id")
              .toString();
    // The fetch runs on its own. The naming is awaited before its kind is read, since without it
    // there is nothing to dereference.
    context.conversations().namings.prefetch({plan});
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().namings.naming(plan).has_value(); }));
    EXPECT_EQ(context.conversations().namings.naming(plan)->kind, QString("Plan"));
    // An arc and a horizon are put in by hand. Neither needs the cloud, and both must be gone
    // after the switch.
    context.conversations().replyArcs.begin("m1", "room", 1, {});
    context.liveState().horizons.record(
        "codex", AgentQuietWindow::DeclaredHorizon {30, context.clock().now(), {}, {}, {}});

    workspaces.select(workspaces.workspaces().at(1));
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return context.conversations().approvals.workspaceId() == quay; }));
    // The wait above was for the approvals alone. The namings, arcs and horizons are read at once,
    // so they must be cleared by the time the approvals have their new workspace.
    EXPECT_FALSE(context.conversations().namings.naming(plan));
    EXPECT_TRUE(context.conversations().replyArcs.arcs().isEmpty());
    EXPECT_EQ(context.liveState().horizons.size(), 0);
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return cloud->countReceived("GET", "/api/workspaces/" + quay + "/permission-requests") == 1;
    }));
}

// A command long enough to scroll inside the sheet's detail panel.
QString longDetail()
{
    // Gives 26 lines in all: the "cd", 24 removals and the build. Each but the last ends in "&&"
    // and a backslash, so it reads as one shell command; it is only shown and never run here.
    QStringList lines {"cd ~/src/harbour && \\"};
    for (int i = 1; i <= 24; ++i)
        lines << QStringLiteral("  rm -rf build/stage-%1/objects/cache-%1 && \\").arg(i);
    // `arg` above fills both places marked %1, so the third removal reads
    // "build/stage-3/objects/cache-3". This last line has no "&&", as nothing follows it.
    lines << "  cmake --build build --target all";
    return lines.join('\n');
}

// The request starts at the cloud, as an agent's would, and the decision must end up there. In
// between, the sheet is found through the presenter and answered with its own button.
TEST_F(Composition, ARequestAnAgentFilesOpensTheApprovalSheetOverTheDashboardAndAllowDecidesIt)
{
    auto app = startApp();
    PermissionApprovalPresenter *presenter = app->approvalPresenter();
    ASSERT_NE(presenter, nullptr);
    const QString id = cloud->state()
                           .area<LocalCloud::PermissionRequests>()
                           .create(cloud->state(), harbour, "codex", "Bash", longDetail())
                           .value("id")
                           .toString();
    // Asks for the approvals at once, so the test need not wait for their next regular look at the
    // cloud. The answer still takes a moment, hence the wait for the sheet.
    app->context().conversations().approvals.tick();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter->sheet() != nullptr; }));
    PermissionApprovalSheet *sheet = presenter->sheet();
    EXPECT_EQ(sheet->parentWidget(), app->dashboardIfOpen());
    // The id ties the sheet to the request made above, so the click further down decides that one
    // and no other.
    EXPECT_EQ(sheet->request().id, id);
    EXPECT_TRUE(sheet->isVisible());
    const QString dir = qEnvironmentVariable("TALLOWIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // The sheet drawn where it sits over the dimmed dashboard, in both schemes.
        QDir().mkpath(dir);
        for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
            app->ui().theme().setSchemeOverride(scheme);
            TestSupport::processEventsFor(200ms);
            QPixmap shot = app->dashboardIfOpen()->grab();
            // The picture is put together by hand: the dashboard, a black veil with an alpha of 60
            // out of 255, and the sheet centred at the top edge. With a dashboard 1200 wide and a
            // sheet 560 wide it starts at 320.
            QPainter painter(&shot);
            painter.fillRect(shot.rect(), QColor(0, 0, 0, 60));
            painter.drawPixmap((shot.width() - sheet->width()) / 2, 0, sheet->grab());
            // The painter must let go of the pixmap before it is saved; it is still painting on it
            // until then.
            painter.end();
            shot.save(QDir(dir).filePath(scheme == ColorScheme::Dark
                                             ? "approval-sheet-over-dashboard-dark.png"
                                             : "approval-sheet-over-dashboard-light.png"));
        }
        // Returns the theme to its own choice, so the rest of the test does not run in the last
        // scheme drawn.
        app->ui().theme().setSchemeOverride(std::nullopt);
    }
    // The button is picked by its decision, "approve", and not by its label, so a change of
    // wording does not matter.
    sheet->button("approve")->click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presenter->sheet() == nullptr; }));
    QString decision;
    // Read from the cloud after the sheet has gone and without a further wait, so the decision
    // must have arrived there before the sheet closes. If no row has the id, `decision` stays
    // empty and the check fails.
    for (const QJsonObject &row :
         cloud->state().area<LocalCloud::PermissionRequests>().requests[harbour])
        if (row.value("id").toString() == id)
            decision = row.value("decision").toString();
    EXPECT_EQ(decision, QString("approve"));

    // Signed out, no sheet opens over the dashboard.
    ASSERT_TRUE(TestSupport::runTask(app->context().signIn().session.signOut()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return app->approvalPresenter() == nullptr; }));
}

// The graph holds what belongs to one workspace. The test checks that there is one for the
// selected workspace, a new one after a switch and none after sign-out, and that the old one is
// really destroyed.
TEST_F(Composition, SelectingAWorkspaceBuildsItsGraphAndSwitchingOrSigningOutDropsIt)
{
    auto app = startApp();
    AppContext &context = app->context();
    WorkspaceSession &workspaces = context.signIn().workspace;
    ASSERT_NE(context.workspaceGraph(), nullptr);
    EXPECT_EQ(context.workspaceGraph()->workspaceId(), harbour);
    EXPECT_EQ(context.workspaceGraph()->directory().workspaceId(), harbour);

    // The directory reads the stand-in through the composed callbacks. The delivery pass that
    // started with the graph refreshes it too, and a refresh overlapping another makes no fetch
    // of its own: whichever came first, the stand-in is asked for the discussions once.
    QPointer<CoordinatorDirectory> first = &context.workspaceGraph()->directory();
    // The task's result is not looked at, as this refresh may find another already running. What
    // counts is that a fetch has succeeded, which the directory is asked for next.
    TestSupport::runTask(first->refreshCoordinators());
    EXPECT_TRUE(first->lastCoordinatorFetch());
    const QString discussions = "/api/workspaces/" + harbour + "/discussions";
    EXPECT_TRUE(
        TestSupport::waitUntil([&] { return cloud->countReceived("GET", discussions) > 0; }));
    // The wait above is over as soon as one request has come; this then catches a second made by
    // then. Waiting for the number 1 instead would report such a case only as a timeout.
    EXPECT_EQ(cloud->countReceived("GET", discussions), 1);

    workspaces.select(workspaces.workspaces().at(1));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return first.isNull(); }))
        << "the previous workspace's directory is dropped";
    // A null graph would mean that the old one was dropped with nothing put in its place.
    ASSERT_NE(context.workspaceGraph(), nullptr);
    EXPECT_EQ(context.workspaceGraph()->directory().workspaceId(), quay);

    ASSERT_TRUE(TestSupport::runTask(context.signIn().session.signOut()));
    EXPECT_EQ(context.workspaceGraph(), nullptr);
}

// Gives the account something in the places the sign-out must empty, then signs out and reads each
// of them again. An observer writes down the purge's steps, so their order is checked as well as
// their effect.
TEST_F(Composition, SigningOutPurgesTheAccountsWorkspacesAndCredentials)
{
    auto app = startApp();
    AppContext &context = app->context();
    ASSERT_EQ(context.signIn().workspace.workspaces().size(), 2);
    WorkspaceCredential credential;
    credential.apiKey = QStringLiteral("twk_secret");
    credential.apiUrl = QStringLiteral("https://api.example.com");
    credential.workspaceId = harbour;
    credential.client = QStringLiteral("claude");
    credential.createdAt = QDateTime(QDate(2025, 1, 31), QTime(12, 0), Qt::UTC);
    // The name under which a credential is filed, made from the workspace and the client. The same
    // name is used to load it before and after the purge.
    const QString account = CredentialBroker::account(harbour, QStringLiteral("claude"));
    // The store answers with an error or with nothing, so an empty result is the success.
    ASSERT_FALSE(context.signIn().credentials.store(credential, account).has_value());
    // Loading gives one of several outcomes and only this one is a found credential. Seeing it now
    // makes its absence after the sign-out the work of the purge.
    ASSERT_TRUE(
        std::holds_alternative<WorkspaceCredential>(context.signIn().credentials.load(account)));
    // Set by hand, so that the purge's last step has something to forget.
    context.setHydratedUserId(QStringLiteral("dev-user"));
    // An agent's working folder: its own files, and what the person allowed it to run.
    const QString agentFolder = workspacesFolderPath() + "/harbour";
    ASSERT_TRUE(QDir().mkpath(agentFolder));
    // Two files in the same folder with different fates: the agent's notes must stay, while the
    // record of what the person allowed must go.
    for (const QString name : {"notes.md", "approvals.json"}) {
        QFile file(agentFolder + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }
    QStringList steps;
    // Set after the start-up and before the sign-out, so the list holds the steps of this purge
    // only.
    context.useCases().purge.setObserver([&steps](const QString &step) { steps << step; });

    ASSERT_TRUE(TestSupport::runTask(context.signIn().session.signOut()));
    EXPECT_TRUE(QFile::exists(agentFolder + "/notes.md")) << "the agents' folders stay";
    EXPECT_FALSE(QFile::exists(agentFolder + "/approvals.json"));
    // The whole list is compared, so a step added, dropped or moved fails the test. The agents are
    // stopped first, before the live graph and the credentials are taken away, and the hydrated
    // user is forgotten last.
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
    // The stored selection must be gone too and not just the one in memory; a later launch reads
    // the settings.
    EXPECT_FALSE(context.defaults().contains(WorkspaceSession::selectedWorkspaceIdKey));
    EXPECT_FALSE(
        std::holds_alternative<WorkspaceCredential>(context.signIn().credentials.load(account)));
    EXPECT_EQ(context.hydratedUserId(), std::nullopt);
}

// A single failure at the cloud brings the recovery into its first state, and the rest of the
// count is set by hand. The dialogue's button must then do a real load, which succeeds and clears
// the fault.
TEST_F(Composition, AWorkspaceListThatKeepsFailingOffersTheFixDialogOnTheDashboard)
{
    // Added before the program starts, so its first load of the list is the one that fails. It
    // applies once: the load made by "Try Again" must get a proper answer.
    cloud->faults().add(LocalCloud::Fault::status(503, "down", "Down.")
                            .on("GET", QStringLiteral("/api/workspaces"))
                            .times(1));
    auto app = startApp();
    ConnectionRecoveryController &recovery = app->context().shell().recovery;
    EXPECT_EQ(recovery.rule.consecutiveFailures, 1) << "the start-up load failed";
    // After one failure the recovery goes on by itself: a retry is planned and the person is not
    // bothered yet.
    EXPECT_TRUE(recovery.hasPendingRetry());
    EXPECT_EQ(recovery.fixReason(), std::nullopt);

    // Four retries later the fix is offered in a sheet over the dashboard.
    recovery.rule.consecutiveFailures = 5;
    // The rule is changed behind the controller's back, so it must be told to look again. The
    // start-up's failure and four retries make 5, which is where the fix is offered.
    recovery.evaluate();
    // Found by its object name among the dashboard's children, which also shows that it belongs to
    // that window.
    auto *fix = app->dashboardIfOpen()->findChild<ConnectionFixDialog *>("connectionFix.dialog");
    ASSERT_TRUE(fix && fix->isVisible());
    EXPECT_EQ(fix->reason(), ConnectionFixReason::RetriesExhausted);

    // "Try Again" loads the list (the stand-in answers now) and the fix goes away.
    QTest::mouseClick(fix->primaryButton(), Qt::LeftButton);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !recovery.fixReason().has_value(); }));
    // A successful load starts the count afresh, so a later single failure is again handled
    // quietly.
    EXPECT_EQ(recovery.rule.consecutiveFailures, 0);
    EXPECT_EQ(app->context().signIn().workspace.workspaces().size(), 2);
}

// Where there is no tray, nothing would be left to bring a closed program back, so closing the
// last window must quit it. The test separates the start of the quit from its end.
TEST_F(Composition, WithoutATrayClosingTheLastWindowQuits)
{
    // The condition the whole test rests on; on a platform with a tray the case would be a
    // different one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
    auto app = startApp();
    // The question would be a modal box with nobody to answer it, so it is turned off before the
    // window is closed.
    app->delegate().quitSequence().setSkipQuitConfirmation(true);
    bool terminated = false;
    // Connected before the window is closed, so that the signal can't come before anyone listens.
    QObject::connect(&app->delegate().quitSequence(), &QuitSequence::terminated,
                     [&terminated] { terminated = true; });
    app->dashboardIfOpen()->close();
    // Qt reports the last window closed only from its running event loop; say it here.
    Q_EMIT qApp->lastWindowClosed();
    EXPECT_TRUE(app->delegate().quitSequence().isQuitting());
    // The quit ends its work in flight before it terminates, as the program does before it exits.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return terminated; }));
}

// Follows a dispatch through the program's own parts: a pane is launched in a workspace model, its
// child is started, text is queued for it, and the receipt registry must hear that the agent took
// it.
TEST_F(Composition, ADispatchTypedIntoAFakeCliPaneOfTheProgramIsMarkedReceived)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    // A workspace's panes as the program builds them: over the context's runtime services.
    TerminalWorkspaceModel panes(TestSupport::testHome(), context.workspaceServices());
    const TerminalPane pane = panes.launch(
        *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {}, {}, {}, {}, {});
    // The pane is made first, then becomes a tab, and only then is its runtime asked for by the
    // pane's id. The runtime has no child until the session is started below.
    panes.addTab(pane.title, pane);
    TerminalRuntime *runtime = panes.runtime(pane.id);
    ASSERT_TRUE(runtime);
    // The program's own settings with two changes: a plain shell instead of the person's, and the
    // test's home folder, so that neither personal start-up files nor real folders play a part.
    PaneSpawnSettings settings = context.paneSpawnSettings();
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    ASSERT_TRUE(ensurePaneSession(*runtime, settings, context.terminals().descriptorWatch,
                                  context.terminals().childLedger,
                                  context.diagnostics().debugMirror));
    // The id given here is the one the receipt is filed under, so the wait below asks for this
    // very message.
    runtime->enqueueDispatch(QStringLiteral("please look at the failing build"), false,
                             QStringLiteral("evt_dispatch"));
    MessageDeliveryRegistry &receipts = context.conversations().receipts;
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return receipts.receipt(QStringLiteral("evt_dispatch"))
                == MessageDeliveryRegistry::Receipt::Received;
        },
        40s));
    // A receipt is kept for the message, a landing for the message and one agent. Both are
    // checked, so it was this pane's agent that got it.
    EXPECT_TRUE(receipts.landing(QStringLiteral("evt_dispatch"), *runtime->agentID()));
}

// A Claude pane of the program's own console running the fake CLI; none when it did not
// start.
TerminalRuntime *startClaudePane(AppContext &context, TerminalWorkspaceModel &panes)
{
    // The profile's raw name is turned into an optional and dereferenced at once, so "claude" must
    // be a name the profiles know.
    const TerminalPane pane = panes.launch(
        *TerminalProfiles::fromRawValue(QStringLiteral("claude")), {}, {}, {}, {}, {});
    panes.addTab(pane.title, pane);
    TerminalRuntime *runtime = panes.runtime(pane.id);
    // The agent's id is checked here because the callers dereference it without asking again.
    if (!runtime || !runtime->agentID())
        return nullptr;
    PaneSpawnSettings settings = context.paneSpawnSettings();
    settings.shell = QStringLiteral("/bin/sh");
    settings.homeFolder = TestSupport::testHome();
    // Null when the session could not be started, so one assertion in the caller covers the pane,
    // the agent and the child. The runtime comes from `panes`, which must live as long as the
    // pointer is used.
    return ensurePaneSession(*runtime, settings, context.terminals().descriptorWatch,
                             context.terminals().childLedger, context.diagnostics().debugMirror)
        ? runtime
        : nullptr;
}

// The message is posted at the cloud with characters that a terminal would act on. The bytes the
// fake CLI received are then examined: all of the text must lie between one pair of paste marks,
// with nothing left in it that acts.
TEST_F(Composition, APersonsMessageAtTheCloudIsTypedIntoTheAgentsPaneAsOnePaste)
{
    TestSupport::FakeCliFolder fake;
    auto app = startApp();
    AppContext &context = app->context();
    // The pointer is used without a check in the waits below, so a program without a delivery
    // service must stop the test here.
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
    // The mention of the pane's agent is what addresses the message to it. Text and filename each
    // hold an escape, since both are typed into the pane.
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
    // The cloud gives the event its id, and the receipt is kept under the same one.
    const QString eventId = cloud->state()
                                .area<LocalCloud::EventLog>()
                                .append(cloud->state(), workspaceId, posted)
                                .value("id")
                                .toString();
    MessageDeliveryRegistry &receipts = context.conversations().receipts;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return receipts.receipt(eventId) == MessageDeliveryRegistry::Receipt::Received; },
        40s));
    // What the CLI got, byte by byte, control characters included; the pane's screen would not
    // show them.
    const QByteArray typed = fake.received(QStringLiteral("claude"));
    const qsizetype start = typed.indexOf("\x1b[200~");
    // Bracketed paste begins with ESC "[200~" and ends with ESC "[201~", 6 bytes each. The search
    // takes the first end after the start: had the one in the message been let through, the paste
    // would end at "stop" and the checks below would fail.
    const qsizetype end = typed.indexOf("\x1b[201~", start + 6);
    ASSERT_GE(start, 0);
    ASSERT_GT(end, start);
    // Cuts out what lies between the marks. With the start at 10 and the end at 40 this is 24
    // bytes from position 16.
    const QByteArray paste = typed.mid(start + 6, end - start - 6);
    // The paste end in the text is taken out whole, so "stop" is followed by one space. Ctrl-C and
    // Ctrl-D each become a space beside the one already there, hence the double spaces. In the
    // filename the lone ESC becomes a space and "[2J" stays as plain text.
    EXPECT_TRUE(paste.contains("stop now  and  quit")) << paste.toStdString();
    EXPECT_TRUE(paste.contains("\"notes [2J.md\"")) << paste.toStdString();
    EXPECT_FALSE(paste.contains('\x03'));
    EXPECT_FALSE(paste.contains('\x04'));
    // The CLI still runs: nothing in the message stopped or quit it.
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
    // Makes a member for the cast. Both members are online and of the same kind; only id and name
    // tell them apart.
    const auto member = [](const QString &id, const QString &name) {
        return DiscussionAgent {.agentId = id,
                                .displayName = name,
                                .effectiveStatus = QStringLiteral("online"),
                                .kind = QStringLiteral("claude")};
    };
    // The input is written out by hand, so the pass needs no open room and no board at the cloud.
    // What the watch sees is exactly these fields.
    RoomWatch::Input input;
    input.roomID = QStringLiteral("wp_1");
    input.memoryKey = QStringLiteral("wp_1|");
    input.scope = QStringLiteral("wp_1");
    input.boardLabel = QStringLiteral("Launch");
    // One column, "To Do", with a single card that nobody owns, while two members are online. That
    // is the idle board the nudge and the note are about.
    input.columns
        = {{"ready",
            "To Do",
            {RoomBoardTask::Fields {
                .taskObjectId = "task_1",
                .title = QStringLiteral("Ship\u001B[201~ it\u0003 now\u007F and\u009B done"),
                .createdAt = "2026-03-01T09:00:00Z"}}}};
    input.cast = {member(coordinator, "Claude"), member("codex", "Codex")};
    // The id of the agent in the pane, so that the nudge goes to the CLI whose input is read
    // below.
    input.coordinatorID = coordinator;
    input.boardLoaded = true;
    input.rosterKnown = true;

    // One pass, called directly and not left to the program's timing. A single pass must give a
    // single nudge and a single note.
    context.rooms().watch.tick(input, context.roomWatchServices());

    QByteArray paste;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QByteArray typed = fake.received(QStringLiteral("claude"));
            // The nudge's first words are part of the search, so an earlier paste into the same
            // pane is not taken for it.
            const qsizetype start = typed.indexOf("\x1b[200~Board check");
            const qsizetype end = typed.indexOf("\x1b[201~", start + 6);
            // The bytes come in over time. Until both marks are there `paste` is left untouched
            // and the wait goes on, so a half-typed nudge is never examined.
            if (start < 0 || end < 0)
                return false;
            paste = typed.mid(start + 6, end - start - 6);
            return true;
        },
        30s));
    // The title goes in as "Ship", a paste end, " it", Ctrl-C, " now", DEL, " and", U+009B and "
    // done". The paste end is taken out whole and the three single characters each become a space,
    // so double spaces stand after "it", "now" and "and".
    EXPECT_TRUE(
        paste.contains(QStringLiteral("\u201CShip it  now  and  done\u201D (task_1)").toUtf8()))
        << paste.toStdString();
    EXPECT_TRUE(paste.endsWith("say so in the room rather than leaving it silent."))
        << "the whole nudge is one paste";
    EXPECT_FALSE(paste.contains('\x03'));
    EXPECT_FALSE(paste.contains('\x7f'));
    // U+009B is the two bytes C2 9B in UTF-8. They are looked for as a pair, since 9B alone can be
    // part of another character.
    EXPECT_FALSE(paste.contains("\xc2\x9b"));
    EXPECT_FALSE(runtime->isExited());

    const QString workspaceId = context.workspaceGraph()->workspaceId();
    // The note is told by its type and by "board_idle" anywhere in the event's JSON, so the test
    // does not depend on where in the payload the word stands.
    const auto boardIdleNotes = [&] {
        QList<QJsonObject> notes;
        for (const QJsonObject &event :
             cloud->state().area<LocalCloud::EventLog>().events(workspaceId)) {
            if (event.value("type").toString() == "coordinator.note"
                && QJsonDocument(event).toJson().contains("board_idle"))
                notes.append(event);
        }
        return notes;
    };
    // Exactly one: the pass must not repeat its note to the room.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return boardIdleNotes().size() == 1; }, 20s));
    const QByteArray note = QJsonDocument(boardIdleNotes().first()).toJson();
    EXPECT_TRUE(
        note.contains(QStringLiteral("1 card waiting in To Do on \u201CLaunch\u201D").toUtf8()))
        << note.toStdString();
}

// Goes there and back: a request at the cloud raises the pane's attention, a person's answer in
// the room decides the request, and the decision lowers the attention again. Each half is waited
// for before the next begins.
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
    // A reference, so `decided` below sees the rows as they change and not as they were when the
    // request was made.
    auto &requests = cloud->state().area<LocalCloud::PermissionRequests>();
    const QString id
        = requests.create(cloud->state(), workspaceId, *runtime->agentID(), "Bash", "rm -rf build")
              .value("id")
              .toString();
    // Asks the service to look now and not at its next regular time. The work still runs on after
    // the call, so its effect is waited for.
    context.deliveryService()->poke();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return runtime->needsAttention(); }, 30s));

    // The answer is an ordinary message from the person. "perm:" before the request's id marks it
    // as the answer to a permission request, and the option "approve" is the decision that must
    // appear on the row.
    LocalCloud::EventLog::NewEvent answer;
    answer.topic = QStringLiteral("agent.message");
    answer.type = QStringLiteral("human.message");
    answer.source = QStringLiteral("manual");
    answer.actorId = LocalCloudServer::developmentUser.id;
    answer.payload = QJsonObject {
        {"text", "Allow"},
        {"decision_answer",
         QJsonObject {{"request_id", "perm:" + id}, {"option_id", "approve"}, {"label", "Allow"}}}};
    cloud->state().area<LocalCloud::EventLog>().append(cloud->state(), workspaceId, answer);
    context.deliveryService()->poke();
    // True only when the row is there and approved. A workspace without rows gives an empty list
    // and a row not yet decided gives another text; both count as "not yet".
    const auto decided = [&] {
        for (const QJsonObject &row : requests.requests.value(workspaceId)) {
            if (row.value("id").toString() == id)
                return row.value("decision").toString() == u"approve";
        }
        return false;
    };
    ASSERT_TRUE(TestSupport::waitUntil(decided, 30s));
    // The decision settles the gate: the pane has nothing left to ask.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            // The service is asked again on each try, as one look may come too early to see the
            // decision.
            context.deliveryService()->poke();
            return !runtime->needsAttention();
        },
        30s));
}

} // namespace

} // namespace composition_test
