/*
 * Builds the table that says how the window makes the screen for a destination. The public
 * function with two arguments supplies the usual graph and Search factories and hands over to the
 * one with four, which starts from the standard table and adds the rest. Nothing is built while
 * the table is filled: each entry is a lambda that makes its screen when it is called with a
 * destination's coordinator, router and workspace. The lambdas hold the context, and some the UI
 * context, by reference, so both must outlive the table. User actions in a screen go back out
 * through the coordinator, the router or the notification hub.
 */
#include "memory_screens.h"

#include "navigation_screens.h"

#include "memory/memory_services.h"
#include "ui/chrome/ui_context.h"

#include "agents/live_state/live_state_services.h"
#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "coordination/board/coordination_service.h"
#include "discussion/conversation_services.h"
#include "memory/graph/graph_view_model.h"
#include "memory/search/search_view_model.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/collections_destination.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/graph_destination.h"
#include "ui/chrome/journal_destination.h"
#include "ui/chrome/memory_home_destination.h"
#include "ui/chrome/object_detail_pane.h"
#include "ui/chrome/objects_destination.h"
#include "ui/coordination/coordination_view.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/kit/dashboard_router.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/search_view.h"

#include <QPointer>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

// Search searches this long after the last change to its query.
constexpr TallowinKit::Milliseconds searchPause {350};

// The graph around a centre: its model over the program's client and the graph screen.
DestinationScreens::GraphScreenFactory graphScreen(AppContext &context)
{
    // The strings arrive per call while the context is held by reference, so one factory serves
    // every centre and workspace.
    return [&context](const QString &workspaceId, const QString &id, const QString &title,
                      const QString &typeSlug, std::function<void(const QString &)> onOpenObject) {
        // Turns an empty string into "not known", so the model can tell a missing title from a
        // real one: "" becomes nullopt and "Plan" stays "Plan". Title and type slug are treated
        // alike; the id is passed as it is.
        const auto known = [](const QString &text) {
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        auto model = std::make_unique<GraphViewModel>(context.signIn().api, workspaceId, id,
                                                      known(title), known(typeSlug));
        // The view is made while the local pointer still owns the model. Moving the unique_ptr
        // into the result afterwards changes the owner but not the model's address, so a reference
        // taken here stays good for as long as the returned model is kept. The view gets no parent
        // here.
        QWidget *view = new GraphView(
            *model, MemoryNames {context.conversations().namings, context.realtime().roster()},
            std::move(onOpenObject));
        return GraphScreen {std::move(model), view};
    };
}

// Makes a Search model and its view, then wires three things between them: the coordinator's focus
// request, the names the results need, and the repaint of rows when names arrive. The wiring has
// to be done before the return, which gives the model away.
DestinationScreens::SearchScreenFactory searchScreen(AppContext &context)
{
    return [&context](std::function<void(const QString &)> onOpenObject,
                      DetailCoordinator &coordinator) {
        // The pause goes in with the clock and the sleeper, so the 350 ms wait is measured by the
        // program's own time source rather than by a timer made here.
        auto model = std::make_unique<SearchViewModel>(context.signIn().api, context.clock(),
                                                       context.sleeper(), searchPause);
        // The console asks what plain search cannot; it opens as the Go menu opens it.
        ShellNotificationHub *hub = &context.notificationHub();
        // The first callback passes on just the id of the chosen result. The handler is copied
        // into it, since it is called again for each result opened. The hub is captured as a
        // pointer copied by value, because the callback runs long after this local has gone.
        auto *view = new SearchView(
            *model, [onOpenObject](const SearchResultItem &item) { onOpenObject(item.id); },
            [hub] {
                // Changing destination goes through a posted notification that carries the raw
                // value of the destination, so the Search view needs no router of its own.
                hub->post(
                    ShellNotification::selectDestination,
                    ShellNotification::destinationPayload(rawValue(AppDestination::Marrowql)));
            },
            context.memory().collections);
        // Both ends are QObjects, so Qt drops the connection when either the view or the
        // coordinator is destroyed.
        QObject::connect(&coordinator, &DetailCoordinator::focusSearchTokenChanged, view,
                         &SearchView::requestFieldFocus);
        // A page an agent sent names the agent as its source; a fact reads as what it is about.
        const MemoryNames names {context.conversations().namings, context.realtime().roster()};
        // Set before the view is returned, so the rows have their names source before the screen
        // is handed over.
        view->names() = names.objectNames();
        SearchResultRows *rows = &view->rows();
        // The init-capture binds the model object itself and not the unique_ptr, which is emptied
        // by the move at the end. The slot runs only on a signal from that model, so the model
        // exists whenever it is called. With the view as context object, the connection ends with
        // the view.
        QObject::connect(
            model.get(), &SearchViewModel::resultsChanged, view, [names, rows, &model = *model] {
                // Gathers the room ids that the results mention, starting afresh at each change.
                // Only results of type "fact" count, and their title is read as the fact's key;
                // with one page and two facts, two keys are parsed. The other fields of the
                // temporary fact are written out empty because a field left out stops the build.
                QStringList rooms;
                for (const SearchResultItem &item : model.results()) {
                    if (item.type == QLatin1String("fact"))
                        rooms << FactReading::roomIds(MemoryFactDTO {.key = item.title,
                                                                     .value = std::nullopt,
                                                                     .description = std::nullopt,
                                                                     .objectId = {},
                                                                     .updatedAt = {}});
                }
                // Asked once for the whole result set rather than once per row. With no facts
                // among the results the list is empty.
                names.want(rooms);
            });
        // The callback keeps a plain pointer to the view's rows, so it must not run once the view
        // is gone; the view is passed along with it.
        names.follow(view, [rows] { rows->renamed(); });
        return SearchScreen {std::move(model), view};
    };
}

// The coordination console over a new board model for the workspace.
QWidget *makeCoordinationConsole(AppContext &app, ReportBugMenu &reports,
                                 const QString &workspaceId, std::optional<QString> pendingTaskId,
                                 std::function<void()> onConsumePendingTask, QWidget *parent)
{
    // Copied as a pointer into the model maker below, which is handed to the destination and may
    // run after this function has returned.
    AppContext *context = &app;
    const AuthState &auth = app.signIn().session.state();
    // The user id is copied once, when the console is built, and is nullopt when nobody is signed
    // in. A console already open keeps the id it was given.
    const std::optional<QString> userId
        = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
    WorkspaceRosterStore &roster = app.realtime().roster();
    // Each call makes a new service and a new model. The workspace id is captured by value because
    // the caller's string may be gone by then; the roster is captured by reference and must
    // outlive the maker. The agents are read through a function, so the model sees the roster as
    // it is at the time of asking and not a copy from construction.
    auto makeModel = [context, workspaceId, &roster] {
        return std::make_unique<CoordinationViewModel>(
            std::make_shared<CoordinationService>(context->signIn().api), workspaceId,
            [&roster] { return roster.agents(); }, context->clock(), context->sleeper());
    };
    return new CoordinationDestination(makeModel, std::move(pendingTaskId),
                                       std::move(onConsumePendingTask), userId, roster,
                                       app.sleeper(), reports, parent);
}

} // namespace

DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui)
{
    // The usual factories go in as arguments, so both overloads share one table and differ only in
    // the graph and Search screens.
    return makeMemoryScreens(context, ui, graphScreen(context), searchScreen(context));
}

DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui,
                                     DestinationScreens::GraphScreenFactory graph,
                                     DestinationScreens::SearchScreenFactory search)
{
    // A small value that is copied into the memory home's factory below; the factories for objects
    // and activity build their own when they run.
    const MemoryNames names {context.conversations().namings, context.realtime().roster()};
    DestinationScreens screens = DestinationScreens::standard(context.signIn().api, names,
                                                              std::move(graph), std::move(search));
    // The journal over the program's shared stores; its actions open objects and rooms through
    // the pane, and a first team through the router.
    screens.add(AppDestination::Journal,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    // The actions below run after this factory has returned, so they copy these
                    // pointers and not the destination argument. The coordinator, router and
                    // recipe store must outlive the screen.
                    DetailCoordinator *coordinator = &destination.coordinator;
                    DashboardRouter *router = &destination.router;
                    RecipeStore *recipes = &context.teams().recipes;
                    // Services and actions are filled by position, so their order must follow the
                    // structs. The first and third actions both take an id, so swapping them would
                    // not be caught by their parameters.
                    return new JournalDestination(
                        context.signIn().api,
                        JournalHomeServices {
                            context.liveState().working, context.liveState().activity,
                            context.realtime().roster(), context.conversations().namings,
                            context.teams().recipes, ui.firstRunOverlays(), ui.journalPreviews(),
                            ui.shimmer(), ui.helpLinks(), context.clock()},
                        destination.workspaceId,
                        JournalHomeActions {
                            [coordinator](const QString &id) { coordinator->openObject(id); },
                            [coordinator] { coordinator->startRoom(); },
                            [coordinator](const QString &id) { coordinator->openRoom(id); },
                            [coordinator] { coordinator->openRooms(); },
                            [router, recipes] { router->manageActiveTeam(*recipes); }},
                        parent);
                });
    // The memory home over the program's client; its wide layout shows the object pane.
    screens.add(
        AppDestination::Memory,
        [&context, &ui, names](DestinationContext &destination, QWidget *parent) -> QWidget * {
            DetailCoordinator *coordinator = &destination.coordinator;
            DashboardRouter *router = &destination.router;
            const QString workspaceId = destination.workspaceId;
            // Assembled once for each memory home and copied into the pane maker below, as is the
            // workspace id, so that neither depends on this call's arguments.
            const ObjectDetailPane::Services pane
                = objectPaneServices(context, ui, destination.objectPages);
            return new MemoryHomeDestination(
                context.signIn().api, workspaceId,
                MemoryHomeActions {
                    [coordinator](const QString &id) { coordinator->openObject(id); },
                    [coordinator](const QString &query) { coordinator->searchWorkspace(query); },
                    [router, pane, workspaceId](const QString &id, QWidget *parent) {
                        // The inner parent hides the outer one: the pane belongs to the widget
                        // that the home passes in, not to the home's own parent. Each call makes a
                        // new pane.
                        return new ObjectDetailPane(id, workspaceId, *router, pane, parent);
                    }},
                names, parent);
        });
    screens.add(AppDestination::Coordination,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    DetailCoordinator *coordinator = &destination.coordinator;
                    // The pending task id is read from the router when the console is built and
                    // travels with it as an optional.
                    return makeCoordinationConsole(
                        context, ui.reportBugMenu(), destination.workspaceId,
                        destination.router.pendingTaskID,
                        [coordinator] {
                            // Clears the field once the console has taken the task. Left set, the
                            // same id would be handed to the next console built from this entry.
                            coordinator->clearRouterField(DashboardRouter::Field::PendingTaskID);
                        },
                        parent);
                });
    screens.add(AppDestination::Marrowql,
                [&context](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    // The destination that the Search screen's console callback posts.
                    return new MarrowQLDestination(context.signIn().api, context.defaults(),
                                                   context.clock(), destination.workspaceId,
                                                   parent);
                });
    // Opening an object is the pane's decision.
    screens.add(
        AppDestination::Objects,
        [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
            DetailCoordinator *coordinator = &destination.coordinator;
            return new ObjectsDestination(
                context.signIn().api, destination.workspaceId, context.clock(), ui.shimmer(),
                context.memory().collections,
                MemoryNames {context.conversations().namings, context.realtime().roster()},
                [coordinator](const QString &objectId) { coordinator->openObject(objectId); },
                parent);
        });
    // A choice pushes its page.
    screens.add(AppDestination::Collections,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    // The same collections service that Search and the objects browser receive, so
                    // the three do not work from separate instances.
                    return new CollectionsDestination(context.memory().collections,
                                                      destination.router, ui.shimmer(), parent);
                });
    // Its rows open through the pane.
    screens.add(AppDestination::Activity,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    // Takes the router and the coordinator directly instead of through callbacks,
                    // so both must outlive the screen.
                    return new ActivityDestination(
                        context.signIn().api, destination.workspaceId, destination.router,
                        destination.coordinator, context.clock(), ui.shimmer(),
                        MemoryNames {context.conversations().namings, context.realtime().roster()},
                        parent);
                });
    return screens;
}
