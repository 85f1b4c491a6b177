#pragma once

#include "ui/kit/app_destination.h"
#include "ui/memory/object_page_services.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class AppContext;
class DashboardRouter;
class DetailCoordinator;
class SearchModeling;
class GraphModeling;
class TeamDeployment;
class UIContext;

// What a destination's screen is built with: the services, the router, the pane's decisions and
// the workspace it shows.
struct DestinationContext
{
    AppContext &app;
    UIContext &ui;
    DashboardRouter &router;
    DetailCoordinator &coordinator;
    QString workspaceId;
    // What the object panes it shows are built over.
    const ObjectPageServices &objectPages;
    // The team screens' deploy and seat operations (the team destination only).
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

    // The table the program starts from: the memory home, the coordination console, the graph's
    // centre and header (with the graph when a model factory makes one), and Search when a
    // model factory is given.
    using GraphModelFactory = std::function<std::unique_ptr<GraphModeling>(
        const QString &id, const QString &title, const QString &typeSlug)>;
    static std::unique_ptr<GraphModeling> noGraphModel(const QString &, const QString &,
                                                       const QString &);
    static DestinationScreens
    standard(std::optional<std::function<std::unique_ptr<SearchModeling>()>> searchModel
             = std::nullopt,
             GraphModelFactory graphModel = noGraphModel);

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
                      std::unique_ptr<SearchModeling> model, QWidget *parent = nullptr);
    ~SearchDestination() override;

    SearchModeling &model() { return *m_model; }
    void consumePendingQuery();

protected:
    void showEvent(QShowEvent *event) override;

private:
    DashboardRouter &m_router;
    QString m_workspaceId;
    std::unique_ptr<SearchModeling> m_model;
    bool m_started = false;
};

class TWEmptyState;

// The kit's empty state for a part whose screen is not built yet.
TWEmptyState *notBuiltYet(const QString &systemImage, const QString &title, const QString &message,
                          const QString &objectName, QWidget *parent);

// The coordination console over a new board model for the workspace (also the coordination
// window's content).
QWidget *makeCoordinationConsole(AppContext &app, const QString &workspaceId,
                                 std::optional<QString> pendingTaskId,
                                 std::function<void()> onConsumePendingTask,
                                 QWidget *parent = nullptr);
