#include "memory_screens.h"

#include "memory/memory_services.h"
#include "ui/chrome/ui_context.h"

#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/shell_notifications.h"
#include "app/workspace_realtime.h"
#include "discussion/conversation_services.h"
#include "memory/graph/graph_view_model.h"
#include "memory/search/search_view_model.h"
#include "realtime/workspace_roster_store.h"
#include "ui/chrome/collections_destination.h"
#include "ui/chrome/detail_coordinator.h"
#include "ui/chrome/feature_dashboard_detail.h"
#include "ui/chrome/graph_destination.h"
#include "ui/chrome/objects_destination.h"
#include "ui/memory/graph/graph_view.h"
#include "ui/memory/memory_home_view.h"
#include "ui/memory/search/marrowql_console_view.h"
#include "ui/memory/search/search_view.h"

#include <QPointer>

namespace {

// Search searches this long after the last change to its query.
constexpr TallowinKit::Milliseconds searchPause {350};

// The graph around a centre: its model over the program's client and the graph screen.
DestinationScreens::GraphScreenFactory graphScreen(AppContext &context)
{
    return [&context](const QString &workspaceId, const QString &id, const QString &title,
                      const QString &typeSlug, std::function<void(const QString &)> onOpenObject) {
        const auto known = [](const QString &text) {
            return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
        };
        auto model = std::make_unique<GraphViewModel>(context.signIn().api, workspaceId, id,
                                                      known(title), known(typeSlug));
        QWidget *view = new GraphView(
            *model, MemoryNames {context.conversations().namings, context.realtime().roster()},
            std::move(onOpenObject));
        return GraphScreen {std::move(model), view};
    };
}

DestinationScreens::SearchScreenFactory searchScreen(AppContext &context)
{
    return [&context](std::function<void(const QString &)> onOpenObject,
                      DetailCoordinator &coordinator) {
        auto model = std::make_unique<SearchViewModel>(context.signIn().api, context.clock(),
                                                       context.sleeper(), searchPause);
        // The console asks what plain search cannot; it opens as the Go menu opens it.
        ShellNotificationHub *hub = &context.notificationHub();
        auto *view = new SearchView(
            *model, [onOpenObject](const SearchResultItem &item) { onOpenObject(item.id); },
            [hub] {
                hub->post(
                    ShellNotification::selectDestination,
                    ShellNotification::destinationPayload(rawValue(AppDestination::Marrowql)));
            },
            context.memory().collections);
        QObject::connect(&coordinator, &DetailCoordinator::focusSearchTokenChanged, view,
                         &SearchView::requestFieldFocus);
        // A page an agent sent names the agent as its source; a fact reads as what it is about.
        const MemoryNames names {context.conversations().namings, context.realtime().roster()};
        view->names() = names.objectNames();
        SearchResultRows *rows = &view->rows();
        QObject::connect(
            model.get(), &SearchViewModel::resultsChanged, view, [names, rows, &model = *model] {
                QStringList rooms;
                for (const SearchResultItem &item : model.results()) {
                    if (item.type == QLatin1String("fact"))
                        rooms << FactReading::roomIds(MemoryFactDTO {.key = item.title});
                }
                names.want(rooms);
            });
        names.follow(view, [rows] { rows->renamed(); });
        return SearchScreen {std::move(model), view};
    };
}

} // namespace

DestinationScreens makeMemoryScreens(AppContext &context, UIContext &ui)
{
    DestinationScreens screens
        = DestinationScreens::standard(graphScreen(context), searchScreen(context));
    screens.add(AppDestination::Marrowql,
                [&context](DestinationContext &destination, QWidget *parent) -> QWidget * {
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
                    return new CollectionsDestination(context.memory().collections,
                                                      destination.router, ui.shimmer(), parent);
                });
    // Its rows open through the pane.
    screens.add(AppDestination::Activity,
                [&context, &ui](DestinationContext &destination, QWidget *parent) -> QWidget * {
                    return new ActivityDestination(
                        context.signIn().api, destination.workspaceId, destination.router,
                        destination.coordinator, context.clock(), ui.shimmer(),
                        MemoryNames {context.conversations().namings, context.realtime().roster()},
                        parent);
                });
    return screens;
}
