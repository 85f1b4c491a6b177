/*
 * Keeps a table from destination to screen factory and fills the detail column with the chosen
 * screen, falling back to an empty state when no factory delivers one. The standard table
 * registers Graph and Search, whose callbacks lead back to the coordinator. Search also takes
 * queries from the router: its first show sets the workspace and then consumes a waiting query,
 * and the coordinator's signal triggers the same step for later ones.
 */
#include "feature_dashboard_detail.h"

#include "detail_coordinator.h"
#include "graph_destination.h"
#include "memory/graph/graph_model.h"
#include "memory/search/search_model.h"
#include "ui/chrome/ui_context.h"
#include "ui/kit/dashboard_router.h"
#include "ui/kit/empty_states.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

void DestinationScreens::add(AppDestination destination, Factory factory)
{
    // Inserting replaces the earlier entry, so the last factory added for a destination is the one
    // used.
    m_factories.insert(destination, std::move(factory));
}

QWidget *DestinationScreens::build(AppDestination destination, DestinationContext &context,
                                   QWidget *parent) const
{
    if (const auto factory = m_factories.constFind(destination); factory != m_factories.cend()) {
        // A factory may return null; that ends in the same empty state as a destination with no
        // factory.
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

// The graph factory keeps `api` by reference, so the client must outlive the returned table and
// its copies; the names and screen factories are copied into the lambdas.
DestinationScreens DestinationScreens::standard(APIClient &api, MemoryNames names,
                                                GraphScreenFactory graphScreen,
                                                SearchScreenFactory searchScreen)
{
    DestinationScreens screens;
    screens.add(
        AppDestination::Graph,
        [&api, names, graphScreen](DestinationContext &context, QWidget *parent) -> QWidget * {
            // The callback is stored in the screen and may run after the coordinator is gone; the
            // guarded pointer then turns opening an object into a no-op.
            QPointer<DetailCoordinator> coordinator = &context.coordinator;
            return new GraphContent(
                context.ui.graphRoot(), api, context.workspaceId, names, graphScreen,
                [coordinator](const QString &id) {
                    if (coordinator)
                        coordinator->openObject(id);
                },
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
    // `context` is this constructor's own copy and ends with it: a factory may keep what its
    // references point to, but not the address of the context itself.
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
    // A query announced before the first show stays in the router, and showEvent's deferred step
    // picks it up.
    connect(&coordinator, &DetailCoordinator::pendingSearchQuerySet, this, [this] {
        if (m_started)
            consumePendingQuery();
    });
}

// The screen reads the model: it goes first.
SearchDestination::~SearchDestination()
{
    // Left to the base class, the view would be deleted with the other children, after the m_model
    // member had already been destroyed.
    delete m_view;
}

// Only the first show starts the screen; hiding and showing it again keeps the workspace and
// results as they are.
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
        // The workspace is set before the query runs, so that a query left by another screen
        // searches in it.
        self->m_model->setWorkspace(self->m_workspaceId);
        self->consumePendingQuery();
    });
}

void SearchDestination::consumePendingQuery()
{
    if (!m_router.pendingSearchQuery)
        return;
    const QString query = *m_router.pendingSearchQuery;
    // Cleared before the search starts, so a repeated signal or a nested call finds nothing and
    // the query runs once.
    m_router.pendingSearchQuery.reset();
    m_model->setQuery(query);
    m_model->searchNow();
}
