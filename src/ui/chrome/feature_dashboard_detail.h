#pragma once

#include "ui/kit/app_destination.h"
#include "ui/memory/memory_names.h"
#include "ui/memory/object_page_services.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class APIClient;
class DashboardRouter;
class DetailCoordinator;
class SearchModeling;

// The Search destination's model and the screen shown over it (owned by the destination and
// deleted before the model).
struct SearchScreen
{
    std::unique_ptr<SearchModeling> model;
    QWidget *view;
};
struct GraphScreen;
class TeamDeployment;
class UIContext;

// What a destination's screen is built with: the windows' shared instances, the router, the
// pane's decisions and the workspace it shows; the program's services are its factory's own.
struct DestinationContext
{
    UIContext &ui;
    DashboardRouter &router;
    DetailCoordinator &coordinator;
    QString workspaceId;
    // What the object panes it shows are built over.
    const ObjectPageServices &objectPages;
    // The team screens' deploy and seat operations, which the rooms' casting reuses (the team
    // and Rooms destinations only).
    TeamDeployment *teamDeployment = nullptr;
};

// The destination table: each destination's screen comes from a factory its owner registers. A
// destination without one shows the kit's empty state.
class DestinationScreens
{
public:
    using Factory = std::function<QWidget *(DestinationContext &context, QWidget *parent)>;

    void add(AppDestination destination, Factory factory);
    bool has(AppDestination destination) const { return m_factories.contains(destination); }
    // The registered screen, or the empty state of a screen not in this build.
    QWidget *build(AppDestination destination, DestinationContext &context, QWidget *parent) const;

    // The table the program starts from: the graph (its centre and header over `api` and
    // `names`, and the screen `graphScreen` builds) and Search (the screen `searchScreen`
    // builds).
    using GraphScreenFactory = std::function<GraphScreen(
        const QString &workspaceId, const QString &id, const QString &title,
        const QString &typeSlug, std::function<void(const QString &)> onOpenObject)>;
    // Search's model and screen; the screen opens objects through `onOpenObject` and takes the
    // field focus whenever the coordinator's focus counter changes.
    using SearchScreenFactory = std::function<SearchScreen(
        std::function<void(const QString &)> onOpenObject, DetailCoordinator &coordinator)>;
    static DestinationScreens standard(APIClient &api, MemoryNames names,
                                       GraphScreenFactory graphScreen,
                                       SearchScreenFactory searchScreen);

private:
    QHash<AppDestination, Factory> m_factories;
};

// The main window's detail column for one destination and workspace: the destination's screen,
// with the pane's decisions (`coordinator`) behind its callbacks. Built again for another
// destination or workspace.
class FeatureDashboardDetail final : public QWidget
{
    Q_OBJECT
public:
    FeatureDashboardDetail(AppDestination destination, DestinationContext context,
                           const DestinationScreens &screens, QWidget *parent = nullptr);

    AppDestination destination() const { return m_destination; }
    DetailCoordinator &coordinator() { return m_coordinator; }
    QWidget *screen() const { return m_screen; }

private:
    AppDestination m_destination;
    DetailCoordinator &m_coordinator;
    QWidget *m_screen = nullptr;
};

// The Search destination: sets the workspace when shown and runs a query another screen left in
// the router, once, at that moment and whenever one is left later.
class SearchDestination final : public QWidget
{
    Q_OBJECT
public:
    SearchDestination(DashboardRouter &router, DetailCoordinator &coordinator, QString workspaceId,
                      SearchScreen screen, QWidget *parent = nullptr);
    ~SearchDestination() override;

    SearchModeling &model() { return *m_model; }
    QWidget *view() const { return m_view; }
    void consumePendingQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DashboardRouter &m_router;
    QString m_workspaceId;
    std::unique_ptr<SearchModeling> m_model;
    QWidget *m_view;
    bool m_started = false;
};

class TWEmptyState;

// The kit's empty state for a part whose screen is not built yet.
TWEmptyState *notBuiltYet(const QString &systemImage, const QString &title, const QString &message,
                          const QString &objectName, QWidget *parent);
