/*
 * Three dashboard widgets each own a view model and the view that draws it, and the view fills the
 * widget edge to edge. The model is made first because the view takes a reference to it, and both
 * become children of the widget. Callbacks handed to the view carry a chosen id or target out to
 * the router or the detail coordinator, so navigation stays out of the views. On destruction the
 * view goes first, then the model.
 */
#include "collections_destination.h"

#include "detail_coordinator.h"
#include "memory/collections/activity_view_model.h"
#include "memory/collections/collection_detail_view_model.h"
#include "memory/collections/collections_list_view_model.h"
#include "ui/kit/dashboard_router.h"
#include "ui/memory/activity_view.h"
#include "ui/memory/collection_detail_view.h"
#include "ui/memory/collections_list_view.h"

#include <QPointer>
#include <QVBoxLayout>

// What this file fills, it fills whole: a member with no default left out fails the build.
#pragma GCC diagnostic error "-Wmissing-field-initializers"

namespace {

void fillWith(QWidget *holder, QWidget *view)
{
    // Constructing the layout on the holder installs it, so the holder must not have one already.
    // The zero margins replace the style's default inset.
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

} // namespace

CollectionsDestination::CollectionsDestination(CollectionsService &service, DashboardRouter &router,
                                               ShimmerClock &shimmer, QWidget *parent)
    : QWidget(parent)
    , m_model(new CollectionsListViewModel(service, this))
{
    // The callback may outlive the router, so it holds a guarded pointer that turns null when the
    // router is destroyed; a choice made after that does nothing.
    QPointer<DashboardRouter> routes(&router);
    m_view = new CollectionsListView(
        *m_model,
        [routes](const QString &id) {
            if (routes)
                routes->push(DashboardRoute::collection(id));
        },
        PrivacySignal::cloudWorkspace(), shimmer, this);
    fillWith(this, m_view);
}

// Left to QWidget, the children would be deleted in the order they were added, model first.
// Deleting the view here also takes it off the child list, so it is not deleted twice.
CollectionsDestination::~CollectionsDestination()
{
    // The screen reads the model to its end.
    delete m_view;
}

CollectionPage::CollectionPage(const QString &collectionId, CollectionsService &service,
                               DashboardRouter &router, const TallowinKit::Clock &clock,
                               ShimmerClock &shimmer, const MemoryNames &names, QWidget *parent)
    : QWidget(parent)
    , m_model(new CollectionDetailViewModel(collectionId, service, this))
{
    setObjectName(QStringLiteral("pushed.collection"));
    QPointer<DashboardRouter> routes(&router);
    // Both callbacks take a plain string, so swapping them would still compile and send object ids
    // to the collection route. Keep objects first, collections second.
    m_view = new CollectionDetailView(
        *m_model,
        [routes](const QString &objectId) {
            if (routes)
                routes->push(DashboardRoute::objectDetail(objectId));
        },
        [routes](const QString &otherId) {
            if (routes)
                routes->push(DashboardRoute::collection(otherId));
        },
        PrivacySignal::cloudWorkspace(), clock, shimmer, names, this);
    fillWith(this, m_view);
}

CollectionPage::~CollectionPage()
{
    delete m_view;
}

ActivityDestination::ActivityDestination(APIClient &api, QString workspaceId,
                                         DashboardRouter &router, DetailCoordinator &coordinator,
                                         const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                                         const MemoryNames &names, QWidget *parent)
    : QWidget(parent)
    , m_model(new ActivityViewModel(api, std::move(workspaceId), maxEntries, clock, this))
{
    QPointer<DashboardRouter> routes(&router);
    // Guarded apart from the router, as either may go first: without the pane, a source target
    // still reaches Settings.
    QPointer<DetailCoordinator> pane(&coordinator);
    m_view = new ActivityView(
        *m_model,
        [routes, pane](const ActivityTarget &target) {
            switch (target.kind) {
            case ActivityTarget::Case::Object:
                if (pane)
                    pane->openObject(target.id);
                break;
            // A relationship opens through its object: with id "r1" and objectId "o7", the pane is
            // asked for "o7".
            case ActivityTarget::Case::Relationship:
                if (pane)
                    pane->openObject(target.objectId);
                break;
            // No id is passed on here, so every source target leads to the same Settings
            // destination.
            case ActivityTarget::Case::Source:
                if (routes)
                    routes->select(AppDestination::Settings);
                break;
            }
        },
        shimmer, this);
    m_view->followNames(names);
    fillWith(this, m_view);
}

// Same order as the other two: the view holds a reference to the model and must go before it.
ActivityDestination::~ActivityDestination()
{
    delete m_view;
}
