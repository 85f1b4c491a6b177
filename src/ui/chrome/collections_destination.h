#pragma once

#include "tallowin_kit/clock.h"

#include <QString>
#include <QWidget>

struct MemoryNames;
class ActivityView;
class ActivityViewModel;
class APIClient;
class CollectionDetailView;
class CollectionDetailViewModel;
class CollectionsListView;
class CollectionsListViewModel;
class CollectionsService;
class DashboardRouter;
class DetailCoordinator;
class ShimmerClock;

// The Collections destination: one list model over the program's collections service, kept as
// long as the destination lives, and its screen; choosing a collection pushes its page.
class CollectionsDestination final : public QWidget
{
    Q_OBJECT
public:
    CollectionsDestination(CollectionsService &service, DashboardRouter &router,
                           ShimmerClock &shimmer, QWidget *parent = nullptr);
    ~CollectionsDestination() override;

    CollectionsListViewModel &model() const { return *m_model; }
    CollectionsListView *view() const { return m_view; }

private:
    CollectionsListViewModel *m_model;
    CollectionsListView *m_view;
};

// A collection's pushed page: its model over the program's collections service, kept while the
// page shows; "Open Object" pushes the object's page, a related collection opens nothing.
class CollectionPage final : public QWidget
{
    Q_OBJECT
public:
    CollectionPage(const QString &collectionId, CollectionsService &service,
                   DashboardRouter &router, const TallowinKit::Clock &clock, ShimmerClock &shimmer,
                   const MemoryNames &names, QWidget *parent = nullptr);
    ~CollectionPage() override;

    CollectionDetailViewModel &model() const { return *m_model; }
    CollectionDetailView *view() const { return m_view; }

private:
    CollectionDetailViewModel *m_model;
    CollectionDetailView *m_view;
};

// The Activity destination: one feed model (100 entries) for the workspace over the program's
// client, kept as long as the destination lives, and its page. An object or relationship row
// opens its object through the pane; a source row selects Settings.
class ActivityDestination final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxEntries = 100;

    ActivityDestination(APIClient &api, QString workspaceId, DashboardRouter &router,
                        DetailCoordinator &coordinator, const TallowinKit::Clock &clock,
                        ShimmerClock &shimmer, const MemoryNames &names, QWidget *parent = nullptr);
    ~ActivityDestination() override;

    ActivityViewModel &model() const { return *m_model; }
    ActivityView *view() const { return m_view; }

private:
    ActivityViewModel *m_model;
    ActivityView *m_view;
};
