#include "feature_dashboard_detail.h"

#include "api/session_controller.h"
#include "api/sign_in_services.h"
#include "app/app_context.h"
#include "app/workspace_realtime.h"
#include "coordination/board/coordination_service.h"
#include "detail_coordinator.h"
#include "discussion/conversation_services.h"
#include "graph_destination.h"
#include "journal_destination.h"
#include "memory/graph/graph_model.h"
#include "memory/search/search_model.h"
#include "memory_home_destination.h"
#include "object_detail_pane.h"
#include "realtime/workspace_roster_store.h"
#include "rooms/room_services.h"
#include "teams/team_services.h"
#include "ui/chrome/ui_context.h"
#include "ui/coordination/coordination_view.h"
#include "ui/coordination/models/coordination_view_model.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void DestinationScreens::add(AppDestination destination, Factory factory)
{
    m_factories.insert(destination, std::move(factory));
}

QWidget *DestinationScreens::build(AppDestination destination, DestinationContext &context,
                                   QWidget *parent) const
{
    if (const auto factory = m_factories.constFind(destination); factory != m_factories.cend()) {
        if (QWidget *screen = (*factory)(context, parent))
            return screen;
    }
    return notBuiltYet(symbolName(destination), title(destination),
                       QStringLiteral("This screen is not part of this build yet."),
                       QStringLiteral("destination.notBuilt"), parent);
}

TWEmptyState *notBuiltYet(const QString &systemImage, const QString &title, const QString &message,
                          const QString &objectName, QWidget *parent)
{
    TWEmptyState::Options options;
    options.systemImage = systemImage;
    options.title = title;
    options.message = message;
    auto *empty = new TWEmptyState(options, parent);
    empty->setObjectName(objectName);
    return empty;
}

DestinationScreens DestinationScreens::standard(GraphScreenFactory graphScreen,
                                                SearchScreenFactory searchScreen)
{
    DestinationScreens screens;
    // The journal over the program's shared stores; its actions open objects and rooms through
    // the pane, and a first team through the router.
    screens.add(AppDestination::Journal, [](DestinationContext &context, QWidget *parent) {
        DetailCoordinator *coordinator = &context.coordinator;
        DashboardRouter *router = &context.router;
        RecipeStore *recipes = &context.app.teams().recipes;
        return new JournalDestination(
            context.app, context.ui, context.workspaceId,
            JournalHomeActions {[coordinator](const QString &id) { coordinator->openObject(id); },
                                [coordinator] { coordinator->startRoom(); },
                                [coordinator](const QString &id) { coordinator->openRoom(id); },
                                [coordinator] { coordinator->openRooms(); },
                                [router, recipes] { router->manageActiveTeam(*recipes); }},
            parent);
    });
    screens.add(
        AppDestination::Graph,
        [graphScreen](DestinationContext &context, QWidget *parent) -> QWidget * {
            QPointer<DetailCoordinator> coordinator = &context.coordinator;
            return new GraphContent(
                context.ui.graphRoot(), context.app.signIn().api, context.workspaceId,
                MemoryNames {context.app.conversations().namings, context.app.realtime().roster()},
                graphScreen,
                [coordinator](const QString &id) {
                    if (coordinator)
                        coordinator->openObject(id);
                },
                parent);
        });
    // The memory home over the program's client; its wide layout shows the object pane.
    screens.add(AppDestination::Memory, [](DestinationContext &context, QWidget *parent) {
        AppContext *app = &context.app;
        DetailCoordinator *coordinator = &context.coordinator;
        DashboardRouter *router = &context.router;
        const ObjectPageServices *pages = &context.objectPages;
        GraphRoot *graphRoot = &context.ui.graphRoot();
        const QString workspaceId = context.workspaceId;
        return new MemoryHomeDestination(
            app->signIn().api, workspaceId,
            MemoryHomeActions {
                [coordinator](const QString &id) { coordinator->openObject(id); },
                [coordinator](const QString &query) { coordinator->searchWorkspace(query); },
                [app, router, pages, graphRoot, workspaceId](const QString &id, QWidget *parent) {
                    return new ObjectDetailPane(id, workspaceId, *router, *app, *graphRoot,
                                                app->rooms().nav, *pages, parent);
                }},
            MemoryNames {app->conversations().namings, app->realtime().roster()}, parent);
    });
    screens.add(AppDestination::Coordination, [](DestinationContext &context, QWidget *parent) {
        DetailCoordinator *coordinator = &context.coordinator;
        return makeCoordinationConsole(
            context.app, context.ui.reportBugMenu(), context.workspaceId,
            context.router.pendingTaskID,
            [coordinator] { coordinator->clearRouterField(DashboardRouter::Field::PendingTaskID); },
            parent);
    });
    screens.add(AppDestination::Search,
                [searchScreen](DestinationContext &context, QWidget *parent) -> QWidget * {
                    QPointer<DetailCoordinator> coordinator = &context.coordinator;
                    SearchScreen screen = searchScreen(
                        [coordinator](const QString &id) {
                            if (coordinator)
                                coordinator->openObject(id);
                        },
                        context.coordinator);
                    return new SearchDestination(context.router, context.coordinator,
                                                 context.workspaceId, std::move(screen), parent);
                });
    return screens;
}

FeatureDashboardDetail::FeatureDashboardDetail(AppDestination destination,
                                               DestinationContext context,
                                               const DestinationScreens &screens, QWidget *parent)
    : QWidget(parent)
    , m_destination(destination)
    , m_coordinator(context.coordinator)
{
    setObjectName(QStringLiteral("detail.") + rawValue(destination));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_screen = screens.build(destination, context, this);
    layout->addWidget(m_screen);
}

SearchDestination::SearchDestination(DashboardRouter &router, DetailCoordinator &coordinator,
                                     QString workspaceId, SearchScreen screen, QWidget *parent)
    : QWidget(parent)
    , m_router(router)
    , m_workspaceId(std::move(workspaceId))
    , m_model(std::move(screen.model))
    , m_view(screen.view)
{
    setObjectName(QStringLiteral("destination.search"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view->setParent(this);
    layout->addWidget(m_view);
    connect(&coordinator, &DetailCoordinator::pendingSearchQuerySet, this, [this] {
        if (m_started)
            consumePendingQuery();
    });
}

// The screen reads the model: it goes first.
SearchDestination::~SearchDestination()
{
    delete m_view;
}

void SearchDestination::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // One turn of the event loop first, as the start-up task yields once.
    QPointer<SearchDestination> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_model->setWorkspace(self->m_workspaceId);
        self->consumePendingQuery();
    });
}

void SearchDestination::consumePendingQuery()
{
    if (!m_router.pendingSearchQuery)
        return;
    const QString query = *m_router.pendingSearchQuery;
    m_router.pendingSearchQuery.reset();
    m_model->setQuery(query);
    m_model->searchNow();
}

QWidget *makeCoordinationConsole(AppContext &app, ReportBugMenu &reports,
                                 const QString &workspaceId, std::optional<QString> pendingTaskId,
                                 std::function<void()> onConsumePendingTask, QWidget *parent)
{
    AppContext *context = &app;
    const AuthState &auth = app.signIn().session.state();
    const std::optional<QString> userId
        = auth.user ? std::optional<QString>(auth.user->id) : std::nullopt;
    WorkspaceRosterStore &roster = app.realtime().roster();
    auto makeModel = [context, workspaceId, &roster] {
        return std::make_unique<CoordinationViewModel>(
            std::make_shared<CoordinationService>(context->signIn().api), workspaceId,
            [&roster] { return roster.agents(); }, context->clock(), context->sleeper());
    };
    return new CoordinationDestination(makeModel, std::move(pendingTaskId),
                                       std::move(onConsumePendingTask), userId, roster,
                                       app.sleeper(), reports, parent);
}
