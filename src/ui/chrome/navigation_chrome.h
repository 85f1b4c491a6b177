#pragma once

#include "dashboard_chrome.h"
#include "feature_dashboard_detail.h"
#include "foundation/hook.h"
#include "object_detail_pane.h"

#include <QDateTime>

#include <optional>

class AgentWorkingRegistry;
class APIClient;
class ArtifactMilestone;
class CollectionsService;
class HostedProjectsStore;
class PersonaReading;
class PlanLimitRegistry;
class RoomBoardIndex;
class RoomsNav;
class ShellNotificationHub;
class TeamDeployment;
class UIContext;
class WorkspaceRosterStore;

// The navigation chrome the main window is given: the dizuri sidebar, the detail pane of each
// destination from the destination table, and the object page pushed over it (every object pane
// over the same object-page services).
class NavigationChrome final : public DashboardChrome
{
public:
    // What the chrome reads and makes its pages over.
    struct Services
    {
        // The sidebar's readings besides the router (`SidebarModel::Stores`), and what changes
        // its Published and Usage rows: hosting's offer and the plan limits.
        RoomsNav &roomsNav;
        AgentWorkingRegistry &working;
        WorkspaceRosterStore &roster;
        const RoomBoardIndex &boardIndex;
        Required<QDateTime()> now;
        Required<std::optional<int>()> cachedRoomCount;
        HostedProjectsStore &hosting;
        PlanLimitRegistry &planLimits;
        Required<bool()> planLimitWarning;
        // The sidebar's team rows and Files' first-artifact mark.
        const PersonaReading &recipes;
        const ArtifactMilestone &artifactMilestone;
        // The finish-setup row's and the detail pane's notifications, and the client the pane
        // asks an object's type.
        ShellNotificationHub &notifications;
        APIClient &api;
        // A pushed collection's page (its names and clock those of the object pages).
        CollectionsService &collections;
        // The team and Rooms destinations' deploy and seat operations, over the window's router;
        // owned by the caller.
        Required<TeamDeployment *(DashboardRouter &router)> makeTeamDeployment;
        // A pushed object's pane, and every object pane of the destinations.
        ObjectDetailPane::Services objectPane;
    };

    NavigationChrome(Services services, UIContext &ui, DestinationScreens screens);

    QWidget *makeSidebar(DashboardRouter &router, QWidget *parent) override;
    QWidget *makeDetail(AppDestination destination, const QString &workspaceId,
                        DashboardRouter &router, QWidget *parent) override;
    QWidget *makePushedPage(const DashboardRoute &route, const QString &workspaceId,
                            DashboardRouter &router, QWidget *parent) override;

    DestinationScreens &screens() { return m_screens; }

private:
    Services m_services;
    UIContext &m_ui;
    DestinationScreens m_screens;
};
